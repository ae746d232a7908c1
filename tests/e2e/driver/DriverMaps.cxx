// The friend map area of the end-to-end driver: the map opened from the discover tab's row,
// with the one-shot location replaying an NMEA log the test wrote; the menu, the refresh
// button, the city chooser's search and the user list, each through the screen a user touches.
//   map-open <nmea-file>   the device the position comes from (fixture), then the discover row;
//                          "none": a position source that refuses (no location service);
//                          "app": the app's own source, as the environment chose it
//   map-menu <item>        opens the menu ("更多") and picks the item
//   map-refresh            taps the refresh button
//   map-city <query> <city>       taps the city button, types the query into the search bar,
//                                 taps the found row showing the city
//   map-give-city <query> <city>  once the no-position alert is up: its "选择城市", then the
//                                 chooser as above
//   map-list               taps the user list button and reports its pages
// Events: map_markers (after each list the map received and grouped: city, the button's city
// name; people, every uid of the list; positions, "uid:lat,lng" of each; markers,
// "uid:image:count" per marker; menu, the menu's items); map_alert (message and buttons of the
// no-position alert); map_pages ({title: [uid...]}); error.
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>

#include "features/FriendMap/ChooseCityViewController.h"
#include "features/FriendMap/FriendMap_UserList_VC.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/FriendMap/PNLocationHelper.h"
#include "features/Discover/Discover_VC.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"
#include "foundation/NotificationCenter.h"
#include "location/LocationSource.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

#include "DriverCore.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

QPointer<FriendMap_ViewController> gMap;

void reportMarkers() {
    if (!gMap) return emitError(QStringLiteral("no friend map"));
    QStringList people, positions, markers;
    for (const auto& u : gMap->data()) {
        people << u->uid();
        const QGeoCoordinate at = FriendMap_ViewController::positionOf(*u);
        positions << QStringLiteral("%1:%2,%3").arg(u->uid()).arg(at.latitude(), 0, 'f', 6).arg(at.longitude(), 0, 'f', 6);
    }
    for (const TDPointAnnotation& m : gMap->locationsArray())
        markers << QStringLiteral("%1:%2:%3").arg(m.uid, m.imageName).arg(m.usersCount);
    emitEvent(QStringLiteral("map_markers"),
              {{QStringLiteral("city"), gMap->cityBtn()->title(platform::ControlStateFlag::Normal)},
               {QStringLiteral("city_id"), gMap->cityID()},
               {QStringLiteral("people"), people},
               {QStringLiteral("positions"), positions},
               {QStringLiteral("markers"), markers},
               {QStringLiteral("menu"), gMap->menuItems()}});
}

void openMap(const QString& nmeaPath) {
    static const bool observing = [] {
        // After the screen's own handling of the same post: the markers are drawn by then.
        platform::NotificationCenter::defaultCenter().addObserver(
            &gMap, GetData::kPostMapUsersListByLocation,
            [](const platform::Notification&) { QTimer::singleShot(0, [] { reportMarkers(); }); });
        return true;
    }();
    Q_UNUSED(observing);
    if (nmeaPath == QStringLiteral("none")) {
        // A log that cannot be opened: the source reports an error at once, as a desktop
        // without a location service does.
        auto* missing = new QFile(QStringLiteral("/nonexistent/no-location-service.nmea"));
        PNLocationHelper::shareInstance().setLocationMgr(new platform::LocationSource(missing, missing));
    } else if (nmeaPath != QStringLiteral("app")) {
        auto* nmea = new QFile(nmeaPath);
        if (!nmea->open(QIODevice::ReadOnly)) return emitError(QStringLiteral("no NMEA log ") + nmeaPath);
        PNLocationHelper::shareInstance().setLocationMgr(new platform::LocationSource(nmea, nmea));
    }
    // A finger on the "发现" tab, then on its row once the user's application list brought it.
    auto* discover = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!discover) return;
    const QString row = QStringLiteral("朋友地图");
    e2e::tapRowWhenShown(discover->tableView(), row, [row](bool tapped) {
        if (!tapped) return emitError(QStringLiteral("no discover row ") + row);
        e2e::screenNavigation().finishTransition();
        gMap = qobject_cast<FriendMap_ViewController*>(e2e::screenNavigation().topViewController());
        if (!gMap) emitError(QStringLiteral("the discover row opened no friend map"));
    });
}

void chooseFromMenu(const QString& item) {
    if (!gMap) return emitError(QStringLiteral("no friend map"));
    e2e::chooseMenuItem(gMap, item);
}

// Types the query into the chooser's search bar on top, key by key, and picks the found row
// that shows `city`.
void pickInChooser(const QString& query, const QString& city) {
    platform::NavigationController& nav = e2e::screenNavigation();
    auto* chooser = qobject_cast<ChooseCityViewController*>(nav.topViewController());
    if (!chooser) return emitError(QStringLiteral("no city chooser"));
    if (!e2e::tapShown(chooser->searchBar())) return;
    e2e::typeKeys(chooser->searchBar(), query);
    UIDynamicTableView* results = chooser->searchCityTable();
    if (!results) return emitError(QStringLiteral("the chooser shows no search results"));
    e2e::tapRowWhenShown(results->tableView(), city, [query, city](bool tapped) {
        if (!tapped) return emitError(QStringLiteral("no found row %1 for %2").arg(city, query));
        e2e::screenNavigation().finishTransition();
    });
}

void chooseCity(const QString& query, const QString& city) {
    if (!gMap) return emitError(QStringLiteral("no friend map"));
    e2e::tapShown(gMap->cityBtn());
    e2e::screenNavigation().finishTransition();
    pickInChooser(query, city);
}

AlertView_Alert* noPositionAlert() {
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a); alert && alert->buttonWithTitle(FriendMap_ViewController::kGiveCityButton))
            return alert;
    return nullptr;
}

void giveCity(const QString& query, const QString& city) {
    e2e::whenReady([] { return noPositionAlert() != nullptr; }, [query, city](bool ready) {
        AlertView_Alert* alert = noPositionAlert();
        if (!ready || !alert) return emitError(QStringLiteral("no alert asks for the city"));
        QStringList buttons;
        for (platform::Button* b : alert->buttons()) buttons << b->currentTitle();
        emitEvent(QStringLiteral("map_alert"), {{QStringLiteral("message"), alert->message()},
                                                {QStringLiteral("buttons"), buttons}});
        e2e::tapShown(alert->buttonWithTitle(FriendMap_ViewController::kGiveCityButton));
        e2e::screenNavigation().finishTransition();
        pickInChooser(query, city);
    });
}

void listUsers() {
    if (!gMap) return emitError(QStringLiteral("no friend map"));
    platform::NavigationController& nav = e2e::screenNavigation();
    e2e::tapShown(gMap->userListBtn());
    nav.finishTransition();
    auto* list = qobject_cast<FriendMap_UserList_VC*>(nav.topViewController());
    if (!list) return emitError(QStringLiteral("no user list"));
    QVariantMap pages;
    for (const QString& title : FriendMap_UserList_VC::kPageTitles) {
        QStringList uids;
        if (FriendMap_UserList_View* page = list->page(title))
            for (const auto& row : page->users()) uids << row.first->uid() + QLatin1Char(':') + row.second;
        pages.insert(title, uids);
    }
    emitEvent(QStringLiteral("map_pages"), pages);
    nav.popViewController(false);
    nav.finishTransition();
}

const e2e::DriverCommand mapOpenCommand(QStringLiteral("map-open"), QStringLiteral("map-open <nmea-file>"),
                                        [](const QString& line) { openMap(e2e::rest(line, 1)); });
const e2e::DriverCommand mapMenuCommand(QStringLiteral("map-menu"), QStringLiteral("map-menu <item>"),
                                        [](const QString& line) { chooseFromMenu(e2e::rest(line, 1)); });
const e2e::DriverCommand mapRefreshCommand(QStringLiteral("map-refresh"), QStringLiteral("map-refresh"),
                                           [](const QString&) {
                                               if (!gMap) return emitError(QStringLiteral("no friend map"));
                                               e2e::tapShown(gMap->refreshBtn());
                                           });
const e2e::DriverCommand mapCityCommand(QStringLiteral("map-city"), QStringLiteral("map-city <query> <city>"),
                                        [](const QString& line) { chooseCity(e2e::word(line, 1), e2e::rest(line, 2)); });
const e2e::DriverCommand mapGiveCityCommand(QStringLiteral("map-give-city"), QStringLiteral("map-give-city <query> <city>"),
                                            [](const QString& line) { giveCity(e2e::word(line, 1), e2e::rest(line, 2)); });
const e2e::DriverCommand mapListCommand(QStringLiteral("map-list"), QStringLiteral("map-list"),
                                        [](const QString&) { listUsers(); });

}  // namespace
