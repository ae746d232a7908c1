// In-app calls: the negotiation with the peer over "api.phoneHandler.update_call_status" and the
// pushed "notify_call_status", the reports of the SIP core, the three one-second waits, the
// call-log records and the replays that keep the call-history conversation row current. The
// call screen follows through "postCallStateToUI". Main thread only; the SIP core is reached
// through CallEngine so that tests can script it.
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QWidget>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/RtData.h"
#include "FieldLimits.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "PNEnterInfo.h"
#include "ShareMethodsClient.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/Data/Velaro/Velaro.h"
#include "client/Linphone/CallEngine.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Base.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Reachability.h"
#include "foundation/UserDefaults.h"
#include "media/Audio.h"
#include "stores/CallLog.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kUpdateCallStatusRoute = QStringLiteral("api.phoneHandler.update_call_status");
const QString kCallStatusNotice = QStringLiteral("notify_call_status");
const QString kRegistrationUpdate = QStringLiteral("LinphoneRegistrationUpdate");
const QString kCallUpdate = QStringLiteral("LinphoneCallUpdate");
const QString kBackgroundedStatus = QStringLiteral("api_ios_backed");
constexpr int kInAppCall = 0;
constexpr int kDoNotDisturbCode = 405;
// The SIP states and registration states as the manager's notifications number them.
constexpr int kSipIncomingReceived = 1, kSipConnected = 6, kSipStreamsRunning = 7, kSipError = 12,
              kSipEnd = 13;
constexpr int kRegOk = 2, kRegFailed = 4;
// A SIP error this late in the connection wait means the peer never answered.
constexpr int kLateErrorFirstTick = 40, kLateErrorLastTick = 59;

// Identifies the session's observers of the SIP notifications.
int g_sipObserver;

// The SIP call of the current set-up: the one the invited peer rang this phone with, or the one
// this phone placed to the peer; 0 before either. The SIP core may hold other calls (a stranger
// turned away, one left ringing during a call): their reports are not this call's and change
// nothing, above all their End, which would otherwise end this call's state and hide its alert.
quintptr g_sipCall = 0;

quintptr callHandleOf(const QVariantMap& callUpdate) {
    return callUpdate.value(QStringLiteral("call")).value<quintptr>();
}

enum CallUiCode {
    kUiPlacing = 6, kUiPeerRegisterFailure = 21, kUiUnreachable = 22, kUiCalling = 23,
    kUiDoNotDisturb = 24, kUiPeerInBackground = 25, kUiNoAnswer = 26, kUiBusy = 27,
    kUiRefused = 28, kUiPeerHungUp = 30, kUiPeerPhoneCall = 32
};

void postUi(int code) {
    platform::NotificationCenter::defaultCenter().post(GetData::kPostCallStateToUI, QString::number(code));
}

PNEnterInfo enterOrNone(const std::shared_ptr<PNEnterInfo>& enter) { return enter ? *enter : PNEnterInfo(); }

void record(const QString& uid, int type, int seconds, bool isRead, const PNEnterInfo& enter) {
    GetData::data().saveCallLogIntoDBByUid(uid, type, kInAppCall, seconds, double(platform::nowMs()),
                                           isRead, QString(), enter);
}

void stopTimer(GetDataTimerPtr timer) {
    if (timer) timer->invalidate();
}

platform::NavigationController* rootNav() { return GetDataHooks::currentOne(&GetDataHooks::rootNavController)(); }

bool callScreenOnTop() {
    platform::NavigationController* nav = rootNav();
    return nav && GetDataNavigation::isKindOfClass(nav->topViewController(), GetData::kCallScreenClass);
}

void popCallScreenIfOnTop() {
    if (callScreenOnTop()) rootNav()->popViewController(true);
}

void dropIncomingAlert() {
    GetData& s = GetData::data();
    if (QPointer<QWidget> pop = s.callPopView()) {
        if (auto* alert = qobject_cast<AlertView_Base*>(pop.data())) alert->hide();
        else pop->hide();
    }
    s.setCallPopView(nullptr);
}

// The session hears the core for as long as the core lives (until the after-call delay or the
// sign-out ends it), whoever started it: registrations, and calls (a stranger's ringing outside
// a set-up is turned away there).
void listenToSipCore(GetData& session) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(&g_sipObserver);
    center.addObserver(&g_sipObserver, kRegistrationUpdate,
                       [&session](const platform::Notification& n) { session.registerStatus(n.userInfo); });
    center.addObserver(&g_sipObserver, kCallUpdate,
                       [&session](const platform::Notification& n) { session.callUpdateEvent(n.userInfo); });
}

QVariantMap replayOf(const QString& peer) {
    return {{QStringLiteral("my_uid"), GetData::data().myUid()},
            {QStringLiteral("opt_uid"), peer},
            {QStringLiteral("time"), double(platform::nowMs())}};
}

}  // namespace

QString GetData::callStatusText(int status) {
    static const char* const kTexts[] = {
        "sip_call_registering", "sip_call_registered", "sip_call_register_failure", "api_call_invite",
        "api_call_accept",      "api_call_reject",     "api_call_auto_reject",      "api_call_busy",
        "api_call_cancel",      "api_call_end",        "api_call_timeout",          "system_phone_calling"};
    if (status < 1 || status > 12) return QString();
    return QString::fromLatin1(kTexts[status - 1]);
}

void GetData::updateMyCallStatusToServerBy(int status, const QString& toUid,
                                           const std::shared_ptr<PNEnterInfo>& enterInfo,
                                           std::function<void()> answered) {
    const QString text = callStatusText(status);
    const PNEnterInfo enter = enterOrNone(enterInfo);
    switch (status) {
    // The user's own refusal is no missed call; one refused without asking him is.
    case 6: record(toUid, CallLog::kTypeUserRefused, 0, true, enter); break;
    case 7: record(toUid, CallLog::kTypeMissedAutoRefused, 0, false, enter); break;
    case 8:
        record(toUid, 8, 0, false, enter);
        setIsMeBusy(true);
        break;
    case 9: record(toUid, 6, 0, true, enter); break;
    case 10: record(toUid, callerIsMe() ? 1 : 2, callSecond(), true, enter); break;
    case 11: record(toUid, 9, 0, true, enter); break;
    case 12: record(toUid, 14, callSecond(), callSecond() > 0, enter); break;
    default: break;
    }

    QVariantMap params{{QStringLiteral("my_uid"), myUid()}, {QStringLiteral("opt_uid"), toUid}};
    if (!text.isEmpty()) params.insert(QStringLiteral("status"), text);
    if (enterInfo && toUid != myUid() && enterInfo->enterType() != 0) {
        params.insert(QStringLiteral("enter_id"), enterInfo->enterId());
        params.insert(QStringLiteral("enter_name"), enterInfo->enterName());
        params.insert(QStringLiteral("enter_type"), enterInfo->enterType());
    }
    // Every status is a request the server answers; `answered` runs on its one answer,
    // whatever it is (a refusal, no reply in time, no link), so a screen waiting on it never
    // waits for good.
    request(kUpdateCallStatusRoute, params, RequestOptions{}, [this, status, toUid, answered](const RequestAnswer& answer) {
        if (answered) answered();
        // The peer's answer to an invitation; a reply that comes after its call ended (or to an
        // earlier call) changes nothing.
        if (status != 4 || !answer.body.isValid()) return;
        if (!isBeginCall() || callUid() != toUid || !callerIsMe()) return;
        if (answer.code() == kDoNotDisturbCode) {
            postUi(kUiDoNotDisturb);
            record(toUid, CallLog::kTypePeerDoNotDisturb, 0, true, enterOrNone(PNEnterInfo::getUserChatEnterInfo()));
            return;
        }
        const QVariantMap data = answer.reply().value(QStringLiteral("data")).toMap();
        if (answer.ok() && PNDictionary::stringForKey(data, QStringLiteral("status")) == kBackgroundedStatus) {
            stopTimer(inviteCallTimer());
            stopTimer(connectCallTimer());
            setConnectCallSecond(0);
            setConnectCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] { connectCall(); }));
            postUi(kUiPeerInBackground);
        }
    });
}

void GetData::callWithUid(const QString& uid, bool callerIsMe,
                          const std::shared_ptr<PNEnterInfo>& enterInfo) {
    if (uid.isEmpty()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("拨打Pellion电话失败，请稍后再试"));
        return;
    }
    if (uid == myUid()) {
        AlertView_Alert::alertWithTitle(QString(), QStringLiteral("不能给自己打电话"));
        return;
    }
    const PNEnterInfo enter = enterOrNone(enterInfo);
    if (!GetDataHooks::current().canContactForOrgNoDisturb(uid, enter)) return;
    if (callerIsMe && isSystemPhoneCalling()) {
        ShareMethodsClient::showAlertBy(QStringLiteral("您正在进行系统通话，请通话结束后再试！"));
        return;
    }
    // Without a SIP host the call can reach nobody: say so and send nothing.
    if (sip_host().isEmpty()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), QStringLiteral("拨打Pellion电话失败，请稍后再试"));
        return;
    }
    const auto begin = [this, uid, callerIsMe, enterInfo] {
        if (callerIsMe && platform::Reachability::shared().isReachableViaWWAN())
            ShareMethodsClient::showAlertBy(QStringLiteral("您当前处于2G/3G/4G状态，拨打Pellion电话会耗费较多流量"));
        setIsOneUserRegister(false);
        setIsBeginCall(true);
        g_sipCall = 0;
        setCallUid(uid);
        setCallerIsMe(callerIsMe);
        setCallSecond(0);
        // A core still running from the last call stays running.
        stopTimer(afterCallTimer());

        if (callerIsMe) {
            GetDataHooks::current().openCallScreen(false);
            PNEnterInfo::setUserChatEnterInfo(enterInfo);
            updateMyCallStatusToServerBy(4, uid, enterInfo);
            setInviteCallSecond(0);
            stopTimer(inviteCallTimer());
            setInviteCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] { inviteCall(); }));
            postUi(kUiCalling);
        } else {
            // The callee waits for the caller's SIP call as long as a caller waits for its
            // connection. A caller gone by then (it gave up, ended, or was never there) leaves
            // no set-up behind that would answer every later invitation busy.
            setInviteCallSecond(0);
            stopTimer(inviteCallTimer());
            setInviteCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] {
                setInviteCallSecond(inviteCallSecond() + 1);
                if (inviteCallSecond() < kConnectWaitTicks) return;
                stopTimer(inviteCallTimer());
                if (isBeginCall() && !this->callerIsMe() && !g_sipCall) callEnd();
            }));
        }

        CallEngine& engine = CallEngine::current();
        const QString hash = platform::Keychain::shared().valueOr(kPasswordSecret);
        listenToSipCore(*this);
        if (engine.isReady()) {
            // The running core (started at the sign-in, or kept from the last call) may hold
            // another user's account (a sign-out and sign-in since): it is brought in line
            // first. Registered, it counts at once; still registering (or tried again after a
            // failure), it counts when the registrar answers (registerStatus).
            engine.syncAccount(myUid(), sip_host(), int(sip_port()), hash);
            if (engine.isRegistered()) {
                setIsOneUserRegister(true);
                updateMyCallStatusToServerBy(2, uid, nullptr);
            }
        } else {
            engine.start(myUid(), sip_host(), int(sip_port()), hash);
        }

        if (callerIsMe) {
            platform::UserDefaults::standard().setBool(true, kHandleCalledKey);
            const QVariantMap replay = replayOf(uid);
            platform::runOnMainAfter(kCallHistoryReplayMs, [this, replay] { recordCallogHandle(replay); });
        }
    };
    // A machine without a capture device still calls: the SIP core sends a file's sound in place
    // of the voice. The caller is told; a callee still gets the request, to answer or refuse.
    if (!platform::AudioDevices::hasInput()) {
        if (callerIsMe) ShareMethodsClient::showAlertBy(QStringLiteral("没有找到麦克风，通话中对方听不到您说话"));
        begin();
        return;
    }
    ShareMethodsClient::checkMicrophonePermission([begin](int granted) {
        if (granted) begin();
    });
}

void GetData::doSomethingAfterGetCallStatus(const QString& status, const QString& optUid,
                                            const PNEnterInfo& enterInfo) {
    if (optUid.isEmpty() || optUid == myUid()) return;
    const bool invite = status == QLatin1String("api_call_invite");
    // Only the party of the current call speaks for it: a late status of an earlier call (or
    // one from anybody else) must not end or change this one.
    if (!invite && optUid != callUid()) {
        qCInfo(lcGetData) << "call status from someone not in the call ignored";
        return;
    }
    // The entry context is the peer's text: a name past its bound is dropped, not shown.
    PNEnterInfo bounded = enterInfo;
    if (bounded.enterName().size() > FieldLimits::kEnterName) bounded.setEnterName(QString());
    auto enter = std::make_shared<PNEnterInfo>(bounded);
    if (bounded.enterType() != 0) PNEnterInfo::setUserChatEnterInfo(enter);

    if (invite) {
        if (isBeginCall()) {
            updateMyCallStatusToServerBy(8, optUid, enter);
        } else if (isSystemPhoneCalling()) {
            // The invitation names the peer of the report.
            setCallUid(optUid);
            setCallSecond(0);
            updateMyCallStatusToServerBy(12, optUid, enter);
        } else {
            callWithUid(optUid, false, enter);
        }
        return;
    }
    if (status == QLatin1String("sip_call_registered")) {
        if (!isBeginCall() || isMeBusy() || isCalling() || isSystemPhoneCalling()) return;
        if (!isOneUserRegister()) setIsOneUserRegister(true);
        else if (callerIsMe()) {
            stopTimer(inviteCallTimer());
            stopTimer(connectCallTimer());
            setConnectCallSecond(0);
            setConnectCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] { connectCall(); }));
            CallEngine::current().call(callUid());
            postUi(kUiPlacing);
        }
        return;
    }

    if (!callScreenOnTop()) callEnd();
    if (status == QLatin1String("sip_call_register_failure")) {
        postUi(kUiPeerRegisterFailure);
    } else if (status == QLatin1String("api_call_busy")) {
        postUi(kUiBusy);
        record(optUid, 7, 0, true, bounded);
    } else if (status == QLatin1String("api_call_reject")) {
        postUi(kUiRefused);
        record(optUid, CallLog::kTypePeerRefused, 0, true, bounded);
    } else if (status == QLatin1String("api_call_auto_reject")) {
        postUi(kUiUnreachable);
        record(optUid, 11, 0, true, bounded);
    } else if (status == QLatin1String("api_call_cancel")) {
        record(optUid, 5, 0, false, bounded);
    } else if (status == QLatin1String("api_call_end")) {
        postUi(kUiPeerHungUp);
        record(optUid, callerIsMe() ? 1 : 2, callSecond(), true, bounded);
    } else if (status == QLatin1String("api_call_timeout")) {
        record(optUid, 10, 0, false, bounded);
    } else if (status == QLatin1String("system_phone_calling")) {
        postUi(kUiPeerPhoneCall);
        record(optUid, 13, callSecond(), true, bounded);
        CallEngine& engine = CallEngine::current();
        if (!isCalling() && engine.hasCurrentCall()) engine.terminateCurrentCall();
    }
}

void GetData::registerStatus(const QVariantMap& userInfo) {
    if (!userInfo.contains(QStringLiteral("cfg"))) return;
    const int state = userInfo.value(QStringLiteral("state")).toInt();
    if (state == kRegOk) {
        if (isCalling() || !isBeginCall()) return;
        updateMyCallStatusToServerBy(2, callUid(), nullptr);
        if (!isOneUserRegister()) {
            setIsOneUserRegister(true);
        } else if (callerIsMe()) {
            stopTimer(inviteCallTimer());
            stopTimer(connectCallTimer());
            setConnectCallSecond(0);
            setConnectCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] { connectCall(); }));
            CallEngine::current().call(callUid());
            postUi(kUiPlacing);
        }
    } else if (state == kRegFailed) {
        if (isBeginCall()) updateMyCallStatusToServerBy(3, callUid(), nullptr);
    }
}

void GetData::callUpdateEvent(const QVariantMap& userInfo) {
    const int state = userInfo.value(QStringLiteral("state")).toInt();
    qCInfo(lcGetData) << "call state:" << state;
    const quintptr call = callHandleOf(userInfo);
    if (state != kSipIncomingReceived) {
        // The caller's call is the one it placed to the peer; it is known by its first report.
        if (!g_sipCall && isBeginCall() && callerIsMe() &&
            CallEngine::current().remoteUserOf(userInfo) == callUid())
            g_sipCall = call;
        if (call != g_sipCall) {
            qCInfo(lcGetData) << "state of a SIP call that is not this call ignored";
            return;
        }
    }
    switch (state) {
    case kSipIncomingReceived: {
        if (isCalling() || isMeBusy() || isSystemPhoneCalling()) return;
        CallEngine& engine = CallEngine::current();
        // Only the peer this phone agreed to answer may ring it; anybody else who reaches the
        // SIP account is turned away as busy, unannounced.
        if (!isBeginCall() || engine.remoteUserOf(userInfo) != callUid()) {
            engine.declineBusy(userInfo);
            return;
        }
        g_sipCall = call;
        // The callee's wait for this call is over; the call's own end ends it from here.
        if (!callerIsMe()) stopTimer(inviteCallTimer());
        popCallScreenIfOnTop();
        dropIncomingAlert();
        std::shared_ptr<CD_User_Protocol> row = CD_FriendGroupUserManager::getFriendGroupUserByUid(callUid());
        if (!row) row = CD_UserManager::getUserByUid(callUid());
        if (row) {
            const std::shared_ptr<CD_User> person = row->user();
            showIncomingCallAlertFor({{QStringLiteral("uid"), callUid()},
                                      {QStringLiteral("thumbnail_avatar_url"),
                                       person ? person->thumbnail_avatar_url() : QString()},
                                      {QStringLiteral("nickname"), row->displayName()}});
        } else {
            getUserInfoFromServerBy(callUid(), QStringLiteral("receiveCall"));
        }
        postUi(state);
        return;
    }
    case kSipConnected:
    case kSipStreamsRunning:
        stopTimer(connectCallTimer());
        setIsCalling(true);
        postUi(state);
        return;
    case kSipError: {
        setIsOneUserRegister(false);
        setIsBeginCall(false);
        setIsMeBusy(false);
        setIsCalling(false);
        const GetDataTimerPtr wait = connectCallTimer();
        if (wait && wait->isValid() && connectCallSecond() >= kLateErrorFirstTick &&
            connectCallSecond() <= kLateErrorLastTick) {
            wait->invalidate();
            postUi(kUiNoAnswer);
        } else {
            ShareMethodsClient::showAlertBy(QStringLiteral("发生错误！请重试！"));
            popCallScreenIfOnTop();
        }
        break;
    }
    case kSipEnd: break;
    default: postUi(state); return;
    }
    // The End steps (also after an error); this call is over.
    g_sipCall = 0;
    setIsOneUserRegister(false);
    setIsBeginCall(false);
    setIsMeBusy(false);
    setIsCalling(false);
    dropIncomingAlert();
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.boolForKey(kHandleCalledKey)) {
        const QVariantMap replay = replayOf(callUid());
        platform::runOnMainAfter(kCallHistoryReplayMs, [this, replay] { recordCallog(replay); });
    }
    defaults.setBool(false, kHandleCalledKey);
    postUi(state);
}

void GetData::showIncomingCallAlertFor(const QVariantMap& caller) {
    // Only while that caller's SIP call still rings unanswered: a look-up answered after the
    // call ended (or after another began) shows nothing.
    if (!g_sipCall || !isBeginCall() || isCalling() || callerIsMe() ||
        PNDictionary::stringForKey(caller, QStringLiteral("uid")) != callUid() || callPopView())
        return;
    setCallPopView(GetDataHooks::current().showIncomingCallAlert(caller));
    if (platform::NavigationController* nav = rootNav()) {
        if (QWidget* focus = nav->view()->focusWidget()) focus->clearFocus();
    }
}

void GetData::inviteCall() {
    setInviteCallSecond(inviteCallSecond() + 1);
    if (inviteCallSecond() < kInviteWaitTicks) return;
    stopTimer(inviteCallTimer());
    postUi(kUiUnreachable);
    record(callUid(), 11, 0, true, enterOrNone(PNEnterInfo::getUserChatEnterInfo()));
}

void GetData::connectCall() {
    setConnectCallSecond(connectCallSecond() + 1);
    if (connectCallSecond() < kConnectWaitTicks) return;
    stopTimer(connectCallTimer());
    postUi(kUiNoAnswer);
}

void GetData::unRegisterSip() {
    setAfterCallSecond(afterCallSecond() + 1);
    if (afterCallSecond() < kAfterCallTicks) return;
    stopTimer(afterCallTimer());
    CallEngine::current().destroy();
    platform::NotificationCenter::defaultCenter().removeObserver(&g_sipObserver);
}

void GetData::callEnd() {
    setIsOneUserRegister(false);
    setIsBeginCall(false);
    setIsMeBusy(false);
    setIsCalling(false);
    dropIncomingAlert();
    stopTimer(inviteCallTimer());
    stopTimer(connectCallTimer());
    stopTimer(afterCallTimer());
    setAfterCallSecond(0);
    setAfterCallTimer(platform::Timer::schedule(kCallTickMs, true, [this] { unRegisterSip(); }));
}

void GetData::haveSystemPhone() {
    if (!isBeginCall()) return;
    updateMyCallStatusToServerBy(12, callUid(), PNEnterInfo::getUserChatEnterInfo());
    callEnd();
}

void GetData::recordCallog(const QVariantMap& dict) { DistributeNotice::distributeOnlineNotice(dict, kCallStatusNotice); }

void GetData::recordCallogHandle(const QVariantMap& dict) {
    DistributeNotice::distributeHandleNotice(dict, kCallStatusNotice);
}

void GetData::prepareCalls() {
    if (sip_host().isEmpty() || myUid().isEmpty()) return;
    const QString uid = myUid();
    CallEngine::preload([this, uid](CallEngine& engine) {
        // The user signed out (or another signed in) while the module loaded: not his core.
        if (myUid() != uid || sip_host().isEmpty() ||
            platform::UserDefaults::standard().boolForKey(QStringLiteral("k_is_logout")))
            return;
        listenToSipCore(*this);
        const QString hash = platform::Keychain::shared().valueOr(kPasswordSecret);
        if (engine.isReady()) engine.syncAccount(uid, sip_host(), int(sip_port()), hash);
        else engine.start(uid, sip_host(), int(sip_port()), hash);
    });
}

void GetData::removeCallAccount() {
    stopTimer(afterCallTimer());
    // The SIP stack's file holds the account of the last call, of this run or an earlier one:
    // the stack is loaded to clear it even when no call was made since the start.
    CallEngine* engine = CallEngine::currentIfLoaded();
    if (!engine && QFileInfo::exists(platform::Paths::documents() + QLatin1Char('/') +
                                     QLatin1String(CallEngine::kConfigFileName)))
        engine = &CallEngine::current();
    if (engine) {
        engine->clearAccount();
        if (engine->isReady()) engine->destroy();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(&g_sipObserver);
}
