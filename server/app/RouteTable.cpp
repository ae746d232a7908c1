#include "RouteTable.h"

namespace pserver {

void RouteTable::link(const QString& route, LinkHandler handler, Access access) {
    Q_ASSERT(!links_.contains(route));
    links_.insert(route, {std::move(handler), access});
}

void RouteTable::http(const QString& route, HttpHandler handler, Access access, qint64 maxBody) {
    httpDeferred(
        route,
        [handler = std::move(handler)](const HttpCall& call, HttpAnswer answer) { answer(handler(call)); },
        access, maxBody);
}

void RouteTable::httpDeferred(const QString& route, DeferredHttpHandler handler, Access access,
                              qint64 maxBody) {
    Q_ASSERT(!https_.contains(route));
    https_.insert(route, {std::move(handler), access, maxBody});
}

void RouteTable::get(const QString& name, GetHandler handler) {
    gets_.append({name, std::move(handler)});
}

std::optional<Reply> RouteTable::guarded(const QString& me, const QString& route,
                                         const QVariantMap& body) {
    for (const Guard& g : guards_) {
        if (auto refused = g(me, route, body)) return refused;
    }
    return std::nullopt;
}

Reply RouteTable::dispatchLink(int connection, const QString& route, const QVariantMap& body) {
    const auto found = links_.constFind(route);
    if (found != links_.cend() && found->access == Access::Open)
        return found->handler(LinkCall{connection, QString(), route, body});
    const QString me = context_.sessions.value(connection);
    if (me.isEmpty()) return ServerContext::error(401, QStringLiteral("请先登录"));
    const QString claimed = body.value(QStringLiteral("my_uid")).toString();
    if (!claimed.isEmpty() && claimed != me)
        return ServerContext::error(403, QStringLiteral("身份不符"));
    if (auto refused = guarded(me, route, body)) return *refused;
    if (found == links_.cend() || found->access != Access::Session)
        return ServerContext::error(404, QStringLiteral("未知的请求"));
    return found->handler(LinkCall{connection, me, route, body});
}

bool RouteTable::dispatchHttp(const QString& route, const QVariantMap& params,
                              const HttpRequest& request, const HttpAnswer& answer) {
    const auto found = https_.constFind(route);
    if (found == https_.cend()) return false;
    if (found->access == Access::Open) {
        found->handler(HttpCall{QString(), route, params, request}, answer);
        return true;
    }
    QString token = QString::fromUtf8(request.header("x-access-token"));
    if (token.isEmpty()) token = params.value(QStringLiteral("token")).toString();
    const QString me = context_.tokenOwner(token);
    if (me.isEmpty()) {
        answer(ServerContext::error(401, QStringLiteral("登录已失效，请重新登录")));
    } else if (params.value(QStringLiteral("my_uid")).toString() != me) {
        answer(ServerContext::error(403, QStringLiteral("身份不符")));
    } else if (auto refused = guarded(me, route, params)) {
        answer(*refused);
    } else {
        found->handler(HttpCall{me, route, params, request}, answer);
    }
    return true;
}

std::optional<HttpResponse> RouteTable::dispatchGet(const QString& path) {
    for (const auto& [name, handler] : gets_) {
        if (name.endsWith(QLatin1Char('/')) ? path.startsWith(name) : path == name)
            return handler(path.mid(name.endsWith(QLatin1Char('/')) ? name.size() : path.size()));
    }
    return std::nullopt;
}

qint64 RouteTable::maxHttpBody(const QString& route) const {
    const auto found = https_.constFind(route);
    const qint64 own = found == https_.cend() ? 0 : found->maxBody;
    return own > 0 ? own : ServerLimits::kMaxFrame;
}

}  // namespace pserver
