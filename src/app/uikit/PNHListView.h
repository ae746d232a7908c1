#pragma once
// A horizontally scrolling list of columns with the interface of a table: the delegate gives
// the number of columns, each column's width and its view, and hears of selection; columns can
// be inserted, deleted, moved, scrolled to and deselected, and column views are reused by
// their reuse identifier. Column views are as tall as the list.
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <vector>

#include "ui/ScrollView.h"

class PNHListView;

class PNHListViewCell : public QWidget {
    Q_OBJECT
public:
    // The table cell selection styles.
    enum SelectionStyle : qint64 { kNone = 0, kBlue = 1, kGray = 2, kDefault = 3 };

    explicit PNHListViewCell(QWidget* parent = nullptr);
    explicit PNHListViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    qint64 selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(qint64 s) { selectionStyle_ = s; }

private:
    QString reuseIdentifier_;
    qint64 selectionStyle_ = kNone;
};

// Every operation is optional.
class PNHListViewDelegate {
public:
    virtual ~PNHListViewDelegate() = default;
    virtual qint64 numberOfColumnsInListView(PNHListView* list) { return 0; }
    virtual double listViewWidthForColumn(PNHListView* list, quint64 column) { return 0; }
    // Null means not answered: no column view is shown.
    virtual PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64 column) { return nullptr; }
    virtual void listViewDidSelectColumn(PNHListView* list, quint64 column) {}
    virtual void listViewDidDeselectColumn(PNHListView* list, quint64 column) {}
};

class PNHListView : public QWidget, private platform::ScrollViewDelegate {
    Q_OBJECT
public:
    enum class ScrollPosition { None, Left, Middle, Right };
    // Host cells without their own identifier are pooled under this one.
    static inline const QString kDefaultIdentifier = QStringLiteral("tableViewCell");

    explicit PNHListView(const QRectF& frame, QWidget* parent = nullptr);

    void setFrame(const QRectF& frame);
    void reloadData();
    // The column views in sight, left to right.
    QList<PNHListViewCell*> visibleCells() const;
    PNHListViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);

    // The delegate's count has already changed when these are called.
    void insertColumnAtColumn(qint64 column);
    void deleteColumnAtColumn(qint64 column);
    void moveColumnAtColumn(qint64 from, qint64 to);
    void scrollToColumnAtColumn(qint64 column, ScrollPosition position, bool animated);
    void deselectColumnAtColumn(qint64 column, bool animated);
    // The column a tap at the point (in the list's coordinates) falls on; -1 for none.
    qint64 columnAt(const QPointF& point) const;
    void selectColumnAt(qint64 column);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    PNHListViewDelegate* delegate() const { return delegate_; }
    void setDelegate(PNHListViewDelegate* d) { delegate_ = d; }
    platform::ScrollView* scrollView() const { return scrollView_; }
    qint64 selectedColumn() const { return selected_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void scrollViewDidScroll(platform::ScrollView*) override { layoutColumns(); }
    void layoutColumns();
    void enqueue(PNHListViewCell* cell);

    platform::ScrollView* scrollView_ = nullptr;
    PNHListViewDelegate* delegate_ = nullptr;
    bool allowsSelection_ = true;
    std::vector<double> lefts_, widths_;
    QHash<qint64, QPointer<PNHListViewCell>> visible_;
    QHash<QString, QList<QPointer<PNHListViewCell>>> reusable_;
    qint64 selected_ = -1;
};
