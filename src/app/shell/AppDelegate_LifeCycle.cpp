// The life cycle of the app: background and foreground, termination, the tap on a
// notification, the reachability and phone-call watches, URLs handed to the app, the console
// log.
#include <QtCore/QLoggingCategory>

#include "foundation/Guard.h"
#include "foundation/Keychain.h"
#include "shell/AppDelegate.h"
#include "foundation/ChatHandlerHooks.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/HeldRows.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNServerHelper.h"
#include "uikit/AlertView_Base.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Reachability.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "telephony/SystemCallMonitor.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

Q_LOGGING_CATEGORY(lcAppLifeCycle, "pellion.app")

namespace {

const QString kHomeScreenClass = QStringLiteral("HomeViewController");
const QString kCallScreenClass = QStringLiteral("PellionCall_VC");
// Screens that want to know the app came back while they were on top.
const QStringList kScreensToldOfReturn = {
    QStringLiteral("ChatViewController"), QStringLiteral("OrganizationChat_VC"),
    QStringLiteral("UserChat_VC"), QStringLiteral("RecordAndSendViewController"),
    QStringLiteral("SendPictureViewController")};

// Entry types whose entry id is an organisation (organisation, activity and the two
// organisation-like entries), and the qun's.
bool lifeCycleIsOrgLikeEntry(int type) { return type == 3 || type == 4 || type == 9 || type == 13; }
constexpr int kLifeCycleQunEntry = 2;

bool topIsExactly(platform::NavigationController* nav, const QString& className) {
    if (!nav || !nav->topViewController()) return false;
    const QString name = QString::fromLatin1(nav->topViewController()->metaObject()->className());
    return name == className || name.endsWith(QStringLiteral("::") + className);
}

}  // namespace

// --- Background, foreground, termination ---

void AppDelegate::willResignActive(platform::Application&) {
    GetData& session = GetData::data();
    if (!session.isSystemPhoneCalling()) return;
    if (platform::NavigationController* nav = rootNavController()) {
        if (GetDataNavigation::isKindOfClass(nav->topViewController(), kCallScreenClass)) {
            nav->popViewController(true);
        }
    }
    if (QPointer<QWidget> pop = session.callPopView()) {
        if (auto* alert = qobject_cast<AlertView_Base*>(pop.data())) {
            alert->hide();
        } else {
            pop->hide();
        }
        session.setCallPopView(nullptr);
    }
}

void AppDelegate::didEnterBackground(platform::Application& app) {
    // Milliseconds since 1970, as a floating-point number.
    platform::UserDefaults::standard().setDouble(double(platform::nowMs()),
                                                 QStringLiteral("enterBackgroundTime"));
    platform::NotificationCenter::defaultCenter().post(kPostWillEnterBackground,
                                                       QVariant::fromValue<QObject*>(&app));
    // A desktop program is not suspended in the background: the push link stays open.
}

void AppDelegate::willEnterForeground(platform::Application& app) {
    app.setBadgeNumber(0);
    platform::NotificationCenter::defaultCenter().post(kPostWillEnterForeground,
                                                       QVariant::fromValue<QObject*>(&app));
    if (platform::NavigationController* nav = rootNavController()) {
        for (const QString& name : kScreensToldOfReturn) {
            if (GetDataNavigation::isKindOfClass(nav->topViewController(), name)) {
                fromBackground_ = true;
                break;
            }
        }
    }
    VelaroHooks::current().ensureSocketStatus();
    checkSystemPhone();
}

void AppDelegate::willTerminate(platform::Application&) {
    GetData::data().setDownContactListFlag(2);
    // What a full disk kept back gets its last chance here; a loss is told before the app goes.
    HeldRows::writeAll(HeldRows::Moment::Quit);
    platform::Keychain::synchronizeShared();
    platform::store::ObjectStore::saveAndCleanUp();
}

// --- Notifications ---

void AppDelegate::didReceiveRemoteNotification(platform::Application& app,
                                               const QVariantMap& payload) {
    // Only a tap brings the app to the front through the inactive state.
    if (app.state() == platform::ApplicationState::Inactive) handleRemoteMsg(payload);
}

void AppDelegate::didReceiveLocalNotification(platform::Application&,
                                              const platform::LocalNotification& n) {
    if (n.userInfo.contains(QStringLiteral("aps"))) handleRemoteMsg(n.userInfo);
}

void AppDelegate::handleRemoteMsg(const QVariantMap& payload) {
    const QVariantMap aps = payload.value(QStringLiteral("aps")).toMap();
    if (aps.isEmpty()) return;
    const QVariantMap alert = aps.value(QStringLiteral("alert")).toMap();
    if (alert.isEmpty()) return;
    const QVariantMap action = alert.value(QStringLiteral("action")).toMap();
    if (action.isEmpty()) return;
    handleRemoteAction(action);
}

void AppDelegate::handleRemoteAction(const QVariantMap& action) {
    const QString type = action.value(QStringLiteral("type")).toString();
    GetDataNavigation::popToViewControllerAscendingByClass(rootNavController(), kHomeScreenClass,
                                                           false);
    if (type.isEmpty() || !isHomeViewController()) return;
    // After the current event, so that the pop has finished before a screen is pushed.
    platform::runOnMain(platform::guard(this, [this, type, action] {
        const ChatHandlerHooks chat = ChatHandlerHooks::current();
        const QString id = action.value(QStringLiteral("id")).toString();
        if (type == QLatin1String("systemMsg")) {
            chat.gotoNoticeListVC();
        } else if (type == QLatin1String("phoneMsg")) {
            chat.gotoCallRecordListVC();
        } else if (type == QLatin1String("o2oMsg")) {
            handleRemoteO2OMsg(action);
        } else if (id.isEmpty()) {
            return;
        } else if (type == QLatin1String("orgMsg")) {
            chat.gotoOrgChatVC(id);
        } else if (type == QLatin1String("orgNotice")) {
            chat.gotoAnnChatVC(id);
        } else if (type == QLatin1String("qunMsg")) {
            chat.gotoQunChatVC(id);
        } else if (type == QLatin1String("activityMsg")) {
            chat.gotoActivityChatVC(id);
        }
        // "kickUser", "tagGroupMsg" and unknown types open nothing.
    }));
}

void AppDelegate::handleRemoteO2OMsg(const QVariantMap& action) {
    const QString uid = action.value(QStringLiteral("id")).toString();
    if (uid.isEmpty()) return;
    std::shared_ptr<CD_User_Protocol> person = CD_UserManager::getUserByUid(uid);
    if (!person) return;
    const int type = action.value(QStringLiteral("enter_type")).toInt();
    const QString entry = action.value(QStringLiteral("enter_id")).toString();
    if (lifeCycleIsOrgLikeEntry(type)) {
        if (auto member = CD_OrganizationUserManager::getOrganizationUserByUid(uid, entry)) person = member;
    } else if (type == kLifeCycleQunEntry) {
        if (auto member = CD_QunUserManager::getQunUserByUid(uid, entry)) person = member;
    }
    ChatHandlerHooks::current().GoUserChatWithUser(person, type, entry);
}

// --- Reachability watch ---

void AppDelegate::startNotificationNetwork() {
    // The system's network-status backend (plugins asking the system bus) is not needed to paint
    // the first screen: the launch reads the network once that has painted, or when asked first.
    networkRead_ = false;
    if (window_) {
        window_->afterFirstPaint(platform::guard(this, [this] {
            readNetworkAtLaunch();
        }));
    } else {
        readNetworkAtLaunch();
    }
    if (watchingNetwork_) return;
    watchingNetwork_ = true;
    connect(&platform::Reachability::shared(), &platform::Reachability::statusChanged, this,
            [this] { reachabilityChanged(); });
}

void AppDelegate::readNetworkAtLaunch() {
    if (networkRead_) return;
    networkRead_ = true;
    isValidNetwork_ = PNServerReachability::isReachable();
    platform::Reachability::shared().startWatching();
}

bool AppDelegate::isValidNetwork() {
    readNetworkAtLaunch();
    return isValidNetwork_;
}

void AppDelegate::reachabilityChanged() {
    networkRead_ = true;  // a change is a newer reading than the launch's
    const int status = PNServerReachability::currentReachabilityStatus();
    if (status == 0) {
        isValidNetwork_ = false;
        platform::runOnMain([] { GetDataHooks::current().notifyBottomWithText(kNoNetworkText); });
        return;
    }
    if (status == 1) {
        platform::runOnMain([] { GetDataHooks::current().notifyBottomWithText(kMobileNetworkText); });
    }
    isValidNetwork_ = true;
    if (isRepeatNetChange_) return;  // a check is already waiting
    isRepeatNetChange_ = true;
    platform::runOnMainAfter(kNetChangeDebounceMs, platform::guard(this, [this] {
        isRepeatNetChange_ = false;
        // Only while the session has no bootstrap configuration yet.
        if (GetData::data().changePwdPhoneNum().isEmpty()) downloadBootstrap();
    }));
}

// --- System-call watch ---

void AppDelegate::checkSystemPhone() {
    GetData::data().setIsSystemPhoneCalling(false);
    callCenter_ = std::make_unique<platform::SystemCallMonitor>();
    if (callCenter_->hasCurrentCalls()) GetData::data().setIsSystemPhoneCalling(true);
    // Made here, checked on the main thread.
    const auto popCallScreen = platform::guard(this, [this] { popCallScreenIfOnTop(); });
    callCenter_->setCallEventHandler([popCallScreen](platform::SystemCallMonitor::CallState state) {
        using State = platform::SystemCallMonitor::CallState;
        GetData& session = GetData::data();
        switch (state) {
        case State::Disconnected:
        case State::Connected:
            session.setIsSystemPhoneCalling(state == State::Connected);
            platform::runOnMainOrNow(popCallScreen);
            break;
        case State::Incoming:
        case State::Dialing:
            session.setIsSystemPhoneCalling(true);
            // An in-app call being set up or held gives way to the phone call.
            session.haveSystemPhone();
            break;
        }
    });
}

void AppDelegate::popCallScreenIfOnTop() {
    platform::NavigationController* nav = rootNavController();
    // Exactly the call screen, not a screen derived from it.
    if (nav && topIsExactly(nav, kCallScreenClass)) nav->popViewController(true);
}

// --- URLs handed to the app ---

bool AppDelegate::openURL(platform::Application&, const QUrl& url, const QString& sourceApplication) {
    // The sharing and payment apps whose hand-backs the phone app answers do not exist on the
    // desktop: every URL is taken and nothing is done with it.
    qCInfo(lcAppLifeCycle) << "URL handed to the app, nothing to do; scheme" << url.scheme();
    return true;
}

// --- Console log ---

QString AppDelegate::loggingPath() const { return platform::Log::filePath(); }

void AppDelegate::startLog() { platform::Log::install(); }

void AppDelegate::finishLog() {}

bool AppDelegate::deleteLogFile() {
    finishLog();
    const bool removed = platform::Log::clear();
    startLog();
    return removed;
}
