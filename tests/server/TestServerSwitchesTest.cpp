// The test server's switches for broken peers, seen from a plain Qt client: what each one puts
// on the wire is what a client under test will meet.
#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWebSockets/QWebSocket>

#include "TestHelpers.h"
#include "TestServer.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

namespace {

using testsupport::waitUntil;

struct PlainSocket {
    QWebSocket socket;
    QStringList texts;
    QList<QByteArray> binaries;
    explicit PlainSocket(int port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& t) { texts.append(t); });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket,
                         [this](const QByteArray& b) { binaries.append(b); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    // The server counts the link open when it has sent its handshake; the client when it has
    // read it. What the client sends before then is lost.
    bool waitOpen() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
};

TEST(TestServerSwitches, FramesArriveAsTheSwitchShapesThem) {
    testsupport::TestServer server;
    PlainSocket client(server.wsPort());
    ASSERT_TRUE(server.waitForClient());

    // One message in five frames is one message to the client.
    server.sendFragmented("{\"route\":\"PushMsg\",\"body\":{\"type\":\"x\"}}", 5);
    ASSERT_TRUE(waitUntil([&] { return client.texts.size() == 1; }));
    EXPECT_EQ(client.texts.first(), QStringLiteral("{\"route\":\"PushMsg\",\"body\":{\"type\":\"x\"}}"));

    // Frames from the size rule: a long one is gzip binary.
    server.push(QStringLiteral("notify_text_msg"), {{QStringLiteral("content"), QString(300, u'x')}});
    ASSERT_TRUE(waitUntil([&] { return client.binaries.size() == 1; }));
    EXPECT_TRUE(client.binaries.first().startsWith("\x1f\x8b"));

    // Text that is not UTF-8 makes a conforming client close the link as invalid data.
    server.sendTextBytes("{\"a\":\"\xC3\x28\"}");
    ASSERT_TRUE(waitUntil([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(client.socket.closeCode(), QWebSocketProtocol::CloseCodeWrongDatatype);
    EXPECT_TRUE(server.waitForNoClient());
}

TEST(TestServerSwitches, ClientFramesAreRecordedAndPingsAnswered) {
    testsupport::TestServer server;
    server.replyTo(QStringLiteral("r"), {{QStringLiteral("code"), codeValue(ReplyCode::Ok)}});
    PlainSocket client(server.wsPort());
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(client.waitOpen());
    int pongs = 0;
    QObject::connect(&client.socket, &QWebSocket::pong, &client.socket, [&] { ++pongs; });
    client.socket.ping("p");
    client.socket.sendTextMessage(QStringLiteral("{\"id\":\"7\",\"route\":\"r\",\"body\":{\"k\":1}}"));
    const auto frame = server.waitForFrame(QStringLiteral("r"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value(QStringLiteral("k")).toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return client.texts.size() == 1 && pongs == 1; }));
    EXPECT_EQ(QJsonDocument::fromJson(client.texts.first().toUtf8())["id"].toString(),
              QStringLiteral("7"));
}

TEST(TestServerSwitches, HeldRepliesAndTheBootstrapScript) {
    testsupport::TestServer server;
    QNetworkAccessManager nam;
    auto get = [&](const QString& path) {
        return nam.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.httpPort()).arg(path))));
    };
    server.onHttp(QStringLiteral("slow"),
                  [](const testsupport::HttpRequestRecord&) { return testsupport::HttpReply::hold(); });
    QNetworkReply* slow = get(QStringLiteral("slow"));
    ASSERT_TRUE(server.waitForHttp(QStringLiteral("slow")));
    EXPECT_FALSE(slow->isFinished());
    EXPECT_TRUE(server.answerHeld(QStringLiteral("slow"),
                                  testsupport::HttpReply::json(QVariantMap{{QStringLiteral("code"), codeValue(ReplyCode::Ok)}})));
    ASSERT_TRUE(waitUntil([&] { return slow->isFinished(); }));
    EXPECT_EQ(QJsonDocument::fromJson(slow->readAll())["code"].toInt(), codeValue(ReplyCode::Ok));
    EXPECT_FALSE(server.answerHeld(QStringLiteral("slow"), testsupport::HttpReply::json(QVariantMap())));

    using testsupport::BootstrapStep;
    server.scriptBootstrap({BootstrapStep::Fail, BootstrapStep::Fail, BootstrapStep::NoAnswer});
    const QString path = QStringLiteral("get_bb_config");
    for (int i = 0; i < 2; ++i) {
        QNetworkReply* r = get(path);
        ASSERT_TRUE(waitUntil([&] { return r->isFinished(); }));
        EXPECT_EQ(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    }
    QNetworkReply* silent = get(path);
    ASSERT_TRUE(server.waitForHttp(path) && server.waitForHttp(path) && server.waitForHttp(path));
    QNetworkReply* after = get(path);
    ASSERT_TRUE(waitUntil([&] { return after->isFinished(); }));
    EXPECT_TRUE(QJsonDocument::fromJson(after->readAll())["data"].isObject());
    EXPECT_FALSE(silent->isFinished());
}

}  // namespace
