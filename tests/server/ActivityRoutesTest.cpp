// The activity and discussion-group routes as a plain client meets them: the cost query and
// the paid creation (members only of the organisation, the order used once, the charge taken
// from the organisation's wallet, 73102 when it cannot pay), messages pushed to every member,
// pages, the disband; and the discussion groups: one group per tags and city, one group per
// user and kind, messages pushed to the other members, leaving.
#include <gtest/gtest.h>

#include <vector>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/GetData/FieldLimits.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Runs a server process for each test and talks to it as four signed-in demo users, checking reply
// codes, reply data and pushed messages. A test calls start() before anything else, since that
// fills the user list which ask(), pushesOf() and waitForPush() index by position, not by uid.
// Buying an activity takes two requests: the cost query answers with an order id, and the creation
// sends the plan again with that id. The two unwrapping helpers turn an absent reply into -1 or an
// empty map, so it shows up as a failed expectation.
int activityCode(const std::optional<QVariantMap>& reply) { return reply ? reply->value("code").toInt() : -1; }
QVariantMap activityData(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value("data").toMap() : QVariantMap();
}

// Serves as the body of the cost query and, with an order_id inserted, of the creation. The
// lifecycle travels as text by default; being a QVariant, it lets a test send out-of-range values
// such as "0" or "61" in the same form.
QVariantMap activityPlan(const QStringList& members, bool notifyAll = true, const QString& title = "周会",
                         const QVariant& lifecycle = "3") {
    QVariantList list;
    for (const QString& uid : members) list << QVariantMap{{"uid", uid}};
    return {{"create_org_id", "1"}, {"title", title}, {"user_list", list}, {"is_notify_all_users", notifyAll ? 1 : 0},
            {"description", "欢迎加入活动"}, {"lifecycle", lifecycle}};
}

class ActivityRoutes : public testing::Test {
protected:
    // A separate step rather than SetUp, so that a test can choose the server's arguments. Until
    // it has run, users is empty and no index into it is valid.
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        // The order fixes the indexes the tests use: 0 is 1001, 1 is 1002, 2 is 1003 and 3 is
        // 1011, who stays outside the activities as the non-member.
        for (int n : {1, 2, 3, 11}) users.push_back(signInDemoUser(server.httpPort(), server.wsPort(), n));
        for (const auto& u : users) ASSERT_FALSE(u.uid.isEmpty());
    }
    // The body is taken by value, so adding my_uid leaves the caller's map as it was and the same
    // body can be sent twice, as the reuse of an order is tested.
    std::optional<QVariantMap> ask(int who, const QString& route, QVariantMap body) {
        body.insert("my_uid", users[who].uid);
        return users[who].link->request(route, body);
    }
    // Gives only the content part of the matching pushes, in the order the link holds them.
    // Callers wait with waitForPush() first and then read .first() here.
    QList<QVariantMap> pushesOf(int who, const QString& type) {
        QList<QVariantMap> out;
        for (const auto& p : users[who].link->pushes())
            if (p.value("type") == type) out << p.value("content").toMap();
        return out;
    }
    // The count is the total of that type held by the link, not those arriving after the call;
    // waiting for a second push of one type needs count = 2.
    bool waitForPush(int who, const QString& type, int count = 1) {
        return testsupport::waitUntil([&] { return pushesOf(who, type).size() >= count; }, 5000);
    }
    // Reads the wallet of organisation 1 as user 0. A failed query reads as 0, so a test compares
    // against a balance taken beforehand, not a fixed sum.
    double orgBalance() {
        return activityData(ask(0, "api.walletHandler.getOrgAccountInfo", {{"org_id", "1"}}))
            .value("account_balance")
            .toDouble();
    }
    // Creates an activity of 1001 for 1002 and 1003; its id.
    QString create() {
        // The order id exists only once the cost query has answered, so this comes first. If
        // either request fails, the result is an empty id, which the caller must check.
        const auto cost = ask(0, "api.msgHandler.send_active_sms_deduct_info", activityPlan({"1002", "1003"}));
        QVariantMap body = activityPlan({"1002", "1003"});
        body.insert("order_id", activityData(cost).value("_id"));
        return activityData(ask(0, "api.activityHandler.promotional_activity_by_charge", body))
            .value("activity_info")
            .toMap()
            .value("activity_id")
            .toString();
    }

    // Declared before users so that it is destroyed after them: members go in reverse order, and
    // the links are gone before the server object is.
    testsupport::ServerProcess server;
    std::vector<SignedInUser> users;  // 1001 (400), 1002, 1003 (300), 1011 (100)
};

TEST_F(ActivityRoutes, ThePaidCreationChargesTheWalletOnceAndTellsEveryMember) {
    start();
    // The long-title case elsewhere in these tests measures by the app's bound, so it holds for
    // the server only while the two are equal.
    EXPECT_EQ(pserver::ServerLimits::kActivityTitle, FieldLimits::kActivityTitle);
    const double before = orgBalance();
    // Names the creator 1001 among the members on purpose: three are listed, two reminders are
    // priced, and 2 x 0.10 gives the 0.2 expected below.
    const auto cost = ask(0, "api.msgHandler.send_active_sms_deduct_info", activityPlan({"1002", "1003", "1001"}));
    ASSERT_EQ(activityCode(cost), codeValue(ReplyCode::Ok));
    const QVariantMap detail = activityData(cost).value("order_detail").toMap();
    EXPECT_TRUE(detail.value("is_charge").toBool());
    EXPECT_EQ(detail.value("user_count").toInt(), 2);  // the creator gets no reminder
    EXPECT_DOUBLE_EQ(detail.value("total_price").toDouble(), 0.2);
    // Leaves 1001 out although the quoted plan listed him. The order must still be accepted, so
    // the creator counts the same whether he is listed or not.
    QVariantMap body = activityPlan({"1002", "1003"});
    body.insert("order_id", activityData(cost).value("_id"));
    const auto made = ask(0, "api.activityHandler.promotional_activity_by_charge", body);
    ASSERT_EQ(activityCode(made), codeValue(ReplyCode::Ok));
    const QString id = activityData(made).value("activity_info").toMap().value("activity_id").toString();
    ASSERT_FALSE(id.isEmpty());
    // A tolerance is needed because 0.2 has no exact binary form and the subtraction may round
    // differently here and in the server.
    EXPECT_NEAR(orgBalance(), before - 0.2, 1e-9);
    // Index 0 is the creator: he is not sent a reminder, yet he gets the notice like the other
    // members.
    for (int who : {0, 1, 2}) {
        ASSERT_TRUE(waitForPush(who, "notify_promotional_activity")) << who;
        const QVariantMap notice = pushesOf(who, "notify_promotional_activity").first();
        EXPECT_EQ(notice.value("activity_info").toMap().value("activity_id"), id);
        EXPECT_EQ(notice.value("activity_msg").toMap().value("msg_content"), "欢迎加入活动");
    }
    // Checked after the three members have their notice; earlier, an empty list would say little.
    EXPECT_TRUE(pushesOf(3, "notify_promotional_activity").isEmpty());
    // The order is used.
    EXPECT_EQ(activityCode(ask(0, "api.activityHandler.promotional_activity_by_charge", body)), codeValue(ReplyCode::Refused));
    // The three are the creator and the two invited, and a member who is not the creator may ask
    // for them.
    const auto members = activityData(ask(1, "api.activityHandler.get_activity_user_list", {{"activity_id", id}}));
    EXPECT_EQ(members.value("user_list").toList().size(), 3);
}

TEST_F(ActivityRoutes, BadPlansAndLowLevelsAreRefused) {
    start();
    // The expected codes tell three kinds of refusal apart: too low a level is Refused, a
    // malformed plan BadRequest, and a title one character over its bound TooLarge. Only the cost
    // query is asked, so no order is needed.
    const struct {
        const char* name;
        int who;
        QVariantMap body;
        int code;
    } cases[] = {
        {"a member below 200", 3, activityPlan({"1002"}), codeValue(ReplyCode::Refused)},
        {"lifecycle 0", 0, activityPlan({"1002"}, true, "周会", "0"), codeValue(ReplyCode::BadRequest)},
        {"lifecycle 61", 0, activityPlan({"1002"}, true, "周会", "61"), codeValue(ReplyCode::BadRequest)},
        {"no members", 0, activityPlan({}), codeValue(ReplyCode::BadRequest)},
        {"only outsiders", 0, activityPlan({"1021"}), codeValue(ReplyCode::BadRequest)},
        {"a blank title", 0, activityPlan({"1002"}, true, "  "), codeValue(ReplyCode::BadRequest)},
        {"a long title", 0, activityPlan({"1002"}, true, QString(FieldLimits::kActivityTitle + 1, QChar(u'会'))), codeValue(ReplyCode::TooLarge)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(activityCode(ask(c.who, "api.msgHandler.send_active_sms_deduct_info", c.body)), c.code) << c.name;
}

TEST_F(ActivityRoutes, AShortWalletRefusesTheCreation) {
    start({"--wallet", "short"});
    // The quote is given even though the wallet cannot pay; the balance is what stops the
    // creation, hence the exact code BalanceShort rather than Refused.
    const auto cost = ask(0, "api.msgHandler.send_active_sms_deduct_info", activityPlan({"1002"}));
    QVariantMap body = activityPlan({"1002"});
    body.insert("order_id", activityData(cost).value("_id"));
    EXPECT_EQ(activityCode(ask(0, "api.activityHandler.promotional_activity_by_charge", body)), codeValue(ReplyCode::BalanceShort));
    // The refused creation must leave no activity behind in its creator's list.
    EXPECT_TRUE(activityData(ask(0, "api.activityHandler.get_activities_list", {})).value("activity_msg_list").toList().isEmpty());
}

TEST_F(ActivityRoutes, MessagesReachEveryMemberAndTheDisbandTellsThem) {
    start();
    const QString id = create();
    ASSERT_FALSE(id.isEmpty());
    const auto sent = ask(1, "api.activityHandler.send_activity_msg",
                          {{"activity_id", id}, {"msg_type", 55}, {"msg_content", "收到"}});
    ASSERT_EQ(activityCode(sent), codeValue(ReplyCode::Ok));
    // The sender, index 1, is included: activity messages come back to their author, unlike those
    // of the discussion groups.
    for (int who : {0, 1, 2}) {
        ASSERT_TRUE(waitForPush(who, "notify_activity_msg")) << who;
        const QVariantMap m = pushesOf(who, "notify_activity_msg").first();
        EXPECT_EQ(m.value("my_uid"), "1002");
        EXPECT_EQ(m.value("msg_content"), "收到");
        // Two messages, because the plan's description was posted as the first one at the creation
        // and this is the second.
        EXPECT_EQ(m.value("last_msg_page_info").toMap().value("msg_count").toInt(), 2);
    }
    EXPECT_EQ(activityCode(ask(3, "api.activityHandler.send_activity_msg",
                               {{"activity_id", id}, {"msg_type", 55}, {"msg_content", "x"}})),
              codeValue(ReplyCode::Refused));
    EXPECT_EQ(activityCode(ask(1, "api.activityHandler.send_activity_msg",
                               {{"activity_id", id}, {"msg_type", 61}, {"msg_content", "x"}})),
              codeValue(ReplyCode::BadRequest));
    const auto page = activityData(ask(2, "api.msgHandler.get_activity_msg_list_by_page",
                                       {{"activity_id", id}, {"page_index", 0}, {"page_size", 10}}));
    ASSERT_EQ(page.value("msg_list").toList().size(), 2);
    EXPECT_EQ(page.value("msg_list").toList().first().toMap().value("msg_content"), "收到");  // newest first
    // A refusal must leave the activity standing, or the creator's own disband right after it
    // would not succeed.
    EXPECT_EQ(activityCode(ask(3, "api.activityHandler.disband_activity", {{"activity_id", id}})), codeValue(ReplyCode::Refused));
    ASSERT_EQ(activityCode(ask(0, "api.activityHandler.disband_activity", {{"activity_id", id}})), codeValue(ReplyCode::Ok));
    for (int who : {0, 1, 2}) EXPECT_TRUE(waitForPush(who, "notify_disband_activity")) << who;
}

TEST_F(ActivityRoutes, DiscussionGroupsFormByTagsAndCityAndKeepOneGroupPerKind) {
    start();
    // 1002 carries both hobbies; 1003 takes them on.
    for (const char* name : {"篮球", "摄影"})
        ASSERT_EQ(activityCode(ask(2, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", name}})), codeValue(ReplyCode::Ok)) << name;
    const QVariantMap enter{{"tag_ids", QVariantList{"t1-1"}}, {"city_id", "310100"}, {"city_name", "上海"}};
    // 1002 enters first and 1003 second with the same tag and city, so the second reply must name
    // the group the first one got.
    const auto a = ask(1, "api.tagGroupHandler.enterDiscussionGroup", enter);
    const auto b = ask(2, "api.tagGroupHandler.enterDiscussionGroup", enter);
    ASSERT_EQ(activityCode(a), codeValue(ReplyCode::Ok));
    const QString group = activityData(a).value("tag_group_info").toMap().value("_id").toString();
    EXPECT_EQ(activityData(b).value("tag_group_info").toMap().value("_id"), group);
    EXPECT_EQ(activityData(b).value("tag_group_info").toMap().value("hobby_infos").toList().size(), 1);
    EXPECT_TRUE(waitForPush(2, "notify_enter_discussion_group"));
    ASSERT_EQ(activityCode(ask(1, "api.tagGroupHandler.sendTextDiscussionGroupMsg",
                               {{"tag_group_id", group}, {"msg_content", "一起打球"}})),
              200);
    ASSERT_TRUE(waitForPush(2, "notify_tag_group_text_msg"));
    EXPECT_EQ(pushesOf(2, "notify_tag_group_text_msg").first().value("text_content"), "一起打球");
    // Looked at once the other member has the message, so the sender's copy, had there been one,
    // has had time to arrive.
    EXPECT_TRUE(pushesOf(1, "notify_tag_group_text_msg").isEmpty());
    // Hides the fixture's users for the rest of this test; ask() still reads the fixture's own
    // list.
    const auto users = ask(2, "api.tagGroupHandler.getDiscussionGroupUserList", {{"tag_group_id", group}});
    // toMap() on a list gives an empty map, so a size of 0 together with the two entries below
    // shows the type of data.
    EXPECT_EQ(activityData(users).size(), 0);  // a list, not a dictionary
    EXPECT_EQ(users->value("data").toList().size(), 2);
    // Another group of the same kind moves the user (the old one told), bad input refused.
    ASSERT_EQ(activityCode(ask(2, "api.tagGroupHandler.enterDiscussionGroup",
                               {{"tag_ids", QVariantList{"t1-2"}}, {"city_id", "310100"}, {"city_name", "上海"}})),
              200);
    ASSERT_TRUE(waitForPush(2, "notify_exit_discussion_group"));
    EXPECT_EQ(pushesOf(2, "notify_exit_discussion_group").first().value("tag_group_id"), group);
    EXPECT_EQ(activityCode(ask(1, "api.tagGroupHandler.enterDiscussionGroup", {{"tag_ids", QVariantList{"t1-1"}}})), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(activityCode(ask(1, "api.tagGroupHandler.enterDiscussionGroup",
                               {{"tag_ids", QVariantList{"t2-1"}}, {"city_id", "310100"}})),
              codeValue(ReplyCode::BadRequest));
    // The refused requests above moved nobody, so 1002 is still in the first group. Leaving works
    // once; the second time he is no longer in it and gets NotFound.
    ASSERT_EQ(activityCode(ask(1, "api.tagGroupHandler.exitDiscussionGroup", {{"tag_group_id", group}})), codeValue(ReplyCode::Ok));
    EXPECT_EQ(activityCode(ask(1, "api.tagGroupHandler.exitDiscussionGroup", {{"tag_group_id", group}})), codeValue(ReplyCode::NotFound));
}

}  // namespace
