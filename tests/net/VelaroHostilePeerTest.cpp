// The push link against peers that break the rules: messages over the size limit, text that
// is not UTF-8, inflate bombs, and the HTTP calls against bodies over the limit. A small raw
// websocket peer writes the frames the regular test server cannot.
#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include "NetTestSupport.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/Data/Velaro/VelaroFrameCodec.h"
#include "foundation/Dispatch.h"
#include "foundation/Gzip.h"

using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

// A websocket server end written by hand: it completes the opening handshake, then writes
// whatever frames a test gives it, and records the close frames the client sends.
class HostileRawPeer {
public:
    HostileRawPeer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] { onRead(); });
        });
    }
    int port() const { return server_.serverPort(); }
    bool waitForOpen() { return waitUntil([this] { return open_; }); }

    void sendFrame(quint8 opcode, const QByteArray& payload, bool fin = true) {
        QByteArray frame;
        frame.append(char((fin ? 0x80 : 0x00) | opcode));
        const quint64 n = quint64(payload.size());
        if (n < 126) {
            frame.append(char(n));
        } else if (n <= 0xFFFF) {
            frame.append(char(126));
            const quint16 be = qToBigEndian(quint16(n));
            frame.append(reinterpret_cast<const char*>(&be), 2);
        } else {
            frame.append(char(127));
            const quint64 be = qToBigEndian(n);
            frame.append(reinterpret_cast<const char*>(&be), 8);
        }
        frame.append(payload);
        socket_->write(frame);
    }
    void sendClose(quint16 code, const QByteArray& reason) {
        const quint16 be = qToBigEndian(code);
        sendFrame(0x8, QByteArray(reinterpret_cast<const char*>(&be), 2) + reason);
    }
    // Close codes of the close frames the client sent.
    QList<int> clientCloseCodes;

private:
    void onRead() {
        buffer_ += socket_->readAll();
        if (!open_) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return;
            QByteArray key;
            for (const QByteArray& line : buffer_.left(end).split('\n')) {
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(line.indexOf(':') + 1).trimmed();
            }
            buffer_.remove(0, end + 4);
            const QByteArray accept =
                QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                         QCryptographicHash::Sha1)
                    .toBase64();
            socket_->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                           accept + "\r\n\r\n");
            open_ = true;
        }
        // Client frames are short here (requests, a close); read whole ones only.
        while (buffer_.size() >= 2) {
            const quint8 opcode = quint8(buffer_[0]) & 0x0F;
            quint64 n = quint8(buffer_[1]) & 0x7F;
            qsizetype at = 2;
            if (n == 126) {
                if (buffer_.size() < 4) return;
                n = qFromBigEndian<quint16>(buffer_.constData() + 2);
                at = 4;
            } else if (n == 127) {
                if (buffer_.size() < 10) return;
                n = qFromBigEndian<quint64>(buffer_.constData() + 2);
                at = 10;
            }
            if (quint64(buffer_.size()) < quint64(at) + 4 + n) return;
            QByteArray payload = buffer_.mid(at + 4, qsizetype(n));
            for (qsizetype i = 0; i < payload.size(); ++i) payload[i] ^= buffer_[at + (i % 4)];
            buffer_.remove(0, at + 4 + qsizetype(n));
            if (opcode == 0x8 && payload.size() >= 2)
                clientCloseCodes.append(qFromBigEndian<quint16>(payload.constData()));
        }
    }

    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray buffer_;
    bool open_ = false;
};

// The text of a reply to request 1 whose whole frame is about `bytes` long.
QByteArray replyOfSize(qint64 bytes) {
    QByteArray text = R"({"id":"1","body":{"t":")";
    text += QByteArray(qsizetype(bytes), 'a');
    text += R"("}})";
    return text;
}

class HostileLinkTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    std::unique_ptr<Velaro> link = std::make_unique<Velaro>(&rec);
    int replies = 0;

    void connectTo(int port) {
        link->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(waitUntil([this] { return link->getSocketStatus() == Velaro::Open; }));
        link->requestWithRoute(QStringLiteral("r.one"), {}, [this](const QVariant&) { ++replies; });
    }
};

}  // namespace

// What the owner hears when the link ends: a close the server chose (with a reason) is a
// close, shows the toast and marks the logout as failed; a close our socket makes because
// the server broke the protocol (text that is not UTF-8, a message over the limit) is a
// failure of the link with its close code, shows nothing, and delivers nothing of the
// offending message.
TEST_F(HostileLinkTest, ServerCloseAndProtocolCloseAreToldApart) {
    const qint64 over = Velaro::kMaxIncomingMessageBytes + 1024 * 1024;
    struct Case {
        const char* name;
        std::function<void(HostileRawPeer&)> misbehave;
        QStringList wantLog;
        int wantErrorCode;  // 0: a close, not a failure
    };
    const Case cases[] = {
        {"server closes with a reason",
         [](HostileRawPeer& p) { p.sendClose(1000, "bye"); },
         {"disconnect", "logoutFailed:1", "toast:连接已断开"},
         0},
        {"text that is not UTF-8",
         [](HostileRawPeer& p) { p.sendFrame(0x1, R"({"id":"1","body":{"t":")" "\xff\xfe" "\"}}"); },
         {"failed"},
         1007},
        {"one uncompressed text frame over the limit",
         [over](HostileRawPeer& p) { p.sendFrame(0x1, replyOfSize(over)); },
         {"failed"},
         1009},
        {"a message over the limit in frames under it",
         [over](HostileRawPeer& p) {
             const QByteArray whole = replyOfSize(over);
             const qsizetype piece = 1024 * 1024;
             for (qsizetype at = 0; at < whole.size(); at += piece) {
                 const bool last = at + piece >= whole.size();
                 p.sendFrame(at == 0 ? 0x1 : 0x0, whole.mid(at, piece), last);
             }
         },
         {"failed"},
         1009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileRawPeer peer;
        rec.log.clear();
        rec.disconnects.clear();
        replies = 0;
        link = std::make_unique<Velaro>(&rec);
        connectTo(peer.port());
        ASSERT_TRUE(peer.waitForOpen());
        rec.log.clear();
        c.misbehave(peer);
        // Up to 17 MiB cross the loopback socket first; under the sanitizers on a busy machine
        // that outlasts the default guard.
        ASSERT_TRUE(waitUntil([this] { return link->getSocketStatus() == Velaro::Closed &&
                                              !rec.disconnects.isEmpty(); },
                              30000));
        testsupport::spin(20);
        EXPECT_EQ(rec.log, c.wantLog);
        EXPECT_EQ(replies, 0) << "nothing of the message reaches the request";
        ASSERT_EQ(rec.disconnects.size(), 1);
        if (c.wantErrorCode) {
            ASSERT_TRUE(rec.disconnects[0].has_value());
            EXPECT_EQ(rec.disconnects[0]->code, c.wantErrorCode);
            EXPECT_EQ(peer.clientCloseCodes, QList<int>{c.wantErrorCode})
                << "our socket closed the link with that code";
        } else {
            EXPECT_FALSE(rec.disconnects[0].has_value());
        }
    }
}

namespace {

// Records the thread of each refused message and how often a main-thread timer had fired by
// then, from the link's own log line.
struct HostileRefusalLog {
    static inline std::mutex mutex;
    static inline QList<std::pair<bool, int>> refusals;  // (on the main thread, ticks so far)
    static inline std::atomic<int> ticks{0};
    static inline QtMessageHandler previous = nullptr;

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QStringLiteral("undecodable message dropped"))) {
            std::lock_guard lock(mutex);
            refusals.append({platform::isMainThread(), ticks.load()});
        }
        if (previous) previous(type, context, text);
    }
};

}  // namespace

// A stream of inflate bombs is refused at the cap off the main thread: the main thread's
// timer keeps firing while they are worked through, and the link carries on afterwards.
TEST(HostileBombTest, BombsAreRefusedOffTheMainThreadWhileItKeepsTurning) {
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    testsupport::TestServer server;
    Velaro link(&rec);
    link.connectToHost(server.host(), server.wsPort());
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(waitUntil([&] { return link.getSocketStatus() == Velaro::Open; }));

    // About 17 KB that inflates past the cap, with a valid reply at its end.
    const QByteArray bomb = nettest::zlibCompress(
        QByteArray(platform::Gzip::kMaxInflatedBytes, ' ') + R"({"id":"1","body":{}})", 9);
    ASSERT_LT(bomb.size(), 64 * 1024);

    HostileRefusalLog::refusals.clear();
    HostileRefusalLog::ticks = 0;
    HostileRefusalLog::previous = qInstallMessageHandler(&HostileRefusalLog::handler);
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [] { ++HostileRefusalLog::ticks; });
    heartbeat.start(5);

    int calls = 0;
    link.requestWithRoute(QStringLiteral("r.one"), {}, [&](const QVariant&) { ++calls; });
    ASSERT_TRUE(server.waitForFrame(QStringLiteral("r.one")));
    const int bombs = 24;
    for (int i = 0; i < bombs; ++i) server.sendBinary(bomb);
    const bool allRefused = waitUntil(
        [&] {
            std::lock_guard lock(HostileRefusalLog::mutex);
            return HostileRefusalLog::refusals.size() == bombs;
        },
        60000);
    heartbeat.stop();
    qInstallMessageHandler(HostileRefusalLog::previous);
    ASSERT_TRUE(allRefused);

    std::lock_guard lock(HostileRefusalLog::mutex);
    for (const auto& [onMain, ticks] : HostileRefusalLog::refusals) EXPECT_FALSE(onMain);
    EXPECT_GT(HostileRefusalLog::refusals.last().second, HostileRefusalLog::refusals.first().second)
        << "the main thread's timer fired while the bombs were worked through";
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(rec.disconnects.isEmpty());

    server.replyTo(QStringLiteral("probe"), {{QStringLiteral("code"), 200}});
    int probes = 0;
    link.requestWithRoute(QStringLiteral("probe"), {}, [&](const QVariant&) { ++probes; });
    EXPECT_TRUE(waitUntil([&] { return probes == 1; }));
}

// Compressed frames both ways come back exactly as sent around the threshold, with
// characters outside the Basic Multilingual Plane right at the edge.
TEST(HostileRoundTripTest, EchoedBodiesAreExactAroundTheThreshold) {
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    testsupport::TestServer server;
    server.onRoute(QStringLiteral("echo"), [](const testsupport::WsFrame& f) {
        return std::optional<QVariantMap>(f.body);
    });
    Velaro link(&rec);
    link.connectToHost(server.host(), server.wsPort());
    ASSERT_TRUE(waitUntil([&] { return link.getSocketStatus() == Velaro::Open; }));

    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString han = QString(3, QChar(0x4E2D));
    const qsizetype bare = QString::fromUtf8(VelaroFrameCodec::frameJson(
                                                 1, QStringLiteral("echo"), {{"t", QString()}}))
                               .size();
    // The reply frame lacks the route member, so it is shorter than the request by this much.
    const qsizetype routeMember = QStringLiteral(R"(,"route":"echo")").size();
    // Request frames of these lengths put the request, then the reply, on either side.
    for (const qsizetype frameLength :
         {qsizetype(249), qsizetype(250), 249 + routeMember, 250 + routeMember}) {
        for (const QString& tail : {emoji, emoji + han, han + emoji + emoji}) {
            const QString text = QString(frameLength - bare - tail.size(), 'a') + tail;
            SCOPED_TRACE(frameLength);
            QVariant echoed;
            link.requestWithRoute(QStringLiteral("echo"), {{"t", text}},
                                  [&](const QVariant& body) { echoed = body; });
            ASSERT_TRUE(waitUntil([&] { return echoed.isValid(); }));
            EXPECT_EQ(echoed.toMap().value("t").toString(), text);
        }
    }
    const QList<testsupport::WsFrame> sent = server.frames(QStringLiteral("echo"));
    ASSERT_EQ(sent.size(), 12);
    EXPECT_FALSE(sent[0].binary) << "249 units go as text";
    EXPECT_TRUE(sent[3].binary) << "250 units go compressed";
}

// A reply body over the limit is a failure of that call, in every form, and never reaches the
// JSON reader; a large body under the limit still arrives.
TEST(HostileHttpTest, BodiesOverTheLimitFailTheirCall) {
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    testsupport::TestServer server;
    QByteArray huge = R"({"code":200,"pad":")";
    huge += QByteArray(qsizetype(Velaro::kMaxIncomingMessageBytes), 'a');
    huge += R"("})";
    server.onHttp(QStringLiteral("huge"), [huge](const testsupport::HttpRequestRecord&) {
        return HttpReply::raw(huge, "application/json");
    });
    QByteArray large = R"({"code":200,"pad":")";
    large += QByteArray(1024 * 1024, 'b');
    large += R"("})";
    server.onHttp(QStringLiteral("large"), [large](const testsupport::HttpRequestRecord&) {
        return HttpReply::raw(large, "application/json");
    });

    struct Outcome {
        std::mutex mutex;
        std::optional<QVariant> value;
        VelaroCallback callback() {
            return [this](const QVariant& v) {
                std::lock_guard lock(mutex);
                value = v;
            };
        }
        std::optional<QVariant> get() {
            std::lock_guard lock(mutex);
            return value;
        }
    };
    using Call = std::function<void(const QString& route, VelaroCallback)>;
    const QString host = server.host();
    const int port = server.httpPort();
    struct Case {
        const char* form;
        Call call;
        bool failureRecord;  // the form reports a failure as {"code": "-1001", ...}
    };
    const Case cases[] = {
        {"main form",
         [&](const QString& r, VelaroCallback cb) { Velaro::requestWithHttp(host, port, r, {}, cb); },
         false},
        {"progress form",
         [&](const QString& r, VelaroCallback cb) {
             Velaro::requestWithHttp(host, port, r, {}, cb, {}, {});
         },
         false},
        {"generic form",
         [&](const QString& r, VelaroCallback cb) {
             Velaro::requestHttpNonePNWithHost(host, port, r, {}, cb);
         },
         false},
        {"form with a time-out",
         [&](const QString& r, VelaroCallback cb) {
             Velaro::requestWithHttpAndTimeout(host, port, r, {}, 60, cb);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Outcome over, under;
        c.call(QStringLiteral("huge"), over.callback());
        c.call(QStringLiteral("large"), under.callback());
        ASSERT_TRUE(waitUntil([&] { return over.get() && under.get(); }, 20000));
        const QVariant failed = *over.get();
        if (c.failureRecord) {
            EXPECT_EQ(failed.toMap().value("code"), QVariant(QStringLiteral("-1001")));
            EXPECT_FALSE(failed.toMap().value("error_string").toString().isEmpty());
        } else {
            EXPECT_FALSE(failed.isValid());
        }
        EXPECT_EQ(under.get()->toMap().value("pad").toString().size(), 1024 * 1024);
    }
}
