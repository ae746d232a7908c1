#pragma once
// The base of screens that are mainly one table: a themed table filling the content area
// (made with the screen, placed when the view loads), a list of row objects counted by the
// default single-section data source, an optional grey empty-content label, and reloads that
// keep the reader's place or go to the bottom.
//
// Subclasses override the data-source and delegate operations they need (most: the cell, row
// count and selection) and fill tableItems (or lists of their own), then call reloadData.
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

#include "basescreens/BaseViewController.h"
#include "uikit/UITableViewEx.h"
#include "ui/TableView.h"

class BaseTable_ViewController : public BaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit BaseTable_ViewController(platform::TableView::Style style = platform::TableView::Style::Plain,
                                      QObject* parent = nullptr);
    ~BaseTable_ViewController() override;

    UITableViewEx* tableView() const { return tableView_; }
    QVariantList& tableItems() { return tableItems_; }
    void setTableItems(const QVariantList& items) { tableItems_ = items; }

    QString remindText() const { return remindText_; }
    // Shows the text in the empty-content label (re-sized to one line, same centre x and top
    // edge) and turns autoHiddenRemindView on.
    void setRemindText(const QString& text);
    // The empty-content label, made on first use: "暂无内容", grey, hidden, centred 20 points
    // below the table's top.
    QWidget* remindView();
    void setRemindView(QWidget* view) { remindView_ = view; }
    // While set, every reload shows remindView exactly when there are no items.
    bool autoHiddenRemindView() const { return autoHiddenRemindView_; }
    void setAutoHiddenRemindView(bool on) { autoHiddenRemindView_ = on; }
    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelectionOnViewWillAppear_ = on; }

    virtual void reloadData();
    // Reload with scroll type 2 (keep the reader's place) or 3 (bottom); other types only
    // reload. A move freezes the table's offset until the next turn of the event loop.
    void reloadDataWithScroll(int scrollType);
    void _delayValidContentOffset();
    void scrollToBottomWithAnimated(bool animated);

    void appStyleChanged(quint64 style) override;

    // Default data source and delegate: one section of tableItems.size() empty rows.
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    qreal heightForFooter(platform::TableView* tv, int section) override;
    // A drag by the user ends the freeze at once and closes the keyboard.
    void scrollViewWillBeginDragging(platform::ScrollView* sv) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Whether the rows the empty-content label watches are none (tableItems by default).
    virtual bool hasNoTableItems() const { return tableItems_.isEmpty(); }
    void showRemindForItems();
    bool isGrouped() const;

private:
    void _initWithStyle(platform::TableView::Style style);

    QPointer<UITableViewEx> tableView_;
    QVariantList tableItems_;
    QString remindText_;
    QPointer<QWidget> remindView_;
    bool autoHiddenRemindView_ = false;
    bool clearsSelectionOnViewWillAppear_ = true;
};
