// The contacts tab after a contact download (10 organisations of 500 members, 200 quns of 25,
// 100 friends), with its friends, organisations and groups pages loaded: the pages told to
// reload as the app's rebuild tells them once the new rows are saved, to the window painted;
// beside it, in turns, plain code doing the same: the same reads by prepared SQLite statements on
// the store file (the friend groups, the organisations and the quns in their order, and every
// member of each with the person's name and sort key, sorted, which the pages keep for the
// sections a tap opens and count in the headers) and three plain tree lists refreshed with the
// containers and their counts and painted. Best of
// each; goal: the tab within 2x. Also prints how often each page was told to reload during one
// real download, each page's reload and the paint alone, and the whole download taken in with
// the tab on screen (the store's part is the contact download bench's).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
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
constexpr int kRounds = 7;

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

// The tab's part of the download: its pages told to reload as the rebuild tells them once the
// rows are saved, to the window painted.
qint64 timeTabReload(platform::Window& window) {
    return timedUnchecked([&] {
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const QString& notice : {GetData::kPostContactRefreshFriendAll, GetData::kPostContactRefreshOrganizationAll,
                                      GetData::kPostContactRefreshQunAll, QStringLiteral("kPostContactRefreshActivityAll")})
            center.post(notice);
        QCoreApplication::processEvents();
        window.repaint();
    });
}

struct Row {
    QString name;
    int members = 0;
};

QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

// One page's list as the page reads it: its containers in their order (`containers` answers the
// row id and the name), and every member of each with the person's name and sort key, sorted
// within the container (`members` answers the container's row id, the name and the key), which
// a page keeps for the sections a tap opens and counts in their headers.
QList<Row> readPage(sqlite3* db, const char* containers, const char* members) {
    sqlite3_stmt* st = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, containers, -1, &st, nullptr));
    QList<Row> rows;
    QHash<qint64, qsizetype> at;
    while (sqlite3_step(st) == SQLITE_ROW) {
        at.insert(sqlite3_column_int64(st, 0), rows.size());
        rows.append({columnText(st, 1), 0});
    }
    sqlite3_finalize(st);
    benchsupport::requireOk(sqlite3_prepare_v2(db, members, -1, &st, nullptr));
    QHash<qint64, QList<std::pair<QString, QString>>> people;
    while (sqlite3_step(st) == SQLITE_ROW)
        people[sqlite3_column_int64(st, 0)].append({columnText(st, 2), columnText(st, 1)});
    sqlite3_finalize(st);
    for (auto it = people.begin(); it != people.end(); ++it) {
        std::sort(it->begin(), it->end());
        if (const auto found = at.constFind(it.key()); found != at.cend()) rows[*found].members = int(it->size());
    }
    return rows;
}

void refreshList(QTreeWidget* list, const QList<Row>& rows) {
    list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const Row& r : rows)
        items.append(new QTreeWidgetItem(QStringList{QStringLiteral("%1 0/%2").arg(r.name).arg(r.members)}));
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
        const QList<Row> groups = readPage(
            db, "SELECT _pk, group_name FROM CD_FriendGroup ORDER BY group_name",
            "SELECT m.friendGroup, u.nickname, u.pinyin FROM CD_FriendGroupUser m JOIN CD_User u ON u._pk = m.user");
        const QList<Row> orgs = readPage(
            db, "SELECT _pk, org_name FROM CD_Organization ORDER BY pinyin",
            "SELECT m.organization, u.nickname, u.pinyin FROM CD_OrganizationUser m JOIN CD_User u ON u._pk = m.user");
        const QList<Row> quns = readPage(
            db, "SELECT _pk, qun_name FROM CD_Qun ORDER BY pinyin",
            "SELECT m.qun, u.nickname, u.pinyin FROM CD_QunUser m JOIN CD_User u ON u._pk = m.user");
        sqlite3_close_v2(db);
        refreshList(lists[0], groups);
        refreshList(lists[1], orgs);
        refreshList(lists[2], quns);
        tabs.repaint();
        return orgs.size() == kDownload.orgs && quns.size() == kDownload.quns &&
               orgs.first().members == kDownload.membersPerOrg + 1;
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
    const auto [tabNs, plainNs] = bestInTurns(kRounds, [&] { return timeTabReload(screen.window); },
                                              [&] { return timePlainReload(path, tabs, lists); });
    // Where the tab's reload goes: each page told on its own, and the paint after.
    const QString pageNotices[] = {GetData::kPostContactRefreshFriendAll, GetData::kPostContactRefreshOrganizationAll,
                                   GetData::kPostContactRefreshQunAll};
    qint64 pageNs[3] = {-1, -1, -1}, paintNs = -1;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 3; ++i) keepBest(pageNs[i], timedUnchecked([&] { center.post(pageNotices[i]); }));
        keepBest(paintNs, timedUnchecked([&] {
            QCoreApplication::processEvents();
            screen.window.repaint();
        }));
    }
    qint64 downloadNs = -1;
    for (int round = 0; round < 3; ++round) keepBest(downloadNs, timeWithTab(screen.window));
    if (tabNs < 0 || plainNs < 0 || downloadNs < 0) {
        std::printf("a round failed\n");
        return 1;
    }
    std::printf("load %s\n", qPrintable(machineLoad()));
    printTimesAndRatio("the tab's reload after the download's save, to painted", tabNs,
                       "plain reads of the three pages and three lists refreshed and painted", plainNs,
                       "tab / plain", "2 or less");
    std::printf("of which: friends %.2f ms, organisations %.2f ms, groups %.2f ms, the paint %.2f ms\n",
                double(pageNs[0]) / 1e6, double(pageNs[1]) / 1e6, double(pageNs[2]) / 1e6, double(paintNs) / 1e6);
    std::printf("side figure: the whole download taken in (the store's rebuild and save, which the contact download "
                "bench measures, and the tab's reload), to painted: %.2f ms\n",
                double(downloadNs) / 1e6);
    return 0;
}
