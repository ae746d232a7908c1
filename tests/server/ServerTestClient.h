#pragma once
// A plain client for the server tests: Qt's own websocket and HTTP classes and JSON, with the
// frame format written out here, not the app's push link.
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtWebSockets/QWebSocket>
#include <memory>
#include <optional>

#include "foundation/ShareMethodsCore.h"
#include "TestHelpers.h"
#include "foundation/Gzip.h"

namespace servertest {

inline QByteArray toJson(const QVariantMap& m) {
    return QJsonDocument::fromVariant(m).toJson(QJsonDocument::Compact);
}

inline QString scrambled(const QString& text) {
    return ShareMethodsCore::rc4Key1(ShareMethodsCore::credentialKey(), text);
}

inline QString sha1(const QString& text) { return ShareMethodsCore::changeToSHA1(text); }

struct HttpResult {
    int status = 0;
    QByteArray body;
    QVariantMap json() const { return QJsonDocument::fromJson(body).toVariant().toMap(); }
};

class HttpClient {
public:
    explicit HttpClient(int port) : port_(port) {}
    HttpResult post(const QString& route, const QByteArray& body,
                    const QByteArray& contentType = "application/pn-json",
                    const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkRequest request(url(route));
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        return finish(nam_.post(request, body));
    }
    HttpResult post(const QString& route, const QVariantMap& params) {
        return post(route, toJson(params));
    }
    HttpResult get(const QString& path) { return finish(nam_.get(QNetworkRequest(url(path)))); }

private:
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path));
    }
    // Sleeps in the event loop until the reply has come in (or 10 s went by): no polling, so a
    // reply's arrival is not stretched by the looks between its pieces.
    HttpResult finish(QNetworkReply* reply) {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(10000);
            if (!reply->isFinished()) loop.exec();
        }
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        reply->deleteLater();
        return r;
    }
    int port_;
    QNetworkAccessManager nam_;
};

// One push-link connection.
class LinkClient {
public:
    LinkClient() {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& t) { take(t.toUtf8()); });
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, &socket_,
                         [this](const QByteArray& b) {
                             take(platform::Gzip::inflate(b).value_or(QByteArray()));
                         });
        QObject::connect(&socket_, &QWebSocket::pong, &socket_, [this] { ++pongs; });
    }
    bool open(int port) {
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        return testsupport::waitUntil(
            [this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool waitClosed() {
        return testsupport::waitUntil(
            [this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    QWebSocketProtocol::CloseCode closeCode() const { return socket_.closeCode(); }

    // Sends a request under a new id and waits for its reply body.
    std::optional<QVariantMap> request(const QString& route, const QVariantMap& body = {}) {
        const QString id = QString::number(++lastId_);
        sendFrame({{QStringLiteral("id"), id},
                   {QStringLiteral("route"), route},
                   {QStringLiteral("body"), body}});
        return replyTo(id);
    }
    void notify(const QString& route, const QVariantMap& body) {
        sendFrame({{QStringLiteral("id"), QStringLiteral("0")},
                   {QStringLiteral("route"), route},
                   {QStringLiteral("body"), body}});
    }
    // The app's size rule: gzip binary from 250 UTF-16 units on.
    void sendFrame(const QVariantMap& frame) {
        const QByteArray json = toJson(frame);
        if (QString::fromUtf8(json).size() >= 250) {
            socket_.sendBinaryMessage(platform::Gzip::compress(json));
        } else {
            socket_.sendTextMessage(QString::fromUtf8(json));
        }
    }
    void sendText(const QString& text) { socket_.sendTextMessage(text); }
    void sendBinary(const QByteArray& data) { socket_.sendBinaryMessage(data); }
    void ping() { socket_.ping(); }

    // The reply is taken the moment it is in; the wait only bounds a reply that never comes. It
    // is long because a store write on a machine busy with builds (or under the sanitizers) can
    // stall for seconds, and a test's set-up sending hundreds of requests meets such a stall.
    std::optional<QVariantMap> replyTo(const QString& id) {
        std::optional<QVariantMap> found;
        testsupport::waitUntil(
            [&] {
                for (const auto& f : frames) {
                    if (f.value(QStringLiteral("id")).toString() == id) {
                        found = f.value(QStringLiteral("body")).toMap();
                        return true;
                    }
                }
                return false;
            },
            30000);
        return found;
    }
    // The pushes of what the test did; presence notices (other people coming online or going,
    // with every sign-in of the test's own users) are kept apart in presence().
    QList<QVariantMap> pushes() const { return pushesWhere(false); }
    QList<QVariantMap> presence() const { return pushesWhere(true); }
    QList<QVariantMap> pushesWhere(bool presenceNotices) const {
        QList<QVariantMap> out;
        for (const auto& f : frames) {
            if (f.value(QStringLiteral("route")) != QLatin1String("PushMsg")) continue;
            const QVariantMap body = f.value(QStringLiteral("body")).toMap();
            if ((body.value(QStringLiteral("type")) == QLatin1String("notify_user_status_changed")) == presenceNotices)
                out.append(body);
        }
        return out;
    }
    bool waitForPushes(int count) {
        return testsupport::waitUntil([&] { return pushes().size() >= count; }, 5000);
    }

    QList<QVariantMap> frames;
    int pongs = 0;

private:
    void take(const QByteArray& json) {
        frames.append(QJsonDocument::fromJson(json).toVariant().toMap());
    }
    QWebSocket socket_;
    int lastId_ = 0;
};

// Logs in over HTTP; the login reply's "data".
inline QVariantMap login(int httpPort, const QString& phone, const QString& password) {
    HttpClient http(httpPort);
    return http
        .post(QStringLiteral("login_safe"),
              QVariantMap{{QStringLiteral("username"), scrambled(phone)},
                          {QStringLiteral("password"), sha1(password)},
                          {QStringLiteral("device_token"), QString()},
                          {QStringLiteral("device_type"), 2},
                          {QStringLiteral("sockettype"), QStringLiteral("ws")}})
        .json()
        .value(QStringLiteral("data"))
        .toMap();
}

// A demo user (phone 138000000nn, password 123456) logged in, with a link that has connected.
struct SignedInUser {
    std::unique_ptr<LinkClient> link = std::make_unique<LinkClient>();
    QString uid;
    QString token;

    // The contents of the pushes of that type the link was told so far.
    QList<QVariantMap> pushed(const QString& type) const {
        QList<QVariantMap> out;
        for (const QVariantMap& p : link->pushes())
            if (p.value(QStringLiteral("type")) == type) out << p.value(QStringLiteral("content")).toMap();
        return out;
    }
};

inline SignedInUser signInDemoUser(int httpPort, int wsPort, int n) {
    SignedInUser u;
    const QVariantMap data =
        login(httpPort, QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0')), QStringLiteral("123456"));
    u.uid = data.value(QStringLiteral("uid")).toString();
    u.token = data.value(QStringLiteral("access_token")).toString();
    // A link that did not open or connect leaves the user without a uid, so that the test's
    // first request fails visibly.
    const bool connected = u.link->open(wsPort) &&
                           u.link
                                   ->request(QStringLiteral("connector.entryHandler.connect"),
                                             {{QStringLiteral("token"), u.token}, {QStringLiteral("uid"), u.uid},
                                              {QStringLiteral("my_uid"), u.uid}})
                                   .value_or(QVariantMap())
                                   .value(QStringLiteral("code"))
                                   .toInt() == 200;
    if (!connected) u.uid.clear();
    return u;
}

}  // namespace servertest
