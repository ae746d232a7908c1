// The server's organisation member routes as a plain client meets them: the manager rule on
// every management route, bad input refused, and what the members are told.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Starts the server for each test but signs nobody in, because the tests need different roles.
// Each one calls signIn with the seeded numbers whose levels it wants.
class OrgMemberRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    // Adds call to a signed-in user, so a test can write who does what as one line.
    struct Link : SignedInUser {
        std::optional<QVariantMap> call(const QString& route, QVariantMap body = {}) {
            body.insert(QStringLiteral("my_uid"), uid);
            // Organisation 1 is the default; a body that names its own org_id keeps it, as the row
            // with the unknown organisation does. my_uid, in contrast, is overwritten, so a call
            // is made in the link's own name.
            body.insert(QStringLiteral("org_id"), body.value(QStringLiteral("org_id"), QStringLiteral("1")));
            return link->request(route, body);
        }
    };
    // The n-th seeded person: 1 is the head, 2-4 co-managers, 5-10 VIPs, 11-20 ordinary members.
    Link signIn(int n) { return {signInDemoUser(server.httpPort(), server.wsPort(), n)}; }
    // A request without a reply reads as -1, which differs from the code of a reply that lacks
    // one, read as 0.
    static int code(const std::optional<QVariantMap>& reply) { return reply ? reply->value(QStringLiteral("code")).toInt() : -1; }
    // uid:level of org 1 as the link lists it.
    static QStringList levels(Link& l) {
        QStringList out;
        const auto reply = l.call(QStringLiteral("api.orgHandler.get_org_user_list"));
        for (const QVariant& m : reply->value("data").toMap().value("zelta_list").toList()) {
            // Keeps the head and the co-managers and drops VIPs and ordinary members. The order is
            // the server's, so comparing the result also checks that the head comes first.
            if (m.toMap().value("org_user_level").toInt() >= 300)
                out << m.toMap().value("uid").toString() + ":" + m.toMap().value("org_user_level").toString();
        }
        return out;
    }

    testsupport::ServerProcess server;
};

TEST_F(OrgMemberRoutesTest, TheManagerRuleHoldsOnEveryManagementRoute) {
    Link head = signIn(1), co = signIn(2), vip = signIn(5), plain = signIn(11);
    const QString level = QStringLiteral("api.orgHandler.change_org_user_level");
    const QString remark = QStringLiteral("api.orgHandler.change_org_user_remark");
    // The rows show the rule from several sides. A co-manager acts only on people below him and
    // gives only levels below his own: 1003 at 300 is out of reach and 300 is too high for 1005,
    // but making 1012 a VIP at 200 is allowed. A bad value is BadRequest even from the head, while
    // an unknown uid is NoRight. The two rows that succeed come last, so the refusals run against
    // the seeded state.
    struct Case {
        const char* what;
        Link* who;
        QString route;
        QVariantMap body;
        int code;
    } cases[] = {
        {"co-manager re-levels the head", &co, level, {{"opt_uid", "1001"}, {"org_user_level", "100"}}, codeValue(ReplyCode::NoRight)},
        {"co-manager re-levels a co-manager", &co, level, {{"opt_uid", "1003"}, {"org_user_level", "200"}}, codeValue(ReplyCode::NoRight)},
        {"co-manager raises a VIP to his own level", &co, level, {{"opt_uid", "1005"}, {"org_user_level", "300"}}, codeValue(ReplyCode::NoRight)},
        {"head makes someone head by re-levelling", &head, level, {{"opt_uid", "1011"}, {"org_user_level", "400"}}, codeValue(ReplyCode::BadRequest)},
        {"a level as no number", &head, level, {{"opt_uid", "1011"}, {"org_user_level", "VIP"}}, codeValue(ReplyCode::BadRequest)},
        {"another level", &head, level, {{"opt_uid", "1011"}, {"org_user_level", "250"}}, codeValue(ReplyCode::BadRequest)},
        {"no such member", &head, level, {{"opt_uid", "9999"}, {"org_user_level", "200"}}, codeValue(ReplyCode::NoRight)},
        {"VIP removes a member", &vip, "api.orgHandler.kick_user_from_org", {{"opt_uid", "1011"}}, codeValue(ReplyCode::NoRight)},
        {"head removes himself", &head, "api.orgHandler.kick_user_from_org", {{"opt_uid", "1001"}}, codeValue(ReplyCode::NoRight)},
        {"VIP adds by uid", &vip, "api.orgHandler.add_users_to_org_contain_remark",
         {{"user_list", QVariantList{QVariantMap{{"uid", "1002"}}}}}, codeValue(ReplyCode::NoRight)},
        {"member renames another", &plain, remark, {{"opt_uid", "1012"}, {"org_remark", "老张"}}, codeValue(ReplyCode::NoRight)},
        {"empty name card", &head, remark, {{"opt_uid", "1011"}, {"org_remark", "  "}}, codeValue(ReplyCode::BadRequest)},
        {"name card too long", &head, remark, {{"opt_uid", "1011"}, {"org_remark", QString(21, QLatin1Char('x'))}}, codeValue(ReplyCode::BadRequest)},
        {"co-manager hands the organisation over", &co, "api.orgHandler.attorn_org", {{"opt_uid", "1011"}}, codeValue(ReplyCode::NoRight)},
        {"co-manager shares the wallet", &co, "api.orgHandler.setShareWalletToLowerOrgAll", {{"is_enable", 1}}, codeValue(ReplyCode::NoRight)},
        {"a switch given as text", &head, "api.orgHandler.setOrgWhetherUseRecallPhone", {{"is_enable", "1"}}, codeValue(ReplyCode::BadRequest)},
        {"unknown organisation", &head, "api.orgHandler.get_org_user_list", {{"org_id", "99"}}, codeValue(ReplyCode::NotOrgMember)},
        {"own do-not-disturb as text", &plain, "api.orgHandler.set_no_disturb_in_org", {{"org_no_disturb", "1"}}, codeValue(ReplyCode::BadRequest)},
        {"own name card", &plain, remark, {{"opt_uid", "1011"}, {"org_remark", "小李"}}, 200},
        {"co-manager makes a member VIP", &co, level, {{"opt_uid", "1012"}, {"org_user_level", "200"}}, 200},
    };
    for (Case& c : cases) {
        EXPECT_EQ(code(c.who->call(c.route, c.body)), c.code) << c.what;
    }
    // The VIP made by the last row has level 200 and is not in this list. A 1005 raised to 300, or
    // a 1003 lowered to 200, would change it.
    EXPECT_EQ(levels(head), QStringList({"1001:400", "1002:300", "1003:300", "1004:300"})) << "no refused change landed";
}

TEST_F(OrgMemberRoutesTest, MembersAreToldOfLevelsRemovalAndHandOver) {
    // Three views of the same events: the head acts, the co-manager looks on, and 1011 is the
    // person concerned.
    Link head = signIn(1), co = signIn(2), plain = signIn(11);
    const auto made = head.call("api.orgHandler.change_org_user_level", {{"opt_uid", "1011"}, {"org_user_level", "200"}});
    ASSERT_EQ(code(made), codeValue(ReplyCode::Ok));
    EXPECT_EQ(made->value("data").toMap().value("org_user_level"), 200);
    // Notices arrive on their own time, so each is waited for, up to 5000 ms. The person concerned
    // gets his new rights with the organisation's info, without having to ask for them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !plain.pushed("notify_org_info").isEmpty(); }, 5000));
    const QVariantMap rights = plain.pushed("notify_org_info").first().value("org_authority").toMap();
    // What a VIP gains and what he still lacks: promotional activity is now his, adding users is
    // not.
    EXPECT_EQ(rights.value("promotional_activity"), 1);
    EXPECT_EQ(rights.value("add_user"), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !co.pushed("notify_org_user_level_changed").isEmpty(); }, 5000));
    EXPECT_EQ(co.pushed("notify_org_user_level_changed").first().value("opt_uid"), "1011");
    // Looked at only after the co-manager's notice has come, since an empty list straight after
    // the request would prove little.
    EXPECT_TRUE(head.pushed("notify_org_user_level_changed").isEmpty()) << "the one who acted has his reply";

    ASSERT_EQ(code(head.call("api.orgHandler.kick_user_from_org", {{"opt_uid", "1011"}})), codeValue(ReplyCode::Ok));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !plain.pushed("notify_user_leave_from_org").isEmpty(); }, 5000));
    EXPECT_EQ(plain.pushed("notify_user_leave_from_org").first().value("opt_uid"), "1011");
    // The removed person's link still works, but the organisation no longer answers him: the
    // refusal is about membership, not about being signed in.
    EXPECT_EQ(code(plain.call("api.orgHandler.get_org_user_list")), codeValue(ReplyCode::NotOrgMember));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !co.pushed("notify_user_leave_from_org").isEmpty(); }, 5000));

    const auto handed = head.call("api.orgHandler.attorn_org", {{"opt_uid", "1002"}});
    ASSERT_EQ(code(handed), codeValue(ReplyCode::Ok));
    // The two bounds tell seconds from milliseconds. A present time in seconds is somewhat above
    // 1.6 billion, while in milliseconds it would be above 1.6 trillion and so break the upper
    // bound of 100 billion.
    EXPECT_GT(handed->value("data").toMap().value("time").toLongLong(), 1'600'000'000);
    EXPECT_LT(handed->value("data").toMap().value("time").toLongLong(), 100'000'000'000) << "seconds";
    // The hand-over swaps two levels in one step: 1002 rises to 400 and the old head stays on as a
    // co-manager at 300, so there is still exactly one head.
    EXPECT_EQ(levels(co), QStringList({"1002:400", "1001:300", "1003:300", "1004:300"}));
    const auto info = co.call("api.orgHandler.getManageOrgInfo");
    // The right to hand the organisation over has moved along with the level; the new head reads
    // it for himself.
    EXPECT_EQ(info->value("data").toMap().value("org_authority").toMap().value("attorn_org"), 1);
}

// Every right the screens read comes with the organisation, 1 for exactly the levels whose
// requests the route behind it carries out (head 400, co-admin 300, VIP 200, member 100).
TEST_F(OrgMemberRoutesTest, RightsFollowTheRoutesLevelByLevel) {
    // One row for each right, with the wanted value for each of the four levels. Some rows are the
    // same for everyone: seeing the wallet is allowed down to ordinary members, and
    // modify_user_password is 0 even for the head.
    const struct {
        const char* right;
        int head, coAdmin, vip, member;
    } table[] = {
        {"see_vote_detail", 1, 1, 1, 0},          {"see_score_detail", 1, 1, 1, 0},
        {"see_signup_deatil", 1, 1, 1, 0},        {"relay_org_affiche", 1, 1, 1, 0},
        {"see_lower_org_notice_statistics", 1, 1, 0, 0}, {"lead_out_org_notice_comments", 1, 1, 0, 0},
        {"manage_shorthand", 1, 1, 0, 0},         {"publish_or_remove_org_affiche", 1, 1, 0, 0},
        {"wallet_transfer", 1, 1, 0, 0},          {"set_administrative_level", 1, 1, 0, 0},
        {"see_org_wallet", 1, 1, 1, 1},           {"use_charge_org_wallet", 1, 1, 1, 1},
        {"attorn_org", 1, 0, 0, 0},               {"set_share_wallet_to_lower_org_all", 1, 0, 0, 0},
        {"see_org_affiche_ori_detail", 1, 1, 1, 1}, {"modify_user_password", 0, 0, 0, 0},
    };
    // One person per level, in the order of the table's columns: head, co-admin, VIP and member.
    // Changing the order here means changing the columns too.
    const int users[] = {1, 2, 5, 14};
    QList<QVariantMap> rights;
    for (int n : users) {
        Link l = signIn(n);
        const auto info = l.call("api.orgHandler.getManageOrgInfo");
        ASSERT_EQ(code(info), codeValue(ReplyCode::Ok)) << n;
        rights << info->value("data").toMap().value("org_authority").toMap();
        // The same 60 rights are sent at each level, so a right that is not held comes as 0 and is
        // not left out. The size has to be checked because toInt below would read a missing right
        // as 0 as well.
        EXPECT_EQ(rights.last().size(), 60) << n;
    }
    for (const auto& row : table) {
        // Lines the row up with users and rights, so that index i means the same level in all
        // three.
        const int want[] = {row.head, row.coAdmin, row.vip, row.member};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rights[i].value(row.right).toInt(), want[i]) << row.right << " for " << users[i];
    }
}

// A new name reaches those who show the person (here a fellow member), not only his own screens.
TEST_F(OrgMemberRoutesTest, ANewNameIsToldToThoseWhoShowThePerson) {
    // Users 1 and 2 are both in organisation 1, which is what makes the head one of those who show
    // the renamed person.
    Link head = signIn(1), renamed = signIn(2);
    ASSERT_EQ(code(renamed.call("api.userHandler.update_user_info", {{"nickname", "李明明"}})), codeValue(ReplyCode::Ok));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !head.pushed("notify_user_info").isEmpty(); }, 5000));
    const QVariantMap told = head.pushed("notify_user_info").first();
    // The notice names the person and carries the new nickname itself, so a screen can be updated
    // from it without another request.
    EXPECT_EQ(told.value("uid"), "1002");
    EXPECT_EQ(told.value("nickname"), "李明明");
    EXPECT_TRUE(renamed.pushed("notify_user_info").isEmpty()) << "he has his reply";
}

}  // namespace
