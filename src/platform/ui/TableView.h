#pragma once
// A list of rows in sections, with section headers and footers, a table header and footer,
// variable row heights and widgets only for what is on screen.
//
// The data source answers counts and makes cells; the delegate answers heights and header
// and footer views and hears selection. A screen usually is both:
//
//   class Screen : public ViewController, TableViewDataSource, TableViewDelegate { ... };
//   table->setDataSource(this); table->setDelegate(this);
//   TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) override {
//       auto* cell = tv->dequeueReusableCell("row");
//       if (!cell) cell = new TableViewCell(TableViewCell::Style::Default, "row");
//       cell->textLabel()->setText(items[ip.row]);
//       return cell;
//   }
//
// Cost. A delegate that leaves heightForRow alone gives every row the table's rowHeight(): a
// reload then asks nothing per row, and positions come from multiplication and division, so a
// table of 100,000 such rows loads as fast as one of 100. A delegate that answers heightForRow
// is asked every row's height once at reload (as the phone's table does without estimates);
// positions then come from per-section running totals (binary search). Either way scrolling
// and layout only touch the rows on screen, cells are reused by identifier, and the number of
// cell widgets stays bounded by the rows that fit on screen. Row and section updates ask only
// the new or reloaded rows for heights.
//
// Heights are in points and may be fractional; a header or footer lower than one point
// (the app's 0.01) takes no space that shows and gets no view.
//
// Header and footer views returned by the delegate are owned by the table: it keeps each
// while its section is on screen and deletes it after it scrolls away or on reload, unless
// the delegate hands back the same view again. Delegates that keep a view should hold it in a
// QPointer.
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <map>
#include <optional>
#include <vector>

#include "ScrollView.h"

namespace platform {

class TableView;
class TableViewCell;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend bool operator==(const IndexPath& a, const IndexPath& b) = default;
    friend auto operator<=>(const IndexPath& a, const IndexPath& b) = default;
};
inline size_t qHash(const IndexPath& ip, size_t seed = 0) { return ::qHash((qint64(ip.section) << 32) | quint32(ip.row), seed); }

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView* tv) { return 1; }
    virtual int numberOfRows(TableView* tv, int section) = 0;
    // A cell for the row: dequeued or new. The table owns it from then on.
    virtual TableViewCell* cellForRow(TableView* tv, const IndexPath& ip) = 0;
    // Texts for the default header and footer views (used when the delegate gives no view).
    virtual QString titleForHeader(TableView* tv, int section) { return {}; }
    virtual QString titleForFooter(TableView* tv, int section) { return {}; }
    // Swipe-to-delete: rows that answer true can be swiped left (or deleted from the context
    // menu); the delete button calls commitDelete, which removes the row from the data and
    // calls TableView::deleteRows.
    virtual bool canEditRow(TableView* tv, const IndexPath& ip) { return false; }
    virtual void commitDelete(TableView* tv, const IndexPath& ip) {}
    // The letters down the right edge; a tap scrolls to the section answered for a title.
    virtual QStringList sectionIndexTitles(TableView* tv) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView* tv, const QString& title, int index) { return index; }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Defaults: the table's rowHeight(), sectionHeaderHeight(), sectionFooterHeight() (22 for a
    // plain table's titled header). A delegate whose rows are all rowHeight() high leaves
    // heightForRow alone (an override answers every row itself, never through this default):
    // the table then knows from the first row that it need not ask the others.
    virtual qreal heightForRow(TableView* tv, const IndexPath& ip);
    virtual qreal heightForHeader(TableView* tv, int section);
    virtual qreal heightForFooter(TableView* tv, int section);
    virtual QWidget* viewForHeader(TableView* tv, int section) { return nullptr; }
    virtual QWidget* viewForFooter(TableView* tv, int section) { return nullptr; }
    virtual void willDisplayCell(TableView* tv, TableViewCell* cell, const IndexPath& ip) {}
    // false keeps a tap from highlighting and selecting the row.
    virtual bool shouldSelectRow(TableView* tv, const IndexPath& ip) { return true; }
    virtual void didSelectRow(TableView* tv, const IndexPath& ip) {}
    // A selection the user removed (by selecting another row, or a second tap with multiple
    // selection); not sent for deselectRow().
    virtual void didDeselectRow(TableView* tv, const IndexPath& ip) {}
    virtual QString titleForDeleteConfirmation(TableView* tv, const IndexPath& ip);
};

class TableView : public ScrollView {
    Q_OBJECT
    friend class TableViewDelegate;

public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    // Accepted for the platform's signatures; updates are applied at once.
    enum class RowAnimation { None, Automatic, Fade, Top, Bottom, Left, Right };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return style_; }
    void setDataSource(TableViewDataSource* ds) { dataSource_ = ds; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* d);
    TableViewDelegate* delegate() const { return delegate_; }

    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal h) { rowHeight_ = h; }
    qreal sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(qreal h) { headerHeight_ = h; }
    qreal sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(qreal h) { footerHeight_ = h; }

    void setSeparatorStyle(SeparatorStyle s);
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorColor(const QColor& c);
    QColor separatorColor() const { return separatorColor_; }
    void setSectionIndexColor(const QColor& c);

    // Placed above the first section / below the last, at their own heights (owned).
    void setTableHeaderView(QWidget* w);
    QWidget* tableHeaderView() const { return tableHeader_; }
    void setTableFooterView(QWidget* w);
    QWidget* tableFooterView() const { return tableFooter_; }

    // Asks the data source and delegate everything again.
    virtual void reloadData();
    void reloadRows(const QList<IndexPath>& rows, RowAnimation a = RowAnimation::Automatic);
    // The data source must already answer the new counts; when it does not, the table warns
    // and reloads everything instead.
    void insertRows(const QList<IndexPath>& rows, RowAnimation a = RowAnimation::Automatic);
    void deleteRows(const QList<IndexPath>& rows, RowAnimation a = RowAnimation::Automatic);
    void insertSections(const QList<int>& sections, RowAnimation a = RowAnimation::Automatic);
    void deleteSections(const QList<int>& sections, RowAnimation a = RowAnimation::Automatic);
    void reloadSections(const QList<int>& sections, RowAnimation a = RowAnimation::Automatic);

    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRows(int section) const;
    // Content coordinates.
    QRectF rectForRow(const IndexPath& ip) const;
    QRectF rectForSection(int section) const;
    QRectF rectForHeader(int section) const;
    QRectF rectForFooter(int section) const;
    std::optional<IndexPath> indexPathForRowAt(const QPointF& contentPoint) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // The cell of a row on screen; nullptr otherwise.
    TableViewCell* cellForRow(const IndexPath& ip) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    QWidget* headerView(int section) const;

    void scrollToRow(const IndexPath& ip, ScrollPosition pos, bool animated);

    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    void setAllowsMultipleSelection(bool on) { allowsMultiple_ = on; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    QList<IndexPath> indexPathsForSelectedRows() const;
    void selectRow(const IndexPath& ip, bool animated, ScrollPosition pos = ScrollPosition::None);
    void deselectRow(const IndexPath& ip, bool animated);

    // The row swiped open, if any; closes it.
    std::optional<IndexPath> swipedRow() const { return swiped_; }
    void closeSwipedRow();

    // Counts for tests and measurements: cell widgets alive (on screen plus waiting for reuse).
    int cellWidgetCount() const;

protected:
    void layoutContent() override;
    void touchesCancelled() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

    bool mayTrack(const QPoint& globalPos) override;
    bool shouldTakeDrag(const QPoint& delta) override;
    void dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) override;
    void dragMoved(const QPoint& globalPos) override;
    void dragEnded(const QPoint& globalPos) override;

private:
    // A section's geometry. Its rows are either all one height (`uniform`: no per-row storage,
    // positions by multiplication and division) or of their own heights with running totals.
    struct Section {
        qreal top = 0;     // content y of the header's top
        qreal header = 0;  // heights
        qreal footer = 0;
        int count = 0;
        std::optional<qreal> uniform;
        std::vector<qreal> heights;
        std::vector<qreal> ends;  // ends[i] = sum of heights[0..i]
        qreal rowHeight(int i) const { return uniform ? *uniform : heights[size_t(i)]; }
        // The row's top below the section's header.
        qreal rowTop(int i) const { return uniform ? i * *uniform : (i ? ends[size_t(i - 1)] : 0); }
        qreal rows() const { return uniform ? count * *uniform : (ends.empty() ? 0 : ends.back()); }
        qreal height() const { return header + rows() + footer; }
        // The first row that ends below `local` (a y below the header); count when none does.
        int rowEndingBelow(qreal local) const;
        void setRowHeight(int i, qreal h);
        void insertRow(int i, qreal h);
        void eraseRow(int i);
        void recompute(size_t from = 0);

    private:
        void keepHeightsPerRow();
    };
    // A row's height as the delegate answers it (the table's rowHeight() without one), and
    // whether that came from the delegate's default.
    qreal askRowHeight(const IndexPath& ip, bool* byDefault = nullptr);
    Section measureSection(int s, bool rows);
    void layoutSectionTops(size_t from = 0);
    void updateContentSize();
    void recycleAll();
    void enqueue(TableViewCell* cell);
    QWidget* makeTitleView(const QString& title, bool header) const;
    QWidget* supplementary(int section, bool header);
    void dropSupplementary(bool all);
    bool validateCounts();
    void shiftSelection(std::function<std::optional<IndexPath>(const IndexPath&)> map);
    int toView(qreal contentY) const;
    class SectionIndexBar;

    Style style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    qreal rowHeight_ = 44;
    qreal headerHeight_;
    qreal footerHeight_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    QColor separatorColor_{200, 199, 204};
    std::vector<Section> sections_;
    QPointer<QWidget> tableHeader_, tableFooter_;
    QHash<IndexPath, TableViewCell*> visible_;
    QHash<QString, std::vector<TableViewCell*>> pool_;
    // Header and footer views by section (key: section * 2 + (footer ? 1 : 0)).
    std::map<int, QPointer<QWidget>> supplementary_;
    QList<QPointer<QWidget>> staleSupplementary_;
    QList<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultiple_ = false;
    std::optional<IndexPath> pressed_;
    std::optional<IndexPath> swiped_;
    std::optional<IndexPath> swiping_;
    int swipeStartOffset_ = 0;
    QPoint swipePress_;
    bool loaded_ = false;
    bool inLayout_ = false;
    bool defaultRowHeightAnswered_ = false;  // set by TableViewDelegate::heightForRow
    SectionIndexBar* indexBar_ = nullptr;
};

}  // namespace platform
