/*
 * Keeps handlers by route name and decides, for each push-link request or HTTP post, whether the
 * handler runs or a refusal goes back. Simpler handler shapes are wrapped on registration, so a
 * dispatcher deals with one stored shape per list. dispatchLink and dispatchHttp establish the
 * caller in their own ways, then share guarded(), checkFields() and the counters; an open route
 * skips identity and guards but not the field rules. GETs take a separate path with none of these
 * checks. Modules register a route first and add its field rules after. No member takes a lock, so
 * registering and dispatching belong on one thread.
 */
#include "RouteTable.h"

#include <algorithm>
#include <cstring>

#include "net/FrameCodec.h"

namespace pserver {

void RouteTable::link(const QString& route, LinkHandler handler, Access access) {
    // A name may be registered once per transport: insert() replaces an existing entry, so where
    // asserts are compiled out a second registration would silently take over the route.
    Q_ASSERT(!links_.contains(route));
    links_.insert(route, {std::move(handler), access});
}

void RouteTable::http(const QString& route, HttpHandler handler, Access access, qint64 maxBody) {
    // Wraps the handler so that https_ holds only the deferred form. The wrapper answers before it
    // returns, so the references inside HttpCall are still valid while the handler uses them.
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
    // Shares gets_ with getWithQuery by dropping the query argument, so the two kinds are matched
    // in one common registration order.
    gets_.append({name, [handler = std::move(handler)](const QString& rest, const QByteArray&) { return handler(rest); }});
}

void RouteTable::getWithQuery(const QString& name, QueryGetHandler handler) {
    gets_.append({name, std::move(handler)});
}

void RouteTable::getWithRequest(const QString& name, RequestGetHandler handler) {
    requestGets_.append({name, std::move(handler)});
}

void RouteTable::fields(const QString& route, const QList<FieldRule>& rules) {
    // The rules are keyed by name alone, so a route registered on both transports has one list for
    // both. FieldRule holds bare char pointers, so its name and text must outlive the table, as
    // string literals do.
    Q_ASSERT(links_.contains(route) || https_.contains(route));
    rules_[route] += rules;
}

namespace {

// Whether a text holds half of a surrogate pair: JSON may carry one as an escape, and no UTF-8
// can hold it, so it would be stored and relayed as something else. Refused rather than changed.
bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high half followed by a low half is a whole character, and the extra step keeps the
        // low half from being taken for a lone one on the next turn. D83D DE00 passes; DE00 D83D
        // is refused at its first unit, and a high half at the very end is refused too.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

bool anyLoneSurrogate(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return hasLoneSurrogate(value.toString());
        case QMetaType::QVariantList:
            for (const QVariant& v : value.toList())
                if (anyLoneSurrogate(v)) return true;
            return false;
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            // Keys are sender's text as well, so they are checked along with the values, at every
            // depth.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (hasLoneSurrogate(it.key()) || anyLoneSurrogate(it.value())) return true;
            return false;
        }
        default:
            return false;
    }
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        case QMetaType::QString: {
            bool good = false;
            v.toString().trimmed().toDouble(&good);
            return good || v.toString().isEmpty();
        }
        default:
            return false;
    }
}

bool hasType(const QVariant& v, FieldType type) {
    const bool list = v.typeId() == QMetaType::QVariantList;
    const bool object = v.typeId() == QMetaType::QVariantMap;
    switch (type) {
        case FieldType::Text: return v.typeId() == QMetaType::QString;
        case FieldType::TextOrNull: return v.typeId() == QMetaType::QString || v.isNull();
        case FieldType::Number: return isNumber(v);
        case FieldType::List: return list;
        case FieldType::Object: return object;
        case FieldType::ListOrObject: return list || object;
        case FieldType::Scalar: return v.typeId() == QMetaType::QString || isNumber(v);
        case FieldType::Flag: {
            if (v.typeId() == QMetaType::Bool) return true;
            if (!isNumber(v)) return false;
            // Parsed again because isNumber lets an empty string through, which is no switch
            // position: "" is refused here, while " 1 " and "1.0" pass and 2 does not.
            bool good = false;
            const double n = v.toString().trimmed().toDouble(&good);
            return good && (n == 0 || n == 1);
        }
    }
    return false;
}

// Size of a value in the unit its bound uses. A number, boolean or null measures 0, so a bound on
// a Scalar field limits only its text form.
qint64 measure(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return v.toString().size();
    if (v.typeId() == QMetaType::QVariantMap) return FrameCodec::toJson(v.toMap()).size();
    // toJson is given a map, so a list is wrapped under a one-letter key and the 6 bytes of
    // wrapping are taken off: ["a"] becomes {"l":["a"]}, 11 bytes, and measures 5.
    if (v.typeId() == QMetaType::QVariantList)
        return FrameCodec::toJson({{QStringLiteral("l"), v}}).size() - 6;  // {"l":...}
    return 0;
}

}  // namespace

std::optional<Reply> RouteTable::checkFields(const QString& route, const QVariantMap& body) const {
    // Covers the whole body before any rule is looked up, so fields without a rule are held to it
    // too.
    if (anyLoneSurrogate(body)) return ServerContext::error(ReplyCode::BadRequest, QStringLiteral("文字编码不正确"));
    const QList<FieldRule> none;
    const auto found = rules_.constFind(route);
    const QList<FieldRule>& own = found == rules_.cend() ? none : *found;
    const auto check = [&body](const FieldRule& rule) -> std::optional<Reply> {
        const auto at = body.constFind(QLatin1String(rule.name));
        // A field that was not sent passes; requiring its presence is left to the handler.
        if (at == body.cend()) return std::nullopt;
        if (!hasType(*at, rule.type))
            return ServerContext::error(ReplyCode::BadRequest, QStringLiteral("参数类型错误：%1").arg(QLatin1String(rule.name)));
        // The type is settled by now, so measure() sees a form the rule allows. A value exactly at
        // the bound passes.
        if (rule.max > 0 && measure(*at) > rule.max)
            return ServerContext::error(rule.tooLongCode, QString::fromUtf8(rule.tooLongText));
        return std::nullopt;
    };
    // Rules added by several fields() calls are all applied, in the order added; the first one
    // broken gives the reply.
    for (const FieldRule& rule : own) {
        if (auto refused = check(rule)) return refused;
    }
    for (const FieldRule& rule : commonFieldRules()) {
        // A route's own rule replaces the common one entirely, type and bound, rather than adding
        // to it. Names are compared by content because equal literals may have different
        // addresses.
        const bool overridden = std::any_of(own.cbegin(), own.cend(), [&rule](const FieldRule& r) {
            return std::strcmp(r.name, rule.name) == 0;
        });
        if (overridden) continue;
        if (auto refused = check(rule)) return refused;
    }
    return std::nullopt;
}

const QList<FieldRule>& RouteTable::commonFieldRules() {
    // Built on the first call and kept, so the returned reference stays valid. An entry added here
    // binds each route on both transports that receives a field of that name and has no own rule
    // for it.
    static const QList<FieldRule> rules{
        {"my_uid", FieldType::Scalar, ServerLimits::kId},
        {"opt_uid", FieldType::Scalar, ServerLimits::kId},
        {"uid", FieldType::Scalar, ServerLimits::kId},
        {"org_id", FieldType::Scalar, ServerLimits::kId},
        {"qid", FieldType::Scalar, ServerLimits::kId},
        {"gid", FieldType::Scalar, ServerLimits::kId},
        {"msg_id", FieldType::Scalar, ServerLimits::kId},
        {"org_notice_board_id", FieldType::Scalar, ServerLimits::kId},
        {"ori_notice_id", FieldType::Scalar, ServerLimits::kId},
        {"user_org_notice_id", FieldType::Scalar, ServerLimits::kId},
        {"page_index", FieldType::Number},
        {"page_size", FieldType::Number},
        {"sync_tag", FieldType::Scalar, ServerLimits::kId},
        {"my_org_id", FieldType::Scalar, ServerLimits::kId},
        {"opt_org_id", FieldType::Scalar, ServerLimits::kId},
        {"apply_uid", FieldType::Scalar, ServerLimits::kId},
        {"administrative_id", FieldType::Scalar, ServerLimits::kId},
        {"industry_id", FieldType::Scalar, ServerLimits::kId},
        {"phone", FieldType::Scalar, ServerLimits::kId},
        {"mobile", FieldType::Scalar, ServerLimits::kId},
        // Texts an organisation keeps; their handlers bound them, with refusals the app shows.
        {"org_name", FieldType::Text},
        {"org_introduction", FieldType::Text},
        {"org_remark", FieldType::Text},
        {"search_value", FieldType::Text},
        {"reason_for_application", FieldType::Text},
        {"refuse_cause", FieldType::TextOrNull},
    };
    return rules;
}

std::optional<Reply> RouteTable::guarded(const QString& me, const QString& route,
                                         const QVariantMap& body) {
    // Guards run in registration order and the first refusal ends the walk. They come before
    // checkFields, so a guard must cope with fields of an unexpected type.
    for (const Guard& g : guards_) {
        if (auto refused = g(me, route, body)) return refused;
    }
    return std::nullopt;
}

Reply RouteTable::dispatchLink(int connection, const QString& route, const QVariantMap& body) {
    const auto found = links_.constFind(route);
    // Only known routes are counted: a peer naming made-up routes must not grow the table.
    if (found != links_.cend()) ++counts_[route];
    // An open route is settled before the session lookup, which lets a connection with no session
    // call it; its handler gets an empty me.
    if (found != links_.cend() && found->access == Access::Open) {
        if (auto refused = checkFields(route, body)) return *refused;
        return found->handler(LinkCall{connection, QString(), route, body});
    }
    const QString me = context_.sessions.value(connection);
    if (me.isEmpty()) return ServerContext::error(ReplyCode::SignedOut, QStringLiteral("请先登录"));
    const QString claimed = body.value(QStringLiteral("my_uid")).toString();
    // my_uid may be left out on the link, since the session already names the caller. A number is
    // compared by its text, so 42 matches "42".
    if (!claimed.isEmpty() && claimed != me)
        return ServerContext::error(ReplyCode::Refused, QStringLiteral("身份不符"));
    if (auto refused = guarded(me, route, body)) return *refused;
    // Comes after the login check, so a signed-out connection hears SignedOut even for an unknown
    // name. A link route registered with Access::Token is answered as unknown as well.
    if (found == links_.cend() || found->access != Access::Session)
        return ServerContext::error(ReplyCode::NotFound, QStringLiteral("未知的请求"));
    if (auto refused = checkFields(route, body)) return *refused;
    return found->handler(LinkCall{connection, me, route, body});
}

bool RouteTable::dispatchHttp(const QString& route, const QVariantMap& params,
                              const HttpRequest& request, const HttpAnswer& answer) {
    const auto found = https_.constFind(route);
    if (found == https_.cend()) return false;
    // Counted after the lookup, for the same reason as on the link; the counter is shared with a
    // link route of the same name.
    ++counts_[route];
    if (found->access == Access::Open) {
        if (auto refused = checkFields(route, params)) {
            answer(*refused);
        } else {
            found->handler(HttpCall{QString(), route, params, request}, answer);
        }
        return true;
    }
    QString token = QString::fromUtf8(request.header("x-access-token"));
    // The parameter is read only when the header is missing or empty; a header token that has no
    // owner is not retried with it.
    if (token.isEmpty()) token = params.value(QStringLiteral("token")).toString();
    const QString me = context_.tokenOwner(token);
    if (me.isEmpty()) {
        answer(ServerContext::error(ReplyCode::SignedOut, QStringLiteral("登录已失效，请重新登录")));
    } else if (params.value(QStringLiteral("my_uid")).toString() != me) {
        answer(ServerContext::error(ReplyCode::Refused, QStringLiteral("身份不符")));
    } else if (auto refused = guarded(me, route, params)) {
        answer(*refused);
    } else if (auto badField = checkFields(route, params)) {
        answer(*badField);
    } else {
        // The handler receives its own copy of answer and may keep it past this return, but params
        // and request are held by reference and may not outlive the call.
        found->handler(HttpCall{me, route, params, request}, answer);
    }
    // True means the route was taken on, not that the answer has been given: a deferred handler
    // may still be working.
    return true;
}

std::optional<HttpResponse> RouteTable::dispatchGet(const QString& path, const QByteArray& query,
                                                    const HttpRequest* request) {
    // Handlers that want the whole request go first and win over a gets_ entry for the same path;
    // without a request they are skipped.
    if (request) {
        for (const auto& [name, handler] : requestGets_) {
            if (name.endsWith(QLatin1Char('/')) ? path.startsWith(name) : path == name)
                return handler(path.mid(name.endsWith(QLatin1Char('/')) ? name.size() : path.size()), *request);
        }
    }
    // The first match in registration order wins, so a narrower prefix must be registered before a
    // wider one. With "/files/", the path "/files/a/b" gives rest "a/b", while "/files" does not
    // match; an exact name gives an empty rest.
    for (const auto& [name, handler] : gets_) {
        if (name.endsWith(QLatin1Char('/')) ? path.startsWith(name) : path == name)
            return handler(path.mid(name.endsWith(QLatin1Char('/')) ? name.size() : path.size()), query);
    }
    return std::nullopt;
}

qint64 RouteTable::maxHttpBody(const QString& route) const {
    const auto found = https_.constFind(route);
    // An unknown route and one registered with 0 both fall back to the frame limit, so a caller
    // always gets a usable bound.
    const qint64 own = found == https_.cend() ? 0 : found->maxBody;
    return own > 0 ? own : ServerLimits::kMaxFrame;
}

std::optional<Access> RouteTable::httpAccess(const QString& route) const {
    const auto found = https_.constFind(route);
    if (found == https_.cend()) return std::nullopt;
    return found->access;
}

}  // namespace pserver
