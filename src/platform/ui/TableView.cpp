/*
 * Shows sections of rows while keeping placed widgets only for what is on screen. Reloads and
 * edits ask the data source and delegate for counts and heights and store them in sections_;
 * layoutSectionTops() stacks the sections, updateContentSize() hands the total to ScrollView, and
 * layoutContent() places widgets for the current offset. Cells that leave the screen wait in pool_
 * until dequeueReusableCell() hands them out again. The data source must already hold the new rows
 * when an edit method is called, since validateCounts() compares both sides and reloads everything
 * on a mismatch. A drag becomes either a scroll or a swipe that uncovers the delete button,
 * decided in shouldTakeDrag().
 */
#include "TableView.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>

#include "Button.h"
#include "Control.h"
#include "TableViewCell.h"
#include "foundation/Alive.h"
#include "foundation/Guard.h"

Q_LOGGING_CATEGORY(lcTable, "pellion.ui.table")

namespace platform {

namespace {
constexpr qreal kMinShownHeight = 1.0;  // lower headers, footers and rows get no widget
constexpr int kIndexBarWidth = 16;
}  // namespace

// ================================================================ delegate defaults

qreal TableViewDelegate::heightForRow(TableView* tv, const IndexPath&) {
    // Tells askRowHeight() that the answer is the common default, which lets measureSection() ask
    // for row 0 only and apply its height to the whole section.
    tv->defaultRowHeightAnswered_ = true;
    return tv->rowHeight();
}

// A positive sectionHeaderHeight() wins. Otherwise a title earns a default height, and a section
// without one stays too low to get a header widget.
qreal TableViewDelegate::heightForHeader(TableView* tv, int section) {
    const qreal h = tv->sectionHeaderHeight();
    if (h <= 0 && tv->dataSource() && !tv->dataSource()->titleForHeader(tv, section).isEmpty())
        return tv->style() == TableView::Style::Plain ? 22 : 38;
    return h;
}

qreal TableViewDelegate::heightForFooter(TableView* tv, int section) {
    const qreal h = tv->sectionFooterHeight();
    if (h <= 0 && tv->dataSource() && !tv->dataSource()->titleForFooter(tv, section).isEmpty()) return 30;
    return h;
}

QString TableViewDelegate::titleForDeleteConfirmation(TableView*, const IndexPath&) {
    return QStringLiteral("删除");
}

// ================================================================ section index bar

class TableView::SectionIndexBar : public QWidget {
public:
    explicit SectionIndexBar(TableView* tv) : QWidget(tv), table_(tv) {}
    QStringList titles;
    QColor color{0, 122, 255};

    // The titles are centred vertically, and points above or below them count as the first or last
    // one. With 26 titles in a height of 520, a line is 16 high and the block starts at 52, so y
    // 100 gives (100 - 52) / 16 = 3.
    int indexAt(int y) const {
        if (titles.isEmpty()) return -1;
        const int lineH = lineHeight();
        const int top = (height() - lineH * int(titles.size())) / 2;
        return std::clamp((y - top) / lineH, 0, int(titles.size()) - 1);
    }

protected:
    // At most 16, shrinking when the titles do not fit: 26 titles in 200 get 7 each. It never
    // falls below 1, because indexAt() divides by it.
    int lineHeight() const { return std::max(1, std::min(16, height() / std::max<int>(1, int(titles.size())))); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(color);
        const int lineH = lineHeight();
        const int top = (height() - lineH * int(titles.size())) / 2;
        for (int i = 0; i < titles.size(); ++i) p.drawText(QRect(0, top + i * lineH, width(), lineH), Qt::AlignCenter, titles[i]);
    }
    void mousePressEvent(QMouseEvent* e) override { jump(e->position().toPoint().y()); }
    // Without mouse tracking, moves arrive only while a button is held, so sliding along the bar
    // keeps jumping.
    void mouseMoveEvent(QMouseEvent* e) override { jump(e->position().toPoint().y()); }

private:
    // The data source maps the title to a section, and an answer outside the table is ignored. The
    // offset is clamped here because setContentOffset() takes any value, and it is not animated so
    // that the table keeps up with the pointer.
    void jump(int y) {
        const int i = indexAt(y);
        if (i < 0 || !table_->dataSource()) return;
        const int s = table_->dataSource()->sectionForSectionIndexTitle(table_, titles[i], i);
        if (s < 0 || s >= table_->numberOfSections()) return;
        const QRectF r = table_->rectForSection(s);
        const QPointF mn = table_->minimumContentOffset(), mx = table_->maximumContentOffset();
        table_->setContentOffset(QPointF(table_->contentOffset().x(), std::clamp(r.top() - table_->contentInset().top(), mn.y(), mx.y())), false);
    }
    TableView* table_;
};

// ================================================================ sections

void TableView::Section::recompute(size_t from) {
    // Rebuilds the running sums of row bottoms from row `from` on; the sums before it must still
    // be right. Heights 44, 60, 44 give ends 44, 104, 148; when row 1 becomes 50, the sum restarts
    // from 44 and gives 94 and 138. A uniform section stores no sums.
    if (uniform) return;
    ends.resize(heights.size());
    qreal acc = from == 0 ? 0 : ends[from - 1];
    for (size_t i = from; i < heights.size(); ++i) {
        acc += heights[i];
        ends[i] = acc;
    }
}

// Returns the first row whose bottom lies strictly below `local`, or the row count when there is
// none. With ends 44, 104, 148, a point at 44 gives row 1 and one at 148 gives 3. Both branches
// must agree on this, since layout and hit testing rely on it.
int TableView::Section::rowEndingBelow(qreal local) const {
    if (!uniform) return int(std::distance(ends.begin(), std::upper_bound(ends.begin(), ends.end(), local)));
    const qreal h = *uniform;
    if (local < 0) return 0;
    // Rows without height never end below a point at or after the start; returning here also
    // avoids dividing by zero.
    if (h <= 0) return count;
    // Row i ends at (i + 1) * h; the division's guess is checked against that product, so that
    // a point on a row's top edge belongs to that row, as rowTop() places it.
    qreal guess = std::floor(local / h);
    // Compared while still a floating-point number, because a huge quotient would not fit into an
    // int.
    if (guess >= count) return count;
    int i = int(guess);
    while (i > 0 && i * h > local) --i;
    while (i < count && (i + 1) * h <= local) ++i;
    return i;
}

void TableView::Section::keepHeightsPerRow() {
    if (!uniform) return;
    heights.assign(size_t(count), *uniform);
    // Must come before recompute(), which does nothing while the section is uniform.
    uniform.reset();
    recompute();
}

// Setting the height that all rows already share keeps the compact form; any other value first
// spreads it into one entry per row.
void TableView::Section::setRowHeight(int i, qreal h) {
    if (uniform && h == *uniform) return;
    keepHeightsPerRow();
    heights[size_t(i)] = h;
    recompute(size_t(i));
}

void TableView::Section::insertRow(int i, qreal h) {
    // Has to run before ++count, since it writes one entry for each row already there. Inserting a
    // 60 at row 1 into three rows of 44 gives 44, 60, 44, 44.
    if (uniform && h != *uniform) keepHeightsPerRow();
    ++count;
    if (uniform) return;
    heights.insert(heights.begin() + i, h);
    recompute(size_t(i));
}

// A uniform section only needs its count lowered; otherwise the sums are rebuilt from the gap on.
void TableView::Section::eraseRow(int i) {
    --count;
    if (uniform) return;
    heights.erase(heights.begin() + i);
    recompute(size_t(i));
}

TableView::TableView(Style style, QWidget* parent) : ScrollView(parent), style_(style) {
    headerHeight_ = style == Style::Grouped ? 10 : 0;
    footerHeight_ = style == Style::Grouped ? 10 : 0;
    setBackgroundColor(style == Style::Grouped ? QColor(239, 239, 244) : QColor(Qt::white));
    setAlwaysBounceVertical(true);
    // Created once and kept hidden until titles arrive; reloadData() uses it without checking for
    // null.
    indexBar_ = new SectionIndexBar(this);
    indexBar_->hide();
}

TableView::~TableView() = default;

// The table keeps its own pointer for row questions, and the base class keeps one for scroll
// events; both must name the same object. Heights already measured stay until the next reload.
void TableView::setDelegate(TableViewDelegate* d) {
    delegate_ = d;
    ScrollView::setDelegate(d);
}

void TableView::setSeparatorStyle(SeparatorStyle s) {
    separatorStyle_ = s;
    if (loaded_) {
        // layoutContent() sets separators only on cells it has just placed, so the visible ones
        // must go through the pool to pick up the new style.
        recycleAll();
        layoutContent();
    }
}

void TableView::setSeparatorColor(const QColor& c) {
    separatorColor_ = c;
    for (TableViewCell* cell : std::as_const(visible_)) cell->setSeparator(separatorStyle_ == SeparatorStyle::SingleLine, c, false);
    // Placing the cells again lets layoutContent() decide the separator of each section's last
    // row, which the loop above does not work out.
    if (loaded_) {
        recycleAll();
        layoutContent();
    }
}

void TableView::setSectionIndexColor(const QColor& c) {
    indexBar_->color = c;
    indexBar_->update();
}

// The table takes over the widget and deletes the one it replaces. Its current height is used as
// it stands, and since the sections start below it, their tops are stacked again.
void TableView::setTableHeaderView(QWidget* w) {
    if (tableHeader_ && tableHeader_ != w) tableHeader_->deleteLater();
    tableHeader_ = w;
    if (w) {
        w->setParent(this);
        w->show();
    }
    if (loaded_) {
        layoutSectionTops();
        updateContentSize();
    }
}

void TableView::setTableFooterView(QWidget* w) {
    if (tableFooter_ && tableFooter_ != w) tableFooter_->deleteLater();
    tableFooter_ = w;
    if (w) {
        w->setParent(this);
        w->show();
    }
    // The footer comes after the last section, so no section moves and only the total changes.
    if (loaded_) updateContentSize();
}

// Answers from the last measurement, not from the data source, and gives 0 for an unknown section.
int TableView::numberOfRows(int section) const {
    return section >= 0 && section < int(sections_.size()) ? sections_[section].count : 0;
}

// Reports through byDefault whether the height is the common one. The flag starts out true without
// a delegate; with one, only the base heightForRow() raises it. Negative heights become 0, so row
// bottoms never run backwards.
qreal TableView::askRowHeight(const IndexPath& ip, bool* byDefault) {
    defaultRowHeightAnswered_ = !delegate_;
    const qreal h = std::max<qreal>(0, delegate_ ? delegate_->heightForRow(this, ip) : rowHeight_);
    if (byDefault) *byDefault = defaultRowHeightAnswered_;
    return h;
}

// Builds a section whose top is still unset; layoutSectionTops() fills that in. When row 0 gets
// the default height, 10000 rows cost one question and one stored number. An empty section has no
// row to ask about and stays non-uniform.
TableView::Section TableView::measureSection(int s, bool rows) {
    Section sec;
    sec.header = delegate_ ? delegate_->heightForHeader(this, s) : headerHeight_;
    sec.footer = delegate_ ? delegate_->heightForFooter(this, s) : footerHeight_;
    if (rows && dataSource_) {
        const int n = std::max(0, dataSource_->numberOfRows(this, s));
        sec.count = n;
        if (n == 0) return sec;
        bool byDefault = false;
        const qreal first = askRowHeight({s, 0}, &byDefault);
        if (byDefault) {
            sec.uniform = first;
            return sec;
        }
        sec.heights.resize(size_t(n));
        sec.heights[0] = first;
        // delegate_ is not null here, because without a delegate row 0 counts as default and the
        // method has returned.
        for (int i = 1; i < n; ++i) sec.heights[size_t(i)] = std::max<qreal>(0, delegate_->heightForRow(this, {s, i}));
        sec.recompute();
    }
    return sec;
}

// Stacks the sections from `from` on, trusting the top and height of the one before it. With 0, or
// a value beyond the end, it starts again below the table header.
void TableView::layoutSectionTops(size_t from) {
    qreal y = tableHeader_ ? tableHeader_->height() : 0;
    if (from > 0 && from <= sections_.size()) y = sections_[from - 1].top + sections_[from - 1].height();
    else from = 0;
    for (size_t s = from; s < sections_.size(); ++s) {
        sections_[s].top = y;
        y += sections_[s].height();
    }
}

// Needs current section tops, since the height is read off the last section. Without sections, the
// table footer follows the table header directly.
void TableView::updateContentSize() {
    qreal h = tableHeader_ ? tableHeader_->height() : 0;
    if (!sections_.empty()) h = sections_.back().top + sections_.back().height();
    if (tableFooter_) h += tableFooter_->height();
    setContentSize(QSizeF(width(), h));
}

void TableView::reloadData() {
    // Set first, because layoutContent() starts a reload whenever it finds the table not loaded,
    // and the calls below can lead there.
    loaded_ = true;
    recycleAll();
    // The old header and footer views are only set aside. Those the delegate hands out again
    // during layoutContent() are rescued by supplementary(), and the rest are deleted at the end.
    dropSupplementary(true);
    sections_.clear();
    selected_.clear();
    swiped_.reset();
    pressed_.reset();
    if (dataSource_) {
        const int n = std::max(0, dataSource_->numberOfSections(this));
        sections_.reserve(n);
        for (int s = 0; s < n; ++s) sections_.push_back(measureSection(s, true));
        indexBar_->titles = dataSource_->sectionIndexTitles(this);
    } else {
        indexBar_->titles.clear();
    }
    indexBar_->setVisible(!indexBar_->titles.isEmpty());
    indexBar_->update();
    layoutSectionTops();
    updateContentSize();
    layoutContent();
    for (auto& v : staleSupplementary_)
        if (v) v->deleteLater();
    staleSupplementary_.clear();
}

// Returns true when the edited sections_ agree with the data source. On a mismatch the full reload
// has already happened by the time it returns false, so callers must stop there and not apply
// their own changes on top.
bool TableView::validateCounts() {
    if (!dataSource_) return false;
    const int n = dataSource_->numberOfSections(this);
    bool ok = n == int(sections_.size());
    for (int s = 0; ok && s < n; ++s) ok = dataSource_->numberOfRows(this, s) == sections_[s].count;
    if (!ok) {
        qCWarning(lcTable) << "row or section update does not match the data source's counts; reloading everything";
        reloadData();
    }
    return ok;
}

// Renumbers the selection after an edit; a path mapped to nothing is dropped. The open swipe and
// the pressed row are forgotten, as their paths may now name other rows.
void TableView::shiftSelection(std::function<std::optional<IndexPath>(const IndexPath&)> map) {
    QList<IndexPath> next;
    for (const IndexPath& ip : std::as_const(selected_))
        if (auto m = map(ip)) next << *m;
    selected_ = next;
    swiped_.reset();
    pressed_.reset();
}

// Only the cells of the listed rows are given up, so layoutContent() asks for these again and
// leaves the other cells in place. Paths that do not exist are skipped, and the selection is kept.
void TableView::reloadRows(const QList<IndexPath>& rows, RowAnimation) {
    if (!loaded_) return;
    size_t minSection = sections_.size();
    for (const IndexPath& ip : rows) {
        if (ip.section < 0 || ip.section >= int(sections_.size()) || ip.row < 0 || ip.row >= numberOfRows(ip.section)) continue;
        sections_[ip.section].setRowHeight(ip.row, askRowHeight(ip));
        minSection = std::min(minSection, size_t(ip.section));
        if (TableViewCell* c = visible_.take(ip)) enqueue(c);
    }
    if (minSection < sections_.size()) layoutSectionTops(minSection);
    if (!validateCounts()) return;
    updateContentSize();
    layoutContent();
}

void TableView::insertRows(const QList<IndexPath>& rows, RowAnimation) {
    if (!loaded_) return;
    QList<IndexPath> sorted = rows;
    // Paths name positions after the update, so they are inserted in ascending order: rows 2 and 3
    // added to a section of two work because row 2 exists by the time row 3 is appended.
    std::sort(sorted.begin(), sorted.end());
    size_t minSection = sections_.size();
    for (const IndexPath& ip : sorted) {
        if (ip.section < 0 || ip.section >= int(sections_.size()) || ip.row < 0 || ip.row > numberOfRows(ip.section)) {
            qCWarning(lcTable) << "insert at a row that does not exist:" << ip.section << ip.row;
            reloadData();
            return;
        }
        Section& sec = sections_[ip.section];
        bool byDefault = false;
        const qreal h = askRowHeight(ip, &byDefault);
        // An empty section learns here what a reload learns from its first row.
        if (sec.count == 0 && byDefault) sec.uniform = h;
        sec.insertRow(ip.row, h);
        minSection = std::min(minSection, size_t(ip.section));
    }
    if (minSection < sections_.size()) layoutSectionTops(minSection);
    if (!validateCounts()) return;
    shiftSelection([&](const IndexPath& sel) -> std::optional<IndexPath> {
        IndexPath out = sel;
        // Compares with the already shifted row. A selected row 1 with inserts at 1 and 2 moves to
        // 2, then to 3.
        for (const IndexPath& ip : sorted)
            if (ip.section == out.section && ip.row <= out.row) ++out.row;
        return out;
    });
    // visible_ is keyed by path and the paths have moved, so each cell is fetched again under its
    // new one.
    recycleAll();
    updateContentSize();
    layoutContent();
}

void TableView::deleteRows(const QList<IndexPath>& rows, RowAnimation) {
    if (!loaded_) return;
    QList<IndexPath> sorted = rows;
    // Paths name positions before the update. Going from the end keeps the remaining ones valid,
    // and duplicates are removed because a second erase would hit the row that moved up.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    size_t minSection = sections_.size();
    for (const IndexPath& ip : sorted) {
        if (ip.section < 0 || ip.section >= int(sections_.size()) || ip.row < 0 || ip.row >= numberOfRows(ip.section)) {
            qCWarning(lcTable) << "delete of a row that does not exist:" << ip.section << ip.row;
            reloadData();
            return;
        }
        sections_[ip.section].eraseRow(ip.row);
        minSection = std::min(minSection, size_t(ip.section));
    }
    if (minSection < sections_.size()) layoutSectionTops(minSection);
    if (!validateCounts()) return;
    shiftSelection([&](const IndexPath& sel) -> std::optional<IndexPath> {
        IndexPath out = sel;
        for (const IndexPath& ip : sorted) {
            if (ip == sel) return std::nullopt;
            // Compares with the original row, unlike insertRows(): with row 5 selected, deleting 2
            // and 4 lowers it twice, to 3.
            if (ip.section == sel.section && ip.row < sel.row) --out.row;
        }
        return out;
    });
    recycleAll();
    updateContentSize();
    // Deleting near the end may leave the offset past the new end.
    const QPointF mx = maximumContentOffset();
    // applyOffset() is used because a subclass can refuse setContentOffset(). During a drag, the
    // drag stays in charge of the offset.
    if (contentOffset().y() > mx.y() && !isDragging()) applyOffset(QPointF(contentOffset().x(), mx.y()));
    layoutContent();
}

void TableView::insertSections(const QList<int>& sections, RowAnimation) {
    if (!loaded_) return;
    QList<int> sorted = sections;
    // As with rows, indexes are those after the update, and each new section is measured under its
    // final index. An index equal to the current count appends.
    std::sort(sorted.begin(), sorted.end());
    for (int s : sorted) {
        if (s < 0 || s > int(sections_.size())) {
            reloadData();
            return;
        }
        sections_.insert(sections_.begin() + s, measureSection(s, true));
    }
    if (!validateCounts()) return;
    shiftSelection([&](const IndexPath& sel) -> std::optional<IndexPath> {
        IndexPath out = sel;
        for (int s : sorted)
            if (s <= out.section) ++out.section;
        return out;
    });
    layoutSectionTops();
    recycleAll();
    // Header and footer keys contain the section index, so after a shift they would belong to the
    // wrong section.
    dropSupplementary(true);
    updateContentSize();
    layoutContent();
}

void TableView::deleteSections(const QList<int>& sections, RowAnimation) {
    if (!loaded_) return;
    QList<int> sorted = sections;
    // Indexes are those before the update, hence the descending order without duplicates.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int s : sorted) {
        if (s < 0 || s >= int(sections_.size())) {
            reloadData();
            return;
        }
        sections_.erase(sections_.begin() + s);
    }
    if (!validateCounts()) return;
    shiftSelection([&](const IndexPath& sel) -> std::optional<IndexPath> {
        IndexPath out = sel;
        for (int s : sorted) {
            if (s == sel.section) return std::nullopt;
            if (s < sel.section) --out.section;
        }
        return out;
    });
    layoutSectionTops();
    recycleAll();
    dropSupplementary(true);
    updateContentSize();
    const QPointF mx = maximumContentOffset();
    if (contentOffset().y() > mx.y() && !isDragging()) applyOffset(QPointF(contentOffset().x(), mx.y()));
    layoutContent();
}

// Measures the listed sections again in place. Other sections keep their indexes, so their
// selection survives, while the selection in the reloaded ones is dropped because their rows may
// differ.
void TableView::reloadSections(const QList<int>& sections, RowAnimation) {
    if (!loaded_) return;
    for (int s : sections)
        if (s >= 0 && s < int(sections_.size())) sections_[s] = measureSection(s, true);
    if (!validateCounts()) return;
    shiftSelection([&](const IndexPath& sel) -> std::optional<IndexPath> {
        if (sections.contains(sel.section)) return std::nullopt;
        return sel;
    });
    layoutSectionTops();
    recycleAll();
    dropSupplementary(true);
    updateContentSize();
    layoutContent();
}

// ---------------------------------------------------------------- cells

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->empty()) return nullptr;
    TableViewCell* cell = it->back();
    it->pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::enqueue(TableViewCell* cell) {
    cell->hide();
    cell->setHighlighted(false);
    // Nobody could ask for a cell without an identifier by name, so it is deleted instead of
    // pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::recycleAll() {
    for (TableViewCell* c : std::as_const(visible_)) enqueue(c);
    visible_.clear();
}

// Counts the cells on screen and those waiting in the pool.
int TableView::cellWidgetCount() const {
    int n = int(visible_.size());
    for (const auto& p : pool_) n += int(p.size());
    return n;
}

// ---------------------------------------------------------------- geometry

QRectF TableView::rectForRow(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= int(sections_.size())) return {};
    const Section& sec = sections_[ip.section];
    if (ip.row < 0 || ip.row >= sec.count) return {};
    return QRectF(0, sec.top + sec.header + sec.rowTop(ip.row), width(), sec.rowHeight(ip.row));
}

QRectF TableView::rectForSection(int s) const {
    if (s < 0 || s >= int(sections_.size())) return {};
    return QRectF(0, sections_[s].top, width(), sections_[s].height());
}

QRectF TableView::rectForHeader(int s) const {
    if (s < 0 || s >= int(sections_.size())) return {};
    return QRectF(0, sections_[s].top, width(), sections_[s].header);
}

QRectF TableView::rectForFooter(int s) const {
    if (s < 0 || s >= int(sections_.size())) return {};
    const Section& sec = sections_[s];
    return QRectF(0, sec.top + sec.header + sec.rows(), width(), sec.footer);
}

// Finds the last section starting at or above the point, then the row inside it: with tops 0, 200
// and 500, y 250 falls into section 1. Points on a header, a footer or outside the sections give
// nothing.
std::optional<IndexPath> TableView::indexPathForRowAt(const QPointF& p) const {
    if (sections_.empty()) return std::nullopt;
    auto it = std::upper_bound(sections_.begin(), sections_.end(), p.y(),
                               [](qreal y, const Section& s) { return y < s.top; });
    if (it == sections_.begin()) return std::nullopt;
    const int s = int(std::distance(sections_.begin(), it)) - 1;
    const Section& sec = sections_[s];
    const qreal local = p.y() - sec.top - sec.header;
    if (local < 0 || local >= sec.rows()) return std::nullopt;
    const int row = sec.rowEndingBelow(local);
    if (row >= sec.count) return std::nullopt;
    return IndexPath{s, row};
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it)
        if (it.value() == cell) return it.key();
    return std::nullopt;
}

// Gives nullptr for a row that has no cell on screen, even if the row exists.
TableViewCell* TableView::cellForRow(const IndexPath& ip) const { return visible_.value(ip, nullptr); }

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> out;
    for (const IndexPath& ip : indexPathsForVisibleRows()) out << visible_.value(ip);
    return out;
}

// Sorted explicitly, so callers get the rows from top to bottom whatever order visible_ uses.
QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    QList<IndexPath> keys = visible_.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QWidget* TableView::headerView(int section) const {
    // Headers use the even keys, section * 2, and footers the odd ones after them.
    auto it = supplementary_.find(section * 2);
    return it == supplementary_.end() ? nullptr : it->second.data();
}

// Callers round both edges and take the height as their difference, so neighbours share an edge.
// Rows of 44.5 have edges 0, 44.5, 89, rounded to 0, 45, 89, and become 45 and 44 high.
int TableView::toView(qreal y) const { return int(std::lround(y - contentOffset().y())); }

// ---------------------------------------------------------------- layout

QWidget* TableView::makeTitleView(const QString& title, bool header) const {
    auto* w = new QWidget();
    auto* l = new QLabel(title, w);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    QPalette pal = l->palette();
    if (style_ == Style::Plain) {
        // An opaque background is needed because rows scroll underneath a pinned header.
        w->setAutoFillBackground(true);
        QPalette wp = w->palette();
        wp.setColor(QPalette::Window, QColor(247, 247, 247));
        w->setPalette(wp);
        f.setPixelSize(14);
        f.setBold(true);
        pal.setColor(QPalette::WindowText, QColor(51, 51, 51));
    } else {
        f.setPixelSize(13);
        pal.setColor(QPalette::WindowText, QColor(109, 109, 114));
    }
    l->setFont(f);
    l->setPalette(pal);
    // layoutContent() finds the label by this name to give it its margins.
    l->setObjectName(QStringLiteral("title"));
    // In a grouped table, header text sits at the bottom and footer text at the top, so both stay
    // close to the rows they belong to.
    l->setAlignment(Qt::AlignLeft | (style_ == Style::Plain ? Qt::AlignVCenter : (header ? Qt::AlignBottom : Qt::AlignTop)));
    return w;
}

// Returns the view already in the slot, else asks the delegate, else builds one from the data
// source's title; nullptr means the slot stays blank.
QWidget* TableView::supplementary(int section, bool header) {
    const int key = section * 2 + (header ? 0 : 1);
    auto it = supplementary_.find(key);
    if (it != supplementary_.end() && it->second) return it->second;
    QWidget* v = nullptr;
    if (delegate_) v = header ? delegate_->viewForHeader(this, section) : delegate_->viewForFooter(this, section);
    if (!v && dataSource_) {
        const QString t = header ? dataSource_->titleForHeader(this, section) : dataSource_->titleForFooter(this, section);
        if (!t.isEmpty()) v = makeTitleView(t, header);
    }
    if (!v) return nullptr;
    // The view is in use again, so the cleanup at the end of reloadData() must not delete it.
    staleSupplementary_.removeAll(v);
    for (auto& [k, other] : supplementary_)
        if (other == v && k != key) other = nullptr;  // the same view handed out for another slot moves
    if (v->parentWidget() != this) v->setParent(this);
    supplementary_[key] = v;
    return v;
}

// Views are hidden and not deleted at once, because the delegate may return the same widget for
// the new layout.
void TableView::dropSupplementary(bool all) {
    for (auto& [k, v] : supplementary_)
        if (v) {
            v->hide();
            staleSupplementary_ << v;
        }
    supplementary_.clear();
}

void TableView::layoutContent() {
    ScrollView::layoutContent();
    // Data source and delegate calls below can change the offset or size and lead back here; the
    // nested call returns at once, so visible_ is not altered in the middle of the walk.
    if (inLayout_) return;
    if (!loaded_) {
        // reloadData() runs the layout itself, so there is nothing left to do after it.
        if (dataSource_ && isVisible()) reloadData();
        return;
    }
    inLayout_ = true;
    const int w = width();
    const qreal y0 = contentOffset().y();
    const qreal y1 = y0 + height();
    if (tableHeader_) tableHeader_->setGeometry(0, toView(0), w, tableHeader_->height());
    if (tableFooter_) {
        const qreal top = sections_.empty() ? (tableHeader_ ? tableHeader_->height() : 0)
                                            : sections_.back().top + sections_.back().height();
        tableFooter_->setGeometry(0, toView(top), w, tableFooter_->height());
    }

    // 1. Rows that left the screen go back to the pool first, so that new rows reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const QRectF r = rectForRow(it.key());
        // A row that only touches an edge of the view counts as gone, as does one whose path no
        // longer exists.
        if (r.isNull() || r.height() < kMinShownHeight || r.bottom() <= y0 || r.top() >= y1) {
            enqueue(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }

    // 2. Walk the sections and rows on screen.
    std::vector<int> usedKeys;
    // Starts at the last section whose top is not below the view's upper edge, or at the first one
    // when the content is pulled down past its beginning.
    auto first = std::upper_bound(sections_.begin(), sections_.end(), y0, [](qreal y, const Section& s) { return y < s.top; });
    int s = first == sections_.begin() ? 0 : int(std::distance(sections_.begin(), first)) - 1;
    const bool showSeparators = separatorStyle_ == SeparatorStyle::SingleLine;
    for (; s < int(sections_.size()) && sections_[s].top < y1; ++s) {
        const Section& sec = sections_[s];
        if (sec.top + sec.height() <= y0) continue;
        const qreal rowsTop = sec.top + sec.header;
        const int n = sec.count;
        // Starts at the first row reaching below the upper edge: with rows of 44 and 100 scrolled
        // past, that is row 2, which spans 88 to 132.
        for (int i = sec.rowEndingBelow(y0 - rowsTop); i < n; ++i) {
            const qreal top = rowsTop + sec.rowTop(i);
            if (top >= y1) break;
            const qreal h = sec.rowHeight(i);
            if (h < kMinShownHeight) continue;
            const IndexPath ip{s, i};
            TableViewCell* cell = visible_.value(ip, nullptr);
            // Only a newly placed cell gets its separator, selection and delegate call; one
            // already on screen is just moved.
            const bool fresh = !cell;
            if (fresh) {
                cell = dataSource_ ? dataSource_->cellForRow(this, ip) : nullptr;
                if (!cell) cell = new TableViewCell();  // a data source that gave nothing gets an empty row
                if (cell->parentWidget() != this) cell->setParent(this);
                visible_.insert(ip, cell);
            }
            const int vt = toView(top);
            cell->setGeometry(0, vt, w, toView(top + h) - vt);
            if (fresh) {
                const bool last = i == n - 1;
                // The last row of a plain section draws no separator when a footer follows it.
                cell->setSeparator(showSeparators && !(last && style_ == Style::Plain && sec.footer >= kMinShownHeight),
                                   separatorColor_, last && style_ == Style::Grouped);
                cell->setSelected(selected_.contains(ip));
                // Puts the new cell beneath its siblings, so it cannot cover a header or the index
                // bar.
                cell->lower();
                cell->show();
                if (delegate_) delegate_->willDisplayCell(this, cell, ip);
            }
        }
        // Header (pinned to the top of a plain table while its section is on screen) and footer.
        if (sec.header >= kMinShownHeight) {
            // A pinned header follows the view's upper edge but stays inside its section. For a
            // section at 100, 300 high with a header of 22, offset 250 puts it at 250, while
            // offset 390 leaves it at 378, so it slides out as the section ends.
            qreal top = sec.top;
            if (style_ == Style::Plain)
                top = std::clamp(y0 + contentInset().top(), sec.top, std::max(sec.top, sec.top + sec.height() - sec.header));
            if (top < y1 && top + sec.header > y0) {
                if (QWidget* v = supplementary(s, true)) {
                    const int vt = toView(top);
                    v->setGeometry(0, vt, w, toView(top + sec.header) - vt);
                    if (auto* l = v->findChild<QLabel*>(QStringLiteral("title"), Qt::FindDirectChildrenOnly))
                        l->setGeometry(15, 0, w - 30, v->height() - (style_ == Style::Grouped ? 6 : 0));
                    v->show();
                    v->raise();
                    usedKeys.push_back(s * 2);
                }
            }
        }
        if (sec.footer >= kMinShownHeight) {
            const qreal top = rowsTop + sec.rows();
            if (top < y1 && top + sec.footer > y0) {
                if (QWidget* v = supplementary(s, false)) {
                    const int vt = toView(top);
                    v->setGeometry(0, vt, w, toView(top + sec.footer) - vt);
                    if (auto* l = v->findChild<QLabel*>(QStringLiteral("title"), Qt::FindDirectChildrenOnly))
                        l->setGeometry(15, 6, w - 30, v->height() - 6);
                    v->show();
                    usedKeys.push_back(s * 2 + 1);
                }
            }
        }
    }

    // 3. Header and footer views that scrolled away are let go.
    for (auto it = supplementary_.begin(); it != supplementary_.end();) {
        // Views supplied by the delegate are deleted here as well; when the slot scrolls back in,
        // supplementary() asks for one again. An entry can be null because its view moved to
        // another slot.
        if (std::find(usedKeys.begin(), usedKeys.end(), it->first) == usedKeys.end()) {
            if (it->second) {
                it->second->hide();
                it->second->deleteLater();
            }
            it = supplementary_.erase(it);
        } else {
            ++it;
        }
    }
    if (!indexBar_->titles.isEmpty()) {
        indexBar_->setGeometry(w - kIndexBarWidth, 0, kIndexBarWidth, height());
        indexBar_->raise();
    }
    inLayout_ = false;
}

void TableView::resizeEvent(QResizeEvent* e) {
    ScrollView::resizeEvent(e);
    // The content is as wide as the view, so its size follows. Row heights are not asked for
    // again.
    if (loaded_) updateContentSize();
}

void TableView::showEvent(QShowEvent* e) {
    ScrollView::showEvent(e);
    // The first showing loads the data when nobody asked for it yet.
    if (!loaded_ && dataSource_) reloadData();
}

// Works out the offset that puts the row at the requested place and clamps it, as
// setContentOffset() does not. For a row from 440 to 484, a view 400 high and no insets, Top asks
// for 440 and Bottom for 84.
void TableView::scrollToRow(const IndexPath& ip, ScrollPosition pos, bool animated) {
    const QRectF r = rectForRow(ip);
    if (r.isNull()) return;
    const QPointF mn = minimumContentOffset(), mx = maximumContentOffset();
    const qreal y0 = contentOffset().y();
    qreal y = y0;
    switch (pos) {
    case ScrollPosition::Top: y = r.top() - contentInset().top(); break;
    case ScrollPosition::Middle: y = r.center().y() - height() / 2.0; break;
    case ScrollPosition::Bottom: y = r.bottom() - height() + contentInset().bottom(); break;
    // Moves only if the row is not fully visible, and then just far enough; the upper edge is
    // checked first.
    case ScrollPosition::None:
        if (r.top() < y0 + contentInset().top()) y = r.top() - contentInset().top();
        else if (r.bottom() > y0 + height() - contentInset().bottom()) y = r.bottom() - height() + contentInset().bottom();
        break;
    }
    setContentOffset(QPointF(contentOffset().x(), std::clamp(y, mn.y(), mx.y())), animated);
}

// ---------------------------------------------------------------- selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.isEmpty()) return std::nullopt;
    // selected_ is kept in the order rows were chosen, so the topmost row is looked up.
    return *std::min_element(selected_.begin(), selected_.end());
}

QList<IndexPath> TableView::indexPathsForSelectedRows() const {
    QList<IndexPath> out = selected_;
    std::sort(out.begin(), out.end());
    return out;
}

// Does not call the delegate. A row off screen can be selected too: the path is stored, and
// layoutContent() marks the cell when it appears.
void TableView::selectRow(const IndexPath& ip, bool animated, ScrollPosition pos) {
    if (rectForRow(ip).isNull()) return;
    if (!allowsMultiple_) {
        for (const IndexPath& old : std::as_const(selected_))
            if (TableViewCell* c = cellForRow(old)) c->setSelected(false, animated);
        selected_.clear();
    }
    if (!selected_.contains(ip)) selected_ << ip;
    if (TableViewCell* c = cellForRow(ip)) c->setSelected(true, animated);
    if (pos != ScrollPosition::None) scrollToRow(ip, pos, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    selected_.removeAll(ip);
    if (TableViewCell* c = cellForRow(ip)) c->setSelected(false, animated);
}

// Clearing pressed_ is what stops the later release from selecting the row once a drag has taken
// over.
void TableView::touchesCancelled() {
    if (pressed_)
        if (TableViewCell* c = cellForRow(*pressed_)) c->setHighlighted(false);
    pressed_.reset();
}

void TableView::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    // While a row is swiped open, a press only closes it and selects nothing.
    if (swiped_) {
        closeSwipedRow();
        pressed_.reset();
        return;
    }
    const auto ip = indexPathForRowAt(e->position() + contentOffset());
    // The delegate is asked at the press, so a refused row is not even highlighted.
    if (!ip || !allowsSelection_ || (delegate_ && !delegate_->shouldSelectRow(this, *ip))) return;
    pressed_ = ip;
    if (TableViewCell* c = cellForRow(*ip)) c->setHighlighted(true);
}

void TableView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !pressed_) return;
    const IndexPath ip = *pressed_;
    pressed_.reset();
    if (TableViewCell* c = cellForRow(ip)) c->setHighlighted(false);
    if (Control::isCancelPosition(e->position().toPoint())) return;
    // The row is looked up again at the release, since a tap must end on the row where it began.
    const auto at = indexPathForRowAt(e->position() + contentOffset());
    if (!at || *at != ip) return;
    // A delegate call in the loop below may destroy the table, so this is checked before members
    // are used again.
    const Alive alive(this);
    // With multiple selection, tapping a selected row deselects it.
    if (allowsMultiple_ && selected_.contains(ip)) {
        deselectRow(ip, false);
        if (delegate_) delegate_->didDeselectRow(this, ip);
        return;
    }
    if (!allowsMultiple_) {
        // Iterates over a copy, because deselectRow() removes entries from selected_.
        const auto previous = selected_;
        for (const IndexPath& old : previous)
            if (old != ip) {
                deselectRow(old, false);
                if (delegate_) delegate_->didDeselectRow(this, old);
                if (!alive) return;
            }
    }
    if (!selected_.contains(ip)) selected_ << ip;
    if (TableViewCell* c = cellForRow(ip)) c->setSelected(true);
    // Called even when the row was already selected in a table with single selection.
    if (delegate_) delegate_->didSelectRow(this, ip);
}

// ---------------------------------------------------------------- swipe to delete

void TableView::closeSwipedRow() {
    if (!swiped_) return;
    if (TableViewCell* c = cellForRow(*swiped_)) c->setSwipeOffset(0);
    swiped_.reset();
}

bool TableView::mayTrack(const QPoint& globalPos) {
    // Kept for shouldTakeDrag(), which looks up the row under it, and for dragMoved(), which
    // measures the swipe from it.
    swipePress_ = globalPos;
    return isScrollEnabled() && isVisible();
}

// A mostly horizontal drag becomes a swipe if it goes left, or either way on a row already open,
// and the data source lets the row be edited. swiping_ then steers the drag methods below until
// dragEnded() clears it; in all other cases the base class decides about scrolling.
bool TableView::shouldTakeDrag(const QPoint& delta) {
    swiping_.reset();
    if (std::abs(delta.x()) > std::abs(delta.y()) && dataSource_) {
        const QPoint local = mapFromGlobal(swipePress_);
        const auto ip = indexPathForRowAt(QPointF(local) + contentOffset());
        const bool open = swiped_ && ip && *swiped_ == *ip;
        if (ip && (delta.x() < 0 || open) && dataSource_->canEditRow(this, *ip)) {
            swiping_ = ip;
            return true;
        }
    }
    return ScrollView::shouldTakeDrag(delta);
}

void TableView::dragBegan(const QPoint& pressGlobal, const QPoint& globalPos) {
    if (!swiping_) {
        closeSwipedRow();
        ScrollView::dragBegan(pressGlobal, globalPos);
        return;
    }
    touchesCancelled();
    if (swiped_ && *swiped_ != *swiping_) closeSwipedRow();
    TableViewCell* c = cellForRow(*swiping_);
    // The swipe continues from where the cell stands, so a row that is already open does not jump
    // shut.
    swipeStartOffset_ = c ? c->swipeOffset() : 0;
    if (c && delegate_) c->deleteButton()->setTitle(delegate_->titleForDeleteConfirmation(this, *swiping_));
    else if (c) c->deleteButton()->setTitle(QStringLiteral("删除"));
    dragMoved(globalPos);
}

void TableView::dragMoved(const QPoint& globalPos) {
    if (!swiping_) {
        ScrollView::dragMoved(globalPos);
        return;
    }
    TableViewCell* c = cellForRow(*swiping_);
    if (!c) return;
    const int full = std::max(74, c->deleteButton()->sizeHint().width() + 30);
    // Moving left uncovers the button, up to half again its full width. From a closed row pressed
    // at x 300, a pointer at 250 gives 50; with a full width of 74 the limit is 111.
    c->setSwipeOffset(std::clamp(swipeStartOffset_ + swipePress_.x() - globalPos.x(), 0, full * 3 / 2));
}

void TableView::dragEnded(const QPoint& globalPos) {
    if (!swiping_) {
        ScrollView::dragEnded(globalPos);
        return;
    }
    dragMoved(globalPos);
    const IndexPath ip = *swiping_;
    swiping_.reset();
    TableViewCell* c = cellForRow(ip);
    if (!c) return;
    const int full = std::max(74, c->deleteButton()->sizeHint().width() + 30);
    // Less than half uncovered snaps shut, anything else snaps fully open: with a full width of
    // 74, 36 closes and 37 opens.
    if (c->swipeOffset() < full / 2) {
        c->setSwipeOffset(0);
        swiped_.reset();
        return;
    }
    c->setSwipeOffset(full);
    swiped_ = ip;
    Button* b = c->deleteButton();
    // Cells are reused, so the button may still carry the action of an earlier row.
    b->removeAllActions();
    b->onTouchUpInside(guard(this, [this, ip] {
        if (!dataSource_) return;
        // Closed before the delete, while the path still names this row.
        closeSwipedRow();
        dataSource_->commitDelete(this, ip);
    }));
}

void TableView::contextMenuEvent(QContextMenuEvent* e) {
    if (!dataSource_) return;
    const auto ip = indexPathForRowAt(QPointF(e->pos()) + contentOffset());
    if (!ip || !dataSource_->canEditRow(this, *ip)) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = delegate_ ? delegate_->titleForDeleteConfirmation(this, *ip) : QStringLiteral("删除");
    // popup() returns at once, so the action keeps its own copy of the path and checks dataSource_
    // again when it runs.
    const IndexPath row = *ip;
    menu->addAction(title, guard(this, [this, row] {
        if (dataSource_) dataSource_->commitDelete(this, row);
    }));
    menu->popup(e->globalPos());
    e->accept();
}

}  // namespace platform
