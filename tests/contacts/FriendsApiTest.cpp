// The session's friend calls against the test server: what each sends, what a reply changes
// in the friend stores and what the user is shown.
#include <gtest/gtest.h>

#include "AlertChecks.h"
#include "ContactsTestSupport.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "PhoneWindow.h"
#include "foundation/UserDefaults.h"
#include "RecordSeeds.h"

using namespace contactstest;
using testsupport::waitUntil;

namespace {

// Runs the real session calls over a socket to a local test server. A test sets the reply for a
// route with answer(), makes the call, and waits with waitUntil() because the reply comes back
// through the event loop. It then reads the friend stores, the recorded notifications and the
// alerts and toasts in shown. SetUp() opens the link before giving it to the session, and
// TearDown() takes it back before the base fixture is torn down.
class FriendsApiTest : public SignedInTest {
protected:
    // Declared before link, so it is destroyed after it and the connection never outlives its
    // server.
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    GetData& session = GetData::data();

    void SetUp() override {
        SignedInTest::SetUp();
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        // The handshake finishes asynchronously. The link goes to the session only once it is
        // open, so no test sends its first call on a socket that is still connecting.
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
    }
    void TearDown() override {
        // The session is a singleton that lives longer than the fixture, so it must let go of the
        // link before the link and the server disappear.
        session.setVelaroInstance(nullptr);
        link.reset();
        SignedInTest::TearDown();
    }
    void answer(const QString& route, const QVariantMap& reply) {
        // The reply is captured by value because the server runs this lambda after answer() has
        // returned. Setting the same route again replaces the earlier reply, which the loops below
        // depend on.
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    static QVariantMap ok(const QVariantMap& data) { return {{"code", 200}, {"data", data}}; }
};

TEST_F(FriendsApiTest, DeletingAGroupMovesItsFriendsToTheDefaultGroup) {
    // Group "gdef" starts with one friend and "g2" with three, which is where the count of 4 in
    // the reply comes from.
    const auto home = friendGroup("gdef", "我的好友", 1);
    const auto work = friendGroup("g2", "同事", 2);
    addFriend(home, "2001");
    for (const char* uid : {"2002", "2003", "2004"}) addFriend(work, uid);
    answer("api.groupHandler.del_group",
           ok({{"del_group_info", QVariantMap{{"gid", "g2"}}},
               {"my_friend_group_info", QVariantMap{{"gid", "gdef"}, {"group_name", "我的好友"}, {"count", 4}}}}));
    QStringList* all = record(GetData::kPostContactRefreshFriendAll);

    // The last argument picks the operation: with 3 the call goes out on the del_group route.
    session.addOrRenameOrDeleteFriendGroupByDic({{"gid", "g2"}}, 3);
    const auto sent = server.waitForFrame("api.groupHandler.del_group");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("gid"), "g2");
    EXPECT_EQ(sent->body.value("my_uid"), kMe);
    EXPECT_EQ(sent->body.value("opt_uid"), kMe);
    // The refresh notification is used as the signal that the stores have been changed, so nothing
    // is read from them before it.
    ASSERT_TRUE(waitUntil([&] { return all->size() == 1; }));

    QStringList moved;
    for (const auto& row : CD_FriendGroupUserManager::getFriendGroupUsersByGid("gdef")) moved << row->uid();
    // The order of the rows inside the group is not part of this check, so the uids are sorted
    // before comparing.
    moved.sort();
    EXPECT_EQ(moved, QStringList({"2001", "2002", "2003", "2004"}));
    EXPECT_EQ(CD_FriendGroupManager::getFriendGroupByGid("g2"), nullptr);
    // The friends are checked twice, through their own rows above and through the group's users
    // here, because the two sides of the relation have to agree after the move.
    EXPECT_EQ(CD_FriendGroupManager::getFriendGroupByGid("gdef")->users().size(), 4);
    // waitUntil() returns at the first notification. The extra 30 ms gives a second one, for
    // example one per moved friend, time to arrive and be counted.
    testsupport::spin(30);
    EXPECT_EQ(all->size(), 1) << "one notification for the whole change";
}

TEST_F(FriendsApiTest, FailuresShowTheirTextAndChangeNothing) {
    const auto home = friendGroup("gdef", "我的好友", 1);
    addFriend(home, "2001");
    // The server sends "内部错误" each time, but the user must see the fixed text of the operation.
    // Each entry of shown therefore proves both that an alert appeared and that the server's text
    // was not used.
    struct Case {
        const char* route;
        std::function<void(GetData::FriendCallback)> call;
        const char* shown;
    } cases[] = {
        {"api.userHandler.add_or_update_remark",
         [&](auto cb) { session.setRemarkForMyFriendByUid("2001", "老王", cb); }, "alert:添加好友备注失败"},
        {"api.friendsHandler.del_friend", [&](auto cb) { session.deleteMyFriendByUid("2001", cb); },
         "alert:删除好友失败"},
        {"api.friendsHandler.move_friend_to_group",
         [&](auto cb) { session.changeGroupForMyFriendByUid("2001", "gdef", "g9", cb); },
         "alert:变更好友分组失败"},
        {"api.friendsHandler.add_black", [&](auto cb) { session.setBlackForMyFriendByUid("2001", cb); },
         "alert:操作失败，请稍后再试"},
    };
    for (const Case& c : cases) {
        // shown collects across the whole test, so it is emptied to leave just this case's alert
        // in the comparison.
        shown.clear();
        answer(c.route, {{"code", 500}, {"error_string", "内部错误"}});
        int calls = 0;
        RtData outcome;
        c.call([&](const RtData& r) {
            ++calls;
            outcome = r;
        });
        ASSERT_TRUE(waitUntil([&] { return calls > 0; })) << c.route;
        // Keeps the event loop running after the first callback, so a second callback or a second
        // alert for the same failure would be caught by the exact checks below.
        testsupport::spin(20);
        EXPECT_EQ(calls, 1) << c.route;
        EXPECT_FALSE(outcome.status());
        EXPECT_EQ(shown, QStringList({QString::fromUtf8(c.shown)})) << c.route;
    }
    // Read once after all four failures: the friend is still in "gdef", neither moved to "g9" nor
    // deleted, and has no remark.
    const auto row = CD_FriendGroupUserManager::getFriendGroupUserByUid("2001");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->gid(), "gdef");
    EXPECT_TRUE(row->remark().isEmpty());
}

TEST_F(FriendsApiTest, DeletingAFriendOrAnUnknownRow) {
    const auto home = friendGroup("gdef", "我的好友", 1);
    addFriend(home, "2001");
    QStringList* changed = record(GetData::kPostContactRefreshFriend);
    answer("api.friendsHandler.del_friend", ok({{"uid", "2001"}}));
    int calls = 0;
    session.deleteMyFriendByUid("2001", [&](const RtData&) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(CD_FriendGroupUserManager::getFriendGroupUserByUid("2001"), nullptr);
    // Reads the count through the pointer taken before the deletion, so a group object already
    // held elsewhere must see the change as well.
    EXPECT_EQ(home->count(), 0) << "the last friend gone leaves the count at 0";
    // The notification carries the id of the group that lost the friend, not the uid of the
    // friend.
    EXPECT_EQ(*changed, QStringList({"gdef"}));
    EXPECT_TRUE(testsupport::shownAlertMessages().contains("删除好友成功"));

    // A reply naming a row this device does not hold changes nothing here.
    answer("api.friendsHandler.del_friend", ok({{"uid", "../x"}}));
    session.deleteMyFriendByUid("../x", [&](const RtData&) { ++calls; });
    // The callback still runs for an unknown uid, so a caller waiting for it is not left hanging.
    // The list of notifications keeps its single entry from the first deletion.
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(*changed, QStringList({"gdef"}));
}

// Friend requests by uid and by number share one rule: "请求已发出" only once the server has
// taken them; a refusal reports the server's reason (oneself, a friend already, a malformed
// number), a bare failure the general text.
TEST_F(FriendsApiTest, FriendRequestsSayTheyWentOnlyWhenTheyDid) {
    // byPhone selects both the call and the route. msg is what the callback receives and shown is
    // what the session displays by itself. On a refusal shown stays empty, so presenting the
    // reason is left to the caller.
    struct Case {
        const char* what;
        QVariantMap reply;
        bool byPhone;
        QString msg;
        QStringList shown;
    };
    // Success depends on code 200 alone: data may be missing or an empty list. Code 601 without an
    // error_string falls back to kAddFriendFailText, while the two 403 replies pass their own text
    // through.
    const QList<Case> cases{
        {"taken, by uid", {{"code", 200}}, false, "", {"toast:请求已发出"}},
        {"taken, by number", {{"code", 200}, {"data", QVariantList()}}, true, "", {"toast:请求已发出"}},
        {"refused without a reason", {{"code", 601}}, false, GetData::kAddFriendFailText, {}},
        {"a friend already", {{"code", 403}, {"error_string", "对方已经是您的好友"}}, true, "对方已经是您的好友", {}},
        {"oneself", {{"code", 403}, {"error_string", "不能添加自己为好友"}}, false, "不能添加自己为好友", {}},
    };
    for (const Case& c : cases) {
        shown.clear();
        const QString route = c.byPhone ? "api.friendsHandler.add_friends_by_phones" : "api.friendsHandler.add_friends";
        answer(route, c.reply);
        QList<RtData> outcomes;
        if (c.byPhone) {
            session.addFriendByPhones({QVariantMap{{"phone", "13800000002"}}}, [&](const RtData& r) { outcomes << r; });
        } else {
            // Two uids go out in one call and still produce a single callback.
            session.addFriendByUids({"2001", "2002"}, [&](const RtData& r) { outcomes << r; });
        }
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; })) << c.what;
        EXPECT_EQ(outcomes[0].msg(), c.msg) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST_F(FriendsApiTest, AConfirmedMoveClosesOnlyTheScreenThatAskedForIt) {
    const auto home = friendGroup("gdef", "我的好友", 1);
    friendGroup("g2", "同事", 2);
    addFriend(home, "2001");
    // A real navigation stack is needed here, because the session itself closes the asking screen
    // when the move is confirmed.
    testsupport::PhoneWindow phone({.sessionRoot = true});
    auto* nav = phone.nav();
    const QVariantMap moved = ok({{"from_group_info", QVariantMap{{"gid", "gdef"}}},
                                  {"to_group_info", QVariantMap{{"gid", "g2"}}},
                                  {"uid", "2001"}});
    server.onRoute("api.friendsHandler.move_friend_to_group", [moved](const testsupport::WsFrame&) {
        return std::optional(moved);
    });
    // The root and the asking screen make two. When nothing else is opened, the confirmation
    // closes the asking screen and one is left. When the user has opened another, there are three
    // and all three must stay.
    struct Case {
        bool userOpensAnother;
        int screensLeft;
    } cases[] = {{false, 1}, {true, 3}};
    for (const Case& c : cases) {
        while (nav->viewControllers().size() > 1) nav->popViewController(false);
        nav->pushViewController(new platform::ViewController, false);  // the asking screen
        int calls = 0;
        session.changeGroupForMyFriendByUid("2001", "gdef", "g2", [&](const RtData&) { ++calls; });
        // Pushed after the request is sent but before the wait lets the reply be handled, so the
        // reply finds a different screen on top.
        if (c.userOpensAnother) nav->pushViewController(new platform::ViewController, false);
        ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
        testsupport::spin(20);
        EXPECT_EQ(nav->viewControllers().size(), c.screensLeft) << "another screen opened: " << c.userOpensAnother;
    }
    EXPECT_EQ(CD_FriendGroupUserManager::getFriendGroupUserByUid("2001")->gid(), "g2");
    // The window is a local of this test, so the hook is cleared while it still exists. Otherwise
    // the hook would point to a navigation controller that is gone.
    GetDataHooks::update([](GetDataHooks& h) { h.rootNavController = nullptr; });
}

TEST_F(FriendsApiTest, AcceptingARequestFilesTheFriendAndClearsTheRequest) {
    friendGroup("gdef", "我的好友", 1);
    // Stores a pending request, type 3, from 3003 to the signed-in user. Its msgId "m1" is the one
    // passed to the accepting call, and the row must be gone afterwards.
    testsupport::NoticeSeed{.myUid = "3003",
                            .optId = kMe,
                            .title = "王五",
                            .content = "想加你",
                            .icon = "avatar_pic.png",
                            .isVerify = true,
                            .type = 3,
                            .time = 1,
                            .msgId = "m1"}.saveWithMsgIdToRet();
    std::shared_ptr<CD_User_Protocol> offered;
    // Stands in for the step that offers to move the new friend to another group. Keeping the row
    // lets the test wait for that step and check that the friend is already filed in "gdef" when
    // it is offered.
    GetDataHooks::update([&](GetDataHooks& h) {
        h.showMoveFriendToGroup = [&](const std::shared_ptr<CD_User_Protocol>& row) { offered = row; };
    });
    QStringList* refreshed = record(GetData::kNoticeListViewRefresh);
    answer("api.friendsHandler.agree_add_by_friend_by_safe",
           ok({{"opt_uid", "3003"},
               {"userinfo", QVariantMap{{"uid", "3003"}, {"nickname", "王五"}, {"status", 1}}},
               {"group_info", QVariantMap{{"gid", "gdef"}, {"group_name", "我的好友"}}},
               {"time", 5}}));

    session.agreeAddFriendByUid("3003", "m1");
    const auto sent = server.waitForFrame("api.friendsHandler.agree_add_by_friend_by_safe");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body.value("msg_id"), "m1");
    ASSERT_TRUE(waitUntil([&] { return offered != nullptr; }));
    EXPECT_EQ(offered->uid(), "3003");
    EXPECT_EQ(offered->belongId(), "gdef");
    // Looks the request up by its two uids and type 3, so it would also be found if only its
    // message id had changed.
    EXPECT_EQ(CD_NoticeManager::getNoticeByOptId(kMe, QString(), "3003", 3), nullptr);
    // Asks for at least one refresh of the notice list. How many are posted is deliberately left
    // open.
    EXPECT_FALSE(refreshed->isEmpty());
    // The status 1 inside the reply's userinfo also sets the online flag of the new friend.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::onlineFlagKey("3003")));
}

}  // namespace
