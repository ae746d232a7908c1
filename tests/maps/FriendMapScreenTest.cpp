// The friend map's screens without a server: the marker and sign tables, grouping people on the
// drawn map and regrouping them on a zoom, the pop-up list of a marker (its height, closing on
// the dimmed area and opening again), the user list's pages and signs, the city chooser's
// sections and search, and the one-shot location's failures and completion.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <optional>

#include "AlertChecks.h"
#include "TestHelpers.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ShareMethods.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "features/FriendMap/ChooseCityViewController.h"
#include "features/FriendMap/FriendMapMarks.h"
#include "features/FriendMap/FriendMap_UserCell.h"
#include "features/FriendMap/FriendMap_UserList_VC.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/FriendMap/MapCallOutView.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "foundation/UserDefaults.h"
#include "location/LocationSource.h"
#include "maps/MapCanvas.h"
#include "store/ObjectStore.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/UiTestUtil.h"
#include "PhoneWindow.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"

using testsupport::waitUntil;
using Relation = FriendMapMarks::Relation;

namespace {

const QString kMe = QStringLiteral("1001");
const QGeoCoordinate kShanghai(31.2363, 121.4803);

TEST(FriendMapMarks, MarkersTestQunBeforeOrganisationAndSignsTheOtherWay) {
    struct Case {
        qint64 size;
        Relation r;
        const char* marker;
        const char* sign;
    };
    const Case cases[] = {
        {1, {true, true, false, false, false}, "map_friend.png", "persion_sign_friend.png"},
        {1, {false, true, true, false, false}, "map_qun.png", "persion_sign_org.png"},
        {1, {false, false, true, false, false}, "map_organization.png", "persion_sign_org.png"},
        {1, {false, true, false, false, false}, "map_qun.png", "persion_sign_strange.png"},
        // A stranger carrying "is_org", even 0: a stranger's marker; a sign only when true.
        {1, {false, false, false, true, false}, "map_stranger.png", ""},
        {1, {false, false, false, true, true}, "map_stranger.png", "persion_sign_strange.png"},
        // Kept for its volunteer mark only: a marker without image, no sign.
        {1, {}, "", ""},
        {2, {true, false, false, false, false}, "map_number2.png", "persion_sign_friend.png"},
        {14, {}, "map_number10.png", ""},
        {150, {}, "map_number10.png", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FriendMapMarks::markerImageName(c.size, c.r), QString::fromLatin1(c.marker)) << c.size;
        EXPECT_EQ(FriendMapMarks::signImageName(c.r), QString::fromLatin1(c.sign)) << c.marker;
    }
}

TEST(ChooseCity, SectionsAndSearch) {
    QList<City> cities;
    for (const QVariant& e : GetData::readArrayFromBundle())
        if (const auto c = GetData::cityFromListEntry(e)) cities << *c;
    const auto sections = ChooseCityViewController::sectionsOf(cities);
    EXPECT_EQ(ChooseCityViewController::sectionTitles().size(), 23);
    EXPECT_EQ(sections.size(), 23);
    auto names = [](const QList<City>& list) {
        QStringList out;
        for (const City& c : list) out << c.name;
        return out;
    };
    EXPECT_EQ(names(sections.value("热门")), QStringList({"北京", "上海", "广州", "深圳", "成都", "武汉", "西安"}));
    EXPECT_TRUE(names(sections.value("B")).contains("北京"));
    EXPECT_FALSE(names(sections.value("I")).size());  // no "I" section at all
    // "bei" is a syllable of "bei jing"; the syllables run together are not.
    EXPECT_TRUE(names(ChooseCityViewController::searchCities(cities, "bei")).contains("北京"));
    EXPECT_TRUE(names(ChooseCityViewController::searchCities(cities, "BEI")).contains("北京"));
    EXPECT_FALSE(names(ChooseCityViewController::searchCities(cities, "beijing")).contains("北京"));
    EXPECT_TRUE(ChooseCityViewController::searchCities(cities, "").isEmpty());
    // A character: every name holding it, in list order.
    const QStringList withZhou = names(ChooseCityViewController::searchCities(cities, "州"));
    QStringList expected;
    for (const City& c : cities)
        if (c.name.contains(u'州')) expected << c.name;
    EXPECT_EQ(withZhou, expected);
    EXPECT_GE(withZhou.size(), 3);
}

class FriendMapScreen : public testing::Test {
protected:
    void SetUp() override {
        StorageSession::setMyUidProvider([] { return kMe; });
        GetData::data().setMyUid(kMe);
        GetDataHooks::update([this](GetDataHooks& h) { h.showAlertBy = [this](const QString& t) { alerts << t; }; });
        // The screens' fixes come from the test, never from this machine's location service.
        PNLocationHelper::shareInstance().setLocationMgr(nullptr);
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
        platform::UserDefaults::standard().removeObjectForKey("CurrentCity");
        nav = phone.emplace(testsupport::PhoneWindowSetup{.root = new BaseViewController}).nav();
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        phone.reset();
        testsupport::spin(10);
        BaseViewController::setRootNavControllerSource(nullptr);
        GetDataHooks::reset();
        ShareMethodsSeams::reset();
        platform::UserDefaults::standard().removeObjectForKey("CurrentCity");
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }
    // A stored person at a map-system point.
    std::shared_ptr<CD_User> person(const QString& uid, double lat, double lng, QVariantMap extra = {}) {
        extra.insert("uid", uid);
        extra.insert("nickname", "用户" + uid);
        if (!extra.contains("map_info"))
            extra.insert("map_info", QVariantMap{{"gps", QVariantList{lat, lng}}, {"cid", "310100"}, {"is_hide", 0}});
        return CD_UserManager::saveWithDictionary(extra);
    }
    FriendMap_ViewController* openMap() {
        auto* map = new FriendMap_ViewController;
        nav->pushViewController(map, false);
        nav->finishTransition();
        // Centred on 上海 at the screen's span; this first region change asks for the list.
        PNGeoUserLocation here;
        here.setMyLoc(QGeoPositionInfo(kShanghai, QDateTime::currentDateTimeUtc()));
        map->updateMapViewWithCity(City{310100, "上海市", kShanghai.latitude(), kShanghai.longitude()}, here);
        return map;
    }
    // A point that many screen points east of 上海's centre on the map.
    QGeoCoordinate east(FriendMap_ViewController* map, double points) {
        const QPointF p = map->mapView()->pointForCoordinate(kShanghai);
        return map->mapView()->coordinateForPoint(p + QPointF(points, 0));
    }

    std::optional<testsupport::PhoneWindow> phone;
    platform::NavigationController* nav = nullptr;
    QStringList alerts;
};

TEST_F(FriendMapScreen, PeopleAreGroupedOnTheMapAndRegroupedOnAZoom) {
    FriendMap_ViewController* map = openMap();
    EXPECT_TRUE(map->isDrawMaoDian());
    EXPECT_EQ(map->cityID(), 310100);
    EXPECT_EQ(map->cityBtn()->title(platform::ControlStateFlag::Normal), "上海");
    // 0, 30 and 60 points apart on a line, in that order: the last leads and takes the middle.
    CD_FriendGroupUserManager::saveWithDictionary({{"uid", "2001"}}, "g1");
    QList<std::shared_ptr<CD_User>> people;
    for (int i = 0; i < 3; ++i) {
        const QGeoCoordinate c = east(map, 30.0 * i);
        people << person(QString::number(2001 + i), c.latitude(), c.longitude());
    }
    map->getNowMapUsersList(people);
    ASSERT_EQ(map->locationsArray().size(), 2);
    EXPECT_EQ(map->locationsArray()[0].uid, "2003");
    EXPECT_EQ(map->locationsArray()[0].usersCount, 2);
    EXPECT_EQ(map->locationsArray()[0].imageName, "map_number2.png");
    EXPECT_EQ(map->locationsArray()[1].uid, "2001");
    EXPECT_EQ(map->locationsArray()[1].imageName, "map_friend.png");
    EXPECT_EQ(map->mapView()->annotations().size(), 2);

    // Zooming out merges them locally: one marker of three.
    map->mapView()->setRegion(kShanghai, 2.0, 2.0);
    ASSERT_EQ(map->locationsArray().size(), 1);
    EXPECT_EQ(map->locationsArray()[0].usersCount, 3);
    EXPECT_GT(map->mapDelta(), 1.0f);

    // Bad input: no map info, a latitude of 91 and 150 people on one point leave the map usable.
    QList<std::shared_ptr<CD_User>> crowd;
    for (int i = 0; i < 150; ++i) crowd << person(QString::number(3000 + i), kShanghai.latitude(), kShanghai.longitude());
    crowd << CD_UserManager::saveWithDictionary({{"uid", "3999"}});
    crowd << person("3998", 91, 121.48);
    map->getNowMapUsersList(crowd);
    // Both broken records stand at 0, 0 together; the 150 share one marker.
    QStringList marks;
    for (const TDPointAnnotation& m : map->locationsArray()) marks << QString("%1:%2").arg(m.usersCount).arg(m.imageName);
    EXPECT_EQ(marks, QStringList({"2:map_number2.png", "150:map_number10.png"}));
    const QImage picture = map->mapView()->render();
    EXPECT_FALSE(picture.isNull());
    map->getNowMapUsersList({});
    EXPECT_TRUE(map->locationsArray().isEmpty());
    EXPECT_TRUE(map->mapView()->annotations().isEmpty());
}

// A drag before the first fix has no city to ask for: the one fetch waits for the fix and goes
// with its city.
TEST_F(FriendMapScreen, ADragBeforeTheFirstFixKeepsTheFetchForTheFixsCity) {
    auto* map = new FriendMap_ViewController;
    nav->pushViewController(map, false);
    nav->finishTransition();
    ASSERT_EQ(map->cityID(), 0);
    platform::MapCanvas* canvas = map->mapView();
    const QPoint from = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(40, 10));
    QTest::mouseMove(canvas, from + QPoint(80, 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + QPoint(80, 20));
    EXPECT_FALSE(map->isDrawMaoDian()) << "no fetch for city 0";

    auto fix = std::make_shared<PNLocation>();
    fix->city = City{310100, "上海市", kShanghai.latitude(), kShanghai.longitude()};
    fix->location = QGeoPositionInfo(kShanghai, QDateTime::currentDateTimeUtc());
    const auto deliver = PNLocationHelper::shareInstance().didGetLocation();
    ASSERT_TRUE(deliver);
    deliver(fix);
    EXPECT_TRUE(map->isDrawMaoDian()) << "the fetch went with the fix";
    EXPECT_EQ(map->cityID(), 310100);
}

// Searching has its way back: the bar's "取消" returns to the list with the text cleared; the
// rows carry their colours and separator.
TEST_F(FriendMapScreen, TheCityChoosersCancelLeavesTheSearch) {
    auto* chooser = new ChooseCityViewController;
    nav->pushViewController(chooser, false);
    nav->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return !chooser->dataDic().value("热门").isEmpty(); }));
    EXPECT_FALSE(chooser->cancelButton()->isVisible());
    phone->window().activateWindow();  // a tap gives the bar the focus only in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&phone->window()));
    testsupport::tap(chooser->searchBar());
    ASSERT_TRUE(chooser->searching());
    EXPECT_TRUE(chooser->cancelButton()->isVisible());
    QTest::keyClicks(chooser->searchBar(), QStringLiteral("shang"));
    ASSERT_TRUE(waitUntil([&] { return !chooser->searchCitysArray().isEmpty(); }));
    testsupport::tap(chooser->cancelButton());
    EXPECT_FALSE(chooser->searching());
    EXPECT_TRUE(chooser->searchBar()->text().isEmpty());
    EXPECT_TRUE(chooser->cityTable()->isVisible());
    EXPECT_FALSE(chooser->searchCityTable()->isVisible());
    EXPECT_FALSE(chooser->cancelButton()->isVisible());
    EXPECT_EQ(chooser->title(), QStringLiteral("选择城市"));

    // A drag of the results puts the keyboard away and keeps the search.
    testsupport::tap(chooser->searchBar());
    QTest::keyClicks(chooser->searchBar(), QStringLiteral("s"));
    // More results than the list shows at once, so that it scrolls.
    ASSERT_TRUE(waitUntil([&] { return chooser->searchCitysArray().size() >= 15; }));
    ASSERT_TRUE(chooser->searchBar()->hasFocus());
    const QRect list = chooser->searchCityTable()->geometry();
    const QPoint from = chooser->searchCityTable()->parentWidget()->mapTo(&phone->window(), list.center() + QPoint(0, 100));
    uitest::Pointer(&phone->window()).drag(from, from - QPoint(0, 200));
    EXPECT_FALSE(chooser->searchBar()->hasFocus());
    EXPECT_TRUE(chooser->searching());
    EXPECT_EQ(chooser->searchBar()->text(), QStringLiteral("s"));
}

TEST_F(FriendMapScreen, AMarkersPopUpListsItsGroupAndClosesOnTheDimmedArea) {
    FriendMap_ViewController* map = openMap();
    QList<std::shared_ptr<CD_User>> people;
    for (int i = 0; i < 3; ++i) {
        const QGeoCoordinate c = east(map, 5.0 * i);
        people << person(QString::number(2101 + i), c.latitude(), c.longitude(), {{"is_org", i == 0 ? 1 : 0}});
    }
    map->getNowMapUsersList(people);
    ASSERT_EQ(map->locationsArray().size(), 1);
    const QPointF at = map->mapView()->pointForCoordinate(map->locationsArray()[0].coordinate) +
                       QPointF(0, -FriendMap_ViewController::kMarkerRaise);
    QTest::mouseClick(map->mapView(), Qt::LeftButton, {}, at.toPoint());
    MapCallOutView* popUp = map->callOutView();
    ASSERT_TRUE(popUp);
    EXPECT_DOUBLE_EQ(popUp->tableFrame().height(), 168);
    ASSERT_EQ(popUp->members().size(), 3);
    EXPECT_EQ(popUp->members()[0].second, "persion_sign_strange.png");  // "is_org" true
    EXPECT_EQ(popUp->members()[1].second, "");                          // "is_org" false
    EXPECT_DOUBLE_EQ(MapCallOutView::tableHeightFor(6), 295);
    // A touch on the dimmed area closes it, and the marker opens it again at once.
    QTest::mouseClick(popUp, Qt::LeftButton, {}, QPoint(5, popUp->height() - 5));
    EXPECT_EQ(map->mapView()->selectedAnnotation(), -1);
    QTest::mouseClick(map->mapView(), Qt::LeftButton, {}, at.toPoint());
    ASSERT_TRUE(map->callOutView());
    EXPECT_NE(map->callOutView(), popUp);
    EXPECT_TRUE(map->callOutView()->isVisible());
}

TEST_F(FriendMapScreen, TheUserListPagesAndTheHiddenUsersMenu) {
    CD_FriendGroupUserManager::saveWithDictionary({{"uid", "2201"}}, "g1");
    auto friendAndStranger = QList<std::shared_ptr<CD_User>>{person("2201", 31.2, 121.4), person("2202", 31.2, 121.5, {{"is_org", 0}})};
    auto* list = new FriendMap_UserList_VC;
    list->setUsers(friendAndStranger);
    nav->pushViewController(list, false);
    nav->finishTransition();
    EXPECT_EQ(list->title(), "附近在线人员");
    const auto rows = [&](const QString& title) {
        QStringList out;
        for (const auto& [p, sign] : list->page(title)->users()) out << p->uid() + ":" + sign;
        return out;
    };
    EXPECT_EQ(rows("全部"), QStringList({"2201:persion_sign_friend.png", "2202:"}));
    EXPECT_EQ(rows("好友"), QStringList({"2201:persion_sign_friend.png"}));
    EXPECT_TRUE(rows("同组织").isEmpty());
    EXPECT_TRUE(rows("同群组").isEmpty());

    // The own record's flag decides the menu; nobody located: the menu's switch is refused.
    person(kMe, 31.2, 121.4, {{"map_info", QVariantMap{{"gps", QVariantList{31.2, 121.4}}, {"is_hide", 1}}}});
    auto* map = new FriendMap_ViewController;
    nav->pushViewController(map, false);
    nav->finishTransition();
    EXPECT_EQ(map->menuItems(), QStringList({"我要显身", "颜色说明"}));
    testsupport::tap(map->_handleMapShowMore()->itemButtonWithItem("我要显身"));
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({FriendMap_ViewController::kNoLocationText}));
    testsupport::tap(map->_handleMapShowMore()->itemButtonWithItem("颜色说明"));
    nav->finishTransition();
    EXPECT_TRUE(qobject_cast<ColorExplainViewController*>(nav->topViewController()));
}

TEST_F(FriendMapScreen, OneShotLocationFailuresAndCompletion) {
    // First run: nothing stored, no profile: a city 0 at 0, 0.
    const PNLocationPtr empty = PNLocationHelper::validLocation(nullptr);
    ASSERT_TRUE(empty->city && empty->location);
    EXPECT_EQ(empty->city->cityId, 0);
    EXPECT_EQ(empty->location->coordinate(), QGeoCoordinate(0, 0));
    // A stored current city wins; a given location is kept and only the city added.
    ShareMethods::updateCurrentCityToLocal(City{110100, "北京", 39.9, 116.4});
    auto partial = std::make_shared<PNLocation>();
    QGeoPositionInfo fix(QGeoCoordinate(30, 120), QDateTime::currentDateTimeUtc());
    partial->location = fix;
    const PNLocationPtr filled = PNLocationHelper::validLocation(partial);
    EXPECT_EQ(filled.get(), partial.get());
    EXPECT_EQ(filled->city->cityId, 110100);
    EXPECT_EQ(filled->location->coordinate(), QGeoCoordinate(30, 120));
    EXPECT_EQ(PNLocationHelper::validLocation(nullptr)->location->coordinate(), QGeoCoordinate(39.9, 116.4));

    PNLocationHelper& helper = PNLocationHelper::shareInstance();
    QList<PNLocationPtr> results;
    helper.setDidGetLocation([&](const PNLocationPtr& r) { results << r; });
    // A refused source: the block gets nothing, once.
    QFile refused(QStringLiteral("/nonexistent/pellion.nmea"));
    platform::LocationSource refusing(&refused);
    helper.setLocationMgr(&refusing);
    helper.startLocation();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    testsupport::spin(50);
    EXPECT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0]);
    // A fix whose city cannot be named: nothing, and the stored city stays.
    ShareMethodsSeams::update([](ShareMethodsSeams& s) { s.geocoderEndpoint = [] { return qMakePair(QString(), QString()); }; });
    QBuffer nmea;
    nmea.setData("$GPGGA,120000.00,3113.9000,N,12128.2000,E,1,08,1.0,10.0,M,0.0,M,,*64\r\n"
                 "$GPRMC,120000.00,A,3113.9000,N,12128.2000,E,0.0,0.0,141226,,,A*5C\r\n");
    platform::LocationSource replay(&nmea);
    helper.setLocationMgr(&replay);
    helper.startLocation();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1]);
    EXPECT_EQ(ShareMethods::currentCityFromLocal().cityId, 110100);
    // A source that never answers (a desktop service without a fix): nothing, once, at the
    // time-out, and the next start asks again.
    QBuffer silent;
    silent.open(QIODevice::ReadOnly);
    platform::LocationSource never(&silent);
    helper.setLocationMgr(&never);
    helper.setFixTimeoutMs(100);
    helper.startLocation();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_FALSE(results[2]);
    EXPECT_FALSE(helper.updating());
    helper.setFixTimeoutMs(PNLocationHelper::kFixTimeoutMs);
    helper.setLocationMgr(nullptr);
    helper.setDidGetLocation({});
}

TEST_F(FriendMapScreen, WithoutAPositionTheCityTheUserGivesIsHisPositionOnTheNextVisitToo) {
    PNLocationHelper& helper = PNLocationHelper::shareInstance();
    QFile refused(QStringLiteral("/nonexistent/pellion.nmea"));
    platform::LocationSource refusing(&refused);
    helper.setLocationMgr(&refusing);

    // No fix, nothing stored, no position in the profile: the user is asked.
    auto* map = new FriendMap_ViewController;
    nav->pushViewController(map, false);
    nav->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return testsupport::lastAlertOf<AlertView_Alert>() != nullptr; }));
    auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
    EXPECT_EQ(alert->message(), FriendMap_ViewController::kNoLocationText);
    EXPECT_EQ(map->cityID(), 0);
    // The location button asks again, with the one alert.
    testsupport::tap(map->locationBtn());
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList({FriendMap_ViewController::kNoLocationText}));

    testsupport::tap(alert->buttonWithTitle(FriendMap_ViewController::kGiveCityButton));
    nav->finishTransition();
    auto* chooser = qobject_cast<ChooseCityViewController*>(nav->topViewController());
    ASSERT_TRUE(chooser);
    testsupport::tap(chooser->searchBar());
    QTest::keyClicks(chooser->searchBar(), QStringLiteral("bei"));
    ASSERT_TRUE(waitUntil([&] { return !chooser->searchCitysArray().isEmpty(); }));
    ASSERT_EQ(chooser->searchCitysArray().first().name, "北京");
    platform::TableView* results = chooser->searchCityTable()->tableView();
    testsupport::tap(results, (results->rectForRow({0, 0}).center() - results->contentOffset()).toPoint());
    nav->finishTransition();
    ASSERT_EQ(nav->topViewController(), map);
    EXPECT_EQ(map->cityID(), 110100);
    EXPECT_EQ(map->cityBtn()->title(platform::ControlStateFlag::Normal), "北京");
    EXPECT_EQ(map->currentCity().cityId, 110100);
    EXPECT_NEAR(map->chooseCityLocation().latitude(), 39.9, 0.5);
    EXPECT_EQ(ShareMethods::currentCityFromLocal().cityId, 110100);

    // A later visit without a fix stands on the given city, unasked.
    AlertView_Manager::shared().removeAllAlertViews();
    nav->popViewController(false);
    nav->finishTransition();
    auto* again = new FriendMap_ViewController;
    nav->pushViewController(again, false);
    nav->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return again->cityID() == 110100; }));
    EXPECT_TRUE(testsupport::shownAlertMessages().isEmpty());
    helper.setLocationMgr(nullptr);
    helper.setDidGetLocation({});
}

}  // namespace
