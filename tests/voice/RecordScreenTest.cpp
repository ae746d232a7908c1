// The voice recording screen on the fake microphone and speaker in virtual time: recording,
// the level and time displays, the five-minute limit, conversion, playing back, discarding,
// and sending to the chat or handing the recording back.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>
#include <optional>

#include "PersonChat.h"
#include "../notices/NoticesTestSupport.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Chat/UserChat_VC.h"
#include "basescreens/GroupChatSeams.h"
#include "stores/CD_Activity.h"
#include "stores/CD_Qun.h"
#include "stores/CD_User.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbar.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "features/Voice/RecordAndSendViewController.h"
#include "VoiceTestSupport.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"
#include "ui/UiTestUtil.h"
#include "PhoneWindow.h"

namespace {

using namespace voicetest;
using Screen = RecordAndSendViewController;

// One call to either send hook. Both hooks append here, so a test can check the target, the name
// and that exactly one message left. Text and colour stay empty for the plain chat hook, so a
// filled text shows that the activity hook was used.
struct SentVoice {
    QString toId, name, text, color;
    quint64 contentType = 0;
    int communicateType = 0;
};

// A microphone that starts but never delivers a sample.
class SilentDeadInput : public platform::AudioInputDevice {
public:
    // Reports success but drops the handler, so the screen believes it is recording while no
    // sample can ever reach it.
    bool start(SamplesHandler) override { return true; }
    void stop() override {}
};

// Owns the screen under test and swaps its surroundings for controllable ones: virtual time, a
// file as microphone, and send hooks that only write to the sent list. Tests open a screen, record
// for some virtual seconds, then stop or press Send.
class RecordScreenTest : public noticetest::SignedInTest {
protected:
    testsupport::VirtualClock clock{1'700'000'000'000};  // a whole second
    FakeAudio audio;
    QTemporaryDir dir;
    QList<SentVoice> sent;
    // Declared after the clock and the audio, so even without TearDown it would be destroyed
    // before them.
    std::unique_ptr<Screen> screen;

    void SetUp() override {
        noticetest::SignedInTest::SetUp();
        // 8000 samples a second for 400 seconds. The limit is 300 seconds, so the microphone file
        // cannot run dry before the limit is reached.
        writeFile(dir.filePath("mic.wav"), toneWav8k(8000 * 400, 12000));  // longer than the limit
        audio.useMicrophone(dir.filePath("mic.wav"));
        // The hook receives the type before the name, while the struct holds its strings first, so
        // the arguments are reordered here.
        ChatScreenServices::shared().sendMessage = [this](const QString& to, quint64 type, const QString& name,
                                                          int kind) { sent.append({to, name, QString(), QString(), type, kind}); };
        // Update changes the one hook in place and leaves the other group chat hooks as they were.
        GroupChatSeams::update([this](GroupChatSeams& s) {
            s.sendActivityMessage = [this](const QString& to, quint64 type, const QString& text, const QString& color,
                                           const QString& name, int kind) { sent.append({to, name, text, color, type, kind}); };
        });
    }
    void TearDown() override {
        // The screen goes first, while the hooks it may call still exist. The hooks are then reset
        // because their lambdas capture this fixture and must not outlive it.
        screen.reset();
        GroupChatSeams::reset();
        ChatScreenServices::reset();
        noticetest::SignedInTest::TearDown();
    }
    // Builds a fresh screen, destroying any earlier one. Kind, chat object and text are set before
    // the view is first asked for. The returned pointer is still owned by the fixture and is valid
    // until the next open or TearDown.
    Screen* open(int kind, platform::store::ObjectPtr object, const QString& text = QString()) {
        screen = std::make_unique<Screen>();
        screen->setCommunicateType(kind);
        screen->setChatObject(std::move(object));
        screen->setText(text);
        screen->view();
        return screen.get();
    }
    Screen* openQun() {
        auto qun = std::make_shared<CD_Qun>();
        qun->setQid("q1");
        qun->setQun_name("读书会");
        return open(3, qun, "第一章");
    }
    // The same call starts and stops, so this must only be used on a screen that is not recording.
    // The recording is left running when the helper returns.
    void record(double seconds) {
        screen->startOrStopRecord();
        clock.advanceSeconds(seconds);
    }
    // Stops the recording and waits for its conversion; answers its outcome.
    bool stopAndConvert() {
        // The spy must exist before the stop, or a signal sent early would be missed.
        QSignalSpy done(screen.get(), &Screen::conversionFinished);
        screen->startOrStopRecord();
        testsupport::nextPass();
        // If the signal has already come, waiting for another would run into the timeout. A
        // timeout counts as a failed conversion. The wait is in real time, as the virtual clock
        // does not drive it.
        if (done.isEmpty() && !done.wait(10000)) return false;
        return done.first().first().toBool();
    }
    QString status() const { return screen->changeStatusLabel()->text(); }
    QString time() const { return screen->timeLabel()->text(); }
    // Reads the real cache folder, so the exact comparisons in the tests also catch stray files
    // such as a leftover WAV.
    static QStringList cacheFiles() { return QDir(RecordBase::getCacheDirectory()).entryList(QDir::Files); }
};

TEST(RecordScreenFormats, TimeLabelAndLevelTable) {
    // Minutes and seconds are each padded to two digits with two spaces between: 130 seconds is 2
    // minutes and 10 seconds, hence "02  10".
    const struct {
        int seconds;
        const char* text;
    } times[] = {{0, "00  00"}, {7, "00  07"}, {10, "00  10"}, {59, "00  59"}, {60, "01  00"},
                 {65, "01  05"}, {130, "02  10"}, {300, "05  00"}};
    for (const auto& t : times) EXPECT_EQ(Screen::timeTextForSecond(t.seconds), t.text) << t.seconds;
    // Each threshold belongs to the higher level: -40 already gives level 1 while -40.01 gives 0,
    // and -10 gives 5 while -10.01 stays at 4.
    const struct {
        double db;
        int level;
    } levels[] = {{-160, 0}, {-40.01, 0}, {-40, 1}, {-30.5, 1}, {-30, 2}, {-25, 3}, {-20, 4}, {-10.01, 4}, {-10, 5}, {0, 5}};
    for (const auto& l : levels) EXPECT_EQ(Screen::levelForPower(l.db), l.level) << l.db;
}

TEST_F(RecordScreenTest, RecordsConvertsPlaysAndSendsToTheChat) {
    openQun();
    EXPECT_EQ(screen->title(), "读书会");
    EXPECT_EQ(screen->toId(), "q1");
    EXPECT_EQ(screen->toolbar()->text(), "第一章");
    EXPECT_EQ(time(), "00  00");
    EXPECT_TRUE(screen->playButton()->isHidden());

    record(2.5);
    EXPECT_EQ(status(), Screen::kStatusRecording);
    // Only whole seconds are shown, so 2.5 seconds reads as 2.
    EXPECT_EQ(time(), "00  02");
    // Between -20 and -10 dB the level is 4, which picks the picture with that number.
    EXPECT_EQ(screen->levelImageName(), "record_scope_4.png");  // a loud tone: about -11 dB
    // Taken while recording, because conversion changes the name by adding the AMR ending.
    const QString wavName = screen->recordName();
    // The name is built from the sender's id, the chat's id and the start time, which is why the
    // clock is fixed.
    EXPECT_TRUE(wavName.startsWith("10001_to_q1_20231114")) << wavName.toStdString();

    ASSERT_TRUE(stopAndConvert());
    EXPECT_EQ(status(), Screen::kStatusRecorded);
    EXPECT_EQ(time(), "00  02");
    EXPECT_EQ(screen->recordName(), wavName + ".amr");
    EXPECT_EQ(cacheFiles(), QStringList{wavName + ".amr"});  // the WAV is gone
    EXPECT_FALSE(screen->playButton()->isHidden());
    EXPECT_TRUE(screen->recordButton()->isEnabled());

    // Playing counts down and animates the level picture; the end restores the length.
    platform::CountingAudioOutput::resetTotal();
    // The recording lasts 2.5 seconds. After one second the display has gone from 2 to 1, and the
    // next two seconds run past the end, so the screen must have returned to its recorded state by
    // itself.
    screen->playhadRecordedAudio();
    EXPECT_EQ(status(), Screen::kStatusPlaying);
    EXPECT_TRUE(screen->VOLImageView()->isAnimating());
    clock.advance(1000);
    EXPECT_EQ(time(), "00  01");
    clock.advance(2000);
    EXPECT_EQ(status(), Screen::kStatusRecorded);
    EXPECT_FALSE(screen->VOLImageView()->isAnimating());
    EXPECT_EQ(time(), "00  02");
    // 2.5 seconds are 125 frames of 20 ms, and each frame is 160 samples at 8 kHz. The total was
    // reset before playing, so it counts this playback alone.
    EXPECT_EQ(platform::CountingAudioOutput::totalFramesPlayed(), 125 * 160);

    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toId, "q1");
    EXPECT_EQ(sent[0].contentType, 3u);
    EXPECT_EQ(sent[0].name, wavName + ".amr");
    EXPECT_EQ(sent[0].communicateType, 3);
    // The plain chat hook has no text argument, so the description travels through the shared data
    // object instead.
    EXPECT_EQ(GetData::data().audioOrPictureText(), "第一章");
}

TEST_F(RecordScreenTest, SendDuringRecordingSendsOnceTheConversionIsDone) {
    open(1, nullptr, "描述");
    // With this flag and a callback set, the finished name goes to the callback and no message is
    // sent, as the empty sent list confirms below.
    screen->setIsSendAnnouncement(true);
    QStringList handedBack;
    screen->setCallback([&](const QString& name) { handedBack << name; });
    record(1.5);
    QSignalSpy done(screen.get(), &Screen::conversionFinished);
    // Send during a recording also stops it. The hand-over has to wait for the conversion, whose
    // result arrives later through the event loop.
    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    EXPECT_TRUE(handedBack.isEmpty());  // not before the AMR exists
    ASSERT_TRUE(done.wait(10000));
    ASSERT_EQ(handedBack.size(), 1);
    EXPECT_TRUE(handedBack[0].endsWith(".amr"));
    EXPECT_TRUE(QFileInfo::exists(RecordBase::getPathByFileName(handedBack[0])));
    EXPECT_TRUE(sent.isEmpty());
    // The screen stays, ready to play or record again.
    EXPECT_EQ(status(), Screen::kStatusRecorded);
    EXPECT_FALSE(screen->playButton()->isHidden());
    screen->startOrStopRecord();
    EXPECT_EQ(status(), Screen::kStatusRecording);
}

TEST_F(RecordScreenTest, FiveMinuteLimitAlertsOnceThenConverts) {
    openQun();
    record(299);
    EXPECT_TRUE(shownAlerts().isEmpty());
    // Placed before the last second, since reaching 300 seconds stops the recording and starts the
    // conversion without a further call.
    QSignalSpy done(screen.get(), &Screen::conversionFinished);
    clock.advance(1000);
    EXPECT_EQ(shownAlerts(), QStringList{Screen::kLimitText});
    EXPECT_EQ(time(), "05  00");
    // Converting five minutes of sound takes real time, so this wait is longer than the others.
    ASSERT_TRUE(done.wait(20000));
    EXPECT_TRUE(done.first().first().toBool());
    // Five more virtual seconds show that no timer is left running that would raise the alert
    // again.
    clock.advance(5000);
    EXPECT_EQ(shownAlerts().size(), 1);
    // About 300 s of 20 ms frames (the last 0.1 s may come after the stop); sendable.
    const QByteArray amr = readFile(RecordBase::getPathByFileName(screen->recordName()));
    // Six bytes of file mark are followed by frames of 32 bytes. At 50 frames a second, 300
    // seconds give at most 15000; the lower bound allows ten frames, or 0.2 seconds, to be
    // missing.
    EXPECT_EQ((amr.size() - 6) % 32, 0);
    EXPECT_GE((amr.size() - 6) / 32, 14990);
    EXPECT_LE((amr.size() - 6) / 32, 15000);
    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(RecordScreenTest, ShortRecordingIsDroppedSilentlyAndSendAsksForOne) {
    openQun();
    // Half a second is too short to keep, while the 1.1 seconds used in another test is enough.
    record(0.5);
    screen->startOrStopRecord();
    testsupport::nextPass();
    EXPECT_EQ(status(), Screen::kStatusIdle);
    EXPECT_TRUE(screen->recordName().isEmpty());
    EXPECT_TRUE(screen->playButton()->isHidden());
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(shownAlerts().isEmpty());

    // With no recording to send, the button raises an alert, unlike the silent drop above.
    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(shownAlerts(), QStringList{Screen::kNoRecordingText});
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(RecordScreenTest, DiscardDeletesTheFileAndRecordingsInOneSecondGetDistinctNames) {
    openQun();
    record(1.2);
    // Discarding while recording leaves no WAV behind.
    screen->recordRetake();
    testsupport::nextPass();
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_EQ(status(), Screen::kStatusIdle);

    // Recording moved the clock on by 1.2 seconds, so it is set back to give the next names a
    // known second.
    clock.setNowMs(1'700'000'000'000);
    record(1.2);
    ASSERT_TRUE(stopAndConvert());
    const QString first = screen->recordName();
    clock.setNowMs(1'700'000'000'000);  // the same second again
    record(1.2);
    ASSERT_TRUE(stopAndConvert());
    const QString second = screen->recordName();
    // Cutting four characters removes ".amr". A first name of X.amr therefore leads to X_1.amr,
    // and the earlier file is not overwritten.
    EXPECT_EQ(second, first.chopped(4) + "_1.amr");
    EXPECT_EQ(cacheFiles().size(), 2);

    // Only the screen's current recording is deleted; the first one stays in the cache.
    screen->recordRetake();  // after conversion: the AMR goes
    EXPECT_EQ(cacheFiles(), QStringList{first});
    EXPECT_TRUE(screen->recordName().isEmpty());
    EXPECT_EQ(time(), "00  00");
}

TEST_F(RecordScreenTest, RecordingWithoutAFrameTellsTheUserAndSendsNothing) {
    platform::AudioDevices::setInputFactory([] { return std::make_unique<SilentDeadInput>(); });
    openQun();
    // Two seconds is long enough to be kept, so the failure comes from the missing samples and not
    // from the length.
    record(2);
    QSignalSpy done(screen.get(), &Screen::conversionFinished);
    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    ASSERT_TRUE(done.wait(10000));
    // The failed conversion also cancels the pending Send: the user gets one alert and the sent
    // list stays empty.
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_EQ(shownAlerts(), QStringList{Screen::kRecordFailedText});
    EXPECT_EQ(status(), Screen::kStatusIdle);
    EXPECT_TRUE(screen->recordName().isEmpty());
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(screen->recordButton()->isEnabled());
}

TEST_F(RecordScreenTest, NoMicrophoneStaysIdle) {
    // A null device stands for a machine with no microphone, so starting fails at once, unlike the
    // silent device that starts and delivers nothing.
    platform::AudioDevices::setInputFactory([] { return std::unique_ptr<platform::AudioInputDevice>(); });
    openQun();
    screen->startOrStopRecord();
    testsupport::nextPass();
    EXPECT_EQ(shownAlerts().size(), 1);
    EXPECT_EQ(status(), Screen::kStatusIdle);
    EXPECT_EQ(screen->recorder(), nullptr);
}

TEST_F(RecordScreenTest, ActivityWithoutTargetUsesItsIdAndItsChatSends) {
    auto activity = std::make_shared<CD_Activity>();
    activity->setActivity_id("a9");
    // This activity has only an id, so the title falls back to the screen's default and the id
    // becomes the target.
    open(9, activity, "活动");
    EXPECT_EQ(screen->title(), Screen::kTitle);
    EXPECT_EQ(screen->toId(), "a9");
    record(1.1);
    ASSERT_TRUE(stopAndConvert());
    EXPECT_TRUE(screen->recordName().startsWith("10001_to_a9_"));
    screen->chatToolbarDidClickedType(screen->toolbar(), UIChatToolbarButtonSend);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toId, "a9");
    // Only the activity hook passes the text along, so this also proves which hook was called.
    EXPECT_EQ(sent[0].text, "活动");
    EXPECT_EQ(sent[0].communicateType, 9);
    EXPECT_EQ(sent[0].name, screen->recordName());
}

}  // namespace

namespace {

TEST_F(RecordScreenTest, ScreenShowsItsControlsWholeAboveTheBar) {
    openQun();
    QWidget* v = screen->view();
    v->resize(int(screen->viewWidth()), int(screen->viewHeight()));
    v->show();
    // The play button is hidden until a recording has been converted, so one is needed before the
    // layout can be checked.
    record(1.5);
    ASSERT_TRUE(stopAndConvert());
    testsupport::renderToPng(v, "voice_record_screen");
    // Geometry is relative to the parent widget, so these comparisons need the controls and the
    // bar to sit directly in the view.
    const QRect bar = screen->toolbar()->geometry();
    for (QWidget* w : {static_cast<QWidget*>(screen->timeLabel()), static_cast<QWidget*>(screen->changeStatusLabel()),
                       static_cast<QWidget*>(screen->playButton()), static_cast<QWidget*>(screen->VOLImageView())}) {
        EXPECT_TRUE(v->rect().contains(w->geometry())) << w->metaObject()->className();
        EXPECT_FALSE(w->geometry().intersects(bar)) << w->metaObject()->className();
    }
    // A label can lie inside the view and still cut off its text, so the text's width is measured
    // separately.
    for (QLabel* l : {screen->timeLabel(), screen->changeStatusLabel()})
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
}

}  // namespace

namespace {

// The voice button of a chat's own bar: the recording screen it opens is named after, and sends
// to, the chat it was opened from.
class RecordFromChatBarTest : public RecordScreenTest {
protected:
    std::optional<testsupport::PhoneWindow> phone;
    // Points into the phone window and is not owned here.
    platform::NavigationController* nav = nullptr;

    void SetUp() override {
        RecordScreenTest::SetUp();
        openObjectStore();
        GetData::data().setMyUid(uid_);
        // The bar factory and the voice composer are shared by the whole process. They are
        // installed before the chat is opened, because the chat takes its bar from one and its
        // voice button opens the screen through the other.
        UIChatToolbar::installFactory();
        RecordAndSendViewController::installComposer();
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    void TearDown() override {
        // Undoes the shared hooks so that later tests do not inherit them. Deferred deletions are
        // flushed last, after the base fixture has been torn down.
        BaseViewController::setRootNavControllerSource(nullptr);
        ChatToolbarComposers::shared().voice = {};
        UIChatToolbarBase::setFactory(nullptr);
        GetData::data().setMyUid(QString());
        RecordScreenTest::TearDown();
        uitest::flushDeletes();
    }
};

TEST_F(RecordFromChatBarTest, VoiceButtonOfAPersonsChatRecordsForThatPerson) {
    UserChat_VC* chat = testsupport::pushPersonChat("u42", "小林");
    UIChatToolbarBase* bar = chat->messageToolbar();
    ASSERT_TRUE(bar);
    bar->setText("路上说");

    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonVoice);
    // The chat created this screen, so the fixture's own screen pointer is null here. Helpers such
    // as record and status would dereference it and cannot be used in this test.
    auto* recorder = qobject_cast<Screen*>(nav->topViewController());
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->toId(), "u42");
    EXPECT_EQ(recorder->communicateType(), UserChat_VC::kCommunicateType);
    EXPECT_EQ(recorder->text(), "路上说");  // the bar's text moved into the composer
    EXPECT_TRUE(bar->text().isEmpty());

    QSignalSpy converted(recorder, &Screen::conversionFinished);
    recorder->startOrStopRecord();
    clock.advanceSeconds(1.5);
    // Read before Send, so the expected file name is this one plus the AMR ending.
    const QString name = recorder->recordName();
    EXPECT_TRUE(name.startsWith("10001_to_u42_")) << name.toStdString();
    recorder->chatToolbarDidClickedType(recorder->toolbar(), UIChatToolbarButtonSend);
    ASSERT_TRUE(converted.wait(10000));

    // The chat's own send took the recording, to the partner, as a voice message.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toId, "u42");
    EXPECT_EQ(sent[0].name, name + ".amr");
    EXPECT_EQ(sent[0].contentType, quint64(Message::kContentVoice));
    EXPECT_EQ(sent[0].communicateType, UserChat_VC::kCommunicateType);
}

}  // namespace
