/*
 * Computes where the table should rest, moves it there and then holds the offset still.
 * reloadDataWithScroll and scrollTo share moveAndFreeze; moves to a row leave the target to the
 * base class. In both paths the move comes before freeze(), because the flag it sets makes
 * setContentOffset return at once until a task on the main loop clears it.
 */
#include "uikit/UITableViewEx.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "foundation/Dispatch.h"

UITableViewEx::UITableViewEx(const QRectF& frame, Style style, QWidget* parent) : TableView(style, parent) {
    PNView::setFrame(this, frame);
    setBackgroundColor(Qt::transparent);
    setSeparatorColor(PNString::color(PNColor::c()->pn_cell_line()));
    // A plain table draws no separators below its last row.
    if (style == Style::Plain) setTableFooterView(UITableViewEx::emptyView());
}

UITableViewEx::~UITableViewEx() = default;

QWidget* UITableViewEx::emptyView() {
    auto* v = new QWidget;
    v->resize(0, 0);
    return v;
}

void UITableViewEx::setContentOffset(const QPointF& p, bool animated) {
    if (invalidContentOffset_) return;
    TableView::setContentOffset(p, animated);
}

void UITableViewEx::reloadData() {
    // The action runs before the base reload, so it can still change what the table is about to
    // read.
    if (willReload_) {
        const auto action = willReload_;
        action(this);
    }
    TableView::reloadData();
}

void UITableViewEx::reloadDataWithScroll(int scrollType, bool animated) { moveAndFreeze(scrollType, true, animated); }

void UITableViewEx::scrollTo(int scrollType, bool animated) { moveAndFreeze(scrollType, false, animated); }

void UITableViewEx::moveAndFreeze(int scrollType, bool reload, bool animated) {
    const double y0 = std::max(0.0, contentOffset().y());
    // Both old values must be read before the reload, which replaces the content they describe.
    const double h0 = contentSize().height();
    if (reload) reloadData();
    const double h1 = contentSize().height();
    double y;
    switch (scrollType) {
    case UITableViewScrollTop: y = 0; break;
    // Rows added above push the old ones down by the growth: offset 100 and height 1000 growing to
    // 1300 give 400. Shrinking to 700 gives -200, raised to 0.
    case UITableViewScrollKeepPlace: y = std::max(0.0, y0 + (h1 - h0)); break;
    case UITableViewScrollBottom:
        if (const auto bottom = bottomRestingOffset()) {
            y = *bottom;
            break;
        }
        // Content that fits needs no move, so there is no freeze either.
        return;
    default: return;
    }
    setContentOffset(QPointF(contentOffset().x(), y), animated);
    freeze();
}

std::optional<double> UITableViewEx::bottomRestingOffset() const {
    const double h = contentSize().height();
    if (h <= height()) return std::nullopt;
    double y = h - height();
    for (int section = numberOfSections() - 1; section >= 0; --section) {
        const int rows = numberOfRows(section);
        if (rows == 0) continue;
        // List 600 high, content 1500, last row 800 high from 700: the end rests at 900, the row's
        // top is at 700, so 700 wins. Trailing sections without rows are skipped.
        y = std::min(y, rectForRow({section, rows - 1}).top());
        break;
    }
    return std::max(0.0, y);
}

void UITableViewEx::reloadDataWithScrollToRow(const platform::IndexPath& ip, ScrollPosition position, bool animated) {
    reloadData();
    forceScrollToRowAtIndexPath(ip, position, animated);
}

void UITableViewEx::forceScrollToRowAtIndexPath(const platform::IndexPath& ip, ScrollPosition position,
                                                bool animated) {
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRows(ip.section))
        return;
    scrollToRow(ip, position, animated);
    freeze();
}

void UITableViewEx::freeze() {
    invalidContentOffset_ = true;
    platform::runOnMain(platform::guard(this, [this] {
        _delayValidContentOffset();
    }));
}
