// The player component on real media made by ffmpeg: what it reports of a file (duration,
// size, pictures, the end), seeking and its refusal, sound through the counting speaker,
// addresses it refuses, files it cannot play, and stopping while a connection hangs.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QWidget>

#include "TestHelpers.h"
#include "VideoTestMedia.h"
#include "media/Audio.h"
#include "media/MediaModule.h"
#include "media/VideoPlayer.h"

using testsupport::waitUntil;

namespace {

// Records every report, in order.
class RecordingDelegate : public platform::VideoPlayerDelegate {
public:
    QStringList events;
    QString lastError;
    int count(const QString& e) const { return int(events.count(e)); }
    void playerPrepared(platform::VideoPlayer*) override { events << "prepared"; }
    void playerPlaybackComplete(platform::VideoPlayer*) override { events << "complete"; }
    void playerError(platform::VideoPlayer*, const QString& error) override {
        events << "error";
        lastError = error;
    }
    void playerBufferingStart(platform::VideoPlayer*) override { events << "bufferingStart"; }
    void playerBufferingEnd(platform::VideoPlayer*) override { events << "bufferingEnd"; }
    void playerNotSeekable(platform::VideoPlayer*) override { events << "notSeekable"; }
    void playerSeekComplete(platform::VideoPlayer*) override { events << "seekComplete"; }
};

// A web server of one file that knows nothing of byte ranges (a plain 200 for every request),
// 404 for other paths; or, `silent`, one that takes connections and never answers.
class PlainHttpServer : public QObject {
public:
    PlainHttpServer(QByteArray body, bool silent = false) : body_(std::move(body)), silent_(silent) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                held_.append(s);
                if (silent_) continue;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    const bool known = head.startsWith("GET /video.mp4 ");
                    const QByteArray body = known ? body_ : QByteArray("<html>404</html>");
                    s->write("HTTP/1.1 " + QByteArray(known ? "200 OK" : "404 Not Found") +
                             "\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path = QStringLiteral("video.mp4")) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
    }

private:
    QTcpServer server_;
    QByteArray body_;
    bool silent_;
    QList<QTcpSocket*> held_;
};

class VideoPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        if (!videotest::media().ok) GTEST_SKIP() << videotest::media().error.toStdString();
        carrier.resize(320, 180);
        player.setupWithView(&carrier, &delegate);
        platform::AudioDevices::setStreamOutputFactory(
            [] { return std::make_unique<platform::CountingAudioStreamOutput>(); });
        platform::CountingAudioOutput::resetTotal();
    }
    void TearDown() override {
        player.reset();
        player.unSetupView();
        platform::AudioDevices::setStreamOutputFactory({});
        testsupport::spin(20);
    }
    bool open(const QString& url) {
        player.setDataSource(url);
        player.prepareAsync();
        return waitUntil([&] { return delegate.count("prepared") + delegate.count("error") > 0; }, 20000) &&
               delegate.count("prepared") == 1;
    }

    QWidget carrier;
    RecordingDelegate delegate;
    platform::VideoPlayer& player = platform::VideoPlayer::shared();
    const videotest::Media& media = videotest::media();
};

TEST_F(VideoPlayerTest, FileReportsItselfPlaysToTheEndAndOpensAgain) {
    ASSERT_TRUE(open(media.clip2)) << delegate.lastError.toStdString();
    EXPECT_NEAR(double(player.duration()), 2000.0, 100.0);
    EXPECT_EQ(player.videoWidth(), 320);
    EXPECT_EQ(player.videoHeight(), 180);
    EXPECT_TRUE(player.isSeekable());
    EXPECT_FALSE(player.isPlaying());  // prepared stays paused
    EXPECT_DOUBLE_EQ(player.fillScale(), 1.0);

    player.start();
    EXPECT_TRUE(player.isPlaying());
    // A picture taken from the player stays as it was while the next ones are converted (the
    // player writes its picture in place only while no one else holds it).
    ASSERT_TRUE(waitUntil([&] { return player.framesShown() > 0; }, 20000));
    const QImage held = player.currentImage();
    const QImage heldCopy = held.copy();
    ASSERT_TRUE(waitUntil([&] { return delegate.count("complete") == 1; }, 20000));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(held, heldCopy);
    EXPECT_NE(player.currentImage(), held);
    // 25 pictures a second; a paced player may drop a few but shows the run of them.
    EXPECT_GT(player.framesShown(), 25);
    EXPECT_EQ(player.currentImage().size(), QSize(320, 180));
    EXPECT_EQ(player.currentPosition(), player.duration());
    // The sound went to the speaker: about two seconds at 44.1 kHz.
    EXPECT_GT(platform::CountingAudioOutput::totalFramesPlayed(), 44100);
    EXPECT_EQ(delegate.count("error"), 0);

    // Reset and the same source again: prepared anew, from the start.
    player.reset();
    delegate.events.clear();
    ASSERT_TRUE(open(media.clip2));
    EXPECT_LT(player.currentPosition(), 100);
}

TEST_F(VideoPlayerTest, SeeksWithinAFileAndKeepsPlayingFromThere) {
    ASSERT_TRUE(open(media.clip10));
    player.seekTo(8000);
    ASSERT_TRUE(waitUntil([&] { return delegate.count("seekComplete") == 1; }, 10000));
    EXPECT_GE(player.currentPosition(), 8000);
    player.start();
    ASSERT_TRUE(waitUntil([&] { return delegate.count("complete") == 1; }, 20000));
    // Only the last two seconds played.
    EXPECT_LT(player.framesShown(), 25 * 4);
}

TEST_F(VideoPlayerTest, PauseHoldsThePosition) {
    // Without a speaker the clock is the platform's.
    platform::AudioDevices::setStreamOutputFactory([] { return std::unique_ptr<platform::AudioStreamOutput>(); });
    ASSERT_TRUE(open(media.clip10));
    player.start();
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() >= 400; }, 10000));
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    testsupport::spin(100);
    const qint64 held = player.currentPosition();
    testsupport::spin(300);
    EXPECT_EQ(player.currentPosition(), held);
    player.start();
    ASSERT_TRUE(waitUntil([&] { return player.currentPosition() > held; }, 10000));
}

TEST_F(VideoPlayerTest, AVideoWhoseSoundWillNotDecodePlaysOnThePlatformClock) {
    // The 2 s clip with its sound's configuration naming no coding (object type 0): the stream
    // still says its rate and channels, so a speaker is made, but the sound decoder will not
    // open. The pictures then keep to the platform clock instead of a speaker that never plays.
    QFile in(media.clip2);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const qsizetype esds = bytes.indexOf("esds");
    ASSERT_GT(esds, 0);
    const qsizetype config = bytes.indexOf(QByteArray("\x05\x80\x80\x80", 4), esds);
    ASSERT_GT(config, esds);
    bytes[config + 5] = char(bytes[config + 5] & 0x07);
    const QString broken = media.path("silent-broken.mp4");
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    ASSERT_TRUE(open(broken)) << delegate.lastError.toStdString();
    QElapsedTimer played;
    played.start();
    player.start();
    ASSERT_TRUE(waitUntil([&] { return delegate.count("complete") == 1; }, 20000));
    EXPECT_GE(played.elapsed(), 1500);
    EXPECT_GT(player.framesShown(), 25);
    EXPECT_EQ(platform::CountingAudioOutput::totalFramesPlayed(), 0);
    EXPECT_EQ(delegate.count("error"), 0);
}

TEST_F(VideoPlayerTest, AServerWithoutRangesCannotSeek) {
    QFile f(media.clip2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    PlainHttpServer http(f.readAll());
    ASSERT_TRUE(open(http.url())) << delegate.lastError.toStdString();
    EXPECT_FALSE(player.isSeekable());
    player.seekTo(1000);
    ASSERT_TRUE(waitUntil([&] { return delegate.count("notSeekable") == 1; }));
    EXPECT_EQ(delegate.count("seekComplete"), 0);
    // It still plays through.
    player.start();
    EXPECT_TRUE(waitUntil([&] { return delegate.count("complete") == 1; }, 20000));
}

TEST_F(VideoPlayerTest, WhatCannotPlayIsAnErrorOnce) {
    PlainHttpServer http("");
    const QStringList bad{media.truncated, media.html, media.tooWide, media.path("missing.mp4"), http.url("nothing.mp4"),
                          // addresses the player refuses to open at all
                          "file://" + media.clip2, "concat:" + media.clip2 + "|" + media.clip2,
                          "subfile:,start,0,end,0,:" + media.clip2, "data:video/mp4;base64,AAAA", "pipe:0",
                          "ftp://127.0.0.1/a.mp4", "   "};
    for (const QString& url : bad) {
        SCOPED_TRACE(url.toStdString());
        delegate.events.clear();
        player.setDataSource(url);
        player.prepareAsync();
        ASSERT_TRUE(waitUntil([&] { return !delegate.events.isEmpty(); }, 20000));
        testsupport::spin(50);
        EXPECT_EQ(delegate.events, QStringList{"error"});
    }
}

// The size bound holds for every picture, not only the first: pictures that grow past it
// midway are not shown, and the stream goes on with those that fit.
TEST_F(VideoPlayerTest, PicturesThatGrowTooWideMidwayAreNotShown) {
    ASSERT_TRUE(open(media.widensMidway)) << delegate.lastError.toStdString();
    EXPECT_EQ(player.videoWidth(), 320);
    player.start();
    int widest = 0;
    const bool ended = waitUntil(
        [&] {
            widest = std::max(widest, player.currentImage().width());
            return delegate.count("complete") + delegate.count("error") > 0;
        },
        20000);
    ASSERT_TRUE(ended);
    EXPECT_GT(player.framesShown(), 0);
    EXPECT_LE(widest, platform::VideoPlayer::kMaxVideoSide);
    EXPECT_EQ(player.currentImage().size(), QSize(320, 180));
}

TEST_F(VideoPlayerTest, WithoutTheMediaLibraryAVideoIsAnError) {
    const platform::MediaModule* loaded = platform::replaceMediaModule(nullptr);
    player.setDataSource(media.clip2);
    player.prepareAsync();
    const bool reported = waitUntil([&] { return !delegate.events.isEmpty(); }, 5000);
    testsupport::spin(50);
    platform::replaceMediaModule(loaded);
    ASSERT_TRUE(reported);
    EXPECT_EQ(delegate.events, QStringList{"error"});
    EXPECT_EQ(delegate.lastError, "media library missing");
    EXPECT_FALSE(player.isPrepared());
    // Once the library is back the same address plays.
    delegate.events.clear();
    EXPECT_TRUE(open(media.clip2));
}

TEST_F(VideoPlayerTest, ResetDoesNotWaitForAConnectionThatHangs) {
    PlainHttpServer silent("", true);
    player.setDataSource(silent.url());
    player.prepareAsync();
    testsupport::spin(200);
    // The reader is blocked on the socket; reset returns at once and nothing of it is heard.
    player.reset();
    ASSERT_TRUE(open(media.clip2));
    EXPECT_EQ(delegate.events, QStringList{"prepared"});
}

TEST_F(VideoPlayerTest, ANewSourceSilencesTheOldOne) {
    ASSERT_TRUE(open(media.clip2));
    player.start();
    ASSERT_TRUE(waitUntil([&] { return player.framesShown() > 0; }, 10000));
    player.setDataSource(media.clip10);
    EXPECT_EQ(player.framesShown(), 0);
    testsupport::spin(2500);  // the old source would have ended by now
    EXPECT_EQ(delegate.count("complete"), 0);
    EXPECT_EQ(player.framesShown(), 0);
}

// Live streams from ffmpeg's own servers: no duration, no seeking, pictures as they come, and
// a reset that does not wait for the stream.
TEST_F(VideoPlayerTest, LiveStreamsOverHttpAndRtmp) {
    for (const bool rtmp : {false, true}) {
        SCOPED_TRACE(rtmp ? "rtmp" : "http");
        quint16 port = 0;
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QString url = rtmp ? QStringLiteral("rtmp://127.0.0.1:%1/live/stream").arg(port)
                                 : QStringLiteral("http://127.0.0.1:%1/live.ts").arg(port);
        QProcess server;
        server.start(QStringLiteral("ffmpeg"), videotest::liveServerArgs(url, rtmp));
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return videotest::isListening(port); }, 10000)) << "ffmpeg did not listen";
        delegate.events.clear();
        ASSERT_TRUE(open(rtmp ? QStringLiteral("RTMP://127.0.0.1:%1/live/stream").arg(port) : url))
            << delegate.lastError.toStdString();
        EXPECT_EQ(player.duration(), 0);
        EXPECT_FALSE(player.isSeekable());
        player.seekTo(1000);
        player.start();
        EXPECT_TRUE(waitUntil([&] { return player.framesShown() >= 10; }, 20000));
        EXPECT_TRUE(delegate.events.contains("notSeekable"));
        EXPECT_EQ(delegate.count("error"), 0);
        player.reset();
        EXPECT_FALSE(player.isPlaying());
        server.kill();
        server.waitForFinished(5000);
    }
}

}  // namespace
