// The contacts tab after a contact download: the reply (10 organisations of 500 members, 200
// quns of 25, 100 friends) taken into the store by the app's rebuild while the tab is on screen
// with its friends, organisations and groups pages loaded, until the window has painted again;
// beside it, in turns, the same rebuild with no tab on screen (the store's part, which the
// contact download bench measures against plain SQLite) and plain code doing the tab's part:
// the same reads by prepared SQLite statements on the store file (the friend groups, the
// organisations and the quns, each with its member count, sorted by their keys) and three
// plain tree lists refreshed with those rows and painted. Best of each. Goal: the tab's part
// (the rebuild with the tab, less the rebuild without it) within 2x of the plain part. Also
// prints how often each page was told to reload during one download.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <cstdio>

#include "client/GetData/GetData.h"
#include "features/Contacts/Contact_VC.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ContactsReply.h"
#include "support/RequireOk.h"
#include "support/ScreenBench.h"
#include "uikit/SNPageBar.h"

namespace {

const QString kReloadMe = QStringLiteral("1");
const benchsupport::ContactsSize kDownload{10, 500, 200, 25, 100};
constexpr int kRounds = 5;

int gRound = 0;

bool rebuild() {
    GetData& session = GetData::data();
    session.clearContactTables();
    return session.rebuildContacts(benchsupport::contactsReply(kDownload, kReloadMe, ++gRound));
}

// The download taken in with the tab on screen, to the window painted.
qint64 timeWithTab(platform::Window& window) {
    return timed([&] {
        if (!rebuild()) return false;
        QCoreApplication::processEvents();
        window.repaint();
        return true;
    });
}

// The same download with no tab: the store's part.
qint64 timeStoreOnly() { return timed([] { return rebuild(); }); }

struct Row {
    QString name;
    int members = 0;
};

// One list of the tab by one prepared statement: `sql` answers a name and a member count.
QList<Row> readRows(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, sql, -1, &st, nullptr));
    QList<Row> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        rows.append({QString::fromUtf8(text, sqlite3_column_bytes(st, 0)), sqlite3_column_int(st, 1)});
    }
    sqlite3_finalize(st);
    return rows;
}

void refreshList(QTreeWidget* list, const QList<Row>& rows) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const Row& r : rows)
        items.append(new QTreeWidgetItem(QStringList{QStringLiteral("%1 (%2)").arg(r.name).arg(r.members)}));
    list->addTopLevelItems(items);
}

// The tab's part in plain code: the reads of the three pages and their lists refreshed.
qint64 timePlainReload(const QString& path, QTabWidget& tabs, QTreeWidget* lists[3]) {
    return timed([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return false;
        }
        const QList<Row> groups = readRows(
            db, "SELECT g.group_name, (SELECT COUNT(*) FROM CD_FriendGroupUser u WHERE u.friendGroup = g._pk) "
                "FROM CD_FriendGroup g ORDER BY g.group_name");
        const QList<Row> orgs = readRows(
            db, "SELECT o.org_name, (SELECT COUNT(*) FROM CD_OrganizationUser u WHERE u.organization = o._pk) "
                "FROM CD_Organization o ORDER BY o.pinyin");
        const QList<Row> quns = readRows(
            db, "SELECT q.qun_name, (SELECT COUNT(*) FROM CD_QunUser u WHERE u.qun = q._pk) "
                "FROM CD_Qun q ORDER BY q.pinyin");
        sqlite3_close_v2(db);
        refreshList(lists[0], groups);
        refreshList(lists[1], orgs);
        refreshList(lists[2], quns);
        tabs.repaint();
        return orgs.size() == kDownload.orgs && quns.size() == kDownload.quns;
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kReloadMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    benchsupport::runBenchmarks(argc, argv);
    if (!rebuild()) return 1;

    int friends = 0, orgs = 0, quns = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(&friends, GetData::kPostContactRefreshFriendAll, [&](const platform::Notification&) { ++friends; });
    center.addObserver(&orgs, GetData::kPostContactRefreshOrganizationAll, [&](const platform::Notification&) { ++orgs; });
    center.addObserver(&quns, GetData::kPostContactRefreshQunAll, [&](const platform::Notification&) { ++quns; });

    benchsupport::NavigationWindow screen(QSize(375, 667));
    auto* contacts = new Contact_VC;
    screen.nav->pushViewController(contacts, false);
    QCoreApplication::processEvents();
    // Every page looked at once, as a user who went through them: each is loaded and reloads.
    const qsizetype pages = contacts->itemTitles().size();
    for (qsizetype i = pages - 1; i >= 0; --i) {
        contacts->pageBar()->selectItemWithIndex(i, false, true);
        QCoreApplication::processEvents();
    }
    friends = orgs = quns = 0;
    if (timeWithTab(screen.window) < 0) return 1;
    std::printf("reloads asked by one download: friends %d, organisations %d, groups %d (pages %s)\n", friends, orgs,
                quns, qPrintable(contacts->itemTitles().join(u',')));
    const auto [withTab, storeOnlyBeside] = bestInTurns(kRounds, [&] { return timeWithTab(screen.window); },
                                                         [&] { return timeStoreOnly(); });
    // The tab off screen for the rebuild without it.
    screen.nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QString path = platform::store::ObjectStore::storeDirectory() + "/PN_CoreData_" + kReloadMe + ".sqlite";
    QTabWidget tabs;
    tabs.resize(375, 667);
    QTreeWidget* lists[3] = {new QTreeWidget, new QTreeWidget, new QTreeWidget};
    for (QTreeWidget* list : lists) list->setHeaderHidden(true);
    tabs.addTab(lists[0], Contact_VC::kFriendsTitle);
    tabs.addTab(lists[1], Contact_VC::kOrgTitle);
    tabs.addTab(lists[2], Contact_VC::kQunTitle);
    tabs.setCurrentIndex(1);
    tabs.show();
    QCoreApplication::processEvents();
    const auto [storeOnly, plain] = bestInTurns(kRounds, [&] { return timeStoreOnly(); },
                                                [&] { return timePlainReload(path, tabs, lists); });
    if (withTab < 0 || storeOnly < 0 || plain < 0) {
        std::printf("a round failed\n");
        return 1;
    }
    const qint64 best = std::min(storeOnly, storeOnlyBeside);
    std::printf("load %s\n", qPrintable(machineLoad()));
    std::printf("download taken in with the tab on screen, to painted: %.2f ms; without the tab: %.2f ms\n",
                double(withTab) / 1e6, double(best) / 1e6);
    printTimesAndRatio("the tab's part (with less without)", withTab - best,
                       "plain reads of the three pages and three lists refreshed and painted", plain,
                       "tab / plain", "2 or less");
    return 0;
}
