#pragma once
// Tables whose rows are all known when the screen is built: a list of section records, each
// with a ready header view and ready cells, each of which may carry a block run on a tap.
// Nothing is recycled: the table shows the very cell stored in a row record, and a row's
// height is that cell's frame height, read every time the table asks.
//
// Ownership. Records own their header views and cells (the table never deletes them, also
// when they scroll away); a view goes when its record goes. Empty or hidden headers and all
// footers are 0.01 points high.
//
//   auto* list = new UIStaticTableView(frame, platform::TableView::Style::Grouped);
//   list->addStaticHeader(UIStaticTableView::newHeaderViewWithTitle("账号"), nullptr);
//   list->addStaticCell(SNTableViewCell::newCellWithTitle("昵称", name, 44),
//                       [](StaticCellOBJ*, QObject*) { editName(); });
//   list->tableView()->reloadData();
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "ui/TableView.h"
#include "ui/TableViewCell.h"

class QLabel;
class UITableViewEx;
class StaticHeaderOBJ;

// One row: the cell to show and its selection block (called with the record and the owner:
// the UIStaticTableView, or the screen that builds the table).
class StaticCellOBJ {
public:
    using Callback = std::function<void(StaticCellOBJ*, QObject* owner)>;
    ~StaticCellOBJ();

    static std::shared_ptr<StaticCellOBJ> staticCell(platform::TableViewCell* cell, Callback cb);

    platform::TableViewCell* cellView() const { return cellView_; }
    void setCellView(platform::TableViewCell* cell);
    Callback callback() const { return callback_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }

private:
    QPointer<platform::TableViewCell> cellView_;
    Callback callback_;
};

// One section: its header view, its tap block and its rows.
class StaticHeaderOBJ {
public:
    using Callback = std::function<void(StaticHeaderOBJ*, QObject* owner)>;
    ~StaticHeaderOBJ();

    static std::shared_ptr<StaticHeaderOBJ> staticHeader(QWidget* headerView, Callback cb);

    QWidget* headerView() const { return headerView_; }
    void setHeaderView(QWidget* view);
    Callback callback() const { return callback_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    QList<std::shared_ptr<StaticCellOBJ>>& cells() { return cells_; }
    const QList<std::shared_ptr<StaticCellOBJ>>& cells() const { return cells_; }
    // When set and the section has no rows, its header is hidden (0.01 high, an empty view).
    bool hiddenWhenEmptyCell() const { return hiddenWhenEmptyCell_; }
    void setHiddenWhenEmptyCell(bool on) { hiddenWhenEmptyCell_ = on; }

    void addStaticCell(std::shared_ptr<StaticCellOBJ> cell) {
        if (cell) cells_.append(std::move(cell));
    }

private:
    QPointer<QWidget> headerView_;
    Callback callback_;
    QList<std::shared_ptr<StaticCellOBJ>> cells_;
    bool hiddenWhenEmptyCell_ = false;
};

using StaticSectionList = QList<std::shared_ptr<StaticHeaderOBJ>>;

// The rules shared by every owner of static sections (the view below and the static table
// screen base): adding records, and the table's questions answered from them.
class StaticTableBuilder {
public:
    StaticTableBuilder(StaticSectionList& items, QObject* owner) : items_(items), owner_(owner) {}

    // No header view: nothing is added, the answer is null. A tap block puts a tap recogniser
    // on the header view that calls the block with the record and the owner.
    std::shared_ptr<StaticHeaderOBJ> addStaticHeader(QWidget* headerView, StaticHeaderOBJ::Callback selected);
    // No cell: nothing is added. A first cell of an empty table opens a section with a
    // 0.01-high header; cells go to the last section.
    std::shared_ptr<StaticCellOBJ> addStaticCell(platform::TableViewCell* cell, StaticCellOBJ::Callback selected);

    int numberOfSections() const { return int(items_.size()); }
    int numberOfRows(int section) const;
    qreal heightForHeader(int section) const;
    QWidget* viewForHeader(int section) const;
    static qreal heightForFooter() { return kEmptyHeight; }
    qreal heightForRow(const platform::IndexPath& ip) const;
    // Also lets go of cells the table put aside for reuse: nothing here reuses cells, so a
    // cell with a reuse identifier whose record is gone would otherwise stay in the table.
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip);
    // Deselects with animation, then runs the row's block.
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) const;

    static constexpr qreal kEmptyHeight = 0.01;

private:
    StaticCellOBJ* row(const platform::IndexPath& ip) const;
    bool isHidden(const StaticHeaderOBJ& h) const { return h.hiddenWhenEmptyCell() && h.cells().isEmpty(); }

    StaticSectionList& items_;
    QObject* owner_;
    QSet<QString> reuseIdentifiers_;
};

// The standard titled section header.
class UITableHeaderView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QLabel* titleLbl() const { return titleLbl_; }
    void setTitleLbl(QLabel* l) { titleLbl_ = l; }

private:
    QLabel* titleLbl_ = nullptr;
};

class UIStaticTableView : public QWidget, public platform::TableViewDataSource, public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit UIStaticTableView(platform::TableView::Style style, QWidget* parent = nullptr)
        : UIStaticTableView(QRectF(), style, parent) {}
    UIStaticTableView(const QRectF& frame, platform::TableView::Style style, QWidget* parent = nullptr);
    explicit UIStaticTableView(const QRectF& frame) : UIStaticTableView(frame, platform::TableView::Style::Plain) {}
    ~UIStaticTableView() override;

    UITableViewEx* tableView() const { return tableView_; }
    // Mutable in place: empty it to rebuild.
    StaticSectionList& tableItems() { return tableItems_; }

    std::shared_ptr<StaticHeaderOBJ> addStaticHeader(QWidget* headerView, StaticHeaderOBJ::Callback selected) {
        return builder_.addStaticHeader(headerView, std::move(selected));
    }
    std::shared_ptr<StaticHeaderOBJ> addStaticHeaderWithBlock(const std::function<QWidget*(QObject* owner)>& make,
                                                              StaticHeaderOBJ::Callback selected) {
        return addStaticHeader(make(this), std::move(selected));
    }
    // A section whose header is a plain view as wide as this view, of the height, filled with
    // the colour when it is valid.
    std::shared_ptr<StaticHeaderOBJ> addStaticSpaceHeaderWithSpace(double height, const QColor& color);
    std::shared_ptr<StaticCellOBJ> addStaticCell(platform::TableViewCell* cell, StaticCellOBJ::Callback selected) {
        return builder_.addStaticCell(cell, std::move(selected));
    }
    std::shared_ptr<StaticCellOBJ> addStaticCellWithBlock(
        const std::function<platform::TableViewCell*(QObject* owner)>& make, StaticCellOBJ::Callback selected) {
        return addStaticCell(make(this), std::move(selected));
    }

    // A header of the application frame's width, at least 30 high, with the title wrapped
    // within the width less 30 in the skin's header colours.
    static UITableHeaderView* newHeaderViewWithTitle(const QString& title);

    // Data source and delegate of the inner table.
    int numberOfSections(platform::TableView*) override { return builder_.numberOfSections(); }
    int numberOfRows(platform::TableView*, int section) override { return builder_.numberOfRows(section); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override {
        return builder_.cellForRow(tv, ip);
    }
    qreal heightForRow(platform::TableView*, const platform::IndexPath& ip) override { return builder_.heightForRow(ip); }
    qreal heightForHeader(platform::TableView*, int section) override { return builder_.heightForHeader(section); }
    QWidget* viewForHeader(platform::TableView*, int section) override { return builder_.viewForHeader(section); }
    qreal heightForFooter(platform::TableView*, int) override { return StaticTableBuilder::heightForFooter(); }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override { builder_.didSelectRow(tv, ip); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    UITableViewEx* tableView_;
    StaticSectionList tableItems_;
    StaticTableBuilder builder_{tableItems_, this};
};

// Views that a record owns: the table may hide them and ask for their deletion when they
// scroll away or on a reload, but they stay until their record lets them go.
namespace PNRecordOwnedView {
void keep(QWidget* view);
// Ends the keeping and deletes the view once no table is showing it.
void release(QWidget* view);
}  // namespace PNRecordOwnedView
