#include "HttpListener.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <algorithm>
#include <climits>

#include "PeerCap.h"

namespace pserver {

namespace {

// After refusing input that is still arriving, how long it is read and dropped before the
// connection closes, so that the peer reads the refusal rather than a reset.
constexpr int kRefusalDrainMs = 1000;
constexpr int kRefusalQuietMs = 100;
constexpr qint64 kHttpReadSlice = 256 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

struct HttpListener::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    int busyTicket = 0;  // the request being answered; later ones wait in the buffer
    bool closeAfter = false;
    bool discard = false;                  // refused: what comes is dropped until the close
    std::optional<HttpRequest> pending;    // head read, body arriving
    qint64 bodyLength = 0;
    bool closeAfterPending = false;        // the pending request asked to close after it
    QElapsedTimer heard;                   // since the last bytes came
    QElapsedTimer headStarted;             // since the current head began; invalid between
    QElapsedTimer bodyStarted;             // since the pending body's head was read
    QHostAddress peer;
};

HttpListener::HttpListener(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &HttpListener::accept);
}

HttpListener::~HttpListener() {
    QList<QPointer<QTcpSocket>> sockets;
    for (const auto& [s, c] : connections_) sockets.append(c->socket);
    for (const auto& s : sockets) {
        if (s) s->abort();
    }
}

bool HttpListener::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 HttpListener::port() const { return server_->serverPort(); }

void HttpListener::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        c->peer = socket->peerAddress();
        if (refusedOverPeerCap(connections_, socket, c->peer, limits_.maxPerPeer)) continue;
        // What one turn of the event loop takes in from a connection is bounded, so that a
        // large upload is read in slices between everyone else's requests, and the rest waits
        // in the system's buffers.
        socket->setReadBufferSize(kHttpReadSlice);
        c->heard.start();
        c->headStarted.start();  // a new connection owes its first head at once
        Connection* raw = c.get();
        connections_[socket] = std::move(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readable(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { gone(socket); });
    }
}

void HttpListener::gone(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    std::unique_ptr<Connection> keep = std::move(it->second);
    connections_.erase(it);
    socket->deleteLater();
}

void HttpListener::setLimits(Limits limits) {
    limits_ = std::move(limits);
    const int shortest = std::min({limits_.headerTimeoutMs > 0 ? limits_.headerTimeoutMs : INT_MAX,
                                   limits_.idleMs > 0 ? limits_.idleMs : INT_MAX,
                                   limits_.bodyDeadlineMs > 0 ? limits_.bodyDeadlineMs : INT_MAX});
    if (shortest == INT_MAX) {
        delete watch_;
        watch_ = nullptr;
        return;
    }
    if (!watch_) {
        watch_ = new QTimer(this);
        connect(watch_, &QTimer::timeout, this, &HttpListener::watch);
    }
    watch_->start(std::clamp(shortest / 4, 5, 1000));
}

void HttpListener::watch() {
    QList<QPointer<QTcpSocket>> late, silent;
    for (const auto& [s, c] : connections_) {
        if (c->busyTicket != 0 || c->closeAfter || c->discard) continue;
        if (c->pending) {
            // A body fed slowly is cut at its deadline however often bytes come.
            const qint64 deadline =
                limits_.bodyDeadlineMs > 0
                    ? limits_.bodyDeadlineMs + c->bodyLength * 1000 / std::max<qint64>(1, limits_.minBytesPerSecond)
                    : -1;
            if ((limits_.idleMs > 0 && c->heard.elapsed() > limits_.idleMs) ||
                (deadline >= 0 && c->bodyStarted.elapsed() > deadline))
                silent.append(c->socket);
        } else if (c->headStarted.isValid()) {
            if (limits_.headerTimeoutMs > 0 && c->headStarted.elapsed() > limits_.headerTimeoutMs)
                late.append(c->socket);
        } else if (limits_.idleMs > 0 && c->heard.elapsed() > limits_.idleMs) {
            silent.append(c->socket);
        }
    }
    for (const auto& s : late) {
        if (s && connections_.count(s.data())) badRequest(connections_[s.data()].get(), 408);
    }
    for (const auto& s : silent) {
        if (s) s->abort();
    }
}

void HttpListener::badRequest(Connection* c, int status) {
    c->closeAfter = true;
    c->buffer.clear();
    c->pending.reset();
    const bool stillSending = status == 413 || status == 431 || status == 503;
    if (stillSending) c->discard = true;
    send(c, {status, reasonPhrase(status), "text/plain"});
}

void HttpListener::refuse(Connection* c, const HttpResponse& response) {
    c->closeAfter = true;
    c->buffer.clear();
    c->pending.reset();
    c->discard = true;
    send(c, response);
}

void HttpListener::readable(Connection* c) {
    QPointer<QTcpSocket> socket = c->socket;
    if (!socket) return;
    c->heard.start();
    if (c->discard) {
        socket->readAll();
        return;
    }
    // While a request is being answered the next waits in the socket's bounded buffer, not in
    // ours: a peer cannot pile up requests behind a held one.
    if (c->busyTicket != 0) return;
    c->buffer.append(socket->readAll());
    while (socket && connections_.count(socket.data()) && c->busyTicket == 0 && !c->closeAfter) {
        if (c->pending) {
            if (!takeBody(c)) return;
            dispatch(c);
            continue;
        }
        if (c->buffer.isEmpty()) return;
        if (!c->headStarted.isValid()) c->headStarted.start();
        const qsizetype end = c->buffer.indexOf("\r\n\r\n");
        // However the head arrives, in one piece or many, past the cap it is refused.
        if ((end < 0 && c->buffer.size() > kMaxHeaderBytes) || end > kMaxHeaderBytes)
            return badRequest(c, 431);
        if (end < 0) return;
        const QList<QByteArray> lines = c->buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
            return badRequest(c, 400);
        }
        HttpRequest request;
        request.method = requestLine[0];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
        }
        if (request.headers.contains("transfer-encoding")) return badRequest(c, 501);
        bool lengthOk = true;
        const QByteArray lengthText = request.headers.value("content-length", "0");
        const qint64 length = lengthText.toLongLong(&lengthOk);
        if (!lengthOk || length < 0) return badRequest(c, 400);
        const QUrl url = QUrl::fromEncoded(requestLine[1]);
        request.path = url.path().mid(1);
        request.query = url.query(QUrl::FullyEncoded).toUtf8();
        // Refused from its head, before a byte of the body is kept.
        const qint64 bound = limits_.maxBody ? limits_.maxBody(request) : kMaxBody;
        if (length > std::min(bound, kMaxBody)) return badRequest(c, 413);
        c->buffer.remove(0, end + 4);
        c->closeAfterPending = request.header("connection").toLower() == "close" ||
                               requestLine[2] == "HTTP/1.0";
        c->headStarted.invalidate();
        const bool spooled = limits_.spoolFrom > 0 && length >= limits_.spoolFrom;
        if (limits_.admit) {
            if (const auto refusal = limits_.admit(request, length, spooled)) return refuse(c, *refusal);
        }
        const qint64 pendingBound = spooled ? limits_.maxPendingDisk : limits_.maxPendingMemory;
        if (pendingBound > 0 && pendingBytes(spooled) + length > pendingBound) return badRequest(c, 503);
        c->bodyStarted.start();
        if (spooled) {
            // A large body goes to a file as it arrives, not into memory.
            QDir().mkpath(limits_.spoolDir);
            request.spool = std::make_shared<QTemporaryFile>(
                QDir(limits_.spoolDir).filePath(QStringLiteral("body-XXXXXX")));
            if (!request.spool->open()) return badRequest(c, 500);
        }
        c->bodyLength = length;
        c->pending = std::move(request);
    }
}

qint64 HttpListener::pendingBytes(bool spooled) const {
    qint64 sum = 0;
    for (const auto& [s, c] : connections_) {
        if (c->pending && bool(c->pending->spool) == spooled) sum += c->bodyLength;
    }
    return sum;
}

bool HttpListener::takeBody(Connection* c) {
    HttpRequest& request = *c->pending;
    const qint64 have = request.spool ? request.spool->size() : request.body.size();
    const qsizetype take = qsizetype(std::min<qint64>(c->bodyLength - have, c->buffer.size()));
    if (take > 0) {
        if (request.spool) {
            if (request.spool->write(c->buffer.constData(), take) != take) {
                badRequest(c, 500);
                return false;
            }
        } else {
            request.body.append(c->buffer.constData(), take);
        }
        c->buffer.remove(0, take);
    }
    return have + take == c->bodyLength;
}

void HttpListener::dispatch(Connection* c) {
    QPointer<QTcpSocket> socket = c->socket;
    HttpRequest request = std::move(*c->pending);
    c->pending.reset();
    c->closeAfter = c->closeAfterPending;
    if (request.spool) {
        // Read in place from the file: the body never sits whole in the heap.
        request.spool->flush();
        const qint64 size = request.spool->size();
        uchar* mapped = size > 0 ? request.spool->map(0, size) : nullptr;
        if (size > 0 && !mapped) return badRequest(c, 500);
        request.body = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
    }
    request.ticket = nextTicket_++;
    request.peer = c->peer.toString();
    c->busyTicket = request.ticket;
    std::optional<HttpResponse> response;
    if (handler_) {
        response = handler_(request);
    } else {
        response = HttpResponse{404, "not found", "text/plain"};
    }
    if (!socket || !connections_.count(socket.data())) return;
    if (response) send(c, *response);
}

void HttpListener::send(Connection* c, const HttpResponse& response) {
    c->busyTicket = 0;
    if (!c->socket || c->socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray extra;
    for (const auto& [name, value] : response.headers) extra += "\r\n" + name + ": " + value;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType + extra +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      (c->closeAfter ? "\r\nConnection: close" : "\r\nConnection: keep-alive") +
                      "\r\n\r\n";
    c->socket->write(head + response.body);
    if (c->closeAfter) {
        if (c->discard) {
            // The peer may still be sending what was refused: it is read and dropped for a
            // moment, so that the refusal reaches it before the connection ends.
            // It ends once the peer has been quiet for a moment, or at the latest after the
            // drain time.
            QPointer<QTcpSocket> socket = c->socket;
            auto* drain = new QTimer(c->socket);
            auto started = std::make_shared<QElapsedTimer>();
            started->start();
            connect(drain, &QTimer::timeout, this, [this, socket, drain, started] {
                const auto it = socket ? connections_.find(socket.data()) : connections_.end();
                if (it == connections_.end()) return drain->stop();
                if (it->second->heard.elapsed() > kRefusalQuietMs ||
                    started->elapsed() > kRefusalDrainMs) {
                    drain->stop();
                    socket->disconnectFromHost();
                }
            });
            drain->start(kRefusalQuietMs / 2);
            return;
        }
        c->socket->disconnectFromHost();
        return;
    }
    // A request that waited behind this one may already be in the buffer.
    if (!c->buffer.isEmpty() || c->socket->bytesAvailable() > 0) {
        QPointer<QTcpSocket> socket = c->socket;
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                if (socket && connections_.count(socket.data()))
                    readable(connections_[socket.data()].get());
            },
            Qt::QueuedConnection);
    }
}

bool HttpListener::respond(int ticket, const HttpResponse& response) {
    for (const auto& [s, c] : connections_) {
        if (c->busyTicket == ticket && ticket != 0) {
            send(c.get(), response);
            return true;
        }
    }
    return false;
}

void HttpListener::drop(int ticket) {
    for (const auto& [s, c] : connections_) {
        if (c->busyTicket == ticket && ticket != 0 && c->socket) {
            c->socket->abort();
            return;
        }
    }
}

QList<int> HttpListener::heldTickets() const {
    QList<int> out;
    for (const auto& [s, c] : connections_) {
        if (c->busyTicket != 0) out.append(c->busyTicket);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace pserver
