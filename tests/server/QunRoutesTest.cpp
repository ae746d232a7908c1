// The server's qun routes as a plain client meets them: a qun made, invitations answered and
// told to every member, owner routes refused to others, removal, the wallet switch, card names,
// and a disband told only once it holds.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Drives the qun routes of a real server process through signed-in demo users and checks both the
// reply codes and the pushes other users receive. A test starts the server first, then signs users
// in, since signing in needs the server's ports. Requests go through Link::call, and the static
// helpers take the replies apart. Notifications arrive separately from replies, so a test waits
// for a push before reading it. The qid returned on creation and the msg_id carried by an
// invitation push tie the later steps together.
class QunRoutesTest : public ::testing::Test {
protected:
    // Adds the caller's identity to a signed-in user's requests. It has no constructor of its own,
    // so signIn can fill the base part with braces.
    struct Link : SignedInUser {
        std::optional<QVariantMap> call(const QString& route, QVariantMap body = {}) {
            body.insert(QStringLiteral("my_uid"), uid);
            // Keeps an opt_uid the test supplied and otherwise falls back to the caller. Kicking
            // user three therefore names three, while list_qun simply carries the caller's own
            // uid.
            body.insert(QStringLiteral("opt_uid"), body.value(QStringLiteral("opt_uid"), uid));
            return link->request(route, body);
        }
    };
    Link signIn(int n) { return {signInDemoUser(server.httpPort(), server.wsPort(), n)}; }
    // No reply gives -1, so a lost answer cannot pass for any code the tests expect.
    static int code(const std::optional<QVariantMap>& reply) { return reply ? reply->value(QStringLiteral("code")).toInt() : -1; }
    static QVariantMap data(const std::optional<QVariantMap>& reply) {
        return reply ? reply->value(QStringLiteral("data")).toMap() : QVariantMap{};
    }
    // Keeps the server's order, which the tests compare too. A reply without a user list gives an
    // empty list, so a refusal looks the same as no members; check the code where that matters.
    static QStringList memberUids(Link& l, const QString& qid) {
        QStringList uids;
        for (const QVariant& m : data(l.call(QStringLiteral("api.qunHandler.get_user_list_by_qid"), {{"qid", qid}}))
                                     .value(QStringLiteral("qun_user_list")).toList())
            uids << m.toMap().value(QStringLiteral("uid")).toString();
        return uids;
    }
    // One makes "周末" and invites two and three; answers as given.
    QString weekendWithInvitations(Link& one, Link& two, Link& three) {
        // If creation fails the qid comes back empty. The checks here are EXPECTs because a gtest
        // ASSERT cannot be used in a function that returns a value; callers that need the qid
        // check it themselves.
        const QString qid = data(one.call(QStringLiteral("api.qunHandler.create_qun"), {{"qun_name", "周末"}})).value("qid").toString();
        EXPECT_EQ(code(one.call(QStringLiteral("api.qunHandler.invite_users_to_qun"),
                                {{"qid", qid}, {"uids", two.uid + "," + three.uid}})), 200);
        // Waiting here lets callers read the invitation, and its msg_id, straight from the
        // received pushes.
        EXPECT_TRUE(two.link->waitForPushes(1));
        EXPECT_TRUE(three.link->waitForPushes(1));
        return qid;
    }

    // gtest builds a new fixture for each test, so no server process is shared between them.
    // Starting is left to the test, because one of them passes an extra argument.
    testsupport::ServerProcess server;
};

TEST_F(QunRoutesTest, InvitationsAnsweredAndToldToEveryMember) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    Link one = signIn(1), two = signIn(2), three = signIn(3);
    const QString qid = weekendWithInvitations(one, two, three);
    ASSERT_FALSE(qid.isEmpty());
    // The invitation is the only source of the msg_id that agreeing or refusing must send back.
    const auto invite = two.pushed("notify_invite_user_to_qun");
    ASSERT_EQ(invite.size(), 1);
    EXPECT_EQ(invite.first().value("qun_info").toMap().value("qun_name"), "周末");
    EXPECT_EQ(invite.first().value("my_uid"), one.uid);

    const auto agreed = two.call(QStringLiteral("api.qunHandler.agree_invite_user_to_qun_by_safe"),
                                 {{"qid", qid}, {"msg_id", invite.first().value("msg_id")}});
    ASSERT_EQ(code(agreed), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(agreed).value("qun_info").toMap().value("qid"), qid);
    // One as maker plus two, who has just agreed. Three is invited but has not answered, so he is
    // not counted.
    EXPECT_EQ(data(agreed).value("qun_user_list").toList().size(), 2);
    // Stops the test if nothing arrives, because the next line takes first() of the received
    // notifications.
    ASSERT_TRUE(one.link->waitForPushes(1));
    EXPECT_EQ(one.pushed("notify_agree_invite_add_to_qun").first().value("qun_user_info").toMap().value("uid"), two.uid);
    EXPECT_EQ(code(two.call(QStringLiteral("api.qunHandler.agree_invite_user_to_qun_by_safe"),
                            {{"qid", qid}, {"msg_id", invite.first().value("msg_id")}})), codeValue(ReplyCode::NoSuchUser))
        << "an answered invitation is gone";

    const auto threeInvite = three.pushed("notify_invite_user_to_qun").first();
    EXPECT_EQ(code(three.call(QStringLiteral("api.qunHandler.refuse_invite_user_to_qun_by_safe"),
                              {{"qid", qid}, {"msg_id", threeInvite.value("msg_id")}})), 200);
    // The agreement was one's first push, so the refusal brings the count to two.
    ASSERT_TRUE(one.link->waitForPushes(2));
    EXPECT_EQ(one.pushed("notify_refuse_invite_add_to_qun").first().value("opt_uid"), three.uid);
    EXPECT_EQ(memberUids(one, qid), QStringList({one.uid, two.uid}));
    // Refusing leaves three outside the qun, and an outsider may not read its members. The qun
    // still exists, hence NotQunMember and not NoSuchUser, which a disbanded qun gives.
    EXPECT_EQ(code(three.call(QStringLiteral("api.qunHandler.get_user_list_by_qid"), {{"qid", qid}})), codeValue(ReplyCode::NotQunMember));
    const QVariantList listed = data(two.call(QStringLiteral("api.qunHandler.list_qun"))).value("qun_list").toList();
    QStringList qids;
    for (const QVariant& q : listed) qids << q.toMap().value("qid").toString();
    // Only asks that the new qun is present, so other quns the demo user belongs to do not matter.
    EXPECT_TRUE(qids.contains(qid));
}

TEST_F(QunRoutesTest, OwnerRoutesRefuseOthersAndARemovalIsToldToTheRemovedToo) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    Link one = signIn(1), two = signIn(2), three = signIn(3);
    const QString qid = weekendWithInvitations(one, two, three);
    // Both must join first: the cases below need two as an ordinary member and three as someone he
    // might try to remove.
    for (Link* l : {&two, &three}) {
        const auto invite = l->pushed("notify_invite_user_to_qun").first();
        ASSERT_EQ(code(l->call(QStringLiteral("api.qunHandler.agree_invite_user_to_qun_by_safe"),
                               {{"qid", qid}, {"msg_id", invite.value("msg_id")}})), 200);
    }
    // Each row is one request that must fail, with its exact code. Refused marks a caller without
    // the right, such as two renaming the qun or the owner quitting; BadRequest marks unusable
    // input, such as the owner kicking himself, a blank name or one of 21 characters. The qid with
    // quotes in it must match no qun at all.
    struct Case {
        Link* who;
        const char* route;
        QVariantMap body;
        int code;
    } cases[] = {
        {&two, "api.qunHandler.kick_user", {{"qid", qid}, {"opt_uid", three.uid}}, codeValue(ReplyCode::Refused)},
        {&two, "api.qunHandler.del_qun", {{"qid", qid}}, codeValue(ReplyCode::Refused)},
        {&two, "api.qunHandler.rename_qun", {{"qid", qid}, {"qun_name", "新名"}}, codeValue(ReplyCode::Refused)},
        {&one, "api.qunHandler.quit_qun", {{"qid", qid}}, codeValue(ReplyCode::Refused)},
        {&one, "api.qunHandler.kick_user", {{"qid", qid}, {"opt_uid", one.uid}}, codeValue(ReplyCode::BadRequest)},
        {&one, "api.qunHandler.rename_qun", {{"qid", qid}, {"qun_name", "   "}}, codeValue(ReplyCode::BadRequest)},
        {&one, "api.qunHandler.create_qun", {{"qun_name", QString(21, QLatin1Char('x'))}}, codeValue(ReplyCode::BadRequest)},
        {&two, "api.qunHandler.change_qun_user_remark", {{"qid", qid}, {"opt_uid", three.uid}, {"qun_remark", "x"}}, codeValue(ReplyCode::Refused)},
        {&one, "api.qunHandler.invite_users_to_qun", {{"qid", "nowhere' OR '1'='1"}, {"uids", two.uid}}, codeValue(ReplyCode::NoSuchUser)},
    };
    // The rows run in order against the same qun and must leave it unchanged, since the steps
    // below still count on two and three being members.
    for (const Case& c : cases) {
        EXPECT_EQ(code(c.who->call(QString::fromLatin1(c.route), c.body)), c.code) << c.route;
    }
    ASSERT_EQ(code(one.call(QStringLiteral("api.qunHandler.kick_user"), {{"qid", qid}, {"opt_uid", two.uid}})), codeValue(ReplyCode::Ok));
    // Waits for the notification by name, not by number of pushes, because two already holds
    // others, the invitation among them.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !two.pushed("notify_kick_user_from_qun").isEmpty(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !three.pushed("notify_kick_user_from_qun").isEmpty(); }));
    EXPECT_EQ(memberUids(one, qid), QStringList({one.uid, three.uid}));
    // The same request by two gave Refused in the table above. Now that he is out, membership is
    // what fails, so the code changes to NotQunMember.
    EXPECT_EQ(code(two.call(QStringLiteral("api.qunHandler.kick_user"), {{"qid", qid}, {"opt_uid", three.uid}})), codeValue(ReplyCode::NotQunMember))
        << "a removed member's hand-made removal is refused";

    // Three may set his own remark, though two was refused when he tried to set it for him.
    ASSERT_EQ(code(three.call(QStringLiteral("api.qunHandler.change_qun_user_remark"),
                              {{"qid", qid}, {"opt_uid", three.uid}, {"qun_remark", " 老张 "}})), 200);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !one.pushed("notify_qun_user_status").isEmpty(); }));
    // The spaces around the remark must come through untouched.
    EXPECT_EQ(one.pushed("notify_qun_user_status").first().value("qun_remark"), " 老张 ");
}

// The demo's first qun keeps a wallet with 50.00: every list of quns says it has a wallet, a new
// qun has none, and the money keeps the first qun from being disbanded.
TEST_F(QunRoutesTest, TheFirstQunsWalletIsToldAndKeepsItFromDisbanding) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    Link one = signIn(1);
    const QString made = data(one.call(QStringLiteral("api.qunHandler.create_qun"), {{"qun_name", "周末"}})).value("qid").toString();
    ASSERT_FALSE(made.isEmpty());
    const auto walletsIn = [](const QVariantList& quns) {
        QMap<QString, int> out;
        // A missing has_wallet becomes -1, so a list that leaves the field out cannot pass for one
        // that says 0.
        for (const QVariant& q : quns) out[q.toMap().value("qid").toString()] = q.toMap().value("has_wallet", -1).toInt();
        return out;
    };
    // Comparing whole maps also fixes which quns are listed: exactly qun 1 and the one just made,
    // in both lists.
    const QMap<QString, int> expected{{QStringLiteral("1"), 1}, {made, 0}};
    EXPECT_EQ(walletsIn(data(one.call(QStringLiteral("api.qunHandler.list_qun"))).value("qun_list").toList()), expected);
    EXPECT_EQ(walletsIn(data(one.call(QStringLiteral("api.initHandler.get_contacts_list"))).value("qun_list").toList()),
              expected);
    EXPECT_EQ(data(one.call(QStringLiteral("api.qunHandler.get_user_list_by_qid"), {{"qid", "1"}})).value("has_wallet").toInt(), 1);

    EXPECT_EQ(code(one.call(QStringLiteral("api.qunHandler.del_qun"), {{"qid", "1"}})), codeValue(ReplyCode::QunWalletHoldsMoney));
    EXPECT_EQ(memberUids(one, QStringLiteral("1")).size(), 4) << "the qun and its wallet stay";
}

TEST_F(QunRoutesTest, DisbandingFollowsTheWalletSwitch) {
    // The first round starts the server with the wallet switch, so even a new qun holds money. The
    // second restarts it without passing the switch and expects the same steps to end in a
    // disband.
    for (bool money : {true, false}) {
        SCOPED_TRACE(money ? "money" : "empty");
        ASSERT_TRUE(money ? server.start({QStringLiteral("--qun-wallet-money")}) : server.restart())
            << server.output().toStdString();
        // Signs in again in each round, because the previous link belonged to the server process
        // before the restart.
        Link one = signIn(1);
        const QString qid = data(one.call(QStringLiteral("api.qunHandler.create_qun"), {{"qun_name", "周末"}})).value("qid").toString();
        const auto reply = one.call(QStringLiteral("api.qunHandler.del_qun"), {{"qid", qid}});
        if (money) {
            EXPECT_EQ(code(reply), codeValue(ReplyCode::QunWalletHoldsMoney));
            EXPECT_EQ(reply->value("error_string"), "群钱包还有余额，不能解散");
        } else {
            EXPECT_EQ(code(reply), codeValue(ReplyCode::Ok)) << reply->value("error_string").toString().toStdString();
            EXPECT_TRUE(testsupport::waitUntil([&] { return !one.pushed("notify_disband_qun").isEmpty(); }))
                << "the actor hears it too";
            // The former owner gets NoSuchUser, which shows the qun itself is gone and not merely
            // his membership.
            EXPECT_EQ(code(one.call(QStringLiteral("api.qunHandler.get_user_list_by_qid"), {{"qid", qid}})), codeValue(ReplyCode::NoSuchUser));
        }
    }
}

TEST_F(QunRoutesTest, ADisbandThatFailsIsToldToNobody) {
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    Link one = signIn(1);
    Link two = signIn(2);
    Link three = signIn(3);
    const QString qid = weekendWithInvitations(one, two, three);
    const auto invite = two.pushed("notify_invite_user_to_qun");
    ASSERT_EQ(invite.size(), 1);
    // Two has to be a member, so that someone besides the owner could wrongly hear of the failed
    // disband.
    ASSERT_EQ(code(two.call(QStringLiteral("api.qunHandler.agree_invite_user_to_qun_by_safe"),
                            {{"qid", qid}, {"msg_id", invite.first().value("msg_id")}})),
              200);
    // The store refuses to delete the qun: the disband fails as a whole.
    ASSERT_TRUE(server.sql(QStringLiteral("CREATE TRIGGER keep_quns BEFORE DELETE ON quns BEGIN "
                                          "SELECT RAISE(ABORT, 'kept'); END"))
                    .has_value());
    EXPECT_EQ(code(one.call(QStringLiteral("api.qunHandler.del_qun"), {{"qid", qid}})), codeValue(ReplyCode::ServerFault));
    // Looks in both places a notification could show up: pushes already received over the link and
    // the push box fetched on request. Searching the box as JSON text finds the name at any depth.
    const auto toldDisband = [&](Link& l) {
        const auto box = l.call(QStringLiteral("api.systemHandler.getPushBox"), {{"sync_tag", QString()}});
        return !l.pushed("notify_disband_qun").isEmpty() ||
               QString::fromUtf8(toJson(box.value_or(QVariantMap()))).contains(QStringLiteral("notify_disband_qun"));
    };
    EXPECT_FALSE(toldDisband(one));
    EXPECT_FALSE(toldDisband(two));
    // One and two are both still members, so the failed disband removed nobody. Three never
    // answered his invitation.
    EXPECT_EQ(memberUids(one, qid).size(), 2);
    // Once the store lets it, the disband holds and both members hear of it.
    ASSERT_TRUE(server.sql(QStringLiteral("DROP TRIGGER keep_quns")).has_value());
    EXPECT_EQ(code(one.call(QStringLiteral("api.qunHandler.del_qun"), {{"qid", qid}})), 200);
    // The checks above found no such push for either member, so these come from the second,
    // successful attempt.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !one.pushed("notify_disband_qun").isEmpty(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !two.pushed("notify_disband_qun").isEmpty(); }));
}

}  // namespace
