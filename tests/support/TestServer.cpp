#include "TestServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtHttpServer/QHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocket>
#include <QtWebSockets/QWebSocketServer>
#include <vector>

#include "TestHelpers.h"
#include "foundation/Gzip.h"
#include "foundation/Json.h"

namespace testsupport {

HttpReply HttpReply::json(const QVariant& value, int status) {
    HttpReply r;
    r.status = status;
    r.body = platform::Json::serialize(value);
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

struct TestServer::Impl {
    QWebSocketServer ws{QStringLiteral("pellion-test"), QWebSocketServer::NonSecureMode};
    QHttpServer http;
    int httpPort = 0;
    int wsPort = 0;

    std::vector<QPointer<QWebSocket>> connections;
    QHash<QString, WsHandler> wsHandlers;
    QList<WsFrame> frames;
    QHash<QString, int> frameCursor;  // per route: how many waitForFrame returned

    QHash<QString, HttpHandler> httpHandlers;
    QList<HttpRequestRecord> requests;
    QHash<QString, int> httpCursor;
    std::vector<QHttpServerResponder> heldResponders;
    QVariantMap bootstrap;

    QWebSocket* current() const {
        for (auto it = connections.rbegin(); it != connections.rend(); ++it) {
            if (*it && (*it)->state() == QAbstractSocket::ConnectedState) return it->data();
        }
        return nullptr;
    }

    void send(const QVariantMap& frame) {
        QWebSocket* socket = current();
        if (!socket) return;
        QByteArray data;
        if (encodeFrame(frame, &data)) {
            socket->sendBinaryMessage(data);
        } else {
            socket->sendTextMessage(QString::fromUtf8(data));
        }
    }

    void received(int index, const QByteArray& raw, bool binary) {
        WsFrame f;
        f.raw = raw;
        f.binary = binary;
        f.connection = index;
        QByteArray text = raw;
        if (binary) {
            const auto inflated = platform::Gzip::inflate(raw);
            text = inflated.value_or(QByteArray());
        }
        f.frame = platform::Json::parseObject(text).value_or(QVariantMap());
        f.id = f.frame.value(QStringLiteral("id"));
        f.route = f.frame.value(QStringLiteral("route")).toString();
        f.hasBody = f.frame.contains(QStringLiteral("body"));
        f.body = f.frame.value(QStringLiteral("body")).toMap();
        frames.append(f);
        const auto handler = wsHandlers.value(f.route);
        if (!handler) return;
        if (const auto body = handler(f)) {
            send({{QStringLiteral("id"), f.id}, {QStringLiteral("body"), *body}});
        }
    }

    void accept() {
        while (QWebSocket* socket = ws.nextPendingConnection()) {
            socket->setParent(&ws);
            const int index = int(connections.size());
            connections.emplace_back(socket);
            QObject::connect(
                socket, &QWebSocket::textMessageReceived, socket,
                [this, index](const QString& t) { received(index, t.toUtf8(), false); });
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                             [this, index](const QByteArray& b) { received(index, b, true); });
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serveHttp(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        HttpRequestRecord r;
        switch (request.method()) {
            case QHttpServerRequest::Method::Get:
                r.method = "GET";
                break;
            case QHttpServerRequest::Method::Post:
                r.method = "POST";
                break;
            case QHttpServerRequest::Method::Put:
                r.method = "PUT";
                break;
            default:
                r.method = "OTHER";
                break;
        }
        r.route = request.url().path().mid(1);
        for (const auto& [name, value] : request.headers()) r.headers.insert(name.toLower(), value);
        r.rawBody = request.body();
        r.body = r.rawBody;
        r.gzipped = r.contentType().contains("gzip");
        if (r.gzipped) r.body = platform::Gzip::inflate(r.rawBody).value_or(QByteArray());
        r.json = platform::Json::parse(r.body);
        requests.append(r);

        HttpReply reply;
        if (const auto handler = httpHandlers.value(r.route)) {
            reply = handler(r);
        } else if (r.route == QLatin1String("get_bb_config") ||
                   r.route == QLatin1String("get_bb_config.json")) {
            reply = HttpReply::json(bootstrap);
        } else {
            reply = HttpReply::raw("not found", "text/plain", 404);
        }
        if (!reply.respond) {
            heldResponders.push_back(std::move(responder));
            return;
        }
        responder.write(reply.body, reply.contentType,
                        QHttpServerResponder::StatusCode(reply.status));
    }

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
        if (found) cursor[route] = cursor.value(route) + 1;
        return found;
    }
};

TestServer::TestServer() : d(std::make_unique<Impl>()) {
    if (!d->ws.listen(QHostAddress::LocalHost, 0)) qFatal("test server: websocket listen failed");
    d->wsPort = d->ws.serverPort();
    QObject::connect(&d->ws, &QWebSocketServer::newConnection, &d->ws, [this] { d->accept(); });
    d->http.setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            d->serveHttp(request, std::move(responder));
        });
    d->httpPort = d->http.listen(QHostAddress::LocalHost, 0);
    if (d->httpPort == 0) qFatal("test server: HTTP listen failed");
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
        {QStringLiteral("resourcePort"), d->httpPort},
        {QStringLiteral("indexActivityAPIHost"), host()},
        {QStringLiteral("indexActivityAPIProt"), d->httpPort},
    };
    const QVariantMap socketIo{{QStringLiteral("httpgatehost"), host()},
                               {QStringLiteral("httpgateport"), d->httpPort}};
    d->bootstrap = {
        {QStringLiteral("data"), QVariantMap{{QStringLiteral("systemConfig"), systemConfig},
                                             {QStringLiteral("server"),
                                              QVariantMap{{QStringLiteral("socket_io"), socketIo}}},
                                             {QStringLiteral("fast_reg_no"), QString()},
                                             {QStringLiteral("reset_pwd_no"), QString()}}}};
}

TestServer::~TestServer() {
    for (auto& socket : d->connections) {
        if (socket) socket->abort();
    }
    d->ws.close();
    d->heldResponders.clear();
}

int TestServer::wsPort() const { return d->wsPort; }
int TestServer::httpPort() const { return d->httpPort; }

QString TestServer::bootstrapUrl(bool json) const {
    return QStringLiteral("http://%1:%2/%3")
        .arg(host())
        .arg(d->httpPort)
        .arg(json ? QStringLiteral("get_bb_config.json") : QStringLiteral("get_bb_config"));
}

bool TestServer::encodeFrame(const QVariantMap& frame, QByteArray* data) {
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(frame)).toJson(QJsonDocument::Compact);
    if (QString::fromUtf8(json).size() >= 250) {
        *data = platform::Gzip::compress(json);
        return true;
    }
    *data = json;
    return false;
}

void TestServer::onRoute(const QString& route, WsHandler handler) {
    d->wsHandlers.insert(route, std::move(handler));
}

void TestServer::replyTo(const QString& route, const QVariantMap& body) {
    onRoute(route, [body](const WsFrame&) { return std::optional<QVariantMap>(body); });
}

void TestServer::reply(const QVariant& id, const QVariantMap& body) {
    d->send({{QStringLiteral("id"), id}, {QStringLiteral("body"), body}});
}

void TestServer::push(const QString& type, const QVariantMap& content, const QVariantMap& extra) {
    QVariantMap body = extra;
    body.insert(QStringLiteral("type"), type);
    body.insert(QStringLiteral("content"), content);
    pushBody(body);
}

void TestServer::pushBody(const QVariantMap& body) {
    d->send({{QStringLiteral("route"), QStringLiteral("PushMsg")}, {QStringLiteral("body"), body}});
}

void TestServer::sendFrame(const QVariantMap& frame) { d->send(frame); }

void TestServer::sendText(const QString& text) {
    if (QWebSocket* s = d->current()) s->sendTextMessage(text);
}

void TestServer::sendBinary(const QByteArray& data) {
    if (QWebSocket* s = d->current()) s->sendBinaryMessage(data);
}

void TestServer::close(QWebSocketProtocol::CloseCode code, const QString& reason) {
    if (QWebSocket* s = d->current()) s->close(code, reason);
}

void TestServer::drop() {
    if (QWebSocket* s = d->current()) s->abort();
}

void TestServer::stopListening() { d->ws.close(); }

bool TestServer::waitForClient(int timeoutMs) {
    return waitUntil([this] { return d->current() != nullptr; }, timeoutMs);
}

bool TestServer::waitForNoClient(int timeoutMs) {
    return waitUntil([this] { return !hasClient(); }, timeoutMs);
}

bool TestServer::hasClient() const { return d->current() != nullptr; }

int TestServer::connectionCount() const { return int(d->connections.size()); }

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

bool TestServer::waitForFrameCount(int count, int timeoutMs) {
    return waitUntil([this, count] { return d->frames.size() >= count; }, timeoutMs);
}

void TestServer::clearFrames() {
    d->frames.clear();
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
