// Keeping the push link alive: the check that pings, reconnects or logs in again, the
// reconnection that resumes the session, the checks while the link is down by accident (1 s
// after the drop, then backing off to every 3 s; a full login at most every 60 s),
// and the push link's connect, disconnect and time-out reports. Everything runs on the main
// thread; waits are platform timers, so a check never blocks a thread.
#include <QtCore/QLoggingCategory>

#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "stores/CoreDataModelManagerBase.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kLinkRegisterScreenClass = QStringLiteral("Register_TVC");
const QString kLinkGrabbedKey = QStringLiteral("grabLoginByOther");
const QString kLinkLogoutRoute = QStringLiteral("api.userHandler.logout_by_ios");

}  // namespace

void GetData::ensureSocketStatus() {
    const QString name =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("username")).value_or(QString());
    ensureSocketStatus(name, platform::Keychain::shared().valueOr(kPasswordSecret));
}

void GetData::ensureSocketStatus(const QString& userName, const QString& pwd) {
    platform::runOnMainOrNow([this, userName, pwd] { startLinkCheck(userName, pwd); });
}

bool GetData::linkCheckShouldRun() const {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    const platform::ViewController* top = nav ? nav->topViewController() : nullptr;
    const bool repaired = serverIsRepaired();
    if (GetDataNavigation::isExactlyClass(top, GetDataNavigation::kLoginScreenClass))
        return repaired;
    if (GetDataNavigation::isExactlyClass(top, kLinkRegisterScreenClass) || isLogin_ing())
        return repaired;
    if (isVerifying()) return repaired;
    return !platform::UserDefaults::standard().boolForKey(kLinkGrabbedKey) || repaired;
}

void GetData::startLinkCheck(const QString& userName, const QString& pwd) {
    // Not while a logout's deletions are pending: the store would be opened again on the files
    // about to be deleted, and what it takes in (the notices put aside) would go with them.
    if (const QString uid = myUid(); !uid.isEmpty() && !pendingLogoutDeletion_)
        CoreDataModelManagerBase::setupStoreForUid(uid);
    if (!linkCheckShouldRun()) {
        platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
        const platform::ViewController* top = nav ? nav->topViewController() : nullptr;
        if (platform::UserDefaults::standard().boolForKey(kLinkGrabbedKey) &&
            !GetDataNavigation::isKindOfClass(top, GetDataNavigation::kLoginScreenClass))
            GetDataNavigation::popToViewControllerAscendingByClass(
                nav, GetDataNavigation::kLoginScreenClass, true);
        return;
    }
    // A check already under way answers for this one too: two at once would reconnect twice.
    if (linkCheckRunning_) return;
    linkCheckRunning_ = true;
    setIsVerifying(true);
    alertWithDeviceTokenErrorWithShowAlert(false, [this, userName, pwd](int answer) {
        if (answer == 2) {
            finishLinkCheck();
            setIsLogin_ing(false);
            ensureSocketStatus(userName, pwd);
            return;
        }
        runLinkCheck(userName, pwd);
    });
}

void GetData::finishLinkCheck() {
    linkCheckRunning_ = false;
    setIsVerifying(false);
}

void GetData::runLinkCheck(const QString& userName, const QString& pwd) {
    const double left = accessTokenLiveTime() - platform::nowSeconds();
    if (socketServerHost().isEmpty() || accessTokenLiveTime() == 0 ||
        left < double(kTokenRenewSeconds)) {
        qCInfo(lcGetData).noquote() << QStringLiteral("需要重新登录");
        finishLinkCheck();
        reloginWithUsername(userName, pwd);
        return;
    }
    const std::shared_ptr<Velaro> velaro = velaroInstance();
    if (velaro && velaro->getSocketStatus() == Velaro::Open) {
        velaro->sendPing();
        const std::weak_ptr<Velaro> pinged = velaro;
        platform::runOnMainAfter(kPongWaitMs, [this, pinged, userName, pwd] {
            const std::shared_ptr<Velaro> v = pinged.lock();
            if (v && v == velaroInstance() && v->lastPongTime() > v->lastPingTime()) {
                qCInfo(lcGetData).noquote() << QStringLiteral("连接正常");
                finishLinkCheck();
                return;
            }
            qCInfo(lcGetData).noquote() << QStringLiteral("需要重新连接");
            finishLinkCheck();
            reconnectServerWithNormalName(userName, pwd);
        });
        return;
    }
    qCInfo(lcGetData).noquote() << QStringLiteral("需要重新连接");
    finishLinkCheck();
    reconnectServerWithNormalName(userName, pwd);
}

void GetData::reconnectServerWithNormalName(const QString& userName, const QString& pwd) {
    platform::runOnMainOrNow([this, userName, pwd] {
        // A login under way, as a typed one is from its reply on: a request a screen sends
        // while the link opens (the restored home tabs at a launch) must not start a second
        // connection, which would cut this one off and send the app through a full login too.
        // The chain clears it where it ends (finishHomeStep) or fails (loginFailed, or here
        // before the login it falls back on).
        setIsLogin_ing(true);
        std::shared_ptr<Velaro> velaro = velaroInstance();
        if (!velaro) {
            velaro = newVelaroInstance();
            setVelaroInstance(velaro);
        }
        const std::weak_ptr<Velaro> opened = velaro;
        velaro->connectToHost(socketServerHost(), int(socketServerPort()),
                              [this, opened, userName, pwd](const QVariant&) {
            const std::shared_ptr<Velaro> v = opened.lock();
            if (!v || v->getSocketStatus() != Velaro::Open) {
                setIsLogin_ing(false);
                const qint64 now = platform::nowMs();
                if (linkDown_ && now - lastReloginFallbackMs_ < kReloadIntervalMs) {
                    // The server is still away: the next short check tries the socket again.
                    qCInfo(lcGetData).noquote() << QStringLiteral("Socket连接失败，稍后重试");
                    return;
                }
                lastReloginFallbackMs_ = now;
                qCInfo(lcGetData).noquote() << QStringLiteral("Socket连接失败，走登录流程");
                reloginWithUsername(userName, pwd);
                return;
            }
            entryHandlerWithUserName(userName, pwd, [this, userName, pwd](const QString& result) {
                if (result.toInt() == 0) {
                    qCInfo(lcGetData).noquote() << QStringLiteral("重新连接失败，走登录流程");
                    setIsLogin_ing(false);
                    reloginWithUsername(userName, pwd);
                    return;
                }
                qCInfo(lcGetData).noquote() << QStringLiteral("连接成功");
                getUserDetail([this](const QVariant&) {
                    platform::runOnMainOrNow([this] {
                        GetDataHooks::current().reloadOpenChat();
                        loginFlow(6);
                    });
                });
            });
        });
    });
}

void GetData::disconnectVelaro(GetDataCallback callback) {
    setIsUserDisconnent(true);
    if (const std::shared_ptr<Velaro> velaro = velaroInstance())
        velaro->disconnectWithCallback(std::move(callback));
    else if (callback)
        callback(QVariant());
}

void GetData::VelaroDidConnect(Velaro*) {
    setIsUserDisconnent(false);
    setIsLogoutFailed(false);
    reconnectDelayMs_ = kReconnectFirstDelayMs;
    if (const GetDataTimerPtr timer = reloadTimer()) {
        timer->invalidate();
        setReloadTimer(nullptr);
    }
    setLinkDown(false);
}

void GetData::setLinkDown(bool down) {
    if (linkDown_ == down) return;
    linkDown_ = down;
    platform::runOnMainOrNow([] { platform::NotificationCenter::defaultCenter().post(kPostLinkStateChanged); });
}

void GetData::scheduleReconnectCheck() {
    const qint64 delay = reconnectDelayMs_;
    reconnectDelayMs_ = std::min(delay * 2, kReconnectMaxDelayMs);
    setReloadTimer(platform::Timer::schedule(delay, false, [this] {
        // The next check is set before this one runs: a link that opens meanwhile stops it.
        scheduleReconnectCheck();
        ensureSocketStatus();
    }));
}

void GetData::VelaroDidDisconnect(Velaro* velaro, const std::optional<VelaroError>&) {
    // A client that has since been replaced says nothing about the session's link.
    const std::shared_ptr<Velaro> current = velaroInstance();
    if (current && current.get() != velaro) return;
    if (isUserDisconnent()) return;
    if (!reloadTimer()) {
        lastReloginFallbackMs_ = platform::nowMs();
        scheduleReconnectCheck();
    }
    setLinkDown(true);
    setIsLogin_ing(false);
}

void GetData::linkRequestTimedOut(const QString& route) {
    const GetDataHooks hooks = GetDataHooks::current();
    if (route == Velaro::kConnectRoute) hooks.showAlertBy(QStringLiteral("登录超时!"));
    if (route == kLinkLogoutRoute) {
        hooks.showAlertBy(QStringLiteral("登出超时!"));
        platform::runOnMainOrNow([this] {
            if (const GetDataPanelPtr panel = loadingLogoutView()) panel->setHidden(true);
        });
    }
    platform::runOnMainOrNow([this] {
        loadingView()->setHidden(true);
        _handleHideLoadingView();
    });
}
