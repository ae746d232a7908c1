/*
 * Plays an announcement's video under an overlay of controls that fades in and out. All views
 * share one player, and it belongs to the view that is its delegate. setVideoUrl chooses the
 * address and applyUrl starts the load; playerPrepared then enables the controls and begins to
 * play unless a pause came first. setPause runs the timer that moves the slider, and setReset
 * loads the address again after the end or a long wait. goback and the destructor release the
 * player only while this view owns it.
 */
#include "features/Video/VideoView_New.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Video/VideoImages.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UINotify.h"
#include "foundation/WebAddress.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/Gesture.h"
#include "ui/Images.h"
#include "ui/Window.h"

Q_LOGGING_CATEGORY(lcVideoView, "pellion.video.view")

namespace {

const QString kVideoViewBackGlyph = QString(QChar(0xE884));
const QString kVideoViewFullGlyph = QString(QChar(0xE80E));
const QString kVideoViewLeaveFullGlyph = QString(QChar(0xE879));
constexpr double kVideoViewButtonSide = 35;
constexpr double kVideoViewPlaySide = 60;

QLabel* videoViewTimeLabel(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("00:00"), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_small());
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    label->adjustSize();
    return label;
}

// The dark variant is black at 64 of 255, about a quarter opaque. The clear one serves live
// streams, whose bottom bar keeps only the full-screen button.
void videoViewBarBackground(QWidget* bar, bool transparent) {
    bar->setAutoFillBackground(!transparent);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, transparent ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 64));
    bar->setPalette(pal);
}

QPixmap videoViewGlyph(const QString& glyph, const QColor& color, double size) {
    return QPixmap::fromImage(PNIcon::imageWithCode(glyph, color, size));
}

}  // namespace

VideoView_New::VideoView_New(const AnnouncementModel& annModel, QWidget* parent)
    : QWidget(parent), annModel_(annModel) {
    // Comes before the buttons are built, because they look their pictures up by name.
    VideoImages::registerImages();
    setGeometry(0, 0, int(smallWidth()), int(smallHeight()));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    videoPlayView_ = new QWidget(this);
    videoPlayView_->setGeometry(rect());
    // The player is shared: once another view becomes its delegate, ownsPlayer turns false here
    // and this view has to leave it alone.
    player_ = &platform::VideoPlayer::shared();
    player_->setupWithView(videoPlayView_, this);

    // The overlay.
    frontView_ = new QWidget(this);
    frontView_->setGeometry(rect());
    // setHiddenFrontView casts the overlay's effect to this type without a check, so the overlay
    // must keep an opacity effect.
    auto* fade = new QGraphicsOpacityEffect(frontView_);
    fade->setOpacity(0);
    frontView_->setGraphicsEffect(fade);
    frontView_->hide();

    playBtn_ = new platform::Button(frontView_);
    playBtn_->resize(int(kVideoViewPlaySide), int(kVideoViewPlaySide));
    playBtn_->setImage(platform::Images::named(kPauseImage));
    playBtn_->hide();
    playBtn_->onTouchUpInside([this] { handleParseAction(); });

    topView_ = new QWidget(frontView_);
    videoViewBarBackground(topView_, false);
    backBtn_ = new platform::Button(topView_);
    backBtn_->resize(int(kVideoViewButtonSide), int(kVideoViewButtonSide));
    backBtn_->setImage(videoViewGlyph(kVideoViewBackGlyph, PNString::color(PNColor::c()->pn_navbar_icon_n()), 25));
    backBtn_->setImage(videoViewGlyph(kVideoViewBackGlyph, PNString::color(PNColor::c()->pn_navbar_icon_p()), 25),
                       platform::ControlStateFlag::Highlighted);
    backBtn_->onTouchUpInside([this] { goback(); });
    videoCategory_ = new QLabel(kLiveText, topView_);
    videoCategory_->setTextFormat(Qt::PlainText);
    videoCategory_->setFont(PNFont::font().pn_middle());
    videoCategory_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    videoCategory_->adjustSize();
    videoCategory_->hide();
    titleView_ = PNEmotionView::emotionViewWithText(annModel_.org_notice_board_title, PNFont::font().pn_middle(),
                                                    100, 1, topView_);
    titleView_->setTextColor(Qt::white);
    titleView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    bottomView_ = new QWidget(frontView_);
    videoViewBarBackground(bottomView_, false);
    circleView_ = new QWidget(frontView_);
    // The root is about 30.17, so the side is 30 and the radius 15, which makes the square a
    // circle.
    const int side = int(std::lround(std::sqrt(910.0)));
    circleView_->resize(side, side);
    circleView_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,64); border-radius: %1px;").arg(side / 2));
    circleView_->setAttribute(Qt::WA_StyledBackground);
    circleView_->hide();
    // The circle is created after the bottom bar and would cover the full-screen button; lowering
    // it puts it behind.
    circleView_->lower();
    fullBtn_ = new platform::Button(bottomView_);
    fullBtn_->resize(int(kVideoViewButtonSide), int(kVideoViewButtonSide));
    fullBtn_->setImage(videoViewGlyph(kVideoViewFullGlyph, Qt::white, 20));
    fullBtn_->onTouchUpInside([this] {
        if (fullScreenHandler_) fullScreenHandler_(this);
    });
    currentTimeLbl_ = videoViewTimeLabel(bottomView_);
    durationTimeLbl_ = videoViewTimeLabel(bottomView_);
    progress_ = new platform::Slider(bottomView_);
    progress_->resize(100, 15);
    progress_->setValue(0);
    progress_->setMinimumTrackTintColor(Qt::red);
    // Moving the slider changes only the times shown. The seek waits for the release, and a
    // release outside or a cancelled touch counts as one too.
    progress_->addAction(platform::ControlEventFlag::ValueChanged, [this](platform::Control*) { sliderMoved(); });
    progress_->addAction(platform::ControlEventFlag::TouchUpInside | platform::ControlEventFlag::TouchUpOutside |
                             platform::ControlEventFlag::TouchCancel,
                         [this](platform::Control*) { sliderReleased(); });
    // Has to come after the bar's children are made, since it sets the attribute on each of them.
    setIsControlEnable(false);

    new platform::TapGestureRecognizer(this, [this](platform::GestureRecognizer& g) { handleTap(g.locationIn(this)); });
    // Gives the finished children their first places. The handler does not read its event, so null
    // will do.
    resizeEvent(nullptr);
}

// The timers and the fade call back into this view, so they are stopped first. The player outlives
// the view and is reset only if still owned; otherwise another view's video would stop.
VideoView_New::~VideoView_New() {
    stopRefreshTimer();
    stopWatchdog();
    if (frontTimer_) frontTimer_->invalidate();
    if (frontAnimation_) frontAnimation_->stop();
    if (ownsPlayer()) {
        player_->reset();
        player_->unSetupView();
    }
}

double VideoView_New::smallWidth() { return platform::ScreenMetrics::bounds().width(); }
// Keeps the picture at 16:9: a width of 320 gives 180.
double VideoView_New::smallHeight() { return smallWidth() * 180.0 / 320.0; }

// Cuts off fractions and treats negative times as 0. Hours appear only from one hour on: 65 gives
// "01:05", and 3725 splits into 1 hour, 2 minutes and 5 seconds, "1:02:05".
QString VideoView_New::timeString(double seconds) {
    const double t = std::max(0.0, seconds);
    const long hours = long(t / 3600);
    const double rest = t - double(hours) * 3600;
    const long minutes = long(rest / 60);
    const long secs = long(rest - double(minutes) * 60);
    if (hours >= 1)
        return QString::asprintf("%ld:%02ld:%02ld", hours, minutes, secs);
    return QString::asprintf("%02ld:%02ld", minutes, secs);
}

// Compares prefixes with regard to case. playerBufferingStart uses the answer to spare local media
// the spinner and the pause.
bool VideoView_New::isLocalMediaAddress(const QString& url) {
    return url.startsWith(QLatin1Char('/')) || url.startsWith(QLatin1String("file://localhost/")) ||
           url.startsWith(QLatin1String("ipod-library://")) || url.startsWith(QLatin1String("assets-library://"));
}

bool VideoView_New::isPlayableAddress(const QString& url) {
    return platform::VideoPlayer::isAllowedNetworkAddress(url);
}

// To be asked before the shared player is loaded, started, paused, sought or reset, as the
// delegate may have changed since the constructor.
bool VideoView_New::ownsPlayer() const { return player_ && player_->delegate() == this; }

// The order decides: a replay stays a replay even at a streaming address, and a carrier video
// counts as live whatever its address. playerPrepared may still overrule the result by the
// duration.
int VideoView_New::getPNVideoCategory() const {
    if (annModel_.is_replay) return kCategoryReplay;
    const QString lower = videoUrl_.toLower();
    if (lower.startsWith(QLatin1String("rtmp")) || lower.startsWith(QLatin1String("rtsp"))) return kCategoryLive;
    if (annModel_.is_cmcc) return kCategoryLive;
    return kCategoryOnDemand;
}

void VideoView_New::setVideoUrl(const QString& url) {
    // An empty address is no reason to stop if the record has a replay or carrier address, or is a
    // carrier video whose link can be asked for.
    if (url.isEmpty() && annModel_.cmcc_url.isEmpty() && annModel_.replay_url.isEmpty() && !annModel_.is_cmcc) return;
    if (annModel_.is_video_close) return;
    // The spinner shows only while a load is in progress: an address of blanks or one refused
    // starts none.
    bool loading = false;
    // A replay's own address comes first, then the carrier's, then the one passed in. A replay
    // without an address falls through to the next two.
    if (annModel_.is_replay && !annModel_.replay_url.isEmpty()) {
        loading = applyUrl(PNString::trim(annModel_.replay_url));
    } else if (annModel_.is_cmcc) {
        if (!annModel_.cmcc_url.isEmpty()) {
            loading = applyUrl(annModel_.cmcc_url);
        } else {
            loading = true;  // the carrier's link is being asked for
            AnnouncementManager::shareInstance().getAnnDecodeCMCCUrlByAnnModel(annModel_, platform::guard(this, [this](const RtData& r) {
                // After a good link the spinner stays until the player reports back. An address
                // that is refused has raised its alert in applyUrl, so only a failed request is
                // reported here.
                if (r.status() && applyUrl(r.data().toString())) return;
                stopIndicator();
                if (!r.status()) UINotify::notifyBottomWithText(kCarrierLinkFailedText);
            }));
        }
    } else {
        loading = applyUrl(PNString::trim(url));
    }
    if (loading) startIndicator();
}

// Returns whether a load is under way or waits for the player; setVideoUrl shows the spinner by
// this answer. A refused address is still kept in videoUrl_, and setReset therefore checks it
// again.
bool VideoView_New::applyUrl(const QString& url) {
    if (url.isEmpty()) return false;
    videoUrl_ = url;
    if (!isPlayableAddress(url)) {
        AlertView_Alert::alertWithTitle(kAlertTitle, kInvalidUrlText);
        return false;
    }
    if (!ownsPlayer()) return true;  // the load starts when the player is taken
    player_->setDataSource(url);
    player_->prepareAsync();
    return true;
}

void VideoView_New::playerManagerPreference(platform::VideoPlayer* player) { player->setDecodingSchemeHint(1); }

void VideoView_New::playerPreference(platform::VideoPlayer* player) {
    player->setAdaptiveStreaming(true);
    player->setVideoQualityHint(16);
}

// The load has succeeded: the controls come alive, the kind of video decides which of them show,
// and play starts if it is still wanted.
void VideoView_New::playerPrepared(platform::VideoPlayer* player) {
    stopIndicator();
    isReady_ = true;
    setIsControlEnable(true);
    int category = getPNVideoCategory();
    allDuration_ = double(player->duration()) / 1000.0;
    // The duration is now in seconds, 90500 becoming 90.5. Anything under half a second is handled
    // as live, whatever the record or address says, because there is no length for a slider to
    // cover.
    if (allDuration_ < 0.5) category = kCategoryLive;
    qCDebug(lcVideoView) << "prepared" << player->videoWidth() << player->videoHeight() << player->fillScale();
    if (category == kCategoryOnDemand) {
        videoCategory_->hide();
    } else if (category == kCategoryLive) {
        setIsLive(true);
    } else {
        setIsLive(false);
        videoCategory_->setText(kReplayText);
        videoCategory_->adjustSize();
        videoCategory_->show();
    }
    durationTimeLbl_->setText(timeString(allDuration_));
    durationTimeLbl_->adjustSize();
    durationTimeLbl_->move(fullBtn_->x() - 10 - durationTimeLbl_->width(),
                           fullBtn_->geometry().center().y() - durationTimeLbl_->height() / 2);
    // The category label may have changed its text or visibility, and the title's width depends on
    // where that label starts.
    resizeEvent(nullptr);
    // False if setPause(true) came during the load, for example because the screen was left.
    if (isAutoPlay_) setPause(false);
    // A replay with no usable duration went through the live branch, which wrote kLiveText. Its
    // own text is put back, while the times and the slider stay hidden.
    if (annModel_.is_replay) {
        videoCategory_->setText(kReplayText);
        videoCategory_->adjustSize();
        resizeEvent(nullptr);
    }
}

// The end of the video loads it again from the start, so a later play finds a prepared player.
void VideoView_New::playerPlaybackComplete(platform::VideoPlayer*) { setReset(); }

void VideoView_New::playerError(platform::VideoPlayer*, const QString& error) {
    qCInfo(lcVideoView) << "player error" << error;
    stopIndicator();
    // The desktop's browser is offered only for an address it can be handed (a live stream's
    // is not one); where no program takes the address, the video cannot be played at all.
    const QUrl address(PNString::trim(videoUrl_));
    if (!platform::isWebAddress(address)) {
        AlertView_Alert::alertWithTitle(kErrorTitle, kCannotPlayText);
        return;
    }
    auto* alert = AlertView_Alert::alertYesAndNoWithTitle(kErrorTitle, kErrorText);
    // The address is captured by value, so the answer opens the one that failed even if videoUrl_
    // has changed by then.
    alert->setConfirmHandler(platform::guard(this, [address] {
        if (!platform::Application::shared().openURL(address))
            AlertView_Alert::alertWithTitle(kErrorTitle, kCannotPlayText);
    }));
}

void VideoView_New::playerBufferingStart(platform::VideoPlayer* player) {
    // The flag makes refreshUI leave the slider alone until the buffering ends or the player
    // reports that it cannot seek.
    if (!player->isPlaying()) progressDragging_ = true;
    if (!isLocalMediaAddress(videoUrl_)) {
        startIndicator();
        // For a prepared video this pause leaves isAutoPlay_ as it was, and playerBufferingEnd
        // relies on that to resume.
        setPause(true);
    }
    // A repeated start replaces the watchdog, so one long wait raises one question, counted from
    // the latest start.
    stopWatchdog();
    timerForActivty_ = platform::Timer::schedule(kWatchdogMs, false, platform::guard(this, [this] {
        timeToActivity();
    }));
}

void VideoView_New::playerBufferingEnd(platform::VideoPlayer*) {
    progressDragging_ = false;
    stopIndicator();
    // Resumes only if play was wanted; a video whose automatic start was cancelled stays still.
    if (isAutoPlay_) setPause(false);
    stopWatchdog();
}

void VideoView_New::playerNotSeekable(platform::VideoPlayer*) { progressDragging_ = false; }

void VideoView_New::playerSeekComplete(platform::VideoPlayer*) {}

void VideoView_New::timeToActivity() {
    // The timer runs once and has just fired, so its handle is dropped. The user's confirmation
    // then loads the video again.
    timerForActivty_.reset();
    auto* alert = AlertView_Alert::alertYesAndNoWithTitle(kAlertTitle, kSlowText);
    alert->setConfirmHandler(platform::guard(this, [this] { setReset(); }));
}

// Before the video is prepared there is nothing to start or stop. A pause is remembered by
// clearing isAutoPlay_, and a request to play changes nothing.
void VideoView_New::setPause(bool pause) {
    if (!isReady_) {
        if (pause) isAutoPlay_ = false;
        return;
    }
    pause_ = pause;
    // Stopped in both directions, so calling play twice does not leave two timers running.
    stopRefreshTimer();
    // Pausing a player that is not playing leaves the button and the overlay as they are.
    if (pause && player_->isPlaying()) {
        setIsPlaying(false);
        if (ownsPlayer()) player_->pause();
    } else if (!pause) {
        setIsPlaying(true);
        isAutoPlay_ = true;
        if (ownsPlayer()) player_->start();
        refreshUITimer_ = platform::Timer::schedule(kRefreshIntervalMs, true, platform::guard(this, [this] {
            refreshUI();
        }));
    }
}

// The button shows what a touch will do: the pause picture while playing, the play picture
// otherwise. Every change also brings the overlay up and, after the fade, starts its hiding delay
// anew.
void VideoView_New::setIsPlaying(bool playing) {
    isPlaying_ = playing;
    playBtn_->setImage(platform::Images::named(playing ? kPauseImage : kPlayImage));
    setHiddenFrontView(false);
}

// The full-screen button lies in this bar, so it too does nothing until the video is prepared. The
// play button lies outside it and follows isControlEnable_ the next time setHiddenFrontView runs.
void VideoView_New::setIsControlEnable(bool on) {
    isControlEnable_ = on;
    bottomView_->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    for (QWidget* child : bottomView_->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

// A live stream has no position to show, so times and slider go and the bar turns clear. The
// circle then gives the full-screen button a dark ground of its own.
void VideoView_New::setIsLive(bool live) {
    isLive_ = live;
    if (live) {
        videoCategory_->setText(kLiveText);
        videoCategory_->adjustSize();
        videoCategory_->show();
        currentTimeLbl_->hide();
        durationTimeLbl_->hide();
        progress_->hide();
        videoViewBarBackground(bottomView_, true);
        circleView_->show();
    } else {
        currentTimeLbl_->show();
        durationTimeLbl_->show();
        progress_->show();
        videoViewBarBackground(bottomView_, false);
        circleView_->hide();
    }
}

void VideoView_New::setIsFullScreen(bool on) {
    isFullScreen_ = on;
    fullBtn_->setImage(videoViewGlyph(on ? kVideoViewLeaveFullGlyph : kVideoViewFullGlyph, Qt::white, 20));
}

void VideoView_New::handleParseAction() {
    // With the slider at its end, a touch loads the video again from the start instead of
    // toggling. A live stream is left out, as its slider means nothing.
    if (progress_->value() >= 1 && !isLive_) {
        setReset();
        return;
    }
    setPause(player_->isPlaying());
}

void VideoView_New::refreshUI() {
    if (!player_->isPlaying() || progressDragging_) return;
    // A live stream, or one without a duration, has no progress to show.
    if (isLive_ || allDuration_ <= 0) return;
    // The slider moves in whole seconds: at 30500 ms of a 120 s video it stands at 30 / 120 =
    // 0.25. The check above keeps the divisor from being zero.
    const double whole = std::floor(double(player_->currentPosition()) / 1000.0);
    setSlideValue(whole / allDuration_);
}

// The slider takes the rounded value, while the label is set from the player's exact position.
void VideoView_New::setSlideValue(double value) {
    progress_->setValue(float(value));
    setCurrentTime(double(player_->currentPosition()) / 1000.0);
    // Changes only the button, the flag and the overlay; the player itself is not told to stop.
    if (value >= 1 && !isLive_) setIsPlaying(false);
}

void VideoView_New::setCurrentTime(double seconds) {
    // An unchanged position needs no new texts or layout, which spares the refresh timer work
    // while the video stands still.
    if (seconds == currentTime_) return;
    currentTime_ = seconds;
    currentTimeLbl_->setText(timeString(currentTime_));
    durationTimeLbl_->setText(timeString(allDuration_));
    currentTimeLbl_->adjustSize();
    durationTimeLbl_->adjustSize();
    layoutTimes();
}

// The slider fills the space between the two times, 10 from each. With labels 40 wide and the
// full-screen button at 280, the current time ends at 55, the duration starts at 230, and the
// slider runs from 65 to 220. In a narrow view its width stops at 0.
void VideoView_New::layoutTimes() {
    const int centreY = fullBtn_->geometry().center().y();
    currentTimeLbl_->move(15, centreY - currentTimeLbl_->height() / 2);
    durationTimeLbl_->move(fullBtn_->x() - 10 - durationTimeLbl_->width(), centreY - durationTimeLbl_->height() / 2);
    const int left = currentTimeLbl_->geometry().right() + 1 + 10;
    const int width = durationTimeLbl_->x() - (currentTimeLbl_->geometry().right() + 1) - 20;
    progress_->setGeometry(left, centreY - 15 / 2, std::max(0, width), 15);
}

void VideoView_New::sliderMoved() {
    // The slider's value is a share of the duration: 0.25 of 120 s shows 00:30.
    currentTime_ = double(progress_->value()) * allDuration_;
    currentTimeLbl_->setText(timeString(currentTime_));
    currentTimeLbl_->adjustSize();
    layoutTimes();
}

void VideoView_New::sliderReleased() {
    currentTime_ = double(progress_->value()) * allDuration_;
    currentTimeLbl_->setText(timeString(currentTime_));
    currentTimeLbl_->adjustSize();
    layoutTimes();
    // The player seeks in milliseconds, so 30 s becomes 30000. A view that has lost the player
    // only updates its label.
    if (ownsPlayer()) player_->seekTo(qint64(currentTime_ * 1000.0));
}

// Fades the overlay in or out and, once it is fully in, starts the delay that hides it again. The
// play button changes at once and stays hidden while the controls are disabled.
void VideoView_New::setHiddenFrontView(bool hidden) {
    playBtn_->setHidden(hidden || !isControlEnable_);
    frontHidden_ = hidden;
    // Shown before the fade in, or the fade could not be seen; hiding waits for the end of the
    // fade out.
    if (!hidden) frontView_->show();
    auto* fade = static_cast<QGraphicsOpacityEffect*>(frontView_->graphicsEffect());
    // Starts from the present opacity, so a change of direction halfway, say at 0.4, goes on from
    // there without a jump.
    const double from = fade->opacity();
    const double to = hidden ? 0.0 : 1.0;
    if (frontAnimation_) frontAnimation_->stop();
    frontAnimation_ = platform::Animation::start(
        this, kOverlayFadeMs, [fade, from, to](double t) { fade->setOpacity(from + (to - from) * t); },
        platform::guard(this, [this, hidden] {
            frontView_->setHidden(hidden);
            if (hidden) return;
            // The delay counts from the latest showing; an earlier timer left running would hide
            // the overlay too soon.
            if (frontTimer_) frontTimer_->invalidate();
            frontTimer_ = platform::Timer::schedule(kFrontHideMs, false, platform::guard(this, [this] {
                frontTimer_.reset();
                setHiddenFrontView(true);
            }));
        }));
}

void VideoView_New::handleTap(const QPointF& pos) {
    const QPoint p = pos.toPoint();
    // The bars lie inside the overlay, so their positions are mapped to this view, in which the
    // tap is given.
    const QRect top(frontView_->mapTo(this, topView_->pos()), topView_->size());
    const QRect bottom(frontView_->mapTo(this, bottomView_->pos()), bottomView_->size());
    // A tap on a bar is meant for its controls and must not toggle the overlay.
    if (top.contains(p) || bottom.contains(p)) return;
    setHiddenFrontView(!frontHidden_);
}

void VideoView_New::startIndicator() {
    // Removes an earlier spinner first, so that repeated loads and waits leave a single one.
    stopIndicator();
    indicatorView_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::White, this);
    indicatorView_->adjustSize();
    indicatorView_->move((width() - indicatorView_->width()) / 2, (height() - indicatorView_->height()) / 2);
    indicatorView_->show();
    indicatorView_->raise();
    indicatorView_->startAnimating();
    // The play button sits in the same centre. stopIndicator does not bring it back; the next
    // setHiddenFrontView does.
    playBtn_->hide();
}

void VideoView_New::stopIndicator() {
    if (!indicatorView_) return;
    indicatorView_->stopAnimating();
    delete indicatorView_;
    indicatorView_ = nullptr;
}

void VideoView_New::stopRefreshTimer() {
    if (refreshUITimer_) refreshUITimer_->invalidate();
    refreshUITimer_.reset();
}

void VideoView_New::stopWatchdog() {
    if (timerForActivty_) timerForActivty_->invalidate();
    timerForActivty_.reset();
}

void VideoView_New::releasePlayer() {
    // If another view has taken the player, resetting it here would end that view's video.
    if (!ownsPlayer()) return;
    player_->reset();
    player_->unSetupView();
}

// Returns to the start by loading the address again. The load ends in playerPrepared as before,
// which starts play if isAutoPlay_ is still set.
void VideoView_New::setReset() {
    stopRefreshTimer();
    setCurrentTime(0);
    setIsPlaying(false);
    if (ownsPlayer()) {
        player_->reset();
        // videoUrl_ may hold an address that applyUrl refused; it is not handed to the player here
        // either.
        if (isPlayableAddress(videoUrl_)) {
            player_->setDataSource(videoUrl_);
            player_->prepareAsync();
        }
    }
    setHiddenFrontView(false);
}

void VideoView_New::goback() {
    stopRefreshTimer();
    stopWatchdog();
    // In full screen the back handler only turns the screen to portrait and the video goes on in
    // the same view, so the player is kept. Otherwise the screen is being left.
    if (!isFullScreen_) releasePlayer();
    if (backHandler_) backHandler_(this);
}

void VideoView_New::resizeEvent(QResizeEvent*) {
    // There is nothing to place until the constructor has begun to make the children.
    if (!videoPlayView_) return;
    // A view turned higher than wide is in the middle of a rotation: nothing moves.
    if (width() < height()) return;
    const int w = width(), h = height();
    const int bar = int(kBarHeight);
    videoPlayView_->setGeometry(0, 0, w, h);
    frontView_->setGeometry(0, 0, w, h);
    topView_->setGeometry(0, 0, w, bar);
    bottomView_->setGeometry(0, h - bar, w, bar);
    playBtn_->move((w - playBtn_->width()) / 2, (h - playBtn_->height()) / 2);
    backBtn_->move(5, (bar - backBtn_->height()) / 2);
    // The category comes before the title, which fills what is left between it and the back
    // button. At a width of 320 with a category 30 wide, that label starts at 285 and the title
    // runs from 50 to 275.
    videoCategory_->move(w - 5 - videoCategory_->width(), (bar - videoCategory_->height()) / 2);
    const int titleLeft = backBtn_->geometry().right() + 1 + 10;
    const int titleRight = videoCategory_->x() - 10;
    titleView_->resize(std::max(0, titleRight - titleLeft), titleView_->height());
    titleView_->move(titleLeft, (bar - titleView_->height()) / 2);
    fullBtn_->move(w - 5 - fullBtn_->width(), bar - fullBtn_->height());
    // The button is a child of the bottom bar and the circle a child of the overlay, so the centre
    // has to be mapped from one to the other.
    const QPoint fullCentre = bottomView_->mapTo(frontView_, fullBtn_->geometry().center());
    circleView_->move(fullCentre.x() - circleView_->width() / 2, fullCentre.y() - circleView_->height() / 2);
    // Runs after the full-screen button has moved, because the times and the slider are measured
    // from it.
    layoutTimes();
    if (indicatorView_)
        indicatorView_->move((w - indicatorView_->width()) / 2, (h - indicatorView_->height()) / 2);
}
