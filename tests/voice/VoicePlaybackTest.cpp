// Playing voice messages: the shared player (one voice at a time, durations), the voice bubble
// (layout, the heard mark, finding or fetching its file, refusing what does not play) and the
// self-contained play button, on the fake speaker in virtual time and against the test server.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "../notices/NoticesTestSupport.h"
#include "uikit/PNFrameTransform.h"
#include "features/Chat/Bubbles/AudioShowView.h"
#include "stores/ChatTables.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/GetData/GetData.h"
#include "features/Voice/AudioButton.h"
#include "features/Chat/Bubbles/ChatVoicePlayer.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "features/Voice/VoiceFetch.h"
#include "VoiceTestSupport.h"
#include "ui/Images.h"
#include "RecordSeeds.h"

namespace {

using namespace voicetest;
using platform::CountingAudioOutput;
using testsupport::HttpReply;

// The one seed for voice messages in these tests. What varies is the id, the address, who sent it,
// whether it was heard and the length. Two fields the seed does not take are set afterwards: the
// kind, which decides where the heard mark is stored, and the download switch.
MessagePtr voiceMessage(const QString& id, const QString& soundUrl, bool own, bool read, double seconds = 3) {
    MessagePtr m = testsupport::MessageSeed{.messageId = id,
                                            .conversationId = "20002",
                                            .isMyMessage = own,
                                            .contentType = Message::kContentVoice,
                                            .soundUrl = soundUrl,
                                            .audioText = QStringLiteral("听听"),
                                            .msgTimestamp = 1.7e12,
                                            .isRead = read,
                                            .audioLength = seconds}.make();
    m->communicateType = Message::kCommunicateUser;
    // Off by default, so placing a bubble starts no fetch and the tests that count requests see
    // only those a tap caused. The automatic download test turns it on before placing the view.
    m->autoDownload = false;
    return m;
}

// Bubble views sit in a bubble inside a wide cell, as the chat table places them.
struct BubbleHost {
    // Declared before `bubble`, whose initialiser takes this widget's address. As its Qt parent it
    // also owns the bubble, so nothing is deleted by hand.
    QWidget cell;
    QWidget* bubble;
    BubbleHost() : bubble(new QWidget(&cell)) {
        cell.resize(375, 120);
        // Spans x 120 to 270 of the 375 wide cell. That leaves 120 points on the left and 105 on
        // the right for the length label and the dot, which stand outside the view.
        bubble->setGeometry(120, 30, 150, 50);
    }
    // Adds a view at the same spot each time and removes none, so views placed on one host
    // overlap. A test that measures the layout deletes its view before placing the next.
    AudioShowView* place(const MessagePtr& m) {
        auto* v = AudioShowView::initWithAudioMessage(m, bubble);
        PNView::setPosition(v, QPointF(12, 10));
        v->show();
        return v;
    }
};

// Playback needs no sound device: `audio` makes the speaker one that counts samples, and `clock`
// moves time only when a test advances it. A test puts a file into the cache or serves it, places
// a bubble or button, taps it, and then reads the player, the icon and the counter. `audio` is
// declared after `clock`, so it is destroyed first, while the virtual clock still exists.
class VoicePlaybackTest : public noticetest::SignedInTest {
protected:
    testsupport::VirtualClock clock;
    FakeAudio audio;

    void TearDown() override {
        // The player is one object for the whole process, so a voice left running would carry over
        // into the next test. It is stopped here, before the base class tears down and before the
        // fake speaker's destructor takes the output factory away.
        ChatVoicePlayer::instance().stopAudio();
        noticetest::SignedInTest::TearDown();
    }
    // Puts a voice file of `frames` frames into the cache under the address.
    static void cache(const QString& url, int frames) { writeFile(RecordBase::getPathByFileName(url), toneAmr(frames)); }
    static bool cached(const QString& url) { return QFileInfo::exists(RecordBase::getPathByFileName(url)); }
    // Tells which bubble is playing. The shared player's `isPlaying()` says only that some voice
    // is, so tests with two bubbles need both checks.
    static bool animating(AudioShowView* v) { return v->playImageView()->isAnimating(); }
};

// A frame holds 160 samples at 8000 a second, which is 20 ms, so six frames give 6 x 0.02 = 0.12 s
// and 250 give 5 s. Data without playable frames counts as zero length, not as an error.
TEST_F(VoicePlaybackTest, DurationIsFramesTimesTwentyMilliseconds) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray data;
        double seconds;
    } cases[] = {
        {"six frames", toneAmr(6), 0.12},
        {"five seconds", toneAmr(250), 5.0},
        {"magic only", "#!AMR\n", 0},
        {"html page", "<html><body>502 Bad Gateway</body></html>", 0},
        {"garbage", QByteArray(500, '\x7f'), 0},
    };
    for (const auto& c : cases) {
        // Every case reuses one path. Opening for writing truncates the file, so the six bytes of
        // "magic only" are not followed by frames left from the five second case.
        writeFile(dir.filePath("f"), c.data);
        EXPECT_NEAR(ChatVoicePlayer::getAudioDuration(dir.filePath("f")), c.seconds, 1e-9) << c.name;
    }
    EXPECT_EQ(ChatVoicePlayer::getAudioDuration(dir.filePath("missing.amr")), 0);
}

TEST_F(VoicePlaybackTest, OneVoiceAtATimeAndASecondTapStops) {
    // One hundred frames last two seconds, so the 500 ms advanced below ends well inside the voice
    // and the stops that follow come from taps, not from the end of the file.
    cache("http://files.example/a.amr", 100);
    cache("http://files.example/b.amr", 100);
    BubbleHost host;
    AudioShowView* a = host.place(voiceMessage("a", "http://files.example/a.amr", false, true));
    AudioShowView* b = host.place(voiceMessage("b", "http://files.example/b.amr", false, true));
    ChatVoicePlayer& player = ChatVoicePlayer::instance();

    a->play();
    EXPECT_TRUE(animating(a));
    EXPECT_TRUE(player.isPlaying());
    clock.advance(500);
    EXPECT_NE(a->playImageView()->currentFrame(), -1);

    b->play();  // A stops, B plays
    EXPECT_FALSE(animating(a));
    EXPECT_TRUE(animating(b));
    EXPECT_EQ(player.showView(), b);

    b->play();  // B again: only stops it
    EXPECT_FALSE(animating(b));
    EXPECT_FALSE(player.isPlaying());

    // Played to its end, the speaker got every sample and the icon comes to rest.
    CountingAudioOutput::resetTotal();
    // The counter was cleared just before, because the earlier plays also fed the speaker. The
    // full 100 x 160 = 16000 samples show that a voice stopped by a tap starts again from its
    // beginning.
    b->play();
    // Half a second more than the voice lasts, so the end of playback is handled within this step.
    clock.advance(2500);
    EXPECT_EQ(CountingAudioOutput::totalFramesPlayed(), 100 * 160);
    EXPECT_FALSE(animating(b));
    EXPECT_FALSE(player.isPlaying());

    player.stopAudio();  // nothing playing: nothing happens
    EXPECT_FALSE(player.isPlaying());
}

// Seconds are cut, not rounded: 7.6 reads 7 and 59.99 reads 59, while 0.4 reads 0. The dot needs
// both conditions, someone else's message and not yet read, so the four cases cover each pairing
// of the two flags.
TEST_F(VoicePlaybackTest, BubbleShowsWholeSecondsAndTheDotOnlyForSomeoneElsesUnheardMessage) {
    BubbleHost host;
    const struct {
        bool own, read;
        double seconds;
        const char* length;
        bool dot;
    } cases[] = {
        {false, false, 7.6, "7''", true},
        {false, true, 12.7, "12''", false},
        {true, false, 0.4, "0''", false},
        {true, true, 59.99, "59''", false},
    };
    for (const auto& c : cases) {
        AudioShowView* v = host.place(voiceMessage("m", "u", c.own, c.read, c.seconds));
        // Qt reports a widget as visible only when its ancestors are shown too, so the visibility
        // checks below need the cell on screen.
        host.cell.show();
        EXPECT_EQ(v->timeLbl()->text(), c.length);
        EXPECT_EQ(v->unreadView() != nullptr, c.dot);
        // The length stands beside the bubble, 15 points off its edge, whole and on screen.
        const QRect view(v->mapTo(&host.cell, QPoint(0, 0)), v->size());
        // Label and view are both mapped into the cell's coordinates, which makes them comparable
        // whatever their parents are.
        const QRect label(v->timeLbl()->mapTo(&host.cell, QPoint(0, 0)), v->timeLbl()->size());
        EXPECT_TRUE(host.cell.rect().contains(label)) << c.length;
        EXPECT_TRUE(v->timeLbl()->isVisible()) << c.length;
        // Own messages have the length on the left, others on the right. `QRect::right()` is the
        // last pixel inside, one less than left plus width, hence the added 1 wherever a right
        // edge is measured.
        if (c.own)
            EXPECT_NEAR(label.right() + 1, view.left() - 15, 1) << c.length;
        else
            EXPECT_NEAR(label.left(), view.right() + 1 + 15, 1) << c.length;
        if (c.dot) {
            const QRect dot(v->unreadView()->mapTo(&host.cell, QPoint(0, 0)), v->unreadView()->size());
            EXPECT_EQ(dot.size(), QSize(8, 8));
            // The dot follows the label with a gap of 2, so on someone else's message the order
            // outward is view, length, dot.
            EXPECT_NEAR(dot.left(), label.right() + 1 + 2, 1);
            EXPECT_TRUE(v->unreadView()->isVisible());
        }
        // A `QPointer` turns null when its object is destroyed, so it can tell after the delete
        // whether the label went too. A plain pointer would dangle.
        QPointer<QLabel> length = v->timeLbl();
        delete v;  // the items hosted outside go with the view
        EXPECT_TRUE(length.isNull());
    }
}

TEST_F(VoicePlaybackTest, FirstPlayMarksTheMessageHeardInItsStore) {
    cache("http://files.example/h.amr", 10);
    MessagePtr m = voiceMessage("heard-1", "http://files.example/h.amr", false, false);
    // The message has to be stored before it is played, since the test reads the heard mark back
    // from the store and not from `m`.
    ASSERT_TRUE(ChatTables::upsertMessage(*m));
    BubbleHost host;
    AudioShowView* v = host.place(m);
    // Without this check the null dot after playing would prove nothing, as it could have been
    // missing from the start.
    ASSERT_NE(v->unreadView(), nullptr);
    v->play();
    EXPECT_EQ(v->unreadView(), nullptr);
    ASSERT_TRUE(UserChat::getUserMessageByMessageId("heard-1"));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("heard-1")->isRead);
    // Built again from the store: no dot.
    AudioShowView* again = host.place(UserChat::getUserMessageByMessageId("heard-1"));
    EXPECT_EQ(again->unreadView(), nullptr);

    // Kinds kept outside the chat tables go through the marker their store installed; kinds
    // without a store only lose the dot.
    QStringList marked;
    // The marker is static and outlives the view and the test, while this one refers to the local
    // `marked`. It is therefore replaced by an empty one below, before that list goes out of
    // scope.
    AudioShowView::setReadMarker(Message::kCommunicateActivity, [&](const QString& id) {
        marked << id;
        return true;
    });
    for (int kind : {int(Message::kCommunicateActivity), int(Message::kCommunicateAnnouncement)}) {
        // The id carries the kind's number, so the list collected by the marker shows which kind
        // reached it. A single "k9" means the activity message did and the announcement did not.
        MessagePtr other = voiceMessage("k" + QString::number(kind), "http://files.example/h.amr", false, false);
        other->communicateType = kind;
        AudioShowView* ov = host.place(other);
        ov->play();
        EXPECT_EQ(ov->unreadView(), nullptr) << kind;
    }
    AudioShowView::setReadMarker(Message::kCommunicateActivity, {});
    EXPECT_EQ(marked, QStringList{"k9"});
}

TEST_F(VoicePlaybackTest, AutomaticDownloadReachesOnlyTheConfiguredServerOnLoopback) {
    testsupport::TestServer server;
    const QByteArray amr = toneAmr(25);
    server.onHttp("auto.amr", [amr](const testsupport::HttpRequestRecord&) { return HttpReply::raw(amr, "audio/amr"); });
    BubbleHost host;

    // Loopback and private addresses that are not the configured server's: refused, nothing
    // fetched, nothing cached.
    for (const QString& url : {QStringLiteral("http://localhost:%1/auto.amr").arg(server.httpPort()),
                               QStringLiteral("http://10.0.0.7/auto.amr"), QStringLiteral("file:///etc/passwd")}) {
        MessagePtr m = voiceMessage("auto", url, false, true);
        // Set before the view is placed, because no tap follows: the download has to start from
        // building the view.
        m->autoDownload = true;
        AudioShowView* refused = host.place(m);
        // A refused download ends with the view letting go of its download object, so that is the
        // sign to wait for before looking at the cache.
        ASSERT_TRUE(testsupport::waitUntil([&] { return refused->download() == nullptr; })) << url.toStdString();
        EXPECT_FALSE(cached(url)) << url.toStdString();
    }
    // The localhost address names this very server and port, which would have answered. An empty
    // request list therefore shows that the address was refused, not that the host could not be
    // reached.
    EXPECT_TRUE(server.httpRequests("auto.amr").isEmpty());

    // The configured server (loopback here) is trusted.
    ASSERT_TRUE(GetData::data().automaticFetchRule().trustedHosts.contains("127.0.0.1"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/auto.amr").arg(server.httpPort());
    MessagePtr m = voiceMessage("auto", url, false, true);
    m->autoDownload = true;
    AudioShowView* fetched = host.place(m);
    ASSERT_TRUE(testsupport::waitUntil([&] { return cached(url); }));
    EXPECT_EQ(server.httpRequests("auto.amr").size(), 1);

    // Now cached: a tap plays without the network.
    fetched->play();
    EXPECT_TRUE(ChatVoicePlayer::instance().isPlaying());
    // Still one request after the tap, so the voice came from the cached file.
    EXPECT_EQ(server.httpRequests("auto.amr").size(), 1);
}

TEST_F(VoicePlaybackTest, TapFetchesWhenNotDownloadedThenPlays) {
    testsupport::TestServer server;
    const QByteArray amr = toneAmr(50);
    server.onHttp("tap.amr", [amr](const testsupport::HttpRequestRecord&) { return HttpReply::raw(amr, "audio/amr"); });
    const QString url = QStringLiteral("http://127.0.0.1:%1/tap.amr").arg(server.httpPort());
    BubbleHost host;
    AudioShowView* v = host.place(voiceMessage("tap", url, false, false));
    // Gives an unwanted fetch time to reach the server; checking at once would pass even if one
    // had been started.
    testsupport::spin(50);
    EXPECT_TRUE(server.httpRequests("tap.amr").isEmpty());  // autoDownload off: nothing yet

    v->play();
    // The fetch runs after `play()` returns and playback starts when it is done. That one tap is
    // enough: the view does not wait for a second.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ChatVoicePlayer::instance().isPlaying(); }));
    EXPECT_EQ(server.httpRequests("tap.amr").size(), 1);
    EXPECT_EQ(readFile(RecordBase::getPathByFileName(url)), amr);
    EXPECT_TRUE(animating(v));
    EXPECT_EQ(v->unreadView(), nullptr);
}

// The cases separate the reasons for refusal: a proper voice with status 404 fails on the status
// alone, while the page, the empty body and the filler bytes come with status 200 and fail on
// their content.
TEST_F(VoicePlaybackTest, BadDownloadsLeaveNoFileAndTheNextTapFetchesAgain) {
    testsupport::TestServer server;
    const QByteArray amr = toneAmr(5);
    const struct {
        const char* route;
        HttpReply reply;
    } cases[] = {
        {"html.amr", HttpReply::raw("<html><body>Error</body></html>", "text/html", 200)},
        {"notfound.amr", HttpReply::raw(amr, "audio/amr", 404)},
        {"empty.amr", HttpReply::raw(QByteArray(), "audio/amr", 200)},
        {"garbage.amr", HttpReply::raw(QByteArray(300, 'x'), "audio/amr", 200)},
    };
    BubbleHost host;
    for (const auto& c : cases) {
        // Copied so that the handler holds its own reply and does not refer to the loop variable.
        const HttpReply reply = c.reply;
        server.onHttp(c.route, [reply](const testsupport::HttpRequestRecord&) { return reply; });
        const QString url = QStringLiteral("http://127.0.0.1:%1/%2").arg(server.httpPort()).arg(c.route);
        AudioShowView* v = host.place(voiceMessage(c.route, url, false, false));
        // The second tap shows that a failure is not remembered: the request count has to rise
        // with each tap, to 1 and then 2.
        for (int tap = 1; tap <= 2; ++tap) {
            // Must come before the tap. An alert left from the previous one would satisfy the wait
            // at once, before the new request had been answered.
            AlertView_Manager::shared().removeAllAlertViews();
            v->play();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !shownAlerts().isEmpty(); })) << c.route;
            EXPECT_EQ(shownAlerts(), QStringList{VoiceFetch::kDownloadFailedText}) << c.route;
            EXPECT_EQ(server.httpRequests(c.route).size(), tap) << c.route;
            EXPECT_FALSE(cached(url)) << c.route;
            EXPECT_FALSE(ChatVoicePlayer::instance().isPlaying()) << c.route;
            EXPECT_NE(v->unreadView(), nullptr) << c.route;  // not heard
        }
    }
}

TEST_F(VoicePlaybackTest, CachedFileThatDoesNotPlayIsDroppedAndTheUserTold) {
    // A 3GP whose file-type box claims to run past the end of the data.
    QByteArray lyingBox("\x00\x00\xff\xf0" "ftyp3gp4", 12);
    // Brings the data to 72 bytes, far fewer than the 65520 (0xfff0) the box claims. The length 12
    // is given above because the literal begins with zero bytes, where a plain C string would end.
    lyingBox.append(QByteArray(60, '\0'));
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"magic and one byte", "#!AMR\n<"},
        {"3gp with a lying box size", lyingBox},
        {"html page", "<html><body>Not here</body></html>"},
    };
    BubbleHost host;
    for (const auto& c : cases) {
        AlertView_Manager::shared().removeAllAlertViews();
        const QString url = QStringLiteral("http://files.example/%1.amr").arg(c.name);
        writeFile(RecordBase::getPathByFileName(url), c.data);
        AudioShowView* v = host.place(voiceMessage("broken", url, false, false));
        // Here the alert is read straight after the tap, with no wait: the file is already in the
        // cache, so the refusal comes within `play()`. The message also stays unheard.
        v->play();
        EXPECT_EQ(shownAlerts(), QStringList{VoiceFetch::kUnplayableText}) << c.name;
        EXPECT_FALSE(cached(url)) << c.name;
        EXPECT_FALSE(ChatVoicePlayer::instance().isPlaying()) << c.name;
        EXPECT_NE(v->unreadView(), nullptr) << c.name;
    }

    // A file cut inside its last frame plays the frames it holds whole.
    const QString cut = QStringLiteral("http://files.example/cut.amr");
    // Ten bytes off the end damage only the fortieth frame. The 39 whole ones last 780 ms, inside
    // the second advanced below, and give 39 x 160 = 6240 samples.
    writeFile(RecordBase::getPathByFileName(cut), toneAmr(40).chopped(10));
    AudioShowView* v = host.place(voiceMessage("cut", cut, false, false));
    CountingAudioOutput::resetTotal();
    v->play();
    clock.advance(1000);
    EXPECT_EQ(CountingAudioOutput::totalFramesPlayed(), 39 * 160);
}

// A message's address may also be a path on this machine. Both files hold the same kind of
// playable voice, so only the place decides whether they play.
TEST_F(VoicePlaybackTest, LocalPathPlaysOnlyInsideTheVoiceCache) {
    BubbleHost host;
    const QString inside = RecordBase::getCacheDirectory() + "/own_recording.amr";
    writeFile(inside, toneAmr(20));
    AudioShowView* mine = host.place(voiceMessage("own", inside, true, true));
    mine->play();
    EXPECT_TRUE(ChatVoicePlayer::instance().isPlaying());
    // Otherwise the player would still be busy with this voice and the checks below that nothing
    // plays would fail.
    ChatVoicePlayer::instance().stopAudio();

    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("secret.amr");
    writeFile(outside, toneAmr(20));
    // Begins with the cache directory's own path, so comparing prefixes alone would accept it; the
    // parent steps have to be taken into account.
    const QString sneaky = RecordBase::getCacheDirectory() + "/../../../" + QFileInfo(outside).absoluteFilePath();
    for (const QString& path : {outside, sneaky}) {
        AlertView_Manager::shared().removeAllAlertViews();
        AudioShowView* v = host.place(voiceMessage("x", path, false, true));
        v->play();
        ASSERT_TRUE(testsupport::waitUntil([] { return !shownAlerts().isEmpty(); })) << path.toStdString();
        EXPECT_FALSE(ChatVoicePlayer::instance().isPlaying()) << path.toStdString();
    }
}

TEST_F(VoicePlaybackTest, PlayButtonsPlayOneAtATimeWithProgressAndLength) {
    cache("http://files.example/one.amr", 100);
    cache("http://files.example/two.amr", 100);
    QWidget cell;
    cell.resize(375, 200);
    auto* one = AudioButton::initWithFileUrl("http://files.example/one.amr", &cell);
    auto* two = AudioButton::initWithFileUrl("http://files.example/two.amr", &cell);
    PNView::setPosition(two, QPointF(0, 100));
    EXPECT_EQ(PNView::size(one), QSizeF(180, 57));
    // A cache key identifies an image's shared contents, so comparing keys tells which picture the
    // button shows without comparing pixels.
    const auto background = [](AudioButton* b) { return b->backgroundImage(platform::ControlStateFlag::Normal).cacheKey(); };
    const qint64 start = platform::Images::named("start.png").cacheKey();
    const qint64 stop = platform::Images::named("stop_on.png").cacheKey();
    EXPECT_EQ(background(one), start);

    two->setDuration(12.7);
    EXPECT_EQ(two->timeLbl()->text(), "12''");
    EXPECT_NEAR(two->timeLbl()->mapTo(&cell, QPoint(0, 0)).x(), 180 + 4, 1);

    testsupport::tap(one);
    EXPECT_TRUE(one->playStatus());
    EXPECT_EQ(background(one), stop);
    clock.advance(1000);  // half of two seconds
    // One of two seconds played puts the bar at half its steps; the margin of 20 allows for
    // progress moving in ticks.
    EXPECT_NEAR(one->processView()->value(), AudioButton::kProgressSteps / 2, 20);

    // Starting the second button has to reset the first completely: status, bar and picture. The
    // buttons find each other through the static `playingButton()`.
    testsupport::tap(two);
    EXPECT_TRUE(two->playStatus());
    EXPECT_FALSE(one->playStatus());
    EXPECT_EQ(one->processView()->value(), 0);
    EXPECT_EQ(background(one), start);
    EXPECT_EQ(AudioButton::playingButton(), two);

    clock.advance(2500);  // played to the end: stopped
    EXPECT_FALSE(two->playStatus());
    EXPECT_EQ(background(two), start);
}

TEST_F(VoicePlaybackTest, PlayButtonFetchesAMissingFileWithASpinner) {
    testsupport::TestServer server;
    const QByteArray amr = toneAmr(30);
    int served = 0;
    // Fails the first request with 503 and serves the voice from the second on, so `served` also
    // counts the fetches.
    server.onHttp("btn.amr", [&](const testsupport::HttpRequestRecord&) {
        return ++served == 1 ? HttpReply::raw("<html>busy</html>", "text/html", 503) : HttpReply::raw(amr, "audio/amr");
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/btn.amr").arg(server.httpPort());
    AudioButton button(url);

    testsupport::tap(&button);  // the server fails first: no file, the user is told
    // The spinner exists only while a fetch runs: present right after the tap, null again once the
    // failure has been shown.
    ASSERT_NE(button.loadView(), nullptr);
    EXPECT_TRUE(button.loadView()->isAnimating());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shownAlerts().isEmpty(); }));
    EXPECT_EQ(button.loadView(), nullptr);
    EXPECT_FALSE(cached(url));
    EXPECT_FALSE(button.playStatus());

    testsupport::tap(&button);  // the next tap fetches again and plays
    ASSERT_TRUE(testsupport::waitUntil([&] { return button.playStatus(); }));
    EXPECT_EQ(served, 2);
    EXPECT_TRUE(cached(url));
    EXPECT_TRUE(button.player()->isPlaying());
}

}  // namespace
