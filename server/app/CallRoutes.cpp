// In-app call statuses and the notice of an ordinary phone call. A status goes to the peer
// ("opt_uid") as "notify_call_status" with the sender taken from the session, never from the
// request; an invitation to someone who refuses calls is answered 405 and not relayed. Statuses
// are live signalling: they go to the peer's open links only and nothing is kept for later (an
// invitation replayed at his next sign-in would start a call set-up that nobody ends); an
// invitation to someone with no open link is answered with "api_ios_backed".
//
// Only the two ends of a call the server knows speak to each other: a call is known from its
// invitation until the invited end answers (its registration) or a ring's time passes, and once
// answered until one end closes it (an end, a cancel, a refusal, busy, ...), and for a short while
// after that for the other end's own closing statuses. Any other status is refused (403) and
// reaches nobody.
#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

const QString kUpdateCallStatusRoute = QStringLiteral("api.phoneHandler.update_call_status");
const QString kCallMobilePhoneRoute = QStringLiteral("api.phoneHandler.mobilePhoneCallNotify");
const QString kCallStatusNotice = QStringLiteral("notify_call_status");
const QString kCallMobilePhoneNotice = QStringLiteral("notify_mobile_phone_call_msg");
const QString kCallInviteStatus = QStringLiteral("api_call_invite");
const QString kCallRegisteredStatus = QStringLiteral("sip_call_registered");
const QString kCallAcceptStatus = QStringLiteral("api_call_accept");
// An invitation nobody answered is forgotten after this long: more than a caller waits for the
// answer and then for the connection.
constexpr qint64 kCallRingMs = 2LL * 60 * 1000;
// After one end closed a call, the other may still send its own closing statuses this long.
constexpr qint64 kCallAfterEndMs = 30LL * 1000;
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

// The statuses that close a call.
bool callClosing(const QString& status) {
    static const QStringList s{QStringLiteral("sip_call_register_failure"), QStringLiteral("api_call_reject"),
                               QStringLiteral("api_call_auto_reject"),      QStringLiteral("api_call_busy"),
                               QStringLiteral("api_call_cancel"),           QStringLiteral("api_call_end"),
                               QStringLiteral("api_call_timeout"),          QStringLiteral("system_phone_calling")};
    return s.contains(status);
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
        const qint64 now = nowMs();
        forgetOldCalls(now);
        const QString key = pairKey(me, peer);
        if (invite) {
            calls_.insert(key, KnownCall{me, peer, now});
        } else {
            const auto known = calls_.find(key);
            if (known == calls_.end()) return error(ReplyCode::Refused, QStringLiteral("您与对方没有进行中的通话"));
            if (me == known->callee && (status == kCallRegisteredStatus || status == kCallAcceptStatus))
                known->answered = true;
            if (callClosing(status) && known->ended == 0) known->ended = now;
        }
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

private:
    struct KnownCall {
        QString caller;
        QString callee;
        qint64 invited = 0;
        bool answered = false;
        qint64 ended = 0;  // when one end closed it; 0 while open
    };
    static QString pairKey(const QString& a, const QString& b) {
        return a < b ? a + QLatin1Char('\n') + b : b + QLatin1Char('\n') + a;
    }
    // Drops the calls that are over: closed a while ago, rung unanswered past the ring's time,
    // or left by both ends (no link open).
    void forgetOldCalls(qint64 now) {
        for (auto it = calls_.begin(); it != calls_.end();) {
            const KnownCall& c = it.value();
            const bool over = (c.ended != 0 && now - c.ended > kCallAfterEndMs) ||
                              (c.ended == 0 && !c.answered && now - c.invited > kCallRingMs) ||
                              (!ctx.isOnline(c.caller) && !ctx.isOnline(c.callee));
            it = over ? calls_.erase(it) : std::next(it);
        }
    }

    // The calls the server knows, by the pair of their ends.
    QHash<QString, KnownCall> calls_;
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
