// The organisation chat in a shown window: the speaking rights by the member's standing, a
// rebuild of the rights that keeps a half-typed text, another organisation's setting change
// and another conversation's clearing left alone, and two messages of one millisecond.
#include <gtest/gtest.h>

#include "basescreens/GroupChatSeams.h"
#include "foundation/ChatHandlerHooks.h"
#include "foundation/OrgManageNotice.h"
#include "features/Organization/OrganizationChat_VC.h"
#include "features/Organization/OrganizationChat_View.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "uikit/HomeNumberBadgeView.h"
#include "uikit/SNPageBar.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "features/InputBar/UIChatToolbar.h"
#include "OrgChatFixture.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

namespace {

const QString kMe = kOrgChatMe;
const QString kMeeting = QStringLiteral("本组织处于会议模式,暂不能发言");
const QString kBlocking = QStringLiteral("您处于屏蔽组织消息状态,暂不能发言");
const QString kInvisible = QStringLiteral("您处于组织隐身状态,暂不能发言");

MessagePtr orgMessage(const QString& id, const QString& org, double time) {
    auto m = testsupport::MessageSeed{.messageId = id,
                                      .conversationId = org,
                                      .textContent = "m " + id,
                                      .msgTimestamp = time}.make();
    m->communicateType = 2;
    return m;
}

class OrgChatScreenTest : public OrgChatFixture {
protected:
    ChatViewController* openOrg(const QString& orgId) {
        auto* chat = new ChatViewController;
        chat->setNowObject(CD_OrganizationManager::getOrganizationByOrgId(orgId));
        chat->setCommunicateType(2);
        BaseViewController::pushViewController(chat, false);
        testsupport::nextPass();
        return chat;
    }
    static UIChatToolbar* barOf(ChatViewController* chat) {
        return qobject_cast<UIChatToolbar*>(chat->chatToolbar());
    }
    static void post(const QString& name, const QVariant& object, const QVariantMap& info = {}) {
        platform::NotificationCenter::defaultCenter().post(name, object, info);
    }
};

TEST_F(OrgChatScreenTest, TheLastReasonThatAppliesSilencesTheBar) {
    struct Case {
        bool invisible, blocking;
        int level, chatMode;
        QString text;  // empty: the member may speak
    };
    const QList<Case> cases{
        {false, false, 100, 1, ""},         {true, false, 400, 1, kInvisible},
        {true, true, 400, 1, kBlocking},    {true, true, 100, 2, kMeeting},
        {true, true, 300, 2, kBlocking},    {false, false, 200, 2, ""},
        {false, false, 100, 2, kMeeting},   {false, true, 0, 1, kBlocking},
    };
    for (const Case& c : cases) {
        CD_OrganizationManager::saveWithDictionary(
            {{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", c.chatMode}});
        CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", kMe}, {"nickname", "我"}, {"org_user_level", c.level},
             {"org_user_visible", c.invisible}, {"org_black_msg", c.blocking}},
            "o1");
        ChatViewController* chat = openOrg("o1");
        UIChatToolbar* bar = barOf(chat);
        ASSERT_TRUE(bar);
        SCOPED_TRACE((c.text + " level " + QString::number(c.level)).toStdString());
        EXPECT_EQ(bar->disableSend(), !c.text.isEmpty());
        EXPECT_EQ(bar->text(), c.text);
        nav->popToRootViewController(false);
        uitest::flushDeletes();
    }
}

TEST_F(OrgChatScreenTest, ARebuildOfTheRightsKeepsAHalfTypedTextAndOnlyItsOwnOrganisationCounts) {
    auto org = CD_OrganizationManager::saveWithDictionary(
        {{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", 1}});
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o3"}, {"org_name", "分部"}, {"chat_mode", 2}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}}, "o1");
    ChatViewController* chat = openOrg("o1");
    UIChatToolbar* bar = barOf(chat);
    ASSERT_TRUE(bar);
    bar->setText("半句");

    // Meeting mode turned on in another organisation: this chat is still open to speak, and
    // what was typed stays.
    post(OrgManageNotice::kName, QString("notify_org_chat_mode_changed"), {{"org_id", "o3"}});
    EXPECT_EQ(bar->text(), "半句");
    EXPECT_FALSE(bar->disableSend());
    // Even when this organisation's stored mode changed meanwhile, another organisation's
    // notice does not make this screen judge again.
    org->setChat_mode(2);
    org->save();
    post(OrgManageNotice::kName, QString("notify_org_chat_mode_changed"), {{"org_id", "o3"}});
    EXPECT_EQ(bar->text(), "半句");

    // Its own organisation's notice: silenced; turned off again, the reason goes, the bar is empty.
    post(OrgManageNotice::kName, QString("notify_org_chat_mode_changed"), {{"org_id", "o1"}});
    EXPECT_EQ(bar->text(), kMeeting);
    EXPECT_TRUE(bar->disableSend());
    org->setChat_mode(1);
    org->save();
    post(OrgManageNotice::kName, QString("api.orgHandler.set_org_chat_mode"), {{"org_id", "o1"}});
    EXPECT_TRUE(bar->text().isEmpty());
    EXPECT_FALSE(bar->disableSend());
    // Rights judged again while still allowed to speak: the new half text stays.
    bar->setText("再写");
    post(OrgManageNotice::kName, QString("api.orgHandler.set_invisible_in_org"), {{"org_id", "o1"}});
    EXPECT_EQ(bar->text(), "再写");
}

TEST_F(OrgChatScreenTest, OnlyItsOwnConversationsClearingEmptiesItAndTwoMessagesOfOneMillisecondShow) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 400}}, "o1");
    ChatViewController* chat = openOrg("o1");
    const QVariantMap info{{GroupChatModel::kPageKindKey, 2}, {GroupChatModel::kPageIdKey, "o1"}};
    post(GroupChatModel::kPageNotice,
         QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{orgMessage("a", "o1", 500),
                                                                 orgMessage("b", "o1", 500)})}},
         info);
    ASSERT_EQ(chat->model()->messages().size(), 2);
    // Another organisation's page is not this chat's.
    post(GroupChatModel::kPageNotice,
         QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{orgMessage("x", "o2", 600)})}},
         {{GroupChatModel::kPageKindKey, 2}, {GroupChatModel::kPageIdKey, "o2"}});
    EXPECT_EQ(chat->model()->messages().size(), 2);

    // A clearing of another organisation, or of a qun with the same id, leaves the list.
    post(GroupChatModel::kDeleteAllNotice, QString("o2"),
         {{GroupChatModel::kPageKindKey, 2}, {GroupChatModel::kPageIdKey, "o2"}});
    post(GroupChatModel::kDeleteAllNotice, QString("o1"),
         {{GroupChatModel::kPageKindKey, 3}, {GroupChatModel::kPageIdKey, "o1"}});
    EXPECT_EQ(chat->model()->messages().size(), 2);
    post(GroupChatModel::kDeleteAllNotice, QString("o1"), info);
    EXPECT_TRUE(chat->model()->messages().isEmpty());
}

TEST(OrgChatFirstPage, TheAnnouncementPageOnlyWhenItsRowIsNotOlderAndAskedForOrUnread) {
    using Row = OrganizationChat_VC::Row;
    struct Case {
        std::optional<Row> ann, chat;
        bool force, annFirst;
    };
    const QList<Case> cases{
        {std::nullopt, std::nullopt, true, false},  // no rows: messages
        {Row{10, 4}, Row{20, 0}, true, false},      // the chat row is newer
        {Row{20, 0}, Row{10, 0}, true, true},       // asked for, even with nothing unread
        {Row{20, 0}, Row{10, 0}, false, false},     // not asked, nothing unread
        {Row{20, 2}, Row{10, 0}, false, true},      // unread announcements
        {Row{5, 0}, std::nullopt, true, true},      // a missing chat row counts as time 0
        {std::nullopt, Row{5, 3}, true, false},
        {Row{10, 0}, Row{10, 0}, true, true},       // the same time is not earlier
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrganizationChat_VC::annFirst(c.ann, c.chat, c.force), c.annFirst)
            << (c.ann ? c.ann->time : -1) << " " << (c.chat ? c.chat->time : -1) << " " << c.force;
    }
}

TEST_F(OrgChatScreenTest, ARowOpensTheTwoPageScreenWhoseChatPageIsSilencedAndBadgedWhileHidden) {
    OrganizationChat_VC::installEntryPoints();
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", 2}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", kMe}, {"org_user_level", 100}}, "o1");
    ChatHandlerHooks::current().gotoOrgChatVC("o1");
    testsupport::nextPass();
    auto* screen = qobject_cast<OrganizationChat_VC*>(nav->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->visibleORG());
    EXPECT_EQ(screen->noticeConversationId(), "o1");
    EXPECT_EQ(screen->titleIconCount(), 1);
    ChatViewController* chat = screen->viewChat()->chat();
    ASSERT_TRUE(chat);
    EXPECT_TRUE(asked.contains("page:2:o1:0"));
    EXPECT_EQ(barOf(chat)->text(), kMeeting);
    EXPECT_TRUE(barOf(chat)->disableSend());

    // On the announcement page, each message of this organisation badges the chat tab with the
    // row's count; another organisation's message changes nothing.
    MessageModel_New row;
    row.opt_id = "o1";
    row.categoryId = categoryValue(ConversationCategory::Organization);
    row.time = 100;
    row.unreadCount = 3;
    EXPECT_TRUE(MessageManage_New::insertModel(row));
    screen->pageBar()->selectItemWithIndex(1, false, true);
    testsupport::nextPass();
    EXPECT_FALSE(screen->visibleORG());
    EXPECT_FALSE(screen->noticeShowsChatPage());
    post(GroupChatModel::kReceivedNotice, QVariant::fromValue(orgMessage("z", "o2", 900)));
    EXPECT_TRUE(!screen->viewChat()->numberBadge() || screen->viewChat()->numberBadge()->isHidden());
    post(GroupChatModel::kReceivedNotice, QVariant::fromValue(orgMessage("y", "o1", 900)));
    ASSERT_TRUE(screen->viewChat()->numberBadge());
    EXPECT_FALSE(screen->viewChat()->numberBadge()->isHidden());
    EXPECT_EQ(screen->viewChat()->numberBadge()->value(), "3");

    // Back on the chat page: the row's count is reset and the badge goes.
    screen->pageBar()->selectItemWithIndex(0, false, true);
    testsupport::nextPass();
    EXPECT_TRUE(screen->visibleORG());
    EXPECT_EQ(MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Organization))->unreadCount, 0);
    EXPECT_TRUE(screen->viewChat()->numberBadge()->isHidden());

    // Meeting mode ends in this organisation: the bar takes input at once.
    auto org = CD_OrganizationManager::getOrganizationByOrgId("o1");
    org->setChat_mode(1);
    org->save();
    post(OrgManageNotice::kName, QString("notify_org_chat_mode_changed"), {{"org_id", "o1"}});
    EXPECT_FALSE(barOf(chat)->disableSend());
    EXPECT_EQ(screen->titleIconCount(), 0);
}

TEST_F(OrgChatScreenTest, AnAnnouncementTapShowsTheAnnouncementPageAndAnUnstoredOrganisationNothing) {
    OrganizationChat_VC::installEntryPoints();
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    MessageModel_New ann;
    ann.opt_id = "o1";
    ann.categoryId = categoryValue(ConversationCategory::Announcement);
    ann.time = 200;
    EXPECT_TRUE(MessageManage_New::insertModel(ann));
    ChatHandlerHooks::current().gotoAnnChatVC("o9");
    testsupport::nextPass();
    EXPECT_FALSE(qobject_cast<OrganizationChat_VC*>(nav->topViewController()));
    ChatHandlerHooks::current().gotoAnnChatVC("o1");
    testsupport::nextPass();
    auto* screen = qobject_cast<OrganizationChat_VC*>(nav->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->visibleORG());
    // The chat page loads only when first selected.
    EXPECT_FALSE(screen->viewChat()->chat());
    EXPECT_FALSE(asked.contains("page:2:o1:0"));
}

}  // namespace
