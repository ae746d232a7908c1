/*
 * Plays one voice file from the voice cache, fetching it first when a tap finds it absent. A tap
 * either toggles setPlayStatus or starts a fetch whose success ends in setPlayStatus(true), so
 * starting and stopping both run through that method. It builds the player on demand, stops the
 * button that started before, and runs the timer that moves the progress bar. The buttons share
 * one static pointer to the last one started.
 */
#include "features/Voice/AudioButton.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "basescreens/ShareMethods.h"
#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "features/Voice/VoiceFetch.h"
#include "features/Voice/VoiceImages.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/FileDownload.h"
#include "media/Audio.h"
#include "ui/Controls.h"
#include "ui/Images.h"

namespace {

// Stopping does not clear this pointer, so it can name a button that is now silent; the QPointer
// turns null by itself when the button is deleted.
QPointer<AudioButton>& currentAudioButton() {
    static QPointer<AudioButton> button;
    return button;
}

}  // namespace

AudioButton::AudioButton(const QString& url, QWidget* parent) : platform::Button(parent) {
    VoiceImages::registerImages();
    PNView::setFrame(this, QRectF(0, 0, kWidth, kHeight));
    _initAudioWithUrl(url);
}

AudioButton::~AudioButton() {
    stopTimer();
    if (download_) download_->cancel();
}

AudioButton* AudioButton::initWithFileUrl(const QString& url, QWidget* parent) { return new AudioButton(url, parent); }

AudioButton* AudioButton::playingButton() { return currentAudioButton(); }

void AudioButton::_initAudioWithUrl(const QString& url) {
    url_ = url;
    // Runs before the progress bar exists, which is why setPlayStatus checks processView_ for
    // null. It also builds the player at once if the file is already cached.
    setPlayStatus(false);
    processView_ = new QProgressBar(this);
    processView_->setRange(0, kProgressSteps);
    processView_->setValue(0);
    processView_->setTextVisible(false);
    PNView::setFrame(processView_, QRectF(0, 0, 100, 20), QPointF(0.5, 0.5));
    PNView::setCenter(processView_, QPointF(110, 28.5));
    onTouchUpInside([this] { _handleClick(); });
}

// The label is made on the first call and reused afterwards. Fractions are cut and negatives
// become zero: 7.9 shows 7'' and -1 shows 0''.
void AudioButton::setDuration(double seconds) {
    duration_ = seconds;
    if (!timeLbl_) {
        timeLbl_ = PNLabel::label1LineWithText(QString(), PNFont::font().pn_smallest());
        timeLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                    .arg(PNString::color(PNColor::c()->pn_text_gray1()).name()));
        // The label stands right of the button: it is hosted beside it so that it is not cut off.
        timeLbl_->setParent(parentWidget() ? parentWidget() : this);
    }
    PNLabel::setText(timeLbl_, QStringLiteral("%1''").arg(qint64(std::floor(std::max(0.0, seconds)))));
    PNLabel::sizeToFit(timeLbl_);
    const QPointF leftMiddle(kWidth + 4, kHeight / 2);
    // In the parent's coordinates the button's own position has to be added: a button at (10, 20)
    // gives (194, 48.5). This is worked out only here, so place the button before calling.
    const QPointF at = timeLbl_->parentWidget() == this ? leftMiddle : leftMiddle + QPointF(pos());
    PNView::setPosition_0_m(timeLbl_, at);
    timeLbl_->show();
}

// Leaves player_ null when nothing is cached or the data does not decode, and each setPlayStatus
// call tries again. A player is stored only once valid, then kept for later plays.
void AudioButton::buildPlayer() {
    if (player_) return;
    const QByteArray data = VoiceFetch::cachedData(url_);
    if (data.isEmpty()) return;
    auto player = std::make_unique<platform::AudioPlayer>(AudioConverter::getWAVEDataFrom(data));
    if (!player->isValid()) return;
    player->setVolume(1.0f);
    player->setFinishedHandler(platform::guard(this, [this](bool ok) {
        if (ok) setPlayStatus(false);
    }));
    player_ = std::move(player);
}

void AudioButton::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void AudioButton::setPlayStatus(bool play) {
    buildPlayer();
    if (play) {
        if (!player_) {
            // The cached file does not play: say so and drop it, so that the next tap fetches
            // it again instead of showing a playing button that plays nothing.
            VoiceFetch::dropCachedFile(url_);
            ShareMethods::showAlertBy(QString::fromUtf8(VoiceFetch::kUnplayableText));
            play = false;
        }
    }
    if (play) {
        AudioButton* other = currentAudioButton();
        if (other && other != this) other->stopPlay();
        currentAudioButton() = this;
        // Ends the timer of a run still in progress when play is requested twice.
        stopTimer();
        // Each start is from the beginning; stopping does not keep the position.
        player_->setCurrentTime(0);
        player_->play();
        playStatus_ = true;
        timer_ = platform::Timer::schedule(kProgressIntervalMs, true, platform::guard(this, [this] {
            playProgress();
        }));
        setBackgroundImage(platform::Images::named(QStringLiteral("stop_on.png")));
        return;
    }
    playStatus_ = false;
    stopTimer();
    if (player_ && player_->isPlaying()) player_->stop();
    if (processView_) processView_->setValue(0);
    setBackgroundImage(platform::Images::named(QStringLiteral("start.png")));
}

void AudioButton::_handleClick() {
    if (RecordBase::audioFileExistsAtPath(url_)) {
        setPlayStatus(!playStatus_);
        return;
    }
    // download_ is never reset here: it turns null when the download object is deleted, and only
    // then can a tap fetch again.
    if (download_) return;  // already fetching: the end of the fetch plays it
    loadView_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::Gray, this);
    PNView::setCenter(loadView_, QPointF(170, 28.5));
    loadView_->show();
    loadView_->startAnimating();
    download_ = VoiceFetch::fetch(url_, false, platform::guard(this, [this](bool ok) {
        if (loadView_) {
            loadView_->stopAnimating();
            delete loadView_.data();
        }
        if (!ok) {
            ShareMethods::showAlertBy(QString::fromUtf8(VoiceFetch::kDownloadFailedText));
            return;
        }
        setPlayStatus(true);
    }));
}

void AudioButton::playProgress() {
    // Without a positive duration the division below has no meaning, so the bar stays where it is.
    // Otherwise 3 s of 12 s gives 0.25, or step 250 of 1000.
    if (!player_ || player_->duration() <= 0) return;
    const double fraction = std::clamp(player_->currentTime() / player_->duration(), 0.0, 1.0);
    processView_->setValue(int(std::lround(fraction * kProgressSteps)));
}
