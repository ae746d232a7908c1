/*
 * Shows a row of columns in a scroll view and keeps cells just for those in sight. reloadData asks
 * the delegate for count and widths and sums them into left edges; layoutColumns compares these
 * with the scroll offset, pools the cells that left and asks the delegate for those that came in.
 * Scrolling runs the same layout again. A tap goes through columnAt to selectColumnAt. Setting a
 * delegate loads nothing by itself, so reloadData must follow it.
 */
#include "uikit/PNHListView.h"

#include <QtGui/QMouseEvent>

#include <algorithm>

#include "uikit/PNFrameTransform.h"
#include "ui/Gesture.h"

PNHListViewCell::PNHListViewCell(QWidget* parent) : QWidget(parent) {}

PNHListViewCell::PNHListViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier), selectionStyle_(kDefault) {}

PNHListView::PNHListView(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    scrollView_ = new platform::ScrollView(this);
    scrollView_->setDelegate(this);
    scrollView_->setAlwaysBounceHorizontal(true);
    scrollView_->setDirectionalLockEnabled(true);
    new platform::TapGestureRecognizer(scrollView_, [this](platform::GestureRecognizer& g) {
        selectColumnAt(columnAt(g.locationIn(this)));
    });
    // Comes last because it lays out and reloads through the scroll view. No delegate is set yet,
    // so this first reload gives zero columns.
    setFrame(frame);
}

void PNHListView::setFrame(const QRectF& frame) {
    PNView::setFrame(this, frame);
    scrollView_->setGeometry(QRect(0, 0, int(frame.width()), int(frame.height())));
    reloadData();
}

void PNHListView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    scrollView_->setGeometry(rect());
}

void PNHListView::enqueue(PNHListViewCell* cell) {
    if (!cell) return;
    cell->hide();
    const QString id = cell->reuseIdentifier().isEmpty() ? kDefaultIdentifier : cell->reuseIdentifier();
    reusable_[id].append(cell);
}

// Widths 50, 80 and 30 give left edges 0, 50 and 130 and a content width of 160. A negative width
// counts as 0, so the edges never decrease; the early stop in layoutColumns relies on that.
void PNHListView::reloadData() {
    const qint64 n = delegate_ ? std::max<qint64>(0, delegate_->numberOfColumnsInListView(this)) : 0;
    lefts_.assign(size_t(n), 0);
    widths_.assign(size_t(n), 0);
    double x = 0;
    for (qint64 i = 0; i < n; ++i) {
        lefts_[size_t(i)] = x;
        widths_[size_t(i)] = std::max(0.0, delegate_->listViewWidthForColumn(this, quint64(i)));
        x += widths_[size_t(i)];
    }
    // Cells are pooled before the layout so that it asks for each column in sight anew, instead of
    // keeping a cell filled for the old data.
    for (auto& cell : visible_) enqueue(cell);
    visible_.clear();
    if (selected_ >= n) selected_ = -1;
    scrollView_->setContentSize(QSizeF(x, height()));
    layoutColumns();
}

void PNHListView::layoutColumns() {
    const double from = scrollView_->contentOffset().x();
    const double to = from + width();
    // Columns that left the view go back to their pool.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const qint64 i = it.key();
        const bool inSight = i < qint64(lefts_.size()) && lefts_[size_t(i)] + widths_[size_t(i)] > from &&
                             lefts_[size_t(i)] < to;
        // A cell destroyed elsewhere reads as null; dropping its entry makes the loop below ask
        // for a new one.
        if (!inSight || !it.value()) {
            enqueue(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    if (!delegate_) return;
    for (size_t i = 0; i < lefts_.size(); ++i) {
        if (lefts_[i] >= to) break;
        if (lefts_[i] + widths_[i] <= from && widths_[i] > 0) continue;
        if (widths_[i] <= 0 && lefts_[i] < from) continue;
        PNHListViewCell* cell = visible_.value(qint64(i));
        if (!cell) {
            cell = delegate_->listViewCellForColumn(this, i);
            if (!cell) continue;
            // The delegate may return a cell that still lies in a pool; left there, a later
            // dequeue could give the same view to a second column.
            for (auto& pool : reusable_) pool.removeAll(cell);
            cell->setParent(scrollView_->contentView());
            visible_.insert(qint64(i), cell);
        }
        PNView::setFrame(cell, QRectF(lefts_[i], 0, widths_[i], height()));
        // Pooling and setParent both hide the widget, so it has to be shown again.
        cell->show();
    }
}

QList<PNHListViewCell*> PNHListView::visibleCells() const {
    QList<qint64> keys = visible_.keys();
    std::sort(keys.begin(), keys.end());
    QList<PNHListViewCell*> cells;
    for (qint64 k : keys)
        if (visible_.value(k)) cells.append(visible_.value(k));
    return cells;
}

// Cells destroyed while pooled come out as null and are skipped. Null as the result tells the
// caller to make a cell.
PNHListViewCell* PNHListView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    auto& pool = reusable_[identifier.isEmpty() ? kDefaultIdentifier : identifier];
    while (!pool.isEmpty()) {
        QPointer<PNHListViewCell> cell = pool.takeLast();
        if (cell) return cell;
    }
    return nullptr;
}

// The selection stays with its column: with 3 selected, inserting at 2 or at 3 makes it 4.
void PNHListView::insertColumnAtColumn(qint64 column) {
    if (selected_ >= column && selected_ >= 0) ++selected_;
    reloadData();
}

void PNHListView::deleteColumnAtColumn(qint64 column) {
    if (selected_ == column) selected_ = -1;
    else if (selected_ > column) --selected_;
    reloadData();
}

void PNHListView::moveColumnAtColumn(qint64 from, qint64 to) {
    if (selected_ == from) selected_ = to;
    reloadData();
}

// In a list 100 wide with columns of 50, 80 and 30, column 1 gives offset 50 for Left, 40 for
// Middle and 30 for Right. None moves just far enough to bring the column in. The offset is held
// between 0 and, here, 60.
void PNHListView::scrollToColumnAtColumn(qint64 column, ScrollPosition position, bool animated) {
    if (column < 0 || column >= qint64(lefts_.size())) return;
    const double left = lefts_[size_t(column)], w = widths_[size_t(column)];
    const double maxOffset = std::max(0.0, scrollView_->contentSize().width() - width());
    double x = scrollView_->contentOffset().x();
    switch (position) {
    case ScrollPosition::Left: x = left; break;
    case ScrollPosition::Middle: x = left + w / 2 - width() / 2; break;
    case ScrollPosition::Right: x = left + w - width(); break;
    case ScrollPosition::None:
        if (left < x) x = left;
        else if (left + w > x + width()) x = left + w - width();
        break;
    }
    scrollView_->setContentOffset(QPointF(std::clamp(x, 0.0, maxOffset), 0), animated);
}

void PNHListView::deselectColumnAtColumn(qint64 column, bool) {
    if (selected_ == column) selected_ = -1;
}

// A column includes its left edge but not its right: with widths 50 and 80, x 50 falls on column
// 1.
qint64 PNHListView::columnAt(const QPointF& point) const {
    const double x = point.x() + scrollView_->contentOffset().x();
    for (size_t i = 0; i < lefts_.size(); ++i)
        if (x >= lefts_[i] && x < lefts_[i] + widths_[i]) return qint64(i);
    return -1;
}

// selected_ changes before the delegate is called, so both calls already see the new column.
// Selecting the same column again reports a selection without a deselection.
void PNHListView::selectColumnAt(qint64 column) {
    if (!allowsSelection_ || column < 0 || column >= qint64(lefts_.size())) return;
    const qint64 old = selected_;
    selected_ = column;
    if (old >= 0 && old != column && delegate_) delegate_->listViewDidDeselectColumn(this, quint64(old));
    if (delegate_) delegate_->listViewDidSelectColumn(this, quint64(column));
}

