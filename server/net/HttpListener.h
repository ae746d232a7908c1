#pragma once
// A small HTTP/1.1 listener on 127.0.0.1 on plain TCP: one request at a time per connection,
// bodies by Content-Length, keep-alive. A handler may answer at once or hold the request and
// answer it later by its ticket (or never, for a client's time-out).
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace pserver {

struct HttpRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // without the leading '/' and without the query
    QByteArray query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;                        // as it came
    int ticket = 0;                         // names the request for a later answer

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

class HttpListener : public QObject {
    Q_OBJECT
public:
    // Bodies beyond this are refused with 413 and the connection closed.
    static constexpr qint64 kMaxBody = 64 * 1024 * 1024;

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
    void gone(QTcpSocket* socket);

    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
    Handler handler_;
    int nextTicket_ = 1;
};

}  // namespace pserver
