#pragma once
// The choice list: a coloured title bar (optionally with an icon button on its right), an
// optional description, and one button per item. Up to eight items are stacked; nine or more
// go into a table eight rows high that scrolls. A menu is made from entries with handlers
// (uikit/AlertAction.h): choosing an item runs its entry's handler, the title icon runs the
// title-icon handler; then the alert hides (with autoHide). The callback hears the chosen
// item's title, or "kEventNameTitleIcon" for the title icon.
//
//   AlertView_Choose::alertWithTitle("操作", {{"复制", [this] { copy(); }},
//                                              {"删除", [this] { remove(); }}}, this);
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
    // Menus of entries with handlers, shown; a handler runs nothing once `owner` is gone.
    static AlertView_Choose* alertWithTitle(const QString& title, const AlertActions& items,
                                            const QObject* owner);
    static AlertView_Choose* alertWithTitle(const QString& title, const QString& describe,
                                            const AlertActions& items, const QObject* owner);
    static AlertView_Choose* alertWithTitleIconType(const QString& title, int titleIconType,
                                                    const AlertActions& items,
                                                    const QObject* owner);

    AlertView_Choose(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    AlertView_Choose(const QString& title, const QString& describe, const QStringList& items,
                     QWidget* parent = nullptr);
    AlertView_Choose(const QString& title, int titleIconType, const QStringList& items, QWidget* parent = nullptr);

    // A null colour leaves that state alone.
    void setItemTextColorWithNormColor(const QColor& norm, const QColor& active);
    void setItemTextColorWithItem(const QString& item, const QColor& norm, const QColor& active);
    // Only among the stacked buttons (fewer than nine items); nullptr otherwise.
    platform::Button* itemButtonWithItem(const QString& item) const;
    // What the title icon does (with kTitleIconTypeCall); nothing once `owner` is gone.
    void setTitleIconHandler(std::function<void()> handler, const QObject* owner = nullptr);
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
    std::function<void()> titleIconHandler_;
};
