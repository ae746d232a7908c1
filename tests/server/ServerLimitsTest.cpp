// No client can stall or exhaust the local server: bounded texts, frames, bodies and heads,
// time-outs for sockets that never log in or go silent, a bounded push box, and limits on
// guessing passwords and codes. Each case starts the server with short time-outs.
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtGui/QImage>
#include <QtNetwork/QTcpSocket>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "client/GetData/GetData.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace limitstest {

const QString kLinkConnect = QStringLiteral("connector.entryHandler.connect");
const QString kTextRoute = QStringLiteral("api.msgHandler.send_msg_by_text");
const QString kBoxRoute = QStringLiteral("api.systemHandler.getPushBox");
const QString kAckRoute = QStringLiteral("connector.systemHandler.pushMsgAck");
// The password shared by the accounts that signIn uses, whose numbers come from phoneNo.
const QString kSeedPassword = QStringLiteral("123456");
// The client's bound is the server's: a test that sends one more unit than the app allows
// is refused by the server.
constexpr int kBound = GetData::kMaxChatTextLength;

// Pads to eight digits, so the number has eleven in all: phoneNo(1) is 13800000001.
QString phoneNo(int n) { return QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')); }

// No reply gives -1 and a reply without a code gives 0; neither can pass for the 200 of a success.
int replyCode(const std::optional<QVariantMap>& reply) {
    return reply ? reply->value(QStringLiteral("code")).toInt() : -1;
}

// A websocket peer on plain TCP that sends only what it is told and answers nothing by itself.
struct RawPeer {
    QTcpSocket socket;
    // Bytes received and not yet dropped. open() removes the handshake's head; waitFrame only
    // reads, so a frame once found stays here and a second wait for the same opcode finds it
    // again.
    QByteArray in;

    // Connects and upgrades by hand; false if the connection, the response head or the 101 status
    // does not come. Call it once, before send or a wait.
    bool open(int port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (!testsupport::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return false;
        // A fixed key is enough, since the accept header in the answer is not compared with it.
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        // The head may come in several pieces, so they are gathered until the blank line that ends
        // it.
        if (!testsupport::waitUntil([&] {
                in += socket.readAll();
                return in.contains("\r\n\r\n");
            }))
            return false;
        const bool upgraded = in.startsWith("HTTP/1.1 101");
        // Four more bytes take the blank line along. Frame bytes that came in the same read as the
        // head must stay, or waitFrame would start in the middle of a frame.
        in.remove(0, in.indexOf("\r\n\r\n") + 4);
        return upgraded;
    }
    // Sends one whole, masked frame with the final bit set. The length is written in 7 or 16 bits,
    // so a payload must stay below 65,536 bytes; longer messages have their heads built by hand in
    // the tests.
    void send(quint8 opcode, const QByteArray& payload) {
        QByteArray f(1, char(0x80 | opcode));
        const qsizetype n = payload.size();
        // Up to 125 the length sits in the second byte itself. From 126 on that byte says 126 and
        // two big-endian bytes follow: 200 is sent as FE 00 C8, the top bit of FE being the mask
        // flag.
        if (n < 126) {
            f.append(char(0x80 | n));
        } else {
            f.append(char(0x80 | 126));
            char len[2];
            qToBigEndian(quint16(n), len);
            f.append(len, 2);
        }
        // The protocol has frames from a client masked; a server must refuse bare ones, which
        // would hide the answer a test is after.
        const QByteArray mask("\x0A\x0B\x0C\x0D", 4);
        f.append(mask);
        for (qsizetype i = 0; i < n; ++i) f.append(char(payload[i] ^ mask[i % 4]));
        socket.write(f);
    }
    // The first server frame of this opcode, waiting for it; its payload.
    std::optional<QByteArray> waitFrame(quint8 opcode) {
        // Stays empty when the wait runs out, which is how the caller learns that no such frame
        // came.
        std::optional<QByteArray> found;
        testsupport::waitUntil([&] {
            in += socket.readAll();
            // The walk starts over at each poll, because the last frame may have been incomplete
            // the time before.
            qsizetype at = 0;
            while (in.size() - at >= 2) {
                const quint8 op = quint8(in[at]) & 0x0F;
                // Frames from a server carry no mask, so the payload starts right after two bytes.
                // That holds for payloads up to 125 bytes, which the replies, pings and closes
                // awaited here must keep to.
                const qsizetype n = quint8(in[at + 1]) & 0x7F;  // the server's short frames
                // The header is there but the payload is not: a 5-byte payload needs 7 bytes in
                // all. Wait for more rather than return a part.
                if (in.size() - at < 2 + n) break;
                if (op == opcode) {
                    found = in.mid(at + 2, n);
                    return true;
                }
                at += 2 + n;
            }
            return false;
        });
        return found;
    }
    // A close frame may come without a code; that and no frame at all both give an empty result,
    // which equals no expected code.
    std::optional<quint16> waitCloseCode() {
        const auto payload = waitFrame(0x8);
        if (!payload || payload->size() < 2) return std::nullopt;
        return qFromBigEndian<quint16>(payload->constData());
    }
    bool waitCut() {
        // Reading goes on during the wait so that what the server sends before closing is still
        // taken in.
        return testsupport::waitUntil([&] {
            in += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
};

// An HTTP peer on plain TCP, for heads and bodies no ordinary client would send.
struct RawHttp {
    QTcpSocket socket;
    QByteArray in;
    // A failed connection is not reported here; it shows later as status 0 from waitStatus.
    explicit RawHttp(int port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        testsupport::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // The status of the response that comes, waiting for its status line.
    int waitStatus() {
        // A closed connection ends the wait too, so a cut without an answer gives its result at
        // once instead of at the end of the time-out.
        testsupport::waitUntil([&] {
            in += socket.readAll();
            return in.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        });
        // "HTTP/1.1 408 Request Timeout" splits into words of which the second is the status.
        // Without a status line there is no second word and the result is 0.
        const QList<QByteArray> line = in.left(in.indexOf("\r\n")).split(' ');
        return line.size() > 1 ? line[1].toInt() : 0;
    }
    bool waitCut() {
        return testsupport::waitUntil([&] {
            in += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
};

// Each test starts its own server through startServer, since the limits under test are set on the
// command line. Sign-in goes over HTTP and yields a token, which then logs in a websocket link;
// tests copy uid and token to open further links for the same user.
class ServerLimitsTest : public ::testing::Test {
protected:
    struct Session {
        // Starts as an unopened client, so a session signed in without a link still has an object
        // to point to. The unique pointer makes a session movable but not copyable.
        std::unique_ptr<LinkClient> link = std::make_unique<LinkClient>();
        QString uid;
        QString token;
    };

    void startServer(const QStringList& extra = {}) {
        // The test's own options follow the shared short close grace.
        ASSERT_TRUE(server.start(QStringList{QStringLiteral("--close-grace-ms"), QStringLiteral("300")} +
                                 extra))
            << server.output().toStdString();
    }
    // Logs in over HTTP as the n-th seeded account. With `withLink` false the user holds a valid
    // token but stays offline, so messages for him wait in his push box.
    Session signIn(int n, bool withLink = true) {
        Session s;
        const QVariantMap data = login(server.httpPort(), phoneNo(n), kSeedPassword);
        s.uid = data.value(QStringLiteral("uid")).toString();
        s.token = data.value(QStringLiteral("access_token")).toString();
        if (withLink) {
            // Expected rather than asserted, because gtest's fatal assertions can't be used in a
            // function that returns a value.
            EXPECT_TRUE(linkUp(s));
        }
        return s;
    }
    // Opens a new link and logs it in with the session's token. The session's former client is
    // destroyed by the assignment, so a test that still needs the old link keeps it in another
    // Session.
    bool linkUp(Session& s) {
        s.link = std::make_unique<LinkClient>();
        if (!s.link->open(server.wsPort())) return false;
        return replyCode(s.link->request(kLinkConnect, {{QStringLiteral("token"), s.token},
                                                        {QStringLiteral("uid"), s.uid}})) == 200;
    }
    // Needs a linked-up sender; the HTTP variant below needs just the token.
    static std::optional<QVariantMap> text(Session& from, const QString& to, const QString& body) {
        return from.link->request(kTextRoute, {{QStringLiteral("my_uid"), from.uid},
                                               {QStringLiteral("opt_uid"), to},
                                               {QStringLiteral("text"), body}});
    }
    // The token travels in the body here, as no login precedes the request on this connection.
    HttpResult httpText(const Session& from, const QString& to, const QString& body) {
        HttpClient http(server.httpPort());
        return http.post(kTextRoute, QVariantMap{{QStringLiteral("token"), from.token},
                                                 {QStringLiteral("my_uid"), from.uid},
                                                 {QStringLiteral("opt_uid"), to},
                                                 {QStringLiteral("text"), body}});
    }
    // The first page of up to 100 messages, newest first. A missing reply becomes an empty list,
    // which a size check then reports.
    static QVariantList pageOf(Session& s, const QString& partner) {
        return s.link
            ->request(QStringLiteral("api.msgHandler.get_o2o_msg_list_by_page"),
                      {{QStringLiteral("my_uid"), s.uid},
                       {QStringLiteral("opt_uid"), partner},
                       {QStringLiteral("page_index"), 0},
                       {QStringLiteral("page_size"), 100}})
            .value_or(QVariantMap())
            .value(QStringLiteral("data")).toMap()
            .value(QStringLiteral("msg_list")).toList();
    }
    static QString contentOf(const QVariant& message) {
        return message.toMap().value(QStringLiteral("content")).toString();
    }

    testsupport::ServerProcess server;
};

TEST_F(ServerLimitsTest, ChatTextBoundHoldsOverBothTransportsAndALongerTextIsNotStored) {
    startServer();
    Session a = signIn(1);
    Session b = signIn(2);
    // This character is one UTF-16 unit but three bytes in UTF-8. A bound counted in bytes would
    // refuse `longest` at a third of its length, so the pair shows that units are counted.
    const QString longest(kBound, QChar(u'字'));
    const QString over(kBound + 1, QChar(u'字'));

    ASSERT_EQ(replyCode(text(a, b.uid, longest)), codeValue(ReplyCode::Ok));
    const auto refused = text(a, b.uid, over);
    // Code and text are compared with the client's constants, so the app shows the same message
    // whether it or the server refuses.
    EXPECT_EQ(replyCode(refused), GetData::kChatTextTooLongCode);
    EXPECT_EQ(refused->value(QStringLiteral("error_string")).toString(), GetData::kChatTextTooLongText);
    const QVariantMap overHttp = httpText(a, b.uid, over).json();
    EXPECT_EQ(overHttp.value(QStringLiteral("code")).toInt(), GetData::kChatTextTooLongCode);

    // Only the text within the bound was kept and relayed, whole.
    const QVariantList page = pageOf(b, a.uid);
    // One message after three sends: neither refused text was stored, over the link or over HTTP.
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(contentOf(page.first()), longest);
    // First waits for one push, then counts, so a second push that had arrived by then would be
    // noticed.
    ASSERT_TRUE(b.link->waitForPushes(1));
    EXPECT_EQ(b.link->pushes().size(), 1);
}

TEST_F(ServerLimitsTest, FramesOverTheBoundCloseTheLinkWithTooBig) {
    startServer();
    Session s = signIn(1);
    struct Case {
        const char* name;
        bool loggedIn;
        // The step that passes the bound, run on a link already in the state the case asks for.
        std::function<void(LinkClient&)> send;
    };
    // The cases take one bound each: 9 KB before login, 3 MB of text after it, and 6 MB of blanks
    // that pack into a small frame. The last is refused only if the size is measured while
    // unpacking, not on the wire.
    const QList<Case> cases{
        // A login fits in a few KB; before it nothing larger is taken.
        {"before login", false, [](LinkClient& l) { l.sendText(QString(9 * 1024, u'x')); }},
        {"after login, as text", true, [](LinkClient& l) { l.sendText(QString(3 * 1024 * 1024, u'x')); }},
        {"after login, compressed small", true,
         [](LinkClient& l) { l.sendBinary(platform::Gzip::compress(QByteArray(6 * 1024 * 1024, ' '))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A link of its own for each case, as each case ends with it closed; the link in `s` stays
        // open as the witness.
        Session peer;
        peer.uid = s.uid;
        peer.token = s.token;
        if (c.loggedIn) {
            ASSERT_TRUE(linkUp(peer));
        } else {
            // Opened without the login request, so the smaller bound applies.
            peer.link = std::make_unique<LinkClient>();
            ASSERT_TRUE(peer.link->open(server.wsPort()));
        }
        c.send(*peer.link);
        ASSERT_TRUE(peer.link->waitClosed());
        EXPECT_EQ(peer.link->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    }
    // Closing a link for its size must leave the account's other link working.
    EXPECT_EQ(replyCode(text(s, QStringLiteral("1002"), QStringLiteral("still here"))), codeValue(ReplyCode::Ok));
}

// Fills an offline user's box past what one reply carries, then checks that the reply and the
// pushes after it together give back the sent list exactly.
TEST_F(ServerLimitsTest, PushBoxOverTheBoundComesInOrderAfterItsReplyWithNothingLostOrDoubled) {
    startServer();
    Session a = signIn(1);
    Session b = signIn(2, false);  // offline while everything is sent
    // Message ids in sending order, the reference for the comparison at the end.
    QStringList sent;
    for (int i = 0; i < 200; ++i) {
        const auto reply = text(a, b.uid, QStringLiteral("short %1").arg(i));
        ASSERT_EQ(replyCode(reply), codeValue(ReplyCode::Ok));
        sent << reply->value(QStringLiteral("data")).toMap().value(QStringLiteral("msg_id")).toString();
    }
    // The long ones alone pass the byte share of one reply.
    const QString longText(9000, QChar(u'长'));
    // 9,000 characters of three bytes are 27,000 bytes; 45 of them make about 1.2 MB, on top of
    // the 200 short messages.
    for (int i = 0; i < 45; ++i) {
        const auto reply = text(a, b.uid, longText);
        ASSERT_EQ(replyCode(reply), codeValue(ReplyCode::Ok));
        sent << reply->value(QStringLiteral("data")).toMap().value(QStringLiteral("msg_id")).toString();
    }

    ASSERT_TRUE(linkUp(b));
    const auto box = b.link->request(kBoxRoute, {{QStringLiteral("my_uid"), b.uid},
                                                 {QStringLiteral("sync_tag"), QStringLiteral("1")}});
    ASSERT_EQ(replyCode(box), codeValue(ReplyCode::Ok));
    EXPECT_LT(toJson(*box).size(), 4 * 1024 * 1024);
    const QVariantMap pushBox = box->value(QStringLiteral("data")).toMap().value(QStringLiteral("push_box")).toMap();
    const QVariantList inReply =
        pushBox.value(QStringLiteral("system")).toMap().value(QStringLiteral("unread_list")).toList();
    // Both bounds are needed for the test to mean anything: an empty reply or one with everything
    // would leave one of the two delivery paths untried.
    ASSERT_GT(inReply.size(), 0);
    ASSERT_LT(inReply.size(), sent.size());
    // The conversation's latest message is a preview; the page has it whole.
    const QVariantMap latest = pushBox.value(QStringLiteral("message")).toMap()
                                   .value(QStringLiteral("o2o")).toMap()
                                   .value(a.uid).toMap()
                                   .value(QStringLiteral("latest_msg")).toMap()
                                   .value(QStringLiteral("content")).toMap();
    EXPECT_EQ(latest.value(QStringLiteral("content")).toString(), longText.left(200));

    // What the reply left out has to come as pushes: if it held 220 of the 245, 25 remain.
    const int rest = int(sent.size() - inReply.size());
    // Waits for at least the rest; surplus pushes would make the comparison of the lists below
    // fail.
    ASSERT_TRUE(testsupport::waitUntil([&] { return b.link->pushes().size() >= rest; }));
    QStringList received;
    // The reply's entries come first and the pushes after them, which is the order in which the
    // client must be able to read them.
    QVariantList all = inReply;
    for (const QVariantMap& p : b.link->pushes()) all << p;
    for (const QVariant& p : all) {
        received << p.toMap().value(QStringLiteral("content")).toMap().value(QStringLiteral("msg_id")).toString();
        // Acknowledged one by one with no reply awaited. The box request below goes over the same
        // link, so it follows the acknowledgements.
        b.link->notify(kAckRoute, {{QStringLiteral("my_uid"), b.uid},
                                   {QStringLiteral("ack_id"), p.toMap().value(QStringLiteral("ack_id"))}});
    }
    // Comparing the whole lists catches a lost, a doubled and a misplaced message alike.
    EXPECT_EQ(received, sent);
    EXPECT_EQ(contentOf(all.last().toMap().value(QStringLiteral("content"))), longText);

    // Once all are acknowledged, the box must come back empty, and asking again must not push them
    // anew.
    const auto after = b.link->request(kBoxRoute, {{QStringLiteral("my_uid"), b.uid},
                                                   {QStringLiteral("sync_tag"), QStringLiteral("1")}});
    EXPECT_TRUE(after->value(QStringLiteral("data")).toMap().value(QStringLiteral("push_box")).toMap()
                    .value(QStringLiteral("system")).toMap().value(QStringLiteral("unread_list"))
                    .toList().isEmpty());
    EXPECT_EQ(b.link->pushes().size(), rest);
}

TEST_F(ServerLimitsTest, SocketsThatNeverLogInAreClosedAfterTheLoginTime) {
    // The time must be long enough for signIn below to finish, since the session that logs in is
    // held to the same limit.
    startServer({QStringLiteral("--login-timeout-ms"), QStringLiteral("1000")});
    LinkClient idle;
    ASSERT_TRUE(idle.open(server.wsPort()));
    // Connects but sends no upgrade request, so the limit must cover sockets that are not
    // websockets yet. It can get no close code, which is why just its state is checked.
    QTcpSocket noHandshake;
    noHandshake.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.wsPort()));
    Session s = signIn(1);

    ASSERT_TRUE(idle.waitClosed());
    // This is code 1008, a policy violation, so the client can tell it from a lost connection.
    EXPECT_EQ(idle.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return noHandshake.state() == QAbstractSocket::UnconnectedState; }));
    // The one that logged in stays.
    EXPECT_TRUE(s.link->isOpen());
    EXPECT_EQ(replyCode(text(s, QStringLiteral("1002"), QStringLiteral("hi"))), codeValue(ReplyCode::Ok));
}

TEST_F(ServerLimitsTest, SilentSocketsArePingedAndCutOnlyWhenTheyDoNotAnswer) {
    // The first time is the silence before a ping, the second the wait for an answer to it.
    startServer({QStringLiteral("--idle-ms"), QStringLiteral("200"), QStringLiteral("--idle-grace-ms"),
                 QStringLiteral("200")});
    Session s = signIn(1);  // its client answers pings by itself
    // RawPeer sends no pong by itself, unlike the websocket client behind `s`.
    RawPeer silent;
    ASSERT_TRUE(silent.open(server.wsPort()));
    // 0x9 is the ping opcode. Without this step a server that cut silent sockets with no warning
    // would pass too.
    ASSERT_TRUE(silent.waitFrame(0x9));  // pinged
    ASSERT_TRUE(silent.waitCut());       // and cut when nothing answered
    EXPECT_TRUE(s.link->isOpen());
    EXPECT_EQ(replyCode(text(s, QStringLiteral("1002"), QStringLiteral("hi"))), codeValue(ReplyCode::Ok));
}

// Each case sends one close frame and reads the code in the answer: a permitted code comes back as
// it was, a forbidden one brings 1002 for a protocol error, and text that is not UTF-8 brings
// 1007.
TEST_F(ServerLimitsTest, CloseCodesAreEchoedOnlyWhenAPeerMaySendThem) {
    startServer();
    struct Case {
        const char* name;
        QByteArray payload;
        quint16 answer;
    };
    // Builds a close payload: the code in two big-endian bytes, then the reason. 1000 becomes 03
    // E8.
    auto close = [](quint16 code, const QByteArray& reason = {}) {
        QByteArray p(2, '\0');
        qToBigEndian(code, p.data());
        return p + reason;
    };
    // 4000 to 4999 are free for applications. 1005 stands for "no code given" and may not be sent;
    // one byte is too short to hold a code; C3 opens a two-byte character that 28 can't continue.
    const QList<Case> cases{
        {"normal", close(1000), 1000},
        {"an application's", close(4000), 4000},
        {"reserved for no frame", close(1005), 1002},
        {"unassigned", close(2999), 1002},
        {"one byte", QByteArray(1, '\x03'), 1002},
        {"reason not UTF-8", close(1000, "\xC3\x28"), 1007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer;
        ASSERT_TRUE(peer.open(server.wsPort()));
        peer.send(0x8, c.payload);
        // An answer without a code is an empty optional and fails the comparison.
        EXPECT_EQ(peer.waitCloseCode(), c.answer);
        EXPECT_TRUE(peer.waitCut());
    }
}

// Each case is one connection: send something, read the status, then see the connection closed.
// The statuses show at which point the server decided: on time, on the head's size or on the
// announced length.
TEST_F(ServerLimitsTest, HttpHeadsAndBodiesAreRefusedAsTheyArriveAndSlowOnesTimedOut) {
    startServer({QStringLiteral("--http-header-timeout-ms"), QStringLiteral("300"),
                 QStringLiteral("--http-idle-ms"), QStringLiteral("300")});
    // One line is 1,009 bytes, so the loop below stops soon after 66 KB, past the 64 KB bound. The
    // blank line that ends a head is still missing and is added just in the one-piece case.
    const QByteArray padLine = "X-Pad: " + QByteArray(1000, 'p') + "\r\n";
    QByteArray bigHead = "POST /login_safe HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    while (bigHead.size() <= 66 * 1024) bigHead += padLine;
    struct Case {
        const char* name;
        std::function<void(QTcpSocket&)> send;
        int status;
    };
    const QList<Case> cases{
        // What is not refused: a request that asks to close is answered, then closed.
        {"asks to close after its answer",
         [](QTcpSocket& s) { s.write("GET /get_bb_config HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"); },
         200},
        {"head never finished", [](QTcpSocket& s) { s.write("POST /login_safe HTTP/1.1\r\nHost: x\r\n"); }, 408},
        {"nothing sent", [](QTcpSocket&) {}, 408},
        {"head over 64 KB in one piece", [&](QTcpSocket& s) { s.write(bigHead + "\r\n"); }, 431},
        {"head over 64 KB in pieces",
         [&](QTcpSocket& s) {
             // Waiting until each 4 KB piece has left the client's buffer keeps them apart, so the
             // server has to add up the head over several reads. No blank line follows: the
             // refusal may not wait for the head's end.
             for (qsizetype at = 0; at < bigHead.size(); at += 4096) {
                 s.write(bigHead.mid(at, 4096));
                 s.flush();
                 testsupport::waitUntil([&] { return s.bytesToWrite() == 0; });
             }
         },
         431},
        {"text body over its bound, refused from the head",
         [](QTcpSocket& s) {
             // 50 MB are announced but 1,000 bytes are sent, so an answer can come only from the
             // Content-Length and not from a count of what arrived.
             s.write("POST /api.msgHandler.send_msg_by_text HTTP/1.1\r\nHost: x\r\n"
                     "Content-Length: 52428800\r\n\r\n" + QByteArray(1000, '{'));
         },
         codeValue(ReplyCode::TooLarge)},
        {"media body over the file bound",
         [](QTcpSocket& s) {
             // 30 MB announced and no body at all: the media bound is decided from the head as
             // well.
             s.write("POST /api2.picHandler.send_pic_by_uid HTTP/1.1\r\nHost: x\r\n"
                     "Content-Length: 31457280\r\n\r\n");
         },
         codeValue(ReplyCode::TooLarge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp peer(server.httpPort());
        // The socket is handed over connected, and the case writes to it directly.
        c.send(peer.socket);
        EXPECT_EQ(peer.waitStatus(), c.status);
        EXPECT_TRUE(peer.waitCut());
    }
    // A kept-alive connection that goes silent is closed.
    RawHttp keptAlive(server.httpPort());
    // No "Connection: close" is asked for, so HTTP/1.1 keeps the connection open after the answer
    // and its end comes from the idle time.
    keptAlive.socket.write("GET /get_bb_config HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(keptAlive.waitStatus(), 200);
    EXPECT_TRUE(keptAlive.waitCut());
}

TEST_F(ServerLimitsTest, LargeUploadGoesThroughAFileAndArrivesWhole) {
    startServer();
    Session a = signIn(1);
    // A noisy picture at quality 100 hardly shrinks as a JPEG, which makes the upload large enough
    // to pass through a file.
    QImage noise(700, 700, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x ^ y) % 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 100);
    // A smaller picture would stay in memory and leave the path through the file untried.
    ASSERT_GT(jpeg.size(), 256 * 1024);  // past the size kept in memory

    HttpClient http(server.httpPort());
    // The token in the head, as the app sends it: nothing this large is kept before it is checked.
    const QVariantMap reply = http.post(QStringLiteral("api2.picHandler.send_pic_by_uid"),
                                        toJson(QVariantMap{{QStringLiteral("my_uid"), a.uid},
                                                           {QStringLiteral("opt_uid"), QStringLiteral("1002")},
                                                           {QStringLiteral("content"),
                                                            QString::fromLatin1(jpeg.toBase64())}}),
                                        "application/pn-json", {{"x-access-token", a.token.toLatin1()}})
                                  .json();
    ASSERT_EQ(reply.value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    const QString url = reply.value(QStringLiteral("data")).toMap().value(QStringLiteral("image_url")).toString();
    const HttpResult served = http.get(url.section(QLatin1Char('/'), 3));
    // Any byte lost or changed between the socket, the spool file, the Base64 decoding and the
    // stored file would show here.
    EXPECT_EQ(served.body, jpeg);
    // The body's file is gone once the request is answered.
    EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/spool")).entryList(QDir::Files).isEmpty());
}

// Follows one phone number through its rations in order: the interval between codes, the wrong
// tries counted across codes, and the number of codes. The steps build on each other's counts, so
// their order and number matter.
TEST_F(ServerLimitsTest, CodesAreRationedAcrossCodes) {
    startServer({QStringLiteral("--code-interval-ms"), QStringLiteral("300")});
    HttpClient http(server.httpPort());
    const QString phone = phoneNo(3);
    // Asks for a code for the one phone and gives the reply's code; each call that succeeds uses
    // up one of the phone's codes.
    auto askCode = [&] {
        return http.post(QStringLiteral("send_sms_safe"), QVariantMap{{QStringLiteral("mobile"), scrambled(phone)},
                                                                      {QStringLiteral("type"), QStringLiteral("2")}})
            .json()
            .value(QStringLiteral("code"))
            .toInt();
    };
    // Reads the code from the server's printed output. `round` is how many codes were printed
    // before: lastCode(0) waits for the first, lastCode(1) for a second, so an older code is not
    // taken for the new one.
    auto lastCode = [&](int round) {
        const QRegularExpression re(QStringLiteral("sms code for %1 \\(type 2\\): (\\d{6})").arg(phone));
        testsupport::waitUntil([&] { return server.output().count(re) > round; });
        QString code;
        // Runs to the last match, which is the newest code; without a match the result is empty.
        for (auto it = re.globalMatch(server.output()); it.hasNext();) code = it.next().captured(1);
        return code;
    };
    auto reset = [&](const QString& code) {
        return http.post(QStringLiteral("reset_password_by_mobile_safe"),
                         QVariantMap{{QStringLiteral("mobile"), scrambled(phone)}, {QStringLiteral("code"), code}})
            .json()
            .value(QStringLiteral("code"))
            .toInt();
    };
    // The next number, wrapped and padded to six digits, so it is well formed and differs from the
    // real one: 012345 gives 012346, 999999 gives 000000.
    auto wrongFor = [](const QString& code) {
        return QStringLiteral("%1").arg((code.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
    };
    // One code a while: the next ask at once is refused.
    ASSERT_EQ(askCode(), codeValue(ReplyCode::Ok));
    const QString first = lastCode(0);
    // An empty code would turn into 000001 below and the wrong tries would prove nothing.
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(askCode(), codeValue(ReplyCode::TooOften));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reset(wrongFor(first)), codeValue(ReplyCode::WrongVerificationCode));
    // A new code brings no new tries: two more wrong ones void it as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return askCode() == 200; }));
    const QString second = lastCode(1);
    // Three tries on the first code and two on this one make five. After them even the right code
    // is refused, with the same reply as a wrong one.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(reset(wrongFor(second)), codeValue(ReplyCode::WrongVerificationCode));
    EXPECT_EQ(reset(second), codeValue(ReplyCode::WrongVerificationCode));
    // A few codes an hour, however long one waits between them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(testsupport::waitUntil([&] { return askCode() == 200; }));
    // A full second is more than three intervals of 300 ms, so the refusals can't come from the
    // interval; the count of codes is what holds.
    EXPECT_FALSE(testsupport::waitUntil([&] { return askCode() == 200; }, 1000));
}

// Sends heads alone, with no body byte behind them, so the status must follow from the route, the
// token and the announced length.
TEST_F(ServerLimitsTest, LargeBodiesAreRefusedFromTheirHeadAndNothingIsSpooledBeforeItsToken) {
    startServer();
    Session a = signIn(1);
    struct Case {
        const char* name;
        QByteArray head;
        int status;
    };
    // An empty token leaves the header out altogether, which is a different case from a token the
    // server does not know.
    const auto post = [](const char* route, const QByteArray& token, qint64 length) {
        QByteArray head = QByteArray("POST /") + route + " HTTP/1.1\r\nHost: x\r\n";
        if (!token.isEmpty()) head += "x-access-token: " + token + "\r\n";
        return head + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    };
    const QByteArray token = a.token.toLatin1();
    // 20 << 20 is 20 MB and 1 << 20 is 1 MB. The announcement carries a valid token, so its size
    // is what is refused; the two uploads differ from it in having no valid token.
    const QList<Case> cases{
        // An announcement's picture is bounded by its own file bound, not the chat's.
        {"a 20 MB announcement", post("api2.noticeBoardHandler.send_org_notice_board_pic_40", token, 20 << 20), codeValue(ReplyCode::TooLarge)},
        {"an upload without a token", post("api2.picHandler.send_pic_by_uid", {}, 1 << 20), codeValue(ReplyCode::SignedOut)},
        {"an upload with a dead token", post("api2.picHandler.send_pic_by_uid", "dead", 1 << 20), codeValue(ReplyCode::SignedOut)},
        {"a large body to an open route", post("login_safe", {}, 1 << 20), codeValue(ReplyCode::TooLarge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttp peer(server.httpPort());
        peer.socket.write(c.head);
        EXPECT_EQ(peer.waitStatus(), c.status);
        // Looked at before the connection is cut, so a spool file that would vanish with the
        // connection is still seen.
        EXPECT_TRUE(QDir(server.dataDir() + QStringLiteral("/spool")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(peer.waitCut());
    }
}

// Both transports get a message that keeps moving but would take far too long. Idle times can't
// end it, as each byte restarts them, so a deadline for the whole message has to.
TEST_F(ServerLimitsTest, DripFedMessagesAndBodiesAreCutAtTheirDeadline) {
    startServer({QStringLiteral("--body-deadline-ms"), QStringLiteral("300")});
    Session s = signIn(1);
    // A byte now and then, each well within every idle time-out.
    const auto drip = [](QTcpSocket& socket) {
        // The socket owns the timer, so the dripping ends with the socket. Twenty bytes a second
        // would need 50 minutes for 60,000 bytes.
        auto* timer = new QTimer(&socket);
        QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        timer->start(50);
    };
    RawPeer link;
    ASSERT_TRUE(link.open(server.wsPort()));
    // Logged in first, so that neither the login time nor the smaller bound before login can be
    // what closes this link.
    link.send(0x1, toJson({{QStringLiteral("id"), QStringLiteral("1")},
                           {QStringLiteral("route"), kLinkConnect},
                           {QStringLiteral("body"), QVariantMap{{QStringLiteral("token"), s.token},
                                                                {QStringLiteral("uid"), s.uid}}}}));
    // The login's reply has to be in before the long frame starts, or the frame could be judged as
    // one sent before login.
    ASSERT_TRUE(link.waitFrame(0x1));
    // A 60,000-byte frame is owed within 0.3 s and a second for each 64 KB of it.
    QByteArray head("\x81\xFE", 2);
    char length[2];
    // 60,000 goes into the 16-bit length as EA 60. The time owed is 0.3 s plus 60,000 / 65,536 of
    // a second, about 1.2 s in all.
    qToBigEndian(quint16(60000), length);
    head.append(length, 2).append("\x01\x02\x03\x04", 4);
    link.socket.write(head);
    drip(link.socket);
    EXPECT_EQ(link.waitCloseCode(), 1008);

    RawHttp body(server.httpPort());
    // One byte of 60,000 is sent with the head; the drip adds the rest too slowly for the
    // deadline.
    body.socket.write("POST /login_safe HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n{");
    drip(body.socket);
    EXPECT_TRUE(body.waitCut());
    EXPECT_TRUE(s.link->isOpen());
}

// Three caps on one server, tried one after another: two links for a token, 300 KB of unfinished
// bodies, six connections from one address.
TEST_F(ServerLimitsTest, LinksPerTokenConnectionsPerAddressAndUnfinishedBodiesAreCapped) {
    startServer({QStringLiteral("--max-links-per-token"), QStringLiteral("2"),
                 QStringLiteral("--max-connections-per-peer"), QStringLiteral("6"),
                 QStringLiteral("--max-pending-kb"), QStringLiteral("300")});
    Session first = signIn(1);
    Session second, third;
    // All three sessions share one token, since the cap counts links by token.
    for (Session* s : {&second, &third}) {
        s->uid = first.uid;
        s->token = first.token;
    }
    // Opened one after the other so their ages are certain: the second still fits, the third makes
    // the first one too many.
    ASSERT_TRUE(linkUp(second));
    ASSERT_TRUE(linkUp(third));
    // The oldest link of the token goes; the newest work.
    ASSERT_TRUE(first.link->waitClosed());
    EXPECT_EQ(first.link->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(replyCode(text(third, QStringLiteral("1002"), QStringLiteral("hi"))), codeValue(ReplyCode::Ok));

    // Two unfinished bodies of 200 KB are more than the 300 KB all may hold: the second is
    // refused from its head.
    {
        // All three stay open to the end of the block. `held` must outlive the request on `over`,
        // as its unfinished body is what uses up the room; leaving the block then frees the
        // connections before the next count.
        RawHttp held(server.httpPort()), probe(server.httpPort()), over(server.httpPort());
        held.socket.write("POST /login_safe HTTP/1.1\r\nHost: x\r\nContent-Length: 204800\r\n\r\n{");
        // Answered once the server has read what came before it.
        probe.socket.write("GET /get_bb_config HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_EQ(probe.waitStatus(), 200);
        // 200 KB and 200 KB pass 300 KB, though each connection has sent a single body byte: the
        // announced length is what counts.
        over.socket.write("POST /login_safe HTTP/1.1\r\nHost: x\r\nContent-Length: 204800\r\n\r\n{");
        EXPECT_EQ(over.waitStatus(), 503);
    }
    // Connections from one address: past six, refused.
    std::vector<std::unique_ptr<RawHttp>> peers;
    // In order of connecting, so the last entry belongs to the tenth connection, opened while the
    // earlier ones were still held.
    QList<int> statuses;
    for (int i = 0; i < 10; ++i) {
        peers.push_back(std::make_unique<RawHttp>(server.httpPort()));
        peers.back()->socket.write("GET /get_bb_config HTTP/1.1\r\nHost: x\r\n\r\n");
        statuses << peers.back()->waitStatus();
    }
    // An upper bound rather than an exact count, because other connections of this test may hold
    // places as well.
    EXPECT_LE(statuses.count(200), 6);
    EXPECT_EQ(statuses.last(), 503);
}

TEST_F(ServerLimitsTest, UnfinishedMessagesOfAllLinksTogetherAreCapped) {
    startServer({QStringLiteral("--max-pending-kb"), QStringLiteral("600")});
    Session s = signIn(1);
    // Two logged-in links, each starting a 400 KB message: the first is held, the second would
    // take all unfinished ones past 600 KB and is refused with "try again later".
    auto loggedInPeer = [&](RawPeer& peer) {
        // Ends with the login's reply, so both peers are past the smaller bound before login when
        // they start their long messages.
        if (!peer.open(server.wsPort())) return false;
        peer.send(0x1, toJson({{QStringLiteral("id"), QStringLiteral("1")},
                               {QStringLiteral("route"), kLinkConnect},
                               {QStringLiteral("body"), QVariantMap{{QStringLiteral("token"), s.token},
                                                                    {QStringLiteral("uid"), s.uid}}}}));
        return peer.waitFrame(0x1).has_value();
    };
    // The head of a masked text frame with an 8-byte length: FF is the mask flag plus 127, which
    // announces that form. 400 KB does not fit the 16 bits RawPeer::send can write.
    auto bigHead = [](quint64 length) {
        QByteArray head("\x81\xFF", 2);
        char bytes[8];
        qToBigEndian(length, bytes);
        return head.append(bytes, 8).append("\x01\x02\x03\x04", 4);
    };
    RawPeer held, over;
    ASSERT_TRUE(loggedInPeer(held));
    ASSERT_TRUE(loggedInPeer(over));
    // 300 of the 400 KB are sent, so the message stays unfinished and goes on taking up room while
    // `held` lives.
    held.socket.write(bigHead(400 * 1024) + QByteArray(300 * 1024, 'x'));
    // An empty buffer says only that the bytes went to the system, not that the server read them;
    // the request after it settles that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.socket.bytesToWrite() == 0; }));
    // Answered once the server has read what came before it.
    EXPECT_EQ(replyCode(text(s, QStringLiteral("1002"), QStringLiteral("probe"))), codeValue(ReplyCode::Ok));
    // Just 1 KB is sent, yet 400 and 400 KB announced pass the 600 KB.
    over.socket.write(bigHead(400 * 1024) + QByteArray(1024, 'x'));
    EXPECT_EQ(over.waitCloseCode(), 1013);
    EXPECT_TRUE(s.link->isOpen());
}

// U+FEFF at the start of a text is easily taken for a byte order mark and dropped by a decoder.
// Here it belongs to the message and must survive both transports, the push and the stored page.
TEST_F(ServerLimitsTest, ALeadingByteOrderMarkArrivesAsSent) {
    startServer();
    Session a = signIn(1);
    Session b = signIn(2);
    const QString overLink = QStringLiteral("\uFEFF链接上的文字");
    const QString overHttp = QStringLiteral("\uFEFFHTTP text");
    ASSERT_EQ(replyCode(text(a, b.uid, overLink)), codeValue(ReplyCode::Ok));
    ASSERT_EQ(httpText(a, b.uid, overHttp).json().value(QStringLiteral("code")).toInt(), codeValue(ReplyCode::Ok));
    // The link's text was answered before the HTTP one was sent, so the pushes are expected in
    // that order, while the page lists them the other way round.
    ASSERT_TRUE(b.link->waitForPushes(2));
    EXPECT_EQ(contentOf(b.link->pushes()[0].value(QStringLiteral("content"))), overLink);
    EXPECT_EQ(contentOf(b.link->pushes()[1].value(QStringLiteral("content"))), overHttp);
    const QVariantList page = pageOf(b, a.uid);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(contentOf(page[1]), overLink);  // newest first
    EXPECT_EQ(contentOf(page[0]), overHttp);
}

}  // namespace limitstest
