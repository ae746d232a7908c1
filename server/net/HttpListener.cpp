#include "HttpListener.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace pserver {

namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 413: return "Payload Too Large";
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

void HttpListener::badRequest(Connection* c, int status) {
    c->closeAfter = true;
    c->buffer.clear();
    send(c, {status, reasonPhrase(status), "text/plain"});
}

void HttpListener::readable(Connection* c) {
    QPointer<QTcpSocket> socket = c->socket;
    if (!socket) return;
    c->buffer.append(socket->readAll());
    while (socket && connections_.count(socket.data()) && c->busyTicket == 0 && !c->closeAfter) {
        const qsizetype end = c->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c->buffer.size() > kMaxHeaderBytes) badRequest(c, 413);
            return;
        }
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
        if (length > kMaxBody) return badRequest(c, 413);
        if (c->buffer.size() < end + 4 + length) return;
        request.body = c->buffer.mid(end + 4, qsizetype(length));
        c->buffer.remove(0, end + 4 + qsizetype(length));

        const QUrl url = QUrl::fromEncoded(requestLine[1]);
        request.path = url.path().mid(1);
        request.query = url.query(QUrl::FullyEncoded).toUtf8();
        c->closeAfter = request.header("connection").toLower() == "close" ||
                        requestLine[2] == "HTTP/1.0";
        request.ticket = nextTicket_++;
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
}

void HttpListener::send(Connection* c, const HttpResponse& response) {
    c->busyTicket = 0;
    if (!c->socket || c->socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      (c->closeAfter ? "\r\nConnection: close" : "\r\nConnection: keep-alive") +
                      "\r\n\r\n";
    c->socket->write(head + response.body);
    if (c->closeAfter) {
        c->socket->disconnectFromHost();
        return;
    }
    // A request that waited behind this one may already be in the buffer.
    if (!c->buffer.isEmpty()) {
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
