// Map attention in the driver: asking a person from his page, agreeing in the notice list, the
// device's positions while in the background, and what the stores and the session hold.
//   mapatt-setup                 plugs map attention in as the app's start does and runs the
//                                user detail again, so that its settings and scheduler are made
//   mapatt-ask <name>            asks the person from his page's menu ("申请地图关注"), the page
//                                reached from his friend row
//   mapatt-agree <name>          the notice list from the conversation tab's row, the verify
//                                button of the row of that person's request, "接受"
//   mapatt-background            the app goes to the background
//   mapatt-feed <n> <seconds>    the device reports n positions that many seconds apart (by
//                                their time stamps), each 150 m north of the one before
//   mapatt-end <name>            ends the user's attention to the person: the discover tab's
//                                "地图关注", the user-list button, the person's row held down
//   mapatt-state                 the session's flags, the relations and the pending points
//   mapatt-drained               answers once no point is pending and no upload runs
//   mapatt-download <uid>        downloads all of the person's points the server gives this
//                                user (a check: the footprint screens come later)
// Events: mapatt_ready; mapatt_toast {text}; mapatt_menu {items}; mapatt_state {attended,
// switch_on, relations: ["calling>called:status"], pending, uploading}, also after every
// relation or status change; mapatt_fed {count}; mapatt_drained; mapatt_points {count, distinct} (footprints of
// the person kept after a download, and how many distinct times among them).
#include <QtCore/QSet>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtPositioning/QGeoPositionInfo>

#include "DriverCore.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Discover/Discover_VC.h"
#include "features/MapAttention/AttentionPages.h"
#include "features/MapAttention/MapAttentionManagerViewController.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "features/MapAttention/Logic/MapAttentionHooks.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "stores/MapAttentionLocationInfoManager.h"
#include "stores/MapAttentionUserListManager.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Base.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

void mapReportState() {
    GetData& s = e2e::session();
    QStringList relations;
    for (const auto& r : MapAttentionUserListManager::shareInstance().getModels())
        relations << QStringLiteral("%1>%2:%3").arg(r.callingUid, r.calledUid).arg(r.attentionStatus);
    emitEvent(QStringLiteral("mapatt_state"),
              {{QStringLiteral("attended"), s.isAttentioned()},
               {QStringLiteral("switch_on"), s.bUploadSwitchOn()},
               {QStringLiteral("relations"), relations},
               {QStringLiteral("pending"), MapAttentionLocationInfoManagerUnupload::shareInstance().countByOwner(s.myUid())},
               {QStringLiteral("uploading"), s.isUploadingMapAttention()}});
}

void mapListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    MapAttentionHooks::install();
    UINotify::setRecorder([](const UINotifyRecord& r) {
        emitEvent(QStringLiteral("mapatt_toast"), {{QStringLiteral("text"), r.text}});
    });
    static int tag;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {"postChangeUpdateLocationStatus", "postAddOneAttention", "postAddOneAttentioned",
                             "postDeleteOneAttention", "postDeleteOneAttentioned", "postAddOneDisband"}) {
        center.addObserver(&tag, QString::fromLatin1(name), [](const platform::Notification&) {
            QTimer::singleShot(0, [] { mapReportState(); });
        });
    }
}

// The alert button with that title on the newest alert, clicked.
// Longer than the rows' long press.
constexpr int kMapHoldMs = 900;
const QString kMapEndItem = QStringLiteral("解除关注");
const QString kMapDiscoverRow = QStringLiteral("地图关注");

bool mapClickAlert(const QString& title) {
    const auto alerts = AlertView_Manager::shared().alertViews();
    if (alerts.isEmpty()) return false;
    platform::Button* button = alerts.last()->buttonWithTitle(title);
    if (!button) return false;
    return e2e::tapShown(button);
}

const e2e::DriverCommand mapSetup(QStringLiteral("mapatt-setup"), QStringLiteral("mapatt-setup"), [](const QString&) {
    mapListen();
    e2e::screenNavigation();
    e2e::session().getUserDetail([](const QVariant&) { emitEvent(QStringLiteral("mapatt_ready")); });
});

const e2e::DriverCommand mapAsk(QStringLiteral("mapatt-ask"), QStringLiteral("mapatt-ask <name>"), [](const QString& line) {
    mapListen();
    UserDetail_VC* page = e2e::openPersonPage(e2e::word(line, 1));
    if (!page) return;
    const QStringList items = page->menuItems();
    emitEvent(QStringLiteral("mapatt_menu"), {{QStringLiteral("items"), items}});
    if (!items.contains(UserDetail_VC::kAskMap)) return emitError(QStringLiteral("no map request offered"));
    e2e::chooseMenuItem(page, UserDetail_VC::kAskMap);
});

const e2e::DriverCommand mapAgree(QStringLiteral("mapatt-agree"), QStringLiteral("mapatt-agree <name>"), [](const QString& line) {
    mapListen();
    e2e::answerNotice(e2e::rest(line, 1) + QStringLiteral("申请关注你在地图上的位置信息"), QStringLiteral("接受"));
});

const e2e::DriverCommand mapBackground(QStringLiteral("mapatt-background"), QStringLiteral("mapatt-background"),
                                       [](const QString&) {
                                           mapListen();
                                           platform::NotificationCenter::defaultCenter().post(
                                               QStringLiteral("postWillEnterBackground"));
                                           mapReportState();
                                       });

// Left as is: the positions come from the device, which no screen stands for.
const e2e::DriverCommand mapFeed(QStringLiteral("mapatt-feed"), QStringLiteral("mapatt-feed <n> <seconds>"),
                                 [](const QString& line) {
    mapListen();
    const int count = e2e::word(line, 1).toInt();
    const int gap = e2e::word(line, 2).toInt();
    static int fed = 0;
    MapAttentionUpload& collector = MapAttentionUpload::sharedInstance();
    const qint64 start = platform::nowMs() - qint64(count) * gap * 1000 + qint64(fed) * 1000;
    for (int i = 0; i < count; ++i, ++fed) {
        const QGeoCoordinate at = QGeoCoordinate(31.2300, 121.4700).atDistanceAndAzimuth(150.0 * fed, 0);
        QGeoPositionInfo fix(at, QDateTime::fromMSecsSinceEpoch(start + qint64(i) * gap * 1000, Qt::UTC));
        fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 15);
        collector.didUpdateToLocation(fix);
    }
    emitEvent(QStringLiteral("mapatt_fed"), {{QStringLiteral("count"), count}});
});

// The user ends his attention to a person as a person does: the discover tab's "地图关注" row,
// the map's user-list button, then on the lists' first page (the people he follows) a finger held
// on the row showing that person's name, "解除关注" in the menu that opens, then "确定".
void mapEndOnList(MapAttentionManagerViewController* manager, const QString& name) {
    AttentionListPage* page = manager->page(0);
    if (!page || page->kind() != AttentionListPage::Attention) return emitError(QStringLiteral("no attention page"));
    const std::optional<platform::IndexPath> at = e2e::rowShowing(page->tableView(), name);
    if (!at) return emitError(QStringLiteral("no row shows ") + name);
    QPointer<platform::TableViewCell> cell = page->tableView()->cellForRow(*at);
    if (!cell) return emitError(QStringLiteral("the row is not on the screen"));
    const QPoint centre = cell->rect().center();
    QTest::mousePress(cell, Qt::LeftButton, {}, centre);
    // Held past the long press, then let go; the menu and its confirmation follow.
    QTimer::singleShot(kMapHoldMs, [cell, centre] {
        if (cell) QTest::mouseRelease(cell, Qt::LeftButton, {}, centre);
        e2e::whenReady([] { return mapClickAlert(kMapEndItem); }, [](bool ok) {
            if (!ok) return emitError(QStringLiteral("no end item in the row's menu"));
            e2e::whenReady([] { return mapClickAlert(QStringLiteral("确定")); }, [](bool confirmed) {
                if (!confirmed) emitError(QStringLiteral("no confirmation"));
            });
        });
    });
}

const e2e::DriverCommand mapEnd(QStringLiteral("mapatt-end"), QStringLiteral("mapatt-end <name>"), [](const QString& line) {
    mapListen();
    const QString name = e2e::rest(line, 1);
    auto* discover = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!discover) return;
    e2e::tapRowWhenShown(discover->tableView(), kMapDiscoverRow, [name](bool tapped) {
        if (!tapped) return emitError(QStringLiteral("no discover row ") + kMapDiscoverRow);
        platform::NavigationController& nav = e2e::screenNavigation();
        nav.finishTransition();
        auto* map = qobject_cast<MapAttentionViewController*>(nav.topViewController());
        if (!map) return emitError(QStringLiteral("the discover row opened no attention map"));
        if (!e2e::tapShown(map->userListBtn())) return;
        nav.finishTransition();
        auto* manager = qobject_cast<MapAttentionManagerViewController*>(nav.topViewController());
        if (!manager) return emitError(QStringLiteral("the user-list button opened no relation lists"));
        mapEndOnList(manager, name);
    });
});

// Left as is: the footprint map draws one day filtered, never every point kept nor how many distinct
// times they hold (fp-open and fp-report read the map).
const e2e::DriverCommand mapDownload(QStringLiteral("mapatt-download"), QStringLiteral("mapatt-download <uid>"),
                                     [](const QString& line) {
    mapListen();
    const QString uid = e2e::word(line, 1);
    static int tag;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(&tag);
    center.addObserver(&tag, GetData::kPostMapDataSometimeToSometime, [uid](const platform::Notification&) {
        const auto points = MapAttentionLocationInfoManager::shareInstance().getModelByOwner(uid);
        QSet<qint64> times;
        for (const auto& p : points) times.insert(qint64(p.gpsTime));
        emitEvent(QStringLiteral("mapatt_points"),
                  {{QStringLiteral("count"), int(points.size())}, {QStringLiteral("distinct"), int(times.size())}});
    });
    e2e::session().getMapAttentionSometimeToSometimeLocationInfoByCalled(uid, e2e::session().myUid(), 0,
                                                                         platform::nowSeconds() + 60);
});

const e2e::DriverCommand mapDrained(QStringLiteral("mapatt-drained"), QStringLiteral("mapatt-drained"),
                                    [](const QString&) {
    auto check = std::make_shared<std::function<void()>>();
    *check = [check] {
        GetData& s = e2e::session();
        if (MapAttentionLocationInfoManagerUnupload::shareInstance().countByOwner(s.myUid()) == 0 &&
            !s.isUploadingMapAttention())
            return emitEvent(QStringLiteral("mapatt_drained"));
        QTimer::singleShot(50, *check);
    };
    (*check)();
});

// Left as is: the session's flags, the relations' statuses and the pending points show on no screen.
const e2e::DriverCommand mapState(QStringLiteral("mapatt-state"), QStringLiteral("mapatt-state"), [](const QString&) {
    mapListen();
    mapReportState();
});

}  // namespace
