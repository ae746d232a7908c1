// The table bases and builders: section and row records, 0.01-point empty headers, heights
// read from cells, tap and selection callbacks, the height cache of the dynamic builder, the
// scroll types and their freeze, and a rendered static table screen.
#include "ScreenFixture.h"
#include "SettingsScreen.h"

#include <QtWidgets/QLabel>

#include "basescreens/BaseStaticTable_VC.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UITableViewEx.h"
#include "ui/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;

namespace {

TableViewCell* cellOfHeight(double h, const QString& text = {}) {
    auto* cell = new UITableViewCellEx;
    cell->resize(375, int(h));
    if (!text.isEmpty()) cell->textLabel()->setText(text);
    return cell;
}

QWidget* viewOfHeight(int h) {
    auto* v = new QWidget;
    v->resize(375, h);
    return v;
}

// A list of n rows of `h` points answered by a plain data source, inside a shown window.
struct Rows : platform::TableViewDataSource {
    int n = 0;
    int numberOfRows(TableView*, int) override { return n; }
    TableViewCell* cellForRow(TableView*, const IndexPath&) override { return new TableViewCell; }
};

}  // namespace

TEST(StaticTable, SectionsRowsAndHeights) {
    UIStaticTableView list(QRectF(0, 0, 375, 600), TableView::Style::Plain);
    TableView* tv = list.tableView();

    // Cells only: one section under a 0.01-high header; later cells join it.
    auto first = list.addStaticCell(cellOfHeight(50), nullptr);
    ASSERT_TRUE(first);
    list.addStaticCell(cellOfHeight(60), nullptr);
    EXPECT_EQ(list.numberOfSections(tv), 1);
    EXPECT_EQ(list.numberOfRows(tv, 0), 2);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 0), 0.01);
    EXPECT_DOUBLE_EQ(list.heightForFooter(tv, 0), 0.01);
    EXPECT_DOUBLE_EQ(list.heightForRow(tv, {0, 1}), 60);
    EXPECT_EQ(list.cellForRow(tv, {0, 0}), first->cellView()) << "the stored cell itself";

    // Nil header or cell: nothing added; the next cell goes to the last section.
    EXPECT_EQ(list.addStaticHeader(nullptr, nullptr), nullptr);
    EXPECT_EQ(list.addStaticCell(nullptr, nullptr), nullptr);
    list.addStaticCell(cellOfHeight(44), nullptr);
    EXPECT_EQ(list.numberOfRows(tv, 0), 3);

    // A 0-high header view is 0 high; a hidden empty section is 0.01 with an empty view.
    list.addStaticHeader(viewOfHeight(0), nullptr);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 1), 0);
    auto hidden = list.addStaticHeader(viewOfHeight(30), nullptr);
    hidden->setHiddenWhenEmptyCell(true);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 2), 0.01);
    QWidget* shownForHidden = list.viewForHeader(tv, 2);
    EXPECT_NE(shownForHidden, hidden->headerView());
    delete shownForHidden;
    list.addStaticCell(cellOfHeight(44), nullptr);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 2), 30);
    EXPECT_EQ(list.viewForHeader(tv, 2), hidden->headerView());

    // Row heights follow the cell's frame at every question.
    first->cellView()->resize(375, 80);
    EXPECT_DOUBLE_EQ(list.heightForRow(tv, {0, 0}), 80);
}

TEST(StaticTable, TitledHeaderWrapsAndGrows) {
    std::unique_ptr<UITableHeaderView> one(UIStaticTableView::newHeaderViewWithTitle("通用"));
    EXPECT_EQ(one->size(), QSize(375, 30));
    EXPECT_EQ(one->titleLbl()->x(), 15);
    std::unique_ptr<UITableHeaderView> many(UIStaticTableView::newHeaderViewWithTitle(
        QString("这是一个很长的分组标题，").repeated(6)));
    EXPECT_GT(many->height(), 30);
    EXPECT_EQ(many->height(), many->titleLbl()->height() + 10);
    EXPECT_LE(many->titleLbl()->width(), 375 - 30);
}

TEST_F(ScreenFixture, StaticScreenCallbacksAndRebuild) {
    testsupport::VirtualClock clock;
    auto* screen = new SettingsScreen;
    BaseViewController::pushViewController(screen, "设置");
    clock.advance(400);
    ASSERT_TRUE(screen->isOnScreen());
    TableView* tv = screen->tableView();
    EXPECT_EQ(screen->numberOfSections(tv), 2);
    EXPECT_EQ(tv->rectForHeader(0).height(), 30);
    EXPECT_DOUBLE_EQ(screen->heightForFooter(tv, 0), 0.01);

    // A row tap: deselected, then its block with the record and the screen.
    uitest::Pointer pointer(&window());
    const QRectF row0 = tv->rectForRow({0, 0});
    pointer.click(tv->mapTo(&window(), row0.center().toPoint() - QPoint(0, int(tv->contentOffset().y()))));
    EXPECT_EQ(screen->taps, QStringList{"nick"});
    EXPECT_FALSE(tv->indexPathForSelectedRow());
    // A header tap; a header without a block takes no taps.
    QWidget* header = screen->tableItems()[0]->headerView();
    pointer.click(header->mapTo(&window(), header->rect().center()));
    EXPECT_EQ(screen->taps, (QStringList{"nick", "header"}));
    QWidget* spacer = screen->tableItems()[1]->headerView();
    pointer.click(spacer->mapTo(&window(), spacer->rect().center()));
    EXPECT_EQ(screen->taps.size(), 2);

    testsupport::renderToPng(&window(), "static-table-screen");

    // Rebuild: the old cells go with their records, the new rows show.
    QPointer<TableViewCell> old = screen->tableItems()[0]->cells()[0]->cellView();
    screen->tableItems().clear();
    screen->addStaticCell(cellOfHeight(44, "新的一行"), nullptr);
    screen->reloadData();
    uitest::flushDeletes();
    EXPECT_FALSE(old);
    EXPECT_EQ(tv->numberOfSections(), 1);
    EXPECT_EQ(tv->numberOfRows(0), 1);
    ASSERT_TRUE(tv->cellForRow({0, 0}));
    EXPECT_EQ(tv->cellForRow({0, 0})->textLabel()->text(), QStringLiteral("新的一行"));
}

TEST_F(ScreenFixture, StaticCellsSurviveScrollingAwayAndBack) {
    auto* screen = new BaseStaticTable_VC;
    BaseViewController::pushViewController(screen, false);
    for (int i = 0; i < 40; ++i) screen->addStaticCell(cellOfHeight(44, QString::number(i)), nullptr);
    screen->reloadData();
    QPointer<TableViewCell> firstCell = screen->tableItems()[0]->cells()[0]->cellView();
    ASSERT_EQ(screen->tableView()->cellForRow({0, 0}), firstCell);
    screen->tableView()->setContentOffset(QPointF(0, 1200));
    uitest::flushDeletes();
    ASSERT_TRUE(firstCell) << "a record's cell outlives its trip off screen";
    screen->tableView()->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(screen->tableView()->cellForRow({0, 0}), firstCell);
}

TEST(DynamicTable, HeightCacheHeadersAndSelection) {
    UIDynamicTableView list(QRectF(0, 0, 375, 400));
    TableView* tv = list.tableView();
    int builds = 0;
    double next = 0;
    auto builder = [&](UIDynamicCellOBJ*, const QVariant& m) -> TableViewCell* {
        ++builds;
        return cellOfHeight(next, m.toString());
    };
    auto a = list.addCellWithModel("a", builder, nullptr);
    EXPECT_EQ(list.numberOfSections(tv), 1);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 0), 0.01);
    auto b = list.insertCellWithModel("b", builder, nullptr);
    EXPECT_EQ(list.tableItems()[0]->cells.first(), b) << "inserted first";
    EXPECT_EQ(list.last_cell(), a);

    // 0 is no valid cached height: measured again each time.
    builds = 0;
    next = 0;
    list.heightForRow(tv, {0, 0});
    list.heightForRow(tv, {0, 0});
    EXPECT_EQ(builds, 2);
    // A measured height is kept until the next reload ...
    next = 50;
    EXPECT_DOUBLE_EQ(list.heightForRow(tv, {0, 0}), 50);
    next = 70;
    EXPECT_DOUBLE_EQ(list.heightForRow(tv, {0, 0}), 50);
    // ... which measures again.
    list.reloadData();
    EXPECT_DOUBLE_EQ(b->height, 70);
    EXPECT_DOUBLE_EQ(tv->rectForRow({0, 0}).height(), 70);

    // Hidden empty section: 0.01, an empty view, its stored height kept.
    auto section = list.addHeaderViewWithTitle("最近");
    section->hiddenWhenEmptyCell = true;
    section->height = 12;
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 1), 0.01);
    EXPECT_DOUBLE_EQ(section->height, 12);
    std::unique_ptr<QWidget> empty(list.viewForHeader(tv, 1));
    EXPECT_FALSE(qobject_cast<UITableHeaderView*>(empty.get()));
    list.addCellWithModel("c", builder, nullptr);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 1), 30);
    list.addHeaderViewWithSpace(8, Qt::red);
    EXPECT_DOUBLE_EQ(list.heightForHeader(tv, 2), 8);

    // Selection hands the shown cell to the selector, after deselecting.
    TableViewCell* seen = nullptr;
    bool wasSelected = true;
    list.addCellWithModel(
        "d", builder, [&](UIDynamicCellOBJ*, TableViewCell* cell) {
            seen = cell;
            wasSelected = tv->indexPathForSelectedRow().has_value();
        });
    list.show();
    list.reloadData();
    tv->selectRow({2, 0}, false);
    list.didSelectRow(tv, {2, 0});
    EXPECT_FALSE(wasSelected);
    EXPECT_EQ(seen, tv->cellForRow({2, 0}));
    ASSERT_TRUE(seen);

    // A section without rows does not scroll.
    const QPointF before = tv->contentOffset();
    list.scrollToHeaderOBJ(list.addHeaderViewWithTitle("空"), TableView::ScrollPosition::Top, false);
    EXPECT_EQ(tv->contentOffset(), before);
}

TEST(DynamicTable, RemindViewShowsWhenEmptyAndScrollsWithContent) {
    UIDynamicTableView list(QRectF(0, 0, 375, 400));
    list.show();
    auto* remind = new QLabel("暂无内容");
    remind->resize(80, 20);
    list.setAutoHiddenRemindView(remind);
    list.reloadData();
    EXPECT_TRUE(remind->isVisible());
    EXPECT_NEAR(remind->geometry().center().x(), 187.5, 1.0);
    EXPECT_EQ(remind->y(), 40);
    list.tableView()->setContentOffset(QPointF(0, 15));
    EXPECT_EQ(remind->y(), 25);
    list.addCellWithModel("x", [](UIDynamicCellOBJ*, const QVariant&) { return cellOfHeight(44); }, nullptr);
    list.reloadData();
    EXPECT_FALSE(remind->isVisible());
}

TEST(TableViewEx, ScrollTypesAndTheFreeze) {
    Rows rows;
    UITableViewEx table(QRectF(0, 0, 375, 400));
    table.setDataSource(&rows);
    table.show();
    int hooks = 0;
    table.setWillReloadDataAction([&](UITableViewEx*) { ++hooks; });

    // Bottom on short content: reloads, stays, no freeze.
    rows.n = 3;
    table.reloadDataWithScroll(UITableViewScrollBottom);
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(table.contentOffset().y(), 0);
    EXPECT_FALSE(table.invalidContentOffset());

    rows.n = 50;  // 2200 points
    table.reloadDataWithScroll(UITableViewScrollBottom);
    EXPECT_EQ(table.contentOffset().y(), 2200 - 400);
    EXPECT_TRUE(table.invalidContentOffset());
    table.setContentOffset(QPointF(0, 10));  // same turn: ignored
    EXPECT_EQ(table.contentOffset().y(), 1800);
    QCoreApplication::processEvents();
    table.setContentOffset(QPointF(0, 440));  // a later turn: works
    EXPECT_EQ(table.contentOffset().y(), 440);

    // Keep the place: 10 rows added above keep the same rows in view.
    rows.n = 60;
    table.reloadDataWithScroll(UITableViewScrollKeepPlace);
    EXPECT_EQ(table.contentOffset().y(), 440 + 440);
    QCoreApplication::processEvents();
    // Rows removed beyond the old offset: the top.
    rows.n = 5;
    table.reloadDataWithScroll(UITableViewScrollKeepPlace);
    EXPECT_EQ(table.contentOffset().y(), 0);
    QCoreApplication::processEvents();

    // A row past the end: reload only, no freeze.
    table.reloadDataWithScrollToRow({0, 9}, TableView::ScrollPosition::Top, false);
    EXPECT_FALSE(table.invalidContentOffset());
    // Plain reload (type 0) never moves.
    rows.n = 60;
    table.reloadData();
    table.setContentOffset(QPointF(0, 300));
    table.reloadDataWithScroll(UITableViewScrollNone);
    EXPECT_EQ(table.contentOffset().y(), 300);
    EXPECT_FALSE(table.invalidContentOffset());
    QCoreApplication::processEvents();

    // A last row taller than the table: the bottom rests on that row's top, so that it shows
    // from its head; at most the end of the content, as before.
    struct TallLast : Rows, platform::TableViewDelegate {
        qreal heightForRow(TableView*, const IndexPath& ip) override { return ip.row == n - 1 ? 600 : 44; }
    } tall;
    tall.n = 10;
    table.setDataSource(&tall);
    table.setDelegate(&tall);
    table.reloadDataWithScroll(UITableViewScrollBottom);
    EXPECT_EQ(table.contentOffset().y(), 9 * 44);
    table.setDelegate(nullptr);
    table.setDataSource(&rows);
}

// A long list, of rows of one height and of rows whose delegate answers their heights: the
// bottom rests on the end of the content with the last row on screen, a scroll to a row puts it
// at the top, and rows added above keep the reader's rows in view.
TEST(TableViewEx, ScrollTypesOnALongList) {
    struct OneHeight : Rows, platform::TableViewDelegate {};
    struct PerRow : OneHeight {
        qreal heightForRow(TableView*, const IndexPath& ip) override { return ip.row % 2 ? 44 : 66; }
    };
    OneHeight oneHeight;
    PerRow perRow;
    for (OneHeight* rows : {&oneHeight, static_cast<OneHeight*>(&perRow)}) {
        const bool varying = rows == &perRow;
        SCOPED_TRACE(varying ? "per-row heights" : "one height");
        UITableViewEx table(QRectF(0, 0, 375, 400));
        table.setRowHeight(44);
        table.setDataSource(rows);
        table.setDelegate(rows);
        table.show();
        rows->n = 100000;
        const double content = varying ? 50000 * (44 + 66) : 100000 * 44;

        table.reloadDataWithScroll(UITableViewScrollBottom);
        EXPECT_DOUBLE_EQ(table.contentSize().height(), content);
        EXPECT_DOUBLE_EQ(table.contentOffset().y(), content - 400);
        EXPECT_EQ(table.bottomRestingOffset(), content - 400);
        ASSERT_TRUE(table.cellForRow({0, 99999}));
        EXPECT_EQ(table.cellForRow({0, 99999})->geometry().bottom(), 399);
        QCoreApplication::processEvents();

        table.reloadDataWithScrollToRow({0, 70001}, TableView::ScrollPosition::Top, false);
        const double top = varying ? 35000 * (44 + 66) + 66 : 70001 * 44;
        EXPECT_DOUBLE_EQ(table.rectForRow({0, 70001}).top(), top);
        EXPECT_DOUBLE_EQ(table.contentOffset().y(), top);
        EXPECT_EQ(table.indexPathForRowAt({5, top + 1}), (IndexPath{0, 70001}));
        QCoreApplication::processEvents();

        rows->n = 100010;  // ten rows added above: the same rows stay in view
        table.reloadDataWithScroll(UITableViewScrollKeepPlace);
        const double added = varying ? 5 * (44 + 66) : 10 * 44;
        EXPECT_DOUBLE_EQ(table.contentOffset().y(), top + added);
        QCoreApplication::processEvents();
        table.setDelegate(nullptr);
        table.setDataSource(nullptr);
    }
}

TEST_F(ScreenFixture, TableScreenRemindLabelAndSelection) {
    auto* screen = new BaseTable_ViewController;
    BaseViewController::pushViewController(screen, false);
    screen->reloadData();
    EXPECT_FALSE(screen->autoHiddenRemindView());
    screen->setRemindText("没有记录");
    auto* label = qobject_cast<QLabel*>(screen->remindView());
    ASSERT_TRUE(label);
    const double centre = label->geometry().center().x();
    const int top = label->y();
    EXPECT_EQ(top, 20);
    screen->setRemindText("没有任何记录，请稍后再来看看");
    EXPECT_NEAR(label->geometry().center().x(), centre, 1.0);
    EXPECT_EQ(label->y(), top);
    screen->reloadData();
    EXPECT_TRUE(label->isVisible());
    screen->tableItems() << 1 << 2;
    screen->reloadData();
    EXPECT_FALSE(label->isVisible());

    // Returning to the screen deselects without animation.
    screen->tableView()->selectRow({0, 1}, false);
    push<ScreenB>();
    nav->popViewController(false);
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
}

