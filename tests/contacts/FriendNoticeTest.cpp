// The user and friend notices: the notice-list line of each friend notice by how it arrived,
// the own-action skip, the phone-call alert text, the status notice, and the forced logout's
// timing.
#include <gtest/gtest.h>

#include "ContactsTestSupport.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/NoticeManager/NoticeCategoryManage_Notice.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_UserManager.h"
#include "stores/MessageManage_New.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "stores/ConversationCategory.h"

using namespace contactstest;

namespace {

// Each test hands a payload to a handler of NoticeCategoryManage_Notice through handle() and then
// reads the result back from the stores, mostly with lines(). The results live in the stores, the
// defaults and the session, not in the handler, so a test that needs an empty notice list between
// steps has to call deleteAllNotice() itself. SetUp() adds the notice-list conversation row first,
// because getNoticeListModel() is dereferenced for its unread count, text and marker.
class FriendNoticeTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        MessageModel_New notices;
        notices.categoryId = categoryValue(ConversationCategory::NoticeList);
        notices.title = QStringLiteral("通知");
        EXPECT_TRUE(MessageManage_New::insertModel(notices));
    }
    // noticeType is the only thing that varies between arrivals: Online, Offline or Replayed. The
    // remaining fields keep their defaults, so a difference in the resulting text comes from the
    // arrival or the payload.
    static NoticeCategory_New arrival(int noticeType) {
        NoticeCategory_New row;
        row.categoryId = categoryValue(ConversationCategory::NoticeList);
        row.noticeType = noticeType;
        return row;
    }
    // Gives one "type|my_uid|content" string per stored notice, so a single comparison checks the
    // number of notices as well as their fields.
    static QStringList lines() {
        QStringList out;
        // The two-string arg() call fills %2 and %3 in one pass, so a percent sequence inside a
        // uid would not be replaced by the content.
        for (const auto& n : CD_NoticeManager::getAllNotice())
            out << QStringLiteral("%1|%2|%3").arg(n->msg_type()).arg(n->my_uid(), n->content());
        return out;
    }
    // Takes a member pointer so that all the handlers share one call path. A new handler is made
    // for each call, so nothing can carry over from one notice to the next inside the object.
    void handle(void (NoticeCategoryManage_Notice::*method)(const QVariantMap&, const NoticeCategory_New&),
                const QVariantMap& content, int noticeType) {
        auto handler = std::make_shared<NoticeCategoryManage_Notice>();
        ((*handler).*method)(content, arrival(noticeType));
    }
};

TEST_F(FriendNoticeTest, FriendRequestLineByArrival) {
    // The sender is the signed-in user, which is what makes this the user's own request coming
    // back.
    const QVariantMap fromMe{{"my_uid", kMe}, {"userinfo", QVariantMap{{"nickname", "我"}}}, {"time", 10}};
    handle(&NoticeCategoryManage_Notice::handleAddFriendNotice, fromMe, NoticeCategory_New::Online);
    EXPECT_TRUE(lines().isEmpty()) << "the user's own request, online, writes nothing";

    // The empty text matters later: the offline delivery of this same payload has to build its
    // line from the nickname.
    const QVariantMap request{{"my_uid", "3003"},
                              {"userinfo", QVariantMap{{"nickname", "王五"}}},
                              {"text", ""},
                              {"time", 20},
                              {"msg_id", "m1"}};
    handle(&NoticeCategoryManage_Notice::handleAddFriendNotice, request, NoticeCategory_New::Online);
    EXPECT_EQ(MessageManage_New::getNoticeListModel()->unreadCount, 1);
    // Same requester and msg_id, but a later time and a real text. The existing line must be
    // replaced, giving one line with the new text while the unread count stays at 1. The markup in
    // the text is stored as it came.
    QVariantMap again = request;
    again.insert("text", "<b>我是王五</b>");
    again.insert("time", 30);
    handle(&NoticeCategoryManage_Notice::handleAddFriendNotice, again, NoticeCategory_New::Online);
    EXPECT_EQ(lines(), QStringList({"3|3003|<b>我是王五</b>"})) << "one line per requester, the latest text";
    const auto entry = CD_NoticeManager::getNoticeByMsgId("m1");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->is_need_verify());
    EXPECT_EQ(entry->icon_url(), "avatar_pic.png");
    const auto row = MessageManage_New::getNoticeListModel();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadCount, 1) << "a request delivered again while unread counts once";
    EXPECT_EQ(row->content, "<b>我是王五</b>");

    // Without this the line already stored for 3003 would still be there, and the offline result
    // could not be told from the online one.
    EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
    handle(&NoticeCategoryManage_Notice::handleAddFriendNotice, request, NoticeCategory_New::Offline);
    EXPECT_EQ(lines(), QStringList({"3|3003|王五 请求添加您为好友"}));
    EXPECT_EQ(MessageManage_New::getNoticeListModel()->reserved, NoticeCategoryManage_Notice::kMarkerNone);
}

TEST_F(FriendNoticeTest, AnswerTextsByArrival) {
    friendGroup("gdef", "我的好友", 1);
    // The group id in group_info decides where the new friend is filed, so "gdef" has to match the
    // group created above.
    const QVariantMap agreed{{"opt_uid", "3003"},
                             {"userinfo", QVariantMap{{"uid", "3003"}, {"nickname", "王五"}, {"status", 1}}},
                             {"group_info", QVariantMap{{"gid", "gdef"}}},
                             {"time", 10}};
    const QVariantMap refused{{"opt_uid", "3003"}, {"userinfo", QVariantMap{{"nickname", "王五"}}}, {"time", 10}};
    // For an agreement, Online and Offline give the same wording and only Replayed turns it round
    // to "you agreed". The uid column differs too: agreements are stored under 1001, which the
    // payload does not contain, and refusals under the payload's opt_uid, 3003.
    struct Case {
        bool agree;
        int noticeType;
        const char* line;
    } cases[] = {
        {true, NoticeCategory_New::Online, "4|1001|用户王五同意加您为好友"},
        {true, NoticeCategory_New::Offline, "4|1001|用户王五同意加您为好友"},
        {true, NoticeCategory_New::Replayed, "4|1001|您已同意王五的好友申请"},
        {false, NoticeCategory_New::Online, "5|3003|用户王五拒绝加您为好友"},
        {false, NoticeCategory_New::Replayed, "5|3003|您已拒绝王五的好友申请"},
    };
    for (const Case& c : cases) {
        // Each case must leave exactly one line, so the notice of the case before is removed
        // first. The friend row made by an agreement is not removed.
        EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
        if (c.agree) {
            handle(&NoticeCategoryManage_Notice::handleAgreeAddFriendNotice, agreed, c.noticeType);
        } else {
            handle(&NoticeCategoryManage_Notice::handleRefuseAddFriendNotice, refused, c.noticeType);
        }
        EXPECT_EQ(lines(), QStringList({QString::fromUtf8(c.line)})) << c.line;
    }
    // Read after the whole loop, whose last two cases are refusals, so it also shows that a
    // refusal notice does not take away a friend row that is already filed.
    EXPECT_EQ(CD_FriendGroupUserManager::getFriendGroupUserByUid("3003")->gid(), "gdef")
        << "an agreement files the friend before anything else";

    EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
    // With is_no_pn_user set, the friend is still filed but no notice line is written. The uid
    // 4004 is new here, so its row can only come from this call.
    QVariantMap notUser = agreed;
    notUser.insert("is_no_pn_user", true);
    notUser.insert("userinfo", QVariantMap{{"uid", "4004"}, {"nickname", "赵六"}});
    handle(&NoticeCategoryManage_Notice::handleAgreeAddFriendNotice, notUser, NoticeCategory_New::Online);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(CD_FriendGroupUserManager::getFriendGroupUserByUid("4004"));

    // Without "group_info" (or without its id) no nameless group is made; the notice still shows.
    const int groups = int(CD_FriendGroupManager::getAllFriendGroups().size());
    // The invalid QVariant stands for a missing "group_info", and the map holds a name but no gid.
    // The group count is taken before the loop, so a group made in either round would show.
    for (const QVariant& info : {QVariant(), QVariant(QVariantMap{{"group_name", "x"}})}) {
        EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
        QVariantMap bare = agreed;
        bare.remove("group_info");
        if (info.isValid()) bare.insert("group_info", info);
        bare.insert("userinfo", QVariantMap{{"uid", "5005"}, {"nickname", "钱七"}});
        handle(&NoticeCategoryManage_Notice::handleAgreeAddFriendNotice, bare, NoticeCategory_New::Online);
        EXPECT_EQ(lines(), QStringList({"4|1001|用户钱七同意加您为好友"}));
        EXPECT_EQ(int(CD_FriendGroupManager::getAllFriendGroups().size()), groups);
    }
}

TEST_F(FriendNoticeTest, PhoneCallAlertText) {
    const QString q = QStringLiteral("\"");
    // The first case turns the colon before the opening quote and the comma after the closing
    // quote into line breaks, keeping the quotes round the number. Text with no quote, or with
    // just one, comes back unchanged. In the fourth case the quoted part is itself split by a
    // colon and a quote, and its pieces a and b are joined to "ab".
    struct Case {
        QString text, alert;
    } cases[] = {
        {"张三:" + q + "13800000001" + q + ",正在呼叫您", "张三\n" + q + "13800000001" + q + "\n正在呼叫您"},
        {"没有分隔", "没有分隔"},
        {"张三:" + q + "没有第二个", "张三:" + q + "没有第二个"},
        {"张三:" + q + "a:" + q + "b" + q + ",尾", "张三\n" + q + "ab" + q + "\n尾"},
        {"张三:" + q + "a:" + q + "b", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoticeCategoryManage_Notice::phoneCallAlertText(c.text), c.alert) << c.text.toStdString();
    }
}

TEST_F(FriendNoticeTest, StatusNoticeSetsFlagAndRecord) {
    // Starts the person with status 1 and is_online 1, so that both zeros read back below must
    // come from the notice.
    CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "李明"}, {"status", 1}, {"is_online", 1}});
    // The recorder has to be in place before the handler runs, or the post would be missed.
    QStringList* status = record(GetData::kPostContactUserStatus);
    handle(&NoticeCategoryManage_Notice::handleUserStatusChanged, {{"my_uid", "2002"}, {"status", 0}},
           NoticeCategory_New::Online);
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(GetData::onlineFlagKey("2002")));
    // A false flag could also mean that the key was never written, so its presence is checked
    // separately.
    EXPECT_TRUE(platform::UserDefaults::standard().contains(GetData::onlineFlagKey("2002")));
    const auto user = CD_UserManager::getUserByUid("2002");
    EXPECT_EQ(user->status(), 0);
    EXPECT_EQ(user->is_online(), 0);
    // One entry means one post, and the entry is the uid whose status changed.
    EXPECT_EQ(*status, QStringList({"2002"}));
    // An unknown person only changes the flag.
    handle(&NoticeCategoryManage_Notice::handleUserStatusChanged, {{"my_uid", "../x"}, {"status", 1}},
           NoticeCategory_New::Online);
    EXPECT_EQ(CD_UserManager::getUserByUid("../x"), nullptr);
}

TEST_F(FriendNoticeTest, KickSoonAfterConnectIsIgnoredLaterLogsOut) {
    // Time moves only by advance(), so the waits cost nothing. The clock is set up before the
    // connect time is taken, so that both belong to the same clock.
    platform::VirtualClock clock;
    GetData& session = GetData::data();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    session.setIsLogoutFailed(false);
    session.setWsLastConnnectTime(platform::nowSeconds());
    clock.advance(1500);
    handle(&NoticeCategoryManage_Notice::handleSelfIsKicked, {}, NoticeCategory_New::Online);
    EXPECT_FALSE(defaults.boolForKey("grabLoginByOther")) << "1.5 s after connecting";
    EXPECT_EQ(session.downContactListFlag(), 2);

    clock.advance(1500);
    // Goes through the distributor by name this time, which also covers the routing of
    // "notify_kick" to the handler. The two advances add up to 3000 ms since the connection, so
    // the limit lies somewhere between 1.5 s and 3 s.
    DistributeNotice::distributeOnlineNotice({{"my_uid", kMe}}, "notify_kick");
    EXPECT_TRUE(defaults.boolForKey("grabLoginByOther")) << "3 s after connecting";
    // The logout has two stages. The flag drops to 1 at once, and it returns to 2, with
    // NeedGetAllContact set, only after kKickSettleMs has passed. Work that relies on the second
    // stage must not expect it when the call returns.
    EXPECT_EQ(session.downContactListFlag(), 1) << "the main thread is not held for the second";
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("NeedGetAllContact") + kMe));
    clock.advance(NoticeCategoryManage_Notice::kKickSettleMs);
    EXPECT_EQ(session.downContactListFlag(), 2);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("NeedGetAllContact") + kMe));
    // Puts the flag back to false, otherwise the last check would see the value left by the
    // accepted kick.
    defaults.setBool(false, "grabLoginByOther");

    // The clock is well past the early-kick limit by now, so the failed-logout flag is the only
    // reason left for ignoring this kick.
    session.setIsLogoutFailed(true);
    clock.advance(5000);
    handle(&NoticeCategoryManage_Notice::handleSelfIsKicked, {}, NoticeCategory_New::Online);
    EXPECT_FALSE(defaults.boolForKey("grabLoginByOther")) << "after a failed logout";
    // The session object is shared between tests, so the flag is put back.
    session.setIsLogoutFailed(false);
}

}  // namespace
