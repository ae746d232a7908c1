#include "Velaro.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/Alive.h"
#include "VelaroCodecQueue.h"
#include "VelaroFrameCodec.h"
#include "VelaroHooks.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Guard.h"
#include "net/Net.h"

Q_LOGGING_CATEGORY(lcPushLink, "pellion.pushlink")

namespace {

int statusOf(platform::NetLinkState state) {
    switch (state) {
        case platform::NetLinkState::Connected:
            return Velaro::Open;
        case platform::NetLinkState::Closing:
            return Velaro::Closing;
        case platform::NetLinkState::Unconnected:
            return Velaro::Closed;
        default:
            return Velaro::Connecting;
    }
}

// Close codes with which a websocket end refuses what the other end sent (a protocol error,
// a kind of data it does not take, text that is not UTF-8, a message over its size limit).
// Our socket closes with them by itself when the server breaks the protocol; such a close is
// a failure of the link, not a close the server chose.
bool isProtocolClose(int code) {
    switch (code) {
        case platform::NetWebSocket::CloseCodeProtocolError:
        case platform::NetWebSocket::CloseCodeDatatypeNotSupported:
        case platform::NetWebSocket::CloseCodeWrongDatatype:
        case platform::NetWebSocket::CloseCodeTooMuchData:
            return true;
        default:
            return false;
    }
}

}  // namespace

Velaro::Velaro(VelaroDelegate* delegate, QObject* parent)
    : QObject(parent),
      delegate_(delegate),
      sendQueue_(VelaroCodecQueue::create()),
      receiveQueue_(VelaroCodecQueue::create()) {}

Velaro::~Velaro() {
    detachSocket();
    std::lock_guard lock(idLock_);
    if (timeoutTimer_) timeoutTimer_->invalidate();
    timeoutTimer_.reset();
    waiting_.clear();
    deadlines_.clear();
    connectCallback_ = nullptr;
    delegate_ = nullptr;
}

qint64 Velaro::reqId() const {
    std::lock_guard lock(idLock_);
    return reqId_;
}

// --- connecting and closing ---

void Velaro::connectToHost(const QString& host, int port, VelaroCallback callback) {
    Q_ASSERT(platform::isMainThread());
    VelaroCallback superseded;
    if (callback) {
        std::lock_guard lock(idLock_);
        superseded = std::exchange(connectCallback_, std::move(callback));
    }
    if (superseded) {
        // The earlier connect's socket is dropped below and never opens: its caller (a login
        // waiting on this step) hears so instead of waiting for good. Queued, so that what it
        // does about it comes after this connect is under way.
        QMetaObject::invokeMethod(
            this, [superseded] { superseded(QVariant(0)); }, Qt::QueuedConnection);
    }
    const QUrl url(QStringLiteral("ws://%1:%2").arg(host).arg(port));
    detachSocket();

    const quint64 gen = ++generation_;
    // A message may not be larger than an inflated one may grow: without this an uncompressed
    // frame would get round the inflate cap, and the socket would gather it all on the main
    // thread. Beyond the limit the socket closes the link itself.
    auto* socket = new platform::NetWebSocket(quint64(kMaxIncomingMessageBytes), this);
    webSocket_ = socket;
    socketStatus_.store(Connecting);
    connect(socket, &platform::NetWebSocket::stateChanged, this, [this, gen](platform::NetLinkState s) {
        if (gen == generation_.load()) socketStatus_.store(statusOf(s));
    });
    connect(socket, &platform::NetWebSocket::connected, this, [this, gen] { onOpened(gen); });
    connect(socket, &platform::NetWebSocket::textMessageReceived, this,
            [this, gen](const QString& text) { onMessage(gen, text, {}); });
    connect(socket, &platform::NetWebSocket::binaryMessageReceived, this,
            [this, gen](const QByteArray& data) { onMessage(gen, {}, data); });
    connect(socket, &platform::NetWebSocket::pong, this, [this, gen] {
        if (gen == generation_.load()) lastPongTime_.store(platform::nowSeconds());
    });
    // A failing or dropped socket reports an error and then (usually) a disconnect; both
    // lead to the one end-of-socket event, decided once both had their chance to arrive.
    connect(socket, &platform::NetWebSocket::errorOccurred, this,
            [this, gen, socket] {
                if (gen != generation_.load()) return;
                if (!endError_)
                    endError_ = VelaroError{int(socket->error()), socket->errorString()};
                scheduleEnd(gen);
            });
    connect(socket, &platform::NetWebSocket::disconnected, this, [this, gen] {
        if (gen != generation_.load()) return;
        scheduleEnd(gen);
    });
    opened_ = false;
    endScheduled_ = false;
    endError_.reset();
    qCDebug(lcPushLink) << "connecting to" << url.toString();
    socket->open(url);
}

void Velaro::detachSocket() {
    ++generation_;
    // Frames of the old socket not yet dispatched go with it.
    arrived_.clear();
    if (platform::NetWebSocket* old = webSocket_.data()) {
        old->disconnect(this);
        // Dropped without a close handshake: the old link simply goes away.
        old->abort();
        old->deleteLater();
    }
    webSocket_.clear();
}

void Velaro::disconnectWithCallback(VelaroCallback callback) {
    Q_ASSERT(platform::isMainThread());
    bLogout_ = true;
    if (callback) callback(QVariant());
    if (!webSocket_) return;
    // Frames sent before the disconnect (a logout notice) are still being coded: the close
    // follows them, so that they go out first.
    if (sendQueue_->pending() == 0) {
        webSocket_->close(platform::NetWebSocket::CloseCodeNormal);
        return;
    }
    const quint64 gen = generation_.load();
    const auto close = platform::guard(this, [this, gen] {
        if (gen == generation_.load() && webSocket_) webSocket_->close(platform::NetWebSocket::CloseCodeNormal);
    });
    sendQueue_->enqueue([close]() -> platform::Task { return close; });
}

void Velaro::onOpened(quint64 gen) {
    if (gen != generation_.load()) return;
    opened_ = true;
    socketStatus_.store(Open);
    if (delegate_) delegate_->VelaroDidConnect(this);
    VelaroCallback callback;
    {
        std::lock_guard lock(idLock_);
        callback = std::exchange(connectCallback_, nullptr);
    }
    if (callback) callback(QVariant(1));
}

void Velaro::scheduleEnd(quint64 gen) {
    if (endScheduled_) return;
    endScheduled_ = true;
    // Messages that arrived before the end are still being decoded: the end is reported
    // after them, as it happened.
    if (receiveQueue_->pending() > 0) {
        const auto end = platform::guard(this, [this, gen] { onEnded(gen); });
        receiveQueue_->enqueue([end]() -> platform::Task { return end; });
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, gen] { onEnded(gen); }, Qt::QueuedConnection);
}

void Velaro::onEnded(quint64 gen) {
    if (gen != generation_.load()) return;
    // The frames that came before the end are heard before it.
    if (!arrived_.empty()) {
        const platform::Alive alive(this);
        dispatchArrived();
        if (!alive || gen != generation_.load()) return;
    }
    platform::NetWebSocket* socket = webSocket_.data();
    socketStatus_.store(Closed);
    // A socket that never opened, that reported a transport error, or that was closed for
    // breaking the protocol, failed; one that ended by a close handshake (asked for by either
    // side) closed.
    const bool protocolClose = socket && isProtocolClose(socket->closeCode());
    if (endError_ || !opened_ || protocolClose) {
        VelaroError error = endError_.value_or(VelaroError{});
        if (!endError_ && protocolClose) {
            error = {int(socket->closeCode()), socket->closeReason()};
        } else if (!endError_ && socket) {
            error = {int(socket->error()), socket->errorString()};
        }
        qCDebug(lcPushLink) << "link failed:" << error.description;
        VelaroCallback callback;
        {
            std::lock_guard lock(idLock_);
            callback = std::exchange(connectCallback_, nullptr);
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
                              VelaroCallback callback, qint64 waitSeconds) {
    if (!callback) {
        notifyWithRoute(route, params);
        return;
    }
    qint64 id;
    {
        std::lock_guard lock(idLock_);
        id = ++reqId_;
        waiting_.insert(id, {std::move(callback), route});
        addDeadlineLocked(id, platform::nowMs() + waitSeconds * 1000);
    }
    if (sendMessageWithReqId(id, route, params)) VelaroHooks::current().ensureSocketStatus();
}

void Velaro::notifyWithRoute(const QString& route, const QVariantMap& params) {
    if (sendMessageWithReqId(0, route, params)) VelaroHooks::current().ensureSocketStatus();
}

// Answers true when the frame was dropped and the session is to repair the link. Frames reach
// the socket on the main thread in the order of sending, and are dropped there if the socket
// was replaced meanwhile. Gzip work runs on the send queue's pool threads, outside idLock; a
// frame sent from the main thread is first written out there, and when it stays below the
// compression threshold it goes in its turn without leaving the main thread: a pool round trip
// would cost a short request far more than its coding does. A frame whose texts alone reach the
// threshold is written out on the pool as well.
bool Velaro::sendMessageWithReqId(qint64 reqId, const QString& route, const QVariantMap& msg) {
    if (socketStatus_.load() != Open) {
        qCDebug(lcPushLink) << "link not open, frame dropped:" << route;
        return route != kConnectRoute;
    }
    const quint64 gen = generation_.load();
    // Made on the calling thread: the tasks are made on the pool and run on the main thread.
    const auto send = platform::guard(this, [this, gen](const VelaroMessage& message) {
        if (gen != generation_.load() || !webSocket_) return;
        if (message.binary) {
            webSocket_->sendBinaryMessage(message.data);
        } else {
            webSocket_->sendTextMessage(QString::fromUtf8(message.data));
        }
    });
    auto sendTask = [send](VelaroMessage message) -> platform::Task {
        return [send, message = std::move(message)] { send(message); };
    };
    if (platform::isMainThread() && !VelaroFrameCodec::surelyCompressed(route, msg)) {
        QByteArray json = VelaroFrameCodec::frameJson(reqId, route, msg);
        if (!VelaroFrameCodec::shouldCompress(json)) {
            sendQueue_->enqueueReady(sendTask({std::move(json), false}));
        } else {
            sendQueue_->enqueue([sendTask, json = std::move(json)] {
                return sendTask({platform::Gzip::compress(json), true});
            });
        }
        return false;
    }
    sendQueue_->enqueue([sendTask, reqId, route, msg] {
        return sendTask(VelaroFrameCodec::encode(reqId, route, msg));
    });
    return false;
}

void Velaro::sendPing() {
    lastPingTime_.store(platform::nowSeconds());
    const quint64 gen = generation_.load();
    platform::runOnMainOrNow(platform::guard(this, [this, gen] {
        if (gen == generation_.load() && webSocket_) webSocket_->ping();
    }));
}

// --- receiving ---

void Velaro::onMessage(quint64 gen, const QString& text, const QByteArray& data) {
    if (gen != generation_.load()) return;
    // The frames reach dispatch in the order they arrived. A binary one is inflated (up to the
    // cap) and parsed on the receive queue's pool threads; a text one needs no inflating and is
    // parsed here, taking its turn behind any binary one still on its way, unless it is so long
    // that parsing it would hold up the screen.
    // Made here: the tasks are made on the pool and run on the main thread.
    const auto dispatch = platform::guard(this, [this, gen](const QVariantMap& frame) {
        if (gen == generation_.load()) takeFrame(frame);
    });
    auto dispatchTask = [dispatch](std::optional<QVariantMap> frame, qsizetype units) -> platform::Task {
        if (!frame) {
            qCDebug(lcPushLink) << "undecodable message dropped," << units << "units";
            return {};
        }
        return [dispatch, frame = std::move(*frame)] { dispatch(frame); };
    };
    if (!text.isNull() && text.size() <= kMainThreadTextUnits) {
        if (platform::Task task = dispatchTask(VelaroFrameCodec::decodeText(text), text.size()))
            receiveQueue_->enqueueReady(std::move(task));
        return;
    }
    receiveQueue_->enqueue([dispatchTask, text, data] {
        return text.isNull() ? dispatchTask(VelaroFrameCodec::decodeBinary(data), data.size())
                             : dispatchTask(VelaroFrameCodec::decodeText(text), text.size());
    });
}

namespace {

// A push that answers no request: one of a run handed on together.
bool isPlainPush(const QVariantMap& frame) {
    return frame.value(QStringLiteral("route")).toString() == Velaro::kPushRoute &&
           !frame.contains(QStringLiteral("id"));
}

}  // namespace

// The socket hands its frames over one signal each, all of one read before the event loop runs
// again. Dispatched together once that pass is over, the pushes among them reach the owner as
// runs, so that their work can be finished once per run rather than once per push. Any other
// frame (a reply) with nothing waiting ahead of it is dispatched at once: it would end a run
// anyway, and a turn of the event loop added to every reply is a good part of a request's
// round trip.
void Velaro::takeFrame(const QVariantMap& frame) {
    if (arrived_.empty() && !isPlainPush(frame)) {
        dispatchFrame(frame);
        return;
    }
    arrived_.push_back(frame);
    if (dispatchQueued_) return;
    dispatchQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { dispatchArrived(); }, Qt::QueuedConnection);
}

void Velaro::dispatchArrived() {
    dispatchQueued_ = false;
    const std::vector<QVariantMap> frames = std::exchange(arrived_, {});
    const quint64 gen = generation_.load();
    const platform::Alive alive(this);
    // Held over a run of pushes; let go before any other frame (a reply's callback must not run
    // inside the owner's gathered work) and at the end.
    std::shared_ptr<void> run;
    bool inRun = false;
    for (const QVariantMap& frame : frames) {
        if (!alive || gen != generation_.load()) return;
        if (!isPlainPush(frame)) {
            inRun = false;
            run.reset();
            if (!alive || gen != generation_.load()) return;
            dispatchFrame(frame);
            continue;
        }
        if (!delegate_) continue;
        if (!inRun) {
            inRun = true;
            run = delegate_->VelaroWillReceiveMessages(this);
        }
        delegate_->VelaroDidReceiveMessage(this, frame.value(QStringLiteral("body")).toMap());
    }
}

void Velaro::dispatchFrame(const QVariantMap& frame) {
    if (frame.value(QStringLiteral("route")).toString() == kPushRoute && delegate_) {
        delegate_->VelaroDidReceiveMessage(this, frame.value(QStringLiteral("body")).toMap());
    }
    const auto idIt = frame.constFind(QStringLiteral("id"));
    if (idIt == frame.constEnd()) return;
    const std::optional<qint64> id = VelaroFrameCodec::requestId(idIt.value());
    if (!id) return;
    VelaroCallback callback;
    {
        std::lock_guard lock(idLock_);
        const auto it = waiting_.find(*id);
        if (it == waiting_.end()) return;  // not ours, answered before, or given up
        callback = std::move(it->callback);
        waiting_.erase(it);
        dropAnsweredLocked();
    }
    if (callback) callback(frame.value(QStringLiteral("body")));
}

// --- time-outs ---

void Velaro::addDeadlineLocked(qint64 id, qint64 dueMs) {
    // Deadlines come in order unless the clock was set back: then the entry goes in its place.
    if (deadlines_.empty() || deadlines_.back().first <= dueMs) {
        deadlines_.emplace_back(dueMs, id);
    } else {
        const auto at = std::upper_bound(deadlines_.begin(), deadlines_.end(), dueMs,
                                         [](qint64 due, const auto& entry) { return due < entry.first; });
        deadlines_.emplace(at, dueMs, id);
    }
    if (!timeoutTimer_ || dueMs < timeoutDueMs_) armTimeoutLocked(dueMs);
}

void Velaro::armTimeoutLocked(qint64 dueMs) {
    if (timeoutTimer_) timeoutTimer_->invalidate();
    timeoutDueMs_ = dueMs;
    timeoutTimer_ = platform::runOnMainAfter(std::max<qint64>(dueMs - platform::nowMs(), 0), platform::guard(this, [this] {
        expireRequests();
    }));
}

void Velaro::dropAnsweredLocked() {
    while (!deadlines_.empty() && !waiting_.contains(deadlines_.front().second)) deadlines_.pop_front();
}

void Velaro::expireRequests() {
    QStringList routes;
    // The callbacks are never called now; what they hold is let go outside the lock.
    std::vector<VelaroCallback> dropped;
    {
        std::lock_guard lock(idLock_);
        const qint64 now = platform::nowMs();
        while (!deadlines_.empty() && deadlines_.front().first <= now) {
            const qint64 id = deadlines_.front().second;
            deadlines_.pop_front();
            const auto it = waiting_.find(id);
            if (it == waiting_.end()) continue;
            routes.append(it->route.isNull() ? QStringLiteral("") : it->route);
            dropped.push_back(std::move(it->callback));
            waiting_.erase(it);
        }
        dropAnsweredLocked();
        // The timer that fired is spent (or fired early); the next one is armed for what is left.
        if (timeoutTimer_) timeoutTimer_->invalidate();
        timeoutTimer_.reset();
        if (!deadlines_.empty()) armTimeoutLocked(deadlines_.front().first);
    }
    dropped.clear();
    const platform::Alive alive(this);
    for (const QString& route : std::as_const(routes)) {
        if (!alive) return;  // a delegate let the client go
        qCDebug(lcPushLink) << "request timed out:" << route;
        if (delegate_) delegate_->VelaroWithTimeout(this, route);
    }
}
