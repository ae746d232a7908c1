/*
 * Puts a Qt-style face on a network library that is loaded on demand. Requests, replies and
 * websockets hold a backend made by the module and forward calls to it, while the backend's events
 * come back as Qt signals through guarded lambdas. The module is looked up when a request is first
 * sent, a socket constructed or a host name examined. If it cannot be loaded, the backend pointers
 * stay null and each method takes a fallback: requests and links report failure on a later event
 * loop turn, and getters return fixed values.
 */
#include "net/Net.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcNetModule, "pellion.net.module")

namespace platform {

namespace {

// Requests are sent from worker threads too, so the first load may race the main thread's.
constinit LoadedModule<NetModule, NetModuleEntry> loadedNetModule(
    kNetModuleLibraryName, kNetModuleEntryName, lcNetModule,
    "the network library cannot be loaded: nothing goes on the network");

const QString kNoLibrary = QStringLiteral("the network library cannot be loaded");

}  // namespace

const NetModule* netModule() { return loadedNetModule.get(); }

// Asks only whether a load was attempted and starts none itself. True can go with a null
// netModule(), so callers still have to check the pointer.
bool netModuleLoaded() { return loadedNetModule.looked(); }

const NetModule* replaceNetModule(const NetModule* module) { return loadedNetModule.replace(module); }

// --- requests ---

void NetRequest::setRawHeader(const QByteArray& name, const QByteArray& value) {
    // Header names match without regard to case, so a name is held once. Setting "Accept" and then
    // "accept" leaves one entry, spelled "Accept", with the second value.
    for (auto& header : data_.rawHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    data_.rawHeaders.append({name, value});
}

QByteArray NetRequest::rawHeader(const QByteArray& name) const {
    for (const auto& header : data_.rawHeaders)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    // An absent header gives an empty array, so isEmpty() cannot tell it from one set to an empty
    // value.
    return {};
}

NetReply::NetReply() = default;
NetReply::~NetReply() = default;

void NetReply::failWithoutLibrary() {
    // Set at once, so error() already gives 99 while finished() is still queued.
    failed_ = true;
    // Reported on a later turn, as a reply that fails on the network is.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // abort() may have run between the queueing and this turn. It has then set finished_
            // and emitted the signal, and this check keeps finished() from going out twice.
            if (finished_) return;
            finished_ = true;
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

QByteArray NetReply::readAll() { return backend_ ? backend_->readAll() : QByteArray(); }
qint64 NetReply::bytesAvailable() const { return backend_ ? backend_->bytesAvailable() : 0; }
void NetReply::abort() {
    // With a backend, finished() is left to the backend's event. Without one it is emitted here,
    // inside the call, and only if it has not gone out yet.
    if (backend_) {
        backend_->abort();
    } else if (!finished_) {
        finished_ = true;
        Q_EMIT finished();
    }
}
// finished_ counts only without a backend; otherwise the backend's own state is the answer.
bool NetReply::isFinished() const { return backend_ ? backend_->isFinished() : finished_; }
bool NetReply::isOpen() const { return backend_ && backend_->isOpen(); }
int NetReply::error() const { return backend_ ? backend_->error() : (failed_ ? UnknownNetworkError : NoError); }
QString NetReply::errorString() const { return backend_ ? backend_->errorString() : kNoLibrary; }
QVariant NetReply::httpStatus() const { return backend_ ? backend_->httpStatus() : QVariant(); }
QUrl NetReply::redirectionTarget() const { return backend_ ? backend_->redirectionTarget() : QUrl(); }
QVariant NetReply::contentLength() const { return backend_ ? backend_->contentLength() : QVariant(); }
QString NetReply::contentType() const { return backend_ ? backend_->contentType() : QString(); }

NetAccess::NetAccess(QObject* parent) : QObject(parent) {}
NetAccess::~NetAccess() = default;

NetReply* NetAccess::get(const NetRequest& request) { return send("GET", request, {}); }
NetReply* NetAccess::post(const NetRequest& request, const QByteArray& body) { return send("POST", request, body); }

NetReply* NetAccess::send(const QByteArray& method, const NetRequest& request, const QByteArray& body) {
    if (!looked_) {
        // Set before the lookup, so a failed load is remembered too: this object asks for the
        // module once and keeps the outcome, even if the module is replaced later. The flag has no
        // lock, which is why each sending thread needs its own NetAccess.
        looked_ = true;
        if (const NetModule* module = netModule()) backend_ = module->makeAccess();
    }
    // Made without a parent, so the caller must delete it or give it one.
    auto* reply = new NetReply;
    if (!backend_) {
        reply->failWithoutLibrary();
        return reply;
    }
    // The reply's events find it through a guard: the library's reply may report while the
    // program's is being destroyed.
    QPointer<NetReply> self(reply);
    NetReplyBackend::Events events;
    events.finished = [self] {
        if (!self) return;
        self->finished_ = true;
        Q_EMIT self->finished();
    };
    events.readyRead = [self] {
        if (self) Q_EMIT self->readyRead();
    };
    events.metaDataChanged = [self] {
        if (self) Q_EMIT self->metaDataChanged();
    };
    events.downloadProgress = [self](qint64 done, qint64 total) {
        if (self) Q_EMIT self->downloadProgress(done, total);
    };
    events.uploadProgress = [self](qint64 done, qint64 total) {
        if (self) Q_EMIT self->uploadProgress(done, total);
    };
    // The events are complete before this call because an exchange is already running when it is
    // made.
    reply->backend_ = backend_->send(method, request.data(), body, std::move(events));
    return reply;
}

// --- websockets ---

NetWebSocket::NetWebSocket(quint64 maxIncomingBytes, QObject* parent) : QObject(parent) {
    const NetModule* module = netModule();
    // Leaves backend_ null for the socket's whole life; close, abort, sends and pings then do
    // nothing.
    if (!module) {
        noLibrary_ = true;
        return;
    }
    QPointer<NetWebSocket> self(this);
    NetSocketBackend::Events events;
    events.stateChanged = [self](NetLinkState state) {
        if (self) Q_EMIT self->stateChanged(state);
    };
    events.connected = [self] {
        if (self) Q_EMIT self->connected();
    };
    events.disconnected = [self] {
        if (self) Q_EMIT self->disconnected();
    };
    events.textMessage = [self](const QString& text) {
        if (self) Q_EMIT self->textMessageReceived(text);
    };
    events.binaryMessage = [self](const QByteArray& data) {
        if (self) Q_EMIT self->binaryMessageReceived(data);
    };
    events.pong = [self] {
        if (self) Q_EMIT self->pong();
    };
    events.error = [self] {
        if (self) Q_EMIT self->errorOccurred();
    };
    backend_ = module->makeSocket(maxIncomingBytes, std::move(events));
}

NetWebSocket::~NetWebSocket() {
    // Drops the link while the socket's members still exist; by the backend's contract no event
    // follows an abort.
    if (backend_) backend_->abort();
}

void NetWebSocket::open(const QUrl& url) {
    if (backend_) {
        backend_->open(url);
        return;
    }
    // Fails on a later turn, as a link that cannot reach its host does.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The error comes before the disconnect, so a slot on disconnected() can already have
            // seen the failure. Destroying the socket before this turn discards the queued call,
            // and neither signal is sent.
            Q_EMIT errorOccurred();
            Q_EMIT disconnected();
        },
        Qt::QueuedConnection);
}

void NetWebSocket::close(int closeCode) {
    if (backend_) backend_->close(closeCode);
}
void NetWebSocket::abort() {
    if (backend_) backend_->abort();
}
void NetWebSocket::sendTextMessage(const QString& text) {
    if (backend_) backend_->sendTextMessage(text);
}
void NetWebSocket::sendBinaryMessage(const QByteArray& data) {
    if (backend_) backend_->sendBinaryMessage(data);
}
void NetWebSocket::ping() {
    if (backend_) backend_->ping();
}
int NetWebSocket::error() const { return backend_ ? backend_->error() : -1; }
QString NetWebSocket::errorString() const { return backend_ ? backend_->errorString() : kNoLibrary; }
int NetWebSocket::closeCode() const { return backend_ ? backend_->closeCode() : CloseCodeNormal; }
QString NetWebSocket::closeReason() const { return backend_ ? backend_->closeReason() : QString(); }

// --- names and addresses ---

void lookupHost(const QString& name, QObject* context, std::function<void(const QStringList&)> done) {
    if (const NetModule* module = netModule()) {
        // done is moved away here, so the return must follow; the fallback below moves it as well.
        module->lookupHost(name, context, std::move(done));
        return;
    }
    QPointer<QObject> guard(context);
    // Runs on the thread context lives on, through its event loop, and an empty list tells the
    // caller the name was not found.
    QMetaObject::invokeMethod(
        context,
        [guard, done = std::move(done)] {
            if (guard) done({});
        },
        Qt::QueuedConnection);
}

// Calling this can itself load the library. If that fails, even "example.com" comes out as
// LocalAddress rather than Name.
NetHostKind hostKind(const QString& host) {
    const NetModule* module = netModule();
    // Without the library nothing is fetched anyway; a host is then judged the strictest way.
    return module ? module->hostKind(host) : NetHostKind::LocalAddress;
}

}  // namespace platform
