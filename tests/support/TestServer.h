#pragma once
// The test server: a websocket server that speaks the push link's frame format and an HTTP
// server that answers routes and serves the bootstrap document, both on 127.0.0.1 with ports
// the system chooses. Everything runs on the test's (main) thread; the wait helpers run the
// event loop until what you wait for has arrived.
//
// Push link:
//   - onRoute(route, handler): the handler gets each frame the client sends on that route and
//     answers the reply body (sent back as {"id": <same id>, "body": ...}) or std::nullopt for
//     no reply. replyTo(route, body) always answers the same body. Frames on routes without a
//     handler are recorded and get no reply.
//   - reply(id, body) answers later or by hand; push(type, content) sends a "PushMsg" frame;
//     sendFrame / sendText / sendBinary send anything (sendFrame follows the size rule: text
//     below 250 UTF-16 units, gzip binary from 250 on).
//   - close(code, reason) closes with a close handshake; drop() cuts the connection without
//     one; stopListening() makes new connects fail.
//   - Broken input for the client: sendTextBytes (a text message of any bytes, invalid UTF-8
//     too), sendFragmented (one message in several frames), sendRawBytes (bytes straight onto
//     the TCP stream, e.g. a frame header that lies), gzip() to build an over-size message.
//   - frames() / frames(route) list everything the client sent; waitForFrame(route) waits for
//     the next frame on that route that no earlier waitForFrame returned.
// HTTP:
//   - onHttp(route, handler) answers POSTs (and GETs) to "/<route>": the handler gets the
//     request (body already gunzipped and parsed) and returns HttpReply::json(...),
//     HttpReply::raw(...) or HttpReply::none() (never answers, for time-outs).
//     onHttp(route, json) always answers that JSON. Unknown routes answer 404.
//   - The bootstrap document is served on GET "get_bb_config" and "get_bb_config.json"
//     (bootstrapUrl()); by default it points the gate at this HTTP server, setBootstrap
//     replaces it.
//   - HttpReply::hold() keeps the request open; answerHeld(route, reply) answers the oldest held
//     request of that route later (HttpReply::none() never answers at all).
//   - scriptBootstrap({Fail, Fail, NoAnswer}) makes the next bootstrap GETs fail (HTTP 503, no
//     JSON) or stay unanswered, one step per GET; after the script they are answered.
//   - httpRequests() / waitForHttp(route) as for frames.
//
// Example:
//   testsupport::TestServer server;
//   server.replyTo("api.userHandler.get_user_info", {{"code", 200}, {"data", user}});
//   Velaro link(&delegate);
//   link.connectToHost(server.host(), server.wsPort());
//   ASSERT_TRUE(server.waitForClient());
//   link.requestWithRoute("api.userHandler.get_user_info", {{"opt_uid", "7"}}, cb);
//   auto sent = server.waitForFrame("api.userHandler.get_user_info");
//   ASSERT_TRUE(sent);
//   EXPECT_EQ(sent->body.value("opt_uid"), "7");
//   server.push("notify_text_msg", {{"my_uid", "7"}, {"content", "hi"}}, {{"ack_id", "a1"}});
//
//   server.onHttp("login_safe", [](const testsupport::HttpRequestRecord& r) {
//       return testsupport::HttpReply::json({{"code", 200}}, 200);
//   });
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWebSockets/QWebSocketProtocol>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// One websocket message the client sent.
struct WsFrame {
    QVariantMap frame;  // the whole decoded frame, nulls kept
    QVariant id;        // "id" as sent (a string from our client)
    QString route;
    QVariantMap body;
    bool hasBody = false;
    bool binary = false;  // arrived as a (gzip) binary message
    QByteArray raw;       // the message as it came: UTF-8 text or the compressed bytes
    int connection = 0;   // index of the connection it came on, from 0
};

// One HTTP request the server got.
struct HttpRequestRecord {
    QByteArray method;                      // "POST", "GET"
    QString route;                          // the path without its leading '/'
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray rawBody;                     // as it came
    QByteArray body;                        // gunzipped when the content type says gzip
    QVariant json;                          // body parsed as JSON (invalid when it is not JSON)
    bool gzipped = false;
    int ticket = 0;  // names the request for answerHeld

    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QByteArray contentType() const { return header("content-type"); }
    QVariantMap params() const { return json.toMap(); }
};

// What a route handler answers.
struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool respond = true;
    bool held = false;  // kept for answerHeld

    static HttpReply json(const QVariant& value, int status = 200);
    static HttpReply raw(const QByteArray& body, const QByteArray& contentType = "text/html",
                         int status = 200);
    // Never answers: the request stays open until the client gives up.
    static HttpReply none();
    // Kept open until answerHeld.
    static HttpReply hold();
};

enum class BootstrapStep { Answer, Fail, NoAnswer };

class TestServer {
public:
    using WsHandler = std::function<std::optional<QVariantMap>(const WsFrame&)>;
    using HttpHandler = std::function<HttpReply(const HttpRequestRecord&)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int wsPort() const;
    int httpPort() const;
    // "http://127.0.0.1:<port>/get_bb_config.json" (or "get_bb_config" when !json).
    QString bootstrapUrl(bool json = true) const;

    // --- push link ---
    void onRoute(const QString& route, WsHandler handler);
    void replyTo(const QString& route, const QVariantMap& body);
    void reply(const QVariant& id, const QVariantMap& body);
    // A "PushMsg" frame with body {"type": type, "content": content} plus extra members.
    void push(const QString& type, const QVariantMap& content, const QVariantMap& extra = {});
    void pushBody(const QVariantMap& body);
    void sendFrame(const QVariantMap& frame);
    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);
    void sendTextBytes(const QByteArray& bytes);
    void sendFragmented(const QByteArray& payload, int pieces, bool binary = false);
    void sendRawBytes(const QByteArray& bytes);
    static QByteArray gzip(const QByteArray& data);
    // These act on the newest open connection.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
               const QString& reason = QString());
    void drop();
    void stopListening();
    // Listens again on the port it had before stopListening: the server coming back.
    bool resumeListening();

    // Waits for an open connection (the newest one counts).
    bool waitForClient(int timeoutMs = 5000);
    // Waits until every connection has gone (the client closed or dropped).
    bool waitForNoClient(int timeoutMs = 5000);
    bool hasClient() const;
    int connectionCount() const;  // every connection accepted so far

    QList<WsFrame> frames() const;
    QList<WsFrame> frames(const QString& route) const;
    std::optional<WsFrame> waitForFrame(const QString& route, int timeoutMs = 5000);
    // The same for a test that goes on with the frame: when none comes the test fails (it does
    // not crash) and an empty frame is answered. Inline, so that the benches that share this
    // server need no test framework.
    WsFrame requireFrame(const QString& route, int timeoutMs = 5000) {
        if (auto frame = waitForFrame(route, timeoutMs)) return *frame;
        ADD_FAILURE() << "the client sent nothing on " << route.toStdString() << " within " << timeoutMs << " ms";
        return {};
    }
    bool waitForFrameCount(int count, int timeoutMs = 5000);
    void clearFrames();

    // --- HTTP ---
    void onHttp(const QString& route, HttpHandler handler);
    void onHttp(const QString& route, const QVariant& json);
    void setBootstrap(const QVariantMap& document);
    QVariantMap bootstrap() const;
    void scriptBootstrap(const QList<BootstrapStep>& steps);
    // Answers the oldest held request of the route; false when none is held.
    bool answerHeld(const QString& route, const HttpReply& reply);
    QList<HttpRequestRecord> httpRequests() const;
    QList<HttpRequestRecord> httpRequests(const QString& route) const;
    std::optional<HttpRequestRecord> waitForHttp(const QString& route, int timeoutMs = 5000);

    // The frame format, as the server writes it (text below 250 UTF-16 units, else gzip).
    static bool encodeFrame(const QVariantMap& frame, QByteArray* data);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace testsupport
