#pragma once
// The video player component: one shared player over libavformat, libavcodec, libswscale and
// libswresample, which live in the media library loaded on the first prepareAsync
// (media/MediaModule.h; without it the player reports an error). A reader thread demuxes into a
// packet queue and a decoder thread decodes, converts the pictures to QImage and paces them on
// the sound's clock (the platform clock when there is no sound); the pictures are drawn into the
// carrier view given to setupWithView.
// Every delegate call arrives on the main thread, and only for the data source it belongs to:
// after reset(), setDataSource() or unSetupView() nothing of the earlier source is reported.
//
//   auto& p = platform::VideoPlayer::shared();
//   p.setupWithView(carrier, this);            // this: a VideoPlayerDelegate
//   p.setDataSource("https://host/a.mp4");
//   p.prepareAsync();                          // later: playerPrepared(), then p.start()
//
// Addresses: network addresses play only over http, https, tcp, tls, rtmp and rtsp (the
// demuxer's protocol whitelist, nested opens included); an absolute local path ("/...")
// plays as a file. Anything else ("file:", "concat:", "subfile:", "data:", "pipe:", ...) is
// refused with playerError. Network reads carry an interrupt with a deadline, so reset,
// unSetupView and quitting never wait on a socket: the threads are told to stop and finish on
// their own.
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace platform {

class VideoPlayer;
struct VideoPicture;

// What the player reports; every call on the main thread. Empty defaults: answer what you use.
class VideoPlayerDelegate {
public:
    virtual ~VideoPlayerDelegate() = default;
    // Asked when the player is set up on a view: the place to give the hints.
    virtual void playerManagerPreference(VideoPlayer* player) {}
    virtual void playerPreference(VideoPlayer* player) {}
    // The stream is open: duration, size and seekability are known. The player stays paused.
    virtual void playerPrepared(VideoPlayer* player) {}
    // The stream ran to its end (not reported for a live stream that breaks off: that is an
    // error).
    virtual void playerPlaybackComplete(VideoPlayer* player) {}
    virtual void playerError(VideoPlayer* player, const QString& error) {}
    // The decoder ran out of data before the end; then the queue filled again.
    virtual void playerBufferingStart(VideoPlayer* player) {}
    virtual void playerBufferingEnd(VideoPlayer* player) {}
    // A seek was asked of a stream that cannot seek (live, or a server without byte ranges).
    virtual void playerNotSeekable(VideoPlayer* player) {}
    virtual void playerSeekComplete(VideoPlayer* player) {}
};

class VideoPlayer {
public:
    // The one player of the program.
    static VideoPlayer& shared();
    // Addresses that are not absolute paths play only over these protocols.
    static QString networkProtocolWhitelist() { return QStringLiteral("http,https,tcp,tls,rtmp,rtsp"); }
    // Whether `url` is a network address over a protocol of the whitelist.
    static bool isAllowedNetworkAddress(const QString& url);
    // Pictures larger than this on either side are refused (an error), as is a stream that
    // will not say its size.
    static constexpr int kMaxVideoSide = 8192;
    // How long a single network read, connect or open may block before it is abandoned.
    static constexpr int kNetworkDeadlineMs = 15000;

    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Draws into `carrier` (a child view filling it) and reports to `delegate`; replaces any
    // earlier view and delegate. The delegate must call unSetupView() before it goes away.
    void setupWithView(QWidget* carrier, VideoPlayerDelegate* delegate);
    // Releases the carrier view and the delegate (after reset(), as a view does on leaving).
    void unSetupView();
    VideoPlayerDelegate* delegate() const { return delegate_; }
    QWidget* carrierView() const;

    // The next prepareAsync() opens this address. Headers are not sent (none are used). The
    // picture drawn stays until the new run's first when the address is the one set before.
    void setDataSource(const QString& url, const QVariantMap& headers = {});
    QString dataSource() const { return url_; }
    // Opens the source on a thread of its own; reports prepared or an error.
    void prepareAsync();
    void start();
    void pause();
    bool isPlaying() const;
    bool isPrepared() const;
    // Milliseconds; 0 for a live stream (or one that does not say).
    qint64 duration() const;
    qint64 currentPosition() const;
    // Reports seek complete, or not seekable.
    void seekTo(qint64 ms);
    bool isSeekable() const;
    // Stops playback and drops the source; nothing more is reported for it.
    void reset();

    int videoWidth() const;
    int videoHeight() const;
    // The scale at which the picture fills the carrier view (aspect fit).
    double fillScale() const;

    // Hints the player takes and ignores (decoding scheme, adaptive streaming, quality).
    void setDecodingSchemeHint(int scheme) { decodingScheme_ = scheme; }
    int decodingSchemeHint() const { return decodingScheme_; }
    void setAdaptiveStreaming(bool on) { adaptive_ = on; }
    bool adaptiveStreaming() const { return adaptive_; }
    void setVideoQualityHint(int quality) { quality_ = quality; }
    int videoQualityHint() const { return quality_; }

    // The last picture drawn and how many were drawn since the source was set.
    QImage currentImage() const;
    qint64 framesShown() const { return framesShown_; }

    struct Session;

private:
    VideoPlayer();
    // `call` reaches the delegate on the main thread, only while `s` is the current source.
    void post(std::weak_ptr<Session> s, std::function<void(VideoPlayerDelegate*)> call);
    void onPrepared(const std::shared_ptr<Session>& s);
    // Counts the pictures the decoder wrote since the last call and has the view draw the last.
    void onPictures(const std::shared_ptr<Session>& s);
    bool isCurrent(const std::shared_ptr<Session>& s) const { return s && s == session_; }
    void stopSession();

    QString url_;
    std::shared_ptr<Session> session_;
    VideoPlayerDelegate* delegate_ = nullptr;
    QPointer<QWidget> carrier_;
    QPointer<QWidget> surface_;
    // What the view draws; the current source's decoder writes it. Made anew for each source.
    std::shared_ptr<VideoPicture> picture_;
    qint64 picturesCounted_ = 0;
    qint64 framesShown_ = 0;
    int decodingScheme_ = 0;
    bool adaptive_ = false;
    int quality_ = 0;
};

}  // namespace platform
