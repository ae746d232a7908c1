// System videos end to end: user 1 opens the live video list from the discover tab, against
// the local server seeded with ffmpeg-made media, sees the newest page and pulls for the next;
// the 10 s video opens in the player view prepared at its duration, plays, seeks to its middle
// by the slider, runs to its end and starts over, and shows one more play when it is opened
// again (its viewing was taken); a live MPEG-TS stream served by `ffmpeg -listen 1` shows
// "直播" without times or slider. On a display without a window manager the player's full screen
// still fills the screen, and returns. Through the player: a video nothing of which decodes says
// so after one fetch, the slider dragged (playing or paused) leaves a picture that play moves on,
// and a video that starts over never shows black between its runs.
#include <cstdlib>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>

#include "BareDisplay.h"
#include "E2eFixture.h"
#include "video/VideoTestMedia.h"

namespace {

using e2e::DriverProcess;

class EndToEndVideoTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        const auto& media = videotest::media();
        if (!media.ok) GTEST_SKIP() << media.error.toStdString();
        // A port for the live stream, free a moment ago.
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            livePort = probe.serverPort();
        }
        liveUrl = QStringLiteral("http://127.0.0.1:%1/live.ts").arg(livePort);
        live.start(QStringLiteral("ffmpeg"),
                   {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-c:v", "libx264", "-preset",
                    "ultrafast", "-tune", "zerolatency", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f",
                    "mpegts", "-listen", "1", liveUrl});
        ASSERT_TRUE(live.waitForStarted());
        ASSERT_TRUE(media.writeSeed(liveUrl, 12));
        ASSERT_TRUE(server.start({"--seed-videos", media.dir.path()})) << server.output().toStdString();
    }
    void TearDown() override {
        live.kill();
        live.waitForFinished(5000);
    }
    QProcess live;
    quint16 livePort = 0;
    QString liveUrl;
};

TEST_F(EndToEndVideoTest, ListPagesPlayerPlaysSeeksStartsOverAndLiveShowsLive) {
    auto one = loggedIn(1);
    // The list is the discover tab's live video entry.
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    ASSERT_TRUE(one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("视频直播"));
    }));

    // 15 videos, newest first: the live one on top, ten to a page; a pull brings the rest.
    const auto first = e2e::answerOf(*one, QStringLiteral("video-list"), QStringLiteral("video_list"));
    EXPECT_EQ(first.value(QStringLiteral("rows")).toInt(), 10);
    const QStringList firstTitles = first.value(QStringLiteral("titles")).toStringList();
    ASSERT_FALSE(firstTitles.isEmpty());
    EXPECT_EQ(firstTitles.first(), QStringLiteral("直播"));
    EXPECT_FALSE(firstTitles.contains(QStringLiteral("十秒视频")));
    const auto more = e2e::answerOf(*one, QStringLiteral("video-pull"), QStringLiteral("video_list"));
    EXPECT_EQ(more.value(QStringLiteral("rows")).toInt(), 15);
    EXPECT_EQ(more.value(QStringLiteral("titles")).toStringList().last(), QStringLiteral("十秒视频"));

    // The 10 s file: prepared at 10000 ms and playing.
    const auto player = e2e::answerOf(*one, QStringLiteral("video-open 十秒视频"), QStringLiteral("video_player"));
    EXPECT_TRUE(player.value(QStringLiteral("ready")).toBool()) << player.value(QStringLiteral("alerts")).toStringList().join(',').toStdString();
    EXPECT_NEAR(player.value(QStringLiteral("duration_ms")).toDouble(), 10000.0, 100.0);
    EXPECT_EQ(player.value(QStringLiteral("duration_text")), QStringLiteral("00:10"));
    EXPECT_TRUE(player.value(QStringLiteral("playing")).toBool());
    EXPECT_FALSE(player.value(QStringLiteral("live")).toBool());
    EXPECT_TRUE(player.value(QStringLiteral("category_hidden")).toBool());
    EXPECT_FALSE(player.value(QStringLiteral("slider_hidden")).toBool());

    // The slider let go at its middle: 5000 ms.
    const auto seek = e2e::answerOf(*one, QStringLiteral("video-seek 0.5"), QStringLiteral("video_position"));
    EXPECT_GE(seek.value(QStringLiteral("position_ms")).toLongLong(), 4500);
    EXPECT_LT(seek.value(QStringLiteral("position_ms")).toLongLong(), 8000);
    // The time label follows the seek: it shows the player's second, or the one before while its
    // next refresh is due (a busy machine moves the player on between the two readings).
    const QStringList shown = seek.value(QStringLiteral("current_text")).toString().split(u':');
    ASSERT_EQ(shown.size(), 2) << seek.value(QStringLiteral("current_text")).toString().toStdString();
    const qint64 shownSeconds = shown[0].toLongLong() * 60 + shown[1].toLongLong();
    const qint64 playerSeconds = seek.value(QStringLiteral("position_ms")).toLongLong() / 1000;
    EXPECT_GE(shownSeconds, 4);
    EXPECT_LE(std::abs(shownSeconds - playerSeconds), 1) << shownSeconds << " against " << playerSeconds;

    // It runs to its end and plays again from the start by itself.
    const auto again = e2e::answerOf(*one, QStringLiteral("video-wait-restart"), QStringLiteral("video_restarted"));
    EXPECT_LT(again.value(QStringLiteral("position_ms")).toLongLong(), 2000);

    const auto back = e2e::answerOf(*one, QStringLiteral("video-back"), QStringLiteral("video_back"));
    EXPECT_TRUE(back.value(QStringLiteral("on_list")).toBool());
    EXPECT_TRUE(back.value(QStringLiteral("player_released")).toBool());

    // The screen reported its viewing when it opened: opened again, the video shows one more.
    EXPECT_EQ(player.value(QStringLiteral("plays")), QStringLiteral("0次播放"));
    const auto reopened = e2e::answerOf(*one, QStringLiteral("video-open 十秒视频"), QStringLiteral("video_player"));
    EXPECT_EQ(reopened.value(QStringLiteral("plays")), QStringLiteral("1次播放"));
    ASSERT_TRUE(e2e::answerOf(*one, QStringLiteral("video-back"), QStringLiteral("video_back"))
                    .value(QStringLiteral("on_list"))
                    .toBool());

    // The live stream has no duration: "直播", no times, no slider.
    const auto live = e2e::answerOf(*one, QStringLiteral("video-open 直播"), QStringLiteral("video_player"));
    EXPECT_TRUE(live.value(QStringLiteral("ready")).toBool()) << live.value(QStringLiteral("alerts")).toStringList().join(',').toStdString();
    EXPECT_TRUE(live.value(QStringLiteral("live")).toBool());
    EXPECT_EQ(live.value(QStringLiteral("category")), QStringLiteral("直播"));
    EXPECT_FALSE(live.value(QStringLiteral("category_hidden")).toBool());
    EXPECT_TRUE(live.value(QStringLiteral("slider_hidden")).toBool());
    EXPECT_TRUE(live.value(QStringLiteral("times_hidden")).toBool());
}

}  // namespace

namespace {

using e2e::BareDisplay;

// A rectangle the driver reported, as "x,y width x height".
QString rectText(const QVariant& r) {
    const QVariantList v = r.toList();
    if (v.size() != 4) return QStringLiteral("none");
    return QStringLiteral("%1,%2 %3x%4").arg(v[0].toInt()).arg(v[1].toInt()).arg(v[2].toInt()).arg(v[3].toInt());
}

// Full screen on a display without a window manager (nobody there acts on a full-screen
// request): the player fills the screen, and the second tap brings it back to its place.
TEST_F(EndToEndVideoTest, FullScreenFillsADisplayWithoutAWindowManagerAndReturns) {
    BareDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << "Xvfb could not start";
    const auto driver = loggedInOn(display.name(), 1);
    ASSERT_FALSE(HasFailure());
    DriverProcess& one = *driver;
    ASSERT_TRUE(one.ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    ASSERT_TRUE(one.ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("视频直播"));
    }));
    e2e::answerOf(one, QStringLiteral("video-list"), QStringLiteral("video_list"));
    e2e::answerOf(one, QStringLiteral("video-pull"), QStringLiteral("video_list"));
    const auto opened = e2e::answerOf(one, QStringLiteral("video-open 十秒视频"), QStringLiteral("video_player"));
    ASSERT_TRUE(opened.value(QStringLiteral("ready")).toBool());

    const QString screen = QStringLiteral("0,0 1024x768");
    const auto full = e2e::answerOf(one, QStringLiteral("video-full"), QStringLiteral("video_full"));
    EXPECT_TRUE(full.value(QStringLiteral("full")).toBool());
    EXPECT_EQ(rectText(full.value(QStringLiteral("screen"))), screen);
    EXPECT_EQ(rectText(full.value(QStringLiteral("window"))), screen);
    EXPECT_EQ(rectText(full.value(QStringLiteral("player"))), screen);

    const auto back = e2e::answerOf(one, QStringLiteral("video-full"), QStringLiteral("video_full"));
    EXPECT_FALSE(back.value(QStringLiteral("full")).toBool());
    EXPECT_TRUE(back.value(QStringLiteral("window")).toList().isEmpty());
    EXPECT_TRUE(back.value(QStringLiteral("player_window_visible")).toBool());
    const QVariantList player = back.value(QStringLiteral("player")).toList();
    ASSERT_EQ(player.size(), 4);
    EXPECT_LT(player[2].toInt(), 1024);
    EXPECT_TRUE(back.value(QStringLiteral("playing")).toBool());
}

}  // namespace

namespace {

// The local server with three system videos of its own: the 10 s and 2 s clips, and a copy of
// the 2 s one whose coded data is noise (it opens, nothing of it decodes).
class EndToEndVideoPlayerTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        const auto& media = videotest::media();
        if (!media.ok) GTEST_SKIP() << media.error.toStdString();
        QJsonArray list;
        const QList<std::pair<QString, QString>> videos{
            {media.clip10, QStringLiteral("十秒视频")}, {media.clip2, QStringLiteral("两秒视频")},
            {media.undecodable, QStringLiteral("无法解码")}};
        for (const auto& [from, title] : videos) {
            const QString name = QFileInfo(from).fileName();
            ASSERT_TRUE(QFile::copy(from, QDir(seed.path()).filePath(name)));
            list.append(QJsonObject{{"title", title}, {"file", name}});
        }
        QFile f(QDir(seed.path()).filePath(QStringLiteral("videos.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(list).toJson());
        f.close();
        ASSERT_TRUE(server.start({"--seed-videos", seed.path()})) << server.output().toStdString();
    }
    QTemporaryDir seed;
};

TEST_F(EndToEndVideoPlayerTest, AVideoThatDoesNotDecodeTheSliderAndTheStartOverThroughThePlayer) {
    auto one = loggedIn(1);
    ASSERT_TRUE(one->ask(QStringLiteral("discover-setup"), QStringLiteral("discover_ready")));
    ASSERT_TRUE(one->ask(QStringLiteral("discover-tab"), QStringLiteral("discover_rows"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("titles")).toStringList().contains(QStringLiteral("视频直播"));
    }));
    EXPECT_EQ(e2e::answerOf(*one, QStringLiteral("video-list"), QStringLiteral("video_list")).value(QStringLiteral("rows")), 3);

    // Nothing of it decodes: the player says so, and its link was fetched once.
    e2e::answerOf(*one, QStringLiteral("video-open 无法解码"), QStringLiteral("video_player"));
    const auto failed = e2e::answerOf(*one, QStringLiteral("video-wait-alert"), QStringLiteral("video_alert"));
    EXPECT_EQ(failed.value(QStringLiteral("alerts")).toStringList(),
              QStringList{QStringLiteral("视频播放错误！/是否使用浏览器打开视频链接?")});
    EXPECT_EQ(failed.value(QStringLiteral("opens")).toInt(), 1);
    EXPECT_FALSE(failed.value(QStringLiteral("spinner")).toBool());
    ASSERT_TRUE(e2e::answerOf(*one, QStringLiteral("video-back"), QStringLiteral("video_back"))
                    .value(QStringLiteral("on_list"))
                    .toBool());

    // The slider dragged while playing, then while paused: the picture moves on, and the play
    // button starts it again from where the slider was let go.
    const auto ten = e2e::answerOf(*one, QStringLiteral("video-open 十秒视频"), QStringLiteral("video_player"));
    ASSERT_TRUE(ten.value(QStringLiteral("playing")).toBool())
        << ten.value(QStringLiteral("alerts")).toStringList().join(',').toStdString();
    e2e::answerOf(*one, QStringLiteral("video-drag 0.2 0.5"), QStringLiteral("video_position"));
    EXPECT_TRUE(e2e::answerOf(*one, QStringLiteral("video-frames 10"), QStringLiteral("video_frames"))
                    .value(QStringLiteral("advanced"))
                    .toBool());
    EXPECT_FALSE(e2e::answerOf(*one, QStringLiteral("video-play-button"), QStringLiteral("video_player"))
                     .value(QStringLiteral("playing"))
                     .toBool());
    const auto dragged = e2e::answerOf(*one, QStringLiteral("video-drag 0.6 0.3"), QStringLiteral("video_position"));
    EXPECT_EQ(dragged.value(QStringLiteral("current_text")), QStringLiteral("00:03"));
    EXPECT_TRUE(e2e::answerOf(*one, QStringLiteral("video-play-button"), QStringLiteral("video_player"))
                    .value(QStringLiteral("playing"))
                    .toBool());
    const auto resumed = e2e::answerOf(*one, QStringLiteral("video-frames 10"), QStringLiteral("video_frames"));
    EXPECT_TRUE(resumed.value(QStringLiteral("advanced")).toBool());
    EXPECT_GT(resumed.value(QStringLiteral("position_ms")).toLongLong(), 3000);
    ASSERT_TRUE(e2e::answerOf(*one, QStringLiteral("video-back"), QStringLiteral("video_back"))
                    .value(QStringLiteral("on_list"))
                    .toBool());

    // The 2 s video runs to its end and starts over without the picture going black between.
    e2e::answerOf(*one, QStringLiteral("video-open 两秒视频"), QStringLiteral("video_player"));
    const auto loop = e2e::answerOf(*one, QStringLiteral("video-watch-loop"), QStringLiteral("video_loop"));
    EXPECT_TRUE(loop.value(QStringLiteral("restarted")).toBool());
    EXPECT_FALSE(loop.value(QStringLiteral("black_seen")).toBool());
}

}  // namespace
