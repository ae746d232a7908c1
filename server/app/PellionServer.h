#pragma once
// The local server: the HTTP routes of the login chain and the push link's routes, with all
// state in one SQLite file. It answers only what the app calls, from 127.0.0.1 only. The routes
// live in modules registered in one route table (RouteTable.h); this class owns the listeners,
// the store and the table, and hands each request to the table.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <memory>
#include <functional>
#include <optional>
#include <variant>

#include "ServerContext.h"
#include "ServerDb.h"
#include "SipSubscribers.h"
#include "net/HttpListener.h"
#include "net/WsListener.h"

namespace pserver {

class RouteTable;

// One demo account, printed at start.
struct DemoAccount {
    QString uid;
    QString phone;
    QString password;
    QString nickname;
    int level = 0;
};

class PellionServer : public QObject {
    Q_OBJECT
public:
    explicit PellionServer(ServerOptions options, QObject* parent = nullptr);
    ~PellionServer() override;

    // Opens the data, seeds it when new (or on reset) and listens. False with a reason.
    bool start(QString* error);
    quint16 httpPort() const { return http_.port(); }
    quint16 wsPort() const { return ws_.port(); }
    QList<DemoAccount> demoAccounts();

    static void console(const QString& line) { ServerContext::console(line); }

    // Stopping: no new links, and every push link is closed as "going away", so that the apps
    // learn at once that the server is gone (they tell their user and start reconnecting)
    // instead of finding a dead link later. `done` runs once the links have answered, or after
    // kGoAwayWaitMs whatever they did.
    static constexpr int kGoAwayWaitMs = 1000;
    void goAway(std::function<void()> done);

private:
    std::optional<HttpResponse> serveHttp(const HttpRequest& request);
    // Runs a post's route and answers it once: through `takeNow` while serveHttp still runs
    // (it returns false once that is over), else as the held request's answer.
    void answerPost(const HttpRequest& request,
                    const std::variant<QVariantMap, HttpResponse>& parsed,
                    std::function<bool(const HttpResponse&)> takeNow = {});
    void received(int connection, const QByteArray& payload, bool binary);
    bool openData(QString* error);
    // The GET routes of ServerOptions::testControls.
    void registerTestControls();
    bool seed(QString* error);

    ServerOptions options_;
    ServerDb db_;
    HttpListener http_;
    WsListener ws_;
    ServerContext context_;
    std::unique_ptr<RouteTable> table_;
    std::unique_ptr<SipSubscribers> sipSubscribers_;
};

}  // namespace pserver
