// Coming back to the "公告" page of an organisation with 20,000 stored announcements from the
// detail of one opened after paging 40 pages down the list (205 rows loaded), the opened copy
// changed meanwhile (a praise counted, as the detail stores it): from the detail's "back" to the
// window painted, the list at the same rows and scroll position with the new count on the card.
// Beside it, in turns, the same return to a page with only its newest page loaded: what one
// screen's refresh costs (goal: the deep return within 1.5x of it); and plain code doing the
// return's work on the deep list: the copy read by one prepared SQLite statement and its row of a
// plain list of 205 rows redrawn, the list painted (goal: within 2x). Also, as a side figure, the
// return as it was done before: every loaded page read again and the list built anew.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <cstdio>
#include <functional>

#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/DB.h"
#include "support/AnnouncementFill.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/RequireOk.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"

namespace {

const QString kReturnMe = QStringLiteral("10001");
constexpr int kDeepPages = 40;
constexpr int kRounds = 9;

std::function<void()> gBack;

// A page of the organisation shown, its newest stored page drawn, then `older` pages pulled.
AnnouncementList_View* showPage(QWidget* host, const QString& orgId, int older) {
    auto* page = new AnnouncementList_View(QRectF(0, 0, 375, 580), host);
    page->setOid(orgId);
    page->show();
    page->loadIfNeeded();
    page->viewDidVisible();
    page->loader()->stopLiveCounters();  // no server here; the counts are not what is measured
    QCoreApplication::processEvents();
    for (int i = 0; i < older; ++i) page->_handleHeaderRefresh();
    QCoreApplication::processEvents();
    return page;
}

// The top card on screen opened (its tap), its copy praised while the detail shows, then back:
// nanoseconds from the back to the window painted, checked to show the same rows at the same
// place with the new count.
qint64 timeReturn(platform::Window& window, AnnouncementList_View* page) {
    const QList<AnnouncementList_Cell*> cells = page->visibleCells();
    if (cells.isEmpty()) return -1;
    AnnouncementList_Cell* tapped = cells.first();
    const AnnouncementPtr record = tapped->annModel();
    gBack = nullptr;
    tapped->touchUpCallback(tapped);
    if (!gBack || !record) return -1;
    AnnouncementModel praised = *record;
    praised.eulogize_count += 1;
    benchsupport::require(AnnouncementChatManager::updateModel(praised), "praise the copy");
    const qsizetype rows = page->loader()->items().size();
    const double offset = page->tableView()->tableView()->contentOffset().y();
    QElapsedTimer t;
    t.start();
    gBack();
    QCoreApplication::processEvents();
    window.repaint();
    const qint64 ns = t.nsecsElapsed();
    bool counted = false;
    for (AnnouncementList_Cell* cell : page->visibleCells())
        if (cell->annModel() && cell->annModel()->org_notice_board_id == praised.org_notice_board_id)
            counted = cell->annModel()->eulogize_count == praised.eulogize_count;
    if (!counted || page->loader()->items().size() != rows ||
        page->tableView()->tableView()->contentOffset().y() != offset) {
        std::printf("the list after the return is not the list before it, with the new count\n");
        return -1;
    }
    return ns;
}

// The return as it was: every loaded page read again and the list built anew.
qint64 timeFullReload(platform::Window& window, AnnouncementList_View* page) {
    return timedUnchecked([&] {
        page->loader()->reloadLoadedNow(0);
        QCoreApplication::processEvents();
        window.repaint();
    });
}

// Plain code doing the return's work: the copy read by one prepared statement and its row of a
// plain list redrawn.
qint64 timePlainReturn(sqlite3* db, QListWidget& list, const QString& id, int row) {
    sqlite3_stmt* st = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(
        db, "SELECT * FROM AnnouncementChat WHERE org_notice_board_id = ? AND myuid = ? AND to_org_id = ?", -1, &st,
        nullptr));
    const QByteArray idBytes = id.toUtf8(), me = kReturnMe.toUtf8(), org = QByteArrayLiteral("big");
    QElapsedTimer t;
    t.start();
    sqlite3_bind_text(st, 1, idBytes.constData(), int(idBytes.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, me.constData(), int(me.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, org.constData(), int(org.size()), SQLITE_STATIC);
    QStringList fields;
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                        sqlite3_column_bytes(st, c));
    }
    list.item(row)->setText(fields.join(u'\n'));
    list.repaint();
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(st);
    return fields.isEmpty() ? -1 : ns;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kReturnMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    // The stored pages only: the server's page answers a failure at once.
    AnnouncementListLoader::setServerPage([](const QString&, int, std::function<void(bool)> done) { done(false); });
    // The detail screen: what the list asks of it is its way back.
    AnnouncementScreenSeams::update([](AnnouncementScreenSeams& s) {
        s.openDetail = [](const std::shared_ptr<AnnouncementModel>&, std::function<void()> back) { gBack = back; };
    });
    benchsupport::runBenchmarks(argc, argv);
    benchsupport::fillOrganization(QStringLiteral("big"), 20000);

    platform::Window window;
    window.resize(375, 667);
    window.show();
    QCoreApplication::processEvents();
    QWidget deepHost(&window), oneHost(&window);
    for (QWidget* host : {&deepHost, &oneHost}) {
        host->resize(375, 580);
        host->show();
    }
    oneHost.raise();
    AnnouncementList_View* deep = showPage(&deepHost, QStringLiteral("big"), kDeepPages);
    AnnouncementList_View* one = showPage(&oneHost, QStringLiteral("big"), 0);
    const qsizetype deepRows = deep->loader()->items().size();
    if (deepRows != (kDeepPages + 1) * AnnouncementChatManager::kPageSize) {
        std::printf("the deep list holds %lld rows\n", qlonglong(deepRows));
        return 1;
    }
    const auto [deepNs, oneNs] =
        bestInTurns(kRounds, [&] { deepHost.raise(); return timeReturn(window, deep); },
                    [&] { oneHost.raise(); return timeReturn(window, one); });
    // From here the deep page alone is on the window: the other page would be painted under it
    // with every repaint, work the plain list beside it does not do.
    oneHost.hide();
    deepHost.raise();
    qint64 fullNs = -1;
    for (int i = 0; i < 3; ++i) keepBest(fullNs, timeFullReload(window, deep));

    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(DB::filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    QListWidget list;
    list.resize(375, 580);
    for (const AnnouncementPtr& r : deep->loader()->items())
        list.addItem(r->org_notice_board_title + u'\n' + r->org_notice_board_content);
    list.show();
    QCoreApplication::processEvents();
    const QString openedId = deep->loader()->items().first()->org_notice_board_id;
    const auto [deepAgain, plainNs] =
        bestInTurns(kRounds, [&] { return timeReturn(window, deep); },
                    [&] { return timePlainReturn(db, list, openedId, 0); });
    sqlite3_close_v2(db);
    if (deepNs < 0 || oneNs < 0 || plainNs < 0 || deepAgain < 0) return 1;
    std::printf("load %s\n", qPrintable(machineLoad()));
    printTimesAndRatio("back from the detail, 205 rows loaded", deepNs, "back from the detail, 5 rows loaded", oneNs,
                       "deep / one screen", "1.5 or less");
    printTimesAndRatio("back from the detail, 205 rows loaded (again)", deepAgain,
                       "plain: the copy read and its row of a plain list redrawn", plainNs, "deep / plain",
                       "2 or less");
    std::printf("side figure: every loaded page read again and the list built anew, 205 rows: %.2f ms\n",
                double(fullNs) / 1e6);
    return 0;
}
