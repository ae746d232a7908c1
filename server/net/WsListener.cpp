#include "WsListener.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QStringDecoder>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <algorithm>
#include <climits>

#include "PeerCap.h"

namespace pserver {

namespace {

constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;
constexpr qint64 kWsReadSlice = 256 * 1024;
const QByteArray kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The codes a peer may put in its close frame (RFC 6455 7.4): the defined ones and those
// registered or left for applications. Anything else is a protocol error, never echoed.
bool isValidCloseCode(quint16 code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

QByteArray closePayload(quint16 code, const QByteArray& reason) {
    QByteArray p(2, '\0');
    qToBigEndian(code, p.data());
    return p + reason.left(123);
}

}  // namespace

struct WsListener::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    int id = -1;  // set when the handshake completes
    bool open = false;
    bool closing = false;  // our close frame went out, or the link failed
    int messageOpcode = -1;
    QByteArray message;
    qint64 skip = 0;         // bytes of a refused frame still to come, dropped unread
    bool discard = false;    // after a protocol error: everything that comes is dropped
    bool admitted = false;
    bool pinged = false;     // an idle ping is out and nothing came since
    QElapsedTimer since;     // from accept
    QElapsedTimer heard;     // from the last bytes that came
    QElapsedTimer partial;   // from the first byte of the message still arriving; invalid when none
    qint64 partialLength = 0;  // its declared length, as far as known
    QHostAddress peer;
};

WsListener::WsListener(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &WsListener::accept);
}

WsListener::~WsListener() {
    // Owners' callbacks may touch members of theirs that are already gone.
    onOpen = nullptr;
    onMessage = nullptr;
    onClosed = nullptr;
    abortAll();
}

bool WsListener::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 WsListener::port() const { return server_->serverPort(); }

void WsListener::stopListening() { server_->close(); }

void WsListener::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto c = std::make_unique<Connection>();
        c->socket = socket;
        c->peer = socket->peerAddress();
        if (refusedOverPeerCap(connections_, socket, c->peer, limits_.maxPerPeer)) continue;
        // A large message is taken in slices, one per turn of the event loop.
        socket->setReadBufferSize(kWsReadSlice);
        c->since.start();
        c->heard.start();
        Connection* raw = c.get();
        connections_[socket] = std::move(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readable(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { gone(raw); });
    }
}

void WsListener::setLimits(const Limits& limits) {
    limits_ = limits;
    const int shortest = std::min({limits.admitTimeoutMs > 0 ? limits.admitTimeoutMs : INT_MAX,
                                   limits.idleMs > 0 ? limits.idleMs : INT_MAX,
                                   limits.idleGraceMs > 0 ? limits.idleGraceMs : INT_MAX,
                                   limits.messageDeadlineMs > 0 ? limits.messageDeadlineMs : INT_MAX});
    if (shortest == INT_MAX) {
        delete watch_;
        watch_ = nullptr;
        return;
    }
    if (!watch_) {
        watch_ = new QTimer(this);
        connect(watch_, &QTimer::timeout, this, &WsListener::watch);
    }
    // A quarter of the shortest time-out: a time-out is late by at most that.
    watch_->start(std::clamp(shortest / 4, 5, 1000));
}

void WsListener::admit(int id) {
    if (Connection* c = find(id)) c->admitted = true;
}

void WsListener::watch() {
    QList<Connection*> late;
    QList<Connection*> idle;
    QList<Connection*> dead;
    QList<Connection*> slow;
    for (const auto& [socket, c] : connections_) {
        if (c->closing || !c->socket) continue;
        if (limits_.messageDeadlineMs > 0 && c->open && c->partial.isValid() &&
            c->partial.elapsed() > limits_.messageDeadlineMs +
                                       c->partialLength * 1000 / std::max<qint64>(1, limits_.minBytesPerSecond)) {
            slow.append(c.get());
            continue;
        }
        if (!c->admitted && limits_.admitTimeoutMs > 0 && c->since.elapsed() > limits_.admitTimeoutMs) {
            late.append(c.get());
        } else if (limits_.idleMs > 0 && c->open) {
            const qint64 silent = c->heard.elapsed();
            if (silent > limits_.idleMs + limits_.idleGraceMs) dead.append(c.get());
            else if (silent > limits_.idleMs && !c->pinged) idle.append(c.get());
        }
    }
    for (Connection* c : late) {
        if (c->open) {
            close(c->id, kClosePolicy, "login timeout");
        } else if (c->socket) {
            c->socket->abort();  // never finished its handshake
        }
    }
    for (Connection* c : slow) {
        // Fed too slowly: what it holds is let go now.
        c->buffer.clear();
        c->message.clear();
        c->partial.invalidate();
        close(c->id, kClosePolicy, "message too slow");
    }
    for (Connection* c : idle) {
        c->pinged = true;
        write(c, frame(Ping, {}));
    }
    for (Connection* c : dead) {
        // It answered neither the traffic nor the ping: no close handshake to wait for.
        c->closing = true;
        write(c, frame(Close, closePayload(kCloseGoingAway, "idle")));
        if (c->socket) c->socket->abort();
    }
}

qint64 WsListener::pendingBytes() const {
    qint64 sum = 0;
    for (const auto& [socket, c] : connections_) sum += c->buffer.size() + c->message.size();
    return sum;
}

WsListener::Connection* WsListener::find(int id) const {
    for (const auto& [socket, c] : connections_) {
        if (c->id == id && c->open) return c.get();
    }
    return nullptr;
}

bool WsListener::isOpen(int id) const {
    const Connection* c = find(id);
    return c && !c->closing && c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
}

QString WsListener::peerAddress(int id) const {
    const Connection* c = find(id);
    return c ? c->peer.toString() : QString();
}

QList<int> WsListener::openConnections() const {
    QList<int> ids;
    for (const auto& [socket, c] : connections_) {
        if (c->open && !c->closing) ids.append(c->id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void WsListener::write(Connection* c, const QByteArray& bytes) {
    if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) c->socket->write(bytes);
}

QByteArray WsListener::frame(quint8 opcode, const QByteArray& payload, bool fin) {
    QByteArray out;
    out.append(char((fin ? 0x80 : 0x00) | (opcode & 0x0F)));
    const quint64 n = quint64(payload.size());
    if (n < 126) {
        out.append(char(n));
    } else if (n <= 0xFFFF) {
        out.append(char(126));
        char len[2];
        qToBigEndian(quint16(n), len);
        out.append(len, 2);
    } else {
        out.append(char(127));
        char len[8];
        qToBigEndian(n, len);
        out.append(len, 8);
    }
    return out + payload;
}

void WsListener::sendText(int id, const QByteArray& utf8) {
    if (Connection* c = find(id)) write(c, frame(Text, utf8));
}

void WsListener::sendBinary(int id, const QByteArray& data) {
    if (Connection* c = find(id)) write(c, frame(Binary, data));
}

void WsListener::sendFragmented(int id, bool binary, const QByteArray& payload, int pieces) {
    Connection* c = find(id);
    if (!c) return;
    pieces = std::max(1, pieces);
    const qsizetype step = std::max<qsizetype>(1, (payload.size() + pieces - 1) / pieces);
    qsizetype at = 0;
    bool first = true;
    do {
        const QByteArray part = payload.mid(at, step);
        at += part.size();
        const bool last = at >= payload.size();
        write(c, frame(first ? (binary ? Binary : Text) : Continuation, part, last));
        first = false;
    } while (at < payload.size());
}

void WsListener::sendRaw(int id, const QByteArray& bytes) {
    if (Connection* c = find(id)) write(c, bytes);
}

void WsListener::close(int id, quint16 code, const QByteArray& reason) {
    Connection* c = find(id);
    if (!c || c->closing) return;
    c->closing = true;
    write(c, frame(Close, closePayload(code, reason)));
    QPointer<QTcpSocket> socket = c->socket;
    QTimer::singleShot(limits_.closeGraceMs, this, [socket] {
        if (socket) socket->abort();
    });
}

void WsListener::abort(int id) {
    if (Connection* c = find(id); c && c->socket) c->socket->abort();
}

void WsListener::abortAll() {
    QList<QPointer<QTcpSocket>> sockets;
    for (const auto& [socket, c] : connections_) sockets.append(c->socket);
    for (const auto& s : sockets) {
        if (s) s->abort();
    }
}

void WsListener::gone(Connection* c) {
    QTcpSocket* socket = c->socket;
    const bool wasOpen = c->open;
    const int id = c->id;
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    std::unique_ptr<Connection> keep = std::move(it->second);
    connections_.erase(it);
    if (socket) socket->deleteLater();
    if (wasOpen && onClosed) onClosed(id);
}

void WsListener::fail(Connection* c, quint16 code) {
    if (c->closing) return;
    c->buffer.clear();
    c->message.clear();
    c->messageOpcode = -1;
    // After a protocol error nothing that follows can be trusted to have frame bounds: all of
    // it is dropped and the link ends at once. A frame refused for its size is skipped as it
    // comes and the peer's close answer awaited, as in close(): cutting the TCP link while the
    // peer still sends would reach it as a reset rather than as "too big".
    if (code != kCloseTooBig) {
        c->discard = true;
        c->closing = true;
        write(c, frame(Close, closePayload(code, {})));
        if (c->socket) c->socket->disconnectFromHost();
        return;
    }
    close(c->id, code);
}

bool WsListener::handshake(Connection* c) {
    const qsizetype end = c->buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (c->buffer.size() > kMaxHandshakeBytes) c->socket->abort();
        return false;
    }
    const QList<QByteArray> lines = c->buffer.left(end).split('\n');
    c->buffer.remove(0, end + 4);
    QByteArray key;
    bool upgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "sec-websocket-key") key = value;
        if (name == "upgrade" && value.toLower() == "websocket") upgrade = true;
    }
    if (lines.isEmpty() || !lines[0].startsWith("GET ") || key.isEmpty() || !upgrade) {
        c->socket->write(
            "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        c->closing = true;
        c->socket->disconnectFromHost();
        return false;
    }
    const QByteArray accept =
        QCryptographicHash::hash(key + kHandshakeGuid, QCryptographicHash::Sha1).toBase64();
    c->socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                     "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                     accept + "\r\n\r\n");
    c->open = true;
    c->id = nextId_++;
    if (onOpen) onOpen(c->id);
    return true;
}

void WsListener::readable(Connection* c) {
    QPointer<QTcpSocket> socket = c->socket;
    if (!socket) return;
    c->heard.start();
    c->pinged = false;
    if (c->discard) {
        socket->readAll();
        return;
    }
    QByteArray incoming = socket->readAll();
    if (c->skip > 0) {
        const qint64 dropped = std::min<qint64>(c->skip, incoming.size());
        c->skip -= dropped;
        incoming.remove(0, dropped);
    }
    c->buffer.append(incoming);
    if (!c->open) {
        if (!handshake(c)) return;
        if (!socket) return;
    }
    // The deadline of what is unfinished runs from its first byte; a message in fragments
    // counts as one.
    const auto settle = qScopeGuard([this, c, socket] {
        if (!socket || !connections_.count(socket.data())) return;
        if (c->buffer.isEmpty() && c->messageOpcode < 0) {
            c->partial.invalidate();
            c->partialLength = 0;
        } else if (!c->partial.isValid()) {
            c->partial.start();
        }
    });
    if (!c->buffer.isEmpty() && !c->partial.isValid()) c->partial.start();
    while (socket && connections_.count(socket.data()) && c->buffer.size() >= 2) {
        const auto* b = reinterpret_cast<const uchar*>(c->buffer.constData());
        const bool fin = b[0] & 0x80;
        const quint8 opcode = b[0] & 0x0F;
        const bool masked = b[1] & 0x80;
        quint64 length = b[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (c->buffer.size() < 4) return;
            length = qFromBigEndian<quint16>(b + 2);
            at = 4;
        } else if (length == 127) {
            if (c->buffer.size() < 10) return;
            length = qFromBigEndian<quint64>(b + 2);
            at = 10;
        }
        if (b[0] & 0x70) return fail(c, kCloseProtocolError);  // no extension was agreed
        if (!masked) return fail(c, kCloseProtocolError);      // client frames must be masked
        const qint64 bound = c->admitted ? limits_.maxMessageAdmitted : limits_.maxMessage;
        if ((opcode & 0x08) == 0 && length > quint64(bound)) {
            // Refused from its header, before its body is read: the body is dropped as it
            // comes, and the link closes with "too big" once the peer answers the close.
            c->skip = qint64(at) + 4 + qint64(length) - c->buffer.size();
            c->buffer.clear();
            fail(c, kCloseTooBig);
            return;
        }
        if (length > quint64(kMaxMessageSize)) return fail(c, kCloseTooBig);
        const qsizetype total = at + 4 + qsizetype(length);
        if (c->buffer.size() < total) {
            c->partialLength = c->message.size() + qint64(length);
            // A large frame is held only while all unfinished messages stay within their bound.
            if (limits_.maxPendingMemory > 0 && length > quint64(kWsReadSlice) &&
                pendingBytes() - c->buffer.size() + total > limits_.maxPendingMemory) {
                c->skip = qint64(total) - c->buffer.size();
                c->buffer.clear();
                c->message.clear();
                c->partial.invalidate();
                close(c->id, kCloseTryLater, "server busy");
                return;
            }
            return;
        }
        const QByteArray mask = c->buffer.mid(at, 4);
        QByteArray payload = c->buffer.mid(at + 4, qsizetype(length));
        for (qsizetype i = 0; i < payload.size(); ++i) payload[i] = char(payload[i] ^ mask[i % 4]);
        c->buffer.remove(0, total);
        handleFrame(c, opcode, fin, std::move(payload));
        if (!socket || !connections_.count(socket.data())) return;
        if (c->messageOpcode < 0) c->partial.invalidate();  // a whole message came
    }
}

void WsListener::handleFrame(Connection* c, quint8 opcode, bool fin, QByteArray payload) {
    switch (opcode) {
        case Close: {
            if (!c->closing) {
                c->closing = true;
                // Echo the peer's code, as the handshake asks, when it is one a peer may send;
                // a broken close frame is answered as the protocol error it is.
                QByteArray answer = payload.left(2);
                if (payload.size() == 1 || payload.size() > 125) {
                    answer = closePayload(kCloseProtocolError, {});
                } else if (payload.size() >= 2) {
                    const quint16 code = qFromBigEndian<quint16>(payload.constData());
                    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    (void)QString(utf8.decode(payload.mid(2)));
                    if (!isValidCloseCode(code)) answer = closePayload(kCloseProtocolError, {});
                    else if (utf8.hasError()) answer = closePayload(kCloseInvalidData, {});
                }
                write(c, frame(Close, answer));
            }
            if (c->socket) c->socket->disconnectFromHost();
            return;
        }
        case Ping:
            if (payload.size() > 125 || !fin) return fail(c, kCloseProtocolError);
            if (!c->closing) write(c, frame(Pong, payload));
            return;
        case Pong:
            return;
        case Text:
        case Binary:
            if (c->messageOpcode >= 0) return fail(c, kCloseProtocolError);
            c->messageOpcode = opcode;
            c->message = std::move(payload);
            break;
        case Continuation:
            if (c->messageOpcode < 0) return fail(c, kCloseProtocolError);
            if (c->message.size() + payload.size() >
                (c->admitted ? limits_.maxMessageAdmitted : limits_.maxMessage))
                return fail(c, kCloseTooBig);
            c->message.append(payload);
            break;
        default:
            return fail(c, kCloseProtocolError);
    }
    if (!fin || c->closing) return;
    const bool binary = c->messageOpcode == Binary;
    const QByteArray message = std::move(c->message);
    c->message.clear();
    c->messageOpcode = -1;
    if (!binary) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(utf8.decode(message));
        if (utf8.hasError()) return fail(c, kCloseInvalidData);
    }
    if (c->closing) return;
    if (onMessage) onMessage(c->id, message, binary);
}

}  // namespace pserver
