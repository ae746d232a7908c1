// The voice composer on a file microphone in virtual time: the four states, the meter, the
// five-minute limit, short and soundless recordings, and "发布" while recording.
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>

#include "ComposerTestSupport.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/AnnouncementCompose/Annment_NewAudio_VC.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AutoGrowingTextView.h"
#include "voice/VoiceTestSupport.h"

using namespace composertest;
using Screen = Annment_NewAudio_VC;

namespace {

// A microphone that starts but never delivers a sample.
class DeadMicrophone : public platform::AudioInputDevice {
public:
    bool start(SamplesHandler) override { return true; }
    void stop() override {}
};

class VoiceComposer : public ComposerTest {
protected:
    voicetest::FakeAudio audio;
    QTemporaryDir dir;
    Screen* screen = nullptr;

    void SetUp() override {
        ComposerTest::SetUp();
        clock.advance(1000 - clock.nowMs() % 1000);  // on a whole second
        voicetest::writeFile(dir.filePath("mic.wav"), voicetest::toneWav8k(8000 * 310, 12000));
        audio.useMicrophone(dir.filePath("mic.wav"));
        screen = show(new Screen);
        screen->annBar()->titleView()->setText("晨会录音");
    }
    QString status() const { return screen->statusLbl()->text(); }
    QString shownTime() const { return screen->minuteLbl()->text() + ":" + screen->secondLbl()->text(); }
    // Stops (or lets stop) and waits for the conversion; answers its outcome.
    bool converted(const std::function<void()>& stop) {
        QSignalSpy done(screen, &Screen::conversionFinished);
        stop();
        testsupport::spin(5);
        if (done.isEmpty() && !done.wait(20000)) return false;
        return done.first().first().toBool();
    }
};

}  // namespace

TEST(VoiceComposerMeter, PowerToPicture) {
    const std::pair<double, int> cases[] = {{-45, 0}, {-40, 1}, {-35, 1}, {-30, 2}, {-25, 3}, {-20, 4}, {-10.5, 4}, {-10, 5}, {0, 5}};
    for (const auto& [db, index] : cases) EXPECT_EQ(Screen::meterIndexForPower(db), index) << db;
}

TEST_F(VoiceComposer, RecordPlayRetakeAndPublish) {
    EXPECT_EQ(screen->audioStatus(), Screen::kIdle);
    EXPECT_EQ(status(), "单击录音");
    EXPECT_EQ(shownTime(), "00:00");
    // "发布" with nothing recorded.
    screen->_handleSubmitAction();
    EXPECT_EQ(toasts.value(0), Screen::kNoRecordingText);

    screen->recordStartAction();
    EXPECT_EQ(screen->audioStatus(), Screen::kRecording);
    EXPECT_EQ(status(), "单击终止");
    clock.advance(75'500);
    EXPECT_EQ(shownTime(), "01:15");
    EXPECT_EQ(screen->meterImageName(), "record_scope_4.png");  // a loud tone, about -11 dB
    const QString name = screen->recordName();
    EXPECT_TRUE(name.startsWith(kMe + "_to_" + kOrg + "_")) << name.toStdString();

    ASSERT_TRUE(converted([&] { screen->recordStopAction(); }));
    EXPECT_EQ(screen->audioStatus(), Screen::kRecorded);
    EXPECT_EQ(status(), "单击播放");
    EXPECT_EQ(screen->recordName(), name + ".amr");
    EXPECT_FALSE(QFile::exists(RecordBase::getPathByFileName(name, "wav")));

    // Playing counts down and ends in state 2.
    screen->recordPlayAction();
    EXPECT_EQ(screen->audioStatus(), Screen::kPlaying);
    EXPECT_EQ(status(), "单击停止");
    clock.advance(2000);
    EXPECT_EQ(shownTime(), "01:13");
    screen->recordStopPlayAction();
    EXPECT_EQ(screen->audioStatus(), Screen::kRecorded);

    // Published by its AMR name after the base's confirmation.
    screen->_handleSubmitAction();
    ASSERT_TRUE(testsupport::lastAlertOf<AlertView_Alert>());
    EXPECT_EQ(screen->submitData().annResourceName, name + ".amr");
    closeAlerts();

    // Retake: back to state 0, the file gone.
    screen->recordRetake();
    EXPECT_EQ(screen->audioStatus(), Screen::kIdle);
    EXPECT_TRUE(screen->recordName().isEmpty());
    EXPECT_FALSE(QFile::exists(RecordBase::getPathByFileName(name + ".amr")));
}

TEST_F(VoiceComposer, SubmitWhileRecordingStopsConvertsAndPublishes) {
    screen->recordStartAction();
    clock.advance(10'000);
    ASSERT_TRUE(converted([&] { screen->_handleSubmitAction(); }));
    testsupport::spin(5);
    EXPECT_EQ(screen->audioStatus(), Screen::kRecorded);
    EXPECT_TRUE(screen->submitButton()->isEnabled());
    // The publish the user asked for continues with the confirmation.
    ASSERT_TRUE(testsupport::lastAlertOf<AlertView_Alert>());
    EXPECT_TRUE(screen->submitData().annResourceName.endsWith(".amr"));
}

TEST_F(VoiceComposer, LimitShortAndSoundlessRecordings) {
    // Five minutes: the alert, stopped and converted, not published.
    screen->recordStartAction();
    ASSERT_TRUE(converted([&] { clock.advance(300'000); }));
    EXPECT_EQ(screen->audioStatus(), Screen::kRecorded);
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(Screen::kLimitText));
    EXPECT_EQ(shownTime(), "05:00");
    screen->recordRetake();

    // Under a second: dropped without a word.
    screen->recordStartAction();
    clock.advance(500);
    screen->recordStopAction();
    testsupport::spin(20);
    EXPECT_EQ(screen->audioStatus(), Screen::kIdle);
    EXPECT_TRUE(screen->recordName().isEmpty());

    // A microphone that gives nothing: refused with an alert, nothing to publish.
    closeAlerts();
    platform::AudioDevices::setInputFactory([] { return std::make_unique<DeadMicrophone>(); });
    screen->recordStartAction();
    clock.advance(3000);
    EXPECT_FALSE(converted([&] { screen->recordStopAction(); }));
    EXPECT_EQ(screen->audioStatus(), Screen::kIdle);
    EXPECT_TRUE(testsupport::shownAlertMessages().contains(Screen::kRecordFailedText));
    screen->_handleSubmitAction();
    EXPECT_EQ(toasts.last(), Screen::kNoRecordingText);

    // No microphone at all: the device alert, no recording.
    platform::AudioDevices::setInputFactory([] { return nullptr; });
    screen->recordStartAction();
    EXPECT_EQ(screen->audioStatus(), Screen::kIdle);
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("没有找到麦克风，请连接麦克风后再试"));
}
