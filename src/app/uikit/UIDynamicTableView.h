#pragma once
// Lists whose rows come from data: sections of records, each holding a model, a builder that
// makes the row's cell (or the section's header view) from it, and a selection block. Cells
// are built on demand and never reused; a row's height is measured by building its cell once
// after each reload and kept until the next reload. An optional empty-list view scrolls with
// the content. The cell built to measure a row is shown for it when the table asks for that row
// in the same pass of the event loop (a row redrawn alone is built once, not twice).
//
//   auto* list = new UIDynamicTableView(frame);
//   for (const QVariant& m : items)
//       list->addCellWithModel(m, [](UIDynamicCellOBJ*, const QVariant& m) { return makeCell(m); },
//                              [](UIDynamicCellOBJ*, platform::TableViewCell*) { open(); });
//   list->reloadData();
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "ui/TableView.h"

class UITableViewEx;
class UIDynamicTableView;

class UIDynamicCellOBJ {
public:
    using Builder = std::function<platform::TableViewCell*(UIDynamicCellOBJ*, const QVariant& model)>;
    using Selector = std::function<void(UIDynamicCellOBJ*, platform::TableViewCell*)>;

    static std::shared_ptr<UIDynamicCellOBJ> newDynamicCellWithModel(const QVariant& model, Builder builder,
                                                                     Selector selector);

    QVariant model;
    Builder builder;
    Selector selector;
    // 0 when made, -1 after a reset, else the frame height of the cell built last; above 0 is
    // a valid cached height.
    double height = 0;
};

class UIDynamicHeaderOBJ {
public:
    using Builder = std::function<QWidget*(UIDynamicHeaderOBJ*, const QVariant& model)>;
    // Kept with the record; the table adds no tap handling to headers.
    using Selector = std::function<void(UIDynamicHeaderOBJ*, QWidget*)>;

    static std::shared_ptr<UIDynamicHeaderOBJ> newDynamicHeaderWithModel(const QVariant& model, Builder builder,
                                                                         Selector selector);
    void addDynamicCell(std::shared_ptr<UIDynamicCellOBJ> cell) { cells.append(std::move(cell)); }
    void insertDynamicCell(std::shared_ptr<UIDynamicCellOBJ> cell) { cells.prepend(std::move(cell)); }

    QVariant model;
    Builder builder;
    Selector selector;
    double height = 0;
    bool hiddenWhenEmptyCell = false;
    QList<std::shared_ptr<UIDynamicCellOBJ>> cells;
};

// The spelling is the protocol's own.
class UIDynamicTableViewDelegage {
public:
    virtual ~UIDynamicTableViewDelegage() = default;
    virtual void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(UIDynamicTableView* view) {}
};

class UIDynamicTableView : public QWidget, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit UIDynamicTableView(platform::TableView::Style style, QWidget* parent = nullptr)
        : UIDynamicTableView(QRectF(), style, parent) {}
    UIDynamicTableView(const QRectF& frame, platform::TableView::Style style, QWidget* parent = nullptr);
    explicit UIDynamicTableView(const QRectF& frame) : UIDynamicTableView(frame, platform::TableView::Style::Plain) {}
    ~UIDynamicTableView() override;

    UITableViewEx* tableView() const { return tableView_; }
    QList<std::shared_ptr<UIDynamicHeaderOBJ>>& tableItems() { return tableItems_; }
    UIDynamicTableViewDelegage* delegate() const { return delegate_; }
    void setDelegate(UIDynamicTableViewDelegage* d) { delegate_ = d; }
    // Shown while there are no sections, its top-edge centre 40 points below the content's
    // top; owned by this view.
    QWidget* autoHiddenRemindView() const { return remindView_; }
    void setAutoHiddenRemindView(QWidget* view);

    // Every height to -1 (done before each reload of the inner table).
    void resetHeight();

    std::shared_ptr<UIDynamicHeaderOBJ> addHeaderWithModel(const QVariant& model, UIDynamicHeaderOBJ::Builder builder,
                                                           UIDynamicHeaderOBJ::Selector selector);
    // A first row of an empty table opens a section with a 0.01-high header.
    std::shared_ptr<UIDynamicCellOBJ> addCellWithModel(const QVariant& model, UIDynamicCellOBJ::Builder builder,
                                                       UIDynamicCellOBJ::Selector selector);
    // The same, placing the row first in the last section.
    std::shared_ptr<UIDynamicCellOBJ> insertCellWithModel(const QVariant& model, UIDynamicCellOBJ::Builder builder,
                                                          UIDynamicCellOBJ::Selector selector);
    std::shared_ptr<UIDynamicCellOBJ> last_cell() const;

    // Rows showing a view that the caller keeps across reloads (a block or a bar with state of
    // its own). The view waits in a hidden parking of this table and goes with the table; a
    // row built from it, to be measured or shown, holds it while the row exists and hands it
    // back when the row goes, so no measure, reload or scroll deletes it. A parentless view is
    // parked here; a row of a view that is gone is empty.
    std::shared_ptr<UIDynamicHeaderOBJ> addHeaderWithKeptView(QWidget* view);
    std::shared_ptr<UIDynamicCellOBJ> addCellWithKeptView(QWidget* view);
    // The parking, to make a kept view in.
    QWidget* keptViews() const { return parking_; }

    // Titled header of the static table builder, and a plain spacer of the height and colour.
    std::shared_ptr<UIDynamicHeaderOBJ> addHeaderViewWithTitle(const QString& title);
    std::shared_ptr<UIDynamicHeaderOBJ> addHeaderViewWithSpace(double height, const QColor& color);

    void reloadData();
    void reloadDataWithScroll(int scrollType, bool animated);
    void scrollToCellOBJ(const std::shared_ptr<UIDynamicCellOBJ>& cell, platform::TableView::ScrollPosition position,
                         bool animated);
    void scrollToHeaderOBJ(const std::shared_ptr<UIDynamicHeaderOBJ>& header,
                           platform::TableView::ScrollPosition position, bool animated);

    // Data source and delegate of the inner table.
    int numberOfSections(platform::TableView*) override { return int(tableItems_.size()); }
    int numberOfRows(platform::TableView*, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    qreal heightForFooter(platform::TableView*, int) override { return kEmptyHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView* sv) override;
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView* sv) override;

    static constexpr qreal kEmptyHeight = 0.01;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    UIDynamicCellOBJ* row(const platform::IndexPath& ip) const;
    // The cell built last to measure `record`, handed to the table if it asks for that row
    // before the pass is over; otherwise deleted then, or when another row is measured.
    void keepMeasured(const platform::IndexPath& ip, platform::TableViewCell* cell);
    platform::TableViewCell* takeMeasured(UIDynamicCellOBJ* record);
    void dropMeasured();
    void updateRemindView();
    void placeRemindView(double offsetY);

    UITableViewEx* tableView_;
    QWidget* parking_;
    QList<std::shared_ptr<UIDynamicHeaderOBJ>> tableItems_;
    UIDynamicTableViewDelegage* delegate_ = nullptr;
    QPointer<QWidget> remindView_;
    std::weak_ptr<UIDynamicCellOBJ> measuredRecord_;
    QPointer<platform::TableViewCell> measured_;
    bool measuredDropQueued_ = false;
};
