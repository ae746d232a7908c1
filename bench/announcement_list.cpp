// The announcement lists. (1) Showing the "公告" page of an organisation with 20,000 stored
// announcements beside one with 10, to its stored newest page drawn (the server's page is
// left out: it answers a failure at once), in the same run: goal within 1.2x. The list's older
// page 300 of the large organisation read from the store after the oldest copy shown, as a pull
// asks for it, beside its newest page: goal within 1.2x. (2) Building 200
// announcement cards of mixed kinds beside 200 plain labels of the same texts: goal within 5x.
#include <benchmark/benchmark.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/AnnouncementFill.h"
#include "support/BestInTurns.h"
#include "support/WrappedLabels.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

#include "features/Announcement/AnnouncementListLoader.h"
#include "features/Announcement/AnnouncementList_Cell.h"
#include "features/Announcement/AnnouncementList_View.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/DBDataAccess.h"
#include "uikit/UIDynamicTableView.h"
#include "ui/Window.h"

namespace {

const QString kAnnBenchMe = QStringLiteral("10001");

using benchsupport::benchRecord;
using benchsupport::fillOrganization;

// A new page shown to its stored newest page drawn.
qint64 timePage(QWidget* host, const QString& orgId) {
    QElapsedTimer t;
    t.start();
    auto* page = new AnnouncementList_View(QRectF(0, 0, 375, 580), host);
    page->setOid(orgId);
    page->show();
    page->loadIfNeeded();
    page->viewDidVisible();
    QCoreApplication::processEvents();
    const bool shown = page->loader()->items().size() == 5 && !page->visibleCells().isEmpty();
    const qint64 ns = shown ? t.nsecsElapsed() : -1;
    delete page;
    return ns;
}

qint64 timeCards(QWidget* host, const QList<std::shared_ptr<AnnouncementModel>>& records) {
    QElapsedTimer t;
    t.start();
    QList<AnnouncementList_Cell*> cells;
    for (const auto& r : records) {
        auto* cell = new AnnouncementList_Cell(QStringLiteral("cell"), 375, host);
        cell->setAnnModel(std::make_shared<AnnouncementModel>(*r));
        cells << cell;
    }
    const qint64 ns = cells.last()->height() > 0 ? t.nsecsElapsed() : -1;
    // Taken down outside the timing, as the labels are: the building is what is measured.
    QCoreApplication::processEvents();
    qDeleteAll(cells);
    return ns;
}

qint64 timeLabels(QWidget* host, const QList<std::shared_ptr<AnnouncementModel>>& records) {
    return benchsupport::timeWrappedLabels(host, 335, Qt::AutoText, records, [](const auto& r) {
        return QStringList{r->user_text, r->org_text, r->org_notice_board_title, r->org_notice_board_content,
                           r->description_content,
                           QDateTime::fromMSecsSinceEpoch(qint64(r->org_notice_board_create_time))
                               .toString(QStringLiteral("MM-dd HH:mm"))}
            .join(u'\n');
    });
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kAnnBenchMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }
    // The stored page only: the server's page answers a failure at once.
    AnnouncementListLoader::setServerPage([](const QString&, int, std::function<void(bool)> done) { done(false); });

    benchsupport::runBenchmarks(argc, argv);

    fillOrganization(QStringLiteral("big"), 20000);
    fillOrganization(QStringLiteral("small"), 10);

    platform::Window window;
    window.resize(375, 667);
    window.show();
    QCoreApplication::processEvents();

    const auto [big, small] = bestInTurns(9, [&] { return timePage(&window, QStringLiteral("big")); },
                                           [&] { return timePage(&window, QStringLiteral("small")); });
    if (big < 0 || small < 0) {
        std::printf("a page showed without its stored newest page\n");
        return 1;
    }
    printTimesAndRatio("page to its newest stored page, 20,000 stored", big,
                       "page to its newest stored page, 10 stored", small,
                       "page ratio 20,000 / 10", "1.2 or less");
    // The two store statements a page runs on every organisation size, apart.
    const auto [readBig, readSmall] = bestInTurns(
        9, [&] { return timedUnchecked([] { AnnouncementChatManager::getListByPageIndex(0, 2, QStringLiteral("big"), 0); }); },
        [&] { return timedUnchecked([] { AnnouncementChatManager::getListByPageIndex(0, 2, QStringLiteral("small"), 0); }); });
    const auto [failBig, failSmall] = bestInTurns(
        9, [&] { return timedUnchecked([] { benchsupport::require(AnnouncementChatManager::setAllAnnouncementSendingStatusByOrgID(QStringLiteral("big")), "mark sending failed"); }); },
        [&] { return timedUnchecked([] { benchsupport::require(AnnouncementChatManager::setAllAnnouncementSendingStatusByOrgID(QStringLiteral("small")), "mark sending failed"); }); });
    std::printf("newest page read: %.3f ms / %.3f ms; sending to failed: %.3f ms / %.3f ms\n", double(readBig) / 1e6,
                double(readSmall) / 1e6, double(failBig) / 1e6, double(failSmall) / 1e6);

    // Page 300 after the oldest copy shown, beside the newest page.
    constexpr int kFarPage = 300;
    const QList<AnnouncementModel> shownEnd = AnnouncementChatManager::getListByPageIndex(
        kFarPage - 1, AnnouncementChatManager::kAll, QStringLiteral("big"), AnnouncementChatManager::kOnePage);
    if (shownEnd.isEmpty()) return 1;
    const AnnouncementModel oldestShown = shownEnd.last();
    const auto [farPage, firstPage] = bestInTurns(
        15,
        [&] {
            return timed([&] {
                return AnnouncementChatManager::getListOlderThan(oldestShown, AnnouncementChatManager::kAll,
                                                                 QStringLiteral("big"))
                           .size() == AnnouncementChatManager::kPageSize;
            });
        },
        [&] {
            return timed([] {
                return AnnouncementChatManager::getListByPageIndex(0, AnnouncementChatManager::kAll, QStringLiteral("big"),
                                                                   AnnouncementChatManager::kOnePage)
                           .size() == AnnouncementChatManager::kPageSize;
            });
        });
    if (farPage < 0 || firstPage < 0) {
        std::printf("a stored page had the wrong rows\n");
        return 1;
    }
    printTimesAndRatio("page 300 after the oldest shown, 20,000 stored", farPage, "newest page, 20,000 stored",
                       firstPage, "page 300 / page 1", "1.2 or less");
    std::printf("load %s\n", qPrintable(machineLoad()));

    QList<std::shared_ptr<AnnouncementModel>> records;
    for (int i = 0; i < 200; ++i) records << std::make_shared<AnnouncementModel>(benchRecord(QStringLiteral("mix"), i));
    QWidget host;
    host.resize(375, 667);
    const auto [cards, labels] =
        bestInTurns(5, [&] { return timeCards(&host, records); }, [&] { return timeLabels(&host, records); });
    if (cards < 0 || labels < 0) {
        std::printf("cards or labels were not built\n");
        return 1;
    }
    printTimesAndRatio("200 cards of mixed kinds", cards,
                       "200 plain labels of the same texts", labels,
                       "cards / labels", "5 or less");
    return 0;
}
