// The network library's entry point: HTTP over Qt's network access manager, websockets over
// Qt WebSockets, host look-ups, literal addresses, and the system's network state.
#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkInformation>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWebSockets/QWebSocket>

#include "net/NetModule.h"

namespace platform {

namespace {

// Puts Qt's requests, replies and sockets behind backend interfaces and hands them out through one
// table of functions. A request runs from its plain data through qtRequest to QtAccess::send,
// which returns a QtReply; a socket comes from makeSocket and is then opened. Both report through
// the Events callbacks given at creation, and a callback left unset is skipped. The connected
// lambdas hold a bare `this`, so a wrapper cuts its connections before it goes. networkState reads
// the backend that watchNetwork loads, so watchNetwork comes first.
QNetworkRequest qtRequest(const NetRequestData& data) {
    QNetworkRequest request(data.url);
    for (const auto& [name, value] : data.rawHeaders) request.setRawHeader(name, value);
    // Qt counts this as time without any data moving, not as a limit on the whole transfer. Zero
    // or less leaves the request without a timeout.
    if (data.transferTimeoutMs > 0) request.setTransferTimeout(data.transferTimeoutMs);
    // The certificate is then checked against this name instead of the URL's host, as is needed
    // when the URL holds a bare address.
    if (!data.peerVerifyName.isEmpty()) request.setPeerVerifyName(data.peerVerifyName);
    if (data.bypassCache) {
        // Reading and storing are separate switches: this one keeps a cached answer from being
        // used, the next keeps the new answer from being stored.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    // Without this Qt follows redirects by its own policy; with it the 3xx answer itself ends the
    // request, and redirectionTarget() tells where it points.
    if (data.manualRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

class QtReply final : public NetReplyBackend {
public:
    QtReply(QNetworkReply* reply, Events events) : reply_(reply), events_(std::move(events)) {
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            // The program may drop the reply as it hears the end, and this with it.
            if (const auto finished = events_.finished) finished();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] {
            if (events_.readyRead) events_.readyRead();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
            if (events_.metaDataChanged) events_.metaDataChanged();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 done, qint64 total) {
            if (events_.downloadProgress) events_.downloadProgress(done, total);
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64 done, qint64 total) {
            if (events_.uploadProgress) events_.uploadProgress(done, total);
        });
    }
    // Disconnecting comes before abort(), because abort() emits finished at once and would call
    // back into an object being destroyed.
    ~QtReply() override {
        if (!reply_) return;  // its manager went first and took it
        QObject::disconnect(reply_, nullptr, reply_, nullptr);
        // It may be reporting right now: it goes once that is over, aborted if still running.
        if (!reply_->isFinished()) reply_->abort();
        reply_->deleteLater();
    }
    QByteArray readAll() override { return reply_ ? reply_->readAll() : QByteArray(); }
    qint64 bytesAvailable() const override { return reply_ ? reply_->bytesAvailable() : 0; }
    void abort() override {
        if (reply_) reply_->abort();
    }
    // A reply that has gone counts as finished, with error() giving a cancelled operation, so a
    // caller waiting for the end does not wait forever.
    bool isFinished() const override { return !reply_ || reply_->isFinished(); }
    bool isOpen() const override { return reply_ && reply_->isOpen(); }
    int error() const override { return reply_ ? int(reply_->error()) : int(QNetworkReply::OperationCanceledError); }
    QString errorString() const override { return reply_ ? reply_->errorString() : QString(); }
    // Invalid, rather than 0, while no status has arrived or when the request failed before one
    // did.
    QVariant httpStatus() const override {
        return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    }
    QUrl redirectionTarget() const override {
        return reply_ ? reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl() : QUrl();
    }
    QVariant contentLength() const override {
        return reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    }
    QString contentType() const override {
        return reply_ ? reply_->header(QNetworkRequest::ContentTypeHeader).toString() : QString();
    }

private:
    // Clears itself when the manager deletes the reply, which is why each accessor has an answer
    // for null.
    QPointer<QNetworkReply> reply_;
    Events events_;
};

class QtAccess final : public NetAccessBackend {
public:
    // The method is compared as written, in capitals. GET drops the body; anything but GET and
    // POST, such as PUT or HEAD, goes out as a custom request with it. Connecting after the
    // request has started loses nothing, as Qt reports from the event loop.
    std::unique_ptr<NetReplyBackend> send(const QByteArray& method, const NetRequestData& request,
                                          const QByteArray& body, NetReplyBackend::Events events) override {
        const QNetworkRequest asked = qtRequest(request);
        QNetworkReply* reply = method == "GET"    ? manager_.get(asked)
                               : method == "POST" ? manager_.post(asked, body)
                                                  : manager_.sendCustomRequest(asked, method, body);
        return std::make_unique<QtReply>(reply, std::move(events));
    }

private:
    // Owns the replies it makes: destroying this object ends them, and a QtReply still held then
    // finds its pointer null.
    QNetworkAccessManager manager_;
};

NetLinkState linkState(QAbstractSocket::SocketState state) {
    switch (state) {
        case QAbstractSocket::UnconnectedState:
            return NetLinkState::Unconnected;
        case QAbstractSocket::ConnectedState:
            return NetLinkState::Connected;
        case QAbstractSocket::ClosingState:
            return NetLinkState::Closing;
        // Looking up the host and connecting both land here, so the caller sees one state for the
        // whole way up.
        default:
            return NetLinkState::Connecting;
    }
}

class QtSocket final : public NetSocketBackend {
public:
    QtSocket(quint64 maxIncomingBytes, Events events)
        : socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)), events_(std::move(events)) {
        // A message may not be larger than the program takes in: beyond it the socket closes the
        // link itself rather than gather it.
        socket_->setMaxAllowedIncomingFrameSize(maxIncomingBytes);
        // The frame limit alone would not do, as a message may come in several frames: with a
        // limit of 1000, two frames of 600 each pass, but their message of 1200 does not.
        socket_->setMaxAllowedIncomingMessageSize(maxIncomingBytes);
        QWebSocket* s = socket_;
        QObject::connect(s, &QWebSocket::stateChanged, s, [this](QAbstractSocket::SocketState state) {
            if (events_.stateChanged) events_.stateChanged(linkState(state));
        });
        QObject::connect(s, &QWebSocket::connected, s, [this] {
            if (events_.connected) events_.connected();
        });
        QObject::connect(s, &QWebSocket::disconnected, s, [this] {
            if (events_.disconnected) events_.disconnected();
        });
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& text) {
            if (events_.textMessage) events_.textMessage(text);
        });
        QObject::connect(s, &QWebSocket::binaryMessageReceived, s, [this](const QByteArray& data) {
            if (events_.binaryMessage) events_.binaryMessage(data);
        });
        QObject::connect(s, &QWebSocket::pong, s, [this](quint64, const QByteArray&) {
            if (events_.pong) events_.pong();
        });
        // Passes no code along; the callback reads error() and errorString() for the cause.
        QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), s,
                         [this](QAbstractSocket::SocketError) {
                             if (events_.error) events_.error();
                         });
    }
    ~QtSocket() override {
        abort();
        // It may be reporting right now: it goes once that is over.
        socket_->deleteLater();
    }
    void open(const QUrl& url) override { socket_->open(url); }
    void close(int closeCode) override { socket_->close(QWebSocketProtocol::CloseCode(closeCode)); }
    // Cutting the connections first means no disconnected or stateChanged callback follows, unlike
    // after close(). They are not made again, so this object stays silent from here on.
    void abort() override {
        QObject::disconnect(socket_, nullptr, socket_, nullptr);
        socket_->abort();
    }
    void sendTextMessage(const QString& text) override { socket_->sendTextMessage(text); }
    void sendBinaryMessage(const QByteArray& data) override { socket_->sendBinaryMessage(data); }
    void ping() override { socket_->ping(); }
    int error() const override { return int(socket_->error()); }
    QString errorString() const override { return socket_->errorString(); }
    int closeCode() const override { return int(socket_->closeCode()); }
    QString closeReason() const override { return socket_->closeReason(); }

private:
    // Has no parent and is never null; the destructor's deleteLater() is what frees it.
    QWebSocket* socket_;
    Events events_;
};

std::unique_ptr<NetAccessBackend> makeAccess() { return std::make_unique<QtAccess>(); }

std::unique_ptr<NetSocketBackend> makeSocket(quint64 maxIncomingBytes, NetSocketBackend::Events events) {
    return std::make_unique<QtSocket>(maxIncomingBytes, std::move(events));
}

// The answer arrives later, in the thread of `context`, and is dropped if `context` is destroyed
// first. A failed look-up calls `done` with an empty list.
void lookupHost(const QString& name, QObject* context, std::function<void(const QStringList&)> done) {
    QHostInfo::lookupHost(name, context, [done = std::move(done)](const QHostInfo& info) {
        QStringList addresses;
        if (info.error() == QHostInfo::NoError)
            for (const QHostAddress& a : info.addresses()) addresses.append(a.toString());
        done(addresses);
    });
}

bool isLocalNetworkAddress(const QHostAddress& a) {
    if (a.isNull()) return true;
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);  // also unwraps ::ffff:a.b.c.d
    if (v4) {
        return (ip >> 24) == 127 || (ip >> 24) == 10 || (ip >> 24) == 0 || (ip >> 20) == (172u << 4 | 1) ||
               (ip >> 16) == (192u << 8 | 168) || (ip >> 16) == (169u << 8 | 254) ||
               (ip >> 22) == (100u << 2 | 1) /* 100.64/10 */;
    }
    return a.isLoopback() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast() ||
           a == QHostAddress::AnyIPv6;
}

NetHostKind hostKind(const QString& host) {
    const QHostAddress literal(host);
    if (literal.isNull()) return NetHostKind::Name;
    return isLocalNetworkAddress(literal) ? NetHostKind::LocalAddress : NetHostKind::OutsideAddress;
}

// False means the system offers no backend, and `changed` is then never called. The connections
// end with `context`; each further call adds another pair.
bool watchNetwork(QObject* context, std::function<void()> changed) {
    if (!QNetworkInformation::loadDefaultBackend() || !QNetworkInformation::instance()) return false;
    auto* info = QNetworkInformation::instance();
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, context, [changed] { changed(); });
    // One switch of network may fire both signals, so `changed` can run twice; it carries no
    // state, which is read through networkState().
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, context, [changed] { changed(); });
    return true;
}

// Gives -1 while no backend is loaded, 0 when disconnected, 2 on cellular and 1 for the rest, an
// unknown medium or reachability included.
int networkState() {
    auto* info = QNetworkInformation::instance();
    if (!info) return -1;
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return 0;
    return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? 2 : 1;
}

// Filled by position, so the order must match the fields of NetModule.
const NetModule netModuleTable = {makeAccess, makeSocket, lookupHost, hostKind, watchNetwork, networkState};

}  // namespace

}  // namespace platform

// C linkage keeps the symbol's name unmangled, so it can be found by that name in the loaded
// library. The table is static: the caller must not free it, nor use it after unloading the
// library.
extern "C" Q_DECL_EXPORT const platform::NetModule* pellion_net_module() { return &platform::netModuleTable; }
