// The server's organisation hierarchy as a plain client meets it: rights by level and by how
// the two organisations stand, the statistics in both counting modes, the superior search that
// never offers one's own branch, and the answers that only a manager of the organisation
// applied to may give.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Drives a live server process over the same link a client uses and checks the organisation
// hierarchy in its replies and pushes. The fixture starts a new server before each test, so the
// demo tree begins unchanged: 1 has 2 and 3 directly below it, 4 and 5 further down, and 6 heads a
// tree of its own. Each test signs in demo users, sends routes through Link::call and reads the
// reply maps with the static helpers. The last test changes the tree, so its steps depend on their
// order: apply, answer, then dismiss.
class OrgTreeRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    // Every call carries the caller's own uid, and insert() overwrites a my_uid already in the
    // body. A request that gets no reply becomes an empty map, so its code reads 0 and the code
    // checks fail instead of crashing.
    struct Link : SignedInUser {
        QVariantMap call(const QString& route, QVariantMap body = {}) {
            body.insert(QStringLiteral("my_uid"), uid);
            return link->request(route, body).value_or(QVariantMap{});
        }
    };
    // Link adds no data of its own, so the braces initialise its SignedInUser base directly.
    Link signIn(int n) { return {signInDemoUser(server.httpPort(), server.wsPort(), n)}; }
    static int code(const QVariantMap& reply) { return reply.value(QStringLiteral("code")).toInt(); }
    static QVariantMap data(const QVariantMap& reply) { return reply.value(QStringLiteral("data")).toMap(); }
    // Keeps the server's order, so comparing with a list checks the order too. A reply without the
    // key gives an empty list.
    static QStringList ids(const QVariantMap& reply, const char* key = "org_list") {
        QStringList out;
        for (const QVariant& o : data(reply).value(QString::fromLatin1(key)).toList())
            out << o.toMap().value(QStringLiteral("org_id")).toString();
        return out;
    }
    // The hierarchy rights the page offers a button for, as the server grants them.
    static QStringList buttons(const QVariantMap& reply) {
        // Walks a fixed list of keys, so the result's order does not depend on the reply. A right
        // counts only when its value is exactly 1.
        const QVariantMap rights = data(reply).value(QStringLiteral("org_authority")).toMap();
        QStringList out;
        for (const char* key : {"remove_the_lower_organizations_relationship", "apply_to_become_a_subordinate_organization",
                                "find_org_list_relation"})
            if (rights.value(QString::fromLatin1(key)).toInt() == 1) out << QString::fromLatin1(key);
        return out;
    }

    testsupport::ServerProcess server;
};

TEST_F(OrgTreeRoutesTest, RightsFollowTheLevelAndTheRelation) {
    Link head = signIn(1), vip = signIn(5), t = signIn(22);
    const QString info = QStringLiteral("org2.orgHandler.get_org_info");
    // who is the account that asks and myOrg the organisation it claims to act for. The two are
    // separate so that the last case can have user 22 claim organisation 1.
    struct Case {
        Link* who;
        const char* myOrg;
        const char* optOrg;
        QStringList buttons;
        const char* what;
    } cases[] = {
        {&head, "1", "1", {"find_org_list_relation"}, "own organisation without a superior"},
        {&head, "1", "2", {"remove_the_lower_organizations_relationship"}, "a direct subordinate"},
        {&head, "1", "4", {}, "two levels down"},
        {&t, "6", "6", {"find_org_list_relation"}, "the other tree's head"},
        {&t, "6", "1", {"apply_to_become_a_subordinate_organization"}, "another tree"},
        {&vip, "1", "2", {}, "a VIP manages nothing"},
        {&t, "1", "2", {}, "a stranger naming someone else's organisation gets nothing"},
    };
    for (const Case& c : cases) {
        const auto reply = c.who->call(info, {{"my_org_id", c.myOrg}, {"opt_org_id", c.optOrg}});
        // Lacking rights is no error here: even the stranger gets Ok, only with no button granted.
        ASSERT_EQ(code(reply), codeValue(ReplyCode::Ok)) << c.what;
        EXPECT_EQ(buttons(reply), c.buttons) << c.what;
    }
    // 1 applying to 4 would make a loop: the search never offers 1's branch.
    const auto found = head.call("org2.orgHandler.find_org_list_by_org_id",
                                 {{"my_org_id", "1"}, {"search_value", ""}, {"page_index", 0}, {"page_size", 10}});
    // Organisations 2 to 5 lie below 1, so 6 is the only one left to offer.
    EXPECT_EQ(ids(found), QStringList{"6"});
    const auto counted = data(head.call(info, {{"my_org_id", "1"}, {"opt_org_id", "1"}}));
    EXPECT_EQ(counted.value("count").toInt(), 20);
    // Counts direct subordinates only, 2 and 3; the two deeper ones are left out.
    EXPECT_EQ(counted.value("lower_org_count").toInt(), 2);
    EXPECT_EQ(counted.value("higher_org_count").toInt(), 0);
    EXPECT_EQ(code(t.call(info, {{"my_org_id", "6"}, {"opt_org_id", "99"}})), codeValue(ReplyCode::NotFound));
}

TEST_F(OrgTreeRoutesTest, StatisticsCountEachPersonOnceWithoutRepeats) {
    Link head = signIn(1);
    // The same organisation is asked through both routes, so any difference in the figures comes
    // from the counting mode alone.
    const auto repeats = data(head.call("org2.orgHandler.get_directly_lower_org_statistics", {{"org_id", "1"}}));
    const auto once = data(head.call("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat", {{"org_id", "1"}}));
    // 1 holds all 20; 2 holds 10, 3 holds 9, 4 and 5 five each, all of them also in 1.
    EXPECT_EQ(repeats.value("org_user_count_all").toInt(), 49);
    EXPECT_EQ(once.value("org_user_count_all").toInt(), 20);
    // Without organisation 1's own 20: 10 + 9 + 5 + 5 = 29.
    EXPECT_EQ(repeats.value("lower_org_user_count_all").toInt(), 29);
    // 19 of the 20 people also belong to some lower organisation, so just one is in 1 alone.
    EXPECT_EQ(once.value("lower_org_user_count_all").toInt(), 19);
    // This figure covers the whole branch, 2 to 5, while lower_org_count stops at the direct
    // level, 2 and 3.
    EXPECT_EQ(once.value("lower_org_count_all").toInt(), 4);
    EXPECT_EQ(once.value("lower_org_count").toInt(), 2);
    const QVariantList rows = once.value("direct_lower_orgs").toList();
    // Must stop the test on a wrong size, because the rows are indexed below.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("org_user_count_all").toInt(), 10) << "2 with 4 below it, each person once";
    EXPECT_EQ(rows[0].toMap().value("lower_org_count_all").toInt(), 1);
    // Outside the tree nothing is told.
    EXPECT_EQ(code(signIn(22).call("org2.orgHandler.get_directly_lower_org_statistics", {{"org_id", "1"}})), codeValue(ReplyCode::NoRight));
    // A keyword of quotes and wildcards is only characters.
    EXPECT_EQ(ids(head.call("org2.orgHandler.get_directly_under_lower_level_org_list",
                            {{"my_org_id", "1"}, {"search_value", "'%\"_"}})),
              QStringList{});
    // The counterpart of the search above: an ordinary word does match, and picks 3 but not 2.
    EXPECT_EQ(ids(head.call("org2.orgHandler.get_directly_under_lower_level_org_list",
                            {{"my_org_id", "1"}, {"search_value", "华南"}})),
              QStringList{"3"});
}

TEST_F(OrgTreeRoutesTest, OnlyManagersOfTheOrganisationAppliedToAnswer) {
    Link head = signIn(1), vip = signIn(5), t = signIn(22);
    const QString apply = QStringLiteral("org2.orgHandler.apply_to_become_a_subordinate_organization");
    // A reason of 141 characters is refused, and the refusal does not stand in the way of the
    // proper application that follows.
    EXPECT_EQ(code(t.call(apply, {{"my_org_id", "6"}, {"opt_org_id", "1"}, {"reason_for_application", QString(141, 'x')}})),
              codeValue(ReplyCode::BadRequest));
    ASSERT_EQ(code(t.call(apply, {{"my_org_id", "6"}, {"opt_org_id", "1"}, {"reason_for_application", "合作"}})), codeValue(ReplyCode::Ok));
    // Pushes arrive on their own time, so the test waits for one; first() below needs a list that
    // is not empty.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !head.pushed("notify_apply_to_become_a_subordinate_organization").isEmpty(); }));
    const QVariantMap notice = head.pushed("notify_apply_to_become_a_subordinate_organization").first();
    EXPECT_EQ(notice.value("reason_for_application"), "合作");
    EXPECT_GT(notice.value("apply_time").toDouble(), 1e12) << "milliseconds since 1970";
    // An answer names its application by applicant, both organisations and the time of applying,
    // which is taken from the notice as it came.
    const QVariantMap answer{{"apply_uid", t.uid}, {"my_org_id", "6"}, {"opt_org_id", "1"},
                             {"apply_time", notice.value("apply_time")}};
    const QString agree = QStringLiteral("org2.orgHandler.agree_apply_to_become_a_subordinate_organization");
    EXPECT_EQ(code(vip.call(agree, answer)), codeValue(ReplyCode::NoRight)) << "a VIP's hand-made acceptance";
    QVariantMap stale = answer;
    // Five milliseconds off is enough to match no application, although everything else in the
    // answer is right.
    stale.insert("apply_time", notice.value("apply_time").toDouble() - 5);
    EXPECT_EQ(code(head.call(agree, stale)), codeValue(ReplyCode::ApplicationGone));
    // Comes after the refused answers because accepting uses the application up: the same answer
    // sent again finds nothing.
    ASSERT_EQ(code(head.call(agree, answer)), codeValue(ReplyCode::Ok));
    EXPECT_EQ(code(head.call(agree, answer)), codeValue(ReplyCode::ApplicationGone)) << "answered already";
    EXPECT_EQ(code(t.call(apply, {{"my_org_id", "6"}, {"opt_org_id", "1"}})), codeValue(ReplyCode::AlreadySubordinate));
    // The new tie is seen from below: 6 now lists 1 as its superior.
    EXPECT_EQ(ids(t.call("org2.orgHandler.get_directly_under_higher_level_org_list", {{"my_org_id", "6"}})),
              QStringList{"1"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !t.pushed("notify_agree_apply_to_become_a_subordinate_organization").isEmpty(); }));
    // The VIP of 1 hears the answer but was never asked: pushes to one link keep their order.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !vip.pushed("notify_agree_apply_to_become_a_subordinate_organization").isEmpty(); }));
    EXPECT_TRUE(vip.pushed("notify_apply_to_become_a_subordinate_organization").isEmpty());
    EXPECT_GT(t.pushed("notify_agree_apply_to_become_a_subordinate_organization").first().value("dispose_time").toDouble(), 1e12);

    const QString dismiss = QStringLiteral("org2.orgHandler.remove_the_lower_organizations_relationship");
    EXPECT_EQ(code(vip.call(dismiss, {{"my_org_id", "1"}, {"opt_org_id", "6"}})), codeValue(ReplyCode::NoRight));
    ASSERT_EQ(code(head.call(dismiss, {{"my_org_id", "1"}, {"opt_org_id", "6"}})), codeValue(ReplyCode::Ok));
    // Organisation 6 has left the list, and the original subordinates 2 and 3 are untouched.
    EXPECT_EQ(ids(head.call("org2.orgHandler.get_directly_under_lower_level_org_list", {{"my_org_id", "1"}})),
              QStringList({"2", "3"}));
    // The manager of the dismissed organisation is told by a push, though he asked for nothing.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !t.pushed("notify_remove_the_lower_organizations_relationship").isEmpty(); }));
}

}  // namespace
