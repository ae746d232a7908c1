/*
 * Free functions that set up a comment tab and read it back. One group builds the table and its
 * pull strips, another passes drags and finished loads on to the strips, and the last turns list
 * replies into shared comment records and collects those records from the rows. They keep no state
 * of their own: the rows live in the table. The builders need a live table, while the functions
 * that act on a filled tab accept a null one and then do nothing or report no rows.
 */
#include "VideoCommentTabs.h"

#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewEx.h"

namespace videotabs {

// The palette colour alone is not enough: a plain child widget fills itself with it only when auto
// fill is on.
void paintBackground(QWidget* tab) {
    tab->setAutoFillBackground(true);
    QPalette pal = tab->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_light_bg()));
    tab->setPalette(pal);
}

UIDynamicTableView* makeTable(QWidget* tab, const QRectF& frame) {
    auto* table = new UIDynamicTableView(frame, platform::TableView::Style::Plain, tab);
    table->tableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // A comment's row keeps its height: measuring every row again at each reload would make a
    // long list slower with every page.
    table->tableView()->setWillReloadDataAction({});
    return table;
}

PullRefreshTableHeaderView* makeHeaderStrip(UIDynamicTableView* table, PullRefreshTableDelegate* delegate,
                                            const QString& idle, const QString& pulled, const QString& loading) {
    auto* strip = PullRefreshTableHeaderView::aboveRowsOf(table->tableView(), delegate);
    strip->setStateTitles(idle, pulled, loading);
    return strip;
}

PullRefreshTableFooterView* makeFooterStrip(UIDynamicTableView* table, PullRefreshTableDelegate* delegate,
                                            const QString& idle, const QString& pulled, const QString& loading) {
    auto* strip = PullRefreshTableFooterView::belowRowsOf(table->tableView(), delegate);
    strip->setStateTitles(idle, pulled, loading);
    return strip;
}

void endRefreshing(PullRefreshStripView* strip, UIDynamicTableView* table) {
    if (table) PullRefreshStripView::listLoadingEnded(strip, table->tableView());
}

void forwardDrag(UIDynamicTableView* table, std::initializer_list<PullRefreshStripView*> strips) {
    if (table) PullRefreshStripView::listDragEnded(table->tableView(), strips);
}

QList<VideoCommentPtr> rowsOf(UIDynamicTableView* table) {
    QList<VideoCommentPtr> out;
    if (!table) return out;
    // Walks section by section, so the result follows the screen order. Each row's model must hold
    // a VideoCommentPtr; a model of another type would come out as a null pointer.
    for (const auto& section : table->tableItems())
        for (const auto& cell : section->cells) out << cell->model.value<VideoCommentPtr>();
    return out;
}

bool hasRows(UIDynamicTableView* table) {
    if (!table) return false;
    const auto& sections = table->tableItems();
    // A section without cells does not count as a row, and the search stops at the first section
    // that has one.
    return std::any_of(sections.cbegin(), sections.cend(), [](const auto& s) { return !s->cells.isEmpty(); });
}

QList<VideoCommentPtr> replyOrder(const RtData& r) {
    QList<VideoCommentPtr> out;
    for (const VideoCommentModel& m : r.data().value<QList<VideoCommentModel>>())
        out << std::make_shared<VideoCommentModel>(m);
    return out;
}

QList<VideoCommentPtr> displayOrder(const RtData& r) {
    QList<VideoCommentPtr> out = replyOrder(r);
    // Only the pointers are turned round, the records stay as replyOrder made them: a reply 9, 8,
    // 7 is shown as 7, 8, 9.
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace videotabs
