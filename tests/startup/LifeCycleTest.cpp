// The life cycle: the tap on a notification, the reachability watch, background and
// foreground, the phone-call watch, URLs.
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include "basescreens/BaseViewController.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "StartupFixture.h"
#include "store/small_disk.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "telephony/SystemCallMonitor.h"
#include "ui/Window.h"

namespace startuptest {
// Stand-ins named as the screens the app recognises by class name.
class UserChat_VC : public BaseViewController {
    Q_OBJECT
};
class PellionCall_VC : public BaseViewController {
    Q_OBJECT
};
// Derives from the call screen but carries its own meta-object name, so the phone-call test can
// tell a match on the exact class from one that also accepts subclasses.
class PellionCallSub : public PellionCall_VC {
    Q_OBJECT
};
}  // namespace startuptest

namespace {

// Nests the action as aps → alert → action, the path handleRemoteMsg reads. The broken payloads in
// the first test each stop short of that depth.
QVariantMap tapPayload(const QVariantMap& action) {
    return {{"aps", QVariantMap{{"alert", QVariantMap{{"action", action}}}}}};
}

}  // namespace

// Starts each test signed in with the home tabs on top. The session has to be stored before
// launch(), since a launch without one ends at the login screen. Once SetUp is done the navigation
// stack holds two controllers, which is why the tests below count 3 after one push and 2 after a
// pop.
struct SignedInFixture : StartupFixture {
    void SetUp() override {
        StartupFixture::SetUp();
        storeLoggedInSession();
        launch();
        nav()->finishTransition();
    }
    platform::NavigationController* nav() { return delegate->rootNavController(); }
    // Pushes without animation and completes the transition, so the stack is settled before the
    // test acts on it. Callers pass a freshly allocated screen and do not delete it themselves.
    void pushOverHome(platform::ViewController* vc) {
        nav()->pushViewController(vc, false);
        nav()->finishTransition();
    }
};

TEST_F(SignedInFixture, TappedNotificationPopsToTheHomeTabsAndOpensItsTarget) {
    struct Case {
        QVariantMap action;
        QString opened;  // empty: nothing opens
    } cases[] = {
        {{{"type", "systemMsg"}}, "notices:"},
        {{{"type", "phoneMsg"}}, "calls:"},
        {{{"type", "orgMsg"}, {"id", "o1"}}, "org:o1"},
        {{{"type", "orgNotice"}, {"id", "o1"}}, "ann:o1"},
        {{{"type", "qunMsg"}, {"id", "q1"}}, "qun:q1"},
        {{{"type", "activityMsg"}, {"id", "a1"}}, "activity:a1"},
        {{{"type", "orgMsg"}, {"id", ""}}, ""},
        {{{"type", "qunMsg"}}, ""},
        {{{"type", "kickUser"}, {"id", "x"}}, ""},
        {{{"type", "tagGroupMsg"}, {"id", "x"}}, ""},
        {{{"type", "somethingNew"}, {"id", "x"}}, ""},
        {{{"id", "o1"}}, ""},
    };
    // Each round starts with a chat screen over the home tabs, so the return to them can be seen.
    // That return is expected in the rounds that open nothing too: an unknown type, a missing
    // type, or an id that is empty or absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action.value("type").toString().toStdString());
        opened.clear();
        pushOverHome(new startuptest::UserChat_VC);
        // Calls the handler directly, past the check of the application state that
        // didReceiveRemoteNotification makes.
        delegate->handleRemoteMsg(tapPayload(c.action));
        nav()->finishTransition();
        EXPECT_TRUE(delegate->isHomeViewController());
        // The screen opens after the pop, on the main queue.
        EXPECT_TRUE(opened.isEmpty());
        // Runs what the tap queued. For {"type": "orgMsg", "id": "o1"} this is where "org:o1" gets
        // recorded.
        processPosted();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
    }
    // Payloads without the path to an action open nothing.
    for (const QVariantMap& broken : {QVariantMap{}, QVariantMap{{"aps", 1}}, QVariantMap{{"aps", QVariantMap{{"alert", "hi"}}}}}) {
        // The three payloads are an empty map, a number where aps should be a map, and a string
        // where alert should be one. The last case above opened nothing, so the list is already
        // empty here and the check after the loop covers all three.
        delegate->handleRemoteMsg(broken);
        processPosted();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SignedInFixture, OneToOneTapOpensTheChatWithTheMemberRowWhenThereIsOne) {
    // The per-user store must be open before the rows below are saved into it.
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "Seven"}});
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    // User 7 is a member of o1 only. A tap with enter_type 3 and enter_id o1 therefore finds the
    // member row and opens the chat with an organization user. With o2 there is no such row, and
    // with enter_type 1 the source is not an organization, so both fall back to the plain user.
    // User 8 has no record at all and opens nothing.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "n7"}, {"org_user_level", 100}}, "o1");
    struct Case {
        QVariantMap action;
        QString opened;
        int userType;
    } cases[] = {
        {{{"type", "o2oMsg"}, {"id", "7"}, {"enter_type", 3}, {"enter_id", "o1"}}, "user7:3:o1", CD_User_Protocol::kUserTypeOrganization},
        {{{"type", "o2oMsg"}, {"id", "7"}, {"enter_type", 3}, {"enter_id", "o2"}}, "user7:3:o2", CD_User_Protocol::kUserTypeUser},
        {{{"type", "o2oMsg"}, {"id", "7"}, {"enter_type", 1}, {"enter_id", "g"}}, "user7:1:g", CD_User_Protocol::kUserTypeUser},
        {{{"type", "o2oMsg"}, {"id", "8"}, {"enter_type", 3}, {"enter_id", "o1"}}, "", -1},
        {{{"type", "o2oMsg"}, {"enter_type", 3}}, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened.toStdString());
        opened.clear();
        // Drops the user left by the previous round, which could otherwise satisfy the check below
        // even if this tap opened no chat.
        chatUser.reset();
        delegate->handleRemoteMsg(tapPayload(c.action));
        processPosted();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        // A userType of -1 marks the cases that open no chat and so have no user to look at.
        if (c.userType >= 0) {
            ASSERT_TRUE(chatUser);
            EXPECT_EQ(chatUser->userType(), c.userType);
        }
    }
}

TEST_F(StartupFixture, TapsOpenNothingWithoutTheHomeTabsOrWhileActive) {
    const QVariantMap payload = tapPayload({{"type", "orgMsg"}, {"id", "o1"}});
    // A first launch from a tapped notification: only the login screen, nothing opens.
    launch({{AppDelegate::kRemoteNotificationKey, payload}});
    processPosted();
    EXPECT_TRUE(opened.isEmpty());

    platform::Application& app = platform::Application::shared();
    app.updateState(true, false);  // active: a notification that arrives is not a tap
    // Puts the home tabs in place, so that the active state is the one thing left to stop the tap.
    delegate->gotoMainVC();
    delegate->rootNavController()->finishTransition();
    delegate->didReceiveRemoteNotification(app, payload);
    processPosted();
    EXPECT_TRUE(opened.isEmpty());
    app.updateState(false, false);  // coming to the front
    delegate->didReceiveRemoteNotification(app, payload);
    processPosted();
    // The list has not been cleared since the start, so a single entry also shows that the two
    // earlier payloads were dropped and not kept for later.
    EXPECT_EQ(opened, QStringList{"org:o1"});

    // A click on a desktop notification carrying the payload is the same tap.
    delegate->didReceiveLocalNotification(app, {QStringLiteral("t"), QStringLiteral("b"), payload});
    // A local notification with an empty payload adds nothing, so the two clicks add one entry to
    // the one already there.
    delegate->didReceiveLocalNotification(app, {QStringLiteral("t"), QStringLiteral("b"), {}});
    processPosted();
    EXPECT_EQ(opened, (QStringList{"org:o1", "org:o1"}));
}

// The changes fall at 0, 400 and 800 ms on the virtual clock. The wait runs from the first one, so
// the download is due at 2000 ms: none at 800 + 1100 = 1900, one after 100 more. A wait restarted
// by each change would end at 2800 instead.
TEST_F(StartupFixture, ReachabilityBurstStartsOneDownloadTwoSecondsAfterItsFirstChange) {
    testsupport::VirtualClock clock;
    auto& reach = platform::Reachability::shared();
    // Set before the launch, so that Wi-Fi is the starting state and the first change below is a
    // real one.
    reach.setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    launch();
    waitForFirstPaint();
    ASSERT_EQ(downloads, 1);  // the first run's own download
    downloads = 0;

    reach.setStatusForTesting(platform::Reachability::ReachableViaWWAN);
    clock.advance(400);
    reach.setStatusForTesting(platform::Reachability::NotReachable);
    EXPECT_FALSE(delegate->isValidNetwork());
    clock.advance(400);
    reach.setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    EXPECT_TRUE(delegate->isValidNetwork());
    // Stays true while the burst's wait is running and is false again once the download has
    // started.
    EXPECT_TRUE(delegate->isRepeatNetChange());
    clock.advance(1100);  // 1.9 s after the first change
    EXPECT_EQ(downloads, 0);
    clock.advance(100);
    EXPECT_EQ(downloads, 1);
    EXPECT_FALSE(delegate->isRepeatNetChange());
    // Long enough for a wait begun by the second or third change to end as well, which would show
    // up as a second download.
    clock.advance(5000);
    EXPECT_EQ(downloads, 1);
    processPosted();
    // Losing Wi-Fi to the mobile network and losing the network altogether each show a toast; the
    // return to Wi-Fi shows none.
    EXPECT_EQ(toasts, (QStringList{AppDelegate::kMobileNetworkText, AppDelegate::kNoNetworkText}));

    // With a bootstrap configuration loaded, a change checks nothing.
    GetData::data().setChangePwdPhoneNum(QStringLiteral("10086"));
    reach.setStatusForTesting(platform::Reachability::ReachableViaWWAN);
    // Longer than the two-second wait, so a download that had been scheduled would have been
    // counted by now.
    clock.advance(3000);
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(GetDataHooks::current().isValidNetwork());
}

// The launch reads the network once its first screen has painted (or when asked before): an
// offline launch still starts with the network unavailable and says nothing.
TEST_F(StartupFixture, OfflineLaunchStartsWithoutNetworkAndNoToastBeforeAndAfterTheFirstPaint) {
    auto& reach = platform::Reachability::shared();
    // Has to precede launch(), so that being offline is the state the app starts in and not a
    // change it would announce.
    reach.setStatusForTesting(platform::Reachability::NotReachable);
    launch();
    EXPECT_FALSE(delegate->isValidNetwork());  // asked before the paint: read at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return delegate->window()->isVisible(); }, 2000));
    processPosted();
    EXPECT_FALSE(delegate->isValidNetwork());
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char(',')).toStdString();

    // A delegate not asked before its first paint reads the same once painted.
    delegate.reset();
    // Carries out pending deleteLater() calls now, so that what the first delegate left for
    // deletion is gone before the second is built.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delegate = std::make_unique<AppDelegate>();
    // The downloader is set on a delegate, so the replacement needs its own before it launches.
    delegate->setBootstrapDownloader([this] { ++downloads; });
    launch();
    for (int i = 0; i < 5; ++i) processPosted();
    EXPECT_FALSE(delegate->isValidNetwork());
    // Coming online after an offline start updates the flag at once and shows no toast.
    reach.setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    EXPECT_TRUE(delegate->isValidNetwork());
    processPosted();
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char(',')).toStdString();
}

TEST_F(SignedInFixture, BackgroundAndForegroundTellTheAppAndTheScreenOnTop) {
    platform::Application& app = platform::Application::shared();
    int background = 0, foreground = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture the local counters by reference, so they must be removed before this
    // test returns.
    center.addObserver(this, AppDelegate::kPostWillEnterBackground, [&](const platform::Notification&) { ++background; });
    center.addObserver(this, AppDelegate::kPostWillEnterForeground, [&](const platform::Notification&) { ++foreground; });

    delegate->didEnterBackground(app);
    // Format 'f' with no decimals prints the stored double as plain digits, without an exponent.
    // Thirteen digits fit a present-day time in milliseconds; one in seconds would have ten.
    const QString stamp = QString::number(platform::UserDefaults::standard().doubleForKey("enterBackgroundTime"), 'f', 0);
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(stamp).hasMatch()) << stamp.toStdString();
    EXPECT_EQ(background, 1);

    app.setBadgeNumber(5);
    // Compared as a difference, since link checks may have been counted before this point.
    const int checksBefore = linkChecks;
    delegate->willEnterForeground(app);
    EXPECT_EQ(app.badgeNumber(), 0);
    EXPECT_EQ(foreground, 1);
    EXPECT_EQ(linkChecks, checksBefore + 1);
    EXPECT_FALSE(delegate->fromBackground());  // the home tabs are on top

    pushOverHome(new startuptest::UserChat_VC);
    // The same call with a chat on top sets the flag that stayed false over the home tabs.
    delegate->willEnterForeground(app);
    EXPECT_TRUE(delegate->fromBackground());
    center.removeObserver(this);
}

TEST_F(SignedInFixture, PhoneCallsSetTheSessionFlagAndPopOnlyTheCallScreenItself) {
    platform::SystemCallMonitor* monitor = delegate->callCenter();
    ASSERT_TRUE(monitor);
    EXPECT_FALSE(GetData::data().isSystemPhoneCalling());
    using State = platform::SystemCallMonitor::CallState;

    pushOverHome(new startuptest::PellionCall_VC);
    // An incoming call sets the flag but leaves the call screen in place; the pop comes with the
    // disconnect.
    monitor->reportForTesting(State::Incoming);
    EXPECT_TRUE(GetData::data().isSystemPhoneCalling());
    EXPECT_EQ(nav()->count(), 3);
    monitor->reportForTesting(State::Disconnected);
    nav()->finishTransition();
    EXPECT_FALSE(GetData::data().isSystemPhoneCalling());
    EXPECT_EQ(nav()->count(), 2);

    pushOverHome(new startuptest::PellionCallSub);  // a derived screen is not popped
    monitor->reportForTesting(State::Connected);
    nav()->finishTransition();
    EXPECT_TRUE(GetData::data().isSystemPhoneCalling());
    EXPECT_EQ(nav()->count(), 3);

    // Resigning active during the call pops any call screen.
    delegate->willResignActive(platform::Application::shared());
    nav()->finishTransition();
    EXPECT_EQ(nav()->count(), 2);

    // A return to the foreground starts the watch again with the flag cleared.
    delegate->willEnterForeground(platform::Application::shared());
    // The Connected report above left the flag set, so finding it false here shows that the return
    // to the foreground cleared it.
    EXPECT_FALSE(GetData::data().isSystemPhoneCalling());
}

// The app quits while the disk is still full: the people whose saves met it are written by the
// quit, and are all there at the next start, with space again.
TEST_F(SignedInFixture, QuitOnAFullDiskKeepsEveryRecordForTheNextStart) {
    // The store is closed before the small disk is mounted over its directory, because files
    // already open would stay on the old file system.
    platform::store::ObjectStore::cleanUp();
    SmallDisk disk(platform::store::ObjectStore::storeDirectory(), "8m",
                   [] { platform::store::ObjectStore::cleanUp(); });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    disk.fill();
    constexpr int kPeople = 50;
    for (int i = 0; i < kPeople; ++i) {
        // A save reports success even when the disk is full: the record stays as a pending change
        // in the context, which the check after the loop relies on.
        EXPECT_TRUE(CD_UserManager::saveWithDictionary(
            {{"uid", QString::number(i)}, {"nickname", QStringLiteral("a nickname that needs new pages %1").arg(i)}}));
    }
    EXPECT_TRUE(platform::store::ObjectStore::defaultContext()->hasChanges()) << "the disk was not full";

    delegate->willTerminate(platform::Application::shared());
    EXPECT_FALSE(platform::store::ObjectStore::isOpen());
    disk.free();
    // The quit closed the store, so the people looked up below come from its files and not from
    // objects still in memory.
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(QStringLiteral("1001")));
    for (int i = 0; i < kPeople; ++i) EXPECT_TRUE(CD_UserManager::getUserByUid(QString::number(i))) << i;
}

// Calls and positions a full disk held in memory are written by the quit when space came back
// meanwhile (the retry had not run yet), and when it did not, the user is told they are lost.
TEST_F(SignedInFixture, QuitWritesTheCallsAndPointsHeldForAFullDiskOrTellsTheirLoss) {
    // Lets go of the data access object before closing the database beneath it.
    const auto closeMain = [] {
        DBDataAccess::releaseInstance();
        DB::close();
    };
    const auto closeUser = [] { DBDataAccess_New::shareInstance()->close(); };
    closeMain();
    closeUser();
    // The two databases live in different directories, so each gets a small disk of its own. Both
    // were closed just above so that they are opened anew on the mounted disks.
    SmallDisk mainDisk(QFileInfo(DB::filePath()).absolutePath(), "2m", closeMain);
    SmallDisk userDisk(platform::Paths::documents(), "2m", closeUser);
    if (!mainDisk.mounted() || !userDisk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString me = QStringLiteral("1001");
    GetData::data().setMyUid(me);
    const auto storedCalls = [] {
        return DB::getInstance()->executeScalar(QStringLiteral("SELECT COUNT(*) FROM CallLog")).toLongLong();
    };
    const auto storedPoints = [&] { return MapAttentionLocationInfoManagerUnupload::shareInstance().countByOwner(me); };
    // These first queries must run before the disks are filled, since creating the files and
    // tables needs space.
    ASSERT_EQ(storedCalls(), 0);  // both files made on the small disks, with their tables
    ASSERT_EQ(storedPoints(), 0);
    int lost = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &lost, platform::store::ObjectStore::kChangesLostNotification, [&](const platform::Notification&) { ++lost; });
    MapAttentionUpload& collector = MapAttentionUpload::sharedInstance();
    struct Case {
        const char* what;
        bool spaceBack;
    } cases[] = {{"space came back before the quit", true}, {"the disk is still full at the quit", false}};
    // Milliseconds since the epoch. It keeps growing through both cases, so no call or fix repeats
    // an earlier time.
    double at = 1'700'000'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 callsBefore = storedCalls();
        const qint64 pointsBefore = storedPoints();
        lost = 0;
        collector.reset();  // a new run: no gap copies before its first fix
        mainDisk.fill();
        userDisk.fill();
        constexpr int kCalls = 6;
        constexpr int kPoints = 30;
        for (int i = 0; i < kCalls; ++i) {
            at += 60'000;
            // False means the call was not written to the database; it is held in memory instead,
            // as hasHeldCalls() confirms below.
            EXPECT_FALSE(CallLog::insertCallLogIntoDBByUid(QStringLiteral("100%1").arg(i), 2, 0, 5, at, false,
                                                           QString(), "{}"));
        }
        QList<QGeoPositionInfo> fixes;
        for (int i = 0; i < kPoints; ++i) {
            // Fixes are 200 s and 0.01° of longitude apart, roughly 950 m at this latitude, so
            // each is a distinct place and time and all 30 are expected to be kept.
            at += 200'000;
            QGeoPositionInfo p(QGeoCoordinate(31.23, 121.47 + 0.01 * i), QDateTime::fromMSecsSinceEpoch(qint64(at), Qt::UTC));
            p.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 20);
            fixes << p;
        }
        collector.takeFixes(fixes);
        ASSERT_EQ(collector.unsavedCount(), kPoints) << "the disk took the points";
        ASSERT_TRUE(CallLog::hasHeldCalls());
        // No events are processed between freeing the space and the quit, so a queued retry gets
        // no chance to write the records first.
        if (c.spaceBack) {
            mainDisk.free();
            userDisk.free();
        }

        delegate->willTerminate(platform::Application::shared());
        // Nothing stays held after the quit in either case: the records were written, or given up
        // and reported as lost.
        EXPECT_FALSE(CallLog::hasHeldCalls());
        EXPECT_EQ(collector.unsavedCount(), 0);
        // Space is given back only after the quit has failed to write, so that the databases can
        // be read for the counts below.
        if (!c.spaceBack) {
            mainDisk.free();
            userDisk.free();
        }
        EXPECT_EQ(storedCalls() - callsBefore, c.spaceBack ? kCalls : 0);
        EXPECT_EQ(storedPoints() - pointsBefore, c.spaceBack ? kPoints : 0);
        // One notification covers the calls and the points together, although they belong to two
        // databases.
        EXPECT_EQ(lost, c.spaceBack ? 0 : 1) << "told once of what was lost";
    }
    platform::NotificationCenter::defaultCenter().removeObserver(&lost);
}

TEST_F(StartupFixture, EveryHandedBackUrlIsTakenAndTheConsoleLogCanBeEmptied) {
    launch();
    platform::Application& app = platform::Application::shared();
    EXPECT_TRUE(delegate->openURL(app, QUrl("pellion://safepay/?result=1"), "com.example.pay"));
    EXPECT_TRUE(delegate->openURL(app, QUrl("wb123://response"), "com.sina.weibo"));
    // An ordinary web address with no source application is accepted like the app's own schemes.
    EXPECT_TRUE(delegate->openURL(app, QUrl("https://example.org"), ""));

    EXPECT_TRUE(delegate->loggingPath().endsWith("/Documents/console.log"));
    delegate->startLog();
    qInfo("a line for the console log");
    EXPECT_TRUE(QFile::exists(delegate->loggingPath()));
    // The result tells whether a file was removed, so the second call, with the log already gone,
    // returns false.
    EXPECT_TRUE(delegate->deleteLogFile());
    EXPECT_FALSE(QFile::exists(delegate->loggingPath()));
    EXPECT_FALSE(delegate->deleteLogFile());  // nothing to remove
}

#include "LifeCycleTest.moc"
