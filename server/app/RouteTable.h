#pragma once
// The one table of the server's routes: a route name to its handler, for push-link requests
// and HTTP posts and gets. The table applies the identity check before any handler runs, so no
// route can skip it, then the guards modules add (the group rules), then the handler.
//
// Each feature is a module in a file of its own that registers its routes in one call made by
// PellionServer::start, and works through the shared ServerContext (store, sessions, pushing
// with keep-until-acknowledged, limits):
//
//     void registerFriendsRoutes(RouteTable& table, ServerContext& context) {
//         auto module = std::make_shared<FriendsModule>(context);  // its state, if any
//         table.link("api.friendHandler.add_friend",
//                    [module](const LinkCall& call) { return module->addFriend(call); });
//         table.http("some_http_route", [module](const HttpCall& call) { ... },
//                    Access::Token);
//     }
//
// declared in ServerModules.h and called beside the others in PellionServer::start. A notice for
// a user goes through ServerContext::keepNotice inside the transaction that makes it (pushed once
// it commits), or tellKept after a change that holds already.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>
#include <optional>

#include "ServerContext.h"
#include "net/HttpListener.h"

namespace pserver {

// Who may call a route.
enum class Access {
    Open,     // anyone: the login chain, the link's connect
    Session,  // push link: a connection logged in by connect, whose "my_uid" (when sent) is its own
    Token,    // HTTP: a live access token (header "x-access-token" or "token") whose owner is "my_uid"
};

// What a field of a request must be when it is sent: its JSON type, and its bound (0: none),
// in UTF-16 code units for a text and in UTF-8 bytes of its JSON for a list or an object. The
// table checks the rules of a route before its handler runs, on either transport: a field of
// another type, or any text of the request holding half of a surrogate pair, is refused with
// ReplyCode::BadRequest, a field over its bound with ReplyCode::TooLarge.
enum class FieldType {
    Text,          // a JSON string
    TextOrNull,    // a JSON string or null (read as empty)
    Number,        // a JSON number, or a string holding one (the app sends some numbers so)
    List,          // a JSON array
    Object,        // a JSON object
    ListOrObject,  // either (a poll definition)
    Scalar,        // a JSON string or number: an id, which the app sends either way
    Flag,          // a switch: a JSON boolean, or 0 or 1 as a number or a text
};
struct FieldRule {
    const char* name;
    FieldType type;
    qint64 max = 0;
    // The refusal of a field over its bound, when the route's callers know another one.
    ReplyCode tooLongCode = ReplyCode::TooLarge;
    const char* tooLongText = ServerLimits::kFieldTooLongText;
};

struct LinkCall {
    int connection = -1;
    QString me;  // the session's uid; empty for an open route
    QString route;
    const QVariantMap& body;
};

struct HttpCall {
    QString me;  // the token's owner; empty for an open route
    QString route;
    const QVariantMap& params;
    const HttpRequest& request;
};

class RouteTable {
public:
    using LinkHandler = std::function<Reply(const LinkCall&)>;
    using HttpHandler = std::function<Reply(const HttpCall&)>;
    // A post whose work runs off the event loop answers later, exactly once; the handler copies
    // what it keeps of the call before it returns.
    using HttpAnswer = std::function<void(const Reply&)>;
    using DeferredHttpHandler = std::function<void(const HttpCall&, HttpAnswer answer)>;
    // A GET answers with any response; `rest` is the path after the registered name.
    using GetHandler = std::function<HttpResponse(const QString& rest)>;
    // The same with the request's query as it came (still percent-encoded).
    using QueryGetHandler = std::function<HttpResponse(const QString& rest, const QByteArray& query)>;
    // The same with the whole request (its headers: byte ranges).
    using RequestGetHandler = std::function<HttpResponse(const QString& rest, const HttpRequest& request)>;
    // Runs after the identity check and before the handler of every Session and Token route of
    // either transport; a reply refuses the call.
    using Guard = std::function<std::optional<Reply>(const QString& me, const QString& route,
                                                     const QVariantMap& body)>;

    explicit RouteTable(ServerContext& context) : context_(context) {}

    void link(const QString& route, LinkHandler handler, Access access = Access::Session);
    // `maxBody`: the largest body this route takes; 0 for the text bound of a frame.
    void http(const QString& route, HttpHandler handler, Access access = Access::Open,
              qint64 maxBody = 0);
    void httpDeferred(const QString& route, DeferredHttpHandler handler, Access access,
                      qint64 maxBody = 0);
    // A name ending in '/' serves every path under it.
    void get(const QString& name, GetHandler handler);
    void getWithQuery(const QString& name, QueryGetHandler handler);
    void getWithRequest(const QString& name, RequestGetHandler handler);
    // The field rules of a route registered with link() or http(), added to any it has. Every
    // route also holds the fields all routes read alike (ids, paging) to the common rules
    // (commonFieldRules()), unless it has a rule of its own for that name.
    void fields(const QString& route, const QList<FieldRule>& rules);
    static const QList<FieldRule>& commonFieldRules();
    void guard(Guard guard) { guards_.append(std::move(guard)); }

    bool hasLink(const QString& route) const { return links_.contains(route); }
    // The requests dispatched to a route so far, on either transport, answered or refused.
    int requestCount(const QString& route) const { return counts_.value(route); }
    bool hasHttp(const QString& route) const { return https_.contains(route); }

    Reply dispatchLink(int connection, const QString& route, const QVariantMap& body);
    // Answers a posted route once, now or later; false (and no answer) for a route the table
    // does not know.
    bool dispatchHttp(const QString& route, const QVariantMap& params, const HttpRequest& request,
                      const HttpAnswer& answer);
    std::optional<HttpResponse> dispatchGet(const QString& path, const QByteArray& query = {},
                                            const HttpRequest* request = nullptr);
    // The largest body a post to this route may carry.
    qint64 maxHttpBody(const QString& route) const;
    // Who may post to the route; nothing for a route the table does not know.
    std::optional<Access> httpAccess(const QString& route) const;

private:
    struct LinkEntry {
        LinkHandler handler;
        Access access;
    };
    struct HttpEntry {
        DeferredHttpHandler handler;
        Access access;
        qint64 maxBody;
    };
    std::optional<Reply> guarded(const QString& me, const QString& route, const QVariantMap& body);
    // The refusal of a request that breaks its route's field rules, or of a text in it with a
    // lone surrogate; nothing when it keeps them.
    std::optional<Reply> checkFields(const QString& route, const QVariantMap& body) const;

    ServerContext& context_;
    QHash<QString, LinkEntry> links_;
    QHash<QString, HttpEntry> https_;
    QList<std::pair<QString, QueryGetHandler>> gets_;
    QList<std::pair<QString, RequestGetHandler>> requestGets_;
    QList<Guard> guards_;
    QHash<QString, QList<FieldRule>> rules_;
    QHash<QString, int> counts_;
};

}  // namespace pserver
