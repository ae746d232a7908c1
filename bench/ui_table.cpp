// Table view cost against row count: time to the first layout (heights of every row asked,
// cells made for the screen) and the cost of one scroll step, for 100 and 100,000 rows.
// The goal is that 100,000 rows cost about what 100 rows do: the first layouts of the two sizes
// are also taken in turns, and their ratio printed beside the goal (1.2 or less) and the load.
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

struct Rows : TableViewDataSource, TableViewDelegate {
    int count = 0;
    int numberOfRows(TableView*, int) override { return count; }
    TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
        auto* c = tv->dequeueReusableCell("row");
        if (!c) c = new TableViewCell(TableViewCell::Style::Subtitle, "row");
        c->textLabel()->setText(QStringLiteral("联系人 %1").arg(ip.row));
        c->detailTextLabel()->setText(QStringLiteral("最近一条消息"));
        return c;
    }
    qreal heightForRow(TableView*, const IndexPath& ip) override { return 44 + ip.row % 4 * 8; }
};

void BM_FirstLayout(benchmark::State& state) {
    Rows rows;
    rows.count = int(state.range(0));
    QWidget host;
    host.resize(375, 603);
    host.show();
    for (auto _ : state) {
        auto table = std::make_unique<TableView>(TableView::Style::Plain, &host);
        table->setGeometry(host.rect());
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->show();
        table->reloadData();
        benchmark::DoNotOptimize(table->visibleCells().size());
        state.PauseTiming();
        table.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 rows").arg(rows.count).toStdString());
}

void BM_ScrollStep(benchmark::State& state) {
    Rows rows;
    rows.count = int(state.range(0));
    QWidget host;
    host.resize(375, 603);
    host.show();
    TableView table(TableView::Style::Plain, &host);
    table.setGeometry(host.rect());
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.show();
    table.reloadData();
    // Scroll back and forth over the first 3,000 points (present in both sizes), 7 points a step,
    // so every few steps a row leaves and another is made from a reused cell.
    const double limit = std::min(3000.0, table.maximumContentOffset().y());
    double y = 0, dir = 7;
    for (auto _ : state) {
        y += dir;
        if (y > limit || y < 0) {
            dir = -dir;
            y += 2 * dir;
        }
        table.setContentOffset({0, y});
    }
    state.counters["widgets"] = table.cellWidgetCount();
    state.SetLabel(QStringLiteral("%1 rows").arg(rows.count).toStdString());
}

// Nanoseconds of one first layout of a table of `count` rows, as BM_FirstLayout times it.
qint64 firstLayoutOnce(QWidget& host, Rows& rows) {
    QElapsedTimer t;
    t.start();
    auto table = std::make_unique<TableView>(TableView::Style::Plain, &host);
    table->setGeometry(host.rect());
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->show();
    table->reloadData();
    const bool shown = !table->visibleCells().isEmpty();
    const qint64 ns = t.nsecsElapsed();
    table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown ? ns : -1;
}

}  // namespace

BENCHMARK(BM_FirstLayout)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    QWidget host;
    host.resize(375, 603);
    host.show();
    Rows small, large;
    small.count = 100;
    large.count = 100000;
    const auto [largeNs, smallNs] =
        bestInTurns(15, [&] { return firstLayoutOnce(host, large); }, [&] { return firstLayoutOnce(host, small); });
    if (largeNs < 0 || smallNs < 0) {
        std::printf("a first layout showed no rows\n");
        return 1;
    }
    std::printf("first layout of 100,000 rows %.3f ms, of 100 rows %.3f ms, ratio %.2f (goal 1.2 or less), load %s\n",
                double(largeNs) / 1e6, double(smallNs) / 1e6, double(largeNs) / double(smallNs), qPrintable(machineLoad()));
    return 0;
}
