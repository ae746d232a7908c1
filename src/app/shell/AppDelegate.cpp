#include "shell/AppDelegate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/ConfigureManager.h"
#include "foundation/Guard.h"
#include "shell/MyUncaughtExceptionHandler.h"
#include "basescreens/ShareMethods.h"
#include "features/Account/Login_VC.h"
#include "features/Home/HomeViewController.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "client/Data/Velaro/VelaroHooks.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/PNIcon.h"
#include "foundation/Clock.h"
#include "foundation/Keychain.h"
#include "foundation/Paths.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "telephony/SystemCallMonitor.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"
#include "ui/Window.h"

namespace {

AppDelegate* gAppDelegate = nullptr;

const QString kAppOpenFristTime = QStringLiteral("kAppOpenFristTime");
const QString kHadFirstTime = QStringLiteral("hadFirstTime");
const QString kNeedUpdate = QStringLiteral("needUpdate");
const QString kIsLogout = QStringLiteral("k_is_logout");
const QString kGrabLoginByOther = QStringLiteral("grabLoginByOther");
const QString kUserPassword = QStringLiteral("user_password");
const QString kHttpToken = QStringLiteral("k_api_http_token");
// Wiped on the first run and after an update: the app's own folder of support files.
const QString kSupportFolderName = QStringLiteral("Pellion");

platform::UserDefaults& launchDefaults() { return platform::UserDefaults::standard(); }

QString launchString(const QString& key, const QString& fallback = QStringLiteral("")) {
    return launchDefaults().stringForKey(key).value_or(fallback);
}

bool launchBool(const QString& key, bool fallback) {
    return launchDefaults().contains(key) ? launchDefaults().boolForKey(key) : fallback;
}

bool isSha1Hex(const QString& text) {
    static const QRegularExpression kHex(QStringLiteral("^[0-9a-f]{40}$"));
    return kHex.match(text).hasMatch();
}

// The stored password and the access token belong in the keychain. One left in the user
// defaults by an older version moves there; a password is kept only as its SHA-1 hex digest
// (the form the login sends), so one stored in clear is hashed on the way. The keychain is
// opened only when there is something to move: opening it asks the session bus for a keyring,
// work a launch with nothing to move does not wait for before its first screen.
void moveSecretsToKeychain() {
    platform::UserDefaults& defaults = launchDefaults();
    const auto password = defaults.stringForKey(kUserPassword);
    const auto token = defaults.stringForKey(kHttpToken);
    if (!password && !token) return;
    platform::Keychain& keychain = platform::Keychain::shared();
    if (password) {
        const QString stored = isSha1Hex(*password) ? *password : ShareMethods::changeToSHA1(*password);
        if (!password->isEmpty()) keychain.setValue(kUserPassword, stored);
        defaults.removeObjectForKey(kUserPassword);
    }
    if (token) {
        if (!token->isEmpty()) keychain.setValue(kHttpToken, *token);
        defaults.removeObjectForKey(kHttpToken);
    }
    defaults.synchronize();
}

}  // namespace

AppDelegate::AppDelegate() {
    gAppDelegate = this;
    ChatHandlerHooks::update([](ChatHandlerHooks& h) {
        h.takeFromBackground = [] {
            AppDelegate* app = AppDelegate::shared();
            if (!app || !app->fromBackground()) return false;
            app->setFromBackground(false);
            return true;
        };
    });
}

AppDelegate::~AppDelegate() {
    if (gAppDelegate == this) gAppDelegate = nullptr;
    GetDataHooks::update([](GetDataHooks& h) {
        h.rootNavController = nullptr;
        h.gotoMainVC = nullptr;
        h.isHomeViewController = nullptr;
        h.deviceToken = nullptr;
        h.isValidNetwork = nullptr;
        h.getConfigureVersionValue = nullptr;
    });
    BaseViewController::setRootNavControllerSource(nullptr);
}

AppDelegate* AppDelegate::shared() { return gAppDelegate; }

platform::Window* AppDelegate::window() const { return window_.get(); }

platform::NavigationController* AppDelegate::rootNavController() const { return rootNavController_; }

void AppDelegate::setBootstrapDownloader(std::function<void()> downloader) {
    bootstrapDownloader_ = std::move(downloader);
}

void AppDelegate::downloadBootstrap() {
    if (bootstrapDownloader_) {
        bootstrapDownloader_();
    } else {
        GetData::data().downloadBBConfigure({});
    }
}

// The launch's own download waits for the first screen to paint: its request (the network
// access set-up and its thread) is nothing the first screen shows.
void AppDelegate::downloadBootstrapAfterFirstPaint() {
    window_->afterFirstPaint(platform::guard(this, [this] {
        downloadBootstrap();
    }));
}

bool AppDelegate::didFinishLaunching(platform::Application& app, const QVariantMap& options) {
    MyUncaughtExceptionHandler::setDefaultHandler();
    QThread::currentThread()->setObjectName(QStringLiteral("main thread"));
    deviceToken_ = QStringLiteral("");
    // No crash reporter, sharing SDKs, push registration or map engine on the desktop.

    const bool firstRun = !launchDefaults().contains(kAppOpenFristTime);
    // The version file is written with the defaults, after the first paint (below): a launch
    // that replaces it and then marks the stores for rebuilding writes it once.
    ConfigureManager::WriteHold configureHold = ConfigureManager::holdWrites();
    const bool fresh = ConfigureManager::shareInstance().isVersionChanged() || firstRun;
    const bool restore = !fresh && !launchBool(kIsLogout, true) && !launchBool(kGrabLoginByOther, false);
    // A kept session reads its access token from the keychain before the home tabs are built,
    // and the conversation tab first shows the banner's picture: the keychain opens and the
    // picture is painted on workers meanwhile, while the fonts and the window are made.
    if (restore) {
        platform::Keychain::openSharedInBackground();
        PNStyleImageHelper::prepare_ad_bg();
    }

    // The icon font is registered before any screen measures text: registering a font clears
    // every font already loaded, so the first screen would load its fonts twice.
    PNIcon::load();

    window_ = std::make_unique<platform::Window>();
    // Every screen is laid out for the phone's size: the window keeps it rather than stretching
    // some parts and not others.
    window_->setFixedSize(window_->size());
    // The title follows the user's change of his name.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, GetData::kPostPersonChanged, [this](const platform::Notification& n) {
            if (n.object.toString() == GetData::data().myUid()) showOwnNameInTitle();
        });
    // What the screens store in the defaults as they are built (the conversation tab stamps its
    // activity ask) is written once the first screen has painted: the write syncs the disk, and
    // on a busy disk that sync took longer than building the screen. The hold ends with the
    // task, also when the window goes before it paints.
    window_->afterFirstPaint([hold = launchDefaults().holdSaves(), configure = std::move(configureHold)] {});
    // The web engine's libraries are loaded off the main thread after the first paint, not at
    // the first web page's tap.
    platform::WebView::loadEngineAfterFirstPaint(window_.get());

    // The session, the base screens and the login chain find the app's screens through us.
    // The look-ups answer a value, so they check the delegate by hand.
    QPointer<AppDelegate> self(this);
    GetDataHooks::update([self, gotoMain = platform::guard(this, [this] { gotoMainVC(); })](GetDataHooks& h) {
        h.rootNavController = [self]() -> platform::NavigationController* {
            return self ? self->rootNavController() : nullptr;
        };
        h.getConfigureVersionValue = [] { return ConfigureManager::getConfigureVersionValue(); };
        h.gotoMainVC = gotoMain;
        h.isHomeViewController = [self] { return self && self->isHomeViewController(); };
        h.deviceToken = [self] { return self ? self->deviceToken() : QStringLiteral(""); };
        h.isValidNetwork = [self] { return self && self->isValidNetwork(); };
    });
    BaseViewController::setRootNavControllerSource([self]() -> platform::NavigationController* {
        return self ? self->rootNavController() : nullptr;
    });

    if (firstRun) writeFirstRunDefaults();
    moveSecretsToKeychain();

    if (fresh) {
        downloadBootstrapAfterFirstPaint();
        wipeLocalStores();
        rootNavController_ = new platform::NavigationController(new Login_VC);
    } else {
        rootNavController_ = new platform::NavigationController(new Login_VC);
        // A restored login needs the bootstrap document as a typed one does (the resource,
        // activity and upload hosts are only there).
        downloadBootstrapAfterFirstPaint();
        if (restore) restoreSession();
    }
    window_->setRootViewController(rootNavController_);

    // Written with the first run's defaults and the wipe's mark once the first screen has
    // painted (the hold above), in one write: a launch that ends before then is a first run
    // again, and wipes and writes the same.
    if (firstRun) launchDefaults().setObject(kHadFirstTime, kAppOpenFristTime);

    startNotificationNetwork();
    checkSystemPhone();
    window_->show();

    const QVariant payload = options.value(kRemoteNotificationKey);
    if (payload.isValid()) handleRemoteMsg(payload.toMap());
    return true;
}

void AppDelegate::writeFirstRunDefaults() {
    platform::UserDefaults& d = launchDefaults();
    d.setBool(true, QStringLiteral("acceptNewMessageBySoundModel"));
    d.setBool(true, QStringLiteral("acceptNewMessageByShakeModel"));
    d.setBool(false, QStringLiteral("allowAutoDownloadPictureAndAudioIn2G3G"));
    d.setBool(true, QStringLiteral("userRememberPasswordOrNot"));
    d.setObject(platform::now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000")),
                QStringLiteral("TestVersion"));
    d.setBool(true, QStringLiteral("midNightNoDistribModel"));
    // Written to disk with the first run's marker, in one write after the first paint.
}

void AppDelegate::wipeLocalStores() {
    platform::store::ObjectStore::cleanUp();
    const QDir support(platform::Paths::applicationSupport() + QLatin1Char('/') + kSupportFolderName);
    const QFileInfoList items =
        support.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.isDir() && !item.isSymLink()) {
            QDir(item.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(item.absoluteFilePath());
        }
    }
    DBDataAccess::releaseInstance();
    DBDataAccess_New::deleteAllDBFiles();
    DB::deleteDBFile();
    ConfigureManager::setDBManagerValue(1);
    launchDefaults().setBool(true, kNeedUpdate);
}

void AppDelegate::restoreSession() {
    GetData& session = GetData::data();
    platform::UserDefaults& d = launchDefaults();
    session.setStrHttpHost(d.stringForKey(QStringLiteral("k_api_http_host")).value_or(QString()));
    session.setStrHttpPort(launchString(QStringLiteral("k_api_http_port")));
    session.setSip_host(launchString(QStringLiteral("k_sip_host")));
    session.setSip_port(d.integerForKey(QStringLiteral("k_sip_port")));
    session.setMyUid(launchString(QStringLiteral("k_my_uid")));
    // The home tabs read the user's stored people and their own record as they load, before the
    // push link is back: without the store they would show no title and no avatars, and ask a
    // link that is not open yet.
    CoreDataModelManagerBase::setupStoreForUid(session.myUid());
    session.setStrHttpToken(platform::Keychain::shared().valueOr(kHttpToken, QStringLiteral("")));
    session.setAccessTokenLiveTime(d.doubleForKey(QStringLiteral("k_api_http_token_time")));
    session.setSocketServerHost(launchString(QStringLiteral("k_api_socket_host")));
    session.setSocketServerPort(d.integerForKey(QStringLiteral("k_api_socket_port")));
    session.setVelaroInstance(session.newVelaroInstance());
    showHome(false);
    // The push link waits for the first screen to paint: setting up its socket loads the TLS
    // libraries, nothing the first screen shows. A request the home tabs send before then finds
    // the link closed and starts it at once, as it would while the link was still connecting.
    window_->afterFirstPaint(platform::guard(this, [] {
        VelaroHooks::current().ensureSocketStatus();
    }));
}

void AppDelegate::gotoMainVC() { showHome(true); }

void AppDelegate::showHome(bool animated) {
    if (!rootNavController_) return;
    // Home tabs under the screen on top (a chat opened from them) are already the main screen:
    // a second set pushed over that chat would hide it and what was typed there.
    bool shown = false;
    for (platform::ViewController* vc : rootNavController_->viewControllers())
        if (qobject_cast<HomeViewController*>(vc)) shown = true;
    if (!shown) rootNavController_->pushViewController(new HomeViewController, animated);
    showOwnNameInTitle();
}

void AppDelegate::showOwnNameInTitle() {
    // Several windows side by side: each says whose it is.
    if (!window_) return;
    const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
    platform::Application::shared().setTitleName(me ? me->nickname() : QString());
}

bool AppDelegate::isHomeViewController() const {
    return rootNavController_ &&
           qobject_cast<HomeViewController*>(rootNavController_->topViewController()) != nullptr;
}
