// Table view cost against row count: time to the first layout (the table made, shown and
// loaded, cells made for the screen) and the cost of one scroll step, for 100 and 100,000 rows.
//
// Two kinds of table: rows of one height, which the table sets (the conversation list, the
// contacts and the member lists: the app's tables that grow to thousands of rows), and rows
// whose delegate answers each row's height (a chat's loaded pages, cards), which a reload asks
// row by row. The goal is that 100,000 rows of one height cost about what 100 do: their first
// layouts are taken in turns, and the ratio printed beside the goal (1.2 or less) and the load.
// The same ratio for per-row heights is printed for comparison; every row's height is asked
// there, so it grows with the rows.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstdio>
#include <memory>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

using namespace platform;

namespace {

// Rows of one height: the delegate leaves heightForRow to the table's rowHeight().
struct Rows : TableViewDataSource, TableViewDelegate {
    static constexpr qreal kRowHeight = 60;  // the conversation list's rows
    int count = 0;
    int numberOfRows(TableView*, int) override { return count; }
    qreal contentHeight() const { return count * kRowHeight; }
    TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
        auto* c = tv->dequeueReusableCell("row");
        if (!c) c = new TableViewCell(TableViewCell::Style::Subtitle, "row");
        c->textLabel()->setText(QStringLiteral("联系人 %1").arg(ip.row));
        c->detailTextLabel()->setText(QStringLiteral("最近一条消息"));
        return c;
    }
};

// Rows whose delegate answers each row's height.
struct VaryingRows : Rows {
    static qreal heightOf(int row) { return 44 + row % 4 * 8; }
    qreal heightForRow(TableView*, const IndexPath& ip) override { return heightOf(ip.row); }
    qreal contentHeight() const {
        qreal h = 0;
        for (int i = 0; i < count; ++i) h += heightOf(i);
        return h;
    }
};

// A table over `rows` in `host`, made as a screen makes its table: shown, then loaded.
std::unique_ptr<TableView> makeTable(QWidget& host, Rows& rows) {
    auto table = std::make_unique<TableView>(TableView::Style::Plain, &host);
    table->setGeometry(host.rect());
    table->setRowHeight(Rows::kRowHeight);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->show();
    table->reloadData();
    return table;
}

template <class R>
void BM_FirstLayout(benchmark::State& state) {
    R rows;
    rows.count = int(state.range(0));
    QWidget host;
    host.resize(375, 603);
    host.show();
    for (auto _ : state) {
        auto table = makeTable(host, rows);
        benchmark::DoNotOptimize(table->visibleCells().size());
        state.PauseTiming();
        table.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 rows").arg(rows.count).toStdString());
}

template <class R>
void BM_ScrollStep(benchmark::State& state) {
    R rows;
    rows.count = int(state.range(0));
    QWidget host;
    host.resize(375, 603);
    host.show();
    const auto table = makeTable(host, rows);
    // Scroll back and forth over the first 3,000 points (present in both sizes), 7 points a step,
    // so every few steps a row leaves and another is made from a reused cell.
    const double limit = std::min(3000.0, table->maximumContentOffset().y());
    double y = 0, dir = 7;
    for (auto _ : state) {
        y += dir;
        if (y > limit || y < 0) {
            dir = -dir;
            y += 2 * dir;
        }
        table->setContentOffset({0, y});
    }
    state.counters["widgets"] = table->cellWidgetCount();
    state.SetLabel(QStringLiteral("%1 rows").arg(rows.count).toStdString());
}

// Nanoseconds of one first layout of a table over `rows`, as BM_FirstLayout times it; -1 when
// it showed no rows or its content is not every row's height.
qint64 firstLayoutOnce(QWidget& host, Rows& rows, qreal contentHeight) {
    QElapsedTimer t;
    t.start();
    auto table = makeTable(host, rows);
    const bool shown = !table->visibleCells().isEmpty();
    const qint64 ns = t.nsecsElapsed();
    const bool whole = table->contentSize().height() == contentHeight;
    table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown && whole ? ns : -1;
}

// The first layouts of 100,000 and 100 rows of kind R taken in turns; false when one failed.
template <class R>
bool printFirstLayouts(QWidget& host, const char* what, const char* goal) {
    R small, large;
    small.count = 100;
    large.count = 100000;
    const qreal smallH = small.contentHeight(), largeH = large.contentHeight();
    const auto [largeNs, smallNs] = bestInTurns(15, [&] { return firstLayoutOnce(host, large, largeH); },
                                                [&] { return firstLayoutOnce(host, small, smallH); });
    if (largeNs < 0 || smallNs < 0) {
        std::printf("a first layout of %s showed no rows or a wrong content height\n", what);
        return false;
    }
    std::printf("first layout of 100,000 %s %.3f ms, of 100 %.3f ms, ratio %.2f (%s), load %s\n", what,
                double(largeNs) / 1e6, double(smallNs) / 1e6, double(largeNs) / double(smallNs), goal,
                qPrintable(machineLoad()));
    return true;
}

}  // namespace

BENCHMARK(BM_FirstLayout<Rows>)->Name("BM_FirstLayout/one_height")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstLayout<VaryingRows>)->Name("BM_FirstLayout/per_row_heights")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep<Rows>)->Name("BM_ScrollStep/one_height")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep<VaryingRows>)->Name("BM_ScrollStep/per_row_heights")->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    QWidget host;
    host.resize(375, 603);
    host.show();
    if (!printFirstLayouts<Rows>(host, "rows of one height", "goal 1.2 or less")) return 1;
    if (!printFirstLayouts<VaryingRows>(host, "rows of their own heights",
                                        "no goal: every row's height is asked, for comparison"))
        return 1;
    return 0;
}
