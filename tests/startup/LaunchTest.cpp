// The launch sequence: which path a launch takes, what it wipes, which keys it writes and
// restores, and where the secrets end up.
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include "basescreens/ShareMethods.h"
#include "StartupFixture.h"
#include "TestServer.h"
#include "client/GetData/PNServerHelper.h"
#include "features/Conversation/ConversationEvent_View.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Discover/DiscoverHooks.h"
#include "features/Discover/Logic/PellionActivityLogic.h"
#include "features/Home/Conversation_VC.h"
#include "stores/CD_PellionActivity.h"
#include "features/Home/HomeViewController.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "foundation/Keychain.h"
#include "foundation/Paths.h"

namespace {

struct LaunchCase {
    const char* name;
    std::function<void()> arrange;
    QStringList stack;
    bool wiped;
    bool firstRunDefaults;
    int downloads;
    int linkChecks;
};

const QStringList kLoginOnly = {QStringLiteral("Login_VC")};
const QStringList kLoginAndHome = {QStringLiteral("Login_VC"), QStringLiteral("HomeViewController")};

// Files a previous run left in the stores.
void leaveStoreFiles() {
    QDir().mkpath(platform::Paths::applicationSupport() + "/Pellion/sub");
    QFile(platform::Paths::applicationSupport() + "/Pellion/PN_CoreData_1001.sqlite").open(QIODevice::WriteOnly);
    QFile(platform::Paths::applicationSupport() + "/Pellion/sub/x").open(QIODevice::WriteOnly);
    QFile(platform::Paths::documents() + "/Pellion2_1001.sqlite").open(QIODevice::WriteOnly);
    QFile keep(platform::Paths::documents() + "/Exception.txt");
    keep.open(QIODevice::WriteOnly);
    keep.write("kept");
    QFile(DB::filePath()).open(QIODevice::WriteOnly);
}

// A stored session whose user's own record (王建国) is in the store, as a login leaves it.
void storeSessionWithItsUser() {
    StartupFixture::storeLoggedInSession();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    CD_UserManager::saveWithDictionary({{QStringLiteral("uid"), QStringLiteral("1001")},
                                        {QStringLiteral("nickname"), QStringLiteral("王建国")}});
    platform::store::ObjectStore::cleanUp();
}

}  // namespace

TEST_F(StartupFixture, LaunchPathsChooseTheStackTheWipeAndTheKeys) {
    // The defaults object is made anew for every case's data root: look it up each time.
    auto d = [] { return &platform::UserDefaults::standard(); };
    const LaunchCase cases[] = {
        {"first run", [] {}, kLoginOnly, true, true, 1, 0},
        // Two sends over the link: the launch's own, and the conversation list asking for the
        // user's record, which this session has not stored, for its title. The bootstrap
        // document is fetched as for a typed login: only it names the resource host.
        {"same version after a login", [] { storeLoggedInSession(); }, kLoginAndHome, false, false, 1, 2},
        {"update with a stored login",
         [] {
             storeLoggedInSession();
             writeStoredConfigure(QStringLiteral("0.9"));
         },
         kLoginOnly, true, false, 1, 0},
        {"damaged version file with a stored login",
         [] {
             storeLoggedInSession();
             QFile f(ConfigureManager::filePath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("\x01\x02 not a list");
         },
         kLoginAndHome, false, false, 1, 2},
        {"logout flag absent",
         [d] {
             storeLoggedInSession();
             d()->removeObjectForKey(QStringLiteral("k_is_logout"));
         },
         kLoginOnly, false, false, 1, 0},
        {"taken by another device",
         [d] {
             storeLoggedInSession();
             d()->setBool(true, QStringLiteral("grabLoginByOther"));
         },
         kLoginOnly, false, false, 1, 0},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data root and a fresh process for every case.
        QTemporaryDir home;
        restartIn(home);
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        c.arrange();
        leaveStoreFiles();
        const bool hadSession = defaults.contains(QStringLiteral("k_my_uid"));
        QVariantMap found, onDisk;
        const bool hadFile = ConfigureManager::readConfigureFile(ConfigureManager::filePath(), found);

        launch();

        // The version file is written once the first screen has painted, with the wipe's
        // mark: until then the disk holds what the launch found.
        EXPECT_EQ(ConfigureManager::readConfigureFile(ConfigureManager::filePath(), onDisk), hadFile);
        EXPECT_EQ(onDisk, found);

        EXPECT_EQ(stackClasses(delegate->rootNavController()), c.stack);
        EXPECT_EQ(delegate->window()->rootViewController(), delegate->rootNavController());
        // The launch's own download waits for the first screen to paint.
        EXPECT_EQ(downloads, 0);
        waitForFirstPaint();
        EXPECT_EQ(downloads, c.downloads);
        EXPECT_EQ(linkChecks, c.linkChecks);
        EXPECT_EQ(defaults.stringForKey("kAppOpenFristTime").value_or(""), "hadFirstTime");
        EXPECT_EQ(defaults.contains("acceptNewMessageBySoundModel"), c.firstRunDefaults);
        if (c.firstRunDefaults) {
            EXPECT_TRUE(defaults.boolForKey("acceptNewMessageByShakeModel"));
            EXPECT_FALSE(defaults.boolForKey("allowAutoDownloadPictureAndAudioIn2G3G"));
            EXPECT_TRUE(defaults.boolForKey("userRememberPasswordOrNot"));
            EXPECT_TRUE(defaults.boolForKey("midNightNoDistribModel"));
            EXPECT_FALSE(defaults.stringForKey("TestVersion").value_or("").isEmpty());
        }

        // The wipe empties the support folder (keeping it), deletes both databases and asks
        // the main database to start anew; the crash log is not a store and stays.
        const QDir support(platform::Paths::applicationSupport() + "/Pellion");
        EXPECT_TRUE(support.exists());
        EXPECT_EQ(support.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot), c.wiped);
        EXPECT_EQ(QFile::exists(platform::Paths::documents() + "/Pellion2_1001.sqlite"), !c.wiped);
        EXPECT_EQ(QFile::exists(DB::filePath()), !c.wiped);
        EXPECT_TRUE(QFile::exists(platform::Paths::documents() + "/Exception.txt"));
        EXPECT_EQ(defaults.boolForKey("needUpdate"), c.wiped);
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), c.wiped ? 1 : -1);
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), ConfigureManager::appVersion());
        ASSERT_TRUE(ConfigureManager::readConfigureFile(ConfigureManager::filePath(), onDisk));
        EXPECT_EQ(onDisk.value("ManageDataBase").toInt(), c.wiped ? 1 : -1);
        EXPECT_EQ(onDisk.value("Version").toString(), ConfigureManager::appVersion());

        // The session is restored only with the home tabs; the token comes from the keychain.
        const bool restored = c.stack == kLoginAndHome;
        const GetData& session = GetData::data();
        EXPECT_EQ(session.myUid(), restored ? "1001" : "");
        EXPECT_EQ(session.strHttpToken(), restored ? "tok-1" : "");
        if (restored) {
            EXPECT_EQ(session.strHttpHost(), "127.0.0.1");
            EXPECT_EQ(session.strHttpPort(), "9250");
            EXPECT_EQ(session.socketServerPort(), 9251);
            EXPECT_DOUBLE_EQ(session.accessTokenLiveTime(), 1'800'000'000.0);
            EXPECT_TRUE(session.velaroInstance());
            EXPECT_TRUE(delegate->isHomeViewController());
        }
        EXPECT_FALSE(defaults.contains("k_api_http_token"));
        if (hadSession) {
            EXPECT_EQ(platform::Keychain::shared().valueOr("k_api_http_token"), "tok-1");
        }
        TearDown();
        SetUp();
    }
}

// A launch whose window goes before it paints (the app quit at once) still writes the version
// file it held, as it writes the defaults.
TEST_F(StartupFixture, VersionFileHeldForTheFirstPaintIsWrittenWhenTheWindowGoesFirst) {
    QTemporaryDir home;
    restartIn(home);
    launch();
    EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
    delegate.reset();
    QVariantMap onDisk;
    ASSERT_TRUE(ConfigureManager::readConfigureFile(ConfigureManager::filePath(), onDisk));
    EXPECT_EQ(onDisk.value("Version").toString(), ConfigureManager::appVersion());
    EXPECT_EQ(onDisk.value("ManageDataBase").toInt(), 1);
}

TEST_F(StartupFixture, StoredPasswordMovesToTheKeychainAsItsDigest) {
    const QString hex40 = ShareMethods::changeToSHA1(QStringLiteral("secret"));
    struct Case {
        QString stored;
        QString kept;
    } cases[] = {
        {QString(19, QLatin1Char('a')), ShareMethods::changeToSHA1(QString(19, QLatin1Char('a')))},
        // Longer passwords were left in clear before; they are hashed too.
        {QString(20, QLatin1Char('b')), ShareMethods::changeToSHA1(QString(20, QLatin1Char('b')))},
        {hex40, hex40},
        {hex40.toUpper(), ShareMethods::changeToSHA1(hex40.toUpper())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TearDown();
        platform::Keychain::shared().remove("user_password");
        SetUp();
        platform::UserDefaults& d = platform::UserDefaults::standard();
        d.setObject(c.stored, QStringLiteral("user_password"));
        launch();
        EXPECT_FALSE(d.contains("user_password"));
        EXPECT_EQ(platform::Keychain::shared().valueOr("user_password"), c.kept);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(c.kept).hasMatch());
    }
    // Nothing secret is left in the defaults file on disk either.
    platform::UserDefaults::standard().synchronize();
    QFile file(platform::UserDefaults::standard().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("user_password"));
}

TEST_F(StartupFixture, GotoMainVCPushesTheHomeTabsOnceAndTheHooksReachTheDelegate) {
    launch();
    ASSERT_EQ(stackClasses(delegate->rootNavController()), kLoginOnly);
    const GetDataHooks hooks = GetDataHooks::current();
    EXPECT_EQ(hooks.rootNavController(), delegate->rootNavController());
    EXPECT_EQ(BaseViewController::rootNavController(), delegate->rootNavController());
    EXPECT_EQ(hooks.deviceToken(), "");
    EXPECT_FALSE(hooks.isHomeViewController());
    EXPECT_EQ(hooks.getConfigureVersionValue(), ConfigureManager::appVersion());

    hooks.gotoMainVC();
    delegate->rootNavController()->finishTransition();
    hooks.gotoMainVC();  // already on top: nothing more
    delegate->rootNavController()->finishTransition();
    EXPECT_EQ(stackClasses(delegate->rootNavController()), kLoginAndHome);
    EXPECT_TRUE(hooks.isHomeViewController());

    // A login of the session's own finishing while a chat is open over the home tabs leaves
    // the chat where it is.
    delegate->rootNavController()->pushViewController(new BaseViewController, false);
    hooks.gotoMainVC();
    delegate->rootNavController()->finishTransition();
    EXPECT_EQ(stackClasses(delegate->rootNavController()),
              kLoginAndHome + QStringList{QStringLiteral("BaseViewController")});
}

// A relaunch with a stored session shows the user's own name over the conversation tab at once,
// from the store, before the push link is back.
TEST_F(StartupFixture, RestoredSessionShowsTheStoredUserBeforeTheLinkIsBack) {
    ASSERT_NO_FATAL_FAILURE(storeSessionWithItsUser());

    launch();
    ASSERT_EQ(stackClasses(delegate->rootNavController()), kLoginAndHome);
    auto* home = qobject_cast<HomeViewController*>(delegate->rootNavController()->topViewController());
    ASSERT_TRUE(home);
    Conversation_VC* conversations = home->conversationVC();
    ASSERT_TRUE(conversations);
    conversations->view();  // loads it as showing the tab does
    EXPECT_EQ(conversations->title(), QStringLiteral("王建国"));
    // As after a typed login: the window names its user, and the bootstrap document (the
    // upload host) is fetched once the first screen has painted; the push link starts then too.
    EXPECT_EQ(delegate->window()->windowTitle(), QStringLiteral("王建国 - ") + QCoreApplication::applicationName());
    EXPECT_EQ(linkChecks, 0);
    waitForFirstPaint();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(linkChecks, 1);
}

// A returning start: the conversation tab's banner asks for the promoted activities as the tab
// first shows, before the launch's own bootstrap download (after the first paint) has named the
// activity host. Once the document has come the banner shows the server's activity, from one
// ask, and only then is the ask marked for the next 8 hours.
TEST_F(StartupFixture, ReturningStartShowsTheBannerOnceTheActivityHostIsKnown) {
    testsupport::TestServer server;
    const QString route = PellionActivityLogic::kActivityRoute;
    server.onHttp(route, QVariant(QVariantMap{
                             {"code", 200},
                             {"data", QVariantMap{{"activityList", QVariantList{QVariantMap{
                                                      {"id", "a1"}, {"publishTime", 5000}, {"isValidActivity", 1}}}}}}}));
    PNServerHelper& servers = PNServerHelper::shared();
    const QString bootstrapBefore = servers.serverHostPort();
    servers.setServerHostPort(server.bootstrapUrl());
    GetData& session = GetData::data();
    session.forgetAddressesForTesting();
    session.setActivityHttpPort(0);
    DiscoverHooks::install();
    delegate->setBootstrapDownloader([this] {
        ++downloads;
        GetData::data().downloadBBConfigure({});
    });
    ASSERT_NO_FATAL_FAILURE(storeSessionWithItsUser());
    const QString askedKey = PellionActivityLogic::kAskDateKey.arg(QStringLiteral("1001"));

    launch();
    auto* home = qobject_cast<HomeViewController*>(delegate->rootNavController()->topViewController());
    ASSERT_TRUE(home);
    Conversation_VC* conversations = home->conversationVC();
    ASSERT_TRUE(conversations && conversations->eventView());
    EXPECT_TRUE(conversations->eventView()->tableItems().isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().stringForKey(askedKey).has_value());
    waitForFirstPaint();
    EXPECT_EQ(downloads, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return conversations->eventView()->tableItems().size() == 1; }, 5000));
    EXPECT_EQ(conversations->eventView()->tableItems().first()->x_id(), QStringLiteral("a1"));
    EXPECT_EQ(server.httpRequests(route).size(), 1);
    EXPECT_TRUE(platform::UserDefaults::standard().stringForKey(askedKey).has_value());

    servers.setServerHostPort(bootstrapBefore);
    ConversationSeams::reset();
}

// What the launch puts off until its first screen has painted goes with a launch closed before
// then: no download starts for a delegate that is gone.
TEST_F(StartupFixture, LaunchClosedBeforeItsFirstPaintStartsNoDownload) {
    launch();
    EXPECT_EQ(downloads, 0);
    delegate.reset();
    for (int i = 0; i < 5; ++i) processPosted();
    EXPECT_EQ(downloads, 0);
}

// Nor does the push link of a restored session start for a delegate that is gone (the user's
// record is stored, so the home tabs send nothing that would start it).
TEST_F(StartupFixture, RestoredLaunchClosedBeforeItsFirstPaintStartsNoLink) {
    ASSERT_NO_FATAL_FAILURE(storeSessionWithItsUser());
    launch();
    ASSERT_EQ(stackClasses(delegate->rootNavController()), kLoginAndHome);
    delegate.reset();
    for (int i = 0; i < 5; ++i) processPosted();
    EXPECT_EQ(linkChecks, 0);
    EXPECT_EQ(downloads, 0);
}

// A launch syncs nothing to disk before its first screen has painted: what it sets in the
// defaults (a first run's defaults and its mark, or a value set while the screens are built:
// the conversation tab stamps its activity ask as it first appears) reaches the file once the
// screen has painted, not before.
TEST_F(StartupFixture, DefaultsSetByTheLaunchReachTheFileAfterItsFirstPaint) {
    struct Case {
        const char* name;
        bool session;  // else a first run in an empty data root
        QStringList stack;
        QVariantMap written;  // by the launch, besides the value set while it builds the screens
    };
    const Case cases[] = {
        {"restored session", true, kLoginAndHome, {}},
        {"first run",
         false,
         kLoginOnly,
         {{QStringLiteral("kAppOpenFristTime"), QStringLiteral("hadFirstTime")},
          {QStringLiteral("midNightNoDistribModel"), true},
          {QStringLiteral("needUpdate"), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        restartIn(home);
        if (c.session) {
            ASSERT_NO_FATAL_FAILURE(storeSessionWithItsUser());
        }
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        ASSERT_TRUE(defaults.synchronize());
        QVariantMap expected = c.written;
        expected.insert(QStringLiteral("launchStamp"), QStringLiteral("1"));
        const auto onDisk = [path = defaults.filePath(), &expected] {
            const platform::UserDefaults file(path);
            QVariantMap out;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const QVariant v = file.objectForKey(it.key());
                if (v.isValid()) out.insert(it.key(), v);
            }
            return out;
        };

        // What the file holds when the window first paints.
        struct PaintWatch : QObject {
            QWidget* window = nullptr;
            std::function<void()> atFirstPaint;
            bool eventFilter(QObject* watched, QEvent* e) override {
                if (e->type() == QEvent::Paint && atFirstPaint && watched->isWidgetType() &&
                    static_cast<QWidget*>(watched)->window() == window)
                    std::exchange(atFirstPaint, nullptr)();
                return false;
            }
        } watch;
        bool painted = false;
        QVariantMap atPaint;
        watch.atFirstPaint = [&] {
            painted = true;
            atPaint = onDisk();
        };
        qApp->installEventFilter(&watch);

        launch();
        ASSERT_EQ(stackClasses(delegate->rootNavController()), c.stack);
        watch.window = delegate->window();
        defaults.setObject(QStringLiteral("1"), QStringLiteral("launchStamp"));
        waitForFirstPaint();
        qApp->removeEventFilter(&watch);
        ASSERT_TRUE(painted);
        EXPECT_EQ(atPaint, QVariantMap());
        EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk() == expected; }, 5000)) << onDisk().keys().join(u' ').toStdString();
    }
}

// The icon font is registered before the first screen measures any text: registering a font
// drops every font already loaded (the database tells of it), which made the login screen
// load its fonts twice. (In a process where an earlier case registered it, nothing changes.)
TEST_F(StartupFixture, FontDatabaseDoesNotChangeOnceTheWindowIsMade) {
    int changesWithWindow = 0;
    QObject guard;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &guard, [&] {
        if (delegate->window()) ++changesWithWindow;
    });
    launch();
    waitForFirstPaint();
    EXPECT_EQ(changesWithWindow, 0);
}
