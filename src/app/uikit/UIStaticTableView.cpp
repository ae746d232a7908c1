/*
 * Serves a table whose rows and section headers are ready-made views instead of cells built on
 * demand. Records hold those views, and PNRecordOwnedView marks them so that the table's deferred
 * deletes pass them by until the record lets go. StaticTableBuilder appends records in display
 * order, a new row going to the last section, and answers the table's questions about counts,
 * heights, views and taps from that list. UIStaticTableView wraps the inner table and makes spacer
 * and titled headers for it.
 */
#include "uikit/UIStaticTableView.h"

#include <QtCore/QEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/UITableViewEx.h"
#include "ui/Gesture.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

// ---------------------------------------------------------------------------------------------
// Record-owned views

namespace {

constexpr const char* kRecordOwned = "_pn_record_owned";

class RecordOwnedFilter : public QObject {
public:
    static RecordOwnedFilter* instance() {
        static RecordOwnedFilter* f = new RecordOwnedFilter;
        return f;
    }

protected:
    // Returning true ends delivery, so QObject never gets to act on the deleteLater. A plain
    // delete, such as a parent destroying its children, does not pass through here and still takes
    // the view.
    bool eventFilter(QObject* o, QEvent* e) override {
        // The table lets go of rows and headers that scrolled away with deleteLater; a kept
        // view stays for its record.
        return e->type() == QEvent::DeferredDelete && o->property(kRecordOwned).toBool();
    }
};

QWidget* plainView(const QRectF& frame, const QColor& colour = QColor()) {
    auto* v = new QWidget;
    PNView::setFrame(v, frame);
    if (colour.isValid()) {
        v->setAutoFillBackground(true);
        QPalette pal = v->palette();
        pal.setColor(QPalette::Window, colour);
        v->setPalette(pal);
    }
    return v;
}

constexpr double kTitledHeaderHeight = 30;
constexpr double kTitledHeaderInset = 15;

}  // namespace

namespace PNRecordOwnedView {

// The mark is a flag, not a count, so a view belongs to one record at a time: with two, the first
// release would end the hold for both.
void keep(QWidget* view) {
    if (!view || view->property(kRecordOwned).toBool()) return;
    view->setProperty(kRecordOwned, true);
    view->installEventFilter(RecordOwnedFilter::instance());
}

// The mark and the filter go first, since they would swallow the deleteLater at the end. Then it
// depends on who else holds the view: without a parent it is deleted at once, a cell the table
// still lists is left to the table, and anything else goes from the event loop, which lets a tap
// handler running on that view finish.
void release(QWidget* view) {
    if (!view) return;
    view->setProperty(kRecordOwned, false);
    view->removeEventFilter(RecordOwnedFilter::instance());
    if (!view->parent()) {
        delete view;
        return;
    }
    // A row on screen, or one a table keeps for reuse, is still listed by that table, which
    // deletes it when it lets the row go (or with itself).
    auto* cell = qobject_cast<platform::TableViewCell*>(view);
    if (cell && (cell->isVisible() || !cell->reuseIdentifier().isEmpty())) return;
    view->deleteLater();
}

}  // namespace PNRecordOwnedView

// ---------------------------------------------------------------------------------------------
// Records

StaticCellOBJ::~StaticCellOBJ() { PNRecordOwnedView::release(cellView_); }

std::shared_ptr<StaticCellOBJ> StaticCellOBJ::staticCell(platform::TableViewCell* cell, Callback cb) {
    auto record = std::make_shared<StaticCellOBJ>();
    record->setCellView(cell);
    record->callback_ = std::move(cb);
    return record;
}

// The early return matters: releasing a parentless cell deletes it, so setting the same cell again
// would otherwise go on to mark a dead one.
void StaticCellOBJ::setCellView(platform::TableViewCell* cell) {
    if (cellView_ == cell) return;
    PNRecordOwnedView::release(cellView_);
    cellView_ = cell;
    PNRecordOwnedView::keep(cell);
}

StaticHeaderOBJ::~StaticHeaderOBJ() { PNRecordOwnedView::release(headerView_); }

std::shared_ptr<StaticHeaderOBJ> StaticHeaderOBJ::staticHeader(QWidget* headerView, Callback cb) {
    auto record = std::make_shared<StaticHeaderOBJ>();
    record->setHeaderView(headerView);
    record->callback_ = std::move(cb);
    return record;
}

void StaticHeaderOBJ::setHeaderView(QWidget* view) {
    if (headerView_ == view) return;
    PNRecordOwnedView::release(headerView_);
    headerView_ = view;
    PNRecordOwnedView::keep(view);
}

// ---------------------------------------------------------------------------------------------
// Builder rules

std::shared_ptr<StaticHeaderOBJ> StaticTableBuilder::addStaticHeader(QWidget* headerView,
                                                                     StaticHeaderOBJ::Callback selected) {
    if (!headerView) return nullptr;
    const bool tappable = bool(selected);
    auto record = StaticHeaderOBJ::staticHeader(headerView, std::move(selected));
    items_.append(record);
    if (tappable) {
        // The recogniser lives on the header view, which the record owns: it holds the record
        // weakly so that the two do not keep each other alive.
        std::weak_ptr<StaticHeaderOBJ> weak = record;
        // The callback gets the owner as a bare pointer, so a tap that arrives after the owner is
        // destroyed is dropped.
        QPointer<QObject> owner(owner_);
        new platform::TapGestureRecognizer(headerView, [weak, owner](platform::GestureRecognizer&) {
            const auto header = weak.lock();
            if (!header || !owner || !header->callback()) return;
            // The copy, and the strong reference in header, let the callback remove its section or
            // replace its own handler while it runs.
            const auto cb = header->callback();
            cb(header.get(), owner);
        });
    }
    return record;
}

std::shared_ptr<StaticCellOBJ> StaticTableBuilder::addStaticCell(platform::TableViewCell* cell,
                                                                 StaticCellOBJ::Callback selected) {
    if (!cell) return nullptr;
    // items_.last() needs a non-empty list, so the first row of an empty table opens a section
    // under a blank header of kEmptyHeight. With no callback, that header gets no tap recogniser.
    if (items_.isEmpty()) addStaticHeader(plainView(QRectF(0, 0, 0, kEmptyHeight)), nullptr);
    auto record = StaticCellOBJ::staticCell(cell, std::move(selected));
    items_.last()->addStaticCell(record);
    return record;
}

int StaticTableBuilder::numberOfRows(int section) const {
    return section >= 0 && section < items_.size() ? int(items_[section]->cells().size()) : 0;
}

// Uses the same hidden test as viewForHeader, so a section given kEmptyHeight here gets the blank
// view there. Otherwise the view's current height counts, read afresh each time the table asks.
qreal StaticTableBuilder::heightForHeader(int section) const {
    if (section < 0 || section >= items_.size()) return kEmptyHeight;
    const StaticHeaderOBJ& h = *items_[section];
    if (isHidden(h) || !h.headerView()) return kEmptyHeight;
    return PNView::height(h.headerView());
}

QWidget* StaticTableBuilder::viewForHeader(int section) const {
    if (section >= 0 && section < items_.size()) {
        const StaticHeaderOBJ& h = *items_[section];
        if (!isHidden(h) && h.headerView()) return h.headerView();
    }
    // A fresh widget without the record mark, so the filter does not hold it back when the table
    // lets it go.
    return new QWidget;
}

StaticCellOBJ* StaticTableBuilder::row(const platform::IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= items_.size()) return nullptr;
    const auto& cells = items_[ip.section]->cells();
    return ip.row >= 0 && ip.row < cells.size() ? cells[ip.row].get() : nullptr;
}

qreal StaticTableBuilder::heightForRow(const platform::IndexPath& ip) const {
    StaticCellOBJ* r = row(ip);
    return r && r->cellView() ? PNView::height(r->cellView()) : 0;
}

platform::TableViewCell* StaticTableBuilder::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // Each row shows its record's own cell, so nothing from the reuse pool is handed out from
    // here; the loop only empties the pool for the identifiers served so far. Cells that release
    // left to the table because of their identifier are let go here.
    for (const QString& id : std::as_const(reuseIdentifiers_)) {
        while (platform::TableViewCell* pooled = tv->dequeueReusableCell(id)) {
            // A cell still owned by a record stays hidden in the table until its row asks.
            if (!pooled->property(kRecordOwned).toBool()) pooled->deleteLater();
        }
    }
    StaticCellOBJ* r = row(ip);
    platform::TableViewCell* cell = r ? r->cellView() : nullptr;
    if (cell && !cell->reuseIdentifier().isEmpty()) reuseIdentifiers_.insert(cell->reuseIdentifier());
    return cell;
}

void StaticTableBuilder::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) const {
    tv->deselectRow(ip, true);
    // A shared_ptr instead of the bare pointer from row(), because the callback may remove this
    // row or clear the table, and the record must outlive the call.
    const auto keep = [&]() -> std::shared_ptr<StaticCellOBJ> {
        if (ip.section < 0 || ip.section >= items_.size()) return nullptr;
        const auto& cells = items_[ip.section]->cells();
        return ip.row >= 0 && ip.row < cells.size() ? cells[ip.row] : nullptr;
    }();
    if (keep && keep->callback()) {
        const auto cb = keep->callback();
        cb(keep.get(), owner_);
    }
}

// ---------------------------------------------------------------------------------------------
// UIStaticTableView

UIStaticTableView::UIStaticTableView(const QRectF& frame, platform::TableView::Style style, QWidget* parent)
    : QWidget(parent) {
    // The frame comes before the inner table, which takes its size from rect(). A widget not yet
    // shown gets its resize event later, when tableView_ exists for resizeEvent to use.
    PNView::setFrame(this, frame);
    setAttribute(Qt::WA_TranslucentBackground);
    tableView_ = new UITableViewEx(QRectF(rect()), style, this);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
}

UIStaticTableView::~UIStaticTableView() {
    // The table goes first, taking the views it shows, while the records are still here.
    delete tableView_;
}

void UIStaticTableView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    tableView_->setGeometry(rect());
}

std::shared_ptr<StaticHeaderOBJ> UIStaticTableView::addStaticSpaceHeaderWithSpace(double height, const QColor& color) {
    return addStaticHeader(plainView(QRectF(0, 0, PNView::width(this), height), color), nullptr);
}

UITableHeaderView* UIStaticTableView::newHeaderViewWithTitle(const QString& title) {
    const auto theme = PNColor::c();
    const double w = platform::ScreenMetrics::applicationFrame().width();
    auto* header = new UITableHeaderView;
    PNView::setFrame(header, QRectF(0, 0, w, kTitledHeaderHeight));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, PNString::color(theme->pn_header_bg()));
    header->setPalette(pal);

    QLabel* label = PNLabel::labelWithText(title, PNFont::font().pn_small(), w - 2 * kTitledHeaderInset);
    pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_header_text()));
    label->setPalette(pal);
    // The height stays 30 unless the label needs more: a label 24 high gives 34. It has to be
    // settled before the label is placed, as the next line centres the label on half of it.
    if (PNView::height(label) + 10 > PNView::height(header)) PNView::setHeight(header, PNView::height(label) + 10);
    PNView::setPosition_0_m(label, QPointF(kTitledHeaderInset, PNView::height(header) / 2));
    label->setParent(header);
    header->setTitleLbl(label);
    return header;
}
