/*
 * Runs the screen of one call from connecting to its end, driven by the number codes that arrive
 * as kPostCallStateToUI notifications. _onReceiveCallState() turns a code into a status text, a
 * sound or a way out, and playAudioWithPath() also ends the engine's call when the sound announces
 * a failure. The screen closes in one of two ways: back() waits and then calls realBack(), or the
 * end of a failure sound starts leaveTimer_. Both test leaving_, so the screen is popped once.
 * acceptCall_ has to be set before viewDidLoad(), which reads it.
 */
#include "features/Call/PellionCall_VC.h"

#include <algorithm>

#include <QtCore/QFile>
#include <tuple>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/Linphone/CallEngine.h"
#include "foundation/PNIconCodes.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/UICommonButton.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "media/Audio.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

Q_LOGGING_CATEGORY(lcCallScreen, "pellion.call.screen")

namespace {

// These are the base names of the .wav files under resources/sounds and also the keys by which
// playAudioWithPath() decides what a sound does to the call, so a renamed constant needs its file
// renamed too.
const QString kCallScreenBusy = QStringLiteral("busy");
const QString kCallScreenCantConnect = QStringLiteral("cantconnect");
const QString kCallScreenNoDisturbing = QStringLiteral("noDisturbing");
const QString kCallScreenBackground = QStringLiteral("iOSBackground");
const QString kCallScreenNobodyAnswer = QStringLiteral("nobodyAnswer");
const QString kCallScreenBeConnecting = QStringLiteral("isBeConnecting");
const QString kCallScreenWaiting = QStringLiteral("iOSWaiting");

const QString& kCallScreenMuteGlyph = PNIconCodes::E81D;
const QString& kCallScreenMutedGlyph = PNIconCodes::E805;
const QString& kCallScreenSpeakerGlyph = PNIconCodes::E84D;
const QString& kCallScreenSpeakerOnGlyph = PNIconCodes::E88A;

// Reported through updateMyCallStatusToServerBy(): cancel for a hang-up before the talk, end for
// one during it, timeout when nobody answered.
constexpr int kCallScreenStatusCancel = 9, kCallScreenStatusEnd = 10, kCallScreenStatusTimeout = 11;

// Drawn at kToggleSide, the same side the layout gives the two toggle buttons.
QPixmap callScreenGlyph(const QString& code) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, PNColor::c()->pn_common(),
                                                             PellionCall_VC::kToggleSide));
}

QLabel* callScreenLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    // Keeps a name that looks like HTML from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_middle());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

PellionCall_VC::PellionCall_VC(QObject* parent) : BaseViewController(parent) {}

PellionCall_VC::~PellionCall_VC() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The timers stay null until they are first scheduled. This also covers a screen that is
    // deleted without viewDidDisappear() having seen it popped.
    for (const platform::TimerPtr& t : {connectedTimer_, beConnectingTimer_, realBackTimer_})
        if (t) t->invalidate();
    stopPlayer();
}

// 3725 seconds give 01:02:05. Two digits are a minimum, so 100 hours or more simply take a third.
QString PellionCall_VC::talkTimeText(int seconds) {
    return QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void PellionCall_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("Pellion电话"));
    // With neither a back button nor the pop gesture, the user leaves through the hang-up button,
    // which ends the engine's call on the way out.
    detachLeftBackButton();
    setPopInteractive(false);
    // A user set beforehand is kept. Otherwise the peer is looked up by the session's callUid(),
    // and that uid serves as the name if no record is found.
    if (!user_) user_ = GetData::getUserInfoFromDBBy(GetData::data().callUid());

    QWidget* root = view();
    avatarView_ = new PNAvatarViewEx(root);
    avatarView_->resize(108, 100);
    avatarView_->setUser(user_);
    avatarView_->setEnabled(false);
    nameLbl_ = callScreenLabel(root, user_ ? user_->displayName() : GetData::data().callUid());
    statusLbl_ = callScreenLabel(root, QStringLiteral("正在连接..."));
    connectedTimeLbl_ = callScreenLabel(root, QString());
    connectedTimeLbl_->hide();
    muteLbl_ = callScreenLabel(root, QStringLiteral("静音"));
    speakerLbl_ = callScreenLabel(root, QStringLiteral("免提"));

    hangUpBtn_ = UICommonButton::buildCommonButtonWithTitle(QStringLiteral("结束通话"));
    hangUpBtn_->setParent(root);
    muteBtn_ = new platform::Button(root);
    muteBtn_->setImage(callScreenGlyph(kCallScreenMuteGlyph));
    muteBtn_->setImage(callScreenGlyph(kCallScreenMutedGlyph), platform::ControlStateFlag::Selected);
    speakerphoneBtn_ = new platform::Button(root);
    speakerphoneBtn_->setImage(callScreenGlyph(kCallScreenSpeakerGlyph));
    speakerphoneBtn_->setImage(callScreenGlyph(kCallScreenSpeakerOnGlyph), platform::ControlStateFlag::Selected);
    hangUpBtn_->onTouchUpInside(platform::guard(this, [this] { _handleKkkAction(); }));
    muteBtn_->onTouchUpInside(platform::guard(this, [this] { _handleMuteAction(); }));
    speakerphoneBtn_->onTouchUpInside(platform::guard(this, [this] { _handleSpeakerphoneAction(); }));

    // Opening.
    connectedSecond_ = 0;
    // Stays false until code 6 or 25 arrives; a hang-up before that reports nothing.
    isNeedSendCancel_ = false;
    isCallRunning_ = false;
    CallEngine::current().setSpeakerEnabled(false);
    doChangeDefaultRoute_ = 0;
    applyAudioRoute();
    // Observing starts before the call is accepted below, so codes posted while accepting reach
    // the screen. The counters and flags are reset before that, or they would wipe out what such a
    // code had set.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<QObject*>(this), GetData::kPostCallStateToUI, platform::guard(this, [this](const platform::Notification& n) {
            _onReceiveCallState(n.object.toString().toInt());
        }));
    if (acceptCall_) {
        CallEngine& engine = CallEngine::current();
        engine.acceptIncomingCall();
    }
    viewDidLayoutSubviews();
}

void PellionCall_VC::viewDidLayoutSubviews() {
    // The controls do not exist until viewDidLoad() has built them.
    if (!hangUpBtn_) return;
    const int w = view()->width();
    const int h = view()->height();
    avatarView_->move((w - 108) / 2, 24);
    // adjustSize() respects the maximum width, so a long name is held to w - 40 and still centred.
    nameLbl_->setMaximumWidth(w - 40);
    nameLbl_->adjustSize();
    nameLbl_->move((w - nameLbl_->width()) / 2, avatarView_->geometry().bottom() + 1 + 10);
    statusLbl_->setGeometry(0, nameLbl_->geometry().bottom() + 1 + 10, w, 30);
    connectedTimeLbl_->setGeometry(0, statusLbl_->geometry().bottom() + 1 + 10, w, 30);

    const int buttonWidth = w - int(2 * UICommonButton::kHorizontalInset);
    hangUpBtn_->setGeometry(int(UICommonButton::kHorizontalInset), h - 20 - int(UICommonButton::kHeight),
                            buttonWidth, int(UICommonButton::kHeight));
    // From here the layout goes upwards from the hang-up button: the labels end 15 above it and
    // the toggles 5 above the labels. For a width of 400 their centres lie at 120 and 280.
    const int labelBottom = hangUpBtn_->y() - 15;
    for (auto [label, button, share] : {std::tuple{muteLbl_, muteBtn_, 0.3}, std::tuple{speakerLbl_, speakerphoneBtn_, 0.7}}) {
        label->adjustSize();
        const int cx = int(w * share);
        label->move(cx - label->width() / 2, labelBottom - label->height());
        button->setGeometry(cx - int(kToggleSide) / 2, label->y() - 5 - int(kToggleSide), int(kToggleSide),
                            int(kToggleSide));
    }
}

void PellionCall_VC::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Happens when the screen is merely covered as well as when it is popped, so the loudspeaker
    // does not stay on behind another screen.
    CallEngine::current().setSpeakerEnabled(false);
    doChangeDefaultRoute_ = 0;
    applyAudioRoute();
}

// Once popped the screen hears no more codes and plays nothing, even before it is deleted.
void PellionCall_VC::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    platform::NavigationController* nav = navigationController();
    // Still in the stack means covered, not popped: the codes, the talk time and the sounds have
    // to go on.
    if (nav && nav->viewControllers().contains(this)) return;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    for (const platform::TimerPtr& t : {connectedTimer_, beConnectingTimer_})
        if (t) t->invalidate();
    stopPlayer();
}

QString PellionCall_VC::nameText() const { return nameLbl_ ? nameLbl_->text() : QString(); }
QString PellionCall_VC::statusText() const { return statusLbl_ ? statusLbl_->text() : QString(); }
QString PellionCall_VC::connectedTimeText() const { return connectedTimeLbl_ ? connectedTimeLbl_->text() : QString(); }
bool PellionCall_VC::connectedTimeShown() const { return connectedTimeLbl_ && !connectedTimeLbl_->isHidden(); }
bool PellionCall_VC::isPlaying() const { return player_ && player_->isPlaying(); }

// Notes the time too, because audioPlayerDidFinishPlaying() measures from it how long a failure
// text has been readable.
void PellionCall_VC::setStatus(const QString& text) {
    if (statusLbl_) statusLbl_->setText(text);
    statusShownAtMs_ = platform::nowMs();
}

void PellionCall_VC::_onReceiveCallState(int code) {
    // The connecting sound waits for kBeConnectingDelayMs, and a repeated 23 starts the wait
    // again.
    if (code == 23) {
        setStatus(QStringLiteral("正在接通..."));
        if (beConnectingTimer_) beConnectingTimer_->invalidate();
        beConnectingTimer_ = platform::Timer::schedule(kBeConnectingDelayMs, false, platform::guard(this, [this] {
            playBeConnectingAudio();
        }));
        qCInfo(lcCallScreen) << "call" << statusText();
        return;
    }
    // Any other code, even one the switch ignores, cancels a connecting sound that is still
    // waiting, so it cannot start over a later state. One that is already playing is not stopped
    // here.
    if (beConnectingTimer_) beConnectingTimer_->invalidate();
    GetData& session = GetData::data();
    switch (code) {
    case 6:
        setStatus(QStringLiteral("呼叫中..."));
        stopPlayer();
        // From now on a hang-up before the talk starts has to report a cancel.
        isNeedSendCancel_ = true;
        break;
    case 7:
        setStatus(QStringLiteral("通话中..."));
        if (isCallRunning_) break;  // Connected and StreamsRunning may repeat: one talk timer
        isCallRunning_ = true;
        connectedTimeLbl_->show();
        connectedTimeLbl_->setText(talkTimeText(connectedSecond_));
        {
            // The label already shows 00:00:00; the first tick comes kTalkTickMs later.
            connectedTimer_ = platform::Timer::schedule(kTalkTickMs, true, platform::guard(this, [this] {
                showTimeLabelBySecond();
            }));
        }
        break;
    case 21:
    case 22:
        setStatus(QStringLiteral("无法接通对方!"));
        // This sound ends the call and closes the screen once it is over, as do those for codes
        // 24, 26, 27 and 28.
        playAudioWithPath(kCallScreenCantConnect);
        break;
    case 24:
        setStatus(QStringLiteral("对方设为免打扰状态!"));
        playAudioWithPath(kCallScreenNoDisturbing);
        break;
    case 25:
        setStatus(QStringLiteral("请耐心等待..."));
        // The engine's call ends here but the session's does not: the background sound is followed
        // by the waiting loop, and a hang-up still reports a cancel.
        isNeedSendCancel_ = true;
        playAudioWithPath(kCallScreenBackground);
        break;
    case 26:
        setStatus(QStringLiteral("对方无应答!"));
        // playAudioWithPath() reports the timeout, so a hang-up during the sound must not add a
        // cancel.
        isNeedSendCancel_ = false;
        playAudioWithPath(kCallScreenNobodyAnswer);
        break;
    case 27:
        setStatus(QStringLiteral("对方正在通话中!"));
        playAudioWithPath(kCallScreenBusy);
        break;
    case 28:
        setStatus(QStringLiteral("对方拒绝接听!"));
        // The peer has already refused, so a hang-up during the sound has nothing to cancel.
        isNeedSendCancel_ = false;
        playAudioWithPath(kCallScreenBusy);
        break;
    case 30:
        setStatus(QStringLiteral("通话结束!"));
        // The length is handed over now, before the delayed realBack() calls callEnd().
        session.setCallSecond(connectedSecond_);
        back();
        break;
    case 32:
        setStatus(QStringLiteral("对方有系统电话接入，通话中断！"));
        session.setCallSecond(connectedSecond_);
        back();
        break;
    default: break;
    }
    qCInfo(lcCallScreen) << "call" << statusText();
}

void PellionCall_VC::stopPlayer() {
    if (!player_) return;
    // Cleared before stop(), so that a stopped sound cannot be taken for one that ended, which
    // could restart the loop or close the screen.
    player_->setFinishedHandler({});
    player_->stop();
    player_.reset();
}

// A desktop has no receiver: the route wish is kept with the SIP manager's loudspeaker flag.
void PellionCall_VC::applyAudioRoute() {}

void PellionCall_VC::playAudioWithPath(const QString& name) {
    stopPlayer();
    nowPath_ = name;
    applyAudioRoute();
    QByteArray wav;
    QFile file(platform::Paths::resources() + QStringLiteral("/sounds/%1.wav").arg(name));
    if (file.open(QIODevice::ReadOnly)) wav = file.readAll();
    player_ = std::make_unique<platform::AudioPlayer>(wav);
    player_->setVolume(1.0f);

    // The connecting and waiting sounds leave the call alone and nothing follows their end. The
    // others first end the engine's call, and all of those but the background sound also end the
    // session's.
    playerHasDelegate_ = name != kCallScreenBeConnecting && name != kCallScreenWaiting;
    if (playerHasDelegate_) {
        CallEngine& engine = CallEngine::current();
        if (engine.hasCurrentCall()) engine.terminateCurrentCall();
        GetData& session = GetData::data();
        if (name != kCallScreenBackground) session.callEnd();
        if (name == kCallScreenNobodyAnswer)
            session.updateMyCallStatusToServerBy(kCallScreenStatusTimeout, session.callUid(), PNEnterInfo::getUserChatEnterInfo());
    }
    const bool loop = name == kCallScreenWaiting;
    player_->setFinishedHandler(platform::guard(this, [this, loop](bool ok) {
        // The waiting sound is started again at each end, until stopPlayer() removes this handler.
        if (loop) {
            if (player_) player_->play();
            return;
        }
        audioPlayerDidFinishPlaying(ok);
    }));
    // A sound that cannot play (no file, no speaker) ends at once, so the screen still closes.
    if (!player_->play()) {
        platform::runOnMain(platform::guard(this, [this] {
            // Tested when the task runs, since a newer sound may by then have replaced the one
            // that failed.
            if (!isPlaying()) audioPlayerDidFinishPlaying(false);
        }));
    }
}

void PellionCall_VC::playBeConnectingAudio() { playAudioWithPath(kCallScreenBeConnecting); }

void PellionCall_VC::audioPlayerDidFinishPlaying(bool) {
    // After the connecting or waiting sound the screen stays open until another code or a hang-up.
    if (!playerHasDelegate_) return;
    if (nowPath_ == kCallScreenBackground) {
        playAudioWithPath(kCallScreenWaiting);
        return;
    }
    // A second report of the end must not restart the wait or pop the screen twice.
    if (leaving_ || (leaveTimer_ && leaveTimer_->isValid())) return;
    // The sound is short (or could not play at all): what went wrong stays readable for a while.
    const qint64 left = std::max<qint64>(0, statusShownAtMs_ + kFailureStatusMs - platform::nowMs());
    leaveTimer_ = platform::Timer::schedule(left, false, platform::guard(this, [this] {
        if (leaving_) return;
        // Pops without realBack(), because playAudioWithPath() has already called callEnd() for
        // the sounds that get this far.
        leaving_ = true;
        BaseViewController::back();
    }));
}

void PellionCall_VC::showTimeLabelBySecond() {
    // Counts ticks instead of reading a clock; this count is also the length given to
    // setCallSecond().
    ++connectedSecond_;
    connectedTimeLbl_->setText(talkTimeText(connectedSecond_));
}

void PellionCall_VC::_handleKkkAction() {
    if (beConnectingTimer_) beConnectingTimer_->invalidate();
    stopPlayer();
    CallEngine& engine = CallEngine::current();
    if (engine.isReady()) {
        if (engine.hasCurrentCall()) engine.terminateCurrentCall();
    } else {
        qCWarning(lcSip) << "Cannot trigger hangup button: Linphone core not ready";
    }
    // A second press would report the status twice while back() is waiting.
    hangUpBtn_->setEnabled(false);
    setStatus(QStringLiteral("通话结束"));
    GetData& session = GetData::data();
    // The talk is tested first, because isNeedSendCancel_ stays set when code 7 follows code 6:
    // such a call reports the end and not also a cancel. With neither flag set, no status is sent.
    if (isCallRunning_) {
        session.setCallSecond(connectedSecond_);
        session.updateMyCallStatusToServerBy(kCallScreenStatusEnd, session.callUid(), PNEnterInfo::getUserChatEnterInfo());
    } else if (isNeedSendCancel_) {
        session.updateMyCallStatusToServerBy(kCallScreenStatusCancel, session.callUid(), PNEnterInfo::getUserChatEnterInfo());
    }
    back();
}

void PellionCall_VC::_handleMuteAction() {
    // The button's selected state is the only record of the mute here, so it is flipped first and
    // then passed to the engine.
    muteBtn_->setSelected(!muteBtn_->isSelected());
    CallEngine::current().setMicrophoneMuted(muteBtn_->isSelected());
}

void PellionCall_VC::_handleSpeakerphoneAction() {
    speakerphoneBtn_->setSelected(!speakerphoneBtn_->isSelected());
    // The wish follows the button and the engine follows the wish; leaving the screen sets it back
    // to 0.
    doChangeDefaultRoute_ = speakerphoneBtn_->isSelected() ? 1 : 0;
    CallEngine::current().setSpeakerEnabled(doChangeDefaultRoute_ == 1);
    applyAudioRoute();
}

void PellionCall_VC::back() {
    if (connectedTimer_) connectedTimer_->invalidate();
    // A hang-up and an end code can both arrive here; the pending timer keeps its time and the
    // later request is dropped.
    if (realBackTimer_ && realBackTimer_->isValid()) return;
    realBackTimer_ = platform::Timer::schedule(kRealBackDelayMs, false, platform::guard(this, [this] {
        realBack();
    }));
}

void PellionCall_VC::realBack() {
    // leaveTimer_ may already have popped the screen; a second pop would take away the one
    // beneath.
    if (leaving_) return;
    leaving_ = true;
    GetData::data().callEnd();
    BaseViewController::back();
}
