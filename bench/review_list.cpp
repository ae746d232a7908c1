// The review list of a tag entry. A page of 10 older reviews put in front of 2,000 loaded ones
// (sorted, inserted, the list reloaded and scrolled to the page), beside laying out the same 10
// reviews' texts (name, time, text) in plain word-wrapped labels, in the same run: goal within
// 1.5x. Also shown: the same page beside building those 10 review cells alone, which is what
// the page costs at best.
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <algorithm>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/WrappedLabels.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "features/Tag/TagReview_ViewController.h"
#include "uikit/UITableViewEx.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "foundation/TagKind.h"

namespace {

// Opens a real review screen in a window, fills it page by page through its own refresh method,
// and then times further pages against two cheaper ways of showing ten reviews. One falling
// counter supplies the reviews for loading and timing alike, so each new page is older than
// everything made before it. A timing function returns nanoseconds, or a negative value for a
// failed case, and main prints ratios only if all four results are valid.
const QString kReviewBenchMe = QStringLiteral("10001");

// The whole record follows from i, and a larger i is a newer review. For i = 999999 the reviewer
// is 20049 (999999 % 50 = 49) and the review is anonymous, as 999999 divides by 3.
TagReviewModelBase reviewBenchRecord(int i) {
    TagReviewModelBase r;
    r.tagType = tagTypeValue(TagType::Hobby);
    r.strReviewUid = QString::number(20000 + i % 50);
    r.strReviewNickname = QStringLiteral("评论人%1").arg(i % 50);
    r.reviewType = TagReviewModelBase::Text;
    r.strReviewTextContent = QStringLiteral("球打得很好，传球意识不错，第 %1 次一起打球很开心，下次再约！").arg(i);
    r.fReviewTime = 1700000000.0 + i;
    r.bReviewIsAnonymity = i % 3 == 0;
    return r;
}

// Ten reviews older than everything loaded so far.
QList<TagReviewModelBase> reviewBenchPage(int& oldest) {
    QList<TagReviewModelBase> page;
    // Counts down before use, so from 1,000,000 the first page holds 999999 to 999990 and the next
    // starts at 999989. The caller's counter is changed, which keeps pages from repeating.
    for (int i = 0; i < 10; ++i) page << reviewBenchRecord(--oldest);
    return page;
}

qint64 timeInsert(TagReview_ViewController* screen, int& oldest) {
    const QList<TagReviewModelBase> page = reviewBenchPage(oldest);
    const qsizetype before = screen->reviewDatas().size();
    QElapsedTimer t;
    t.start();
    screen->_refreshLastReviewModels(page, false);
    // The clock is read only if the list grew by exactly ten, so an insert that lost or merged
    // reviews is reported as failed.
    const qint64 ns = screen->reviewDatas().size() == before + 10 ? t.nsecsElapsed() : -1;
    // Work the insert left in the event queue runs after the reading, so it neither counts here
    // nor spills into the next turn.
    QCoreApplication::processEvents();
    return ns;
}

qint64 timeCells(QWidget* host, int& oldest) {
    const QList<TagReviewModelBase> page = reviewBenchPage(oldest);
    QElapsedTimer t;
    t.start();
    QList<TagReview_OptReviewCell*> cells;
    for (const TagReviewModelBase& r : page) {
        auto* cell = new TagReview_OptReviewCell(QStringLiteral("optReviewId"), host);
        cell->setReviewModel(std::make_shared<TagReviewModelBase>(r));
        cells << cell;
    }
    // Reading the last cell's height confirms that it has a size before the time is accepted.
    const qint64 ns = cells.last()->height() > 0 ? t.nsecsElapsed() : -1;
    QCoreApplication::processEvents();
    // Deleted at once, outside the timing, so each round starts without the previous cells in the
    // host.
    qDeleteAll(cells);
    return ns;
}

qint64 timeLabels(QWidget* host, int& oldest) {
    const QList<TagReviewModelBase> page = reviewBenchPage(oldest);
    return benchsupport::timeWrappedLabels(host, 310, Qt::PlainText, page, [](const TagReviewModelBase& r) {
        // Each review becomes one text of three lines. The stored time is in seconds, hence the
        // factor 1000.
        return QStringList{r.bReviewIsAnonymity ? QStringLiteral("匿名") : r.strReviewNickname,
                           QDateTime::fromMSecsSinceEpoch(qint64(r.fReviewTime * 1000)).toString(QStringLiteral("MM-dd HH:mm")),
                           r.strReviewTextContent}
            .join(u'\n');
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before QApplication because Qt chooses its platform plugin when that object is built.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kReviewBenchMe);
    if (!home.openStore()) {
        std::printf("no store\n");
        return 1;
    }

    platform::Window window;
    window.resize(375, 667);
    auto* nav = new platform::NavigationController(new platform::ViewController);
    window.setRootViewController(nav);
    window.show();
    auto* screen = new TagReview_ViewController;
    auto entry = std::make_shared<HobbyAndInterestModelBase>();
    entry->tagType = tagTypeValue(TagType::Hobby);
    entry->strUid = QStringLiteral("10002");
    entry->strOwnerTagId = QStringLiteral("e-bench");
    entry->strTagName = QStringLiteral("篮球");
    entry->bIsReviewAble = true;
    screen->setTagModel(entry);
    nav->pushViewController(screen, false);
    // Ends the push and handles pending events first, so that opening the screen does not run into
    // the loading or the timings.
    nav->finishTransition();
    QCoreApplication::processEvents();

    // 2,000 reviews loaded, as 200 pulls would have brought them.
    int oldest = 1000000;
    // Takes the counter from 1,000,000 down to 998,000. The timed pages carry on from there.
    for (int i = 0; i < 200; ++i) screen->_refreshLastReviewModels(reviewBenchPage(oldest), false);
    QCoreApplication::processEvents();
    if (screen->reviewDatas().size() != 2000) {
        std::printf("the list did not load\n");
        return 1;
    }

    QWidget host;
    host.resize(375, 667);
    // The list keeps the pages it is given, so it grows by ten with each timed insert.
    const auto [page, labels] =
        bestInTurns(9, [&] { return timeInsert(screen, oldest); }, [&] { return timeLabels(&host, oldest); });
    // The insert is timed again here so that the cells are compared in turns of their own.
    const auto [page2, cells] =
        bestInTurns(9, [&] { return timeInsert(screen, oldest); }, [&] { return timeCells(&host, oldest); });
    if (page < 0 || labels < 0 || page2 < 0 || cells < 0) {
        std::printf("a case did not complete\n");
        return 1;
    }
    std::printf("a page of 10 put before 2,000+ loaded reviews: %.3f ms\n", double(page) / 1e6);
    std::printf("the same 10 reviews in plain labels: %.3f ms\n", double(labels) / 1e6);
    std::printf("page / plain labels: %.2f (goal 1.5 or less)\n", double(page) / double(labels));
    // Uses the better of the two insert times: 3.0 and 2.8 ms against cells of 2.0 ms print 1.40.
    std::printf("the same 10 review cells built alone: %.3f ms; page / cells: %.2f\n", double(cells) / 1e6,
                double(std::min(page, page2)) / double(cells));
    return 0;
}
