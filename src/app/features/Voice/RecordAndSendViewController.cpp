/*
 * Takes a voice message from microphone to AMR file, plays it back and passes its name on.
 * startRecord sets up the recorder and two timers; the recorder's finish leads to a conversion in
 * the pool, which reports to conversionDone on the main thread. recordName_ carries the state
 * between these steps: empty with nothing recorded, without suffix until converted, ending in
 * ".amr" afterwards. recordRetake raises generation_ to disown a conversion still running. A send
 * goes out through backPrevViewController, at once or from conversionDone when isClickedSend_ is
 * set.
 */
#include "features/Voice/RecordAndSendViewController.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "basescreens/ShareMethods.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "stores/CD_User_Protocol.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/Media/AudioConverter.h"
#include "features/Voice/PNAnimatedImageView.h"
#include "client/Media/RecordBase.h"
#include "features/Voice/VoiceImages.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNFont.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/Images.h"

Q_LOGGING_CATEGORY(lcRecordScreen, "pellion.voice.record")

namespace {

QPixmap voiceImage(const QString& name) { return platform::Images::named(name); }

QString objectText(const platform::store::ObjectPtr& object, const char* key) {
    return object ? object->valueForKey(QString::fromLatin1(key)).toString() : QString();
}

}  // namespace

RecordAndSendViewController::RecordAndSendViewController(QObject* parent) : BaseViewController(parent) {
    VoiceImages::registerImages();
}

RecordAndSendViewController::~RecordAndSendViewController() {
    stopTimers();
    // The recorder is destroyed only after this body, so its handler goes first: a finish reported
    // that late must not reach a half-destroyed screen.
    if (recorder_) recorder_->setFinishedHandler({});
}


// Until the view loads there is no bar and text_ holds the description; viewDidLoad copies it
// over. From then on the bar is the source, and what the user types is not written back to text_.
QString RecordAndSendViewController::text() const { return toolbar_ ? toolbar_->text() : text_; }

void RecordAndSendViewController::setText(const QString& text) {
    text_ = text;
    if (toolbar_) toolbar_->setText(text);
}

void RecordAndSendViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* v = view();
    const double w = viewWidth();
    const double h = viewHeight();

    // 1. Back on the left, discard on the right.
    attachLeftBackButton();
    attachRightButtonWithNormalImage(voiceImage("retake_btn.png").toImage(), voiceImage("retake_btn_on.png").toImage(),
                                     [this] { recordRetake(); });

    // 2. The description bar at the bottom.
    toolbar_ = new UIColorChatToolBar(v);
    toolbar_->setDelegate(this);
    toolbar_->setBottomY(h);
    toolbar_->textView()->setPlaceholder(kPlaceholder);
    toolbar_->setText(text_);
    toolbar_->show();

    // 3. Title and target by the kind of chat.
    QString title = kTitle;
    // With a chat object, kinds 1, 2, 7 and 3 replace the opener's toId_ and the default title by
    // the object's own. Kind 9 reads the object only if the opener gave no id, and keeps the
    // default title. Without an object, the opener's id stays.
    switch (communicateType_) {
    case 1:
        if (auto person = std::dynamic_pointer_cast<CD_User_Protocol>(chatObject_)) {
            toId_ = person->uid();
            title = person->displayName();
        }
        break;
    case 2:
    case 7:
        if (chatObject_) toId_ = objectText(chatObject_, "org_id"), title = objectText(chatObject_, "org_name");
        break;
    case 3:
        if (chatObject_) toId_ = objectText(chatObject_, "qid"), title = objectText(chatObject_, "qun_name");
        break;
    case 9:
        if (toId_.isEmpty()) toId_ = objectText(chatObject_, "activity_id");
        break;
    default:
        break;
    }
    setTitle(title);

    // 4. The controls. The time label and the level picture stand above the buttons.
    timeLabel_ = new QLabel(v);
    timeLabel_->setFont(PNFont::fontWithSize(30));
    timeLabel_->setAlignment(Qt::AlignCenter);
    timeLabel_->setStyleSheet(QStringLiteral("color: rgb(22, 22, 22); background: transparent;"));
    PNView::setFrame(timeLabel_, QRectF(0, 0, w, 40));
    PNView::setCenter(timeLabel_, QPointF(w / 2, 70));

    recordButton_ = new platform::Button(v);
    recordButton_->setImage(voiceImage("record_speak_btn.png"));
    PNView::setSize(recordButton_, VoiceImages::kRecordButtonSize);
    PNView::setPosition_m_1(recordButton_, QPointF(w / 2, h - kRecordButtonBottomInset));
    recordButton_->onTouchUpInside([this] { startOrStopRecord(); });

    playButton_ = new platform::Button(v);
    playButton_->setImage(voiceImage("record_play_btn.png"));
    playButton_->setImage(voiceImage("record_play_btn_on.png"), platform::ControlStateFlag::Highlighted);
    // Both buttons share one frame. The play button is created later and so lies on top: showing
    // it covers the record button, hiding it uncovers it. Its hidden state also tells
    // recordOrPlayAudio which way to count.
    PNView::setFrame(playButton_, PNView::frame(recordButton_));
    playButton_->onTouchUpInside([this] { playhadRecordedAudio(); });
    playButton_->hide();

    changeStatusLabel_ = new QLabel(v);
    changeStatusLabel_->setFont(PNFont::fontWithSize(18));
    changeStatusLabel_->setAlignment(Qt::AlignCenter);
    changeStatusLabel_->setStyleSheet(QStringLiteral("color: rgb(94, 94, 94); background: transparent;"));
    PNView::setSize(changeStatusLabel_, QSizeF(100, 30));
    PNView::setPosition_m_1(changeStatusLabel_,
                            QPointF(PNView::center(playButton_).x(), PNView::topSide(playButton_) + 10));
    setStatus(kStatusIdle);

    volImageView_ = new PNAnimatedImageView(v);
    QList<QPixmap> scope;
    // The playback animation cycles through the same numbered pictures that setLevelImage picks
    // from while recording.
    for (int i = 0; i < VoiceImages::kScopeLevels; ++i) scope << voiceImage(QStringLiteral("record_scope_%1.png").arg(i));
    volImageView_->setAnimationImages(scope);
    volImageView_->setAnimationDuration(kScopeCycleMs);
    PNView::setSize(volImageView_, VoiceImages::kScopeSize);
    PNView::setCenter(volImageView_, QPointF(w / 2, 150));
    setLevelImage(0);

    showTimeLabelBySecond(0);
    isClickedSend_ = false;
    // A touch on the background closes the bar's keyboard.
    v->installEventFilter(this);
}

bool RecordAndSendViewController::eventFilter(QObject* watched, QEvent* e) {
    if (isViewLoaded() && watched == view() && e->type() == QEvent::MouseButtonRelease && toolbar_) toolbar_->close();
    return BaseViewController::eventFilter(watched, e);
}

void RecordAndSendViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // stopRecord also clears isClickedSend_, so a send still waiting for its conversion is dropped
    // when the screen goes away.
    stopRecord();
    if (player_) player_->stop();
}

// --- recording ---

bool RecordAndSendViewController::isRecording() const { return recorder_ && recorder_->isRecording(); }
bool RecordAndSendViewController::isPlaying() const { return player_ && player_->isPlaying(); }

QString RecordAndSendViewController::newRecordName() const {
    const QString base = QStringLiteral("%1_to_%2_%3").arg(StorageSession::myUid(), toId_, RecordBase::getCurrentTimeString());
    // Two recordings within one second would share the time stamp: only a clash gets a suffix.
    QString name = base;
    // Both suffixes are checked because a finished recording has only its AMR file left, the WAV
    // being removed after conversion. With the base name and "_1" taken, the loop ends at "_2".
    for (int n = 1; RecordBase::audioFileExistsAtPath(name + QStringLiteral(".wav")) ||
                    RecordBase::audioFileExistsAtPath(name + QStringLiteral(".amr"));
         ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

void RecordAndSendViewController::startOrStopRecord() {
    ShareMethods::checkMicrophonePermission(platform::guard(this, [this](int granted) {
        if (granted != 1) return;
        // Flipped only once permission is granted, so a refusal leaves the state as it was. The
        // first tap makes it true and starts; the second makes it false and stops.
        recordFlag_ = !recordFlag_;
        if (!recordFlag_) {
            stopRecord();
            return;
        }
        startRecord();
        if (!isRecording()) return;  // the recorder refused: startRecord told the user
        setStatus(kStatusRecording);
        recordButton_->setImage(voiceImage("record_stop_btn.png"));
    }));
}

void RecordAndSendViewController::startRecord() {
    // The old recorder is silenced before it is destroyed, so that its end is not taken for the
    // end of the new recording.
    if (recorder_) recorder_->setFinishedHandler({});
    recorder_.reset();
    recordName_ = newRecordName();
    recorder_ = std::make_unique<platform::AudioRecorder>(RecordBase::getPathByFileName(recordName_, QStringLiteral("wav")));
    // The handler compares this pointer with recorder_, so a finish from a recorder that has since
    // been replaced or reset is ignored.
    platform::AudioRecorder* made = recorder_.get();
    recorder_->setFinishedHandler(platform::guard(this, [this, made](bool) {
        if (recorder_.get() == made) audioRecorderDidFinishRecording();
    }));
    if (!recorder_->record()) {
        qCWarning(lcRecordScreen) << "the recorder did not start";
        // Everything goes back to "nothing recorded": the empty name makes a send click ask for a
        // recording, and the lowered flag makes the next tap start instead of stop.
        recorder_.reset();
        recordName_.clear();
        recordFlag_ = false;
        ShareMethods::showAlertBy(kRecordFailedText);
        return;
    }
    recordOrPlaySecond_ = 0;
    // A timer left from an earlier playback or recording is invalidated before its handle is
    // overwritten; otherwise two timers could drive the same counter.
    stopTimers();
    recordOrPlayTimer_ = platform::Timer::schedule(kRecordOrPlayIntervalMs, true, platform::guard(this, [this] {
        recordOrPlayAudio();
    }));
    updateMetersTimer_ = platform::Timer::schedule(kMetersIntervalMs, true, platform::guard(this, [this] {
        updateMicVOL();
    }));
    // Hiding the play button also puts recordOrPlayAudio into its counting-up mode.
    showPlayButton(false);
}

void RecordAndSendViewController::endRecording() {
    recordButton_->setImage(voiceImage("record_speak_btn.png"));
    // Lowered here as well as by the tap, because the time limit and the send button end a
    // recording without going through startOrStopRecord.
    recordFlag_ = false;
    if (isRecording()) recorder_->stop();
    showPlayButton(true);
}

void RecordAndSendViewController::stopRecord() {
    // The buttons that endRecording uses exist only after viewDidLoad.
    if (!isViewLoaded()) return;
    isClickedSend_ = false;
    endRecording();
}

void RecordAndSendViewController::recordOrPlayAudio() {
    const bool recording = playButton_->isHidden();
    // Recording counts up, playback counts down and halts at 0. After a 5 second recording,
    // playback shows 4, 3, 2, 1, 0.
    recordOrPlaySecond_ = recording ? recordOrPlaySecond_ + 1 : std::max(0, recordOrPlaySecond_ - 1);
    showTimeLabelBySecond(recordOrPlaySecond_);
    // The tick that brings the counter to 300 shows "05  00", tells the user and stops; what was
    // recorded is kept and converted as usual.
    if (recording && recordOrPlaySecond_ >= kMaxRecordSeconds && isRecording()) {
        ShareMethods::showAlertBy(kLimitText);
        stopRecord();
    }
}

int RecordAndSendViewController::levelForPower(double p) {
    // Each bound belongs to the level above it: -40 gives 1, -27 gives 2 and -10 gives 5.
    if (p < -40) return 0;
    if (p < -30) return 1;
    if (p < -25) return 2;
    if (p < -20) return 3;
    if (p < -10) return 4;
    return 5;
}

void RecordAndSendViewController::updateMicVOL() {
    if (!recorder_) return;
    // The meters are refreshed first, so that the average read next belongs to this tick.
    recorder_->updateMeters();
    setLevelImage(levelForPower(recorder_->averagePowerForChannel(0)));
}

QString RecordAndSendViewController::timeTextForSecond(int s) {
    s = std::max(0, s);
    if (s <= 9) return QStringLiteral("00  0%1").arg(s);
    if (s <= 59) return QStringLiteral("00  %1").arg(s);
    // 65 seconds give m = 1 and r = 5, hence "01  05". The zero before the minutes is fixed, which
    // fits the two-digit form only below ten minutes; the recording limit stays well under that.
    const int m = s / 60, r = s % 60;
    return r > 9 ? QStringLiteral("0%1  %2").arg(m).arg(r) : QStringLiteral("0%1  0%2").arg(m).arg(r);
}

void RecordAndSendViewController::showTimeLabelBySecond(int seconds) {
    if (timeLabel_) timeLabel_->setText(timeTextForSecond(seconds));
}

void RecordAndSendViewController::audioRecorderDidFinishRecording() {
    stopTimers();
    // No full second was counted: recordRetake deletes the short file and returns the screen to
    // idle, which also cancels a send that was waiting for it.
    if (recordOrPlaySecond_ == 0) {
        recordRetake();
        return;
    }
    setStatus(kStatusConverting);
    toolbar_->setDisableSend(true);
    // While disabled, this button also marks a conversion in progress; chatToolbarDidClickedType
    // reads it to decide whether a send must wait.
    recordButton_->setEnabled(false);
    // The pool works on copies, since a discard can clear recordName_ in the meantime.
    const QString name = recordName_;
    const QString wav = RecordBase::getPathByFileName(name, QStringLiteral("wav"));
    const QString amr = RecordBase::getPathByFileName(name, QStringLiteral("amr"));
    // If this is 2 and the user discards during the conversion, generation_ becomes 3 and
    // conversionDone drops the result carrying 2.
    const quint64 generation = generation_;
    // Made here, checked on the main thread after the pool's work.
    const auto done = platform::guard(this, [this, generation](bool ok) { conversionDone(ok, generation); });
    // Off the main thread: five minutes take a while to encode.
    platform::runInPool([done, wav, amr] {
        // A file holding nothing but the AMR magic counts as a failure: at least one byte must
        // follow it. The WAV goes either way, a failed AMR file too.
        const bool ok = AudioConverter::wavToAmr(wav, amr) && QFileInfo(amr).size() > voicefile::kAmrMagic.size();
        QFile::remove(wav);
        if (!ok) QFile::remove(amr);
        platform::runOnMain([done, ok] { done(ok); });
    });
}

void RecordAndSendViewController::conversionDone(bool ok, quint64 generation) {
    // The controls stay untouched here: recordRetake has already unlocked them, and a newer
    // recording may be using them.
    if (generation != generation_) {
        // Discarded while it converted: the result goes too.
        return;
    }
    toolbar_->setDisableSend(false);
    recordButton_->setEnabled(true);
    if (!ok) {
        qCWarning(lcRecordScreen) << "the recording could not be converted";
        ShareMethods::showAlertBy(kRecordFailedText);
        // Clears isClickedSend_ too, so a send waiting for this conversion is given up. The signal
        // follows once the screen is idle again.
        recordRetake();
        emit conversionFinished(false);
        return;
    }
    // The suffix marks the recording as converted; playback and sending use the name in this form,
    // and recordRetake tells from it which files to delete.
    recordName_ = QStringLiteral("%1.amr").arg(recordName_);
    setLevelImage(0);
    playButton_->setImage(voiceImage("record_play_btn.png"));
    setStatus(kStatusRecorded);
    emit conversionFinished(true);
    // Comes last because sending may pop this screen.
    if (isClickedSend_) backPrevViewController();
}

// --- playing ---

void RecordAndSendViewController::playhadRecordedAudio() {
    if (isPlaying()) {
        player_->stop();
        if (recordOrPlayTimer_) recordOrPlayTimer_->invalidate();
        stopScopeAnimation();
        playButton_->setImage(voiceImage("record_play_btn.png"));
        // The label returns to the full length, cut to whole seconds: 7.6 shows as "00  07". The
        // next countdown starts from there.
        recordOrPlaySecond_ = int(player_->duration());
        showTimeLabelBySecond(recordOrPlaySecond_);
        setStatus(kStatusRecorded);
        return;
    }
    playButton_->setImage(voiceImage("record_play_btn_on.png"));
    player_.reset();
    QFile f(RecordBase::getPathByFileName(recordName_));
    // The AMR file is decoded to WAV in memory, so playback adds no file to the cache. A file that
    // cannot be opened ends up as empty data, like one that yields no sound.
    const QByteArray wav = f.open(QIODevice::ReadOnly) ? AudioConverter::getWAVEDataFrom(f.readAll()) : QByteArray();
    if (wav.isEmpty()) return;
    player_ = std::make_unique<platform::AudioPlayer>(wav);
    if (!player_->isValid()) return;
    player_->setVolume(1.0f);
    platform::AudioPlayer* made = player_.get();
    player_->setFinishedHandler(platform::guard(this, [this, made](bool) {
        if (player_.get() == made) audioPlayerDidFinishPlaying();
    }));
    player_->play();
    // Only the seconds timer is replaced. The countdown goes on from recordOrPlaySecond_, as left
    // by the recording or the previous playback.
    if (recordOrPlayTimer_) recordOrPlayTimer_->invalidate();
    recordOrPlayTimer_ = platform::Timer::schedule(kRecordOrPlayIntervalMs, true, platform::guard(this, [this] {
        recordOrPlayAudio();
    }));
    volImageView_->startAnimating();
    setStatus(kStatusPlaying);
}

void RecordAndSendViewController::audioPlayerDidFinishPlaying() {
    if (recordOrPlayTimer_) recordOrPlayTimer_->invalidate();
    setStatus(kStatusRecorded);
    stopScopeAnimation();
    playButton_->setImage(voiceImage("record_play_btn.png"));
    // The finished player is kept until the next playback, so its duration can refill the counter.
    recordOrPlaySecond_ = player_ ? int(player_->duration()) : 0;
    showTimeLabelBySecond(recordOrPlaySecond_);
}

// --- discard and send ---

void RecordAndSendViewController::recordRetake() {
    if (!isViewLoaded()) return;
    // Raised before anything else is reset, so that a conversion still in the pool no longer
    // matches when it reports back.
    ++generation_;
    recordOrPlaySecond_ = 0;
    isClickedSend_ = false;
    stopTimers();
    stopScopeAnimation();
    if (player_) player_->stop();
    if (recorder_) {
        // The discarded recording is not converted.
        recorder_->setFinishedHandler({});
        if (recorder_->isRecording()) recorder_->stop();
    }
    setStatus(kStatusIdle);
    showPlayButton(false);
    recordButton_->setImage(voiceImage("record_speak_btn.png"));
    recordButton_->setEnabled(true);
    toolbar_->setDisableSend(false);
    recordFlag_ = false;
    showTimeLabelBySecond(0);
    if (!recordName_.isEmpty()) {
        // Before conversion the recording is the WAV file; after, the AMR file.
        RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_));
        if (!recordName_.endsWith(QStringLiteral(".amr"))) {
            RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_, QStringLiteral("wav")));
            RecordBase::deleteFileAtPath(RecordBase::getPathByFileName(recordName_, QStringLiteral("amr")));
        }
    }
    // Cleared only now, because the paths above are built from it.
    recordName_.clear();
}

void RecordAndSendViewController::chatToolbarDidClickedType(UIChatToolbarBase*, int type) {
    if (type != UIChatToolbarButtonSend) return;
    if (recordName_.isEmpty()) {
        ShareMethods::showAlertBy(kNoRecordingText);
        return;
    }
    // Text and colour are taken at the click, before the branches below, so a send that waits for
    // its conversion has them stored already.
    textColor_ = toolbar_->textColor();
    GetData::data().setAudioOrPictureText(toolbar_->text());
    GetData::data().setAudioOrPictureColor(textColor_);
    if (isRecording()) {
        // Stopping converts the recording; the send follows the conversion.
        isClickedSend_ = true;
        // endRecording and not stopRecord, which would clear the flag just set and lose the send.
        endRecording();
        return;
    }
    if (!recordButton_->isEnabled()) {
        isClickedSend_ = true;  // converting now: sent when done
        return;
    }
    backPrevViewController();
}

void RecordAndSendViewController::backPrevViewController() {
    // In hand-back mode the screen neither sends nor pops itself; the callback receives the file
    // name and the rest is left to the opener.
    if (isSendAnnouncement_) {
        if (callback_) callback_(recordName_);
        return;
    }
    if (communicateType_ == Message::kCommunicateActivity) {
        GroupChatSeams::current().sendActivityMessage(toId_, Message::kContentVoice, toolbar_->text(), textColor_,
                                                      recordName_, communicateType_);
    } else if (const auto& send = ChatScreenServices::shared().sendMessage) {
        send(toId_, Message::kContentVoice, recordName_, communicateType_);
    }
    if (platform::NavigationController* nav = navigationController()) nav->popViewController(true);
}

// --- small helpers ---

void RecordAndSendViewController::stopTimers() {
    // Goes over the addresses of the members, so that reset empties the members themselves and not
    // copies.
    for (platform::TimerPtr* t : {&recordOrPlayTimer_, &updateMetersTimer_}) {
        if (*t) (*t)->invalidate();
        t->reset();
    }
}

void RecordAndSendViewController::setLevelImage(int level) {
    levelImageName_ = QStringLiteral("record_scope_%1.png").arg(level);
    // During playback the view only stores this picture, as the animation keeps the display; it
    // appears once the animation stops.
    if (volImageView_) volImageView_->setStillImage(voiceImage(levelImageName_));
}

void RecordAndSendViewController::stopScopeAnimation() {
    if (!volImageView_) return;
    volImageView_->stopAnimating();
    setLevelImage(0);
}

void RecordAndSendViewController::setStatus(const QString& text) {
    if (changeStatusLabel_) changeStatusLabel_->setText(text);
}

void RecordAndSendViewController::showPlayButton(bool show) {
    if (playButton_) playButton_->setVisible(show);
}

void RecordAndSendViewController::installComposer() {
    ChatToolbarComposers::shared().voice = [](const QString& text, const ChatToolbarComposers::Target& target,
                                              ChatToolbarComposers::Done done) -> platform::ViewController* {
        auto* screen = new RecordAndSendViewController;
        screen->setIsSendAnnouncement(true);
        screen->setToId(target.toId);
        screen->setCommunicateType(target.communicateType);
        // The view is not loaded yet, so the text waits in text_ until viewDidLoad fills the bar.
        screen->setText(text);
        // The callback is stored in the screen it refers to, so it holds a weak pointer. It reads
        // the text when called, handing back the edited description instead of the starting one.
        QPointer<RecordAndSendViewController> weak(screen);
        screen->setCallback([weak, done](const QString& name) {
            if (done) done(name, weak ? weak->text() : QString());
        });
        return screen;
    };
}
