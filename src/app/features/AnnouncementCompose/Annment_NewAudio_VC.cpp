/*
 * Records a voice message, converts it and lets the user replay or publish it, with one status
 * value deciding what the big button shows and does. The recorder's finish handler starts a
 * conversion in the worker pool; the result returns to the main thread, where the stored name
 * gains its ".amr" ending. Publishing and retaking use that ending to tell a finished recording
 * from one still in progress. The duration field is shared: it counts up while recording, down
 * while playing, and is redrawn on every status change. A retake stops whatever is running and
 * returns to idle.
 */
#include "Annment_NewAudio_VC.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "client/Media/AudioConverter.h"
#include "client/Media/RecordBase.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "features/Voice/VoiceImages.h"
#include "uikit/PNFont.h"
#include "uikit/UINotify.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

QPixmap audioImage(const QString& name) { return platform::Images::named(name); }

// Both tables are indexed by AudioStatus, so their order must follow kIdle, kRecording, kRecorded,
// kPlaying.
const char* const kStatusTexts[] = {"单击录音", "单击终止", "单击播放", "单击停止"};
const char* const kButtonImages[] = {"record_speak_btn.png", "record_stop_btn.png", "record_play_btn.png",
                                     "record_play_btn_on.png"};

QLabel* timeLabel(QWidget* parent, const QFont& font, const QString& colour) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(colour));
    l->show();
    return l;
}

}  // namespace

Annment_NewAudio_VC::Annment_NewAudio_VC(QObject* parent) : Annment_New_VC(parent) { VoiceImages::registerImages(); }

// The handlers are detached so that a finish reported while the recorder or player is torn down
// cannot call into a half-destroyed controller.
Annment_NewAudio_VC::~Annment_NewAudio_VC() {
    stopTimers();
    if (recorder_) recorder_->setFinishedHandler({});
    if (player_) player_->setFinishedHandler({});
}

void Annment_NewAudio_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    _initNewAudioView();
}

// The build order matters: the meter's frame anchors the time labels, and the record button
// anchors the retake button and the status label. setAudioStatus comes last because it uses the
// meter, the button and the status label without null checks.
void Annment_NewAudio_VC::_initNewAudioView() {
    const QRect screen = platform::ScreenMetrics::bounds();
    const int longer = std::max(screen.width(), screen.height());
    // Taken from the longer side, so rotation does not change it: 480 gives 0.75, 568 gives 0.9
    // and 667 gives 1.0, which makes the record button 105, 126 or 140 wide.
    scale_ = longer < 568 ? 0.75 : (longer == 568 ? 0.9 : 1.0);
    const double w = viewWidth(), h = viewHeight();
    QWidget* v = view();

    volumeImageView_ = new PNAnimatedImageView(v);
    QList<QPixmap> frames;
    for (int i = 0; i < VoiceImages::kScopeLevels; ++i) frames << audioImage(QStringLiteral("record_scope_%1.png").arg(i));
    volumeImageView_->setAnimationImages(frames);
    volumeImageView_->setAnimationDuration(kScopeCycleMs);
    const QSizeF meter = VoiceImages::kScopeSize * scale_;
    volumeImageView_->setGeometry(QRectF(QPointF(w * 0.1, h * 0.13), meter).toRect());
    volumeImageView_->show();
    setMeter(0);

    const double side = 140 * scale_;
    const double barTop = annBar()->bottomY() - annBar()->actualHeight();
    recordBtn_ = new platform::Button(v);
    recordBtn_->setObjectName(QStringLiteral("recordBtn"));
    recordBtn_->setGeometry(QRectF(w / 2 - side / 2, barTop - 10 - side, side, side).toRect());
    recordBtn_->setCornerRadius(0.3 * side);
    recordBtn_->show();

    resetBtn_ = new platform::Button(v);
    resetBtn_->setObjectName(QStringLiteral("resetBtn"));
    resetBtn_->setImage(audioImage(QStringLiteral("retake_btn.png")));
    resetBtn_->setImage(audioImage(QStringLiteral("retake_btn_on.png")), platform::ControlStateFlag::Highlighted);
    // QRect::right() is left + width - 1, so the + 1 reaches the true edge before the gap of 20 is
    // added.
    resetBtn_->setGeometry(QRectF(recordBtn_->geometry().right() + 1 + 20, recordBtn_->geometry().center().y() - 25, 50, 50).toRect());
    resetBtn_->onTouchUpInside(platform::guard(this, [this] {
        recordRetake();
    }));
    resetBtn_->show();

    statusLbl_ = new QLabel(v);
    statusLbl_->setFont(PNFont::font().pn_middle());
    statusLbl_->show();
    recordDuration_ = 0;
    setAudioStatus(kIdle);
}

// Splits the seconds into two-digit fields: 125 becomes "02" and "05", and a negative value shows
// as zero. The labels are made on the first call, so the meter must have its geometry by then.
void Annment_NewAudio_VC::_updateTimeWithSecond(qint64 t) {
    t = std::max<qint64>(0, t);
    const QString ink = PNColor::c()->pn_text_black();
    if (!minuteLbl_) {
        QFont big = PNFont::fontWithSize(44);
        QFont bold = PNFont::font().pn_middle();
        bold.setBold(true);
        minuteLbl_ = timeLabel(view(), big, ink);
        minuteTextLbl_ = timeLabel(view(), bold, ink);
        minuteTextLbl_->setText(QStringLiteral("分"));
        secondLbl_ = timeLabel(view(), big, ink);
        secondTextLbl_ = timeLabel(view(), bold, ink);
        secondTextLbl_->setText(QStringLiteral("秒"));
    }
    minuteLbl_->setText(QString::asprintf("%02lld", t / 60));
    secondLbl_->setText(QString::asprintf("%02lld", t - 60 * (t / 60)));
    // Sizes are settled before any move, since each label starts at the right edge of the one
    // before it and the vertical positions depend on the heights.
    for (QLabel* l : {minuteLbl_, minuteTextLbl_, secondLbl_, secondTextLbl_}) l->adjustSize();
    const QRect meter = volumeImageView_->geometry();
    minuteLbl_->move(meter.right() + 1, int(meter.center().y() - 10 - minuteLbl_->height() / 2.0));
    const int bottom = minuteLbl_->geometry().bottom() + 1;
    minuteTextLbl_->move(minuteLbl_->geometry().right() + 1, bottom - 10 - minuteTextLbl_->height());
    secondLbl_->move(minuteTextLbl_->geometry().right() + 1 + 10, bottom - secondLbl_->height());
    secondTextLbl_->move(secondLbl_->geometry().right() + 1, bottom - 10 - secondTextLbl_->height());
}

void Annment_NewAudio_VC::setMeter(int index) {
    meterImageName_ = QStringLiteral("record_scope_%1.png").arg(index);
    volumeImageView_->setStillImage(audioImage(meterImageName_));
}

// The tests run from loud to quiet and each bound belongs to the louder level: -22 fails -10 and
// -20, passes -25 and gives 3. Anything below -40 gives 0.
int Annment_NewAudio_VC::meterIndexForPower(double p) {
    if (p >= -10) return 5;
    if (p >= -20) return 4;
    if (p >= -25) return 3;
    if (p >= -30) return 2;
    if (p >= -40) return 1;
    return 0;
}

// The status indexes the tables unchecked, so it must be 0 to 3. Set recordDuration_ before
// calling, because the last step draws it.
void Annment_NewAudio_VC::setAudioStatus(unsigned status) {
    audioStatus_ = status;
    statusLbl_->setText(QString::fromUtf8(kStatusTexts[status]));
    recordBtn_->setImage(audioImage(QString::fromUtf8(kButtonImages[status])));
    // The action of the previous state has to go before the new one is added, or one tap could run
    // both.
    recordBtn_->removeAllActions();
    void (Annment_NewAudio_VC::*action)() = status == kIdle        ? &Annment_NewAudio_VC::recordStartAction
                                            : status == kRecording ? &Annment_NewAudio_VC::recordStopAction
                                            : status == kRecorded  ? &Annment_NewAudio_VC::recordPlayAction
                                                                   : &Annment_NewAudio_VC::recordStopPlayAction;
    recordBtn_->onTouchUpInside(platform::guard(this, [this, action] { (this->*action)(); }));
    // The meter is stopped and zeroed on every change, so a caller that wants it moving, as
    // recordPlayAction does, must start it after this call.
    volumeImageView_->stopAnimating();
    setMeter(0);
    // Re-centred over the button, its bottom edge kept.
    statusLbl_->adjustSize();
    const QRect button = recordBtn_->geometry();
    const int lift = scale_ < 0.8 ? 4 : 10;
    statusLbl_->move(button.center().x() - statusLbl_->width() / 2, button.top() - lift - statusLbl_->height());
    _updateTimeWithSecond(qint64(recordDuration_));
}

bool Annment_NewAudio_VC::isRecording() const { return recorder_ && recorder_->isRecording(); }
bool Annment_NewAudio_VC::isPlaying() const { return player_ && player_->isPlaying(); }

void Annment_NewAudio_VC::stopTimers() {
    if (recordOrPlayTimer_) recordOrPlayTimer_->invalidate();
    if (updateMetersTimer_) updateMetersTimer_->invalidate();
    recordOrPlayTimer_.reset();
    updateMetersTimer_.reset();
}

void Annment_NewAudio_VC::recordStartAction() {
    // The answer may arrive after the state has moved on, so idle is checked inside the callback:
    // if two taps both get permission, the second finds kRecording and does nothing.
    ShareMethodsClient::checkMicrophonePermission(platform::guard(this, [this](int granted) {
        if (!granted || audioStatus_ != kIdle) return;
        if (recorder_) recorder_->setFinishedHandler({});
        recorder_.reset();
        // The name is kept without an extension until the conversion succeeds; the wav and amr
        // paths are both derived from it.
        recordName_ = QStringLiteral("%1_to_%2_%3").arg(GetData::data().myUid(), belongID(),
                                                              RecordBase::getCurrentTimeString());
        recorder_ = std::make_unique<platform::AudioRecorder>(
            RecordBase::getPathByFileName(recordName_, QStringLiteral("wav")));
        platform::AudioRecorder* made = recorder_.get();
        // The pointer is compared so that a late finish from a recorder already replaced or
        // dropped is not taken for the end of the current one.
        recorder_->setFinishedHandler(platform::guard(this, [this, made](bool) {
            if (recorder_.get() == made) audioRecorderDidFinishRecording();
        }));
        // On failure the status is still idle and no timer has been started, so dropping the
        // recorder and the name is enough; with the name empty, handleSubmit reports that nothing
        // was recorded.
        if (!recorder_->record()) {
            recorder_.reset();
            recordName_.clear();
            ShareMethodsClient::showAlertBy(QString::fromUtf8(kRecordFailedText));
            return;
        }
        stopTimers();
        recordOrPlayTimer_ = platform::Timer::schedule(kTickMs, true, platform::guard(this, [this] {
            handleRecordAudio();
        }));
        updateMetersTimer_ = platform::Timer::schedule(kMeterMs, true, platform::guard(this, [this] {
            handleUpdateVolume();
        }));
        recordDuration_ = 0;
        setAudioStatus(kRecording);
    }));
}

// Counts timer ticks of one second rather than asking the recorder for its time. The tick that
// reaches 300 shows the alert and then stops through the same path as a tap.
void Annment_NewAudio_VC::handleRecordAudio() {
    recordDuration_ += 1;
    _updateTimeWithSecond(qint64(recordDuration_));
    if (int(recordDuration_) == kMaxRecordSeconds) {
        ShareMethodsClient::showAlertBy(QString::fromUtf8(kLimitText));
        recordStopAction();
    }
}

void Annment_NewAudio_VC::handleUpdateVolume() {
    if (!recorder_) return;
    recorder_->updateMeters();
    const int index = meterIndexForPower(recorder_->averagePowerForChannel(0));
    // Levels are shown while the status is kRecording; a tick that comes after the stop must not
    // move the meter that setAudioStatus has just zeroed.
    if (audioStatus_ == kRecording) setMeter(index);
}

// A tap on stop clears the publish request, so conversionDone will not send the message by itself;
// handleSubmit stops the recorder without this step for that reason.
void Annment_NewAudio_VC::recordStopAction() {
    setIsClickedSubmit(false);
    // The status changes before stop(), because the finish handler sets the converting text, or
    // goes back to idle, and a later setAudioStatus(kRecorded) would overwrite that.
    setAudioStatus(kRecorded);
    if (isRecording()) recorder_->stop();
}

void Annment_NewAudio_VC::audioRecorderDidFinishRecording() {
    stopTimers();
    if (recordDuration_ == 0) {
        // Stopped before its first second: dropped without a word.
        recordRetake();
        return;
    }
    statusLbl_->setText(QString::fromUtf8(kConvertingText));
    setDisabledSubmit(true);
    // The status is already kRecorded, so the button would play; it stays disabled until there is
    // an AMR file to play.
    recordBtn_->setEnabled(false);
    const QString wav = RecordBase::getPathByFileName(recordName_, QStringLiteral("wav"));
    const QString amr = RecordBase::getPathByFileName(recordName_, QStringLiteral("amr"));
    // Copied now so that the result can be matched to this recording. If it starts at generation 4
    // and a retake makes it 5, conversionDone sees 4 != 5 and leaves the newer recording alone.
    const quint64 generation = generation_;
    auto done = platform::guard(this, [this, generation](bool ok) { conversionDone(ok, generation); });
    // The pool job captures the two paths by value and touches no member of the controller; its
    // result is handed back through runOnMain.
    platform::runInPool([done, wav, amr] {
        // A file with no frame after its header carries no sound: it is not kept.
        const bool ok = AudioConverter::wavToAmr(wav, amr) && QFileInfo(amr).size() > voicefile::kAmrMagic.size();
        // The WAV goes whether or not the conversion worked, and a failed AMR goes too, so a
        // failure leaves neither file behind.
        QFile::remove(wav);
        if (!ok) QFile::remove(amr);
        platform::runOnMain([done, ok] { done(ok); });
    });
}

void Annment_NewAudio_VC::conversionDone(bool ok, quint64 generation) {
    if (generation != generation_) return;  // retaken while it converted
    recordBtn_->setEnabled(true);
    setDisabledSubmit(false);
    if (!ok) {
        ShareMethodsClient::showAlertBy(QString::fromUtf8(kRecordFailedText));
        // The retake runs before the signal, so listeners already see the idle state and an empty
        // name.
        recordRetake();
        emit conversionFinished(false);
        return;
    }
    // From here "name" is "name.amr", which is what lets handleSubmit publish and makes
    // recordRetake delete a single file.
    recordName_ = QStringLiteral("%1.amr").arg(recordName_);
    setAudioStatus(kRecorded);
    emit conversionFinished(true);
    // Completes a publish that was asked for during the recording; the name now ends in ".amr", so
    // handleSubmit goes through to the base.
    if (isClickedSubmit()) handleSubmit();
}

// Reads the whole AMR file and decodes it to WAV in memory for the player. An unreadable file
// gives an empty array and is treated like one that does not decode: the user is told and the
// recording is discarded.
void Annment_NewAudio_VC::recordPlayAction() {
    if (player_) player_->setFinishedHandler({});
    player_.reset();
    QFile f(RecordBase::getPathByFileName(recordName_));
    const QByteArray wav = f.open(QIODevice::ReadOnly) ? AudioConverter::getWAVEDataFrom(f.readAll()) : QByteArray();
    auto player = wav.isEmpty() ? nullptr : std::make_unique<platform::AudioPlayer>(wav);
    if (!player || !player->isValid()) {
        UINotify::notifyCenterWithText(QString::fromUtf8(kInvalidText));
        recordRetake();
        return;
    }
    player_ = std::move(player);
    player_->setVolume(1.0f);
    platform::AudioPlayer* made = player_.get();
    player_->setFinishedHandler(platform::guard(this, [this, made](bool) {
        if (player_.get() == made) audioPlayerDidFinishPlaying();
    }));
    player_->play();
    stopTimers();
    recordOrPlayTimer_ = platform::Timer::schedule(kTickMs, true, platform::guard(this, [this] {
        handlePlayRecordAudio();
    }));
    // Must come before startAnimating, since setAudioStatus stops the meter.
    setAudioStatus(kPlaying);
    volumeImageView_->startAnimating();
}

// Counts down from the recorded length. The clamp covers fractions: 0.4 left becomes 0, not -0.6.
void Annment_NewAudio_VC::handlePlayRecordAudio() {
    recordDuration_ = std::max(0.0, recordDuration_ - 1);
    _updateTimeWithSecond(qint64(recordDuration_));
}

void Annment_NewAudio_VC::recordStopPlayAction() {
    if (!isPlaying()) return;
    player_->stop();
    stopTimers();
    // The countdown has used up recordDuration_, so the full length is taken back from the player
    // before setAudioStatus draws it.
    recordDuration_ = player_->duration();
    setAudioStatus(kRecorded);
}

void Annment_NewAudio_VC::audioPlayerDidFinishPlaying() {
    stopTimers();
    recordDuration_ = player_ ? player_->duration() : 0;
    setAudioStatus(kRecorded);
}

// Returns to idle from any state, deleting the files of the current recording. It needs the view
// to be built, because it ends in setAudioStatus.
void Annment_NewAudio_VC::recordRetake() {
    ++generation_;
    stopTimers();
    if (player_) {
        player_->setFinishedHandler({});
        if (player_->isPlaying()) player_->stop();
    }
    if (recorder_) {
        // Detached before stop(), otherwise the stop would count as a finished recording and start
        // a conversion of the file being dropped.
        recorder_->setFinishedHandler({});
        if (recorder_->isRecording()) recorder_->stop();
    }
    player_.reset();
    recorder_.reset();
    recordDuration_ = 0;
    if (recordBtn_) recordBtn_->setEnabled(true);
    setDisabledSubmit(false);
    setAudioStatus(kIdle);
    if (!recordName_.isEmpty()) {
        RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_));
        // Without the ".amr" ending the recording was never converted, so the WAV and a possible
        // partial AMR are both removed.
        if (!recordName_.endsWith(QLatin1String(".amr"))) {
            RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_, QStringLiteral("wav")));
            RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_, QStringLiteral("amr")));
        }
    }
    recordName_.clear();
}

// Four cases in order: no recording gives a notice, a running one is stopped, one being converted
// waits, and a converted one goes to the base.
void Annment_NewAudio_VC::handleSubmit() {
    if (recordName_.isEmpty()) {
        UINotify::notifyCenterWithText(QString::fromUtf8(kNoRecordingText));
        return;
    }
    if (isRecording()) {
        // The publish follows the conversion (isClickedSubmit stays set).
        setAudioStatus(kRecorded);
        recorder_->stop();
        return;
    }
    if (!recordName_.endsWith(QLatin1String(".amr"))) return;  // converting: published when done
    submitData().annResourceName = recordName_;
    Annment_New_VC::handleSubmit();
}

void Annment_NewAudio_VC::viewWillDisappear(bool animated) {
    Annment_New_VC::viewWillDisappear(animated);
    if (isPlaying()) {
        // Detached so that leaving the screen does not run audioPlayerDidFinishPlaying on a player
        // about to be released.
        player_->setFinishedHandler({});
        player_->stop();
        stopTimers();
    }
    player_.reset();
    // The finish handler stays attached here, unlike in recordRetake, so the recording is kept and
    // still goes on to its conversion.
    if (isRecording()) recorder_->stop();
}
