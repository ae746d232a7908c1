#pragma once
// The one player view of the video screens: it chooses the address to play from the
// announcement (the replay link, the carrier link or the given address), drives the shared
// player (platform::VideoPlayer), and shows a control overlay that hides itself 5 s after it
// is shown: a top bar with back, title and category ("直播"/"重播"), a centre play button, and
// a bottom bar with times, a progress slider and the full-screen button. Full-screen and back
// taps go to the owner through two handlers; the owner rotates.
//
//   auto* v = new VideoView_New(ann, parentWidget);     // frame (0, 0, smallWidth, smallHeight)
//   v->setBackHandler([](VideoView_New* v) { ... });
//   v->setVideoUrl(ann.video_url);                      // spinner; plays when prepared
//   ...
//   v->setPause(true);                                  // on leaving
//
// The view sets the shared player up on its carrier view when it is made; the last view made
// owns it. Back (not full screen), or the owner's collapse (player()->reset(), then
// player()->unSetupView()), releases it; a view that is deleted while it still owns the player
// releases it itself. Timers and the carrier-link reply never reach a deleted view.
//
// Only network addresses over http, https, tcp, tls, rtmp and rtsp play; any other address
// (file:, concat:, subfile:, data:, pipe:, a bare path...) gets "温馨提示" / "视频地址无效".
#include <QtWidgets/QWidget>

#include <functional>

#include "stores/AnnouncementModel.h"
#include "foundation/Dispatch.h"
#include "media/VideoPlayer.h"

class PNEmotionView;
class QLabel;
namespace platform {
class ActivityIndicator;
class Animation;
class Button;
class Slider;
}  // namespace platform

class VideoView_New : public QWidget, public platform::VideoPlayerDelegate {
    Q_OBJECT
public:
    using Handler = std::function<void(VideoView_New* view)>;

    // Stream categories of getPNVideoCategory.
    static constexpr int kCategoryOnDemand = 1;
    static constexpr int kCategoryLive = 2;
    static constexpr int kCategoryReplay = 3;
    static constexpr double kBarHeight = 30;
    static constexpr qint64 kRefreshIntervalMs = 1000;
    static constexpr qint64 kFrontHideMs = 5000;
    static constexpr qint64 kWatchdogMs = 30000;
    static constexpr int kOverlayFadeMs = 300;
    static inline const QString kAlertTitle = QStringLiteral("温馨提示");
    static inline const QString kInvalidUrlText = QStringLiteral("视频地址无效");
    static inline const QString kCarrierLinkFailedText = QStringLiteral("获取播放链接失败，请稍后再试");
    static inline const QString kErrorTitle = QStringLiteral("视频播放错误！");
    static inline const QString kErrorText = QStringLiteral("是否使用浏览器打开视频链接?");
    // A failed video whose address no program on this computer takes.
    static inline const QString kCannotPlayText = QStringLiteral("该视频无法播放");
    static inline const QString kSlowText = QStringLiteral("视频缓冲缓慢，是否重新开始加载");
    static inline const QString kLiveText = QStringLiteral("直播");
    static inline const QString kReplayText = QStringLiteral("重播");
    static inline const QString kPlayImage = QStringLiteral("video_play.png");
    static inline const QString kPauseImage = QStringLiteral("video_pause.png");

    explicit VideoView_New(const AnnouncementModel& annModel, QWidget* parent = nullptr);
    ~VideoView_New() override;

    // Portrait size: the screen's width and 180/320 of it.
    static double smallWidth();
    static double smallHeight();
    // "%ld:%02ld:%02ld" from an hour on, else "%02ld:%02ld" (whole seconds, truncated).
    static QString timeString(double seconds);
    // Addresses of media on this device, for which buffering shows no spinner.
    static bool isLocalMediaAddress(const QString& url);
    // Whether the address may be handed to the player (see above).
    static bool isPlayableAddress(const QString& url);

    const AnnouncementModel& annModel() const { return annModel_; }
    // Chooses and applies the address (replay, carrier or `url` trimmed) and shows the spinner.
    void setVideoUrl(const QString& url);
    QString videoUrl() const { return videoUrl_; }
    // 1 on demand, 2 live, 3 replay.
    int getPNVideoCategory() const;
    // true pauses, false plays; before the stream is prepared only a pause counts (it keeps
    // the stream paused when it is prepared).
    void setPause(bool pause);
    // Reloads the current address from the start.
    void setReset();
    // The back button: stops the timers, releases the player unless full screen, calls backHandler.
    void goback();
    bool isFullScreen() const { return isFullScreen_; }
    void setIsFullScreen(bool on);
    void setFullScreenHandler(Handler h) { fullScreenHandler_ = std::move(h); }
    void setBackHandler(Handler h) { backHandler_ = std::move(h); }
    platform::VideoPlayer* player() const { return player_; }

    bool isPlaying() const { return isPlaying_; }
    bool isReady() const { return isReady_; }
    bool isAutoPlay() const { return isAutoPlay_; }
    bool isLive() const { return isLive_; }
    bool isControlEnable() const { return isControlEnable_; }
    bool pause() const { return pause_; }
    bool progressDragging() const { return progressDragging_; }
    double currentTime() const { return currentTime_; }
    double allDuration() const { return allDuration_; }

    // Parts of the view, for the screens that place things over it and for tests.
    QWidget* videoPlayView() const { return videoPlayView_; }
    QWidget* frontView() const { return frontView_; }
    QWidget* topView() const { return topView_; }
    QWidget* bottomView() const { return bottomView_; }
    QWidget* circleView() const { return circleView_; }
    platform::Button* playBtn() const { return playBtn_; }
    platform::Button* fullBtn() const { return fullBtn_; }
    platform::Button* backBtn() const { return backBtn_; }
    platform::Slider* progress() const { return progress_; }
    QLabel* currentTimeLbl() const { return currentTimeLbl_; }
    QLabel* durationTimeLbl() const { return durationTimeLbl_; }
    QLabel* videoCategory() const { return videoCategory_; }
    PNEmotionView* titleView() const { return titleView_; }
    platform::ActivityIndicator* indicatorView() const { return indicatorView_; }
    bool refreshTimerRunning() const { return refreshUITimer_ && refreshUITimer_->isValid(); }
    bool watchdogRunning() const { return timerForActivty_ && timerForActivty_->isValid(); }

    // The player's reports (main thread).
    void playerManagerPreference(platform::VideoPlayer* player) override;
    void playerPreference(platform::VideoPlayer* player) override;
    void playerPrepared(platform::VideoPlayer* player) override;
    void playerPlaybackComplete(platform::VideoPlayer* player) override;
    void playerError(platform::VideoPlayer* player, const QString& error) override;
    void playerBufferingStart(platform::VideoPlayer* player) override;
    void playerBufferingEnd(platform::VideoPlayer* player) override;
    void playerNotSeekable(platform::VideoPlayer* player) override;
    void playerSeekComplete(platform::VideoPlayer* player) override;

    // The periodic progress update (every second while playing).
    void refreshUI();
    void setSlideValue(double value);
    void setCurrentTime(double seconds);
    void setHiddenFrontView(bool hidden);
    // The 30 s buffering watchdog's end: offers to reload.
    void timeToActivity();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sets the address and starts loading it; false when there is nothing to load (empty or
    // refused: the alert says so).
    bool applyUrl(const QString& url);
    void setIsPlaying(bool playing);
    void setIsControlEnable(bool on);
    void setIsLive(bool live);
    void startIndicator();
    void stopIndicator();
    void handleParseAction();
    void handleTap(const QPointF& pos);
    void sliderMoved();
    void sliderReleased();
    void layoutTimes();
    void stopRefreshTimer();
    void stopWatchdog();
    void releasePlayer();
    bool ownsPlayer() const;

    AnnouncementModel annModel_;
    QString videoUrl_;
    platform::VideoPlayer* player_ = nullptr;
    QWidget* videoPlayView_ = nullptr;
    QWidget* frontView_ = nullptr;
    QWidget* topView_ = nullptr;
    QWidget* bottomView_ = nullptr;
    QWidget* circleView_ = nullptr;
    platform::Button* playBtn_ = nullptr;
    platform::Button* fullBtn_ = nullptr;
    platform::Button* backBtn_ = nullptr;
    platform::Slider* progress_ = nullptr;
    QLabel* currentTimeLbl_ = nullptr;
    QLabel* durationTimeLbl_ = nullptr;
    QLabel* videoCategory_ = nullptr;
    PNEmotionView* titleView_ = nullptr;
    platform::ActivityIndicator* indicatorView_ = nullptr;
    platform::TimerPtr refreshUITimer_;
    platform::TimerPtr frontTimer_;
    platform::TimerPtr timerForActivty_;
    std::shared_ptr<platform::Animation> frontAnimation_;
    bool isPlaying_ = false;
    bool isControlEnable_ = false;
    bool isReady_ = false;
    bool pause_ = false;
    bool isFullScreen_ = false;
    bool isAutoPlay_ = true;
    bool isLive_ = false;
    bool progressDragging_ = false;
    double currentTime_ = -1;
    double allDuration_ = 0;
    bool frontHidden_ = true;
    Handler fullScreenHandler_;
    Handler backHandler_;
};
