// In-app call statuses and the notice of an ordinary phone call. A status goes to the peer
// ("opt_uid") as "notify_call_status" with the sender taken from the session, never from the
// request; an invitation to someone who refuses calls is answered 405 and not relayed. Statuses
// are live signalling: they go to the peer's open links only and nothing is kept for later (an
// invitation replayed at his next sign-in would start a call set-up that nobody ends); an
// invitation to someone with no open link is answered with "api_ios_backed".
#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

const QString kUpdateCallStatusRoute = QStringLiteral("api.phoneHandler.update_call_status");
const QString kCallMobilePhoneRoute = QStringLiteral("api.phoneHandler.mobilePhoneCallNotify");
const QString kCallStatusNotice = QStringLiteral("notify_call_status");
const QString kCallMobilePhoneNotice = QStringLiteral("notify_mobile_phone_call_msg");
const QString kCallInviteStatus = QStringLiteral("api_call_invite");
constexpr int kCallStatusTextMax = 32;

const QStringList& callRouteStatuses() {
    static const QStringList s{
        QStringLiteral("sip_call_registering"), QStringLiteral("sip_call_registered"),
        QStringLiteral("sip_call_register_failure"), kCallInviteStatus,
        QStringLiteral("api_call_accept"), QStringLiteral("api_call_reject"),
        QStringLiteral("api_call_auto_reject"), QStringLiteral("api_call_busy"),
        QStringLiteral("api_call_cancel"), QStringLiteral("api_call_end"),
        QStringLiteral("api_call_timeout"), QStringLiteral("system_phone_calling")};
    return s;
}

const QList<FieldRule>& callEntryRules() {
    static const QList<FieldRule> r{{"enter_id", FieldType::Scalar, ServerLimits::kId},
                                    {"enter_name", FieldType::TextOrNull, ServerLimits::kEnterName},
                                    {"enter_type", FieldType::Number}};
    return r;
}

// The entry context as sent, only its three fields.
void callCopyEntry(const QVariantMap& body, QVariantMap& content) {
    for (const char* key : {"enter_id", "enter_name", "enter_type"}) {
        const QString k = QLatin1String(key);
        if (body.contains(k)) content.insert(k, body.value(k));
    }
}

}  // namespace

class CallModule : public ServerModule {
public:
    explicit CallModule(ServerContext& context) : ServerModule(context) {}

    Reply updateCallStatus(const QString& me, const QVariantMap& body) {
        const QString peer = body.value(QStringLiteral("opt_uid")).toString();
        const QString status = body.value(QStringLiteral("status")).toString();
        if (peer.isEmpty() || peer == me || !callRouteStatuses().contains(status))
            return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        if (ctx.person(peer).isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
        const bool invite = status == kCallInviteStatus;
        if (invite && ctx.userConfig(peer).value(QStringLiteral("refuse_call_status")).toString() == QLatin1String("1"))
            return error(ReplyCode::NotAccepted, QStringLiteral("对方设为免打扰状态"));
        QVariantMap content{{QStringLiteral("my_uid"), me},
                            {QStringLiteral("opt_uid"), peer},
                            {QStringLiteral("status"), status}};
        callCopyEntry(body, content);
        const bool online = ctx.isOnline(peer);
        ctx.pushTo(peer, {{QStringLiteral("type"), kCallStatusNotice}, {QStringLiteral("content"), content}});
        if (invite && !online) return ok(QVariantMap{{QStringLiteral("status"), QStringLiteral("api_ios_backed")}});
        return ok();
    }

    Reply mobilePhoneCall(const QString& me, const QVariantMap& body) {
        const QString peer = body.value(QStringLiteral("opt_uid")).toString();
        if (peer.isEmpty() || peer == me) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        if (ctx.person(peer).isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
        QVariantMap content{{QStringLiteral("my_uid"), me},
                            {QStringLiteral("opt_uid"), peer},
                            {QStringLiteral("text"), body.value(QStringLiteral("text")).toString()},
                            {QStringLiteral("time"), nowMs()}};
        callCopyEntry(body, content);
        if (!ctx.pushKept(peer, kCallMobilePhoneNotice, content)) return error(ReplyCode::ServerFault, QStringLiteral("服务器错误"));
        return ok();
    }
};

void registerCallRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<CallModule>(context);
    table.link(kUpdateCallStatusRoute, [m](const LinkCall& c) { return m->updateCallStatus(c.me, c.body); });
    table.link(kCallMobilePhoneRoute, [m](const LinkCall& c) { return m->mobilePhoneCall(c.me, c.body); });
    QList<FieldRule> status = callEntryRules();
    status.append({"status", FieldType::Text, kCallStatusTextMax});
    table.fields(kUpdateCallStatusRoute, status);
    QList<FieldRule> phone = callEntryRules();
    phone.append({"text", FieldType::TextOrNull, ServerLimits::kFeedbackText});
    table.fields(kCallMobilePhoneRoute, phone);
}

}  // namespace pserver
