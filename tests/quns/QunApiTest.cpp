// The session's qun calls against the test server: what each sends, what a reply changes in
// the qun stores and the notice list, and what the user is shown.
#include <gtest/gtest.h>

#include "AlertChecks.h"
#include "QunTestSupport.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "uikit/AlertView_Manager.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

using namespace quntest;
using testsupport::waitUntil;

namespace {

// Runs the session's qun requests over a real socket to a local test server and checks the request
// body, the stores and what the user sees. A test scripts the reply of a route with answer(),
// calls the session, then waits for an alert, a callback or a posted notification before it reads
// the stores. The session is shared by the whole process, so SetUp hands it a link that is already
// open and TearDown takes that link away again. Lists from record() and scripted replies must be
// in place before the call they observe.
class QunApiTest : public QunTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    GetData& session = GetData::data();

    void SetUp() override {
        QunTest::SetUp();
        // The notice list's row in the conversation store goes in before the link opens, so it is
        // there when a reply writes a notice line.
        MessageModel_New notices;
        notices.categoryId = categoryValue(ConversationCategory::NoticeList);
        EXPECT_TRUE(MessageManage_New::insertModel(notices));
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        // Opening is asynchronous. The assertion leaves SetUp on a timeout, so the session is not
        // given a link that cannot send yet.
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
    }
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        // The session outlives the fixture, so it has to let go of the link before the fixture
        // drops its own reference and the server member is destroyed.
        session.setVelaroInstance(nullptr);
        link.reset();
        QunTest::TearDown();
    }
    void answer(const QString& route, const QVariantMap& reply) {
        // The reply is captured by value because the handler runs later, from the event loop, when
        // the caller's map may be gone. Calling answer() again for a route makes the new reply
        // count, which the removal test relies on.
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    static QVariantMap ok(const QVariantMap& data = {}) { return {{"code", 200}, {"data", data}}; }
    static QVariantMap refused(int code, const QString& text) { return {{"code", code}, {"error_string", text}}; }
    // Seeds a type 12 entry from 2002 to the user. Title and text are the same for every qid, so
    // entries differ in belongId and msgId alone.
    static void invitation(const QString& qid, const QString& msgId) {
        testsupport::NoticeSeed{.myUid = "2002",
                                .belongId = qid,
                                .optId = kMe,
                                .title = "周末",
                                .content = "用户李明邀请您加入周末群",
                                .isVerify = true,
                                .type = 12,
                                .time = 10,
                                .msgId = msgId}.saveWithMsgIdToRet();
    }
};

// Two invitations into q1 and one into q7 are waiting. Accepting m1 must also drop m2, which names
// the same qun, and add one type 13 line: 3 - 2 + 1 leaves two entries.
TEST_F(QunApiTest, AcceptingStoresTheQunBeforeItsMembersDropsItsInvitationsAndReplaysTheAnswer) {
    invitation("q1", "m1");
    invitation("q1", "m2");
    invitation("q7", "m3");
    answer("api.qunHandler.agree_invite_user_to_qun_by_safe",
           ok({{"qun_info", QVariantMap{{"qid", "q1"}, {"qun_name", "周末"}, {"uid", "2002"}}},
               {"qun_user_list", QVariantList{QVariantMap{{"uid", kMe}, {"nickname", "我"}, {"status", 1}},
                                              QVariantMap{{"uid", "2002"}, {"nickname", "李明"}, {"status", 0}}}}}));
    // Recording starts before the request, otherwise a refresh posted while the reply is handled
    // could be missed.
    QStringList* all = record(GetData::kPostContactRefreshQunAll);

    session.agreeInviteAddToQunByQid("q1", "m1");
    const auto sent = server.waitForFrame("api.qunHandler.agree_invite_user_to_qun_by_safe");
    ASSERT_TRUE(sent);
    // The whole body is compared, so an additional field fails as well. Both uids are the user's
    // own because he answers for himself.
    EXPECT_EQ(sent->body, QVariantMap({{"my_uid", kMe}, {"opt_uid", kMe}, {"qid", "q1"}, {"msg_id", "m1"}}));
    // The alert marks the reply as handled; the store checks below read at once and depend on this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return shown.contains("alert:恭喜您，加入周末群成功"); }));
    // The members joined the stored qun, so they are its member set.
    const auto q = CD_QunManager::getQunByQid("q1");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->users().size(), 2);
    EXPECT_EQ(memberUids("q1"), QStringList({kMe, "2002"}));
    // The flag comes from status 1 in the user's entry of the member list.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::onlineFlagKey(kMe)));
    QStringList left;
    for (const auto& n : CD_NoticeManager::getAllNotice()) left << QStringLiteral("%1|%2").arg(n->msg_type()).arg(n->content());
    // Sorted so that the order in which the store returns its entries does not matter.
    left.sort();
    EXPECT_EQ(left, QStringList({"12|用户李明邀请您加入周末群", "13|您已同意加入周末群"}))
        << "every invitation into that qun goes; the other qun's stays; the replay writes its line";
    EXPECT_TRUE(waitUntil([&] { return all->size() == 1; }));
}

TEST_F(QunApiTest, RefusingDropsTheInvitationsAndReplaysTheRefusal) {
    invitation("q1", "m1");
    // The reply carries the qun's name for the refusal line, yet the qun itself must not be
    // stored, as the last check shows.
    answer("api.qunHandler.refuse_invite_user_to_qun_by_safe",
           ok({{"opt_uid", kMe}, {"qid", "q1"}, {"qun_info", QVariantMap{{"qid", "q1"}, {"qun_name", "周末"}}}}));
    session.refuseInviteAddToQunByQid("q1", "m1");
    ASSERT_TRUE(waitUntil([&] { return shown.contains("alert:拒绝加入群成功!"); }));
    // One entry in total means the invitation is gone and the refusal has taken its place. The
    // assertion also guards the first() below from an empty list.
    ASSERT_EQ(CD_NoticeManager::getAllNotice().size(), 1);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->content(), "您已拒绝加入周末群");
    EXPECT_FALSE(CD_QunManager::getQunByQid("q1"));
}

// The same creation runs without and with uids to invite. In both cases the callback must come
// once, after the member list is stored.
TEST_F(QunApiTest, CreationFetchesMembersAndInvitesSideBySide) {
    struct Case {
        QStringList uids;
        bool invites;
    } cases[] = {{{}, false}, {{"2002", "2003"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uids.join(QLatin1Char(',')).toStdString());
        resetQuns();
        // Both cases share one server, so frames of the earlier case must not satisfy the lookups
        // of the next.
        server.clearFrames();
        shown.clear();
        // Stands for the screen that started the creation; whether it is still on the stack shows
        // if the invitation closed it.
        auto* asking = new platform::ViewController;
        nav->pushViewController(asking, false);
        answer("api.qunHandler.create_qun", ok({{"qid", "q5"}, {"qun_name", " 周末 "}, {"uid", kMe}}));
        answer("api.qunHandler.get_user_list_by_qid",
               ok({{"qid", "q5"}, {"qun_user_list", QVariantList{QVariantMap{{"uid", kMe}, {"nickname", "我"}}}}}));
        answer("api.qunHandler.invite_users_to_qun", ok());
        std::optional<RtData> outcome;
        int calls = 0;
        session.createQunAndInviteUsersToQunByName(" 周末 ", c.uids, [&](const RtData& r) {
            outcome = r;
            ++calls;
        });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->status());
        EXPECT_EQ(memberUids("q5"), QStringList({kMe})) << "the callback follows the member list";
        // The spaces around the name reach the server unchanged.
        EXPECT_EQ(server.requireFrame("api.qunHandler.create_qun").body.value("qun_name"), " 周末 ");
        if (c.invites) {
            const auto invite = server.waitForFrame("api.qunHandler.invite_users_to_qun");
            ASSERT_TRUE(invite);
            // The uids travel as one comma-joined string, not as a list.
            EXPECT_EQ(invite->body.value("uids"), "2002,2003");
            EXPECT_TRUE(shown.contains("toast:请求已发出"));
            ASSERT_TRUE(waitUntil([] { return testsupport::shownAlertMessages().contains("邀请成员成功！"); }));
            // The pointer is only compared, not followed, since popping may already have deleted
            // the screen.
            EXPECT_TRUE(waitUntil([&] { return !nav->viewControllers().contains(asking); }))
                << "a successful invitation closes the screen that asked";
        } else {
            // A request that must not happen cannot be waited for, so the event loop gets some
            // time to show it.
            testsupport::spin(50);
            EXPECT_TRUE(server.frames("api.qunHandler.invite_users_to_qun").isEmpty());
            EXPECT_TRUE(nav->viewControllers().contains(asking));
            nav->popToRootViewController(false);
        }
        // Counted after the invitation has run its course, so a second callback caused by it would
        // show up here.
        EXPECT_EQ(calls, 1);
    }
}

// Four removals in a row: a success, a qun not stored here, a refusal and a missing link. Only the
// first may change q1, from three members to the user and 2003.
TEST_F(QunApiTest, RemovalChangesTheQunOnSuccessAndReportsARefusal) {
    qun("q1", "周末", kMe, {kMe, "2002", "2003"});
    QStringList* one = record(GetData::kPostContactRefreshQun);
    answer("api.qunHandler.kick_user", ok({{"qid", "q1"}, {"qun_name", "周末"}, {"count", 2}}));
    std::optional<RtData> outcome;
    session.kickUserFromQunBy("q1", "2002", [&](const RtData& r) { outcome = r; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->status());
    EXPECT_EQ(server.requireFrame("api.qunHandler.kick_user").body,
              QVariantMap({{"my_uid", kMe}, {"opt_uid", "2002"}, {"qid", "q1"}}));
    EXPECT_TRUE(shown.contains("alert:移出成功！"));
    EXPECT_EQ(memberUids("q1"), QStringList({kMe, "2003"}));
    EXPECT_EQ(CD_QunManager::getQunByQid("q1")->users().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return *one == QStringList{"q1"}; }));

    // A qun no longer kept here: nothing comes back into the store.
    outcome.reset();
    session.kickUserFromQunBy("gone", "2002", [&](const RtData& r) { outcome = r; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(CD_QunManager::getQunByQid("gone"));

    answer("api.qunHandler.kick_user", refused(403, "只有群主可以这样做"));
    // The waits look for a value in outcome, so it must be emptied before each call; the previous
    // result would end the wait at once.
    outcome.reset();
    session.kickUserFromQunBy("q1", "2003", [&](const RtData& r) { outcome = r; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->status());
    // The server's own text is shown for this refusal, and 2003 stays a member.
    EXPECT_TRUE(shown.contains("alert:只有群主可以这样做"));
    EXPECT_EQ(memberUids("q1"), QStringList({kMe, "2003"}));

    // No link to send on: the caller hears the failure once and the alert names the network,
    // never an empty alert.
    session.setVelaroInstance(nullptr);
    // Emptied so that the comparison below covers everything shown for this call, including a
    // second alert.
    shown.clear();
    outcome.reset();
    int calls = 0;
    session.kickUserFromQunBy("q1", "2003", [&](const RtData& r) {
        outcome = r;
        ++calls;
    });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    // Leaves time for a repeated callback or alert before they are counted.
    testsupport::spin(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(outcome->status());
    EXPECT_EQ(shown, QStringList{"alert:" + GetData::kNetFailText});
    EXPECT_EQ(memberUids("q1"), QStringList({kMe, "2003"}));
    session.setVelaroInstance(link);
}

TEST_F(QunApiTest, LeavingRenamingDisbandingByTheirReplies) {
    qun("q1", "周末", kMe, {kMe, "2002"});
    struct Case {
        // Selects the request: 1 goes to quit_qun, 2 to rename_qun and 3 to del_qun.
        int handleType;
        const char* route;
        QVariantMap reply;
        // Code 6877 brings up the client's own wording instead of the server's "x", while 403
        // passes the server's text on.
        const char* shownText;
        bool qunKept;
    } cases[] = {
        {3, "api.qunHandler.del_qun", refused(6877, "x"), "alert:群钱包还有余额，不能解散", true},
        {1, "api.qunHandler.quit_qun", refused(403, "群主不能退出群，请解散该群"), "alert:群主不能退出群，请解散该群", true},
        {3, "api.qunHandler.del_qun", ok(), "alert:解散群成功！", true},
        {1, "api.qunHandler.quit_qun", ok(), "alert:退出群成功！", true},
        {2, "api.qunHandler.rename_qun", ok({{"qid", "q1"}, {"qun_name", "新名"}}), "alert:重命名成功", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownText);
        shown.clear();
        answer(c.route, c.reply);
        session.quitOrRenamOrDeleteQunByPostDic({{"qid", "q1"}, {"qun_name", "新名"}}, c.handleType);
        ASSERT_TRUE(waitUntil([&] { return shown.contains(QString::fromUtf8(c.shownText)); })) << shown.join('\n').toStdString();
        const auto sent = server.requireFrame(c.route);
        EXPECT_EQ(sent.body.value("my_uid"), kMe);
        EXPECT_EQ(sent.body.value("opt_uid"), kMe);
        EXPECT_EQ(bool(CD_QunManager::getQunByQid("q1")), c.qunKept) << "the server's notice removes it, not the reply";
        // del_qun and quit_qun each appear twice in the table; without this a later case could
        // find the frame of an earlier one.
        server.clearFrames();
    }
    // Renaming is the one reply that changes the stored qun at once, so the new name is read after
    // the loop.
    EXPECT_EQ(CD_QunManager::getQunByQid("q1")->qun_name(), "新名");
}

// The successful reply has empty data, so the stored name, spaces included, can only come from the
// request.
TEST_F(QunApiTest, CardNameStoresWhatWasSent) {
    qun("q1", "周末", "2002", {kMe, "2002"});
    QStringList* status = record(GetData::kPostContactUserStatus);
    answer("api.qunHandler.change_qun_user_remark", ok());
    session.modifyQunNickname("api.qunHandler.change_qun_user_remark",
                              {{"opt_uid", kMe}, {"qid", "q1"}, {"qun_remark", " 老王 "}});
    ASSERT_TRUE(waitUntil([&] { return *status == QStringList{kMe}; }));
    EXPECT_EQ(CD_QunUserManager::getQunUserByUid(kMe, "q1")->displayName(), " 老王 ");

    answer("api.qunHandler.change_qun_user_remark", refused(400, "x"));
    session.modifyQunNickname("api.qunHandler.change_qun_user_remark",
                              {{"opt_uid", kMe}, {"qid", "q1"}, {"qun_remark", "新"}});
    // The refusal shows a fixed text rather than the server's "x", and the name stored before must
    // survive.
    ASSERT_TRUE(waitUntil([&] { return shown.contains("alert:设置昵称失败，请重试！"); }));
    EXPECT_EQ(CD_QunUserManager::getQunUserByUid(kMe, "q1")->displayName(), " 老王 ");
}

}  // namespace
