// The local server as the app meets it: a real process, real HTTP and websocket traffic from
// a plain client, its SQLite file across restarts.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtNetwork/QTcpSocket>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"
#include "store/small_disk.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// Checks a running server from outside, over HTTP, websocket links and, for broken frames, a raw
// socket. session logs a demo user in over HTTP, and connectLink claims a websocket link with the
// token from that login; sendText and unread then cover the usual message round. Pushes stay
// pending on the server until they are acknowledged, so the order of sending, waiting,
// acknowledging and reading the push box decides the numbers the tests expect. The last suite has
// no fixture and starts one server for each command line switch.
const QString kConnect = QStringLiteral("connector.entryHandler.connect");
const QString kSendText = QStringLiteral("api.msgHandler.send_msg_by_text");
const QString kPushBox = QStringLiteral("api.systemHandler.getPushBox");
// The tests send this with notify and wait for no reply; its effect is read back from the push
// box.
const QString kAck = QStringLiteral("connector.systemHandler.pushMsgAck");
// Goes over the wire as a sha1 when logging in or when given as the old password, whereas a newly
// chosen password is sent scrambled.
const QString kPassword = QStringLiteral("123456");

// Demo user n has uid 1000 + n, so 13800000011 is the phone of 1011. The contacts test uses the
// same rule backwards, from uid to phone.
QString demoPhone(int n) { return QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')); }

// Gives -1 when no reply came, so a lost answer cannot pass for one of the expected codes.
int codeOf(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value(QStringLiteral("code")).toInt() : -1;
}

// Gives an empty map when there is no reply, so a chain of value() calls ends in an empty value
// instead of reading through an empty optional.
QVariantMap dataOf(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value(QStringLiteral("data")).toMap() : QVariantMap();
}

// Each test gets its own fixture object and with it its own server process, so the message numbers
// expected below count from the start of that test.
class LocalServerTest : public ::testing::Test {
protected:
    // A peer that never answers the server's close is cut soon.
    void SetUp() override {
        // The raw socket test leans on this short time: its sockets do not answer the close frame
        // and wait to be cut off, once for each case.
        ASSERT_TRUE(server.start({QStringLiteral("--close-grace-ms"), QStringLiteral("300")}))
            << server.output().toStdString();
    }

    // The link is created at once but not opened, so a Session can be declared empty, given
    // another session's uid and token, and then passed to connectLink.
    struct Session {
        std::unique_ptr<LinkClient> link = std::make_unique<LinkClient>();
        QString uid;
        QString token;
    };

    // Logs demo user n in and opens a connected link.
    Session session(int n) {
        // Every call is a new login with a new token. To give a user a second link of the same
        // session, copy uid and token and call connectLink instead.
        Session s;
        const QVariantMap data = login(server.httpPort(), demoPhone(n), kPassword);
        s.uid = data.value(QStringLiteral("uid")).toString();
        s.token = data.value(QStringLiteral("access_token")).toString();
        connectLink(s);
        return s;
    }
    // Needs uid and token to be set. The old link is destroyed first, and the new one starts with
    // no pushes recorded. False means that the socket did not open or that the server did not
    // accept the token, which the restart test uses to show that a token is gone.
    bool connectLink(Session& s) {
        s.link = std::make_unique<LinkClient>();
        if (!s.link->open(server.wsPort())) return false;
        return codeOf(s.link->request(kConnect, {{QStringLiteral("token"), s.token},
                                                 {QStringLiteral("uid"), s.uid}})) == 200;
    }
    // Puts the sender's own uid in "my_uid", because the server refuses a link that speaks for
    // another user. The reply carries the message id, its number in the conversation and the time.
    static std::optional<QVariantMap> sendText(Session& from, const QString& to,
                                               const QString& text) {
        return from.link->request(kSendText, {{QStringLiteral("my_uid"), from.uid},
                                              {QStringLiteral("opt_uid"), to},
                                              {QStringLiteral("text"), text}});
    }
    // Asks with an empty tag and so gets everything still pending for the user. Reading does not
    // take entries out; an acknowledgement does, so a test may call this repeatedly.
    static QVariantList unread(Session& s) {
        const auto box = s.link->request(kPushBox, {{QStringLiteral("my_uid"), s.uid},
                                                    {QStringLiteral("sync_tag"), QString()}});
        return dataOf(box)
            .value(QStringLiteral("push_box"))
            .toMap()
            .value(QStringLiteral("system"))
            .toMap()
            .value(QStringLiteral("unread_list"))
            .toList();
    }

    // Links are locals of the test bodies and so are closed before this member is destroyed.
    testsupport::ServerProcess server;
};

TEST_F(LocalServerTest, PrintsItsPortsAndTheDemoAccounts) {
    const QStringList lines = server.output().split(QLatin1Char('\n'));
    // The first line of output is a JSON object; the account lines are plain text.
    EXPECT_TRUE(lines.first().startsWith(QLatin1Char('{')));
    // Waits for the account's line, since the server may still be printing when start returns.
    ASSERT_TRUE(server.waitForOutput(QStringLiteral("phone 13800000020 password 123456")));
    EXPECT_TRUE(server.output().contains(QStringLiteral("phone 13800000001 password 123456 (王建国")));
    // The twenty members of the head organisation and two more. The registration test depends on
    // this number: the next new account becomes 1023.
    EXPECT_EQ(server.output().count(QStringLiteral("demo account:")), 22);
}

TEST_F(LocalServerTest, BootstrapAndGatePointAtThisServer) {
    HttpClient http(server.httpPort());
    // Both spellings of the path must give the same bootstrap, so each goes through the whole set
    // of checks.
    for (const QString& path : {QStringLiteral("get_bb_config"), QStringLiteral("get_bb_config.json")}) {
        const HttpResult r = http.get(path);
        ASSERT_EQ(r.status, 200);
        const QVariantMap data = r.json().value(QStringLiteral("data")).toMap();
        const QVariantMap gate = data.value(QStringLiteral("server")).toMap()
                                     .value(QStringLiteral("socket_io")).toMap();
        // The gate must lead back to this very process, so the port is compared with the running
        // server's and not with a constant.
        EXPECT_EQ(gate.value(QStringLiteral("httpgatehost")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(gate.value(QStringLiteral("httpgateport")).toInt(), server.httpPort());
        const QVariantMap config = data.value(QStringLiteral("systemConfig")).toMap();
        // 0 is the normal state; the maintenance switch, tested in the last suite, turns it to 1.
        EXPECT_EQ(config.value(QStringLiteral("server_repair_status")).toInt(), 0);
        EXPECT_EQ(config.value(QStringLiteral("disable_sms_fast_reg_status")).toInt(), 1);
        EXPECT_EQ(config.value(QStringLiteral("disable_sms_fast_reset_password_status")).toInt(), 1);
    }
    // The gate takes the phone number in clear, unlike login_safe, which accepts it scrambled
    // only.
    const QVariantMap gate =
        http.post(QStringLiteral("dispatchByIosMoblie"),
                  QVariantMap{{QStringLiteral("username"), demoPhone(1)},
                              {QStringLiteral("device_type"), QStringLiteral("2")}})
            .json();
    EXPECT_EQ(gate.value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    // The port has a different key in each reply: "httpgateport" in the bootstrap, "httpport" from
    // the gate and "http_port" from the login.
    EXPECT_EQ(gate.value(QStringLiteral("data")).toMap().value(QStringLiteral("httpport")).toInt(),
              server.httpPort());
}

TEST_F(LocalServerTest, LoginAnswersByCredentialsAndAlwaysNamesTheHttpHost) {
    // The username goes out exactly as written in the case, so that unscrambled and undecodable
    // names can be sent too.
    struct Case {
        QString username;  // as sent
        QString password;
        int code;
    };
    // A name that cannot be decoded gets the same code as a phone without an account, not
    // BadRequest. The last case is a real account's number and fails only because it is not
    // scrambled.
    const QList<Case> cases{
        {scrambled(demoPhone(1)), kPassword, 200},
        {scrambled(demoPhone(1)), QStringLiteral("654321"), codeValue(ReplyCode::WrongPassword)},
        {scrambled(QStringLiteral("13999999999")), kPassword, codeValue(ReplyCode::NoSuchAccount)},
        {QStringLiteral("%%not base64%%"), kPassword, codeValue(ReplyCode::NoSuchAccount)},
        {demoPhone(1), kPassword, codeValue(ReplyCode::NoSuchAccount)},  // the name in clear is not accepted
    };
    HttpClient http(server.httpPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.username.toStdString());
        const QVariantMap reply =
            http.post(QStringLiteral("login_safe"),
                      QVariantMap{{QStringLiteral("username"), c.username},
                                  {QStringLiteral("password"), sha1(c.password)},
                                  {QStringLiteral("device_type"), 2},
                                  {QStringLiteral("sockettype"), QStringLiteral("ws")}})
                .json();
        EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), c.code);
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        // Checked for every case, since a refused login has to carry the host and port as well.
        EXPECT_EQ(data.value(QStringLiteral("http_host")).toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(data.value(QStringLiteral("http_port")).toInt(), server.httpPort());
        if (c.code == 200) {
            EXPECT_EQ(data.value(QStringLiteral("uid")).toString(), QStringLiteral("1001"));
            EXPECT_FALSE(data.value(QStringLiteral("access_token")).toString().isEmpty());
            // Seven days in milliseconds, 604800000.
            EXPECT_EQ(data.value(QStringLiteral("access_token_ttl")).toLongLong(),
                      7LL * 24 * 3600 * 1000);
            // "port" is the websocket port, while "http_port" above is the HTTP one; mixing them
            // up would send the client to the wrong listener.
            EXPECT_EQ(data.value(QStringLiteral("port")).toInt(), server.wsPort());
        } else {
            // A refusal must carry a text to show and must not carry a token, not even an empty
            // one.
            EXPECT_FALSE(data.contains(QStringLiteral("access_token")));
            EXPECT_FALSE(reply.value(QStringLiteral("error_string")).toString().isEmpty());
        }
    }
    // Sent without "device_type" and "sockettype": the password is still judged, and the exact
    // text shown to the user is fixed here.
    const QVariantMap wrong = http.post(QStringLiteral("login_safe"),
                                        QVariantMap{{QStringLiteral("username"), scrambled(demoPhone(1))},
                                                    {QStringLiteral("password"), sha1(QStringLiteral("x"))}})
                                  .json();
    EXPECT_EQ(wrong.value(QStringLiteral("error_string")).toString(), QStringLiteral("密码错误!"));
}

TEST_F(LocalServerTest, ConnectNeedsThatUsersTokenBeforeAnyOtherRoute) {
    // Supplies a valid token for 1001; the link under test is a separate one that has not been
    // claimed yet.
    Session s = session(1);
    LinkClient link;
    ASSERT_TRUE(link.open(server.wsPort()));
    const QString detail = QStringLiteral("api.systemHandler.getUserDetail");
    // Before the link is claimed, even a correct "my_uid" gets SignedOut, as the server goes by
    // the link and not by the id in the body.
    EXPECT_EQ(codeOf(link.request(detail, {{QStringLiteral("my_uid"), s.uid}})), codeValue(ReplyCode::SignedOut));
    // A genuine token presented for a different user. Token and uid have to match, otherwise
    // anyone with a login could claim any account.
    EXPECT_NE(codeOf(link.request(kConnect, {{QStringLiteral("token"), s.token},
                                             {QStringLiteral("uid"), QStringLiteral("1002")}})),
              200);
    EXPECT_NE(codeOf(link.request(kConnect, {{QStringLiteral("token"), QStringLiteral("forged")},
                                             {QStringLiteral("uid"), s.uid}})),
              200);
    // Sent on the same link as the two refused attempts, which shows that a failed claim leaves
    // the link open and able to try again.
    EXPECT_EQ(codeOf(link.request(kConnect, {{QStringLiteral("token"), s.token},
                                             {QStringLiteral("uid"), s.uid}})),
              200);
    const QVariantMap info =
        dataOf(link.request(detail, {{QStringLiteral("my_uid"), s.uid}})).value(QStringLiteral("user_info")).toMap();
    EXPECT_EQ(info.value(QStringLiteral("uid")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(info.value(QStringLiteral("nickname")).toString(), QStringLiteral("王建国"));
    // Another user's id in "my_uid" is refused on a link that belongs to 1001.
    EXPECT_EQ(codeOf(link.request(detail, {{QStringLiteral("my_uid"), QStringLiteral("1002")}})), codeValue(ReplyCode::Refused));
}

TEST_F(LocalServerTest, ContactsListTheOrganisationWithPhonesOnlyForThoseWhoMaySee) {
    // The viewer by number, and the exact set of uids whose phones that viewer must receive.
    struct Case {
        int user;
        QSet<QString> phonesOfHeadOrg;  // uids whose phone the viewer gets
    };
    // Uids 1001 to 1020, the twenty members of the head organisation.
    QSet<QString> everyone;
    for (int i = 1; i <= 20; ++i) everyone.insert(QString::number(1000 + i));
    const QList<Case> cases{
        // A member at the lowest level sees the leaders, who show their phones, and their own.
        {11, {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
              QStringLiteral("1004"), QStringLiteral("1011")}},
        // The head sees every member below.
        {1, everyone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Session s = session(c.user);
        const QVariantMap data = dataOf(s.link->request(
            QStringLiteral("api.initHandler.get_contacts_list"),
            {{QStringLiteral("my_uid"), s.uid}, {QStringLiteral("opt_uid"), s.uid}}));
        // The organisation is looked up by its id, because a viewer may get several and their
        // order is not part of this test.
        QVariantMap head;
        for (const QVariant& o : data.value(QStringLiteral("org_list")).toList()) {
            if (o.toMap().value(QStringLiteral("org_id")) == QStringLiteral("1")) head = o.toMap();
        }
        ASSERT_FALSE(head.isEmpty());
        EXPECT_EQ(head.value(QStringLiteral("org_name")).toString(), QStringLiteral("佩利恩总部"));
        // Both viewers see all twenty members; what depends on rank is the phones, not the member
        // list.
        EXPECT_EQ(head.value(QStringLiteral("user_list")).toList().size(), 20);
        QSet<QString> seen;
        for (const QVariant& p : head.value(QStringLiteral("org_user_phones")).toList()) {
            const QVariantMap entry = p.toMap();
            const QString uid = entry.value(QStringLiteral("uid")).toString();
            // Collects uids as they come, so that the comparison after the loop finds a missing
            // phone as well as one too many.
            seen.insert(uid);
            // Scrambled on the wire; the app's own decoder gets the demo phone back.
            EXPECT_EQ(ShareMethodsCore::decodePhoneNumber(entry.value(QStringLiteral("phone")).toString()),
                      demoPhone(uid.toInt() - 1000));
        }
        EXPECT_EQ(seen, c.phonesOfHeadOrg);
        for (const QVariant& u : head.value(QStringLiteral("user_list")).toList()) {
            // Phones travel only in "org_user_phones". One left in a member's own entry would
            // reach viewers who may not see it.
            EXPECT_FALSE(u.toMap().contains(QStringLiteral("phone")));
        }
        EXPECT_FALSE(data.value(QStringLiteral("qun_list")).toList().isEmpty());
        EXPECT_TRUE(data.contains(QStringLiteral("group_list")));
        EXPECT_TRUE(data.contains(QStringLiteral("activities_list")));
    }
}

TEST_F(LocalServerTest, TextIsRelayedToEveryLinkOfTheReceiverAndStaysPendingUntilAcked) {
    Session a = session(1);
    Session b = session(2);
    // Made from b's uid and token, not by a second login: a new token for the same account would
    // send a sign-in notice to the first link, and the checks below take the first push to be the
    // text.
    Session b2;
    b2.uid = b.uid;
    b2.token = b.token;
    ASSERT_TRUE(connectLink(b2));

    const auto first = sendText(a, b.uid, QStringLiteral("你好"));
    ASSERT_EQ(codeOf(first), codeValue(ReplyCode::Ok));
    const QVariantMap sent = dataOf(first);
    EXPECT_FALSE(sent.value(QStringLiteral("msg_id")).toString().isEmpty());
    // Messages are numbered from 1 in each conversation, and these two have exchanged none before.
    EXPECT_EQ(sent.value(QStringLiteral("msg_seq")).toInt(), 1);
    EXPECT_GT(sent.value(QStringLiteral("time")).toLongLong(), 0);

    // Both links must get the same message under the id that the sender was told, so that the two
    // sides agree on which message it is.
    for (LinkClient* link : {b.link.get(), b2.link.get()}) {
        ASSERT_TRUE(link->waitForPushes(1));
        const QVariantMap push = link->pushes().first();
        EXPECT_EQ(push.value(QStringLiteral("type")).toString(), QStringLiteral("notify_text_msg"));
        EXPECT_FALSE(push.value(QStringLiteral("ack_id")).toString().isEmpty());
        const QVariantMap content = push.value(QStringLiteral("content")).toMap();
        EXPECT_EQ(content.value(QStringLiteral("msg_id")), sent.value(QStringLiteral("msg_id")));
        EXPECT_EQ(content.value(QStringLiteral("msg_seq")).toInt(), 1);
        // Inside a push "my_uid" names the sender, not the user who receives it.
        EXPECT_EQ(content.value(QStringLiteral("my_uid")).toString(), a.uid);
        EXPECT_EQ(content.value(QStringLiteral("content")).toString(), QStringLiteral("你好"));
    }
    // The sender learns of the message from the reply and gets no push of it.
    EXPECT_TRUE(a.link->pushes().isEmpty());

    // The sequence counts per conversation, whichever side sends.
    EXPECT_EQ(dataOf(sendText(b, a.uid, QStringLiteral("在"))).value(QStringLiteral("msg_seq")).toInt(), 2);
    EXPECT_EQ(dataOf(sendText(a, QStringLiteral("1003"), QStringLiteral("hi"))).value(QStringLiteral("msg_seq")).toInt(), 1);

    // A long text travels compressed both ways.
    const QString longText(400, QChar(u'长'));
    EXPECT_EQ(codeOf(sendText(a, b.uid, longText)), codeValue(ReplyCode::Ok));
    // The second push on this link is the long text: b's own answer in between was not pushed back
    // to b.
    ASSERT_TRUE(b.link->waitForPushes(2));
    EXPECT_EQ(b.link->pushes()[1].value(QStringLiteral("content")).toMap().value(QStringLiteral("content")).toString(),
              longText);

    // Unacknowledged pushes come back in the push box, marked offline; an ack removes one.
    QVariantList pending = unread(b);
    // Two texts were sent to b and there are two entries, although b has two links: a push is
    // pending once for the account, not once for each link.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_TRUE(pending.first().toMap().value(QStringLiteral("offline")).toBool());
    b.link->notify(kAck, {{QStringLiteral("my_uid"), b.uid},
                          {QStringLiteral("ack_id"), b.link->pushes().first().value(QStringLiteral("ack_id"))}});
    // The acknowledgement came from one link and clears the entry for the whole account, which
    // leaves the long text.
    pending = unread(b);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().toMap().value(QStringLiteral("content")).toMap().value(QStringLiteral("content")).toString(),
              longText);
    // Another user cannot acknowledge b's push.
    a.link->notify(kAck, {{QStringLiteral("my_uid"), a.uid},
                          {QStringLiteral("ack_id"), pending.first().toMap().value(QStringLiteral("ack_id"))}});
    // The entry is still there, so an ack_id works only for the user it was issued to, even if
    // somebody else knows it.
    EXPECT_EQ(unread(b).size(), 1);
}

TEST_F(LocalServerTest, TokensMessagesAndPendingPushesSurviveARestart) {
    Session a = session(1);
    Session b = session(2);
    // Keeps the token from before the restart; the test must not log in again, or it would prove
    // nothing about stored tokens.
    const QString bToken = b.token;
    // With no link open the text cannot be delivered live, so it has to wait in the store.
    b.link.reset();  // b goes offline
    ASSERT_EQ(codeOf(sendText(a, b.uid, QStringLiteral("离线消息"))), codeValue(ReplyCode::Ok));

    // Noted before the restart, because a client that reconnects uses the address it already has.
    const int httpPort = server.httpPort();
    const int wsPort = server.wsPort();
    ASSERT_TRUE(server.restart());
    EXPECT_EQ(server.httpPort(), httpPort);
    EXPECT_EQ(server.wsPort(), wsPort);
    EXPECT_FALSE(server.output().contains(QStringLiteral("demo account: phone 13800000023")));

    b.token = bToken;
    // Claims the link with the old token and no new login, which works only if the server read its
    // tokens back from disk.
    ASSERT_TRUE(connectLink(b));
    const QVariantList pending = unread(b);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().toMap().value(QStringLiteral("content")).toMap().value(QStringLiteral("content")).toString(),
              QStringLiteral("离线消息"));
    // The restart ended a's link as well, so it needs a new one before it can send.
    ASSERT_TRUE(connectLink(a));
    // The offline text was number 1. Getting 2 here shows that the numbering goes on from the
    // stored messages and does not start over.
    EXPECT_EQ(dataOf(sendText(a, b.uid, QStringLiteral("again"))).value(QStringLiteral("msg_seq")).toInt(), 2);
    ASSERT_TRUE(b.link->waitForPushes(1));

    // A reset starts again from the seed: old tokens and messages are gone.
    a.link.reset();
    b.link.reset();
    ASSERT_TRUE(server.restart({QStringLiteral("--reset")}));
    EXPECT_TRUE(server.waitForOutput(QStringLiteral("phone 13800000020")));
    // The token is not known any more after the reset. The account itself is back from the seed,
    // so the login on the next line works.
    EXPECT_FALSE(connectLink(b));
    Session fresh = session(2);
    EXPECT_TRUE(unread(fresh).isEmpty());
}

// The app counts the chat texts of a login from the box's "unread_count" alone (it takes the
// replayed pushes in uncounted), so each conversation's entry counts what others sent there
// since the tag and no link acknowledged, under the id the reader's row is keyed by.
TEST_F(LocalServerTest, PushBoxCountsEachConversationsUnacknowledgedTextsSinceTheTag) {
    Session a = session(1);
    Session b = session(2);
    Session c = session(3);
    // Reads b's push box from the given tag; an empty tag stands for a client that has none yet.
    auto box = [&](const QString& tag) {
        return dataOf(b.link->request(kPushBox, {{QStringLiteral("my_uid"), b.uid}, {QStringLiteral("sync_tag"), tag}}));
    };
    // Finds a conversation under push_box, message, the kind of conversation and its id. The
    // result is an empty map if the box has no entry for it.
    auto entryOf = [](const QVariantMap& data, const char* group, const QString& id) {
        return data.value(QStringLiteral("push_box")).toMap().value(QStringLiteral("message")).toMap()
            .value(QLatin1String(group)).toMap().value(id).toMap();
    };
    // Returns -1 when there is no count, which keeps a missing entry apart from a count of 0.
    auto unreadOf = [&](const QVariantMap& data, const char* group, const QString& id) {
        const QVariantMap entry = entryOf(data, group, id);
        return entry.contains(QStringLiteral("unread_count")) ? entry.value(QStringLiteral("unread_count")).toInt() : -1;
    };
    // One helper for both the organisation and the qun route, which differ in the route and in the
    // key that holds the id.
    auto sendTo = [](Session& from, const char* route, const char* idKey, const QString& id, const QString& text) {
        return codeOf(from.link->request(QLatin1String(route), {{QStringLiteral("my_uid"), from.uid},
                                                                {QLatin1String(idKey), id},
                                                                {QStringLiteral("text"), text}}));
    };
    // Both ids are "1" on purpose or not, but they live in separate maps of the box, so entries of
    // one kind must not turn up under the other.
    const QString org = QStringLiteral("1"), qun = QStringLiteral("1");
    const char* orgSend = "api.msgHandler.send_text_by_org_id";
    const char* qunSend = "api.msgHandler.send_msg_to_qun_by_text";
    // b's own text gives the sync order a starting point, so the tag taken next is not empty and
    // everything after it is new.
    ASSERT_EQ(codeOf(sendText(b, a.uid, QStringLiteral("早"))), codeValue(ReplyCode::Ok));
    const QString before = box(QString()).value(QStringLiteral("sync_tag")).toString();
    ASSERT_FALSE(before.isEmpty());
    for (const char* text : {"一", "二"}) ASSERT_EQ(codeOf(sendText(a, b.uid, QString::fromUtf8(text))), codeValue(ReplyCode::Ok));
    ASSERT_EQ(codeOf(sendText(c, b.uid, QStringLiteral("三"))), codeValue(ReplyCode::Ok));
    ASSERT_EQ(sendTo(a, orgSend, "org_id", org, QStringLiteral("全员")), 200);
    for (const char* text : {"群一", "群二"}) ASSERT_EQ(sendTo(a, qunSend, "qid", qun, QString::fromUtf8(text)), 200);
    ASSERT_EQ(sendTo(b, qunSend, "qid", qun, QStringLiteral("我也在")), 200);
    // Two texts from a, one from c, one to the organisation and two to the qun make 6. b's own qun
    // text is not pushed to b. Waiting for all of them keeps late arrivals out of the counts
    // below.
    ASSERT_TRUE(b.link->waitForPushes(6));

    QVariantMap data = box(before);
    // For a conversation between two people the entry is keyed by the other person's uid, so a's
    // texts and c's are counted apart.
    EXPECT_EQ(unreadOf(data, "o2o", a.uid), 2);
    EXPECT_EQ(unreadOf(data, "o2o", c.uid), 1);
    EXPECT_EQ(unreadOf(data, "org", org), 1);
    // b's own text is the qun's latest and counts for nobody.
    EXPECT_EQ(unreadOf(data, "group", qun), 2);
    // What the newest message of each conversation must look like. idKey is the content field that
    // repeats the entry's key, and sender is checked separately because in a group the two differ.
    struct Latest {
        const char* group;
        QString id;
        const char* idKey;
        QString sender;
        const char* route;
        QString text;
    };
    // The qun's newest message is b's own, although it adds nothing to the count: the latest
    // message and the unread count are worked out independently.
    const Latest latest[] = {{"o2o", a.uid, "my_uid", a.uid, "notify_text_msg", QStringLiteral("二")},
                             {"org", org, "org_id", a.uid, "notify_org_text_msg", QStringLiteral("全员")},
                             {"group", qun, "qid", b.uid, "notify_qun_text_msg", QStringLiteral("我也在")}};
    for (const Latest& l : latest) {
        SCOPED_TRACE(l.group);
        const QVariantMap message = entryOf(data, l.group, l.id).value(QStringLiteral("latest_msg")).toMap();
        const QVariantMap content = message.value(QStringLiteral("content")).toMap();
        EXPECT_EQ(message.value(QStringLiteral("type")).toString(), QLatin1String(l.route));
        EXPECT_EQ(content.value(QLatin1String(l.idKey)).toString(), l.id);
        EXPECT_EQ(content.value(QStringLiteral("my_uid")).toString(), l.sender);
        EXPECT_EQ(content.value(QStringLiteral("content")).toString(), l.text);
        EXPECT_FALSE(content.value(QStringLiteral("msg_id")).toString().isEmpty());
    }

    // An acknowledged push was taken in and counted live; b's own reply counts for nobody.
    b.link->notify(kAck, {{QStringLiteral("my_uid"), b.uid},
                          {QStringLiteral("ack_id"), b.link->pushes().first().value(QStringLiteral("ack_id"))}});
    // Answering c is not the same as acknowledging: c's text has to count as unread after it.
    ASSERT_EQ(codeOf(sendText(b, c.uid, QStringLiteral("收到"))), codeValue(ReplyCode::Ok));
    data = box(before);
    EXPECT_EQ(unreadOf(data, "o2o", a.uid), 1);
    EXPECT_EQ(unreadOf(data, "o2o", c.uid), 1);
    // From the newest tag nothing changed: the still pending pushes are replayed, not counted.
    data = box(data.value(QStringLiteral("sync_tag")).toString());
    for (const char* group : {"o2o", "org", "group"})
        EXPECT_TRUE(data.value(QStringLiteral("push_box")).toMap().value(QStringLiteral("message")).toMap()
                        .value(QLatin1String(group)).toMap().isEmpty()) << group;
    // Six pushes less the one acknowledged. The newer tag empties the counts but leaves the
    // pending list whole.
    EXPECT_EQ(data.value(QStringLiteral("push_box")).toMap().value(QStringLiteral("system")).toMap()
                  .value(QStringLiteral("unread_list")).toList().size(), 5);
    // A client without a tag counts every pending one; d, in none of these, sees none of them.
    data = box(QString());
    // One of a's two texts was acknowledged, so one is left even when counting from the very
    // beginning.
    EXPECT_EQ(unreadOf(data, "o2o", a.uid), 1);
    EXPECT_EQ(unreadOf(data, "group", qun), 2);
    Session d = session(4);
    const QVariantMap others = dataOf(d.link->request(kPushBox, {{QStringLiteral("my_uid"), d.uid}, {QStringLiteral("sync_tag"), QString()}}));
    // d is 1004, a member of the head organisation, so the text to everyone counts here. The qun
    // and the texts to b must not show at all.
    EXPECT_EQ(entryOf(others, "org", org).value(QStringLiteral("unread_count")).toInt(), 1);
    EXPECT_TRUE(entryOf(others, "group", qun).isEmpty());
    EXPECT_TRUE(entryOf(others, "o2o", a.uid).isEmpty());
}

// A client keeps the tag of each push it takes in and asks the next push box from it: every
// receiver of a group message gets the message's own place in the sync order.
TEST_F(LocalServerTest, EveryReceiverOfAGroupMessageGetsItsSyncTag) {
    Session a = session(1);
    Session b = session(2);
    Session c = session(3);
    // The second message comes after the many pushes of the first.
    for (const char* text : {"全员", "再说一遍"}) {
        ASSERT_EQ(codeOf(a.link->request(QStringLiteral("api.msgHandler.send_text_by_org_id"),
                                         {{QStringLiteral("my_uid"), a.uid},
                                          {QStringLiteral("org_id"), QStringLiteral("1")},
                                          {QStringLiteral("text"), QString::fromUtf8(text)}})),
                  200);
    }
    // The tag of the box is the newest place in the sync order, which is that of the second
    // message.
    const QString tag = dataOf(b.link->request(kPushBox, {{QStringLiteral("my_uid"), b.uid},
                                                          {QStringLiteral("sync_tag"), QString()}}))
                            .value(QStringLiteral("sync_tag"))
                            .toString();
    // Two different receivers must hold exactly this tag. If one had a higher one, its next push
    // box would start too late and leave out messages.
    for (Session* s : {&b, &c}) {
        ASSERT_TRUE(s->link->waitForPushes(2));
        EXPECT_EQ(s->link->pushes().last().value(QStringLiteral("sync_tag")).toString(), tag) << s->uid.toStdString();
    }
}

TEST_F(LocalServerTest, PingsAreAnswered) {
    Session s = session(3);
    s.link->ping();
    // The pong arrives through the event loop, so the counter is polled until it moves or the wait
    // runs out.
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.link->pongs > 0; }));
}

TEST_F(LocalServerTest, BadInputGetsAnErrorTheServerRunsOnAndNothingIsStored) {
    Session a = session(1);
    Session b = session(2);
    // send is a function because the cases differ in the kind of frame, text or binary, and go
    // past request, which would build a proper message.
    struct WsCase {
        const char* name;
        std::function<void(LinkClient&)> send;
        int code;
    };
    // The second case starts with the two bytes that mark gzip data, so it fails while being
    // unpacked. The third is valid JSON but not an object, so it holds no route.
    const QList<WsCase> cases{
        {"text that is not JSON", [](LinkClient& l) { l.sendText(QStringLiteral("{not json")); }, codeValue(ReplyCode::BadRequest)},
        {"binary that is not gzip", [](LinkClient& l) { l.sendBinary("\x1f\x8b garbage"); }, codeValue(ReplyCode::BadRequest)},
        {"a JSON array", [](LinkClient& l) { l.sendText(QStringLiteral("[1,2]")); }, codeValue(ReplyCode::BadRequest)},
    };
    for (const WsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These frames carry nothing that an answer could be matched to, so the answer is looked
        // for among the frames that come after this point.
        const int before = a.link->frames.size();
        c.send(*a.link);
        // The answer, not a push that came meanwhile (b coming online).
        QVariantMap body;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Goes through the frames from before again on each poll, and skips those with the
            // route "PushMsg".
            for (qsizetype i = before; i < a.link->frames.size(); ++i)
                if (a.link->frames[i].value(QStringLiteral("route")) != QLatin1String("PushMsg")) {
                    body = a.link->frames[i].value(QStringLiteral("body")).toMap();
                    return true;
                }
            return false;
        }));
        EXPECT_EQ(body.value(QStringLiteral("code")).toInt(), c.code);
        EXPECT_FALSE(body.value(QStringLiteral("error_string")).toString().isEmpty());
    }
    // From here on the messages are well formed and the link is the same one, which shows that the
    // bad frames did not close it.
    EXPECT_EQ(codeOf(a.link->request(QStringLiteral("api.noSuchHandler.route"), {})), codeValue(ReplyCode::NotFound));
    // a's link speaks in b's name. The text would go to a itself, so the check that b received
    // nothing does not cover this; the code does.
    EXPECT_EQ(codeOf(a.link->request(kSendText, {{QStringLiteral("my_uid"), b.uid},
                                                  {QStringLiteral("opt_uid"), a.uid},
                                                  {QStringLiteral("text"), QStringLiteral("spoofed")}})),
              codeValue(ReplyCode::Refused));
    EXPECT_EQ(codeOf(sendText(a, b.uid, QString())), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(codeOf(sendText(a, QStringLiteral("9999"), QStringLiteral("to nobody"))), codeValue(ReplyCode::NoSuchUser));
    // The text is a JSON number: it is refused, not turned into "42".
    EXPECT_EQ(codeOf(a.link->request(kSendText, {{QStringLiteral("opt_uid"), b.uid},
                                                  {QStringLiteral("text"), 42}})),
              codeValue(ReplyCode::BadRequest));

    // A compressed frame that inflates past the cap closes that link only.
    a.link->sendBinary(platform::Gzip::compress(QByteArray(17 * 1024 * 1024, ' ')));
    ASSERT_TRUE(a.link->waitClosed());
    // The client sees the close code for too much data, so it can tell this from a lost
    // connection.
    EXPECT_EQ(a.link->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // b was connected all along; its answer shows that the server survived and closed the
    // offending link alone.
    EXPECT_EQ(codeOf(b.link->request(QStringLiteral("api.systemHandler.getUserDetail"),
                                     {{QStringLiteral("my_uid"), b.uid}})),
              200);

    HttpClient http(server.httpPort());
    struct HttpCase {
        const char* name;
        QString route;
        QByteArray body;
        QByteArray contentType;
        int code;
    };
    // Over HTTP the same kinds of bad input come back as a JSON reply with a code and a text; the
    // content type decides whether the body is unpacked first.
    const QList<HttpCase> httpCases{
        {"not JSON", QStringLiteral("login_safe"), "username=1", "application/pn-json", codeValue(ReplyCode::BadRequest)},
        {"unknown route", QStringLiteral("no_such_route"), "{}", "application/pn-json", codeValue(ReplyCode::NotFound)},
        {"gzip past the cap", QStringLiteral("login_safe"),
         platform::Gzip::compress(QByteArray(17 * 1024 * 1024, ' ')), "application/pn-gzip-json", codeValue(ReplyCode::TooLarge)},
        // A text route's bound holds for what a small compressed body inflates to.
        {"gzip past the route's bound", QStringLiteral("login_safe"),
         platform::Gzip::compress(QByteArray(3 * 1024 * 1024, ' ')), "application/pn-gzip-json", codeValue(ReplyCode::TooLarge)},
        {"broken gzip", QStringLiteral("login_safe"), "\x1f\x8b\x08 broken", "application/pn-gzip-json", codeValue(ReplyCode::BadRequest)},
    };
    for (const HttpCase& c : httpCases) {
        SCOPED_TRACE(c.name);
        const QVariantMap reply = http.post(c.route, c.body, c.contentType).json();
        EXPECT_EQ(reply.value(QStringLiteral("code")).toInt(), c.code);
        EXPECT_FALSE(reply.value(QStringLiteral("error_string")).toString().isEmpty());
    }
    // Has to come last: every text aimed at b above was refused, so b must have nothing pending
    // and nothing pushed.
    EXPECT_TRUE(unread(b).isEmpty());
    EXPECT_TRUE(b.link->pushes().isEmpty());
}

// Frames no conforming client sends, written byte by byte: each closes that link with the
// matching code, and the server goes on serving others.
TEST_F(LocalServerTest, FramesThatBreakTheWebsocketRulesCloseThatLinkOnly) {
    // Builds a client frame: the first byte as given, then the mask bit with the length, four mask
    // bytes and the payload XORed with them in turn. For "{}" that is first, 82, 11 22 33 44, 6A
    // 5F in hex. The payload must stay at 125 bytes or less, since 126 and 127 in the length field
    // announce a longer length that follows.
    auto masked = [](quint8 first, const QByteArray& payload) {
        QByteArray f;
        f.append(char(first));
        f.append(char(0x80 | payload.size()));  // short payloads only
        const QByteArray mask("\x11\x22\x33\x44", 4);
        f.append(mask);
        for (qsizetype i = 0; i < payload.size(); ++i) f.append(char(payload[i] ^ mask[i % 4]));
        return f;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        quint16 closeCode;
    };
    // 0xC1 is a final text frame with a reserved bit added, 0x80 a continuation and 0x83 an
    // undefined opcode. C3 opens a two-byte character that 28 cannot finish. The last header
    // declares 0x10000000 bytes, 256 MiB, and sends none of them, so the server has to refuse on
    // the declared length. The explicit sizes are needed there because the literal contains zero
    // bytes.
    const QList<Case> cases{
        {"unmasked", QByteArray("\x81\x02{}", 4), 1002},
        {"reserved bit set", masked(0xC1, "{}"), 1002},
        {"continuation without a start", masked(0x80, "{}"), 1002},
        {"unknown opcode", masked(0x83, "{}"), 1002},
        {"text that is not UTF-8", masked(0x81, "\xC3\x28"), 1007},
        {"declared length past the cap", QByteArray("\x82\xFF\x00\x00\x00\x00\x10\x00\x00\x00", 10), 1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain TCP socket, because a websocket client would mask and number its frames
        // correctly and could not send these.
        QTcpSocket raw;
        raw.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.wsPort()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
        // The upgrade is written by hand too. The key is fixed, so the accept value that the
        // server has to derive from it is fixed as well.
        raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // Collects across both waits, since the reply may arrive in pieces.
        QByteArray in;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            in += raw.readAll();
            return in.contains("\r\n\r\n");
        }));
        EXPECT_TRUE(in.startsWith("HTTP/1.1 101"));
        EXPECT_TRUE(in.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
        // Cuts off the HTTP headers but keeps whatever followed them, so that in[0] is the first
        // byte of the first frame.
        in.remove(0, in.indexOf("\r\n\r\n") + 4);
        raw.write(c.bytes);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            in += raw.readAll();
            // Four bytes are enough: two of frame header and two of close code.
            return in.size() >= 4;
        }));
        EXPECT_EQ(quint8(in[0]), 0x88);  // a close frame
        // The code is sent high byte first, and server frames are not masked: 03 EA gives 3 * 256
        // + 234 = 1002. The casts to quint8 keep a byte such as EA from turning negative.
        EXPECT_EQ(quint16((quint8(in[2]) << 8) | quint8(in[3])), c.closeCode);
        // This side does not answer the close frame, so the connection ends when the server's
        // grace time of 300 ms is over.
        EXPECT_TRUE(testsupport::waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
    }
    // A new login and link after all the broken ones show that the server still takes others.
    Session s = session(1);
    EXPECT_TRUE(s.link->isOpen());
}

TEST_F(LocalServerTest, AccountRoutesChangeWhatLaterRepliesAndLoginsSee) {
    Session s = session(5);
    const QVariantMap me{{QStringLiteral("my_uid"), s.uid}, {QStringLiteral("opt_uid"), s.uid}};
    // Adds the two ids that each of these routes is sent to the fields of the single call. The ids
    // win if a call names them as well.
    auto with = [&](QVariantMap extra) {
        for (auto it = me.cbegin(); it != me.cend(); ++it) extra.insert(it.key(), it.value());
        return extra;
    };
    // One switch is sent as the string "1" and the next as the number 1; both forms must be
    // accepted.
    EXPECT_EQ(codeOf(s.link->request(QStringLiteral("api.configHandler.update_config"),
                                     with({{QStringLiteral("refuse_put_msg"), QStringLiteral("1")}}))),
              200);
    EXPECT_EQ(codeOf(s.link->request(QStringLiteral("api.configHandler.update_config"),
                                     with({{QStringLiteral("night_no_disturb"), 1}}))),
              200);
    const QVariantMap config = dataOf(s.link->request(QStringLiteral("api.configHandler.get_config"), me))
                                   .value(QStringLiteral("config")).toMap();
    // The two come back in different shapes: this one as a string, the night setting as a map that
    // holds its own flag.
    EXPECT_EQ(config.value(QStringLiteral("refuse_put_msg")).toString(), QStringLiteral("1"));
    EXPECT_TRUE(config.value(QStringLiteral("night_no_disturb")).toMap()
                    .value(QStringLiteral("whether_night_no_disturb")).toBool());

    const QVariantMap updated = dataOf(s.link->request(
        QStringLiteral("api.userHandler.update_user_info"),
        with({{QStringLiteral("nickname"), QStringLiteral("新名字")}, {QStringLiteral("sex"), QStringLiteral("2")}})));
    EXPECT_EQ(updated.value(QStringLiteral("nickname")).toString(), QStringLiteral("新名字"));
    // The reply to the update could simply repeat the input, so the name is read again through
    // another route.
    EXPECT_EQ(dataOf(s.link->request(QStringLiteral("api.userHandler.get_user_info"), me))
                  .value(QStringLiteral("nickname")).toString(),
              QStringLiteral("新名字"));

    // The wrong old password goes first. The change after it still succeeds with the original one,
    // which shows that the refused attempt altered nothing.
    EXPECT_EQ(codeOf(s.link->request(QStringLiteral("api.userHandler.modify_password_safe"),
                                     with({{QStringLiteral("old_pwd"), sha1(QStringLiteral("wrong"))},
                                           {QStringLiteral("new_pwd"), scrambled(QStringLiteral("abc999"))}}))),
              codeValue(ReplyCode::WrongPassword));
    EXPECT_EQ(codeOf(s.link->request(QStringLiteral("api.userHandler.modify_password_safe"),
                                     with({{QStringLiteral("old_pwd"), sha1(kPassword)},
                                           {QStringLiteral("new_pwd"), scrambled(QStringLiteral("abc999"))}}))),
              200);
    // The new password arrived scrambled, while the login sends its sha1, so a match means that
    // the server stored it in a form that fits both.
    EXPECT_EQ(login(server.httpPort(), demoPhone(5), QStringLiteral("abc999")).value(QStringLiteral("uid")).toString(),
              s.uid);
    // A refused login carries no uid, hence the empty string: the old password has stopped
    // working.
    EXPECT_TRUE(login(server.httpPort(), demoPhone(5), kPassword).value(QStringLiteral("uid")).toString().isEmpty());

    EXPECT_EQ(codeOf(s.link->request(QStringLiteral("api.configHandler.submit_user_feed_back"),
                                     with({{QStringLiteral("text"), QStringLiteral("很好用")}}))),
              200);
}

TEST_F(LocalServerTest, CrashUploadKeepsTheFileUnderItsSafeNameAndNamesIt) {
    const QVariantMap data = login(server.httpPort(), demoPhone(1), kPassword);
    // Kept as bytes, because it is sent as a header value.
    const QByteArray token = data.value(QStringLiteral("access_token")).toByteArray();
    HttpClient http(server.httpPort());
    // The content travels as base64 in the JSON body and the token in a header, so a case can vary
    // the name and the token independently.
    auto upload = [&](const QString& filename, const QByteArray& headerToken) {
        return http
            .post(QStringLiteral("crash/ios/crash_post"),
                  toJson({{QStringLiteral("my_uid"), QStringLiteral("1001")},
                          {QStringLiteral("content"), QString::fromLatin1(QByteArray("boom").toBase64())},
                          {QStringLiteral("filename"), filename}}),
                  "application/pn-json", {{"x-access-token", headerToken}, {"my_uid", "1001"}})
            .json();
    };
    const QVariantMap good = upload(QStringLiteral("Exception.txt"), token);
    EXPECT_EQ(good.value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    // The reply gives the name as the client sent it, while the file on disk has a prefix in front
    // of it.
    EXPECT_EQ(good.value(QStringLiteral("data")).toMap().value(QStringLiteral("filename")).toString(),
              QStringLiteral("Exception.txt"));
    // Files are kept in a folder per account, named by uid.
    const QStringList kept = QDir(server.dataDir() + QStringLiteral("/crash/1001")).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().endsWith(QStringLiteral("-Exception.txt")));

    // A name that contains a path is refused outright, not cut down to its last part, so no second
    // file appears in the folder.
    EXPECT_EQ(upload(QStringLiteral("../../escape.txt"), token).value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::BadRequest));
    EXPECT_EQ(upload(QStringLiteral("Exception.txt"), "forged").value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::SignedOut));
    EXPECT_EQ(QDir(server.dataDir() + QStringLiteral("/crash/1001")).entryList(QDir::Files).size(), 1);
    // From crash/1001 the two steps up lead to the data directory itself, so this is where the
    // file would have landed.
    EXPECT_FALSE(QFile::exists(server.dataDir() + QStringLiteral("/escape.txt")));
}

// An upload the disk cannot take is answered as failed and leaves no file behind, not an empty
// file named as saved; once space is back the same upload is kept whole.
TEST_F(LocalServerTest, AnUploadOnAFullDiskIsRefusedAndLeavesNoFile) {
    const QVariantMap data = login(server.httpPort(), demoPhone(1), kPassword);
    const QByteArray token = data.value(QStringLiteral("access_token")).toByteArray();
    const QString folder = server.dataDir() + QStringLiteral("/crash/1001");
    // The folder has to exist before the small disk can be mounted on it; the server then writes
    // into that disk without knowing.
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallDisk disk(folder, "64k", {});
    // Mounting needs rights that an ordinary run lacks, so the test is skipped there and does not
    // count as failed.
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    HttpClient http(server.httpPort());
    // 400 bytes, far below the size of the disk, so the upload fails because the disk was filled
    // and not because it is too large itself.
    const QByteArray content = QByteArray("boom").repeated(100);
    auto upload = [&] {
        return http
            .post(QStringLiteral("crash/ios/crash_post"),
                  toJson({{QStringLiteral("my_uid"), QStringLiteral("1001")},
                          {QStringLiteral("content"), QString::fromLatin1(content.toBase64())},
                          {QStringLiteral("filename"), QStringLiteral("Exception.txt")}}),
                  "application/pn-json", {{"x-access-token", token}, {"my_uid", "1001"}})
            .json()
            .value(QStringLiteral("code"))
            .toInt();
    };
    disk.fill();
    EXPECT_EQ(upload(), codeValue(ReplyCode::ServerFault));
    // Filtered by the upload's name, so that other files on the disk do not count. An empty or
    // half-written upload would match and fail here.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*-Exception.txt")}, QDir::Files), QStringList());
    disk.free();
    // The same server process takes the same upload, so the earlier failure has left nothing
    // behind that blocks it.
    EXPECT_EQ(upload(), codeValue(ReplyCode::Ok));
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*-Exception.txt")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile file(folder + QLatin1Char('/') + kept.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the bytes, as a name in the folder alone would not show that the file is whole.
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(LocalServerTest, SmsCodePrintedOnTheConsoleRegistersANewAccount) {
    HttpClient http(server.httpPort());
    const QString phone = QStringLiteral("13912345678");
    // The phone is sent scrambled, but the server prints it in clear, which lets the test find its
    // line.
    const QVariantMap sms = http.post(QStringLiteral("send_sms_safe"),
                                      toJson({{QStringLiteral("mobile"), scrambled(phone)},
                                              {QStringLiteral("type"), QStringLiteral("1")}}),
                                      "application/json")
                                .json();
    EXPECT_EQ(sms.value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    ASSERT_TRUE(server.waitForOutput(QStringLiteral("sms code for ") + phone));
    // The code has to be exactly six digits and the type the one that was asked for. The output is
    // searched after the wait above, when the line is there.
    const auto match = QRegularExpression(QStringLiteral("sms code for 13912345678 \\(type 1\\): (\\d{6})"))
                           .match(server.output());
    ASSERT_TRUE(match.hasMatch());
    auto reg = [&](const QString& code) {
        return http.post(QStringLiteral("reg_safe"),
                         QVariantMap{{QStringLiteral("username"), scrambled(phone)},
                                     {QStringLiteral("password"), scrambled(QStringLiteral("pw2024"))},
                                     {QStringLiteral("nickname"), QStringLiteral("新用户")},
                                     {QStringLiteral("code"), code},
                                     {QStringLiteral("type"), QStringLiteral("rc4ios")}})
            .json()
            .value(QStringLiteral("code"))
            .toInt();
    };
    const QString code = match.captured(1);
    // Picks a code that is sure to differ from the real one, in case that happens to be 000000.
    // The attempt must also not use the real code up, since the next line relies on it.
    EXPECT_EQ(reg(code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000")), codeValue(ReplyCode::WrongVerificationCode));
    EXPECT_EQ(reg(code), codeValue(ReplyCode::Ok));
    // The seed takes 1001 to 1022, so the first account registered gets the next uid.
    EXPECT_EQ(login(server.httpPort(), phone, QStringLiteral("pw2024")).value(QStringLiteral("uid")).toString(),
              QStringLiteral("1023"));
    EXPECT_EQ(reg(code), codeValue(ReplyCode::WrongVerificationCode));  // a code is good once
}

// Does without the fixture, because each case needs a server started with its own arguments.
TEST(LocalServerSwitches, TestSwitchesShapeTheBootstrapAndTheGate) {
    // Each case brings its own check, as the switches act on different routes and fields.
    struct Case {
        QStringList args;
        std::function<void(HttpClient&)> check;
    };
    const QList<Case> cases{
        {{QStringLiteral("--refuse-bootstrap"), QStringLiteral("2")},
         [](HttpClient& http) {
             // The switch takes a count: with 2, the first two requests get 503 and the third is
             // served. The order of these three lines is therefore the test itself.
             EXPECT_EQ(http.get(QStringLiteral("get_bb_config")).status, 503);
             EXPECT_EQ(http.get(QStringLiteral("get_bb_config")).status, 503);
             EXPECT_TRUE(http.get(QStringLiteral("get_bb_config")).json().contains(QStringLiteral("data")));
         }},
        {{QStringLiteral("--gate-406"), QStringLiteral("网关繁忙")},
         [](HttpClient& http) {
             // Any username will do, since the busy answer does not depend on the account.
             const QVariantMap r = http.post(QStringLiteral("dispatchByIosMoblie"),
                                             QVariantMap{{QStringLiteral("username"), QStringLiteral("x")}})
                                       .json();
             EXPECT_EQ(r.value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::GateBusy));
             // The text given on the command line must reach the client unchanged, including
             // characters outside ASCII.
             EXPECT_EQ(r.value(QStringLiteral("error_string")).toString(), QStringLiteral("网关繁忙"));
         }},
        {{QStringLiteral("--maintenance"), QStringLiteral("系统升级中")},
         [](HttpClient& http) {
             const QVariantMap config = http.get(QStringLiteral("get_bb_config.json"))
                                            .json()
                                            .value(QStringLiteral("data")).toMap()
                                            .value(QStringLiteral("systemConfig")).toMap();
             // The bootstrap is still served under maintenance; the status and the text inside it
             // tell the app.
             EXPECT_EQ(config.value(QStringLiteral("server_repair_status")).toInt(), 1);
             EXPECT_EQ(config.value(QStringLiteral("server_repair_des")).toString(), QStringLiteral("系统升级中"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Declared inside the loop, so one server is gone before the next case starts its own.
        testsupport::ServerProcess server;
        ASSERT_TRUE(server.start(c.args));
        // Made after the start, because the port is not known before.
        HttpClient http(server.httpPort());
        c.check(http);
    }
}

}  // namespace
