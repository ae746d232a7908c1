#pragma once
// The "消息" page of an organisation's chat screen: the organisation chat (bubbles, paging,
// live messages, sending and mentions are the kind-2 ChatViewController's, shown inside this
// page), the unread reset while the page shows and the unread badge on its tab while it does
// not. Loads when first selected.
#include <QtCore/QPointer>

#include <functional>

#include "uikit/SNPageBar.h"

class ChatViewController;
class HomeNumberBadgeView;
namespace platform {
class ViewController;
}

class OrganizationChat_View : public SNPageBarContent {
    Q_OBJECT
public:
    // `host` adopts the chat screen shown in the page.
    OrganizationChat_View(const QRectF& frame, const QString& oid, platform::ViewController* host);
    ~OrganizationChat_View() override;

    const QString& oid() const { return oid_; }
    ChatViewController* chat() const;
    // Called each time the page has become visible.
    std::function<void(OrganizationChat_View*)> willVisibleEvent;

    // Stored, and applied to the input bar once the chat exists.
    void setDisabledText(const QString& text);
    const QString& disabledText() const { return disabledText_; }
    void reloadData();
    // While hidden, the conversation row's unread count on the tab; nothing while visible.
    void handleUnreandCount();
    void handleUnreadedCountWithCount(int count);
    void handleCleanupUnreadCount();
    // The organisation's detail page.
    void handleRightMenuEvent();
    // The unread badge on the tab item, once made.
    HomeNumberBadgeView* numberBadge() const;

    void viewLoaded() override;
    void viewDidVisible() override;
    void viewDidHidden() override;

private:
    QString oid_;
    QString disabledText_;
    QPointer<platform::ViewController> host_;
    QPointer<ChatViewController> chat_;
    QPointer<HomeNumberBadgeView> numberBadge_;
};
