#pragma once
// The choice list: a coloured title bar (optionally with an icon button on its right), an
// optional description, and one button per item. Up to eight items are stacked; nine or more
// go into a table eight rows high that scrolls. The callback hears the chosen item's title,
// or "kEventNameTitleIcon" for the title icon; then the alert hides (with autoHide).
//
//   auto* c = AlertView_Choose::alertWithTitle("操作", {"复制", "删除"});
//   c->setCallback([](const QString& item, AlertView_Base*) { ... });
#include <QtCore/QVariant>

#include <functional>

#include "uikit/AlertView_Base.h"
#include "ui/TableView.h"

inline constexpr const char* kEventNameTitleIcon = "kEventNameTitleIcon";

class AlertView_Choose : public AlertView_Base,
                         private platform::TableViewDataSource,
                         private platform::TableViewDelegate {
    Q_OBJECT
public:
    // Items up to this many are stacked as buttons; more go into the table.
    static constexpr int kMaxStackedItems = 8;
    static constexpr int kTitleIconTypeCall = 1;

    static AlertView_Choose* alertWithTitle(const QString& title, const QStringList& items);
    static AlertView_Choose* alertWithTitle(const QString& title, const QString& describe, const QStringList& items);
    static AlertView_Choose* alertWithTitleIconType(const QString& title, int titleIconType, const QStringList& items);

    AlertView_Choose(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    AlertView_Choose(const QString& title, const QString& describe, const QStringList& items,
                     QWidget* parent = nullptr);
    AlertView_Choose(const QString& title, int titleIconType, const QStringList& items, QWidget* parent = nullptr);

    // A null colour leaves that state alone.
    void setItemTextColorWithNormColor(const QColor& norm, const QColor& active);
    void setItemTextColorWithItem(const QString& item, const QColor& norm, const QColor& active);
    // Only among the stacked buttons (fewer than nine items); nullptr otherwise.
    platform::Button* itemButtonWithItem(const QString& item) const;
    // Puts a red dot just right of the item's text.
    void attachUnreadWithItem(const QString& item, const QVariant& unreadObj);

    // Makes the red-dot view for attachUnreadWithItem; the default draws a plain red dot.
    // The message store's unread view plugs in here.
    static void setUnreadViewMaker(std::function<QWidget*(const QVariant& unreadObj)> maker);

    QString title() const { return title_; }
    int selectedIdx() const { return selectedIdx_; }
    QString describe() const { return describe_; }
    QStringList tableItems() const { return tableItems_; }
    platform::TableView* tableView() const { return tableView_; }
    platform::Button* titleIconButton() const { return titleIcon_; }

private:
    void build(const QString& title, const QString& describe, int titleIconType, const QStringList& items);
    platform::Button* makeItemButton(const QString& item, int index);
    void onItem(platform::Button* button);
    void onTitleIcon();
    QList<platform::Button*> stackedButtons() const;

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    bool shouldSelectRow(platform::TableView*, const platform::IndexPath&) override { return false; }

    QString title_;
    int selectedIdx_ = -1;
    QString describe_;
    QStringList tableItems_;
    platform::TableView* tableView_ = nullptr;
    platform::Button* titleIcon_ = nullptr;
};
