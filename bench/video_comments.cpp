// A page of 30 older comments pulled into the all-comments tab of a video, when the tab already
// shows 5,000 comments and when it shows 50: the rows are put at the top and the table reloads
// keeping the reader's place. Times, in turns, best of each. The 30 new rows are measured in both
// cases; the rows already shown keep their heights, so the long list should cost about what the
// short one does (goal: within 1.2x). As a plain-library baseline, the same 30 rows put at the
// top of a bare Qt list widget of the same size, in the same run.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <cstdio>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Video/AnnmentVideo_AllView.h"

namespace {

const QString kVideoBenchMe = QStringLiteral("10001");
constexpr int kVideoBenchPage = 30;

VideoCommentPtr videoBenchComment(int n) {
    auto c = std::make_shared<VideoCommentModel>();
    c->id = QStringLiteral("c%1").arg(n);
    c->uid = QStringLiteral("u%1").arg(n % 50);
    c->name = QStringLiteral("成员%1").arg(n % 50);
    c->text = QStringLiteral("第%1条评论，说说这段视频讲得怎么样").arg(n);
    c->eu_count = QString::number(n % 7);
    return c;
}

struct VideoBenchTab {
    std::unique_ptr<AnnmentVideo_AllView> tab;
    int next = 0;
    explicit VideoBenchTab(int rows) {
        tab = std::make_unique<AnnmentVideo_AllView>(QSizeF(375, 480));
        tab->annModel.org_notice_board_id = QStringLiteral("bench-video");
        tab->annModel.to_org_id = QStringLiteral("bench-org");
        tab->prepare();
        tab->show();
        QList<VideoCommentPtr> first;
        for (int i = 0; i < rows; ++i) first << videoBenchComment(next++);
        tab->_loadCommentListWithModels(first, false);
    }
    // One older page in, timed; then taken out again unmeasured, so the size stays.
    qint64 insertPage() {
        QList<VideoCommentPtr> page;
        for (int i = 0; i < kVideoBenchPage; ++i) page << videoBenchComment(next++);
        QElapsedTimer t;
        t.start();
        tab->_loadCommentListWithModels(page, false);
        const qint64 ns = t.nsecsElapsed();
        auto& cells = tab->tableView()->tableItems().last()->cells;
        cells.remove(0, kVideoBenchPage);
        return ns;
    }
};

struct PlainBenchList {
    QListWidget list;
    int next = 0;
    explicit PlainBenchList(int rows) {
        list.resize(375, 480);
        list.setWordWrap(true);
        list.show();
        for (int i = 0; i < rows; ++i) list.addItem(videoBenchComment(next++)->text);
    }
    qint64 insertPage() {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kVideoBenchPage; ++i) {
            const VideoCommentPtr c = videoBenchComment(next++);
            list.insertItem(0, c->name + QStringLiteral("：") + c->text);
        }
        list.scrollToItem(list.item(kVideoBenchPage));
        QCoreApplication::processEvents();
        const qint64 ns = t.nsecsElapsed();
        for (int i = 0; i < kVideoBenchPage; ++i) delete list.takeItem(0);
        return ns;
    }
};

void BM_VideoCommentPage(benchmark::State& state) {
    VideoBenchTab big(5000), small(50);
    PlainBenchList plainBig(5000), plainSmall(50);
    for (auto _ : state) {
        const auto [large, little] =
            bestInTurns(10, [&] { return big.insertPage(); }, [&] { return small.insertPage(); });
        const auto [plainLarge, plainLittle] =
            bestInTurns(10, [&] { return plainBig.insertPage(); }, [&] { return plainSmall.insertPage(); });
        std::printf("30-comment page into the all-comments tab: 5,000 rows %.2f ms, 50 rows %.2f ms: %.2fx "
                    "(goal 1.2x)\n",
                    large / 1e6, little / 1e6, double(large) / double(little));
        std::printf("bare QListWidget, same page: 5,000 rows %.2f ms, 50 rows %.2f ms: %.2fx; tab / bare at "
                    "5,000 rows %.2fx\n",
                    plainLarge / 1e6, plainLittle / 1e6, double(plainLarge) / double(plainLittle),
                    double(large) / double(plainLarge));
    }
}
BENCHMARK(BM_VideoCommentPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kVideoBenchMe);
    if (!home.openStore()) return 1;
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
