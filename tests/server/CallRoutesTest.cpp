// The server's call-status route as a plain client meets it: a status reaches the peer's open
// link naming the signed-in sender whatever the request claims, only the statuses of the
// protocol are relayed, and only between the two ends of a call the server knows, an invitation
// to someone in do-not-disturb is answered 405 and not relayed, and statuses are live
// signalling: an invitation to someone without an open link is answered "api_ios_backed" and is
// not waiting for him when he signs in.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "TestHelpers.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

const QString kCallStatus = QStringLiteral("api.phoneHandler.update_call_status");
const QString kCallNotice = QStringLiteral("notify_call_status");

int callReplyCode(const std::optional<QVariantMap>& reply) { return reply ? reply->value(QStringLiteral("code")).toInt() : -1; }

class CallRoutesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    SignedInUser signIn(int n) {
        SignedInUser u = signInDemoUser(server.httpPort(), server.wsPort(), n);
        EXPECT_FALSE(u.uid.isEmpty()) << n;
        return u;
    }
    static std::optional<QVariantMap> sendStatus(SignedInUser& from, const QString& to, const QVariant& status,
                                                 QVariantMap extra = {}) {
        extra.insert(QStringLiteral("my_uid"), extra.value(QStringLiteral("my_uid"), from.uid));
        extra.insert(QStringLiteral("opt_uid"), to);
        if (status.isValid()) extra.insert(QStringLiteral("status"), status);
        return from.link->request(kCallStatus, extra);
    }
    // The call notices that reached the user's link.
    static QList<QVariantMap> callNotices(const SignedInUser& u) {
        QList<QVariantMap> out;
        for (const QVariantMap& push : u.link->pushes())
            if (push.value(QStringLiteral("type")) == kCallNotice) out << push.value(QStringLiteral("content")).toMap();
        return out;
    }
    // Lets the server relay what it will: a request of the receiver's own, answered after
    // everything sent to him before it.
    static void settle(SignedInUser& u) {
        u.link->request(QStringLiteral("api.configHandler.get_config"), {{QStringLiteral("my_uid"), u.uid}});
    }

    testsupport::ServerProcess server;
};

TEST_F(CallRoutesTest, AStatusReachesThePeerFromTheSignedInSenderOnly) {
    SignedInUser one = signIn(1);
    SignedInUser two = signIn(2);
    ASSERT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_invite"),
                                {{QStringLiteral("enter_type"), 3}, {QStringLiteral("enter_id"), QStringLiteral("o1")}})),
              200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return callNotices(two).size() == 1; }));
    const QVariantMap invite = callNotices(two).first();
    EXPECT_EQ(invite.value(QStringLiteral("my_uid")).toString(), one.uid);
    EXPECT_EQ(invite.value(QStringLiteral("status")).toString(), QStringLiteral("api_call_invite"));
    EXPECT_EQ(invite.value(QStringLiteral("enter_id")).toString(), QStringLiteral("o1"));

    // A request that claims to come from someone else (2 himself, or a third user) is refused
    // and relayed to nobody: the peer could not tell it from the real caller's.
    SignedInUser three = signIn(3);
    for (const QString& forged : {two.uid, three.uid}) {
        EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_end"), {{QStringLiteral("my_uid"), forged}})),
                  codeValue(ReplyCode::Refused))
            << forged.toStdString();
    }
    settle(two);
    EXPECT_EQ(callNotices(two).size(), 1);
}

TEST_F(CallRoutesTest, OnlyTheProtocolsStatusesAreRelayed) {
    SignedInUser one = signIn(1);
    SignedInUser two = signIn(2);
    struct Case {
        QVariant status;
        bool relayed;
    } cases[] = {
        {QStringLiteral("api_call_invite"), true},
        {QStringLiteral("sip_call_registered"), true}, {QStringLiteral("api_call_reject"), true},
        {QStringLiteral("system_phone_calling"), true}, {QStringLiteral("api_call_hello"), false},
        {QStringLiteral("API_CALL_END"), false},        {QString(), false},
        {QVariant(), false},                            {QString(40, QLatin1Char('a')), false},
        {QVariantList{QStringLiteral("api_call_end")}, false},
    };
    int relayed = 0;
    for (const Case& c : cases) {
        const int code = callReplyCode(sendStatus(one, two.uid, c.status));
        if (c.relayed) {
            EXPECT_EQ(code, codeValue(ReplyCode::Ok)) << c.status.toString().toStdString();
            ++relayed;
        } else {
            EXPECT_GE(code, codeValue(ReplyCode::BadRequest)) << c.status.toString().toStdString();
        }
    }
    // Nor to oneself, to nobody or to someone who does not exist.
    for (const QString& to : {one.uid, QString(), QStringLiteral("999999")})
        EXPECT_NE(callReplyCode(sendStatus(one, to, QStringLiteral("api_call_end"))), codeValue(ReplyCode::Ok)) << to.toStdString();
    settle(two);
    QStringList statuses;
    for (const QVariantMap& n : callNotices(two)) statuses << n.value(QStringLiteral("status")).toString();
    EXPECT_EQ(statuses, (QStringList{"api_call_invite", "sip_call_registered", "api_call_reject", "system_phone_calling"}));
    EXPECT_EQ(relayed, statuses.size());
}

TEST_F(CallRoutesTest, OnlyTheTwoEndsOfAKnownCallSpeakToEachOther) {
    SignedInUser one = signIn(1);
    SignedInUser two = signIn(2);
    SignedInUser three = signIn(3);
    const auto statusesOf = [](const SignedInUser& u) {
        QStringList out;
        for (const QVariantMap& n : callNotices(u))
            out << n.value(QStringLiteral("my_uid")).toString() + QLatin1Char(':') + n.value(QStringLiteral("status")).toString();
        return out;
    };
    // Before any call nobody's statuses reach 2.
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_end"))), codeValue(ReplyCode::Refused));
    // 1 calls 2; while it rings 3, who has no call with 2, may neither end it nor answer busy
    // for anybody.
    ASSERT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_invite"))), codeValue(ReplyCode::Ok));
    for (const char* status : {"api_call_end", "api_call_busy", "api_call_cancel", "sip_call_registered"})
        EXPECT_EQ(callReplyCode(sendStatus(three, two.uid, QLatin1String(status))), codeValue(ReplyCode::Refused)) << status;
    EXPECT_EQ(callReplyCode(sendStatus(three, one.uid, QStringLiteral("api_call_reject"))), codeValue(ReplyCode::Refused));
    // The two ends answer each other: 2 registers (answers), 1 places the call, 2 hangs up.
    EXPECT_EQ(callReplyCode(sendStatus(two, one.uid, QStringLiteral("sip_call_registered"))), codeValue(ReplyCode::Ok));
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("sip_call_registered"))), codeValue(ReplyCode::Ok));
    EXPECT_EQ(callReplyCode(sendStatus(two, one.uid, QStringLiteral("api_call_end"))), codeValue(ReplyCode::Ok));
    // The other end may still close it on his side a moment later.
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_end"))), codeValue(ReplyCode::Ok));
    settle(one);
    settle(two);
    settle(three);
    EXPECT_EQ(statusesOf(two), (QStringList{one.uid + ":api_call_invite", one.uid + ":sip_call_registered",
                                             one.uid + ":api_call_end"}));
    EXPECT_EQ(statusesOf(one), (QStringList{two.uid + ":sip_call_registered", two.uid + ":api_call_end"}));
    EXPECT_TRUE(statusesOf(three).isEmpty());
    // 2, busy with 1, answers a new invitation from 3 busy: that call is 3's and 2's.
    ASSERT_EQ(callReplyCode(sendStatus(three, two.uid, QStringLiteral("api_call_invite"))), codeValue(ReplyCode::Ok));
    EXPECT_EQ(callReplyCode(sendStatus(two, three.uid, QStringLiteral("api_call_busy"))), codeValue(ReplyCode::Ok));
    settle(three);
    EXPECT_EQ(statusesOf(three), QStringList{two.uid + ":api_call_busy"});
}

TEST_F(CallRoutesTest, AnInvitationToSomeoneInDoNotDisturbIsAnswered405AndNotRelayed) {
    SignedInUser one = signIn(1);
    SignedInUser two = signIn(2);
    ASSERT_EQ(callReplyCode(two.link->request(QStringLiteral("api.configHandler.update_config"),
                                       {{QStringLiteral("my_uid"), two.uid}, {QStringLiteral("refuse_call_status"), QStringLiteral("1")}})),
              200);
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_invite"))), codeValue(ReplyCode::NotAccepted));
    // Only invitations are turned away: a call he placed himself still hears its answers.
    ASSERT_EQ(callReplyCode(sendStatus(two, one.uid, QStringLiteral("api_call_invite"))), codeValue(ReplyCode::Ok));
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_busy"))), codeValue(ReplyCode::Ok));
    settle(two);
    QStringList statuses;
    for (const QVariantMap& n : callNotices(two)) statuses << n.value(QStringLiteral("status")).toString();
    EXPECT_EQ(statuses, QStringList{"api_call_busy"});

    // Switched off again, he is called as anyone.
    ASSERT_EQ(callReplyCode(two.link->request(QStringLiteral("api.configHandler.update_config"),
                                       {{QStringLiteral("my_uid"), two.uid}, {QStringLiteral("refuse_call_status"), QStringLiteral("0")}})),
              200);
    EXPECT_EQ(callReplyCode(sendStatus(one, two.uid, QStringLiteral("api_call_invite"))), codeValue(ReplyCode::Ok));
    ASSERT_TRUE(testsupport::waitUntil([&] { return callNotices(two).size() == 2; }));
}

TEST_F(CallRoutesTest, AnInvitationToSomeoneOfflineIsNotWaitingForHisNextSignIn) {
    SignedInUser one = signIn(1);
    const QString threeUid = login(server.httpPort(), QStringLiteral("13800000003"), QStringLiteral("123456"))
                                 .value(QStringLiteral("uid"))
                                 .toString();
    ASSERT_FALSE(threeUid.isEmpty());
    const auto reply = sendStatus(one, threeUid, QStringLiteral("api_call_invite"));
    ASSERT_EQ(callReplyCode(reply), codeValue(ReplyCode::Ok));
    EXPECT_EQ(reply->value(QStringLiteral("data")).toMap().value(QStringLiteral("status")).toString(),
              QStringLiteral("api_ios_backed"));
    EXPECT_EQ(callReplyCode(sendStatus(one, threeUid, QStringLiteral("api_call_timeout"))), codeValue(ReplyCode::Ok));

    // He signs in later: neither his push box nor his link brings the call back.
    SignedInUser three = signIn(3);
    const auto box = three.link->request(QStringLiteral("api.systemHandler.getPushBox"),
                                         {{QStringLiteral("my_uid"), three.uid}, {QStringLiteral("sync_tag"), QString()}});
    ASSERT_EQ(callReplyCode(box), codeValue(ReplyCode::Ok));
    EXPECT_FALSE(QString::fromUtf8(QJsonDocument::fromVariant(*box).toJson()).contains(kCallNotice));
    settle(three);
    EXPECT_TRUE(callNotices(three).isEmpty());
}

}  // namespace
