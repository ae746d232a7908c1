/*
 * Plays the remote side of both links for a test: it records what the client sends, looks up a
 * handler by route and sends back what the handler returns. Both listeners call into Impl, which
 * appends each message to a list before it runs the handler. The wait functions run the event loop
 * and read those lists through a cursor per route, so a message that came before the wait began is
 * found too. Websocket sends go to the newest open connection and do nothing when there is none,
 * so a test waits for its client before it pushes.
 */
#include "TestServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "TestHelpers.h"
#include "net/FrameCodec.h"
#include "net/HttpListener.h"
#include "net/ServerGzip.h"
#include "net/WsListener.h"

namespace testsupport {

namespace {

QByteArray compactJson(const QVariant& value) {
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

}  // namespace

HttpReply HttpReply::json(const QVariant& value, int status) {
    HttpReply r;
    r.status = status;
    r.body = compactJson(value);
    return r;
}

HttpReply HttpReply::raw(const QByteArray& body, const QByteArray& contentType, int status) {
    HttpReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

HttpReply HttpReply::none() {
    HttpReply r;
    r.respond = false;
    return r;
}

HttpReply HttpReply::hold() {
    HttpReply r;
    r.respond = false;
    r.held = true;
    return r;
}

struct TestServer::Impl {
    pserver::WsListener ws;
    pserver::HttpListener http;

    // Holds one handler per route; registering a route again replaces the earlier handler.
    QHash<QString, WsHandler> wsHandlers;
    QList<WsFrame> frames;
    QHash<QString, int> frameCursor;  // per route: how many waitForFrame returned
    int accepted = 0;
    quint16 stoppedWsPort = 0;  // the port stopListening closed

    QHash<QString, HttpHandler> httpHandlers;
    QList<HttpRequestRecord> requests;
    QHash<QString, int> httpCursor;
    QList<std::pair<QString, int>> held;  // route and ticket, oldest first
    QVariantMap bootstrap;
    // Steps are taken from the front, one per bootstrap request that no onHttp handler caught.
    QList<BootstrapStep> bootstrapScript;

    // Answers the last entry of the open connections, or -1 when there is none; the senders test
    // for that before they touch the socket.
    int current() const {
        const QList<int> open = ws.openConnections();
        return open.isEmpty() ? -1 : open.last();
    }

    void send(const QVariantMap& frame) {
        const int c = current();
        if (c < 0) return;
        QByteArray data;
        if (encodeFrame(frame, &data)) {
            ws.sendBinary(c, data);
        } else {
            ws.sendText(c, data);
        }
    }

    // The frame is recorded before its handler runs, so a handler that looks at frames() finds its
    // own frame there. A message that does not decode is recorded as well, with raw filled and an
    // empty frame, route and body.
    void received(int index, const QByteArray& raw, bool binary) {
        WsFrame f;
        f.raw = raw;
        f.binary = binary;
        f.connection = index;
        const auto decoded = pserver::FrameCodec::decode(raw, binary);
        if (decoded.ok()) f.frame = decoded.frame;
        f.id = f.frame.value(QStringLiteral("id"));
        f.route = f.frame.value(QStringLiteral("route")).toString();
        f.hasBody = f.frame.contains(QStringLiteral("body"));
        f.body = f.frame.value(QStringLiteral("body")).toMap();
        frames.append(f);
        // The handler is copied out of the hash, so it can register another one for its own route
        // while it runs.
        const auto handler = wsHandlers.value(f.route);
        if (!handler) return;
        if (const auto body = handler(f)) {
            // The id goes back as the QVariant that was decoded, so a string id stays a string and
            // the client can match the reply to its request.
            send({{QStringLiteral("id"), f.id}, {QStringLiteral("body"), *body}});
        }
    }

    static pserver::HttpResponse response(const HttpReply& reply) {
        return {reply.status, reply.body, reply.contentType};
    }

    // Records the request, then picks the reply in a fixed order: a handler of the test, the
    // bootstrap document, 404. A test can therefore take over a bootstrap route with onHttp, and
    // the script does not advance while it does.
    std::optional<pserver::HttpResponse> serveHttp(const pserver::HttpRequest& request) {
        HttpRequestRecord r;
        r.method = request.method;
        r.route = request.path;
        r.headers = request.headers;
        r.rawBody = request.body;
        r.body = r.rawBody;
        r.ticket = request.ticket;
        // Either header marks the body as compressed: a content type that contains "gzip", or a
        // content encoding equal to "gzip" in any letter case. rawBody keeps the bytes as they
        // came.
        r.gzipped = r.contentType().contains("gzip") ||
                    r.header("content-encoding").toLower() == "gzip";
        if (r.gzipped) r.body = pserver::ServerGzip::inflate(r.rawBody).data;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        // A body that is not JSON leaves json invalid, and params() then answers an empty map.
        if (!doc.isNull()) r.json = doc.toVariant();
        requests.append(r);

        HttpReply reply;
        const bool isBootstrap = r.route == QLatin1String("get_bb_config") ||
                                 r.route == QLatin1String("get_bb_config.json");
        if (const auto handler = httpHandlers.value(r.route)) {
            reply = handler(r);
        } else if (isBootstrap) {
            // An empty script means a normal answer. With {Fail, NoAnswer} the first request gets
            // 503, the second gets silence and the third gets the document.
            const BootstrapStep step =
                bootstrapScript.isEmpty() ? BootstrapStep::Answer : bootstrapScript.takeFirst();
            if (step == BootstrapStep::Fail) {
                reply = HttpReply::raw("unavailable", "text/plain", 503);
            } else if (step == BootstrapStep::NoAnswer) {
                reply = HttpReply::none();
            } else {
                reply = HttpReply::json(bootstrap);
            }
        } else {
            reply = HttpReply::raw("not found", "text/plain", 404);
        }
        if (!reply.respond) {
            // The ticket is what answerHeld later hands to the listener to reach this request
            // again.
            held.append({r.route, r.ticket});
            return std::nullopt;
        }
        return response(reply);
    }

    // Answers the first record of the route that no earlier call returned, waiting for it if need
    // be. The list is taken by reference because it grows while waitUntil runs the event loop.
    // With records A, B, A and a cursor of 1 for A, the search passes the first A, ignores B and
    // answers the third record.
    template <typename Record>
    static std::optional<Record> next(const QList<Record>& all, QHash<QString, int>& cursor,
                                      const QString& route, int timeoutMs) {
        auto find = [&]() -> std::optional<Record> {
            int seen = 0;
            const int wanted = cursor.value(route);
            for (const Record& r : all) {
                if (r.route != route) continue;
                if (seen++ == wanted) return r;
            }
            return std::nullopt;
        };
        std::optional<Record> found;
        waitUntil([&] { return (found = find()).has_value(); }, timeoutMs);
        // The cursor moves only on a hit, so a wait that timed out skips nothing and the next call
        // can still return the late message.
        if (found) cursor[route] = cursor.value(route) + 1;
        return found;
    }
};

// Sets the callbacks and opens both ports; port 0 lets the system choose, so several servers can
// run side by side. A failed listen ends the program through qFatal, as no test could go on
// without it.
TestServer::TestServer() : d(std::make_unique<Impl>()) {
    if (!d->ws.listen(0)) qFatal("test server: websocket listen failed");
    d->ws.onOpen = [this](int) { ++d->accepted; };
    d->ws.onMessage = [this](int c, const QByteArray& p, bool b) { d->received(c, p, b); };
    d->http.setHandler([this](const pserver::HttpRequest& r) { return d->serveHttp(r); });
    if (!d->http.listen(0)) qFatal("test server: HTTP listen failed");
    // Read only after listen() succeeded, because the chosen port is written into the bootstrap
    // document below.
    const int httpPort = d->http.port();
    // The gate and the resource host are this server until a test says otherwise.
    const QVariantMap systemConfig{
        {QStringLiteral("server_repair_status"), 0},
        {QStringLiteral("disable_person_reg_status"), 0},
        {QStringLiteral("disable_sms_fast_reg_status"), 0},
        {QStringLiteral("disable_sms_validate_reg_status"), 0},
        {QStringLiteral("disable_reset_password_status"), 0},
        {QStringLiteral("disable_sms_fast_reset_password_status"), 0},
        {QStringLiteral("disable_sms_validate_reset_password_status"), 0},
        {QStringLiteral("resourceHost"), host()},
        {QStringLiteral("resourcePort"), httpPort},
        {QStringLiteral("indexActivityAPIHost"), host()},
        {QStringLiteral("indexActivityAPIProt"), httpPort},
    };
    const QVariantMap socketIo{{QStringLiteral("httpgatehost"), host()},
                               {QStringLiteral("httpgateport"), httpPort}};
    d->bootstrap = {
        {QStringLiteral("data"), QVariantMap{{QStringLiteral("systemConfig"), systemConfig},
                                             {QStringLiteral("server"),
                                              QVariantMap{{QStringLiteral("socket_io"), socketIo}}},
                                             {QStringLiteral("fast_reg_no"), QString()},
                                             {QStringLiteral("reset_pwd_no"), QString()}}}};
}

// Cuts the connections while Impl still exists, since the websocket callbacks reach into it.
TestServer::~TestServer() { d->ws.abortAll(); }

int TestServer::wsPort() const { return d->ws.port(); }
int TestServer::httpPort() const { return d->http.port(); }

QString TestServer::bootstrapUrl(bool json) const {
    return QStringLiteral("http://%1:%2/%3")
        .arg(host())
        .arg(httpPort())
        .arg(json ? QStringLiteral("get_bb_config.json") : QStringLiteral("get_bb_config"));
}

// Fills data in both cases and answers true for a binary message, false for text, so the caller
// knows which kind of send to use.
bool TestServer::encodeFrame(const QVariantMap& frame, QByteArray* data) {
    const auto encoded = pserver::FrameCodec::encode(frame);
    *data = encoded.data;
    return encoded.binary;
}

QByteArray TestServer::gzip(const QByteArray& data) { return pserver::ServerGzip::compress(data); }

void TestServer::onRoute(const QString& route, WsHandler handler) {
    d->wsHandlers.insert(route, std::move(handler));
}

// The lambda keeps its own copy of body, so the caller's map may change or go away afterwards.
void TestServer::replyTo(const QString& route, const QVariantMap& body) {
    onRoute(route, [body](const WsFrame&) { return std::optional<QVariantMap>(body); });
}

void TestServer::reply(const QVariant& id, const QVariantMap& body) {
    d->send({{QStringLiteral("id"), id}, {QStringLiteral("body"), body}});
}

void TestServer::push(const QString& type, const QVariantMap& content, const QVariantMap& extra) {
    QVariantMap body = extra;
    // Type and content are inserted after extra was copied, so they win over members of the same
    // name in extra.
    body.insert(QStringLiteral("type"), type);
    body.insert(QStringLiteral("content"), content);
    pushBody(body);
}

void TestServer::pushBody(const QVariantMap& body) {
    d->send({{QStringLiteral("route"), QStringLiteral("PushMsg")}, {QStringLiteral("body"), body}});
}

void TestServer::sendFrame(const QVariantMap& frame) { d->send(frame); }

void TestServer::sendText(const QString& text) { sendTextBytes(text.toUtf8()); }

// Bypasses the frame codec, so the bytes go out as a text message whatever their size or content.
void TestServer::sendTextBytes(const QByteArray& bytes) {
    if (const int c = d->current(); c >= 0) d->ws.sendText(c, bytes);
}

void TestServer::sendBinary(const QByteArray& data) {
    if (const int c = d->current(); c >= 0) d->ws.sendBinary(c, data);
}

void TestServer::sendFragmented(const QByteArray& payload, int pieces, bool binary) {
    if (const int c = d->current(); c >= 0) d->ws.sendFragmented(c, binary, payload, pieces);
}

void TestServer::sendRawBytes(const QByteArray& bytes) {
    if (const int c = d->current(); c >= 0) d->ws.sendRaw(c, bytes);
}

void TestServer::close(QWebSocketProtocol::CloseCode code, const QString& reason) {
    if (const int c = d->current(); c >= 0) d->ws.close(c, quint16(code), reason.toUtf8());
}

void TestServer::drop() {
    if (const int c = d->current(); c >= 0) d->ws.abort(c);
}

void TestServer::stopListening() {
    // The port is noted before the listener closes. A zero port is ignored, so a second stop keeps
    // the number that resumeListening needs.
    if (const quint16 port = d->ws.port()) d->stoppedWsPort = port;
    d->ws.stopListening();
}

// Answers false when stopListening never noted a port, or when the old port cannot be opened
// again.
bool TestServer::resumeListening() {
    return d->stoppedWsPort != 0 && d->ws.listen(d->stoppedWsPort);
}

bool TestServer::waitForClient(int timeoutMs) {
    return waitUntil([this] { return d->current() >= 0; }, timeoutMs);
}

bool TestServer::waitForNoClient(int timeoutMs) {
    return waitUntil([this] { return !hasClient(); }, timeoutMs);
}

bool TestServer::hasClient() const { return d->current() >= 0; }

// Counts up and never down: after one drop and one reconnect it answers 2, which lets a test tell
// a new connection from the old one.
int TestServer::connectionCount() const { return d->accepted; }

QList<WsFrame> TestServer::frames() const { return d->frames; }

QList<WsFrame> TestServer::frames(const QString& route) const {
    QList<WsFrame> out;
    for (const WsFrame& f : d->frames) {
        if (f.route == route) out.append(f);
    }
    return out;
}

std::optional<WsFrame> TestServer::waitForFrame(const QString& route, int timeoutMs) {
    return Impl::next(d->frames, d->frameCursor, route, timeoutMs);
}

// Counts frames of all routes since the last clearFrames, including those that did not decode.
bool TestServer::waitForFrameCount(int count, int timeoutMs) {
    return waitUntil([this, count] { return d->frames.size() >= count; }, timeoutMs);
}

void TestServer::clearFrames() {
    d->frames.clear();
    // The cursors must go with the frames: a route left at 2 would make the next wait pass over
    // two new frames.
    d->frameCursor.clear();
}

void TestServer::onHttp(const QString& route, HttpHandler handler) {
    d->httpHandlers.insert(route, std::move(handler));
}

void TestServer::onHttp(const QString& route, const QVariant& json) {
    onHttp(route, [json](const HttpRequestRecord&) { return HttpReply::json(json); });
}

void TestServer::setBootstrap(const QVariantMap& document) { d->bootstrap = document; }

QVariantMap TestServer::bootstrap() const { return d->bootstrap; }

// Replaces whatever was left of an earlier script.
void TestServer::scriptBootstrap(const QList<BootstrapStep>& steps) { d->bootstrapScript = steps; }

// Goes through the held requests from the oldest on and drops each entry it tries, so a ticket is
// used once.
bool TestServer::answerHeld(const QString& route, const HttpReply& reply) {
    for (qsizetype i = 0; i < d->held.size(); ++i) {
        if (d->held[i].first != route) continue;
        const int ticket = d->held[i].second;
        d->held.removeAt(i);
        if (d->http.respond(ticket, Impl::response(reply))) return true;
        // Removal shifts the later entries down by one. If the request at index 0 is gone, i
        // becomes -1, the loop raises it to 0, and that index now names the next entry.
        --i;  // its connection went away; try the next one
    }
    return false;
}

QList<HttpRequestRecord> TestServer::httpRequests() const { return d->requests; }

QList<HttpRequestRecord> TestServer::httpRequests(const QString& route) const {
    QList<HttpRequestRecord> out;
    for (const auto& r : d->requests) {
        if (r.route == route) out.append(r);
    }
    return out;
}

std::optional<HttpRequestRecord> TestServer::waitForHttp(const QString& route, int timeoutMs) {
    return Impl::next(d->requests, d->httpCursor, route, timeoutMs);
}

}  // namespace testsupport
