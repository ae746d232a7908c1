#include "media/VideoPlayer.h"

#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "media/Audio.h"
#include "media/MediaModule.h"

Q_LOGGING_CATEGORY(lcVideoPlayer, "pellion.media.video")

namespace platform {

namespace {

bool videoIsLocalPath(const QString& url) { return url.startsWith(QLatin1Char('/')); }

}  // namespace

bool VideoPlayer::isAllowedNetworkAddress(const QString& url) {
    const QString t = url.trimmed();
    const int colon = t.indexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    const QString scheme = t.left(colon).toLower();
    if (!networkProtocolWhitelist().split(QLatin1Char(',')).contains(scheme)) return false;
    const QUrl u(t);
    return u.isValid() && !u.host().isEmpty();
}

// One data source: the media library's engine that demuxes and decodes it, and the speaker its
// sound plays on, which belongs to the main thread (the engine's threads only write to it).
struct VideoPlayer::Session {
    std::unique_ptr<VideoEngine> engine;
    std::shared_ptr<AudioStreamOutput> audio;
};

// The child of the carrier view that draws the player's current picture, fitted and centred. It
// holds no copy of its own: the decoder converts each picture into the one it draws, in place.
class VideoPlayerSurface : public QWidget {
public:
    VideoPlayerSurface(QWidget* carrier, const std::shared_ptr<VideoPicture>* picture)
        : QWidget(carrier), picture_(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(carrier->rect());
        carrier->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const std::shared_ptr<VideoPicture> picture = *picture_;
        std::lock_guard lock(picture->mutex);
        if (picture->image.isNull()) return;
        const QSize s = picture->image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, picture->image);
    }

private:
    const std::shared_ptr<VideoPicture>* picture_;  // the player's, which outlives every view
};

VideoPlayer& VideoPlayer::shared() {
    static VideoPlayer player;
    return player;
}

VideoPlayer::VideoPlayer() : picture_(std::make_shared<VideoPicture>()) {}

VideoPlayer::~VideoPlayer() { stopSession(); }

void VideoPlayer::setupWithView(QWidget* carrier, VideoPlayerDelegate* delegate) {
    unSetupView();
    carrier_ = carrier;
    delegate_ = delegate;
    if (carrier) surface_ = new VideoPlayerSurface(carrier, &picture_);
    if (surface_) surface_->show();
    if (delegate_) {
        delegate_->playerManagerPreference(this);
        delegate_->playerPreference(this);
    }
}

void VideoPlayer::unSetupView() {
    if (surface_) {
        if (carrier_) carrier_->removeEventFilter(surface_);
        delete surface_.data();
    }
    surface_ = nullptr;
    carrier_ = nullptr;
    delegate_ = nullptr;
}

QWidget* VideoPlayer::carrierView() const { return carrier_; }

void VideoPlayer::setDataSource(const QString& url, const QVariantMap&) {
    stopSession();
    // The same address again is the video starting over (at its end, or reloaded): the view
    // keeps its last picture until the first of the new run (prepareAsync), rather than going
    // black between the two. Another address starts from an empty picture.
    const bool sameSource = url == url_;
    url_ = url;
    framesShown_ = 0;
    if (!sameSource) picture_ = std::make_shared<VideoPicture>();
    picturesCounted_ = 0;
}

void VideoPlayer::post(std::weak_ptr<Session> weak, std::function<void(VideoPlayerDelegate*)> call) {
    runOnMain([this, weak, call = std::move(call)] {
        auto s = weak.lock();
        if (!isCurrent(s)) return;
        if (delegate_) call(delegate_);
    });
}

void VideoPlayer::stopSession() {
    if (!session_) return;
    auto s = std::move(session_);
    if (s->engine) s->engine->stop();
    if (s->audio) s->audio->stop();
}

void VideoPlayer::reset() { stopSession(); }

void VideoPlayer::prepareAsync() {
    stopSession();
    auto s = std::make_shared<Session>();
    QString url = url_.trimmed();
    // Schemes are case-insensitive; the demuxer's protocol lookup is not.
    if (const int colon = url.indexOf(QLatin1Char(':')); colon > 0 && !videoIsLocalPath(url))
        url = url.left(colon).toLower() + url.mid(colon);
    session_ = s;
    // The view keeps the last picture until the new source's first; the picture is shared then,
    // so the new decoder writes a picture of its own rather than this one.
    auto picture = std::make_shared<VideoPicture>();
    {
        std::lock_guard lock(picture_->mutex);
        picture->image = picture_->image;
    }
    picture_ = picture;
    picturesCounted_ = 0;
    if (!videoIsLocalPath(url) && !isAllowedNetworkAddress(url)) {
        post(s, [this](VideoPlayerDelegate* d) { d->playerError(this, QStringLiteral("address refused")); });
        return;
    }
    const MediaModule* module = mediaModule();
    if (!module) {
        post(s, [this](VideoPlayerDelegate* d) { d->playerError(this, QStringLiteral("media library missing")); });
        return;
    }
    // The engine's threads hold the source only weakly: it is let go on the main thread.
    std::weak_ptr<Session> weak = s;
    auto report = [this, weak](std::function<void(VideoPlayerDelegate*)> call) { post(weak, std::move(call)); };
    VideoEngine::Events events;
    // One hop to the main thread: the speaker is made there and prepared reported in the same call.
    events.prepared = [this, weak] {
        runOnMain([this, weak] {
            if (auto s = weak.lock(); isCurrent(s)) onPrepared(s);
        });
    };
    events.error = [this, report](const QString& error) {
        report([this, error](VideoPlayerDelegate* d) { d->playerError(this, error); });
    };
    events.pictures = [this, weak] {
        runOnMain([this, weak] {
            if (auto s = weak.lock()) onPictures(s);
        });
    };
    events.complete = [this, report] { report([this](VideoPlayerDelegate* d) { d->playerPlaybackComplete(this); }); };
    events.bufferingStart = [this, report] { report([this](VideoPlayerDelegate* d) { d->playerBufferingStart(this); }); };
    events.bufferingEnd = [this, report] { report([this](VideoPlayerDelegate* d) { d->playerBufferingEnd(this); }); };
    events.seekComplete = [this, report] { report([this](VideoPlayerDelegate* d) { d->playerSeekComplete(this); }); };
    s->engine.reset(module->makeVideoEngine(url, std::move(events), &platform::nowMs));
    s->engine->open();
}

void VideoPlayer::onPrepared(const std::shared_ptr<Session>& s) {
    const VideoEngine::Info info = s->engine->info();
    if (info.audioRate > 0 && info.audioChannels > 0) {
        std::shared_ptr<AudioStreamOutput> out(AudioDevices::makeStreamOutput().release());
        if (out && out->open(info.audioRate, info.audioChannels)) {
            out->setPaused(true);
            s->audio = out;
        }
    }
    s->engine->startDecoding(s->audio, picture_);
    // Already on the main thread for the current source: reported now, last, since the delegate
    // may reset or replace the source from inside the call.
    if (carrier_ || surface_) qCInfo(lcVideoPlayer) << "fill scale" << fillScale();
    if (delegate_) delegate_->playerPrepared(this);
}

void VideoPlayer::onPictures(const std::shared_ptr<Session>& s) {
    if (!isCurrent(s)) return;
    picture_->reported = false;
    const qint64 written = picture_->written;
    // Every picture was converted into the view's picture; a repaint draws the last of them.
    if (written == picturesCounted_) return;
    framesShown_ += written - picturesCounted_;
    picturesCounted_ = written;
    if (surface_) surface_->update();
}

QImage VideoPlayer::currentImage() const {
    std::lock_guard lock(picture_->mutex);
    return picture_->image;
}

void VideoPlayer::start() {
    auto s = session_;
    if (!s || !s->engine) return;
    s->engine->start();
    if (s->audio) s->audio->setPaused(false);
}

void VideoPlayer::pause() {
    auto s = session_;
    if (!s || !s->engine) return;
    s->engine->pause();
    if (s->audio) s->audio->setPaused(true);
}

bool VideoPlayer::isPlaying() const { return session_ && session_->engine && session_->engine->isPlaying(); }

bool VideoPlayer::isPrepared() const { return session_ && session_->engine && session_->engine->isPrepared(); }

qint64 VideoPlayer::duration() const { return isPrepared() ? session_->engine->info().durationMs : 0; }

qint64 VideoPlayer::currentPosition() const {
    if (!isPrepared()) return 0;
    const qint64 p = std::max<qint64>(0, session_->engine->position());
    const qint64 d = session_->engine->info().durationMs;
    return d > 0 ? std::min(p, d) : p;
}

bool VideoPlayer::isSeekable() const { return isPrepared() && session_->engine->info().seekable; }

void VideoPlayer::seekTo(qint64 ms) {
    auto s = session_;
    if (!s || !isPrepared()) return;
    if (!s->engine->info().seekable) {
        post(s, [this](VideoPlayerDelegate* d) { d->playerNotSeekable(this); });
        return;
    }
    s->engine->seekTo(ms);
}

int VideoPlayer::videoWidth() const { return isPrepared() ? session_->engine->info().width : 0; }
int VideoPlayer::videoHeight() const { return isPrepared() ? session_->engine->info().height : 0; }

double VideoPlayer::fillScale() const {
    const int w = videoWidth(), h = videoHeight();
    if (w <= 0 || h <= 0 || !carrier_) return 0;
    return std::min(double(carrier_->width()) / w, double(carrier_->height()) / h);
}

}  // namespace platform
