// The player view: which address it plays and what category it shows, the time texts, pause
// before the stream is ready, the overlay's tap zones and auto-hide, the buffering watchdog on
// the virtual clock, live streams without progress, back in portrait and in full screen, and,
// against the local server's media, prepare, seek by the slider (tapped and dragged, playing and
// paused), the end that starts over without the picture going black, and a video nothing of
// which decodes.
#include <gtest/gtest.h>

#include <atomic>

#include <QtCore/QFileInfo>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "features/Video/VideoView_New.h"
#include "ServerProcess.h"
#include "TestHelpers.h"
#include "VideoTestMedia.h"
#include "uikit/AlertView_Manager.h"
#include "media/Audio.h"
#include "media/MediaModule.h"
#include "ui/Controls.h"
#include "ui/Application.h"
#include "ui/Button.h"

using testsupport::shownAlertMessages;
using testsupport::waitUntil;

namespace {

// An address nothing listens on: a prepare there fails at once, quietly for these tests.
const QString kNowhere = QStringLiteral("http://127.0.0.1:9/v.mp4");

AnnouncementModel videoAnn(bool replay = false, const QString& replayUrl = {}, bool cmcc = false,
                           const QString& cmccUrl = {}) {
    AnnouncementModel a;
    a.org_notice_board_title = QStringLiteral("视频标题");
    a.is_replay = replay;
    a.replay_url = replayUrl;
    a.is_cmcc = cmcc;
    a.cmcc_url = cmccUrl;
    return a;
}

// A finger's tap: a press and a release sent to the view (two taps in a row stay two taps).
void videoViewTap(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(w, &release);
}

class VideoViewTest : public testing::Test {
protected:
    void SetUp() override {
        platform::AudioDevices::setStreamOutputFactory([] { return std::unique_ptr<platform::AudioStreamOutput>(); });
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        platform::AudioDevices::setStreamOutputFactory({});
        testsupport::spin(20);
    }
    platform::VideoPlayer& player = platform::VideoPlayer::shared();
};

TEST_F(VideoViewTest, ChoosesTheAddressAndTheCategory) {
    struct Case {
        AnnouncementModel ann;
        QString given;
        QString played;
        int category;
        bool spinner;
    };
    const QString spaced = "  " + kNowhere + " \n";
    const QList<Case> cases{
        {videoAnn(), spaced, kNowhere, 1, true},
        // a replay plays its own link, trimmed; without one the given address, still a replay
        {videoAnn(true, " http://127.0.0.1:9/r.mp4 "), kNowhere, "http://127.0.0.1:9/r.mp4", 3, true},
        {videoAnn(true, ""), spaced, kNowhere, 3, true},
        // a stored carrier link plays as it stands, untrimmed, and is live
        {videoAnn(false, "", true, "http://127.0.0.1:9/c.mp4"), kNowhere, "http://127.0.0.1:9/c.mp4", 2, true},
        // the prefix test ignores case and looks only at the start
        {videoAnn(), "RTMP://127.0.0.1:9/live/a", "RTMP://127.0.0.1:9/live/a", 2, true},
        {videoAnn(), "rtsp://127.0.0.1:9/a", "rtsp://127.0.0.1:9/a", 2, true},
        {videoAnn(), "http://127.0.0.1:9/rtmp/a.mp4", "http://127.0.0.1:9/rtmp/a.mp4", 1, true},
        // nothing to play, or an address refused ("视频地址无效"): no load, so no spinner
        {videoAnn(), "", "", 1, false},
        {videoAnn(), "   ", "", 1, false},
        {videoAnn(), "ftp://127.0.0.1/a.mp4", "ftp://127.0.0.1/a.mp4", 1, false},
        {videoAnn(true, " file:///etc/passwd "), kNowhere, "file:///etc/passwd", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        VideoView_New view(c.ann);
        EXPECT_EQ(view.getPNVideoCategory(), c.ann.is_replay ? 3 : (c.ann.is_cmcc ? 2 : 1));  // before a URL
        view.setVideoUrl(c.given);
        EXPECT_EQ(view.videoUrl(), c.played);
        EXPECT_EQ(view.getPNVideoCategory(), c.category);
        EXPECT_EQ(view.indicatorView() != nullptr, c.spinner);
    }
    // A closed video loads nothing.
    AnnouncementModel closed = videoAnn();
    closed.is_video_close = true;
    VideoView_New view(closed);
    view.setVideoUrl(kNowhere);
    EXPECT_TRUE(view.videoUrl().isEmpty());
    EXPECT_EQ(view.indicatorView(), nullptr);
}

TEST_F(VideoViewTest, AddressesOutsideTheNetworkProtocolsAreInvalid) {
    for (const QString& url : {QStringLiteral("file:///etc/passwd"), QStringLiteral("FILE:///etc/passwd"),
                               QStringLiteral("concat:/a.mp4|/b.mp4"), QStringLiteral("subfile:,start,0,end,9,:/a.mp4"),
                               QStringLiteral("data:video/mp4;base64,AAAA"), QStringLiteral("pipe:0"),
                               QStringLiteral("/tmp/a.mp4"), QStringLiteral("ftp://127.0.0.1/a.mp4"),
                               QStringLiteral("http://")}) {
        SCOPED_TRACE(url.toStdString());
        AlertView_Manager::shared().removeAllAlertViews();
        VideoView_New view(videoAnn());
        view.setVideoUrl(url);
        EXPECT_EQ(view.videoUrl(), url);
        EXPECT_EQ(shownAlertMessages(), QStringList{VideoView_New::kInvalidUrlText});
        EXPECT_TRUE(player.dataSource().isEmpty() || player.dataSource() != url);
    }
    for (const QString& url : {QStringLiteral("http://h/a"), QStringLiteral("https://h/a"), QStringLiteral("rtmp://h/a"),
                               QStringLiteral("rtsp://h/a"), QStringLiteral("tcp://h:1"), QStringLiteral("tls://h:1")})
        EXPECT_TRUE(VideoView_New::isPlayableAddress(url)) << url.toStdString();
}

TEST_F(VideoViewTest, TimeTextsAndLocalAddresses) {
    const QList<std::pair<double, QString>> times{{0, "00:00"},       {59.9, "00:59"},      {60, "01:00"},
                                                  {3599, "59:59"},    {3600, "1:00:00"},    {3661.5, "1:01:01"},
                                                  {36000, "10:00:00"}, {-1, "00:00"}};
    for (const auto& [t, text] : times) EXPECT_EQ(VideoView_New::timeString(t), text) << t;
    for (const char* local : {"/var/a.mp4", "file://localhost/a.mp4", "ipod-library://item/1", "assets-library://a"})
        EXPECT_TRUE(VideoView_New::isLocalMediaAddress(QString::fromLatin1(local))) << local;
    for (const char* remote : {"http://h/a.mp4", "file:///a.mp4", "rtmp://h/a", ""})
        EXPECT_FALSE(VideoView_New::isLocalMediaAddress(QString::fromLatin1(remote))) << remote;
    EXPECT_DOUBLE_EQ(VideoView_New::smallHeight(), VideoView_New::smallWidth() * 180 / 320);
}

TEST_F(VideoViewTest, PauseBeforePreparedKeepsItPausedAndPlayBeforeDoesNothing) {
    VideoView_New view(videoAnn());
    view.setPause(false);
    EXPECT_TRUE(view.isAutoPlay());
    EXPECT_FALSE(view.isPlaying());
    view.setPause(true);
    EXPECT_FALSE(view.isAutoPlay());
    view.playerPrepared(&player);
    EXPECT_TRUE(view.isReady());
    EXPECT_FALSE(view.isPlaying());
    EXPECT_FALSE(view.refreshTimerRunning());
    view.setPause(false);
    EXPECT_TRUE(view.isPlaying());
    EXPECT_TRUE(view.isAutoPlay());
    EXPECT_TRUE(view.refreshTimerRunning());
}

TEST_F(VideoViewTest, NoDurationIsLiveWithoutTimesOrProgress) {
    testsupport::VirtualClock clock;
    VideoView_New view(videoAnn(true, ""));  // a replay that turns out to have no duration
    view.show();
    view.playerPrepared(&player);  // the player says 0 ms
    EXPECT_TRUE(view.isLive());
    EXPECT_EQ(view.videoCategory()->text(), VideoView_New::kReplayText);
    EXPECT_FALSE(view.videoCategory()->isHidden());
    EXPECT_TRUE(view.progress()->isHidden());
    EXPECT_TRUE(view.currentTimeLbl()->isHidden());
    EXPECT_TRUE(view.durationTimeLbl()->isHidden());
    EXPECT_FALSE(view.circleView()->isHidden());
    // The progress update never divides by the zero duration.
    view.refreshUI();
    clock.advance(3000);
    EXPECT_FLOAT_EQ(view.progress()->value(), 0.0f);
}

TEST_F(VideoViewTest, TapZonesAndAutoHide) {
    testsupport::VirtualClock clock;
    // The fade's last step comes with the frame after its duration.
    const qint64 fade = VideoView_New::kOverlayFadeMs + 40;
    VideoView_New view(videoAnn());
    view.show();
    view.playerPrepared(&player);  // controls on; plays (auto-play), which shows the overlay
    clock.advance(fade);
    EXPECT_FALSE(view.frontView()->isHidden());
    // The bars take taps without hiding the overlay.
    videoViewTap(&view, QPoint(view.width() / 2, view.height() - 10));
    videoViewTap(&view, QPoint(view.width() / 2, 10));
    clock.advance(fade);
    EXPECT_FALSE(view.frontView()->isHidden());
    // Five seconds after it was shown it hides itself.
    clock.advance(VideoView_New::kFrontHideMs + fade);
    EXPECT_TRUE(view.frontView()->isHidden());
    // Hidden, the bands of the bars still do not show it; the middle does, and hides it again.
    videoViewTap(&view, QPoint(view.width() / 2, 10));
    videoViewTap(&view, QPoint(view.width() / 2, view.height() - 10));
    clock.advance(fade);
    EXPECT_TRUE(view.frontView()->isHidden());
    videoViewTap(&view, view.rect().center());
    clock.advance(fade);
    EXPECT_FALSE(view.frontView()->isHidden());
    videoViewTap(&view, view.rect().center());
    clock.advance(fade);
    EXPECT_TRUE(view.frontView()->isHidden());
}

TEST_F(VideoViewTest, BufferingWatchdogOffersToReload) {
    testsupport::VirtualClock clock;
    {
        // A network stream: spinner, paused, and after 30 s the question.
        VideoView_New view(videoAnn());
        view.setVideoUrl(kNowhere);
        view.playerPrepared(&player);
        ASSERT_TRUE(view.isPlaying());
        view.playerBufferingStart(&player);
        EXPECT_NE(view.indicatorView(), nullptr);
        EXPECT_FALSE(view.isPlaying());
        EXPECT_TRUE(view.watchdogRunning());
        clock.advance(VideoView_New::kWatchdogMs - 1);
        EXPECT_FALSE(shownAlertMessages().contains(VideoView_New::kSlowText));
        clock.advance(1);
        EXPECT_TRUE(shownAlertMessages().contains(VideoView_New::kSlowText));
        AlertView_Manager::shared().removeAllAlertViews();
        // A buffering that ends in time stops the watchdog and plays again.
        view.playerBufferingStart(&player);
        clock.advance(10000);
        view.playerBufferingEnd(&player);
        EXPECT_FALSE(view.watchdogRunning());
        EXPECT_EQ(view.indicatorView(), nullptr);
        EXPECT_TRUE(view.isPlaying());
        clock.advance(VideoView_New::kWatchdogMs);
        EXPECT_FALSE(shownAlertMessages().contains(VideoView_New::kSlowText));
    }
    {
        // Media on this device: no spinner, no pause, but the watchdog runs.
        VideoView_New view(videoAnn(true, "/var/media/a.mp4"));
        view.setVideoUrl(QString());
        AlertView_Manager::shared().removeAllAlertViews();
        view.playerPrepared(&player);
        view.playerBufferingStart(&player);
        EXPECT_EQ(view.indicatorView(), nullptr);
        EXPECT_TRUE(view.isPlaying());
        EXPECT_TRUE(view.watchdogRunning());
    }
    // A view that is gone hears nothing of its watchdog.
    {
        auto* view = new VideoView_New(videoAnn());
        view->playerPrepared(&player);
        view->playerBufferingStart(&player);
        delete view;
    }
    AlertView_Manager::shared().removeAllAlertViews();
    clock.advance(VideoView_New::kWatchdogMs);
    EXPECT_TRUE(shownAlertMessages().isEmpty());
}

TEST_F(VideoViewTest, BackReleasesThePlayerOnlyInPortrait) {
    int backs = 0;
    {
        VideoView_New view(videoAnn());
        view.setBackHandler([&](VideoView_New*) { ++backs; });
        EXPECT_EQ(player.delegate(), &view);
        view.setIsFullScreen(true);
        view.goback();
        EXPECT_EQ(player.delegate(), &view);
        view.setIsFullScreen(false);
        view.goback();
        EXPECT_EQ(player.delegate(), nullptr);
    }
    EXPECT_EQ(backs, 2);
    // The newest view owns the player; deleting an older one leaves it alone.
    auto* first = new VideoView_New(videoAnn());
    VideoView_New second(videoAnn());
    delete first;
    EXPECT_EQ(player.delegate(), &second);
}

// A failed video offers the desktop's browser only for a web address, and says the video cannot
// be played where nothing on this computer takes the address (no browser) or it is no web
// address at all (a live stream's).
TEST_F(VideoViewTest, PlayerErrorOffersTheBrowserOnlyWhereTheDesktopCanOpenTheLink) {
    struct Case {
        const char* name;
        QString address;
        bool desktopOpens;
        bool offered;       // the browser question is asked
        QStringList after;  // the messages on screen once the question is answered "确定"
    };
    const QString live = QStringLiteral("rtmp://127.0.0.1:9/live/a");
    const QList<Case> cases{
        {"a browser takes it", kNowhere, true, true, {}},
        {"no browser", kNowhere, false, true, {VideoView_New::kCannotPlayText}},
        {"a live stream's address", live, true, false, {VideoView_New::kCannotPlayText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> opened;
        platform::Application::shared().setUrlOpener([&](const QUrl& u) {
            opened << u;
            return c.desktopOpens;
        });
        {
            VideoView_New view(videoAnn());
            view.setVideoUrl(c.address);
            ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_Alert>() != nullptr; }, 20000));
            auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
            EXPECT_EQ(alert->title(), VideoView_New::kErrorTitle);
            EXPECT_EQ(view.indicatorView(), nullptr);
            if (c.offered) {
                EXPECT_EQ(shownAlertMessages(), QStringList{VideoView_New::kErrorText});
                platform::Button* yes = alert->buttonWithTitle(QStringLiteral("确定"));
                ASSERT_TRUE(yes);
                videoViewTap(yes, yes->rect().center());
                EXPECT_EQ(opened, QList<QUrl>{QUrl(c.address)});
                QStringList shown;
                for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
                    if (auto* m = qobject_cast<AlertView_Alert*>(a); m && !m->isHiding()) shown << m->message();
                EXPECT_EQ(shown, c.after);
            } else {
                EXPECT_EQ(shownAlertMessages(), c.after);
                EXPECT_TRUE(opened.isEmpty());
            }
        }
        platform::Application::shared().setUrlOpener({});
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::spin(20);
    }
}

// Against the local server's media, with byte ranges.
class VideoViewServerTest : public VideoViewTest {
protected:
    void SetUp() override {
        VideoViewTest::SetUp();
        if (!videotest::media().ok) GTEST_SKIP() << videotest::media().error.toStdString();
        ASSERT_TRUE(videotest::media().writeSeed({}));
        ASSERT_TRUE(server.start({"--seed-videos", videotest::media().dir.path()})) << server.output().toStdString();
    }
    QString mediaUrl(const QString& name) const {
        return QStringLiteral("http://127.0.0.1:%1/media/video/%2").arg(server.httpPort()).arg(name);
    }
    testsupport::ServerProcess server;
};

TEST_F(VideoViewServerTest, PreparesSeeksByTheSliderAndStartsOverAtTheEnd) {
    VideoView_New view(videoAnn());
    view.show();
    view.setVideoUrl(mediaUrl("clip10.mp4"));
    ASSERT_TRUE(waitUntil([&] { return view.isReady(); }, 20000)) << shownAlertMessages().join(',').toStdString();
    EXPECT_NEAR(view.allDuration(), 10.0, 0.1);
    EXPECT_EQ(view.durationTimeLbl()->text(), "00:10");
    EXPECT_TRUE(view.isPlaying());
    EXPECT_EQ(view.indicatorView(), nullptr);
    EXPECT_TRUE(view.videoCategory()->isHidden());

    // Moving the thumb changes the labels only; releasing it seeks.
    view.progress()->setValue(0.5f);
    view.progress()->sendActions(platform::ControlEventFlag::ValueChanged);
    EXPECT_DOUBLE_EQ(view.currentTime(), 5.0);
    EXPECT_EQ(view.currentTimeLbl()->text(), "00:05");
    view.progress()->sendActions(platform::ControlEventFlag::TouchUpInside);
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 5000; }, 10000));
    EXPECT_LT(player.currentPosition(), 9000);

    // Near the end: the end resets and the video plays again from the start by itself.
    view.progress()->setValue(0.95f);
    view.progress()->sendActions(platform::ControlEventFlag::TouchUpInside);
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 9000; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return player.isPlaying() && player.currentPosition() < 2000 && view.isPlaying(); }, 20000));
    EXPECT_TRUE(view.isAutoPlay());
}

}  // namespace

namespace {

// A finger that presses the slider at one fraction, carries it to another and lets go.
void videoViewDragSlider(platform::Slider* slider, double from, double to) {
    auto at = [slider](double f) { return QPoint(int(14 + f * (slider->width() - 28)), slider->height() / 2); };
    QTest::mousePress(slider, Qt::LeftButton, {}, at(from));
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        QTest::mouseMove(slider, at(from + (to - from) * i / kSteps));
        testsupport::spin(15);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(to));
}

// The overlay brought up by a tap on the picture when it has faded, then its control pressed.
void videoViewPress(VideoView_New& view, QWidget* control) {
    if (view.frontView()->isHidden()) videoViewTap(&view, QPoint(view.width() / 4, view.height() / 2));
    ASSERT_TRUE(control->isVisibleTo(&view));
    testsupport::tap(control);
}

}  // namespace

TEST_F(VideoViewServerTest, DraggingTheSliderKeepsThePictureMovingAndPlayResumes) {
    VideoView_New view(videoAnn());
    view.show();
    view.setVideoUrl(mediaUrl("clip10.mp4"));
    ASSERT_TRUE(waitUntil([&] { return view.isReady() && view.isPlaying(); }, 20000));
    if (view.frontView()->isHidden()) videoViewTap(&view, QPoint(view.width() / 4, view.height() / 2));
    // Playing: dragged from a fifth to the middle.
    videoViewDragSlider(view.progress(), 0.2, 0.5);
    qint64 frames = player.framesShown();
    EXPECT_TRUE(waitUntil([&] { return player.framesShown() > frames + 10 && player.currentPosition() > 5500; }, 5000))
        << player.framesShown() << " " << player.currentPosition();
    // Paused by the play button, dragged, then played again by the same button; back and forth
    // (whether the picture stopped depended on how the player's threads met).
    for (const auto& [from, to] : {std::pair{0.6, 0.3}, std::pair{0.2, 0.7}, std::pair{0.8, 0.4}}) {
        SCOPED_TRACE(to);
        videoViewPress(view, view.playBtn());
        ASSERT_FALSE(view.isPlaying());
        ASSERT_FALSE(player.isPlaying());
        videoViewDragSlider(view.progress(), from, to);
        frames = player.framesShown();
        videoViewPress(view, view.playBtn());
        EXPECT_TRUE(view.isPlaying());
        const qint64 target = qint64(to * 10000);
        ASSERT_TRUE(waitUntil([&] { return player.framesShown() > frames + 10 && player.currentPosition() > target + 300; }, 5000))
            << player.framesShown() << " " << player.currentPosition();
    }
}

namespace {

// Counts the sources the player opens: each is one fetch of the video's link.
std::atomic<int> gVideoSourcesOpened{0};
const platform::MediaModule* gVideoRealModule = nullptr;

platform::VideoEngine* videoCountingEngine(const QString& url, platform::VideoEngine::Events events, qint64 (*now)()) {
    ++gVideoSourcesOpened;
    return gVideoRealModule->makeVideoEngine(url, std::move(events), now);
}

// The local server with a seed of its own: the files named, each copied from the test media.
class VideoViewSeedTest : public VideoViewTest {
protected:
    void SetUp() override {
        VideoViewTest::SetUp();
        const auto& media = videotest::media();
        if (!media.ok) GTEST_SKIP() << media.error.toStdString();
        QJsonArray list;
        for (const QString& from : {media.undecodable, media.clip2}) {
            const QString name = QFileInfo(from).fileName();
            ASSERT_TRUE(QFile::copy(from, QDir(seed.path()).filePath(name)));
            list.append(QJsonObject{{"title", name}, {"file", name}});
        }
        QFile f(QDir(seed.path()).filePath("videos.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(list).toJson());
        f.close();
        ASSERT_TRUE(server.start({"--seed-videos", seed.path()})) << server.output().toStdString();
        gVideoRealModule = platform::mediaModule();
        ASSERT_TRUE(gVideoRealModule);
        counting = *gVideoRealModule;
        counting.makeVideoEngine = videoCountingEngine;
        gVideoSourcesOpened = 0;
        platform::replaceMediaModule(&counting);
    }
    void TearDown() override {
        if (gVideoRealModule) platform::replaceMediaModule(gVideoRealModule);
        VideoViewTest::TearDown();
    }
    QString mediaUrl(const QString& name) const {
        return QStringLiteral("http://127.0.0.1:%1/media/video/%2").arg(server.httpPort()).arg(name);
    }
    QTemporaryDir seed;
    testsupport::ServerProcess server;
    platform::MediaModule counting{};
};

// Whether the picture area shows nothing but black, as a person looking at it would judge.
bool videoViewShowsBlack(QWidget* area) {
    const QImage shot = area->grab().toImage().scaled(32, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 24) return false;
    return true;
}

}  // namespace

TEST_F(VideoViewSeedTest, AVideoThatCannotBeDecodedSaysSoAndIsFetchedOnce) {
    VideoView_New view(videoAnn());
    view.show();
    view.setVideoUrl(mediaUrl("undecodable.mp4"));
    // It opens (the index is sound), nothing of it decodes: the player says so.
    ASSERT_TRUE(waitUntil([] { return testsupport::lastAlertOf<AlertView_Alert>() != nullptr; }, 20000))
        << "no message; sources opened: " << gVideoSourcesOpened.load();
    EXPECT_EQ(testsupport::lastAlertOf<AlertView_Alert>()->title(), VideoView_New::kErrorTitle);
    EXPECT_EQ(view.indicatorView(), nullptr);
    // And it is not fetched again and again.
    testsupport::spin(500);
    EXPECT_EQ(gVideoSourcesOpened.load(), 1);
    EXPECT_EQ(shownAlertMessages(), QStringList{VideoView_New::kErrorText});
}

TEST_F(VideoViewSeedTest, AVideoThatStartsOverKeepsItsPictureMeanwhile) {
    VideoView_New view(videoAnn());
    view.show();
    view.setVideoUrl(mediaUrl("clip2.mp4"));
    ASSERT_TRUE(waitUntil([&] { return view.isPlaying() && player.framesShown() > 5; }, 20000));
    // From the first picture, through the end and the start over, until the new run shows
    // pictures again, the picture area is never black.
    bool black = false, ended = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            black = black || player.currentImage().isNull() || videoViewShowsBlack(view.videoPlayView());
            if (gVideoSourcesOpened.load() >= 2) ended = true;
            return ended && player.isPlaying() && player.framesShown() > 5;
        },
        20000));
    EXPECT_FALSE(black);
    EXPECT_EQ(shownAlertMessages(), QStringList());
}
