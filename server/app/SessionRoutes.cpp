// The session module: the HTTP login chain (bootstrap, gate, login, registration, codes,
// password reset), the link's connect, acknowledgement and logout, and the account's own routes
// (details, settings, profile, password, avatar, feedback, crash logs).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include "RouteTable.h"
#include "ServerFiles.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"
#include "net/WsListener.h"

namespace pserver {

namespace {

// A name from outside becomes part of a file name only in this form.
bool isSafeUploadName(const QString& name) {
    // One leading character and up to 99 more. The first may not be a dot or a dash, and a slash
    // is in neither class, so a name cannot lead into another folder.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
    // The pattern itself lets dots stand side by side, so "a..b" would match it; the second test
    // turns such names away.
    return safe.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// The creator rights and quotas, kept by the creation module, into a person's record.
void addCreatorRights(ServerContext& context, const QString& uid, QVariantMap& info) {
    // Only keys the creation module really returned are copied. A person without a right gets a
    // record without that key, not one with an empty value.
    const QVariantMap rights = creatorRightsOf(context, uid);
    for (const char* key : {"manage_authority", "org_manage_info"}) {
        if (rights.contains(QLatin1String(key))) info.insert(QLatin1String(key), rights.value(QLatin1String(key)));
    }
}

}  // namespace

// One instance serves every session route except the crash upload, which is static. It holds only
// the bootstrap counter and the counts of code use. Sessions, link tokens and options are in the
// shared context, and accounts, tokens, codes and pushes are in the database.
class SessionModule : public ServerModule {
public:
    // 604,800,000 milliseconds. The login adds it to the current time for the token's expiry row
    // and also sends it to the client as access_token_ttl, so both sides count in the same unit.
    static constexpr qint64 kTokenTtlMs = 7LL * 24 * 3600 * 1000;
    // 600,000 milliseconds, added to the current time when a code is stored; codeMatches compares
    // against that sum.
    static constexpr qint64 kSmsCodeTtlMs = 10LL * 60 * 1000;

    explicit SessionModule(ServerContext& context) : ServerModule(context) {}

    HttpResponse bootstrapDocument();
    Reply routeGate(const QVariantMap& params);
    Reply routeLogin(const QVariantMap& params, const QString& peer);
    Reply routeRegister(const QVariantMap& params);
    Reply routeSendSms(const QVariantMap& params);
    Reply routeResetPassword(const QVariantMap& params);
    // Touches nothing shared, so it runs on any thread.
    static Reply routeCrashUpload(const QString& dataDir, const QString& owner,
                                  const QVariantMap& params);
    HttpResponse serveAvatar(const QString& name);

    Reply routeConnect(int connection, const QVariantMap& body);
    // Tells the account's other links, those that connected with another token, that it
    // signed in elsewhere ("notify_kick"; not kept for later).
    void kickOtherLinks(int connection, const QString& uid, const QString& token);
    void routeLogout(int connection, const QString& me);
    void routeAck(const QString& me, const QVariantMap& body);
    Reply routeUserDetail(const QString& me);
    Reply routeOnline(const QString& me);
    Reply routeStatusList(const QVariantMap& body);
    Reply routeUserInfo(const QString& me, const QVariantMap& body);
    Reply routeGetConfig(const QString& me);
    Reply routeUpdateConfig(const QString& me, const QVariantMap& body);
    Reply routeUpdateUser(const QString& me, const QVariantMap& body);
    Reply routeModifyPassword(const QString& me, const QString& address, const QVariantMap& body);
    Reply routeAvatar(const QString& me, const QVariantMap& body);
    // The user's record as it is now, pushed to those who show him; answered for his reply.
    QVariantMap tellRelatedOfProfile(const QString& me);
    Reply routeFeedback(const QString& me, const QVariantMap& body);

private:
    // The login's answer to a password judged by the one rule of login passwords.
    Reply loginReply(const QString& uid, const QString& sent, const QString& peer);
    // Texts sent for codes by number and kind, and wrong tries of its codes, within the hour.
    struct CodeUse {
        // Times in milliseconds, appended as they happen, so the last entry is the newest.
        // routeSendSms relies on that order when it measures the pause since the last text.
        QList<qint64> sent;
        QList<qint64> wrong;
    };
    // Whether `code` is the live code of this phone and kind. Each wrong try counts; the code
    // is void after ServerLimits::kCodeTries of them, so its space cannot be walked.
    bool codeMatches(const QString& phone, const QString& type, const QString& code);
    // Gives the entry with outdated times already removed, so callers may use the list sizes
    // directly as counts for the window.
    CodeUse& codeUseOf(const QString& key);

    // Counts up with each bootstrap request and is compared with the number of requests the
    // options want refused.
    int bootstrapRequests_ = 0;
    // The key is the number, a slash and the kind, such as "12345/1". Registration and password
    // reset codes of one number are therefore limited separately.
    QHash<QString, CodeUse> codeUse_;                   // by phone and kind
};

void registerSessionRoutes(RouteTable& table, ServerContext& context) {
    // Each handler that needs the module captures this pointer by value, so the module lives as
    // long as any of those handlers does.
    auto m = std::make_shared<SessionModule>(context);
    table.get(QStringLiteral("get_bb_config"), [m](const QString&) { return m->bootstrapDocument(); });
    table.get(QStringLiteral("get_bb_config.json"),
              [m](const QString&) { return m->bootstrapDocument(); });
    table.get(QStringLiteral("avatar/"), [m](const QString& name) { return m->serveAvatar(name); });

    table.http(QStringLiteral("dispatchByIosMoblie"),
               [m](const HttpCall& c) { return m->routeGate(c.params); });
    table.http(QStringLiteral("login_safe"), [m](const HttpCall& c) { return m->routeLogin(c.params, c.request.peer); });
    table.http(QStringLiteral("reg_safe"), [m](const HttpCall& c) { return m->routeRegister(c.params); });
    table.http(QStringLiteral("send_sms_safe"),
               [m](const HttpCall& c) { return m->routeSendSms(c.params); });
    table.http(QStringLiteral("reset_password_by_mobile_safe"),
               [m](const HttpCall& c) { return m->routeResetPassword(c.params); });
    // A crash log may be large: decoded and written off the event loop.
    table.httpDeferred(
        QStringLiteral("crash/ios/crash_post"),
        [&context](const HttpCall& c, RouteTable::HttpAnswer answer) {
            // Shared by the two steps below: the worker fills it in and the second step reads it
            // to answer. The worker gets copies of the data directory, the user and the
            // parameters, so it does not reach into the context or the call while the event loop
            // goes on.
            auto reply = std::make_shared<Reply>();
            context.offLoop(
                [reply, dataDir = context.options.dataDir, me = c.me, params = c.params] {
                    *reply = SessionModule::routeCrashUpload(dataDir, me, params);
                },
                [reply, answer] { answer(*reply); });
        },
        Access::Token, ServerLimits::kMaxMediaBody);

    // Open because this is the call that ties a link to an account; until routeConnect has entered
    // it in the sessions, the link has no user to check.
    table.link(QStringLiteral("connector.entryHandler.connect"),
               [m](const LinkCall& c) { return m->routeConnect(c.connection, c.body); },
               Access::Open);
    // The answer is ok even when the delete failed. That case is only logged, because the push is
    // simply delivered again.
    table.link(QStringLiteral("connector.systemHandler.pushMsgAck"), [m](const LinkCall& c) {
        m->routeAck(c.me, c.body);
        return ServerContext::ok();
    });
    table.link(QStringLiteral("api.userHandler.logout_by_ios"), [m](const LinkCall& c) {
        m->routeLogout(c.connection, c.me);
        return ServerContext::ok();
    });
    table.link(QStringLiteral("api.systemHandler.getSystemConfig"), [](const LinkCall&) {
        Reply r = ServerContext::ok(QVariantMap{
            {QStringLiteral("ios"),
             QVariantMap{{QStringLiteral("send_file_max_size"), 20},
                         {QStringLiteral("video_live_autorefresh_timeinterval"), 15},
                         {QStringLiteral("vote_close_default_timespace"), QStringLiteral("7")}}}});
        // The tag goes into the reply itself, beside the data, and not into the "ios" map.
        r.insert(QStringLiteral("sync_tag"), QStringLiteral("1"));
        return r;
    });
    table.link(QStringLiteral("api.functionalityModuleHandler.get_functionality_module_conf"),
               [](const LinkCall&) {
                   return ServerContext::ok(QVariantMap{{QStringLiteral("ios"), QVariantMap()}});
               });
    table.link(QStringLiteral("api.systemHandler.getUserDetail"),
               [m](const LinkCall& c) { return m->routeUserDetail(c.me); });
    table.link(QStringLiteral("api.initHandler.get_online_uids_related_to_you"),
               [m](const LinkCall& c) { return m->routeOnline(c.me); });
    table.link(QStringLiteral("api.userHandler.get_user_status_list_by_uids"),
               [m](const LinkCall& c) { return m->routeStatusList(c.body); });
    table.link(QStringLiteral("api.userHandler.get_user_info"),
               [m](const LinkCall& c) { return m->routeUserInfo(c.me, c.body); });
    table.link(QStringLiteral("api.configHandler.get_config"),
               [m](const LinkCall& c) { return m->routeGetConfig(c.me); });
    table.link(QStringLiteral("api.configHandler.update_config"),
               [m](const LinkCall& c) { return m->routeUpdateConfig(c.me, c.body); });
    table.link(QStringLiteral("api.userHandler.update_user_info"),
               [m](const LinkCall& c) { return m->routeUpdateUser(c.me, c.body); });
    table.link(QStringLiteral("api.userHandler.modify_password_safe"),
               [m, &context](const LinkCall& c) {
                   return m->routeModifyPassword(c.me, context.linkAddress(c.connection), c.body);
               });
    table.link(QStringLiteral("api.userHandler.updata_user_avatar"),
               [m](const LinkCall& c) { return m->routeAvatar(c.me, c.body); });
    table.link(QStringLiteral("api.configHandler.submit_user_feed_back"),
               [m](const LinkCall& c) { return m->routeFeedback(c.me, c.body); });
    // Each setting its type and bound: switches, the map-attention modes (small numbers) and the
    // upload periods ("HH:MM;HH:MM;..." of three periods).
    QList<FieldRule> settings;
    // These rules and kSettingKeys in routeUpdateConfig name the same twelve settings. A new
    // setting needs an entry in both: the rule gives its type and bound, while the route stores
    // only the keys of its own list and passes over others.
    for (const char* key : {"night_no_disturb", "refuse_put_msg", "refuse_stranger_msg", "refuse_searched",
                            "validate_add_friend", "refuse_call_status", "pause_upload"})
        settings.append({key, FieldType::Flag});
    for (const char* key : {"show_position_mode", "show_position_precision", "fixed_position_mode", "upload_position_mode"})
        settings.append({key, FieldType::Number, ServerLimits::kSettingNumber});
    settings.append({"upload_position_time_interval", FieldType::Text, ServerLimits::kSettingUploadPeriods});
    table.fields(QStringLiteral("api.configHandler.update_config"), settings);
    // Sex has only a type here; routeUpdateUser itself restricts it to 1 or 2.
    table.fields(QStringLiteral("api.userHandler.update_user_info"),
                 {{"nickname", FieldType::Text, ServerLimits::kNickname},
                  {"company", FieldType::Text, ServerLimits::kCompany},
                  {"profession", FieldType::Text, ServerLimits::kProfession},
                  {"sex", FieldType::Number}});
    table.fields(QStringLiteral("reg_safe"), {{"nickname", FieldType::Text, ServerLimits::kNickname}});
    // The two passwords arrive in different forms. The old one is handed to refusePassword as
    // sent, while the new one is scrambled and must be unscrambled before it is hashed.
    table.fields(QStringLiteral("api.userHandler.modify_password_safe"),
                 {{"old_pwd", FieldType::Text, ServerLimits::kId},
                  {"new_pwd", FieldType::Text, ServerLimits::kId * 16}});
    table.fields(QStringLiteral("api.userHandler.updata_user_avatar"),
                 {{"avatar_img", FieldType::Text}});
    table.fields(QStringLiteral("api.configHandler.submit_user_feed_back"),
                 {{"text", FieldType::Text, ServerLimits::kFeedbackText}});
}

HttpResponse SessionModule::bootstrapDocument() {
    // Refuses the first requests after the start, as many as the option says. With 2, the counter
    // reads 0 and 1 for the first two requests, which get 503, and 2 for the third, which gets the
    // document. With 0 nothing is refused.
    if (bootstrapRequests_++ < ctx.options.refuseBootstrap) {
        return {503, "unavailable", "text/plain"};
    }
    // The loopback address: a client that follows it looks for the server on its own machine. The
    // gate and login replies give the same host, so a change here has to be made there too.
    const QString host = QStringLiteral("127.0.0.1");
    const int port = ctx.httpPort();
    // The maintenance text is also the switch: an empty one reports status 0, any other reports 1
    // and is sent along as the description.
    const QVariantMap systemConfig{
        {QStringLiteral("server_repair_status"), ctx.options.maintenance.isEmpty() ? 0 : 1},
        {QStringLiteral("server_repair_des"), ctx.options.maintenance},
        {QStringLiteral("disable_person_reg_status"), 0},
        // No text messages leave this server, so the ways that need the user to send one
        // are off; codes the server would text are printed on its console instead.
        {QStringLiteral("disable_sms_fast_reg_status"), 1},
        {QStringLiteral("disable_sms_validate_reg_status"), 0},
        {QStringLiteral("disable_reset_password_status"), 0},
        {QStringLiteral("disable_sms_fast_reset_password_status"), 1},
        {QStringLiteral("disable_sms_validate_reset_password_status"), 0},
        {QStringLiteral("resourceHost"), host},
        {QStringLiteral("resourcePort"), port},
        {QStringLiteral("indexActivityAPIHost"), host},
        {QStringLiteral("indexActivityAPIProt"), port},
    };
    const QVariantMap document{
        {QStringLiteral("data"),
         QVariantMap{{QStringLiteral("systemConfig"), systemConfig},
                     {QStringLiteral("server"),
                      QVariantMap{{QStringLiteral("socket_io"),
                                   QVariantMap{{QStringLiteral("httpgatehost"), host},
                                               {QStringLiteral("httpgateport"), port}}}}},
                     {QStringLiteral("fast_reg_no"), QString()},
                     {QStringLiteral("reset_pwd_no"), QString()}}}};
    return {200, FrameCodec::toJson(document), "application/json"};
}

Reply SessionModule::routeGate(const QVariantMap& params) {
    // A text in this option turns every gate request into a busy answer carrying that text, before
    // the parameters are looked at.
    if (!ctx.options.gate406.isEmpty()) return error(ReplyCode::GateBusy, ctx.options.gate406);
    // The gate checks only that a name was sent. It neither unscrambles it nor looks it up, so an
    // unknown account is first noticed at the login.
    if (params.value(QStringLiteral("username")).toString().isEmpty()) {
        return error(ReplyCode::BadRequest, QStringLiteral("请输入用户名"));
    }
    return ok(QVariantMap{{QStringLiteral("httphost"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("httpport"), int(ctx.httpPort())}});
}

Reply SessionModule::routeLogin(const QVariantMap& params, const QString& peer) {
    // A name that cannot be unscrambled and a phone without an account both end as an empty uid,
    // and loginReply answers the two alike. The password is passed on as it was sent.
    const auto phone = ServerCrypto::unscramble(
        ctx.keyValue(QStringLiteral("credentialKey")), params.value(QStringLiteral("username")).toString());
    const QString uid = phone ? ctx.uidForPhone(*phone) : QString();
    return loginReply(uid, params.value(QStringLiteral("password")).toString(), peer);
}

// Takes an empty uid to mean that no account was found. Otherwise refusePassword decides: it
// returns a finished reply to refuse with, or nothing when the login may go on.
Reply SessionModule::loginReply(const QString& uid, const QString& sent, const QString& peer) {
    Reply reply;
    QVariantMap data;
    if (uid.isEmpty()) {
        reply = error(ReplyCode::NoSuchAccount, QStringLiteral("用户名不存在!"));
    } else {
        const auto refused = ctx.refusePassword(uid, sent, peer, QStringLiteral("密码错误!"));
        if (refused) {
            reply = *refused;
        } else {
            const QString token = ServerCrypto::randomHex(24);
            // Clearing expired tokens, storing the new one and noting the first sign-in succeed or
            // fail together. The chain stops at the first step that fails, so the commit is
            // reached only when all the others worked.
            ServerDb::Transaction txn(db);
            // Tokens go at logout and expiry; that he ever signed in stays.
            const bool kept =
                txn.began() && db.exec(QStringLiteral("DELETE FROM tokens WHERE expires_ms <= ?"), {nowMs()}) &&
                db.exec(QStringLiteral("INSERT INTO tokens VALUES(?,?,?)"), {token, uid, nowMs() + kTokenTtlMs}) &&
                db.exec(QStringLiteral("INSERT OR IGNORE INTO signed_in_once VALUES(?)"), {uid}) && txn.commit();
            // A token the file did not take would be refused at the push link's connect.
            if (!kept) reply = error(ReplyCode::ServerFault, QStringLiteral("登录失败"));
            else reply = ok();
            // Filled in only after the commit, so a failed login hands out no token. Without a SIP
            // host the port is sent as 0, whatever the option holds.
            if (kept) data = {{QStringLiteral("uid"), uid},
                    {QStringLiteral("access_token"), token},
                    {QStringLiteral("access_token_ttl"), kTokenTtlMs},
                    {QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("port"), int(ctx.wsPort())},
                    {QStringLiteral("sip_host"), ctx.options.sipHost},
                    {QStringLiteral("sip_port"), ctx.options.sipHost.isEmpty() ? 0 : ctx.options.sipPort}};
        }
    }
    // The client forgets its session HTTP host when a reply lacks it, whatever the code.
    data.insert(QStringLiteral("http_host"), QStringLiteral("127.0.0.1"));
    data.insert(QStringLiteral("http_port"), int(ctx.httpPort()));
    // Set on every path, refusals included, and it replaces any data the reply already had.
    reply.insert(QStringLiteral("data"), data);
    return reply;
}

// The checks run from the form of the number to the kind and then to the frequency. Malformed
// requests therefore never reach the counters and create no entry for a number.
Reply SessionModule::routeSendSms(const QVariantMap& params) {
    const auto phone = ServerCrypto::unscramble(ctx.keyValue(QStringLiteral("credentialKey")),
                                                params.value(QStringLiteral("mobile")).toString());
    // Five to twenty digits and nothing else, so a number never contains the slash that separates
    // it from the kind in the counter's key.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{5,20}$"));
    const QString type = params.value(QStringLiteral("type")).toString();
    if (!phone || !digits.match(*phone).hasMatch()) {
        return error(ReplyCode::BadRequest, QStringLiteral("手机号码格式不正确"));
    }
    // Kind "1" is the code that routeRegister asks for, kind "2" the one for routeResetPassword.
    if (type != QLatin1String("1") && type != QLatin1String("2")) {
        return error(ReplyCode::BadRequest, QStringLiteral("验证码类型不正确"));
    }
    // One text a minute and a few an hour per number and kind.
    CodeUse& use = codeUseOf(*phone + QLatin1Char('/') + type);
    // With an interval of 60,000 ms, a request 59,999 ms after the last text is refused and one at
    // 60,000 ms passes. Refused requests are not recorded, so asking too early does not lengthen
    // the wait.
    if ((!use.sent.isEmpty() && nowMs() - use.sent.last() < ctx.limits().codeIntervalMs) ||
        use.sent.size() >= ServerLimits::kCodesPerHour)
        return error(ReplyCode::TooOften, QStringLiteral("验证码发送过于频繁，请稍后再试"));
    // Recorded before the code is stored, so an attempt whose store fails counts towards the
    // limits as well.
    use.sent.append(nowMs());
    // Draws 0 to 999999 from the operating system's generator and pads with zeros to six digits:
    // 42 becomes "000042". The code is kept and compared as text, so the leading zeros matter.
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                 QLatin1Char('0'));
    if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO sms_codes VALUES(?,?,?,?)"),
                 {*phone, type, code, nowMs() + kSmsCodeTtlMs}))
        return error(ReplyCode::ServerFault, QStringLiteral("发送验证码失败"));
    // Printed only after the store succeeded, so a code that appears on the console is one
    // codeMatches can find.
    ServerContext::console(QStringLiteral("sms code for %1 (type %2): %3").arg(*phone, type, code));
    return ok();
}

// Creates an empty entry for a new key. The reference points into the hash, and adding another key
// may move its entries, so a caller must be done with it before asking for a different one.
SessionModule::CodeUse& SessionModule::codeUseOf(const QString& key) {
    CodeUse& use = codeUse_[key];
    const qint64 since = nowMs() - ServerLimits::kCodeWindowMs;
    // A time exactly on the edge is dropped. With a window of 3,600,000 ms and the clock at
    // 10,000,000, the edge is 6,400,000: that time goes, 6,400,001 stays.
    for (QList<qint64>* times : {&use.sent, &use.wrong})
        times->removeIf([since](qint64 t) { return t <= since; });
    return use;
}

bool SessionModule::codeMatches(const QString& phone, const QString& type, const QString& code) {
    // An empty code fails without asking the database. A code counts as live only while its expiry
    // lies after the present moment; at that very millisecond it is already over.
    const bool match =
        !code.isEmpty() &&
        db.value(QStringLiteral("SELECT COUNT(*) FROM sms_codes WHERE phone = ? AND type = ? "
                                "AND code = ? AND expires_ms > ?"),
                 {phone, type, code, nowMs()})
                .toInt() > 0;
    // Wrong tries count across the number's codes within the hour: a new code does not give
    // new tries. Past them the live code is void, and every code until the hour has passed.
    CodeUse& use = codeUseOf(phone + QLatin1Char('/') + type);
    // Checked before the match is used, so even the right code is refused once the tries are
    // spent. Nothing is recorded on this path, which means further attempts do not prolong the
    // lock.
    if (use.wrong.size() >= ServerLimits::kCodeTries) return false;
    if (!match) {
        // If the limit were 5, the fifth wrong try would bring the list to 5 and delete the stored
        // code here; a sixth would already stop at the check above.
        use.wrong.append(nowMs());
        if (use.wrong.size() >= ServerLimits::kCodeTries)
            if (!db.exec(QStringLiteral("DELETE FROM sms_codes WHERE phone = ? AND type = ?"), {phone, type}))
                ServerContext::console(QStringLiteral("a used-up code stays: %1").arg(db.lastError()));
    }
    // A match does not use the code up. The caller deletes it in the same transaction as the
    // change it allows, so a failed registration or reset can be tried again with the same code.
    return match;
}

// The code is checked before the account is looked up, so only someone holding the number's code
// learns whether it is already registered.
Reply SessionModule::routeRegister(const QVariantMap& params) {
    const QString key = ctx.keyValue(QStringLiteral("credentialKey"));
    const auto phone = ServerCrypto::unscramble(key, params.value(QStringLiteral("username")).toString());
    const auto password =
        ServerCrypto::unscramble(key, params.value(QStringLiteral("password")).toString());
    // Unscrambling can fail, and it can also yield an empty text; both are refused here, before
    // either value is used.
    if (!phone || !password || phone->isEmpty() || password->isEmpty()) {
        return error(ReplyCode::BadRequest, QStringLiteral("请求格式错误"));
    }
    const QString code = params.value(QStringLiteral("code")).toString();
    const bool codeOk = codeMatches(*phone, QStringLiteral("1"), code);
    if (!codeOk) return error(ReplyCode::WrongVerificationCode, QStringLiteral("验证码错误，请重新输入!"));
    if (!ctx.uidForPhone(*phone).isEmpty()) return error(ReplyCode::AccountExists, QStringLiteral("用户名已存在!"));
    // The uid column is cast because numbers compared as text sort wrongly: "999" would come after
    // "1000". With 1001 and 1002 present the next is 1003; an empty table starts at 1001.
    const qint64 next =
        db.value(QStringLiteral("SELECT IFNULL(MAX(CAST(uid AS INTEGER)), 1000) + 1 FROM users"))
            .toLongLong();
    ServerDb::Transaction txn(db);
    // The account and the removal of its code belong to one transaction, so the code is not spent
    // without an account to show for it. The password is kept as the hex SHA-1 of its UTF-8 bytes,
    // the same form the reset and the password change write.
    if (!txn.began() ||
        !db.exec(QStringLiteral("INSERT INTO users(uid, phone, password_sha1, nickname, modify_time) "
                                "VALUES(?,?,?,?,?)"),
                 {QString::number(next), *phone, ServerCrypto::sha1Hex(password->toUtf8()),
                  params.value(QStringLiteral("nickname")).toString(), nowMs()}) ||
        !db.exec(QStringLiteral("DELETE FROM sms_codes WHERE phone = ? AND type = '1'"), {*phone}) || !txn.commit())
        return error(ReplyCode::ServerFault, QStringLiteral("注册失败"));
    // Called only once the new password is committed, here as in the reset and the password
    // change, so whoever is notified can already read it from the table.
    ctx.notifyCredentialsChanged();
    return ok();
}

Reply SessionModule::routeResetPassword(const QVariantMap& params) {
    const auto phone = ServerCrypto::unscramble(ctx.keyValue(QStringLiteral("credentialKey")),
                                                params.value(QStringLiteral("mobile")).toString());
    const QString code = params.value(QStringLiteral("code")).toString();
    const QString uid = phone ? ctx.uidForPhone(*phone) : QString();
    // The test for the phone comes first because codeMatches needs its value. A wrong code counts
    // as a try whether or not the number has an account.
    const bool codeOk = phone && codeMatches(*phone, QStringLiteral("2"), code);
    // This answer comes before the one about a missing account, so a wrong code gets the same
    // reply for known and unknown numbers.
    if (!codeOk) return error(ReplyCode::WrongVerificationCode, QStringLiteral("验证码错误"));
    if (uid.isEmpty()) return error(ReplyCode::NoSuchAccount, QStringLiteral("用户名不存在!"));
    // The new password would go out as a text message; here it goes to the console.
    const QString password =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000), 8, 10,
                                 QLatin1Char('0'));
    ServerDb::Transaction txn(db);
    if (!txn.began() ||
        !db.exec(QStringLiteral("UPDATE users SET password_sha1 = ? WHERE uid = ?"),
                 {ServerCrypto::sha1Hex(password.toUtf8()), uid}) ||
        !db.exec(QStringLiteral("DELETE FROM sms_codes WHERE phone = ? AND type = '2'"), {*phone}) || !txn.commit())
        return error(ReplyCode::ServerFault, QStringLiteral("重置密码失败"));
    ctx.notifyCredentialsChanged();
    // Comes last, so a password shown on the console is already the one in force.
    ServerContext::console(QStringLiteral("new password for %1: %2").arg(*phone, password));
    return ok();
}

// The owner comes from the signed-in call and names the folder; the request supplies only the last
// part of the path and the content. Everything is passed in because the method must not use the
// module or the context.
Reply SessionModule::routeCrashUpload(const QString& dataDir, const QString& owner,
                                      const QVariantMap& params) {
    const QString filename = params.value(QStringLiteral("filename")).toString();
    if (!isSafeUploadName(filename)) return error(ReplyCode::BadRequest, QStringLiteral("文件名不正确"));
    // The abort option makes a single invalid character fail the whole text, where the default
    // would skip it and store damaged content. An empty text decodes without error and gives an
    // empty file.
    const auto content = QByteArray::fromBase64Encoding(
        params.value(QStringLiteral("content")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!content) return error(ReplyCode::BadRequest, QStringLiteral("文件内容不正确"));
    QDir dir(dataDir);
    const QString folder = QStringLiteral("crash/") + owner;
    // Creates missing parent folders too and also succeeds when the folder is already there, so
    // later uploads pass the same way.
    if (!dir.mkpath(folder)) return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    // The time in front keeps logs of the same name apart: "app.log" sent at 5000 and at 6000
    // becomes "5000-app.log" and "6000-app.log". The reply still gives the name as the client sent
    // it.
    if (!writeWhole(dir.filePath(folder + QLatin1Char('/') + QString::number(nowMs()) + QLatin1Char('-') + filename),
                    *content)) {
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    }
    return ok(QVariantMap{{QStringLiteral("filename"), filename}});
}

HttpResponse SessionModule::serveAvatar(const QString& name) {
    QFile file(QDir(ctx.options.dataDir).filePath(QStringLiteral("avatar/") + name));
    // The order matters: the name is judged first, and a refused one ends the test before the file
    // is opened. A bad name and a missing file get the same 404.
    if (!isSafeUploadName(name) || !file.open(QIODevice::ReadOnly)) {
        return HttpResponse{404, "not found", "text/plain"};
    }
    return HttpResponse{200, file.readAll(), "image/jpeg"};
}

// Ties a link to an account in this order: check the token, enter the link in both maps, notify
// the other sign-ins, drop surplus links and finally announce the presence.
Reply SessionModule::routeConnect(int connection, const QVariantMap& body) {
    const QString token = body.value(QStringLiteral("token")).toString();
    const QString uid = body.value(QStringLiteral("uid")).toString();
    const QString owner = ctx.tokenOwner(token);
    // The test for an empty owner is needed by itself: an unknown token sent together with an
    // empty uid would otherwise compare as equal.
    if (owner.isEmpty() || owner != uid) {
        return error(ReplyCode::SignedOut, QStringLiteral("登录已失效，请重新登录"));
    }
    // Read before the link is entered below; afterwards the account would count as online through
    // this very link, and its arrival would not be announced.
    const bool cameOnline = !ctx.isOnline(uid);
    // The sessions map gives a link's account and sessionTokens its token. Entries are added and
    // removed in pairs, since kickOtherLinks looks up the token of each session and logout needs
    // it for its delete.
    ctx.sessions.insert(connection, uid);
    ctx.ws.admit(connection);
    ctx.sessionTokens.insert(connection, token);
    kickOtherLinks(connection, uid, token);
    // A token holds a few links at most: past that its oldest go, so that a reconnecting app
    // is never refused while links it left behind wait for their time-out.
    QList<int> sameToken;
    // The new link is already in the map, so it counts towards the limit.
    for (auto it = ctx.sessionTokens.cbegin(); it != ctx.sessionTokens.cend(); ++it)
        if (it.value() == token) sameToken.append(it.key());
    // The loop below takes from the front, so the links with the lowest connection numbers go
    // first.
    std::sort(sameToken.begin(), sameToken.end());
    // With a limit of 3 and links 4, 7, 9, 12 and 15, 0+3 and 1+3 are below 5, so 4 and 7 are
    // closed; 2+3 is not, and three links stay. The loop runs over the copied list, so removing
    // map entries does not disturb it.
    for (qsizetype i = 0; i + ctx.limits().maxLinksPerToken < sameToken.size(); ++i) {
        ctx.sessions.remove(sameToken[i]);
        ctx.sessionTokens.remove(sameToken[i]);
        ctx.ws.close(sameToken[i], WsListener::kClosePolicy, "too many links");
    }
    if (cameOnline) ctx.tellPresence(uid, true);
    return ok();
}

void SessionModule::kickOtherLinks(int connection, const QString& uid, const QString& token) {
    const QVariantMap frame{
        {QStringLiteral("route"), QStringLiteral("PushMsg")},
        {QStringLiteral("body"),
         QVariantMap{{QStringLiteral("type"), QStringLiteral("notify_kick")},
                     {QStringLiteral("content"), QVariantMap{{QStringLiteral("my_uid"), uid}}}}}};
    // Links with the same token belong to the same sign-in and are left alone. The others only
    // receive the message; this method neither closes them nor deletes their tokens.
    for (auto it = ctx.sessions.cbegin(); it != ctx.sessions.cend(); ++it) {
        if (it.key() != connection && it.value() == uid && ctx.sessionTokens.value(it.key()) != token)
            ctx.send(it.key(), frame);
    }
}

// The token is looked up by link, so its row must be deleted before the map entry is removed. A
// failed delete is logged and the link is signed out all the same.
void SessionModule::routeLogout(int connection, const QString& me) {
    if (!db.exec(QStringLiteral("DELETE FROM tokens WHERE token = ? AND uid = ?"),
                 {ctx.sessionTokens.value(connection), me}))
        ServerContext::console(QStringLiteral("a logged-out token stays until it expires: %1").arg(db.lastError()));
    ctx.sessions.remove(connection);
    ctx.sessionTokens.remove(connection);
    // Asked after the link is out of the sessions. If the account still has another link it stays
    // online and nobody is told.
    if (!me.isEmpty() && !ctx.isOnline(me)) ctx.tellPresence(me, false);
}

// The uid is part of the condition, so an account can only clear pushes addressed to itself,
// whatever id it sends.
void SessionModule::routeAck(const QString& me, const QVariantMap& body) {
    // A push whose acknowledgement the file did not take is given again at the next login.
    if (!db.exec(QStringLiteral("DELETE FROM pushes WHERE ack_id = ? AND uid = ?"),
                 {body.value(QStringLiteral("ack_id")).toString(), me}))
        ServerContext::console(QStringLiteral("an acknowledged push stays: %1").arg(db.lastError()));
}

// Builds the user's own full record on top of the one from person(). Later inserts replace earlier
// values under the same key, so the order of the blocks decides which value wins.
Reply SessionModule::routeUserDetail(const QString& me) {
    QVariantMap info = ctx.person(me);
    // Added for the owner's own record; routeUserInfo, which answers for other people too, does
    // not add it.
    info.insert(QStringLiteral("phone"),
                db.value(QStringLiteral("SELECT phone FROM users WHERE uid = ?"), {me}));
    const QVariantMap config = ctx.userConfig(me);
    QVariantMap userConfigInfo;
    // A setting never saved is reported as "0", so the client finds all four keys even for a new
    // account.
    for (const char* key : {"refuse_call_status", "refuse_searched", "refuse_stranger_msg",
                            "validate_add_friend"}) {
        userConfigInfo.insert(QLatin1String(key),
                              config.value(QLatin1String(key), QStringLiteral("0")));
    }
    userConfigInfo.insert(QStringLiteral("map_attention"), mapAttentionSettingsOf(ctx, me));
    info.insert(QStringLiteral("user_config_info"), userConfigInfo);
    addCreatorRights(ctx, me, info);
    const QVariantMap zelta = zeltaCreateInfoOf(ctx, me);
    if (!zelta.isEmpty()) info.insert(QStringLiteral("user_create_info"), zelta);
    const QVariantMap groups = tagGroupDetailFields(ctx, me);
    // The group fields are merged directly into the record, not nested under a key of their own.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) info.insert(it.key(), it.value());
    // His own tag lists, which his settings page shows from the start.
    const QVariantMap tags = userTagLists(ctx, me);
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) info.insert(it.key(), it.value());
    // The sync tag is the record's modify_time as decimal text, "0" when it is missing. Changes of
    // profile and avatar set that time, and with it the tag.
    return ok(QVariantMap{
        {QStringLiteral("user_info"), info},
        {QStringLiteral("user_detail_sync_tag"), QString::number(info.value("modify_time").toLongLong())},
        {QStringLiteral("sub_app_info"),
         QVariantMap{{QStringLiteral("map_attention_info"),
                      QVariantMap{{QStringLiteral("whether_map_attentioned"), isMapAttentioned(ctx, me) ? 1 : 0}}}}}});
}

Reply SessionModule::routeOnline(const QString& me) {
    QVariantList online;
    for (const QString& uid : ctx.relatedUids(me)) {
        if (ctx.isOnline(uid)) online.append(uid);
    }
    return ok(online);
}

Reply SessionModule::routeStatusList(const QVariantMap& body) {
    QVariantList list;
    // The uids come as one text separated by commas. "1001, 1002,,1003" gives three entries: the
    // empty part is skipped here and the space is trimmed below.
    const QStringList uids =
        body.value(QStringLiteral("uids")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Answers in the order asked, with one entry for each listed uid, so a uid listed twice
    // appears twice.
    for (const QString& uid : uids) {
        list.append(QVariantMap{{QStringLiteral("my_uid"), uid.trimmed()},
                                {QStringLiteral("status"), ctx.isOnline(uid.trimmed()) ? 1 : 0}});
    }
    return ok(QVariantMap{{QStringLiteral("user_status_list"), list}});
}

Reply SessionModule::routeUserInfo(const QString& me, const QVariantMap& body) {
    const QString uid = body.value(QStringLiteral("opt_uid")).toString();
    QVariantMap info = ctx.person(uid);
    // An empty record is how person() shows that there is no such user.
    if (info.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    // One's own record is asked again after a contact download: it keeps one's rights.
    if (uid == me) addCreatorRights(ctx, me, info);
    // Anybody's record tells a Q&A expert as one (his chat offers his answers' reviews).
    const QVariantMap zelta = zeltaCreateInfoOf(ctx, uid);
    if (!zelta.isEmpty()) info.insert(QStringLiteral("user_create_info"), zelta);
    return ok(info);
}

Reply SessionModule::routeGetConfig(const QString& me) {
    const QVariantMap stored = ctx.userConfig(me);
    QVariantMap config;
    for (const char* key : {"refuse_put_msg", "refuse_stranger_msg", "refuse_searched",
                            "validate_add_friend", "refuse_call_status"}) {
        config.insert(QLatin1String(key), stored.value(QLatin1String(key), QStringLiteral("0")));
    }
    // Unlike the plain values above, this setting goes out as an object with a boolean. A stored 1
    // or "1" gives true; 0 or a missing value gives false.
    config.insert(QStringLiteral("night_no_disturb"),
                  QVariantMap{{QStringLiteral("whether_night_no_disturb"),
                               stored.value(QStringLiteral("night_no_disturb"), 0).toInt() != 0}});
    return ok(QVariantMap{{QStringLiteral("config"), config}});
}

// Merges the sent settings into the stored ones and writes the whole set back as one JSON text, so
// settings the request does not name keep their values.
Reply SessionModule::routeUpdateConfig(const QString& me, const QVariantMap& body) {
    static const QStringList kSettingKeys{
        QStringLiteral("night_no_disturb"),      QStringLiteral("refuse_put_msg"),
        QStringLiteral("refuse_stranger_msg"),   QStringLiteral("refuse_searched"),
        QStringLiteral("validate_add_friend"),   QStringLiteral("refuse_call_status"),
        QStringLiteral("show_position_mode"),    QStringLiteral("show_position_precision"),
        QStringLiteral("fixed_position_mode"),   QStringLiteral("upload_position_mode"),
        QStringLiteral("pause_upload"),          QStringLiteral("upload_position_time_interval")};
    // One key from this option is enough to refuse the entire request, even if its other settings
    // could be changed.
    for (const QString& key : ctx.options.refuseConfig) {
        if (body.contains(key)) return error(ReplyCode::ServerFault, QStringLiteral("设置失败"));
    }
    QVariantMap config = ctx.userConfig(me);
    bool any = false;
    for (const QString& key : kSettingKeys) {
        if (!body.contains(key)) continue;
        const QVariant v = body.value(key);
        // Settings are single values. One nested value ends the request here, before the write, so
        // none of its other settings are saved either.
        if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList) {
            return error(ReplyCode::BadRequest, QStringLiteral("设置格式不正确"));
        }
        config.insert(key, v);
        any = true;
    }
    // Unknown keys are passed over without an error, so a request made up only of such keys ends
    // here.
    if (!any) return error(ReplyCode::BadRequest, QStringLiteral("没有可更新的设置"));
    if (!db.exec(QStringLiteral("UPDATE users SET config = ? WHERE uid = ?"),
                 {QString::fromUtf8(FrameCodec::toJson(config)), me}))
        return error(ReplyCode::ServerFault, QStringLiteral("更新设置失败"));
    return ok();
}

Reply SessionModule::routeUpdateUser(const QString& me, const QVariantMap& body) {
    const bool hasSex = body.contains(QStringLiteral("sex"));
    // Going through text accepts both 2 and "2". Anything that is not a number becomes 0 and is
    // refused by the next check.
    const int sex = body.value(QStringLiteral("sex")).toString().toInt();
    if (hasSex && sex != 1 && sex != 2) return error(ReplyCode::BadRequest, QStringLiteral("性别不正确"));
    // All named fields and the new modify_time are saved together. Once a step fails, "good" stays
    // false and the remaining statements are skipped.
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    for (const char* key : {"nickname", "company", "profession"}) {
        // The column name is one of the three above, never the request's text.
        if (body.contains(QLatin1String(key)))
            good = good && db.exec(QStringLiteral("UPDATE users SET %1 = ? WHERE uid = ?").arg(QLatin1String(key)),
                                   {body.value(QLatin1String(key)).toString(), me});
    }
    if (hasSex) good = good && db.exec(QStringLiteral("UPDATE users SET sex = ? WHERE uid = ?"), {sex, me});
    // Set on every call, because user_detail_sync_tag in routeUserDetail is derived from this
    // time.
    good = good && db.exec(QStringLiteral("UPDATE users SET modify_time = ? WHERE uid = ?"), {nowMs(), me});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("修改失败"));
    return ok(tellRelatedOfProfile(me));
}

QVariantMap SessionModule::tellRelatedOfProfile(const QString& me) {
    // Read after the caller has saved its change, so the record carries the new values. The same
    // copy goes to all recipients and back to the caller for his reply.
    const QVariantMap person = ctx.person(me);
    // Everyone who shows this person (friends, fellow members of organisations and quns) learns
    // the new name, avatar and details, also those offline at the time, from the push box at
    // their next login.
    for (const QString& uid : ctx.relatedUids(me))
        if (uid != me) ctx.tellKept(uid, QStringLiteral("notify_user_info"), person);
    return person;
}

Reply SessionModule::routeModifyPassword(const QString& me, const QString& address, const QVariantMap& body) {
    // The old password is judged before the new one is examined, by the same refusePassword that
    // the login uses. The link's address takes the place of the HTTP peer.
    if (const auto refused =
            ctx.refusePassword(me, body.value(QStringLiteral("old_pwd")).toString(), address, QStringLiteral("原密码错误")))
        return *refused;
    const auto fresh = ServerCrypto::unscramble(ctx.keyValue(QStringLiteral("credentialKey")),
                                                body.value(QStringLiteral("new_pwd")).toString());
    // An empty new password is refused after unscrambling, since its scrambled form need not look
    // empty.
    if (!fresh || fresh->isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("新密码格式不正确"));
    if (!db.exec(QStringLiteral("UPDATE users SET password_sha1 = ? WHERE uid = ?"),
                 {ServerCrypto::sha1Hex(fresh->toUtf8()), me}))
        return error(ReplyCode::ServerFault, QStringLiteral("修改密码失败"));
    ctx.notifyCredentialsChanged();
    return ok();
}

Reply SessionModule::routeAvatar(const QString& me, const QVariantMap& body) {
    // As with crash logs, one invalid character fails the decoding, so a damaged picture is
    // refused and not stored in part.
    const auto image = QByteArray::fromBase64Encoding(
        body.value(QStringLiteral("avatar_img")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    // Only JPEG is served back, so only JPEG is kept.
    if (!image || !(*image).startsWith("\xFF\xD8\xFF")) {
        return error(ReplyCode::BadRequest, QStringLiteral("上传头像失败!"));
    }
    QDir dir(ctx.options.dataDir);
    // The random part gives each upload its own file and URL, so a client that keeps pictures by
    // URL loads the new one. Uid, dash, hex digits and ".jpg" also fit the form serveAvatar
    // accepts.
    const QString name = me + QLatin1Char('-') + ServerCrypto::randomHex(4) + QStringLiteral(".jpg");
    // The result is not needed here: if the folder could not be made, the write below fails and
    // gives the error reply.
    dir.mkpath(QStringLiteral("avatar"));
    if (!writeWhole(dir.filePath(QStringLiteral("avatar/") + name), *image)) {
        return error(ReplyCode::ServerFault, QStringLiteral("上传头像失败!"));
    }
    // The row is changed only after the file is written, so the address it gives already has a
    // picture behind it. The path part must stay the same as the "avatar/" route in
    // registerSessionRoutes.
    if (!db.exec(QStringLiteral("UPDATE users SET avatar_url = ?, modify_time = ? WHERE uid = ?"),
                 {ctx.httpBase() + QStringLiteral("avatar/") + name, nowMs(), me}))
        return error(ReplyCode::ServerFault, QStringLiteral("上传头像失败!"));
    return ok(tellRelatedOfProfile(me));
}

Reply SessionModule::routeFeedback(const QString& me, const QVariantMap& body) {
    const QString text = body.value(QStringLiteral("text")).toString();
    // Only the empty text is tested here; the upper length is set by the field rule in
    // registerSessionRoutes.
    if (text.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("反馈内容不能为空"));
    if (!db.exec(QStringLiteral("INSERT INTO feedback(uid, text, time) VALUES(?,?,?)"),
                 {me, text, nowMs()}))
        return error(ReplyCode::ServerFault, QStringLiteral("提交失败"));
    return ok();
}

}  // namespace pserver
