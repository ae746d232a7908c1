// The table: geometry from rows of one height and from per-row heights, widgets only for rows on screen, reuse, row and
// section updates, selection, swipe-to-delete, index titles and scrolling to rows.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <functional>

#include "UiTestUtil.h"
#include "ui/Gesture.h"
#include "ui/Button.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

using namespace platform;

namespace {

// Sections of rows; row r of section s is (30 + r % 3 * 10) points high.
struct Model : TableViewDataSource, TableViewDelegate {
    std::vector<std::vector<QString>> rows;
    qreal headerH = 0.01, footerH = 0.01;
    int cellsAsked = 0, heightsAsked = 0;
    QStringList events;
    bool editable = false;
    QStringList index;

    int numberOfSections(TableView*) override { return int(rows.size()); }
    int numberOfRows(TableView*, int s) override { return int(rows[s].size()); }
    TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
        ++cellsAsked;
        auto* c = tv->dequeueReusableCell("row");
        if (!c) c = new TableViewCell(TableViewCell::Style::Value1, "row");
        c->textLabel()->setText(rows[ip.section][ip.row]);
        return c;
    }
    qreal heightForRow(TableView*, const IndexPath& ip) override {
        ++heightsAsked;
        return 30 + ip.row % 3 * 10;
    }
    qreal heightForHeader(TableView*, int) override { return headerH; }
    qreal heightForFooter(TableView*, int) override { return footerH; }
    QString titleForHeader(TableView*, int s) override { return headerH >= 1 ? QString("S%1").arg(s) : QString(); }
    void didSelectRow(TableView*, const IndexPath& ip) override { events << QString("select %1.%2").arg(ip.section).arg(ip.row); }
    void didDeselectRow(TableView*, const IndexPath& ip) override { events << QString("deselect %1.%2").arg(ip.section).arg(ip.row); }
    bool canEditRow(TableView*, const IndexPath&) override { return editable; }
    void commitDelete(TableView* tv, const IndexPath& ip) override {
        events << QString("delete %1.%2").arg(ip.section).arg(ip.row);
        rows[ip.section].erase(rows[ip.section].begin() + ip.row);
        tv->deleteRows({ip});
    }
    QStringList sectionIndexTitles(TableView*) override { return index; }

    static Model make(int sections, int perSection) {
        Model m;
        for (int s = 0; s < sections; ++s) {
            m.rows.emplace_back();
            for (int r = 0; r < perSection; ++r) m.rows.back().push_back(QString("row %1.%2").arg(s).arg(r));
        }
        return m;
    }
};

struct TableFixture : ::testing::Test {
    QWidget host;
    TableView* table = nullptr;
    Model model;

    void build(TableView::Style style, Model m) {
        model = std::move(m);
        host.resize(375, 600);
        table = new TableView(style, &host);
        table->setGeometry(host.rect());
        table->setDataSource(&model);
        table->setDelegate(&model);
        host.show();  // the first showing loads the data
    }
    QString rowText(TableViewCell* c) { return c ? c->textLabel()->text() : QString(); }
};

}  // namespace

TEST_F(TableFixture, RowGeometryFollowsVariableHeightsHeadersAndFooters) {
    Model m = Model::make(3, 5);
    m.headerH = 20;
    m.footerH = 0.01;
    build(TableView::Style::Grouped, std::move(m));
    // Section 0: header 20, rows 30 40 50 30 40 (=190), footer 0.01.
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 0}).top(), 20);
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 2}).top(), 90);
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 2}).height(), 50);
    EXPECT_DOUBLE_EQ(table->rectForSection(1).top(), 210.01);
    EXPECT_DOUBLE_EQ(table->contentSize().height(), 3 * 210.01);
    EXPECT_EQ(table->indexPathForRowAt({10, 95}), (IndexPath{0, 2}));
    EXPECT_EQ(table->indexPathForRowAt({10, 10}), std::nullopt) << "a header is not a row";
    EXPECT_EQ(table->indexPathForRowAt({10, 215}), std::nullopt) << "section 1's header";
    EXPECT_EQ(table->indexPathForRowAt({10, 235}), (IndexPath{1, 0}));

    // Cells sit where their rows are; headers show their title; the 0.01 footers get no view.
    TableViewCell* c = table->cellForRow({0, 2});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->geometry(), QRect(0, 90, 375, 50));
    ASSERT_TRUE(table->headerView(1));
    EXPECT_EQ(table->headerView(1)->findChild<QLabel*>()->text(), "S1");
}

TEST_F(TableFixture, TinyHeadersRenderAsNothing) {
    Model m = Model::make(4, 3);
    m.headerH = 0.01;
    build(TableView::Style::Grouped, std::move(m));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(table->headerView(s), nullptr);
    // The rows of consecutive sections touch (0.02 points apart).
    EXPECT_EQ(table->cellForRow({1, 0})->y(), 120);
}

TEST_F(TableFixture, OnlyVisibleRowsHaveWidgetsAndCellsAreReused) {
    build(TableView::Style::Plain, Model::make(1, 100000));
    EXPECT_EQ(model.heightsAsked, 100000);
    const int visible = int(table->visibleCells().size());
    EXPECT_GE(visible, 14);
    EXPECT_LE(visible, 21);  // 600 points of rows 30..50 high
    EXPECT_EQ(model.cellsAsked, visible);

    // Scroll through a long stretch in steps: the widget count stays bounded and no heights
    // are asked again.
    model.heightsAsked = 0;
    for (int i = 1; i <= 400; ++i) table->setContentOffset({0, i * 97.0});
    EXPECT_EQ(model.heightsAsked, 0);
    EXPECT_LE(table->cellWidgetCount(), visible + 3);
    EXPECT_LE(table->findChildren<TableViewCell*>().size(), visible + 3);
    // The rows on screen are the right ones.
    const auto first = table->indexPathsForVisibleRows().first();
    EXPECT_EQ(first, table->indexPathForRowAt({1, 400 * 97.0}));
    EXPECT_EQ(rowText(table->cellForRow(first)), QString("row 0.%1").arg(first.row));

    // Jump to the end.
    table->scrollToRow({0, 99999}, TableView::ScrollPosition::Bottom, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForRow({0, 99999}).bottom() - 600);
    EXPECT_EQ(rowText(table->cellForRow({0, 99999})), "row 0.99999");
    EXPECT_LE(table->cellWidgetCount(), visible + 3);
}

TEST_F(TableFixture, ScrollToRowPlacesItAtTopMiddleOrBottom) {
    build(TableView::Style::Plain, Model::make(1, 200));
    const QRectF r = table->rectForRow({0, 60});
    const struct {
        TableView::ScrollPosition pos;
        qreal offset;
    } cases[] = {
        {TableView::ScrollPosition::Top, r.top()},
        {TableView::ScrollPosition::Middle, r.center().y() - 300},
        {TableView::ScrollPosition::Bottom, r.bottom() - 600},
    };
    for (const auto& c : cases) {
        table->scrollToRow({0, 60}, c.pos, false);
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), c.offset);
        ASSERT_TRUE(table->cellForRow({0, 60}));
    }
    // Near the top the offset stops at 0.
    table->scrollToRow({0, 1}, TableView::ScrollPosition::Bottom, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0);
    // A row that does not exist does nothing.
    table->setContentOffset({0, 500});
    table->scrollToRow({0, 999}, TableView::ScrollPosition::Top, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 500);
}

TEST_F(TableFixture, InsertDeleteAndReloadKeepRowsAndSelectionInStep) {
    build(TableView::Style::Plain, Model::make(2, 4));
    table->selectRow({0, 2}, false);
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());

    // Insert two rows above the selection.
    model.rows[0].insert(model.rows[0].begin(), {"new a", "new b"});
    model.heightsAsked = 0;
    table->insertRows({{0, 0}, {0, 1}});
    EXPECT_EQ(model.heightsAsked, 2) << "only the new rows are measured";
    EXPECT_EQ(table->numberOfRows(0), 6);
    EXPECT_EQ(rowText(table->cellForRow({0, 0})), "new a");
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
    EXPECT_TRUE(table->cellForRow({0, 4})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 2})->isSelected());

    // Delete the selected row and one above it.
    model.rows[0].erase(model.rows[0].begin() + 4);
    model.rows[0].erase(model.rows[0].begin() + 1);
    table->deleteRows({{0, 4}, {0, 1}});
    EXPECT_EQ(table->numberOfRows(0), 4);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(rowText(table->cellForRow({0, 1})), "row 0.0");

    // Sections.
    model.rows.insert(model.rows.begin(), {"top"});
    table->insertSections({0});
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(rowText(table->cellForRow({0, 0})), "top");
    EXPECT_EQ(rowText(table->cellForRow({2, 0})), "row 1.0");
    model.rows.erase(model.rows.begin() + 1);
    table->deleteSections({1});
    EXPECT_EQ(rowText(table->cellForRow({1, 0})), "row 1.0");

    // Reloading a row re-reads it.
    model.rows[1][0] = "changed";
    table->reloadRows({{1, 0}});
    EXPECT_EQ(rowText(table->cellForRow({1, 0})), "changed");
}

TEST_F(TableFixture, AnUpdateThatDisagreesWithTheDataSourceReloadsInsteadOfBreaking) {
    build(TableView::Style::Plain, Model::make(1, 5));
    model.rows[0].push_back("a");
    model.rows[0].push_back("b");
    table->insertRows({{0, 5}});  // says one row, the data has two more
    EXPECT_EQ(table->numberOfRows(0), 7);
    EXPECT_EQ(rowText(table->cellForRow({0, 6})), "b");
    table->deleteRows({{0, 42}});  // no such row
    EXPECT_EQ(table->numberOfRows(0), 7);
}

TEST_F(TableFixture, ClickSelectsADragDoesNot) {
    build(TableView::Style::Plain, Model::make(1, 50));
    uitest::Pointer ptr(&host);
    ptr.click({100, 45});  // row 1 spans 30..70
    EXPECT_EQ(model.events, QStringList({"select 0.1"}));
    ptr.click({100, 100});  // row 2
    EXPECT_EQ(model.events, QStringList({"select 0.1", "deselect 0.1", "select 0.2"}));
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 1})->isSelected());

    // Press, and the row lights up; a drag takes the press away and selects nothing.
    model.events.clear();
    ptr.press({100, 200});
    const auto ip = table->indexPathForRowAt({100, 200});
    ASSERT_TRUE(ip);
    EXPECT_TRUE(table->cellForRow(*ip)->isHighlighted());
    ptr.move({100, 150});
    EXPECT_FALSE(table->cellForRow(*ip)->isHighlighted());
    ptr.move({100, 100});
    ptr.release({100, 100});
    EXPECT_TRUE(model.events.isEmpty());
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 100);

    table->deselectRow({0, 2}, false);
    EXPECT_FALSE(table->cellForRow({0, 2})->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(model.events.isEmpty()) << "deselectRow is not the user's";
}

TEST_F(TableFixture, ALongPressOnARowIsNotAlsoATap) {
    testsupport::VirtualClock clock;
    build(TableView::Style::Plain, Model::make(1, 20));
    QStringList presses;
    // As list screens do: the recogniser sits on the cell, the selection on the table.
    auto* cell = table->cellForRow({0, 1});
    ASSERT_TRUE(cell);
    new LongPressGestureRecognizer(cell, [&](GestureRecognizer& g) {
        if (g.state() == GestureRecognizer::State::Began) presses << "menu";
        if (g.state() == GestureRecognizer::State::Ended) presses << "up";
    });
    uitest::Pointer ptr(&host);
    for (int round = 0; round < 2; ++round) {  // a second hold works like the first
        ptr.press({100, 45});
        clock.advance(600);
        EXPECT_FALSE(cell->isHighlighted());
        ptr.move({102, 46});
        ptr.release({102, 46});
    }
    EXPECT_EQ(presses, QStringList({"menu", "up", "menu", "up"}));
    EXPECT_TRUE(model.events.isEmpty()) << model.events.join(", ").toStdString();
    EXPECT_FALSE(cell->isSelected());
    // A short press on the same row is still a tap.
    ptr.press({100, 45});
    clock.advance(100);
    ptr.release({100, 45});
    EXPECT_EQ(model.events, QStringList({"select 0.1"}));
    EXPECT_EQ(presses.size(), 4);

    // A held button does not fire its tap either.
    auto* button = new Button(&host);
    button->setGeometry(10, 500, 100, 40);
    button->show();
    int taps = 0, holds = 0;
    button->addAction(ControlEventFlag::TouchUpInside, [&](Control*) { ++taps; });
    new LongPressGestureRecognizer(button, [&](GestureRecognizer& g) {
        if (g.state() == GestureRecognizer::State::Began) ++holds;
    });
    ptr.press({50, 520});
    clock.advance(600);
    ptr.release({50, 520});
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(taps, 0);
    ptr.click({50, 520});
    EXPECT_EQ(taps, 1);
}

TEST_F(TableFixture, SwipeLeftRevealsDeleteAndItsTapDeletesTheRow) {
    Model m = Model::make(1, 10);
    m.editable = true;
    build(TableView::Style::Plain, std::move(m));
    uitest::Pointer ptr(&host);
    // A short swipe springs back.
    ptr.drag({300, 45}, {280, 45});
    EXPECT_EQ(table->swipedRow(), std::nullopt);
    EXPECT_EQ(table->cellForRow({0, 1})->swipeOffset(), 0);
    // A long one opens the row.
    ptr.drag({300, 45}, {150, 45});
    ASSERT_EQ(table->swipedRow(), (IndexPath{0, 1}));
    TableViewCell* cell = table->cellForRow({0, 1});
    Button* del = cell->deleteButton();
    ASSERT_TRUE(del->isVisible());
    EXPECT_EQ(del->currentTitle(), "删除");
    EXPECT_EQ(del->geometry().right(), 374);
    // Tapping elsewhere closes it without selecting.
    ptr.click({100, 300});
    EXPECT_EQ(table->swipedRow(), std::nullopt);
    EXPECT_TRUE(model.events.isEmpty());
    // Open again and delete.
    ptr.drag({300, 45}, {150, 45});
    del = table->cellForRow({0, 1})->deleteButton();
    QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
    EXPECT_EQ(model.events, QStringList({"delete 0.1"}));
    EXPECT_EQ(table->numberOfRows(0), 9);
    EXPECT_EQ(rowText(table->cellForRow({0, 1})), "row 0.2");

    // Rows that cannot be edited do not swipe: the drag is the table's own (nothing to scroll
    // sideways), so nothing happens.
    model.editable = false;
    ptr.drag({300, 45}, {150, 45});
    EXPECT_EQ(table->swipedRow(), std::nullopt);

    // The context menu offers the same delete.
    model.editable = true;
    model.events.clear();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(100, 15), table->mapToGlobal(QPoint(100, 15)));
    QCoreApplication::sendEvent(table, &ev);
    auto* menu = table->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "删除");
    menu->actions()[0]->trigger();
    EXPECT_EQ(model.events, QStringList({"delete 0.0"}));
    menu->close();
}

TEST_F(TableFixture, PlainHeadersStayPinnedWhileTheirSectionScrolls) {
    Model m = Model::make(3, 20);
    m.headerH = 22;
    build(TableView::Style::Plain, std::move(m));
    table->setContentOffset({0, 300});
    ASSERT_TRUE(table->headerView(0));
    EXPECT_EQ(table->headerView(0)->y(), 0) << "pinned to the top";
    // Near the end of section 0 the next header pushes it up.
    const qreal end0 = table->rectForSection(0).bottom();
    table->setContentOffset({0, end0 - 10});
    ASSERT_TRUE(table->headerView(0));
    EXPECT_EQ(table->headerView(0)->y(), -12);
    ASSERT_TRUE(table->headerView(1));
    EXPECT_EQ(table->headerView(1)->y(), 10);
}

TEST_F(TableFixture, SectionIndexJumpsToTheSection) {
    Model m = Model::make(5, 20);
    m.index = {"A", "B", "C", "D", "E"};
    build(TableView::Style::Plain, std::move(m));
    QWidget* bar = table->childAt(370, 300);
    ASSERT_TRUE(bar);
    // Five 16-point lines centred: "D" is the fourth.
    const int top = (600 - 5 * 16) / 2;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, top + 3 * 16 + 8));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForSection(3).top());
}

namespace {

// One section of rows; the delegate answers no heights, so every row is the table's rowHeight().
struct OneHeightRows : TableViewDataSource, TableViewDelegate {
    int n = 0;
    int numberOfRows(TableView*, int) override { return n; }
    TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
        auto* c = tv->dequeueReusableCell("row");
        if (!c) c = new TableViewCell(TableViewCell::Style::Default, "row");
        c->textLabel()->setText(QString("row %1").arg(ip.row));
        return c;
    }
};

// The same rows with a delegate that answers each row's height.
struct PerRowHeights : OneHeightRows {
    std::function<qreal(int)> height;
    int heightsAsked = 0;
    qreal heightForRow(TableView*, const IndexPath& ip) override {
        ++heightsAsked;
        return height(ip.row);
    }
};

// Every row's rect, hit test (top edge, middle, just above the bottom edge) and the content
// height agree with `heights`.
void expectGeometry(const TableView& table, const std::vector<qreal>& heights, const char* what) {
    qreal top = 0;
    for (int r = 0; r < int(heights.size()); ++r) {
        const QRectF rect = table.rectForRow({0, r});
        ASSERT_DOUBLE_EQ(rect.top(), top) << what << " row " << r;
        ASSERT_DOUBLE_EQ(rect.height(), heights[size_t(r)]) << what << " row " << r;
        for (const qreal y : {top, top + heights[size_t(r)] / 2, top + heights[size_t(r)] - 0.01})
            ASSERT_EQ(table.indexPathForRowAt({5, y}), (IndexPath{0, r})) << what << " at " << y;
        top += heights[size_t(r)];
    }
    EXPECT_DOUBLE_EQ(table.contentSize().height(), top) << what;
    EXPECT_EQ(table.indexPathForRowAt({5, top}), std::nullopt) << what << ": below the last row";
}

// A plain table filling a 375 x 600 host, its rows from `rows` (their delegate too, when asked).
TableView* tableOn(QWidget& host, OneHeightRows& rows, qreal rowHeight, bool withDelegate = true) {
    host.resize(375, 600);
    auto* table = new TableView(TableView::Style::Plain, &host);
    table->setGeometry(host.rect());
    table->setRowHeight(rowHeight);
    table->setDataSource(&rows);
    if (withDelegate) table->setDelegate(&rows);
    return table;
}

}  // namespace

// Rows of one height left to the table, rows whose delegate answers each height (different or
// all the same) and a table without a delegate, at 100,000 rows: the content, the rows' places,
// scrolling to a row in the middle and to the last one, and a tap at the very end agree, and
// only a delegate that answers heights is asked row by row.
TEST(TableRowHeights, OneHeightAndPerRowHeightsPlaceRowsAlike) {
    constexpr int kRows = 100000;
    const struct {
        const char* what;
        bool perRow;
        bool withDelegate;
        qreal tableRowHeight;
        std::function<qreal(int)> height;  // what the delegate answers, when it answers
    } cases[] = {
        {"one height from the table", false, true, 60, nullptr},
        {"a fractional height from the table", false, true, 43.7, nullptr},
        {"no delegate", false, false, 48, nullptr},
        {"per-row heights", true, true, 44, [](int r) { return 30 + r % 3 * 10.0; }},
        {"one height answered per row", true, true, 44, [](int) { return 60.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PerRowHeights perRow;
        OneHeightRows oneHeight;
        OneHeightRows& rows = c.perRow ? perRow : oneHeight;
        rows.n = kRows;
        perRow.height = c.height;
        const auto heightOf = [&](int r) { return c.perRow ? c.height(r) : c.tableRowHeight; };

        QWidget host;
        auto* table = tableOn(host, rows, c.tableRowHeight, c.withDelegate);
        host.show();

        EXPECT_EQ(perRow.heightsAsked, c.perRow ? kRows : 0);
        qreal content = 0;
        for (int r = 0; r < kRows; ++r) content += heightOf(r);
        EXPECT_NEAR(table->contentSize().height(), content, 1e-3);
        const auto expectRow = [&](int r) {
            qreal top = 0;
            for (int i = 0; i < r; ++i) top += heightOf(i);
            EXPECT_NEAR(table->rectForRow({0, r}).top(), top, 1e-3) << "row " << r;
            EXPECT_DOUBLE_EQ(table->rectForRow({0, r}).height(), heightOf(r)) << "row " << r;
        };
        for (int r : {0, 1, 2, kRows / 2, kRows - 1}) expectRow(r);

        // Scroll to a row in the middle: it is at the top, on screen, and nothing is re-asked.
        perRow.heightsAsked = 0;
        table->scrollToRow({0, kRows / 2}, TableView::ScrollPosition::Top, false);
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForRow({0, kRows / 2}).top());
        TableViewCell* middle = table->cellForRow({0, kRows / 2});
        ASSERT_TRUE(middle);
        EXPECT_EQ(middle->textLabel()->text(), QString("row %1").arg(kRows / 2));
        EXPECT_EQ(middle->y(), 0);
        EXPECT_EQ(table->indexPathsForVisibleRows().first(), (IndexPath{0, kRows / 2}));

        // To the last row: the end of the content meets the bottom of the table.
        table->scrollToRow({0, kRows - 1}, TableView::ScrollPosition::Bottom, false);
        EXPECT_NEAR(table->contentOffset().y(), content - 600, 1e-3);
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->maximumContentOffset().y());
        TableViewCell* last = table->cellForRow({0, kRows - 1});
        ASSERT_TRUE(last);
        EXPECT_EQ(last->textLabel()->text(), QString("row %1").arg(kRows - 1));
        EXPECT_EQ(last->geometry().bottom(), 599);
        EXPECT_EQ(perRow.heightsAsked, 0);

        // Hit tests at the end: the last point of the content is the last row; past it, none.
        EXPECT_EQ(table->indexPathForRowAt({5, content - 0.01}), (IndexPath{0, kRows - 1}));
        EXPECT_EQ(table->indexPathForRowAt({5, content}), std::nullopt);
        // A tap on the last pixel row of the table selects the last row.
        uitest::Pointer(&host).click({100, 599});
        EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, kRows - 1}));
    }
}

// Updates to a table of one height keep every row's place right, including rows of another
// height once the table's rowHeight changes, and an empty table that gains rows.
TEST(TableRowHeights, UpdatesToOneHeightRowsKeepPlacesRight) {
    OneHeightRows rows;
    QWidget host;
    auto* table = tableOn(host, rows, 50);
    host.show();
    std::vector<qreal> heights;
    expectGeometry(*table, heights, "empty");

    rows.n = 3;
    table->insertRows({{0, 0}, {0, 1}, {0, 2}});
    heights = {50, 50, 50};
    expectGeometry(*table, heights, "three rows into an empty table");

    rows.n = 20;
    table->reloadData();
    heights.assign(20, 50);
    expectGeometry(*table, heights, "reloaded");

    rows.n = 21;
    table->insertRows({{0, 4}});
    heights.insert(heights.begin() + 4, 50);
    expectGeometry(*table, heights, "a row of the same height");

    // Rows the table measures after its rowHeight changed take the new height; the old ones
    // keep theirs until the next reload, as with per-row heights.
    table->setRowHeight(80);
    rows.n = 22;
    table->insertRows({{0, 10}});
    heights.insert(heights.begin() + 10, 80);
    expectGeometry(*table, heights, "a taller row");
    table->reloadRows({{0, 2}});
    heights[2] = 80;
    expectGeometry(*table, heights, "a reloaded row");

    rows.n = 20;
    table->deleteRows({{0, 0}, {0, 10}});
    heights.erase(heights.begin() + 10);
    heights.erase(heights.begin());
    expectGeometry(*table, heights, "two rows deleted");

    table->reloadData();
    heights.assign(20, 80);
    expectGeometry(*table, heights, "reloaded at the new height");
    rows.n = 19;
    table->deleteRows({{0, 19}});
    heights.pop_back();
    expectGeometry(*table, heights, "the last row deleted");
}

// Reloads of per-row heights measure every row afresh, whether the table shrank, grew or
// changed between one height and per-row heights.
TEST(TableRowHeights, ReloadsMeasureAfresh) {
    PerRowHeights rows;
    QWidget host;
    auto* table = tableOn(host, rows, 50);
    const auto expectRows = [&](int n, const std::function<qreal(int)>& height, const char* what) {
        std::vector<qreal> heights;
        for (int r = 0; r < n; ++r) heights.push_back(height(r));
        expectGeometry(*table, heights, what);
    };
    rows.n = 30;
    rows.height = [](int r) { return 20.0 + r; };
    host.show();
    expectRows(30, rows.height, "first load");
    rows.n = 5;
    rows.height = [](int r) { return 70.0 - r; };
    table->reloadData();
    expectRows(5, rows.height, "fewer rows");
    rows.n = 40;
    rows.height = [](int r) { return r % 2 ? 33.5 : 41.0; };
    table->reloadData();
    expectRows(40, rows.height, "more rows");

    // The same rows through a delegate that leaves heights to the table, then back.
    OneHeightRows oneHeight;
    oneHeight.n = 12;
    table->setDelegate(&oneHeight);
    table->setDataSource(&oneHeight);
    table->reloadData();
    expectRows(12, [](int) { return 50.0; }, "one height");
    table->setDelegate(&rows);
    table->setDataSource(&rows);
    table->reloadData();
    expectRows(40, rows.height, "per-row heights again");
}
