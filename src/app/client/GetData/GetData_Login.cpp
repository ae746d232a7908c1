// The login chain: from the bootstrap configuration to the online statuses, one step after
// another, each step starting when the one before called back (the user's detail and the
// contacts, which need nothing of each other, go out together). A step that fails tells the
// user, hides the loading panel and clears isLogin_ing itself, and the chain ends there.
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtWidgets/QLineEdit>

#include <memory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "foundation/ShareMethodsCore.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "PNServerHelper.h"
#include "foundation/RtData.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "stores/StorageSession.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using PNDictionary::integerForKey;
using PNDictionary::stringForKey;

namespace {

const QString kRegisterScreenClass = QStringLiteral("Register_TVC");
const QString kProfileSetupScreenClass = QStringLiteral("NewRgisterUserSettingViewController");
const QString kWelcomeIcon = QStringLiteral("notice_pic.png");

// Whether the top screen is one of these classes itself (a subclass does not count).
bool topScreenIsExactly(const QStringList& classNames) {
    platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
    if (!nav) return false;
    const platform::ViewController* top = nav->topViewController();
    for (const QString& name : classNames)
        if (GetDataNavigation::isExactlyClass(top, name)) return true;
    return false;
}

QString configuredAppVersion() {
    QString version = GetDataHooks::current().getConfigureVersionValue();
    return version.isNull() ? QStringLiteral("") : version;
}

QString knownDeviceToken() {
    QString token = GetDataHooks::current().deviceToken();
    if (token.isEmpty())
        token = platform::UserDefaults::standard().stringForKey(QStringLiteral("kMyDeviceToken"))
                    .value_or(QString());
    return token.isNull() ? QStringLiteral("") : token;
}

QString loginStepName(int step) {
    static const char* const names[] = {
        "downloadBBConfigure", "dispatchIOSServer", "loginSafe",
        "connectToHost",       "entryHandlerWithUserName", "getUserDetail",
        "getAllContactsList",  "getPushBox",          "getOnlineUserList"};
    return step >= 0 && step < 9 ? QLatin1String(names[step]) : QLatin1String("");
}

// The welcome row keeps the time it was first written for the user on this device: the
// databases go at a logout, and a row written anew at the next login would read "现在" and
// stand above every conversation.
double welcomeTimeFor(const QString& uid) {
    const double now = double(platform::nowMs());
    if (uid.isEmpty() || !platform::Paths::isSafeId(uid)) return now;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString key = GetData::userScopedKey(uid, QStringLiteral("kWelcomeRowTime"));
    if (const double first = defaults.doubleForKey(key); first > 0) return first;
    defaults.setDouble(now, key);
    return now;
}

void insertWelcomeRow(const QString& uid) {
    const double nowMs = welcomeTimeFor(uid);
    MessageModel_New model;
    model.mid = 0;
    model.image_url = kWelcomeIcon;
    model.title = QStringLiteral("通知");
    model.content = QStringLiteral("欢迎使用Pellion");
    model.type = 1;
    model.time = nowMs;
    model.isread = 1;
    model.opt_id = QStringLiteral("000");
    model.reserved = QStringLiteral("");
    model.categoryId = categoryValue(ConversationCategory::NoticeList);
    model.unreadCount = 0;
    // The notices a logout put aside are back in the store by now: the row shows the newest.
    const QList<CD_NoticeManager::NoticePtr> kept = CD_NoticeManager::getAllNotice();
    const bool keptAny = !kept.isEmpty() && kept.first();
    if (keptAny && kept.first()->time() > model.time) {
        model.content = kept.first()->content();
        model.time = kept.first()->time();
    }
    // Without its list row the welcome notice could never be opened.
    if (!MessageManage_New::insertModel(model) || keptAny) return;
    CD_NoticeManager::saveWithId(QString(), QString(), QString(), QStringLiteral("欢迎使用Pellion"),
                                 QStringLiteral("发消息、图片、语音和文件，查看组织公告"), kWelcomeIcon, false,
                                 QString(), 1, nowMs, QString(), QString());
}

}  // namespace

const QStringList& GetData::featureSwitchKeys() {
    static const QStringList keys{QStringLiteral("kEnabledHobbyInterest"),
                                  QStringLiteral("kEnabledWalletAbout"),
                                  QStringLiteral("kEnabledZeltaVoice")};
    return keys;
}

bool GetData::featureVersionMatches(const QString& key, const QString& version) {
    const QStringList keyParts = key.split(QLatin1Char('_'));
    const QStringList versionParts = version.split(QLatin1Char('.'));
    if (key.isEmpty() || keyParts.size() > versionParts.size()) return false;
    for (qsizetype i = 0; i < keyParts.size(); ++i) {
        bool okKey = false, okVersion = false;
        const qint64 a = keyParts[i].toLongLong(&okKey);
        const qint64 b = versionParts[i].toLongLong(&okVersion);
        if (!okKey || !okVersion || a != b) return false;
    }
    return true;
}

void GetData::loginWithUsername(const QString& userName, const QString& password,
                                QLineEdit* passwordField, bool registerLogin) {
    if (userName.isEmpty() || password.isEmpty()) return;
    QPointer<QLineEdit> field(passwordField);
    platform::runOnMainOrNow([this, userName, password, field, registerLogin] {
        const bool showProgress = topScreenIsExactly(
            {GetDataNavigation::kLoginScreenClass, kRegisterScreenClass});
        if (showProgress) {
            const GetDataPanelPtr panel = loadingView();
            panel->setHidden(false);
            panel->setText(kLoggingInText);
            panel->addToWindow();
        }
        setLogin_username(userName);
        setLogin_encryUserName(ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), userName));
        setLogin_is_reg(registerLogin);
        setLogin_pwd(password);
        setLogin_pw_text(field);
        alertWithDeviceTokenErrorWithShowAlert(showProgress, [this, showProgress](int answer) {
            if (answer == 2) {
                loginWithUsername(login_username(), login_pwd(), login_pw_text(), login_is_reg());
                return;
            }
            // A login of the session's own (the link check's, while the user reads or types in
            // a chat) runs behind the screens: waiting for a server that is away must not cover
            // them.
            if (showProgress) loadingView()->setHidden(false);
            loginFlow(0);
        });
    });
}

void GetData::reloginWithUsername(const QString& userName, const QString& password, QLineEdit*,
                                  bool) {
    loginWithUsername(userName, password, nullptr, false);
}

void GetData::alertWithDeviceTokenErrorWithShowAlert(bool, std::function<void(int)> callback) {
    // The desktop receives no push device token: a known one is used, otherwise the login
    // goes on at once with an empty one (there is nothing to wait for).
    const int answer = knownDeviceToken().isEmpty() ? 1 : 0;
    if (callback) callback(answer);
}

void GetData::loginFailed(const QString& alert) {
    platform::runOnMainOrNow([this, alert] {
        loadingView()->setHidden(true);
        setIsLogin_ing(false);
        _handleHideLoadingView();
        if (!alert.isEmpty()) GetDataHooks::current().showAlertBy(alert);
    });
}

void GetData::loginFlow(int step, GetDataCallback callback) {
    // Every step's answer goes to the main thread before the next step reads the session.
    auto next = [this, step, callback](const QVariant&) {
        platform::runOnMainOrNow([this, step, callback] {
            qCInfo(lcGetData) << loginStepName(step);
            if (callback) callback(QVariant());
            loginFlow(step + 1);
        });
    };
    switch (step) {
    case 0:
        runPendingLogoutDeletion();
        downloadBBConfigure(next);
        break;
    case 1:
        dispatchIOSServer(login_username(), next);
        break;
    case 2:
        loginSafe(login_encryUserName(), login_pwd(), login_pw_text(), next);
        break;
    case 3:
        platform::runOnMainOrNow([this, next] {
            const std::shared_ptr<Velaro> velaro = velaroInstance();
            if (!velaro) {
                loginFailed(kNetFailText);
                return;
            }
            velaro->connectToHost(socketServerHost(), int(socketServerPort()),
                                  [this, next](const QVariant& opened) {
                                      if (opened.toInt() == 1) next(QVariant());
                                      else loginFailed(kNetFailText);
                                  });
        });
        break;
    case 4:
        entryHandlerWithUserName(login_username(), login_pwd(), [next](const QString& result) {
            if (result.toInt() == 1) next(QVariant());
        });
        break;
    case 5: {
        // The user's detail and the contacts ask nothing of each other: both go out at once,
        // each answer is taken by its own request's callback, and the chain goes on once both
        // have come (a failed contact download ends the login itself and never comes).
        auto outstanding = std::make_shared<int>(2);
        auto joined = [this, callback, outstanding](const QVariant&) {
            platform::runOnMainOrNow([this, callback, outstanding] {
                if (--*outstanding != 0) return;
                qCInfo(lcGetData) << loginStepName(5) << loginStepName(6);
                if (callback) callback(QVariant());
                loginFlow(7);
            });
        };
        getUserDetail(joined);
        getAllContactsList(joined);
        break;
    }
    case 6:
        getAllContactsList(next);
        break;
    case 7:
        platform::runOnMainOrNow([this, callback] {
            if (!login_is_reg()) {
                finishHomeStep(callback);
                return;
            }
            setIsLogined(true);
            loadingView()->setHidden(true);
            setIsLogin_ing(false);
            GetDataHooks::current().pushRegisterProfile(
                login_username(), [this, callback] {
                    platform::runOnMainOrNow([this, callback] { finishHomeStep(callback); });
                });
        });
        break;
    case 8:
        platform::runOnMainOrNow([this, callback] {
            const GetDataHooks hooks = GetDataHooks::current();
            if (hooks.isInBackground())
                PNNotificationCenter::postNotificationInMainName(
                    QStringLiteral("postWillEnterBackground"));
            platform::UserDefaults::standard().setBool(false, QStringLiteral("k_is_logout"));
            getOnlineUserList([this, callback](const QVariant&) {
                qCInfo(lcGetData) << loginStepName(8);
                if (callback) callback(QVariant());
                GetDataHooks::current().clearDiscoverTag();
                sendCrashLogToServer();
                // The push box (or the conversation fetch) was taken into the store before
                // this step began and the statuses have just arrived: the list reloads now,
                // with both, rather than after a guessed wait.
                PNNotificationCenter::postNotificationInMainName(
                    QStringLiteral("kNotificationConversationReload"));
                // Signed in and on his screens: the SIP stack loads now, not at his first call.
                prepareCalls();
            });
        });
        break;
    default:
        break;
    }
}

void GetData::finishHomeStep(GetDataCallback callback) {
    if (callback) callback(QVariant());
    setIsLogined(true);
    loadingView()->setHidden(true);
    setIsLogin_ing(false);
    const GetDataHooks hooks = GetDataHooks::current();
    if (CD_FriendGroupManager::getAllFriendGroups().isEmpty() ||
        topScreenIsExactly({GetDataNavigation::kLoginScreenClass, kRegisterScreenClass,
                            kProfileSetupScreenClass})) {
        hooks.gotoMainVC();
    }
    const QString tag = platform::UserDefaults::standard()
                            .stringForKey(QStringLiteral("sync_tag") + myUid())
                            .value_or(QString());
    auto toFinalStep = [this](const QVariant&) {
        platform::runOnMainOrNow([this] {
            qCInfo(lcGetData) << loginStepName(7);
            loginFlow(8);
        });
    };
    // The push box's activity rows, and the unread counts a logout kept for them, are only
    // taken for activities the store holds: after a logout it holds none, so they come first.
    GetDataHooks::current().restoreActivities([this, tag, toFinalStep] {
        platform::runOnMainOrNow([this, tag, toFinalStep] {
            if (!tag.isEmpty()) getPushBox(login_username(), login_is_reg(), toFinalStep);
            else getConversationMsg(toFinalStep);
        });
    });
}

void GetData::loginSafe(const QString& encryUserName, const QString& pwd,
                        QLineEdit* passwordField, GetDataCallback callback) {
    const QVariantMap body{
        {QStringLiteral("username"), encryUserName.isNull() ? QStringLiteral("") : encryUserName},
        {QStringLiteral("password"), pwd},
        {QStringLiteral("device_token"), knownDeviceToken()},
        {QStringLiteral("device_type"), 2},
        {QStringLiteral("sockettype"), QStringLiteral("ws")},
    };
    QPointer<QLineEdit> field(passwordField);
    Velaro::requestWithHttp(loginServerHost(), int(loginServerPort()), kLoginSafeRoute, body,
                            [this, field, callback](const QVariant& reply) {
                                platform::runOnMain([this, field, callback, reply] {
                                    handleLoginSafeReply(reply, field, callback);
                                });
                            });
}

void GetData::handleLoginSafeReply(const QVariant& reply, QLineEdit* passwordField,
                                   GetDataCallback callback) {
    const GetDataHooks hooks = GetDataHooks::current();
    if (reply.typeId() != QMetaType::QVariantMap) {
        // Never the body: it carries the credentials.
        qCWarning(lcGetData).noquote()
            << QStringLiteral("login failed: route %1, host %2, port %3")
                   .arg(kLoginSafeRoute, loginServerHost())
                   .arg(loginServerPort());
        loginFailed(QString());
        hooks.notifyBottomWithText(kNetFailText);
        return;
    }
    const QVariantMap body = reply.toMap();
    const QVariantMap data = body.value(QStringLiteral("data")).toMap();
    const RtData result = RtData::dataWithServerData(body);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    setIsLogin_ing(true);

    if (result.code() == RtData::kSuccessCode) {
        const QString uid = stringForKey(data, QStringLiteral("uid"));
        // The uid names the user's store files: one that cannot be a file name (or none at
        // all) ends the login before anything of the session is replaced.
        if (!StorageSession::isUsableUid(uid)) {
            qCWarning(lcGetData) << "login refused: the server's user id is not usable";
            loginFailed(kBadUidText);
            return;
        }
        // Only a successful login moves the session to its API host.
        const QString httpHost = stringForKey(data, QStringLiteral("http_host"));
        const QVariant httpPort = data.value(QStringLiteral("http_port"));
        setStrHttpHost(httpHost);
        setStrHttpPort(httpPort.isValid() ? httpPort.toString() : QString());
        defaults.setObject(data.contains(QStringLiteral("http_host")) ? QVariant(httpHost)
                                                                      : QVariant(),
                           QStringLiteral("k_api_http_host"));
        defaults.setObject(httpPort, QStringLiteral("k_api_http_port"));

        setVelaroInstance(nullptr);
        setSip_host(stringForKey(data, QStringLiteral("sip_host")));
        defaults.setObject(sip_host(), QStringLiteral("k_sip_host"));
        setSip_port(integerForKey(data, QStringLiteral("sip_port")));
        defaults.setInteger(sip_port(), QStringLiteral("k_sip_port"));
        setMyUid(uid);
        defaults.setObject(uid, QStringLiteral("k_my_uid"));
        setStrHttpToken(stringForKey(data, QStringLiteral("access_token")));
        platform::Keychain::shared().setValue(kTokenSecret, strHttpToken());
        defaults.removeObjectForKey(kTokenSecret);
        const qint64 ttlSeconds = integerForKey(data, QStringLiteral("access_token_ttl")) / 1000;
        setAccessTokenLiveTime(platform::nowSeconds() + double(ttlSeconds));
        defaults.setInteger(qint64(accessTokenLiveTime()), QStringLiteral("k_api_http_token_time"));
        setSocketServerHost(stringForKey(data, QStringLiteral("host")));
        defaults.setObject(socketServerHost(), QStringLiteral("k_api_socket_host"));
        setSocketServerPort(integerForKey(data, QStringLiteral("port")));
        defaults.setInteger(socketServerPort(), QStringLiteral("k_api_socket_port"));
        const QString footKey = QStringLiteral("MyFootIsValid") + uid;
        if (!defaults.contains(footKey)) defaults.setObject(QStringLiteral("0"), footKey);
        defaults.synchronize();
        setVelaroInstance(newVelaroInstance());
        if (callback) callback(data);
        return;
    }

    QString alert;
    switch (result.code()) {
    case 601:
        alert = QStringLiteral("用户名不存在!");
        break;
    case 602:
        alert = QStringLiteral("密码错误!");
        break;
    case 60201:
        alert = QStringLiteral("输入密码错误次数过多，请稍候再试!");
        break;
    case 802:
        alert = QStringLiteral("用户不存在");
        break;
    default:
        alert = stringForKey(body, QStringLiteral("error_string"));
        break;
    }
    if (result.code() == 602 || result.code() == 60201) {
        GetDataNavigation::popToViewControllerAscendingByClass(
            hooks.rootNavController(), GetDataNavigation::kLoginScreenClass, true);
    }
    if (passwordField) passwordField->setText(QStringLiteral(""));
    loginFailed(alert);
}

void GetData::entryHandlerWithUserName(const QString& userName, const QString& pwd,
                                       std::function<void(const QString&)> callback) {
    const QString version = configuredAppVersion();
    const QVariantMap body{
        {QStringLiteral("token"), strHttpToken()},
        {QStringLiteral("uid"), myUid()},
        {QStringLiteral("username"), ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), userName)},
        {QStringLiteral("device_token"), knownDeviceToken()},
        {QStringLiteral("device_type"), QStringLiteral("2")},
        {QStringLiteral("sockettype"), QStringLiteral("ws")},
        {QStringLiteral("version"), version},
        {QStringLiteral("unit_type"), unitTypeText()},
        {QStringLiteral("network_type"), PNServerReachability::isReachableViaWiFi()
                                             ? QStringLiteral("wifi")
                                             : QStringLiteral("mobile")},
        {QStringLiteral("network_detail"), QStringLiteral("is_online_push")},
    };
    request(
        Velaro::kConnectRoute, body, RequestOptions{},
        [this, userName, pwd, version, callback](const RequestAnswer& answer) {
            if (!answer.ok()) {
                // A refusal shows the server's words; no reply in time was told by the link's
                // time-out ("登录超时!") already, so the panels only come down.
                const QString alert = answer.outcome == RequestAnswer::Outcome::NoLink     ? kNetFailText
                                      : answer.outcome == RequestAnswer::Outcome::TimedOut ? QString()
                                                                                           : answer.serverText();
                loginFailed(alert);
                if (callback) callback(QStringLiteral("0"));
                return;
            }
            const QString uid = myUid();
            platform::UserDefaults& defaults = platform::UserDefaults::standard();
            setWsLastConnnectTime(platform::nowSeconds());
            getSysConfig();
            if (defaults.boolForKey(QStringLiteral("needUpdate"))) {
                for (const char* key : {"sync_tag", "user_detail_sync_tag", "sys_config_sync_tag"})
                    defaults.setObject(QStringLiteral(""), QLatin1String(key) + uid);
                defaults.setBool(true, QStringLiteral("NeedGetOfflineMsg") + uid);
                defaults.setBool(true, QStringLiteral("NeedGetAllContact") + uid);
                defaults.setBool(false, QStringLiteral("needUpdate"));
                defaults.synchronize();
            }
            // Any reply sets the switches (a refusal: the defaults); without one they stay as
            // stored until the next connect.
            request(kFeatureSwitchRoute, {{QStringLiteral("my_uid"), uid}}, RequestOptions{},
                    [version](const RequestAnswer& switches) {
                        if (switches.body.isValid()) applyFeatureSwitches(switches.reply(), version);
                    });
            DBDataAccess_New::shareInstance();
            DB::getInstance();
            DBDataAccess::shareInstance();
            CoreDataModelManagerBase::setupStoreForUid(uid);
            installPersonLookups();
            if (!MessageManage_New::checkHasData()) insertWelcomeRow(uid);
            defaults.setObject(userName, QStringLiteral("username"));
            // The password stays out of the plain defaults file.
            platform::Keychain::shared().setValue(kPasswordSecret, pwd);
            defaults.removeObjectForKey(kPasswordSecret);
            defaults.synchronize();
            if (callback) callback(QStringLiteral("1"));
        });
}

void GetData::applyFeatureSwitches(const QVariantMap& reply, const QString& version) {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    for (const QString& key : featureSwitchKeys()) defaults.setBool(true, key);
    if (RtData::isSuccessReply(reply)) {
        const QVariantMap ios = reply.value(QStringLiteral("data")).toMap()
                                    .value(QStringLiteral("ios")).toMap();
        for (auto it = ios.cbegin(); it != ios.cend(); ++it) {
            if (!featureVersionMatches(it.key(), version)) continue;
            const QVariantMap lists = it.value().toMap();
            const std::pair<const char*, bool> kinds[] = {{"enabled", true}, {"disabled", false}};
            for (const auto& [listKey, on] : kinds) {
                for (const QVariant& name : lists.value(QLatin1String(listKey)).toList()) {
                    // The server may only turn the app's own feature switches, never any
                    // other stored value.
                    if (featureSwitchKeys().contains(name.toString()))
                        defaults.setBool(on, name.toString());
                }
            }
        }
    }
    defaults.synchronize();
}
