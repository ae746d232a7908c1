#include "OrganizationChat_View.h"

#include "stores/ConversationCategory.h"
#include "basescreens/GroupChatSeams.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/Message.h"
#include "stores/ConversationChanges.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "basescreens/ChatToolbarSeam.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/PNPageTabBar.h"
#include "foundation/NotificationCenter.h"

namespace {

// The conversation row of an organisation chat.
constexpr int kOrgChatCategory = categoryValue(ConversationCategory::Organization);

platform::NotificationCenter& orgChatViewCenter() { return platform::NotificationCenter::defaultCenter(); }

}  // namespace

OrganizationChat_View::OrganizationChat_View(const QRectF& frame, const QString& oid,
                                             platform::ViewController* host)
    : oid_(oid), host_(host) {
    setGeometry(frame.toRect());
    // Every message of this organisation updates the badge while the page is hidden.
    for (const QString& name : {GroupChatModel::kNoneNotice, GroupChatModel::kSendedNotice,
                                GroupChatModel::kReceivedNotice}) {
        orgChatViewCenter().addObserver(this, name, [this](const platform::Notification& n) {
            const auto m = n.object.value<MessagePtr>();
            if (!m || m->u_org_qun_Id != oid_) return;
            if (m->communicateType != 0 && m->communicateType != Message::kCommunicateOrganization) return;
            handleUnreandCount();
        });
    }
}

OrganizationChat_View::~OrganizationChat_View() { orgChatViewCenter().removeObserver(this); }

ChatViewController* OrganizationChat_View::chat() const { return chat_; }

HomeNumberBadgeView* OrganizationChat_View::numberBadge() const { return numberBadge_; }

void OrganizationChat_View::setDisabledText(const QString& text) {
    disabledText_ = text;
    if (chat_) chat_->applyDisabledText(text);
}

void OrganizationChat_View::reloadData() {
    if (chat_) chat_->redrawBubbles();
}

void OrganizationChat_View::viewLoaded() {
    SNPageBarContent::viewLoaded();
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(oid_);
    if (!org) return;
    auto* chat = new ChatViewController;
    chat->setNowObject(org);
    chat->setCommunicateType(Message::kCommunicateOrganization);
    chat->setEmbeddedSize(size());
    if (host_) host_->addChildViewController(chat);
    chat_ = chat;
    QWidget* page = chat->view();
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    chat->applyDisabledText(disabledText_);
}

void OrganizationChat_View::viewDidVisible() {
    SNPageBarContent::viewDidVisible();
    handleCleanupUnreadCount();
    handleUnreadedCountWithCount(0);
    if (willVisibleEvent) willVisibleEvent(this);
}

void OrganizationChat_View::viewDidHidden() {
    SNPageBarContent::viewDidHidden();
    if (chat_ && chat_->chatToolbar()) chat_->chatToolbar()->close();
}

void OrganizationChat_View::handleUnreandCount() {
    if (isViewVisible()) return;
    const auto row = MessageManage_New::getModelByOptId(oid_, kOrgChatCategory);
    handleUnreadedCountWithCount(row ? row->unreadCount : 0);
}

void OrganizationChat_View::handleUnreadedCountWithCount(int count) {
    PNTabBarItem* item = tabBarItem();
    if (!item) return;
    if (!numberBadge_) {
        if (count < 1) return;
        numberBadge_ = new HomeNumberBadgeView(item);
        numberBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    numberBadge_->setCount(count);
    numberBadge_->move(item->width() / 2 + 20, (item->height() - numberBadge_->height()) / 2);
    numberBadge_->raise();
}

void OrganizationChat_View::handleCleanupUnreadCount() {
    if (MessageManage_New::updateUnreadCount(0, oid_, kOrgChatCategory))
        orgChatViewCenter().postOnMain(GroupChatModel::kConversationReload,
                                       conversationReloadNaming(oid_, kOrgChatCategory));
}

void OrganizationChat_View::handleRightMenuEvent() { GroupChatSeams::current().openOrganizationDetail(oid_); }
