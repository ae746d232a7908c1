/*
 * Feeds a table from a list of header records, each holding its cell records, whose builders make
 * the views on demand. Callers add headers and cells and then reload; the table comes back with
 * questions about counts, heights and views, answered from the list. Measuring a row means
 * building its cell, so the last measured cell is kept for a moment and handed over if the table
 * asks for that row next. A reload forgets all heights first. Views that must survive reloads wait
 * in a hidden parking widget and are lent to whichever row is built for them.
 */
#include "uikit/UIDynamicTableView.h"

#include <QtGui/QPalette>

#include <utility>

#include "foundation/Dispatch.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/UITableViewCellEx.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "ui/TableViewCell.h"

using platform::IndexPath;
using platform::TableView;

namespace {
constexpr double kRemindTop = 40;

QWidget* plainView(const QRectF& frame) {
    auto* v = new QWidget;
    PNView::setFrame(v, frame);
    return v;
}

// Shows the kept view in `holder` (a row's own widget) until the holder goes: a widget
// announces its end before its children go, and the view goes back to the parking then,
// unless a newer row has taken it since.
void lendKeptView(QWidget* view, QWidget* holder, QWidget* parking) {
    // Changing the parent hides the view, hence the show() that follows.
    view->setParent(holder);
    view->move(0, 0);
    view->show();
    QPointer<QWidget> kept(view);
    // The parking widget is the connection's context, so nothing is called once it is gone.
    QObject::connect(holder, &QObject::destroyed, parking, [kept, holder, parking] {
        if (kept && kept->parentWidget() == holder) {
            kept->hide();
            kept->setParent(parking);
        }
    });
}
}  // namespace

std::shared_ptr<UIDynamicCellOBJ> UIDynamicCellOBJ::newDynamicCellWithModel(const QVariant& model, Builder builder,
                                                                            Selector selector) {
    auto r = std::make_shared<UIDynamicCellOBJ>();
    r->model = model;
    r->builder = std::move(builder);
    r->selector = std::move(selector);
    return r;
}

std::shared_ptr<UIDynamicHeaderOBJ> UIDynamicHeaderOBJ::newDynamicHeaderWithModel(const QVariant& model,
                                                                                Builder builder, Selector selector) {
    auto r = std::make_shared<UIDynamicHeaderOBJ>();
    r->model = model;
    r->builder = std::move(builder);
    r->selector = std::move(selector);
    return r;
}

// ---------------------------------------------------------------------------------------------

UIDynamicTableView::UIDynamicTableView(const QRectF& frame, TableView::Style style, QWidget* parent)
    : QWidget(parent) {
    PNView::setFrame(this, frame);
    setAttribute(Qt::WA_TranslucentBackground);
    // Hidden, so the kept views parked in it do not appear while no row shows them.
    parking_ = new QWidget(this);
    parking_->hide();
    tableView_ = new UITableViewEx(QRectF(rect()), style, this);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // Runs before the table reloads, so that changed models are measured anew.
    tableView_->setWillReloadDataAction(platform::guard(this, [this](UITableViewEx*) {
        resetHeight();
    }));
}

UIDynamicTableView::~UIDynamicTableView() {
    dropMeasured();
    // Deleted by hand while the records and the parking widget still exist, since rows going down
    // with the table give their kept views back.
    delete tableView_;
}

void UIDynamicTableView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    tableView_->setGeometry(rect());
}

// A height of -1 means not measured, as heightForRow() reuses only positive values. The kept cell
// goes too, because it was built from the model as it was.
void UIDynamicTableView::resetHeight() {
    dropMeasured();
    for (const auto& h : tableItems_) {
        h->height = -1;
        for (const auto& c : h->cells) c->height = -1;
    }
}

// The previous view is deleted unless it is the same one, and null just removes it. The new view
// shows at once; from the next reload on it shows only while there are no headers.
void UIDynamicTableView::setAutoHiddenRemindView(QWidget* view) {
    if (remindView_ && remindView_ != view) remindView_->deleteLater();
    remindView_ = view;
    if (!view) return;
    view->setParent(this);
    placeRemindView(0);
    view->raise();
    view->show();
}

// The view is no part of the table's content, so it is moved by hand to scroll along: an offset of
// 15 puts it at 40 - 15 = 25.
void UIDynamicTableView::placeRemindView(double offsetY) {
    if (remindView_) PNView::setPosition_m_0(remindView_, QPointF(PNView::width(this) / 2, kRemindTop - offsetY));
}

std::shared_ptr<UIDynamicHeaderOBJ> UIDynamicTableView::addHeaderWithModel(const QVariant& model,
                                                                          UIDynamicHeaderOBJ::Builder builder,
                                                                          UIDynamicHeaderOBJ::Selector selector) {
    auto header = UIDynamicHeaderOBJ::newDynamicHeaderWithModel(model, std::move(builder), std::move(selector));
    tableItems_.append(header);
    return header;
}

std::shared_ptr<UIDynamicHeaderOBJ> UIDynamicTableView::addHeaderWithKeptView(QWidget* view) {
    // A view without a parent is adopted here, so it is destroyed with the table even if no row
    // ever shows it.
    if (view && !view->parentWidget()) view->setParent(parking_);
    QPointer<QWidget> kept(view), parking(parking_);
    return addHeaderWithModel({}, [kept, parking](UIDynamicHeaderOBJ*, const QVariant&) -> QWidget* {
        if (!kept || !parking) return nullptr;
        // Each build makes a fresh wrapper and only lends the view to it. heightForHeader()
        // deletes the widget it measured, and this way the kept view outlives that.
        auto* row = new QWidget;
        row->resize(kept->size());
        lendKeptView(kept, row, parking);
        return row;
    }, nullptr);
}

std::shared_ptr<UIDynamicCellOBJ> UIDynamicTableView::addCellWithKeptView(QWidget* view) {
    if (view && !view->parentWidget()) view->setParent(parking_);
    QPointer<QWidget> kept(view), parking(parking_);
    return addCellWithModel({}, [kept, parking](UIDynamicCellOBJ*, const QVariant&) -> platform::TableViewCell* {
        if (!kept || !parking) return nullptr;
        auto* cell = new UITableViewCellEx;
        cell->resize(kept->size());
        // Lent to the content view, which goes with the cell and thereby sends the kept view back
        // to the parking widget.
        lendKeptView(kept, cell->contentView(), parking);
        return cell;
    }, nullptr);
}

std::shared_ptr<UIDynamicCellOBJ> UIDynamicTableView::addCellWithModel(const QVariant& model,
                                                                      UIDynamicCellOBJ::Builder builder,
                                                                      UIDynamicCellOBJ::Selector selector) {
    auto cell = UIDynamicCellOBJ::newDynamicCellWithModel(model, std::move(builder), std::move(selector));
    // Cells live under a header, so a cell added to an empty list first gets a header of
    // kEmptyHeight.
    if (tableItems_.isEmpty())
        addHeaderWithModel({}, [](UIDynamicHeaderOBJ*, const QVariant&) { return plainView(QRectF(0, 0, 0, kEmptyHeight)); },
                           nullptr);
    tableItems_.last()->addDynamicCell(cell);
    return cell;
}

std::shared_ptr<UIDynamicCellOBJ> UIDynamicTableView::insertCellWithModel(const QVariant& model,
                                                                         UIDynamicCellOBJ::Builder builder,
                                                                         UIDynamicCellOBJ::Selector selector) {
    auto cell = UIDynamicCellOBJ::newDynamicCellWithModel(model, std::move(builder), std::move(selector));
    if (tableItems_.isEmpty())
        addHeaderWithModel({}, [](UIDynamicHeaderOBJ*, const QVariant&) { return plainView(QRectF(0, 0, 0, kEmptyHeight)); },
                           nullptr);
    // Goes into the last section, as in addCellWithModel(); only the place within it is left to
    // insertDynamicCell().
    tableItems_.last()->insertDynamicCell(cell);
    return cell;
}

// Looks at the last section only: null if that has no cells, even when earlier sections do.
std::shared_ptr<UIDynamicCellOBJ> UIDynamicTableView::last_cell() const {
    if (tableItems_.isEmpty() || tableItems_.last()->cells.isEmpty()) return nullptr;
    return tableItems_.last()->cells.last();
}

std::shared_ptr<UIDynamicHeaderOBJ> UIDynamicTableView::addHeaderViewWithTitle(const QString& title) {
    return addHeaderWithModel(
        title, [](UIDynamicHeaderOBJ*, const QVariant& m) -> QWidget* { return UIStaticTableView::newHeaderViewWithTitle(m.toString()); },
        nullptr);
}

// The colour travels as the record's model, and an invalid one leaves the space unfilled. The
// width is read at each build, so a reload after a resize picks up the new one.
std::shared_ptr<UIDynamicHeaderOBJ> UIDynamicTableView::addHeaderViewWithSpace(double height, const QColor& color) {
    QPointer<UIDynamicTableView> self(this);
    return addHeaderWithModel(
        color,
        [self, height](UIDynamicHeaderOBJ*, const QVariant& m) -> QWidget* {
            auto* v = plainView(QRectF(0, 0, self ? PNView::width(self) : 0, height));
            const QColor c = m.value<QColor>();
            if (c.isValid()) {
                v->setAutoFillBackground(true);
                QPalette pal = v->palette();
                pal.setColor(QPalette::Window, c);
                v->setPalette(pal);
            }
            return v;
        },
        nullptr);
}

void UIDynamicTableView::updateRemindView() {
    // Counts headers, not cells, so a header without cells is enough to hide the view.
    if (remindView_) remindView_->setVisible(tableItems_.isEmpty());
}

void UIDynamicTableView::reloadData() {
    tableView_->reloadData();
    updateRemindView();
}

void UIDynamicTableView::reloadDataWithScroll(int scrollType, bool animated) {
    tableView_->reloadDataWithScroll(scrollType, animated);
    updateRemindView();
}

void UIDynamicTableView::scrollToCellOBJ(const std::shared_ptr<UIDynamicCellOBJ>& cell,
                                         TableView::ScrollPosition position, bool animated) {
    for (int s = 0; s < tableItems_.size(); ++s) {
        const auto& cells = tableItems_[s]->cells;
        for (int r = 0; r < cells.size(); ++r) {
            // Records are matched by identity, not by model. One that is not in the list scrolls
            // nowhere.
            if (cells[r] == cell) {
                tableView_->forceScrollToRowAtIndexPath({s, r}, position, animated);
                return;
            }
        }
    }
}

void UIDynamicTableView::scrollToHeaderOBJ(const std::shared_ptr<UIDynamicHeaderOBJ>& header,
                                           TableView::ScrollPosition position, bool animated) {
    const int s = int(tableItems_.indexOf(header));
    // Aims at the section's first row; indexOf() gives -1 for an unknown header, which does
    // nothing.
    if (s >= 0) tableView_->forceScrollToRowAtIndexPath({s, 0}, position, animated);
}

// --- table questions ---

UIDynamicCellOBJ* UIDynamicTableView::row(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= tableItems_.size()) return nullptr;
    const auto& cells = tableItems_[ip.section]->cells;
    return ip.row >= 0 && ip.row < cells.size() ? cells[ip.row].get() : nullptr;
}

int UIDynamicTableView::numberOfRows(TableView*, int section) {
    return section >= 0 && section < tableItems_.size() ? int(tableItems_[section]->cells.size()) : 0;
}

// Measures by building the cell, once per record as long as the height is positive. If the table
// asks for the height of row 0 and then for its cell, one build serves both; if it asks for the
// height of row 1 in between, row 0's cell is dropped and built again later.
qreal UIDynamicTableView::heightForRow(TableView*, const IndexPath& ip) {
    UIDynamicCellOBJ* r = row(ip);
    if (!r) return kEmptyHeight;
    if (r->height > 0) return r->height;
    platform::TableViewCell* cell = r->builder ? r->builder(r, r->model) : nullptr;
    r->height = cell ? PNView::height(cell) : kEmptyHeight;
    keepMeasured(ip, cell);
    return r->height;
}

// Takes ownership of the cell and keeps one at a time. The index must be valid, which
// heightForRow() has already checked through row().
void UIDynamicTableView::keepMeasured(const IndexPath& ip, platform::TableViewCell* cell) {
    dropMeasured();
    if (!cell) return;
    measuredRecord_ = tableItems_[ip.section]->cells[ip.row];
    measured_ = cell;
    // Made for this pass's questions: the record's model may change once it is over.
    if (measuredDropQueued_) return;
    // One queued drop serves all cells measured before it runs; the flag keeps further ones from
    // piling up.
    measuredDropQueued_ = true;
    platform::runOnMain(platform::guard(this, [this] {
        measuredDropQueued_ = false;
        dropMeasured();
    }));
}

// Hands the cell and its ownership to the caller. The null check on the record matters: an expired
// weak pointer also locks to null and would otherwise count as a match.
platform::TableViewCell* UIDynamicTableView::takeMeasured(UIDynamicCellOBJ* record) {
    // Only while the record keeps the height it was measured at: a reset since means its model
    // changed.
    if (!record || record != measuredRecord_.lock().get() || !measured_ || record->height <= 0 ||
        record->height != PNView::height(measured_))
        return nullptr;
    measuredRecord_.reset();
    return std::exchange(measured_, nullptr);
}

void UIDynamicTableView::dropMeasured() {
    measuredRecord_.reset();
    delete measured_.data();
    measured_ = nullptr;
}

platform::TableViewCell* UIDynamicTableView::cellForRow(TableView*, const IndexPath& ip) {
    UIDynamicCellOBJ* r = row(ip);
    // A kept cell already has the recorded height, so it can be returned without touching the
    // record.
    if (platform::TableViewCell* kept = takeMeasured(r)) return kept;
    platform::TableViewCell* cell = r && r->builder ? r->builder(r, r->model) : nullptr;
    // A row without a cell shows the table's empty row.
    if (cell) r->height = PNView::height(cell);
    return cell;
}

// Header heights are not reused: each question builds the view, measures it and deletes it, so a
// header's builder must bear being run repeatedly and return a new widget each time.
qreal UIDynamicTableView::heightForHeader(TableView*, int section) {
    if (section < 0 || section >= tableItems_.size()) return kEmptyHeight;
    UIDynamicHeaderOBJ* h = tableItems_[section].get();
    if (h->hiddenWhenEmptyCell && h->cells.isEmpty()) return kEmptyHeight;
    QWidget* v = h->builder ? h->builder(h, h->model) : nullptr;
    if (v) {
        h->height = PNView::height(v);
        delete v;
    } else {
        h->height = kEmptyHeight;
    }
    return h->height;
}

QWidget* UIDynamicTableView::viewForHeader(TableView*, int section) {
    if (section >= 0 && section < tableItems_.size()) {
        UIDynamicHeaderOBJ* h = tableItems_[section].get();
        // Applies the same hiding rule as heightForHeader(), so a header given the empty height
        // also gets an empty view. The result is never null.
        if (!(h->hiddenWhenEmptyCell && h->cells.isEmpty()) && h->builder)
            if (QWidget* v = h->builder(h, h->model)) return v;
    }
    return new QWidget;
}

void UIDynamicTableView::didSelectRow(TableView* tv, const IndexPath& ip) {
    tv->deselectRow(ip, true);
    // Fetched before the selector runs, since that may change the rows.
    platform::TableViewCell* shown = tv->cellForRow(ip);
    if (ip.section < 0 || ip.section >= tableItems_.size()) return;
    const auto& cells = tableItems_[ip.section]->cells;
    if (ip.row < 0 || ip.row >= cells.size()) return;
    // Held for the call: the selector may rebuild the list.
    const std::shared_ptr<UIDynamicCellOBJ> record = cells[ip.row];
    if (record->selector) {
        // Copied as well, so a selector that assigns the record a new one does not destroy the
        // function being run.
        const auto selector = record->selector;
        selector(record.get(), shown);
    }
}

void UIDynamicTableView::scrollViewDidScroll(platform::ScrollView* sv) { placeRemindView(sv->contentOffset().y()); }

void UIDynamicTableView::scrollViewDidEndDragging(platform::ScrollView*, bool willDecelerate) {
    // The delegate is given this widget rather than the inner scroll view.
    if (delegate_) delegate_->scrollViewDidEndDragging(this, willDecelerate);
}

void UIDynamicTableView::scrollViewDidEndDecelerating(platform::ScrollView*) {
    if (delegate_) delegate_->scrollViewDidEndDecelerating(this);
}
