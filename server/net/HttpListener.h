#pragma once
// A small HTTP/1.1 listener on 127.0.0.1 on plain TCP: one request at a time per connection,
// bodies by Content-Length, keep-alive. A handler may answer at once or hold the request and
// answer it later by its ticket (or never, for a client's time-out). Heads are bounded and
// timed, a body is refused from its head when over its bound and kept in a file as it arrives
// when large (setLimits).
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTemporaryFile;
class QTimer;

namespace pserver {

struct HttpRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // without the leading '/' and without the query
    QByteArray query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;                        // as it came (mapped from its file when spooled)
    int ticket = 0;                         // names the request for a later answer
    QString peer;                           // the peer's address
    std::shared_ptr<QTemporaryFile> spool;  // the file of a large body, while it lives

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpResponse {
    HttpResponse(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    // Further header lines, written after the content type as they are.
    QList<QPair<QByteArray, QByteArray>> headers;
};

class HttpListener : public QObject {
    Q_OBJECT
public:
    // Bodies beyond this are refused with 413 and the connection closed.
    static constexpr qint64 kMaxBody = 64 * 1024 * 1024;
    // A request head (request line and headers) beyond this is refused with 431.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    struct Limits {
        // The largest body of a request, told from its head before the body is read; a
        // larger one is refused with 413 as soon as its head is in. Null: kMaxBody.
        std::function<qint64(const HttpRequest& head)> maxBody;
        // Bodies from this size on are written to a file in spoolDir as they arrive.
        qint64 spoolFrom = 0;  // 0: never
        QString spoolDir;
        int headerTimeoutMs = 0;  // a head not complete this long after it began: 408, closed
        int idleMs = 0;           // a connection silent this long (no request held): closed
        // A body must be whole this long after its head, plus a second for every
        // minBytesPerSecond of it, or the connection is cut. 0: no deadline.
        int bodyDeadlineMs = 0;
        qint64 minBytesPerSecond = 64 * 1024;
        // Connections from one peer address; one more is answered 503 and closed. 0: any.
        int maxPerPeer = 0;
        // What the bodies still arriving may hold together, by their declared lengths, in
        // memory and in spool files; a body that would pass it is refused (503) from its head.
        qint64 maxPendingMemory = 0;  // 0: no bound
        qint64 maxPendingDisk = 0;
        // Asked for each body from its head, before a byte of it is kept: the answer that
        // refuses it (say, for a large body without a live token), or nothing. `spooled` tells
        // that it would go to a file.
        std::function<std::optional<HttpResponse>(const HttpRequest& head, qint64 length, bool spooled)> admit;
    };
    void setLimits(Limits limits);

    // Answer now with a response, or std::nullopt to hold the request.
    using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

    explicit HttpListener(QObject* parent = nullptr);
    ~HttpListener() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Answers a held request; false when it is unknown or its connection has gone.
    bool respond(int ticket, const HttpResponse& response);
    // Closes a held request's connection without an answer.
    void drop(int ticket);
    QList<int> heldTickets() const;

private:
    struct Connection;
    void accept();
    void readable(Connection* c);
    void send(Connection* c, const HttpResponse& response);
    void badRequest(Connection* c, int status);
    // Answers and closes; what the peer still sends is read and dropped meanwhile.
    void refuse(Connection* c, const HttpResponse& response);
    void gone(QTcpSocket* socket);
    // Moves what came of the pending request's body to it; true once the body is whole.
    bool takeBody(Connection* c);
    void dispatch(Connection* c);
    void watch();
    // What the bodies still arriving hold, by their declared lengths.
    qint64 pendingBytes(bool spooled) const;

    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    Handler handler_;
    int nextTicket_ = 1;
    Limits limits_;
    QTimer* watch_ = nullptr;
};

}  // namespace pserver
