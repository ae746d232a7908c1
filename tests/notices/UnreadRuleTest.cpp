// The unread rule of the notice handler base, the screens it reads, and the write and
// notification that follow.
#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include "client/NoticeManager/NoticeCategoryFactory.h"
#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "client/NoticeManager/NoticeScreenFacts.h"
#include "NoticesTestSupport.h"
#include "stores/MessageManage_New.h"
#include "TestHelpers.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "stores/ConversationCategory.h"

// Screens named as the app's, so that the reader matches them by class name (the one-to-one
// chat namespaced, as the app has its own).
namespace noticestandin {
class UserChat_VC : public platform::ViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    explicit UserChat_VC(QString uid) : uid_(std::move(uid)) {}
    QString noticeConversationId() const override { return uid_; }

private:
    QString uid_;
};
}  // namespace noticestandin

class OrganizationChat_VC : public platform::ViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    OrganizationChat_VC(QString orgId, bool chatPage) : orgId_(std::move(orgId)), chatPage_(chatPage) {}
    QString noticeConversationId() const override { return orgId_; }
    bool noticeShowsChatPage() const override { return chatPage_; }

private:
    QString orgId_;
    bool chatPage_;
};

// Namespaced, so that it stands beside the app's own notification list; screens are matched
// by the class name after the namespace.
namespace noticestandin {
class NotificationList_VC : public platform::ViewController {
    Q_OBJECT
};
}  // namespace noticestandin

namespace {

struct RuleCase {
    const char* name;
    int category;
    int noticeType;
    bool own;
    NoticeScreenFacts screens;
    int countBefore;
    const char* reservedBefore;
    int countAfter;
    const char* reservedAfter;
};

NoticeScreenFacts userChatOn(const char* id) {
    NoticeScreenFacts s;
    s.topIsUserChat = true;
    s.currentId = id;
    return s;
}
NoticeScreenFacts orgChatOn(const char* id, bool chatPage, bool onTop = true) {
    NoticeScreenFacts s;
    s.orgChatInStack = true;
    s.orgChatShowsChatPage = chatPage;
    s.currentId = onTop ? id : "";
    return s;
}
NoticeScreenFacts nothingOpen() {
    NoticeScreenFacts s;
    s.currentId = "";
    return s;
}
NoticeScreenFacts topIs(bool NoticeScreenFacts::*flag) {
    NoticeScreenFacts s = nothingOpen();
    s.*flag = true;
    return s;
}

TEST(UnreadRule, CountsOnlyWhatTheUserIsNotLookingAt) {
    const RuleCase cases[] = {
        {"chat with the sender on top", categoryValue(ConversationCategory::User), 1, false, userChatOn("42"), 0, "", 0, ""},
        {"chat with someone else on top", categoryValue(ConversationCategory::User), 1, false, userChatOn("43"), 0, "", 1, ""},
        {"offline one-to-one", categoryValue(ConversationCategory::User), 2, false, nothingOpen(), 0, "", 0, ""},
        {"replayed one-to-one", categoryValue(ConversationCategory::User), 3, false, nothingOpen(), 2, "", 2, ""},
        {"own one-to-one", categoryValue(ConversationCategory::User), 1, true, nothingOpen(), 0, "", 0, ""},
        {"qun not shown", categoryValue(ConversationCategory::Qun), 1, false, userChatOn("43"), 5, "", 6, ""},
        {"org chat page shows it", categoryValue(ConversationCategory::Organization), 1, false, orgChatOn("42", true), 0, "", 0, ""},
        {"org announcement page shows", categoryValue(ConversationCategory::Organization), 1, false, orgChatOn("42", false), 0, "", 1, ""},
        {"announcement on its page", categoryValue(ConversationCategory::Announcement), 1, false, orgChatOn("42", false), 0, "", 0, ""},
        {"announcement on the chat page", categoryValue(ConversationCategory::Announcement), 1, false, orgChatOn("42", true), 0, "", 1, ""},
        {"org chat under a settings screen", categoryValue(ConversationCategory::Organization), 1, false, orgChatOn("42", true, false), 0, "", 1, ""},
        {"offline org", categoryValue(ConversationCategory::Organization), 2, false, nothingOpen(), 0, "", 0, ""},
        {"discussion group, any group open", categoryValue(ConversationCategory::Discussion), 1, false,
         topIs(&NoticeScreenFacts::topIsDiscussionChat), 0, "", 0, ""},
        {"discussion group elsewhere", categoryValue(ConversationCategory::Discussion), 1, false, nothingOpen(), 0, "", 1, ""},
        {"notice list open", categoryValue(ConversationCategory::NoticeList), 1, false, topIs(&NoticeScreenFacts::topIsNotificationList), 0, "", 0, ""},
        {"offline notice counts as online", categoryValue(ConversationCategory::NoticeList), 2, false, nothingOpen(), 0, "", 1, ""},
        {"already-unread notice keeps the count", categoryValue(ConversationCategory::NoticeList), 1, false, nothingOpen(), 3,
         "the msg is unread", 3, ""},
        {"already-unread marker on a zero count", categoryValue(ConversationCategory::NoticeList), 1, false, nothingOpen(), 0,
         "the msg is unread", 1, ""},
        {"marker cleared when the list is open", categoryValue(ConversationCategory::NoticeList), 1, false,
         topIs(&NoticeScreenFacts::topIsNotificationList), 3, "the msg is unread", 3, ""},
        {"other categories always count online", categoryValue(ConversationCategory::Channel), 1, false, nothingOpen(), 0, "", 1, ""},
    };
    for (const RuleCase& c : cases) {
        MessageModel_New row;
        row.opt_id = "42";
        row.categoryId = c.category;
        row.unreadCount = c.countBefore;
        row.reserved = c.reservedBefore;
        NoticeCategoryManageBase::applyUnreadRule(row, c.noticeType, c.own, c.screens);
        EXPECT_EQ(row.unreadCount, c.countAfter) << c.name;
        EXPECT_EQ(row.reserved, c.reservedAfter) << c.name;
    }

    // A row without an opt id never matches, not even a screen that shows no conversation.
    MessageModel_New noId;
    noId.categoryId = categoryValue(ConversationCategory::User);
    NoticeScreenFacts emptyChat = userChatOn("");
    NoticeCategoryManageBase::applyUnreadRule(noId, 1, false, emptyChat);
    EXPECT_EQ(noId.unreadCount, 1);
    MessageModel_New emptyId = noId;
    emptyId.opt_id = "";
    emptyId.unreadCount = 0;
    NoticeCategoryManageBase::applyUnreadRule(emptyId, 1, false, emptyChat);
    EXPECT_EQ(emptyId.unreadCount, 0);
}

class HandlerBase : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        nav_ = new platform::NavigationController(new noticestandin::NotificationList_VC);
        GetDataHooks::update([this](GetDataHooks& h) { h.rootNavController = [this] { return nav_; }; });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QString(), [this](const platform::Notification& n) {
                if (n.name.startsWith("kNotificationConversation")) posted_.append(n);
            });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        GetDataHooks::update([](GetDataHooks& h) { h.rootNavController = nullptr; });
        delete nav_;
        SignedInTest::TearDown();
    }
    NoticeCategory_New category(const char* route, int noticeType) {
        NoticeCategory_New row = *NoticeCategoryFactory::shareInstance().getNoticeCategoryByRouting(route);
        row.noticeType = noticeType;
        return row;
    }
    void push(platform::ViewController* vc) {
        nav_->pushViewController(vc, false);
        nav_->finishTransition();
    }

    platform::NavigationController* nav_ = nullptr;
    QList<platform::Notification> posted_;
};

TEST_F(HandlerBase, ReadsTheRootStackAndPostsAfterTheWrite) {
    push(new OrganizationChat_VC("org'1", true));
    push(new noticestandin::UserChat_VC("42"));
    const NoticeScreenFacts facts = NoticeScreenFacts::readRoot();
    EXPECT_TRUE(facts.topIsUserChat);
    EXPECT_EQ(facts.currentId, "42");
    EXPECT_TRUE(facts.orgChatInStack);
    EXPECT_TRUE(facts.orgChatShowsChatPage);

    auto base = std::make_shared<NoticeCategoryManageBase>();
    MessageModel_New row;
    row.opt_id = "42";
    row.categoryId = categoryValue(ConversationCategory::User);
    row.reserved = "";
    base->notificationConversation(false, row, category("notify_text_msg", 1), false);
    EXPECT_GT(row.mid, 0);
    EXPECT_EQ(row.unreadCount, 0);
    EXPECT_TRUE(posted_.isEmpty());  // posted later, on the main queue
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted_.size() == 1; }));
    EXPECT_EQ(posted_[0].name, "kNotificationConversationAdd");
    EXPECT_EQ(posted_[0].object.value<MessageModel_New>().mid, row.mid);

    // The same sender while another chat is on top: counted and updated.
    nav_->popViewController(false);
    nav_->finishTransition();
    push(new noticestandin::UserChat_VC("43"));
    base->notificationConversation(true, row, category("notify_text_msg", 1), false);
    EXPECT_EQ(MessageManage_New::getModelByMid(row.mid)->unreadCount, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted_.size() == 2; }));
    EXPECT_EQ(posted_[1].name, "kNotificationConversationUpdate");
}

TEST_F(HandlerBase, ReplayedOrganisationUpdateTellsTheListNotToCount) {
    MessageModel_New row;
    row.opt_id = "9";
    row.categoryId = categoryValue(ConversationCategory::Organization);
    row.reserved = "earlier";
    EXPECT_TRUE(MessageManage_New::insertModel(row));

    auto base = std::make_shared<NoticeCategoryManageBase>();
    base->notificationConversation(true, row, category("notify_org_text_msg", 3), false);
    EXPECT_EQ(row.reserved, "000");
    EXPECT_EQ(MessageManage_New::getModelByMid(row.mid)->reserved, "earlier");
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted_.size() == 1; }));
    EXPECT_EQ(posted_[0].object.value<MessageModel_New>().reserved, "000");
}

TEST_F(HandlerBase, OfflineFetchTimeDefaultsToZero) {
    EXPECT_EQ(NoticeCategoryManageBase::getLastQueryOfflineMessageTime(), 0);
    platform::UserDefaults::standard().setDouble(1.7e12, "123456789time");
    EXPECT_EQ(NoticeCategoryManageBase::getLastQueryOfflineMessageTime(), 1.7e12);
}

}  // namespace

#include "UnreadRuleTest.moc"
