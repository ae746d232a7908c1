// The server's organisation and qun rules against a real server process: who may set meeting
// mode, who hears of it, and the refusal of sends and pages by non-members and of sends by
// ordinary members in meeting mode, whatever the app's own bar shows.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "server/ServerTestClient.h"

using namespace servertest;

namespace {

const QString kChatMode = QStringLiteral("api.orgHandler.set_org_chat_mode");
const QString kOrgText = QStringLiteral("api.msgHandler.send_text_by_org_id");
const QString kQunText = QStringLiteral("api.msgHandler.send_msg_to_qun_by_text");
const QString kQunPage = QStringLiteral("api.msgHandler.get_qun_msg_list_by_page");
const QString kOrgVideo = QStringLiteral("api.videoHandler.send_video_by_org_id");

int replyCode(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value(QStringLiteral("code")).toInt() : -1;
}

// The refusal codes of the group rules: a send that passes them may still fail later for
// other reasons (a route not served yet), but never with one of these.
bool refused(const std::optional<QVariantMap>& reply) {
    const int code = replyCode(reply);
    return code == 556 || code == 683 || code == 803;
}

class GroupServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.output().toStdString(); }

    struct Member {
        std::unique_ptr<LinkClient> link = std::make_unique<LinkClient>();
        QString uid;
    };
    // Demo user n is uid 1000 + n: 1001 manages the head organisation "1", 1003 co-manages
    // it, 1005 is a VIP there and 1011 an ordinary member; qun "1" holds 1001, 1002, 1005 and
    // 1011.
    Member member(int n) {
        Member m;
        const QVariantMap data = login(server.httpPort(),
                                       QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')),
                                       QStringLiteral("123456"));
        m.uid = data.value(QStringLiteral("uid")).toString();
        EXPECT_TRUE(m.link->open(server.wsPort()));
        EXPECT_EQ(replyCode(m.link->request(
                      QStringLiteral("connector.entryHandler.connect"),
                      {{QStringLiteral("token"), data.value(QStringLiteral("access_token"))},
                       {QStringLiteral("uid"), m.uid}})),
                  200);
        return m;
    }
    static std::optional<QVariantMap> send(Member& m, const QString& route, const QString& key,
                                           const QString& id) {
        return m.link->request(route, {{QStringLiteral("my_uid"), m.uid},
                                       {key, id},
                                       {QStringLiteral("text"), QStringLiteral("hi")},
                                       {QStringLiteral("content"), QStringLiteral("hi")}});
    }
    static std::optional<QVariantMap> setMode(Member& m, const QString& orgId, int mode) {
        return m.link->request(kChatMode, {{QStringLiteral("my_uid"), m.uid},
                                           {QStringLiteral("org_id"), orgId},
                                           {QStringLiteral("chat_mode"), mode}});
    }
    static int contactsChatMode(Member& m, const QString& orgId) {
        const auto reply = m.link->request(QStringLiteral("api.initHandler.get_contacts_list"),
                                           {{QStringLiteral("my_uid"), m.uid}});
        const QVariantList orgs = reply ? reply->value(QStringLiteral("data"))
                                              .toMap()
                                              .value(QStringLiteral("org_list"))
                                              .toList()
                                        : QVariantList();
        for (const QVariant& o : orgs) {
            if (o.toMap().value(QStringLiteral("org_id")).toString() == orgId) {
                return o.toMap().value(QStringLiteral("chat_mode")).toInt();
            }
        }
        return -1;
    }

    // The member's own blocking or invisibility in an organisation, through his setting routes.
    static bool setBlocking(Member& m, const QString& orgId, int on) {
        return replyCode(m.link->request(QStringLiteral("api.orgHandler.set_black_msg_in_org"),
                                         {{QStringLiteral("my_uid"), m.uid},
                                          {QStringLiteral("org_id"), orgId},
                                          {QStringLiteral("org_black_msg"), on}})) == 200;
    }
    static bool setInvisible(Member& m, const QString& orgId, int on) {
        return replyCode(m.link->request(QStringLiteral("api.orgHandler.set_invisible_in_org"),
                                         {{QStringLiteral("my_uid"), m.uid},
                                          {QStringLiteral("org_id"), orgId},
                                          {QStringLiteral("org_user_visible"), on}})) == 200;
    }

    testsupport::ServerProcess server;
};

TEST_F(GroupServerTest, NonMembersAreRefused) {
    Member outsider = member(3);   // not in qun "1"
    Member ordinary = member(11);  // in organisations 1, 3 and 5 only
    EXPECT_EQ(replyCode(send(outsider, kQunText, "qid", "1")), 803);
    EXPECT_EQ(replyCode(outsider.link->request(
                  kQunPage, {{QStringLiteral("my_uid"), outsider.uid}, {QStringLiteral("qid"), "1"},
                             {QStringLiteral("page_index"), 0}, {QStringLiteral("page_size"), 20}})),
              803);
    EXPECT_EQ(replyCode(send(ordinary, kOrgText, "org_id", "2")), 683);
    EXPECT_EQ(replyCode(send(ordinary, kOrgText, "org_id", "no-such-org")), 683);
    EXPECT_FALSE(refused(send(ordinary, kQunText, "qid", "1")));
    EXPECT_FALSE(refused(send(ordinary, kOrgText, "org_id", "1")));
}

// The member flag "org_user_visible" means stealth: set, the app shows the member offline and
// shuts his own bar in the organisation's chat.
TEST_F(GroupServerTest, ContactsSendNoMemberInStealth) {
    Member ordinary = member(11);
    const auto reply = ordinary.link->request(QStringLiteral("api.initHandler.get_contacts_list"),
                                              {{QStringLiteral("my_uid"), ordinary.uid}});
    ASSERT_EQ(replyCode(reply), 200);
    int members = 0;
    for (const QVariant& org : reply->value("data").toMap().value("org_list").toList()) {
        for (const QVariant& user : org.toMap().value("user_list").toList()) {
            ++members;
            EXPECT_EQ(user.toMap().value("org_user_visible").toInt(), 0) << user.toMap().value("uid").toString().toStdString();
        }
    }
    EXPECT_GT(members, 0);
}

TEST_F(GroupServerTest, MeetingModeSilencesOnlyOrdinaryMembers) {
    Member head = member(1);
    Member coAdmin = member(3);
    Member vip = member(5);
    Member ordinary = member(11);

    // Only managers and co-managers switch the mode, and only to a known mode.
    EXPECT_EQ(replyCode(setMode(ordinary, "1", 2)), 556);
    EXPECT_EQ(replyCode(setMode(vip, "1", 2)), 556);
    EXPECT_EQ(replyCode(setMode(head, "1", 7)), 400);
    EXPECT_EQ(replyCode(setMode(ordinary, "2", 2)), 683);

    const int before = int(ordinary.link->pushes().size());
    const auto on = setMode(coAdmin, "1", 2);
    ASSERT_EQ(replyCode(on), 200);
    EXPECT_EQ(on->value("data").toMap().value("chat_mode").toInt(), 2);
    ASSERT_TRUE(ordinary.link->waitForPushes(before + 1));
    const QVariantMap notice = ordinary.link->pushes().last();
    EXPECT_EQ(notice.value("type").toString(), "notify_org_chat_mode_changed");
    EXPECT_EQ(notice.value("content").toMap().value("org_id").toString(), "1");
    EXPECT_EQ(notice.value("content").toMap().value("chat_mode").toInt(), 2);
    EXPECT_EQ(contactsChatMode(ordinary, "1"), 2);

    const auto silenced = send(ordinary, kOrgText, "org_id", "1");
    EXPECT_EQ(replyCode(silenced), 556);
    EXPECT_EQ(silenced->value("error_string").toString(), "本组织处于会议模式,暂不能发言");
    EXPECT_EQ(replyCode(send(ordinary, kOrgVideo, "org_id", "1")), 556);
    // Levels 200 to 400 still speak; the ordinary member still speaks elsewhere.
    EXPECT_FALSE(refused(send(vip, kOrgText, "org_id", "1")));
    EXPECT_FALSE(refused(send(coAdmin, kOrgText, "org_id", "1")));
    EXPECT_FALSE(refused(send(head, kOrgText, "org_id", "1")));
    EXPECT_FALSE(refused(send(ordinary, kOrgText, "org_id", "3")));
    EXPECT_FALSE(refused(send(ordinary, kQunText, "qid", "1")));

    ASSERT_EQ(replyCode(setMode(head, "1", 1)), 200);
    EXPECT_FALSE(refused(send(ordinary, kOrgText, "org_id", "1")));
}

// Blocking an organisation's messages or being invisible in it silences the member there, and
// a blocker hears none of its messages; the meeting reason comes first for an ordinary member.
TEST_F(GroupServerTest, BlockingAndInvisibleMembersAreSilencedAndBlockersHearNothing) {
    Member head = member(1);
    Member coAdmin = member(3);
    Member vip = member(5);
    Member ordinary = member(11);
    ASSERT_TRUE(setBlocking(ordinary, "1", 1));
    ASSERT_TRUE(setInvisible(vip, "1", 1));

    const auto blocked = send(ordinary, kOrgText, "org_id", "1");
    EXPECT_EQ(replyCode(blocked), 556);
    EXPECT_EQ(blocked->value("error_string").toString(), "您处于屏蔽组织消息状态,暂不能发言");
    const auto hidden = send(vip, kOrgVideo, "org_id", "1");
    EXPECT_EQ(replyCode(hidden), 556);
    EXPECT_EQ(hidden->value("error_string").toString(), "您处于组织隐身状态,暂不能发言");
    // Only that organisation: the blocker still speaks in organisation 3.
    EXPECT_FALSE(refused(send(ordinary, kOrgText, "org_id", "3")));

    // The head's message reaches the co-manager but not the blocker.
    const auto headSent = send(head, kOrgText, "org_id", "1");
    ASSERT_EQ(replyCode(headSent), 200);
    const QString headMsgId = headSent->value("data").toMap().value("msg_id").toString();
    ASSERT_FALSE(headMsgId.isEmpty());
    const auto pushed = [](Member& to, const QString& msgId) {
        for (const QVariantMap& p : to.link->pushes()) {
            if (p.value("content").toMap().value("msg_id").toString() == msgId) return true;
        }
        return false;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return pushed(coAdmin, headMsgId); }));
    // A message of organisation 3 arriving after it shows that nothing of organisation 1 is
    // still on its way.
    const auto later = send(coAdmin, kOrgText, "org_id", "3");
    ASSERT_EQ(replyCode(later), 200);
    const QString laterMsgId = later->value("data").toMap().value("msg_id").toString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pushed(ordinary, laterMsgId); }));
    EXPECT_FALSE(pushed(ordinary, headMsgId));

    // In meeting mode an ordinary member who also blocks hears the meeting reason.
    ASSERT_EQ(replyCode(setMode(head, "1", 2)), 200);
    EXPECT_EQ(send(ordinary, kOrgText, "org_id", "1")->value("error_string").toString(),
              "本组织处于会议模式,暂不能发言");
    ASSERT_TRUE(setBlocking(ordinary, "1", 0));
    ASSERT_TRUE(setInvisible(vip, "1", 0));
    ASSERT_EQ(replyCode(setMode(head, "1", 1)), 200);
    EXPECT_FALSE(refused(send(ordinary, kOrgText, "org_id", "1")));
    EXPECT_FALSE(refused(send(vip, kOrgText, "org_id", "1")));
}

}  // namespace
