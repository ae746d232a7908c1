// The footprint map and the attention screens in the driver, through what the user touches:
//   fp-open <name>          opens the person's page from his friend row and chooses "查看对方行程" from its menu
//   fp-report               reports the footprint map as drawn
//   fp-day <days back>      taps the day button and the day in the calendar (0 today)
//   fp-lists                back to the footprint map (or, once it was left, the discover tab's
//                           "地图关注"), then its user-list button
//   fp-tab <index>          taps a tab of the relation lists
//   fp-batch <0|1> <org>    a message left on the screen put away by its "确定", then the
//                           contacts tab's organisation, held down, and "批量申请地图关注" (0) or
//                           "批量解除地图关注" (1) from its menu
//   fp-tick <name>          taps the row showing the member's name on the batch screen
//   fp-done                 taps the batch screen's done button and confirms
// Events: fp_map {title, day, hour, held, filtered, morning, afternoon, markers, timebar}, also
// after every download reply the map applied; fp_lists {index, uids}; fp_batch {title, uids,
// ticked}; fp_alert {text} for each alert shown (confirmations are answered "确定").
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "DriverCore.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Contact_VC.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Discover/Discover_VC.h"
#include "features/MapAttention/AsksMapAttentionViewController.h"
#include "features/MapAttention/AttentionPages.h"
#include "features/MapAttention/MapAttentionManagerViewController.h"
#include "features/MapAttention/MapAttentionViewController.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/PNTabBar.h"
#include "uikit/SNPageBar.h"
#include "uikit/TQCalendarChoose.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

namespace {

using e2e::emitError;
using e2e::emitEvent;

template <typename T>
T* fpTop() {
    return qobject_cast<T*>(e2e::screenNavigation().topViewController());
}

MapAttentionViewController* fpMap() {
    for (platform::ViewController* vc : e2e::screenNavigation().viewControllers())
        if (auto* map = qobject_cast<MapAttentionViewController*>(vc)) return map;
    return nullptr;
}

void fpReportMap() {
    MapAttentionViewController* map = fpMap();
    if (!map) return emitError(QStringLiteral("no footprint map"));
    const auto& d = map->drawing();
    emitEvent(QStringLiteral("fp_map"), {{QStringLiteral("title"), map->title()},
                                         {QStringLiteral("day"), map->dayBtn()->currentTitle()},
                                         {QStringLiteral("hour"), map->hourBtn()->currentTitle()},
                                         {QStringLiteral("held"), int(map->data().points().size())},
                                         {QStringLiteral("filtered"), int(d.filtered.size())},
                                         {QStringLiteral("morning"), int(d.morning.size())},
                                         {QStringLiteral("afternoon"), int(d.afternoon.size())},
                                         {QStringLiteral("markers"), int(map->pointAnnotations().size())},
                                         {QStringLiteral("timebar"), !map->timeView()->isHidden()}});
}

// Every alert as it shows; confirmations are answered "确定" once the screen has them.
void fpWatchAlerts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        static QList<QPointer<AlertView_Base>> seen;
        for (AlertView_Base* alert : AlertView_Manager::shared().alertViews()) {
            if (!alert || seen.contains(alert)) continue;
            seen << alert;
            auto* plain = qobject_cast<AlertView_Alert*>(alert);
            if (!plain) continue;
            emitEvent(QStringLiteral("fp_alert"), {{QStringLiteral("text"), plain->message()}});
            if (platform::Button* yes = alert->buttonWithTitle(QStringLiteral("确定")); yes && alert->buttonWithTitle(QStringLiteral("取消")))
                e2e::tapShown(yes);
        }
    });
    timer->start(50);
}

// How many download replies the maps have applied.
int& fpReplies() {
    static int replies = 0;
    return replies;
}

// The messages a map puts up on its own (a day without footprints) put away by their button,
// as the person reads them before he goes on.
void fpPutAwayMessages() {
    for (AlertView_Base* alert : AlertView_Manager::shared().alertViews()) {
        auto* plain = qobject_cast<AlertView_Alert*>(alert);
        platform::Button* ok = plain && !plain->isHiding() ? plain->buttonWithTitle(QStringLiteral("确定")) : nullptr;
        if (ok && !plain->buttonWithTitle(QStringLiteral("取消"))) e2e::tapShown(ok);
    }
}

void fpListen() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    fpWatchAlerts();
    static int tag;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& name : {GetData::kPostMapDataLastDay, GetData::kPostMapDataSometimeToNow,
                                GetData::kPostMapDataSometimeToSometime}) {
        // Observed after the screen: reported once the screen applied the reply.
        center.addObserver(&tag, name, [](const platform::Notification&) {
            QTimer::singleShot(0, [] {
                ++fpReplies();
                if (fpMap()) fpReportMap();
            });
        });
    }
}

void fpReportLists() {
    auto* manager = fpTop<MapAttentionManagerViewController>();
    if (!manager || !manager->currentVC()) return emitError(QStringLiteral("no relation lists"));
    QStringList uids;
    for (const auto& r : manager->currentVC()->m_dataSource()) uids << manager->currentVC()->uidOfRow(r);
    emitEvent(QStringLiteral("fp_lists"), {{QStringLiteral("index"), manager->currentPageIndex()}, {QStringLiteral("uids"), uids}});
}

void fpReportBatch() {
    auto* batch = fpTop<AsksMapAttentionViewController>();
    if (!batch) return emitError(QStringLiteral("no batch screen"));
    QStringList uids;
    for (const auto& m : batch->m_arrData()) uids << m->uid();
    emitEvent(QStringLiteral("fp_batch"), {{QStringLiteral("title"), batch->title()},
                                           {QStringLiteral("uids"), uids},
                                           {QStringLiteral("ticked"), batch->m_arrUids()}});
}

const e2e::DriverCommand fpOpen(QStringLiteral("fp-open"), QStringLiteral("fp-open <name>"), [](const QString& line) {
    fpListen();
    platform::NavigationController& nav = e2e::screenNavigation();
    UserDetail_VC* page = e2e::openPersonPage(e2e::word(line, 1));
    if (!page) return;
    if (!page->menuItems().contains(UserDetail_VC::kViewTrip)) return emitError(QStringLiteral("no footprint offered"));
    if (!e2e::chooseMenuItem(page, UserDetail_VC::kViewTrip)) return;
    nav.finishTransition();
    if (!fpTop<MapAttentionViewController>()) return emitError(QStringLiteral("the footprint map did not open"));
    fpReportMap();
});

const e2e::DriverCommand fpReport(QStringLiteral("fp-report"), QStringLiteral("fp-report"), [](const QString&) {
    fpListen();
    fpReportMap();
});

const e2e::DriverCommand fpDay(QStringLiteral("fp-day"), QStringLiteral("fp-day <days back>"), [](const QString& line) {
    fpListen();
    auto* map = fpTop<MapAttentionViewController>();
    if (!map) return emitError(QStringLiteral("the footprint map is not shown"));
    e2e::tapShown(map->dayBtn());
    TQCalendarChoose* calendar = map->calendar();
    if (!calendar || !map->popTipView()) return emitError(QStringLiteral("no day chooser"));
    const QDate day = platform::now().date().addDays(-e2e::word(line, 1).toInt());
    const QString text = QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
    const int cell = int(calendar->m_arrCurData().indexOf(text));
    platform::Button* button = cell >= 0 ? calendar->cellAt(cell) : nullptr;
    if (!button) return emitError(QStringLiteral("the day is not on the chooser: ") + text);
    e2e::tapShown(button);
    QTimer::singleShot(0, [] { fpReportMap(); });
});

// The relation lists from the map's user-list button: the footprint map's, back on it, or,
// once the map was left, the own attention map's from the discover tab's "地图关注" row.
void fpOpenLists(MapAttentionViewController* map) {
    platform::NavigationController& nav = e2e::screenNavigation();
    if (!e2e::tapShown(map->userListBtn())) return;
    nav.finishTransition();
    fpReportLists();
}

const e2e::DriverCommand fpLists(QStringLiteral("fp-lists"), QStringLiteral("fp-lists"), [](const QString&) {
    fpListen();
    platform::NavigationController& nav = e2e::screenNavigation();
    if (MapAttentionViewController* map = fpMap()) {
        // The back button, as often as it takes.
        for (int presses = 0; nav.topViewController() != map; ++presses) {
            if (presses == nav.viewControllers().size()) return emitError(QStringLiteral("the back buttons do not lead to the footprint map"));
            QWidget* back = nav.topViewController()->navigationItem()->leftItem();
            if (!back || !e2e::tapShown(back)) return emitError(QStringLiteral("no way back to the footprint map"));
            nav.finishTransition();
        }
        return fpOpenLists(map);
    }
    auto* discover = qobject_cast<Discover_VC*>(e2e::tapHomeTab(QStringLiteral("发现")));
    if (!discover) return;
    const int replies = fpReplies();
    e2e::tapRowWhenShown(discover->tableView(), QStringLiteral("地图关注"), [replies](bool tapped) {
        if (!tapped) return emitError(QStringLiteral("no discover row 地图关注"));
        e2e::screenNavigation().finishTransition();
        QPointer<MapAttentionViewController> map(fpTop<MapAttentionViewController>());
        if (!map) return emitError(QStringLiteral("the discover row opened no attention map"));
        // The map downloads the day and may say there is nothing to draw: the person reads that
        // first, then presses the user-list button.
        e2e::whenReady([replies] { return fpReplies() > replies; }, [map](bool) {
            fpPutAwayMessages();
            if (map) fpOpenLists(map);
        });
    });
});

const e2e::DriverCommand fpTab(QStringLiteral("fp-tab"), QStringLiteral("fp-tab <index>"), [](const QString& line) {
    auto* manager = fpTop<MapAttentionManagerViewController>();
    if (!manager) return emitError(QStringLiteral("no relation lists"));
    platform::Control* tab = manager->tabBar()->buttonAt(e2e::word(line, 1).toInt());
    if (!tab) return emitError(QStringLiteral("no such tab"));
    e2e::tapShown(tab);
    fpReportLists();
});

const e2e::DriverCommand fpBatch(QStringLiteral("fp-batch"), QStringLiteral("fp-batch <0|1> <org name>"), [](const QString& line) {
    fpListen();
    const bool ending = e2e::word(line, 1) == QStringLiteral("1");
    const QString name = e2e::rest(line, 2);
    fpPutAwayMessages();
    // Then the contacts tab's organisations page (the map is left), the organisation's header
    // held down and the menu's item.
    const QString item = ending ? QStringLiteral("批量解除地图关注") : QStringLiteral("批量申请地图关注");
    e2e::chooseOrganizationMenuItem(name, item, [](bool chosen) {
        if (!chosen) return;
        e2e::whenReady([] {
            e2e::screenNavigation().finishTransition();
            return fpTop<AsksMapAttentionViewController>() != nullptr;
        }, [](bool shown) {
            if (!shown) return emitError(QStringLiteral("the menu opened no batch screen"));
            fpReportBatch();
        });
    });
});

const e2e::DriverCommand fpTick(QStringLiteral("fp-tick"), QStringLiteral("fp-tick <name>"), [](const QString& line) {
    auto* batch = fpTop<AsksMapAttentionViewController>();
    if (!batch) return emitError(QStringLiteral("no batch screen"));
    const QString name = e2e::rest(line, 1);
    if (!e2e::tapRowShowing(batch->tableView(), name)) return emitError(QStringLiteral("no row shows ") + name);
    fpReportBatch();
});

const e2e::DriverCommand fpDone(QStringLiteral("fp-done"), QStringLiteral("fp-done"), [](const QString&) {
    auto* batch = fpTop<AsksMapAttentionViewController>();
    if (!batch || !batch->doneBtn()) return emitError(QStringLiteral("no done button"));
    e2e::tapShown(batch->doneBtn());
});

}  // namespace
