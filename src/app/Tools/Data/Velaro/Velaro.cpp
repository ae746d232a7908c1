/*
 * Runs one WebSocket link and matches replies to numbered requests. connectToHost replaces the
 * socket and advances generation_; each socket handler carries the number it was made with, so
 * events of a replaced socket fall away. A request registers a callback, an allow flag and a timer
 * under one key, and whichever of reply or time-out comes first settles it. The socket is used on
 * the main thread, while idLock_ guards the request tables and is released before callbacks run.
 * Errors and disconnects meet in scheduleEnd, and onEnded reports the outcome.
 */
#include "Velaro.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include "VelaroFrameCodec.h"
#include "VelaroHooks.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"

Q_LOGGING_CATEGORY(lcPushLink, "pellion.pushlink")

namespace {

int statusOf(QAbstractSocket::SocketState state) {
    switch (state) {
        case QAbstractSocket::ConnectedState:
            return Velaro::Open;
        case QAbstractSocket::ClosingState:
            return Velaro::Closing;
        case QAbstractSocket::UnconnectedState:
            return Velaro::Closed;
        default:
            return Velaro::Connecting;
    }
}

}  // namespace

Velaro::Velaro(VelaroDelegate* delegate, QObject* parent) : QObject(parent), delegate_(delegate) {}

// The socket goes first, so abort() cannot signal into an object being torn down; the timers are
// then stopped and the waiting callbacks dropped uncalled.
Velaro::~Velaro() {
    detachSocket();
    std::lock_guard lock(idLock_);
    for (const auto& timer : std::as_const(timeouts_)) timer->invalidate();
    timeouts_.clear();
    callbacks_.clear();
    allowCallbacks_.clear();
    delegate_ = nullptr;
}

qint64 Velaro::reqId() const {
    std::lock_guard lock(idLock_);
    return reqId_;
}

// --- connecting and closing ---

void Velaro::connectToHost(const QString& host, int port, VelaroCallback callback) {
    Q_ASSERT(platform::isMainThread());
    if (callback) {
        std::lock_guard lock(idLock_);
        // Shares the table with request callbacks but gets no allow flag, so dispatchFrame cannot
        // hand it a reply; onOpened or onEnded takes it. A second connect with a callback replaces
        // a waiting one.
        callbacks_.insert(kConnectCallbackKey, std::move(callback));
    }
    const QUrl url(QStringLiteral("ws://%1:%2").arg(host).arg(port));
    detachSocket();

    // detachSocket has already advanced the number once: with 4 before the call, the new handlers
    // carry 6 while those of the old socket still hold 4.
    const quint64 gen = ++generation_;
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    webSocket_ = socket;
    socketStatus_.store(Connecting);
    connect(socket, &QWebSocket::stateChanged, this, [this, gen](QAbstractSocket::SocketState s) {
        if (gen == generation_.load()) socketStatus_.store(statusOf(s));
    });
    connect(socket, &QWebSocket::connected, this, [this, gen] { onOpened(gen); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, gen](const QString& text) { onMessage(gen, text.toUtf8(), false); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, gen](const QByteArray& data) { onMessage(gen, data, true); });
    connect(socket, &QWebSocket::pong, this, [this, gen](quint64, const QByteArray&) {
        if (gen == generation_.load()) lastPongTime_.store(platform::nowSeconds());
    });
    // A failing or dropped socket reports an error and then (usually) a disconnect; both
    // lead to the one end-of-socket event, decided once both had their chance to arrive.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, gen, socket](QAbstractSocket::SocketError) {
                if (gen != generation_.load()) return;
                // The first error is kept, so a later one cannot hide the cause.
                if (!endError_)
                    endError_ = VelaroError{int(socket->error()), socket->errorString()};
                scheduleEnd(gen);
            });
    connect(socket, &QWebSocket::disconnected, this, [this, gen] {
        if (gen != generation_.load()) return;
        scheduleEnd(gen);
    });
    opened_ = false;
    endScheduled_ = false;
    endError_.reset();
    qCDebug(lcPushLink) << "connecting to" << url.toString();
    socket->open(url);
}

// The new number voids sends and events still queued for the old socket, and cutting its signals
// keeps abort() from reaching the handlers. Deletion is deferred because this may run inside one
// of the socket's own signals, for example when a delegate reconnects from VelaroDidConnect.
void Velaro::detachSocket() {
    ++generation_;
    if (QWebSocket* old = webSocket_.data()) {
        old->disconnect(this);
        // Dropped without a close handshake: the old link simply goes away.
        old->abort();
        old->deleteLater();
    }
    webSocket_.clear();
}

// The callback runs at once with an empty QVariant, before the close handshake starts, so it does
// not say that the link is down. bLogout_ tells onEnded to leave out the disconnected toast.
void Velaro::disconnectWithCallback(VelaroCallback callback) {
    Q_ASSERT(platform::isMainThread());
    bLogout_ = true;
    if (callback) callback(QVariant());
    if (webSocket_) webSocket_->close(QWebSocketProtocol::CloseCodeNormal);
}

void Velaro::onOpened(quint64 gen) {
    if (gen != generation_.load()) return;
    opened_ = true;
    socketStatus_.store(Open);
    if (delegate_) delegate_->VelaroDidConnect(this);
    VelaroCallback callback;
    {
        std::lock_guard lock(idLock_);
        // Taking the callback makes it run at most once per connect, and it runs unlocked so that
        // it may send a request, which locks idLock_ itself.
        callback = callbacks_.take(kConnectCallbackKey);
    }
    if (callback) callback(QVariant(1));
}

// Callers check the generation first, so a stale socket cannot set the flag. onEnded checks again,
// since a reconnect may come while the call is queued.
void Velaro::scheduleEnd(quint64 gen) {
    if (endScheduled_) return;
    endScheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this, gen] { onEnded(gen); }, Qt::QueuedConnection);
}

void Velaro::onEnded(quint64 gen) {
    if (gen != generation_.load()) return;
    QWebSocket* socket = webSocket_.data();
    socketStatus_.store(Closed);
    // A socket that never opened, or that reported a transport error, failed; one that ended
    // by a close handshake (asked for by either side) closed.
    if (endError_ || !opened_) {
        VelaroError error = endError_.value_or(VelaroError{});
        if (!endError_ && socket) error = {int(socket->error()), socket->errorString()};
        qCDebug(lcPushLink) << "link failed:" << error.description;
        VelaroCallback callback;
        {
            std::lock_guard lock(idLock_);
            // Empty if the link had opened, since onOpened took it already; then only the delegate
            // hears of the failure.
            callback = callbacks_.take(kConnectCallbackKey);
        }
        if (callback) callback(QVariant(0));
        if (delegate_) delegate_->VelaroDidDisconnect(this, error);
        bLogout_ = false;
        return;
    }
    // Qt reads a close frame without reason text as no reason at all.
    const bool carriedReason = socket && !socket->closeReason().isNull();
    qCDebug(lcPushLink) << "link closed, code" << (socket ? int(socket->closeCode()) : 0);
    if (delegate_) delegate_->VelaroDidDisconnect(this, std::nullopt);
    const VelaroHooks hooks = VelaroHooks::current();
    hooks.setIsLogoutFailed(carriedReason);
    if (!bLogout_) hooks.notifyCenterWithText(kDisconnectedToast);
    bLogout_ = false;
}

// --- sending ---

void Velaro::requestWithRoute(const QString& route, const QVariantMap& params,
                              VelaroCallback callback) {
    if (!callback) {
        notifyWithRoute(route, params);
        return;
    }
    bool needsRepair = false;
    {
        // Callback, flag and timer are registered under one lock and before the frame goes out, so
        // neither a quick reply nor a time-out finds a half-made entry.
        std::lock_guard lock(idLock_);
        const qint64 id = ++reqId_;
        // With reqId_ at 7 this request gets id 8 and key "8", which must equal what idKey makes
        // of the id in the reply.
        const QString key = QString::number(id);
        callbacks_.insert(key, std::move(callback));
        allowCallbacks_.insert(key, true);
        QPointer<Velaro> self(this);
        timeouts_.insert(
            key, platform::runOnMainAfter(kRequestTimeoutSeconds * 1000, [self, key, route] {
                if (self) self->requestTimeout(key, route.isNull() ? QStringLiteral("") : route);
            }));
        // A dropped frame leaves the entry registered: the request is not sent again here, and its
        // time-out ends it.
        needsRepair = sendMessageWithReqId(id, route, params);
    }
    if (needsRepair) VelaroHooks::current().ensureSocketStatus();
}

// Goes out with id 0 and registers nothing, so no callback or timer waits for an answer.
void Velaro::notifyWithRoute(const QString& route, const QVariantMap& params) {
    bool needsRepair;
    {
        std::lock_guard lock(idLock_);
        needsRepair = sendMessageWithReqId(0, route, params);
    }
    if (needsRepair) VelaroHooks::current().ensureSocketStatus();
}

// Called under idLock. Answers true when the frame was dropped and the session is to repair
// the link (which the caller asks for once the lock is released).
bool Velaro::sendMessageWithReqId(qint64 reqId, const QString& route, const QVariantMap& msg) {
    VelaroMessage message = VelaroFrameCodec::encode(reqId, route, msg);
    if (socketStatus_.load() != Open) {
        qCDebug(lcPushLink) << "link not open, frame dropped:" << route;
        return route != kConnectRoute;
    }
    // The socket belongs to the main thread: a send from elsewhere is handed over to it, and
    // dropped there if the socket was replaced meanwhile.
    const quint64 gen = generation_.load();
    QPointer<Velaro> self(this);
    platform::runOnMainOrNow([self, gen, message = std::move(message)] {
        if (!self || gen != self->generation_.load() || !self->webSocket_) return;
        if (message.binary) {
            self->webSocket_->sendBinaryMessage(message.data);
        } else {
            self->webSocket_->sendTextMessage(QString::fromUtf8(message.data));
        }
    });
    return false;
}

void Velaro::sendPing() {
    // Noted when the ping is asked for, even if no socket is there to send it; lastPongTime_ moves
    // only when the current socket answers.
    lastPingTime_.store(platform::nowSeconds());
    const quint64 gen = generation_.load();
    QPointer<Velaro> self(this);
    platform::runOnMainOrNow([self, gen] {
        if (self && gen == self->generation_.load() && self->webSocket_) self->webSocket_->ping();
    });
}

// --- receiving ---

void Velaro::onMessage(quint64 gen, const QByteArray& data, bool binary) {
    if (gen != generation_.load()) return;
    const auto frame =
        binary ? VelaroFrameCodec::decodeBinary(data) : VelaroFrameCodec::decodeJson(data);
    if (!frame) {
        qCDebug(lcPushLink) << "undecodable message dropped," << data.size() << "bytes";
        return;
    }
    dispatchFrame(*frame);
}

void Velaro::dispatchFrame(const QVariantMap& frame) {
    // A push that also carries an id goes on to the reply lookup below, so one frame can serve
    // both.
    if (frame.value(QStringLiteral("route")).toString() == kPushRoute && delegate_) {
        delegate_->VelaroDidReceiveMessage(this, frame.value(QStringLiteral("body")).toMap());
    }
    const auto idIt = frame.constFind(QStringLiteral("id"));
    if (idIt == frame.constEnd()) return;
    const std::optional<QString> key = VelaroFrameCodec::idKey(idIt.value());
    if (!key) return;
    VelaroCallback callback;
    {
        std::lock_guard lock(idLock_);
        // An unknown key, a repeated reply and one arriving after the time-out all yield false
        // here. After a normal reply the missing flag makes requestTimeout return early, should
        // its task still run.
        const bool allowed = allowCallbacks_.take(*key);
        if (allowed) {
            callback = callbacks_.take(*key);
            if (auto timer = timeouts_.take(*key)) timer->invalidate();
        }
    }
    if (callback) callback(frame.value(QStringLiteral("body")));
}

// The delegate is told only after the lock is released, so it may send the request again at once.
void Velaro::requestTimeout(const QString& key, const QString& route) {
    {
        std::lock_guard lock(idLock_);
        timeouts_.remove(key);
        auto it = allowCallbacks_.find(key);
        if (it == allowCallbacks_.end() || !it.value()) return;
        it.value() = false;
        // The callback is never called now; let go of what it holds.
        callbacks_.remove(key);
    }
    qCDebug(lcPushLink) << "request timed out:" << route;
    if (delegate_) delegate_->VelaroWithTimeout(this, route);
}
