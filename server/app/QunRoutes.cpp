// Quns on the server: made by a user (their owner), members invited by uid or phone number
// (an invitation waits for the invitee's answer), members removed by the owner or leaving,
// renamed by the owner, disbanded by the owner unless the qun's wallet holds money, and the
// member's card name. Each change is told to every member, the actor and a removed member
// included, with a notice kept until acknowledged.
#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Bounds both a qun's name and a member's card name. QString::size counts UTF-16 units, so a
// character outside the basic plane, such as most emoji, uses two of the allowance.
constexpr int kQunNameMax = ServerLimits::kGroupName;
const QString kQunRenamedNotice = QStringLiteral("notify_rename_qun");

// A key that is missing from the body reads as an empty string, so callers need only one test for
// absent and empty alike.
QString qunText(const QVariantMap& body, const char* key) {
    return body.value(QLatin1String(key)).toString();
}

// Gives the message to refuse with, or nullopt when the name may be used. Blankness is judged on
// the trimmed name but length on the name as sent, since that is what gets stored: "  ab " counts
// as 5 and keeps its spaces.
std::optional<QString> qunNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("群名不能为空！");
    if (name.size() > kQunNameMax) return QStringLiteral("群名不能超过%1个字").arg(kQunNameMax);
    return std::nullopt;
}

}  // namespace

// Declares no state of its own: what it knows is in the database, read afresh by each helper.
// Handlers that change an existing qun mostly run in one order: refuse the caller if he has no
// right, write, then notify. The order matters, because qunInfo, qunMemberUids and pushToQun
// report the tables as they stand at the moment of the call.
class QunModule : public ServerModule {
public:
    explicit QunModule(ServerContext& context) : ServerModule(context) {}

    bool ensureQunSchema();
    bool isQunMember(const QString& qid, const QString& uid);
    QString qunOwner(const QString& qid);
    QStringList qunMemberUids(const QString& qid);
    QVariantMap qunMemberEntry(const QString& qid, const QString& uid);
    QVariantMap qunInfo(const QString& qid);
    QVariantList qunMemberList(const QString& qid);
    // A kept notice to every member of the qun and to the people named besides.
    // Takes a member and his name card out of a qun, both or neither.
    bool leaveQun(const QString& qid, const QString& uid);
    void pushToQun(const QString& qid, const QStringList& alsoTell, const QString& type,
                   const QVariantMap& content);
    // The refusal of a qun route by someone who is not a member (or, ownerOnly, not its owner).
    std::optional<Reply> qunMemberRefusal(const QString& me, const QString& qid, bool ownerOnly);
    // Files an invitation and tells the invitee; false for oneself, a stranger or a member.
    bool inviteToQun(const QString& me, const QString& qid, const QString& uid);
    Reply routeCreateQun(const QString& me, const QVariantMap& body);
    Reply routeQunMembers(const QString& me, const QVariantMap& body);
    Reply routeListQun(const QString& me, const QVariantMap& body);
    Reply routeInviteToQun(const QString& me, const QVariantMap& body);
    Reply routeInviteToQunByPhones(const QString& me, const QVariantMap& body);
    Reply routeAgreeQunInvitation(const QString& me, const QVariantMap& body);
    Reply routeRefuseQunInvitation(const QString& me, const QVariantMap& body);
    Reply routeKickFromQun(const QString& me, const QVariantMap& body);
    Reply routeQuitQun(const QString& me, const QVariantMap& body);
    Reply routeRenameQun(const QString& me, const QVariantMap& body);
    Reply routeDisbandQun(const QString& me, const QVariantMap& body);
    Reply routeQunRemark(const QString& me, const QVariantMap& body);
};

// Builds one module for all these routes and prepares its tables before linking them. Each linked
// lambda holds the shared pointer, so the module lives as long as any of its handlers can be
// called. A schema failure doesn't stop the linking; it is left in ctx.setupError.
void registerQunRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<QunModule>(context);
    m->ensureQunSchema();
    using Handler = Reply (QunModule::*)(const QString& me, const QVariantMap& body);
    // A new handler needs only a row here, provided it has the Handler signature; the loop below
    // links it and gives it the field rules.
    const std::pair<const char*, Handler> routes[] = {
        {"api.qunHandler.create_qun", &QunModule::routeCreateQun},
        {"api.qunHandler.get_user_list_by_qid", &QunModule::routeQunMembers},
        {"api.qunHandler.list_qun", &QunModule::routeListQun},
        {"api.qunHandler.invite_users_to_qun", &QunModule::routeInviteToQun},
        {"api.qunHandler.add_users_to_qun_by_phones", &QunModule::routeInviteToQunByPhones},
        {"api.qunHandler.agree_invite_user_to_qun_by_safe", &QunModule::routeAgreeQunInvitation},
        {"api.qunHandler.refuse_invite_user_to_qun_by_safe", &QunModule::routeRefuseQunInvitation},
        {"api.qunHandler.kick_user", &QunModule::routeKickFromQun},
        {"api.qunHandler.quit_qun", &QunModule::routeQuitQun},
        {"api.qunHandler.rename_qun", &QunModule::routeRenameQun},
        {"api.qunHandler.del_qun", &QunModule::routeDisbandQun},
        {"api.qunHandler.change_qun_user_remark", &QunModule::routeQunRemark},
    };
    // The fields these routes read, each of one type and bound; a qun's name and a member's
    // remark are bounded by their handlers, whose refusals the app shows.
    const QList<FieldRule> rules{
        {"qun_name", FieldType::Text},
        {"qun_remark", FieldType::Text},
        {"uids", FieldType::Text, ServerLimits::kPeopleList},
        {"user_list", FieldType::List, ServerLimits::kPeopleList},
    };
    // The same rule list goes to every route, whether or not the route reads each field.
    for (const auto& [route, handler] : routes) {
        // The init-capture makes a plain copy of the member pointer, because a structured binding
        // could not be captured directly before C++20. The module is captured by value to share
        // its ownership.
        table.link(QLatin1String(route),
                   [m, handler = handler](const LinkCall& c) { return ((*m).*handler)(c.me, c.body); });
        table.fields(QLatin1String(route), rules);
    }
}

// Makes only the invitation and card-name tables; quns and qun_members, which the other methods
// also use, must exist by the time a route runs. Invitations are keyed by msg_id, so one person
// may hold several to the same qun. Card names are keyed by qun and member, so there is at most
// one each, which routeQunRemark relies on to overwrite.
bool QunModule::ensureQunSchema() {
    const char* schema = R"SQL(
CREATE TABLE IF NOT EXISTS qun_invitations(msg_id TEXT PRIMARY KEY, qid TEXT NOT NULL,
  from_uid TEXT NOT NULL, to_uid TEXT NOT NULL, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS qun_remarks(qid TEXT NOT NULL, uid TEXT NOT NULL,
  remark TEXT NOT NULL, PRIMARY KEY(qid, uid));
)SQL";
    if (db.script(schema)) return true;
    // Keeps the first setup error: a message already there is not replaced by this one.
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

// The selected constant carries no meaning; a valid value shows that a row was found.
bool QunModule::isQunMember(const QString& qid, const QString& uid) {
    return db.value(QStringLiteral("SELECT 1 FROM qun_members WHERE qid = ? AND uid = ?"), {qid, uid}).isValid();
}

// An empty result means there is no such qun, and callers use it as their existence test.
QString QunModule::qunOwner(const QString& qid) {
    return db.value(QStringLiteral("SELECT owner_uid FROM quns WHERE qid = ?"), {qid}).toString();
}

QStringList QunModule::qunMemberUids(const QString& qid) {
    QStringList uids;
    for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM qun_members WHERE qid = ? ORDER BY uid"), {qid})) {
        uids << r[0].toString();
    }
    return uids;
}

// The person's own fields with the qun id and his card name added. An unknown person gives an
// empty map; a member who has set no card name gets an empty qun_remark.
QVariantMap QunModule::qunMemberEntry(const QString& qid, const QString& uid) {
    QVariantMap entry = ctx.person(uid);
    if (entry.isEmpty()) return {};
    entry.insert(QStringLiteral("qid"), qid);
    entry.insert(QStringLiteral("qun_remark"),
                 db.value(QStringLiteral("SELECT remark FROM qun_remarks WHERE qid = ? AND uid = ?"), {qid, uid})
                     .toString());
    return entry;
}

// The qun as clients receive it, or an empty map if it doesn't exist. The indexes below follow the
// column order of this SELECT, so change both together. Here "uid" is the owner, and "count" is
// taken from the membership rows at the time of the call.
QVariantMap QunModule::qunInfo(const QString& qid) {
    const auto rows =
        db.rows(QStringLiteral("SELECT qid, qun_name, owner_uid, time FROM quns WHERE qid = ?"), {qid});
    if (rows.isEmpty()) return {};
    const auto& q = rows.first();
    return {{QStringLiteral("qid"), q[0].toString()},
            {QStringLiteral("qun_name"), q[1].toString()},
            {QStringLiteral("uid"), q[2].toString()},
            {QStringLiteral("time"), q[3].toLongLong()},
            {QStringLiteral("avatar"), QString()},
            {QStringLiteral("has_wallet"), walletQunHas(ctx, qid) ? 1 : 0},
            {QStringLiteral("count"), qunMemberUids(qid).size()}};
}

QVariantList QunModule::qunMemberList(const QString& qid) {
    QVariantList users;
    for (const QString& uid : qunMemberUids(qid)) users.append(qunMemberEntry(qid, uid));
    return users;
}

// Recipients are the members at the time of the call, so run it after the membership change and
// name in alsoTell anyone who is no longer, or never was, a member. Nobody is told twice: with
// members a and b and alsoTell of b and c, the notice goes to a, b and c once each.
void QunModule::pushToQun(const QString& qid, const QStringList& alsoTell, const QString& type,
                              const QVariantMap& content) {
    QStringList told = qunMemberUids(qid);
    for (const QString& uid : alsoTell) {
        if (!told.contains(uid)) told << uid;
    }
    for (const QString& uid : told) ctx.tellKept(uid, type, content);
}

// Each step runs only if the one before it succeeded, so the commit is reached only after both
// deletes. A delete that matches no row still succeeds, so a member without a card name can leave
// too.
bool QunModule::leaveQun(const QString& qid, const QString& uid) {
    ServerDb::Transaction txn(db);
    return txn.began() && db.exec(QStringLiteral("DELETE FROM qun_members WHERE qid = ? AND uid = ?"), {qid, uid}) &&
           db.exec(QStringLiteral("DELETE FROM qun_remarks WHERE qid = ? AND uid = ?"), {qid, uid}) && txn.commit();
}

// Returns the reply to send back, or nullopt when the caller may go on. Existence is tested first,
// then membership, then ownership, so each caller gets the most basic reason. The owner must also
// have a membership row: owning the qun is not enough to pass.
std::optional<Reply> QunModule::qunMemberRefusal(const QString& me, const QString& qid,
                                                                    bool ownerOnly) {
    if (qid.isEmpty() || qunOwner(qid).isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("该群不存在"));
    if (!isQunMember(qid, me)) return error(ReplyCode::NotQunMember, QStringLiteral("您不是该群成员"));
    if (ownerOnly && qunOwner(qid) != me) return error(ReplyCode::Refused, QStringLiteral("只有群主可以这样做"));
    return std::nullopt;
}

// Writes the qun and its owner's membership in one transaction. Without the second row the owner
// would fail qunMemberRefusal on his own qun.
Reply QunModule::routeCreateQun(const QString& me, const QVariantMap& body) {
    const QString name = qunText(body, "qun_name");
    if (const auto problem = qunNameProblem(name)) return error(ReplyCode::BadRequest, *problem);
    const QString qid = QStringLiteral("q") + ServerCrypto::randomHex(8);
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // The values are positional and must follow the table's column order.
    good = good && db.exec(QStringLiteral("INSERT INTO quns VALUES(?,?,?,?)"), {qid, name, me, nowMs()});
    good = good && db.exec(QStringLiteral("INSERT INTO qun_members VALUES(?,?)"), {qid, me});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok(qunInfo(qid));
}

Reply QunModule::routeQunMembers(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, false)) return *refusal;
    QVariantMap data = qunInfo(qid);
    data.insert(QStringLiteral("qun_user_list"), qunMemberList(qid));
    return ok(data);
}

// Works from membership rows; the owner has one from creation, so quns he owns are listed along
// with those he joined. Someone in no qun gets an empty list, not an error.
Reply QunModule::routeListQun(const QString& me, const QVariantMap&) {
    QVariantList quns;
    for (const auto& r : db.rows(QStringLiteral("SELECT qid FROM qun_members WHERE uid = ? ORDER BY qid"), {me})) {
        quns.append(qunInfo(r[0].toString()));
    }
    return ok(QVariantMap{{QStringLiteral("qun_list"), quns}});
}

// The invitation row is written before the notice, since the msg_id in the notice is what
// routeAgreeQunInvitation and routeRefuseQunInvitation look up. If the insert fails, the invitee
// hears nothing. A pending invitation doesn't block another: each call adds a row with its own
// msg_id.
bool QunModule::inviteToQun(const QString& me, const QString& qid, const QString& uid) {
    if (uid == me || ctx.person(uid).isEmpty() || isQunMember(qid, uid)) return false;
    const QString msgId = ServerCrypto::randomHex(12);
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("INSERT INTO qun_invitations VALUES(?,?,?,?,?)"), {msgId, qid, me, uid, now}))
        return false;
    ctx.tellKept(uid, QStringLiteral("notify_invite_user_to_qun"),
             {{QStringLiteral("my_uid"), me},
              {QStringLiteral("nickname"), ctx.person(me).value(QStringLiteral("nickname"))},
              {QStringLiteral("qun_info"), qunInfo(qid)},
              {QStringLiteral("time"), now},
              {QStringLiteral("msg_id"), msgId}});
    return true;
}

// Any member may invite, not just the owner. The uids come as one comma-separated string, and
// empty parts are dropped: "a,,b" gives a and b. A uid that inviteToQun turns down is passed over,
// and the reply is still ok.
Reply QunModule::routeInviteToQun(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, false)) return *refusal;
    const QStringList uids = qunText(body, "uids").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (uids.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择要邀请的人"));
    for (const QString& uid : uids) inviteToQun(me, qid, uid.trimmed());
    return ok();
}

// Answers with a map keyed by phone number, holding whether the number belongs to a user and a
// ready text message. Entries without a phone are skipped, and a repeated number leaves one entry
// in the map.
Reply QunModule::routeInviteToQunByPhones(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, false)) return *refusal;
    const QString myName = ctx.person(me).value(QStringLiteral("nickname")).toString();
    const QString qunName = qunInfo(qid).value(QStringLiteral("qun_name")).toString();
    QVariantMap byPhone;
    for (const QVariant& entry : body.value(QStringLiteral("user_list")).toList()) {
        const QString phone = entry.toMap().value(QStringLiteral("phone")).toString();
        if (phone.isEmpty()) continue;
        const QString uid = ctx.uidForPhone(phone);
        if (!uid.isEmpty()) inviteToQun(me, qid, uid);
        // The flag says that the number has an account, not that an invitation was sent: it is
        // also true for someone already in the qun. Both names go to one arg call, which fills the
        // places in a single pass, so a nickname containing "%2" is not itself replaced by the
        // qun's name.
        byPhone.insert(phone, QVariantMap{
                                  {QStringLiteral("isPellionUser"), !uid.isEmpty()},
                                  {QStringLiteral("sms_content"),
                                   QStringLiteral("%1邀请您加入%2群，下载应用即可加入。").arg(myName, qunName)}});
    }
    return ok(byPhone);
}

// The lookup matches the message id, the qun and the caller together, so an invitation can be
// accepted only by the person it was addressed to. The stored from_uid, not anything in the
// request, names the inviter in the notice and reply.
Reply QunModule::routeAgreeQunInvitation(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    const QString inviter =
        db.value(QStringLiteral("SELECT from_uid FROM qun_invitations WHERE msg_id = ? AND qid = ? AND to_uid = ?"),
                  {qunText(body, "msg_id"), qid, me})
            .toString();
    if (inviter.isEmpty() || qunOwner(qid).isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("该邀请已失效"));
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // OR IGNORE lets someone who is already a member accept without a failure.
    good = good && db.exec(QStringLiteral("INSERT OR IGNORE INTO qun_members VALUES(?,?)"), {qid, me});
    // Clears all of his invitations to this qun, not just the one answered: if a and b both
    // invited him, accepting a's also drops b's.
    good = good && db.exec(QStringLiteral("DELETE FROM qun_invitations WHERE qid = ? AND to_uid = ?"), {qid, me});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const qint64 now = nowMs();
    // The membership is committed by now, so the newcomer is among the recipients without being
    // named, and the count in qun_info includes him. The notice carries only his entry, while the
    // reply gives him the whole member list.
    pushToQun(qid, {}, QStringLiteral("notify_agree_invite_add_to_qun"),
              {{QStringLiteral("opt_uid"), me},
               {QStringLiteral("my_uid"), inviter},
               {QStringLiteral("qid"), qid},
               {QStringLiteral("qun_info"), qunInfo(qid)},
               {QStringLiteral("qun_user_info"), qunMemberEntry(qid, me)},
               {QStringLiteral("time"), now}});
    return ok(QVariantMap{{QStringLiteral("opt_uid"), me},
                          {QStringLiteral("my_uid"), inviter},
                          {QStringLiteral("qid"), qid},
                          {QStringLiteral("qun_info"), qunInfo(qid)},
                          {QStringLiteral("qun_user_list"), qunMemberList(qid)},
                          {QStringLiteral("time"), now}});
}

// Like accepting, this removes every invitation the caller has to the qun. A single statement does
// the write, so no transaction is opened.
Reply QunModule::routeRefuseQunInvitation(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    const QString inviter =
        db.value(QStringLiteral("SELECT from_uid FROM qun_invitations WHERE msg_id = ? AND qid = ? AND to_uid = ?"),
                  {qunText(body, "msg_id"), qid, me})
            .toString();
    if (inviter.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("该邀请已失效"));
    if (!db.exec(QStringLiteral("DELETE FROM qun_invitations WHERE qid = ? AND to_uid = ?"), {qid, me}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const QVariantMap content{{QStringLiteral("opt_uid"), me},
                              {QStringLiteral("my_uid"), inviter},
                              {QStringLiteral("qid"), qid},
                              {QStringLiteral("qun_info"), qunInfo(qid)},
                              {QStringLiteral("userinfo"), ctx.person(me)},
                              {QStringLiteral("time"), nowMs()}};
    // The caller is not made a member by refusing, so he is named here to receive the notice as
    // well.
    pushToQun(qid, {me}, QStringLiteral("notify_refuse_invite_add_to_qun"), content);
    return ok(content);
}

Reply QunModule::routeKickFromQun(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    const QString removed = qunText(body, "opt_uid");
    if (const auto refusal = qunMemberRefusal(me, qid, true)) return *refusal;
    // The owner can't remove himself, which keeps the qun from having an owner without a
    // membership row. A missing opt_uid is an empty uid and normally fails the membership test.
    if (removed == me || !isQunMember(qid, removed)) {
        return error(ReplyCode::BadRequest, QStringLiteral("该用户不是群成员"));
    }
    if (!leaveQun(qid, removed)) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // The removed member hears it with the others.
    pushToQun(qid, {removed}, QStringLiteral("notify_kick_user_from_qun"),
              {{QStringLiteral("my_uid"), me},
               {QStringLiteral("opt_uid"), removed},
               {QStringLiteral("qid"), qid},
               {QStringLiteral("time"), nowMs()}});
    // Read after the removal, so the count is already lower: removing one of five members returns
    // 4.
    return ok(qunInfo(qid));
}

Reply QunModule::routeQuitQun(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, false)) return *refusal;
    // If the owner could leave, he would still be the recorded owner yet fail the membership test,
    // and no one could then rename or disband the qun.
    if (qunOwner(qid) == me) return error(ReplyCode::Refused, QStringLiteral("群主不能退出群，请解散该群"));
    if (!leaveQun(qid, me)) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // The caller's row is already gone, so he has to be named to hear of it.
    pushToQun(qid, {me}, QStringLiteral("notify_user_quit_from_qun"),
              {{QStringLiteral("my_uid"), me}, {QStringLiteral("qid"), qid}, {QStringLiteral("time"), nowMs()}});
    return ok();
}

Reply QunModule::routeRenameQun(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    // Only the owner renames, as the qun chat's menu offers it.
    if (const auto refusal = qunMemberRefusal(me, qid, true)) return *refusal;
    const QString name = qunText(body, "qun_name");
    if (const auto problem = qunNameProblem(name)) return error(ReplyCode::BadRequest, *problem);
    if (!db.exec(QStringLiteral("UPDATE quns SET qun_name = ? WHERE qid = ?"), {name, qid}))
        return error(ReplyCode::ServerFault, QStringLiteral("重命名失败"));
    // Read after the update so that the notice and the reply both carry the new name.
    const QVariantMap info = qunInfo(qid);
    // Every member's lists and open chat take the new name; the chat shows who renamed it.
    pushToQun(qid, {}, kQunRenamedNotice,
              {{QStringLiteral("my_uid"), me},
               {QStringLiteral("qid"), qid},
               {QStringLiteral("qun_name"), name},
               {QStringLiteral("qun_info"), info},
               {QStringLiteral("time"), nowMs()}});
    relayQunLine(ctx, me, qid, QStringLiteral("修改群名为“%1”").arg(name));
    return ok(info);
}

Reply QunModule::routeDisbandQun(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, true)) return *refusal;
    if (walletQunHoldsMoney(ctx, qid)) {
        return error(ReplyCode::QunWalletHoldsMoney, QStringLiteral("群钱包还有余额，不能解散"));
    }
    // The members' notices are kept with the disband and go out once it holds: nobody hears of
    // a disband that did not happen.
    const QStringList members = qunMemberUids(qid);
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    const auto notices = good ? ctx.keepNotices(members, QStringLiteral("notify_disband_qun"),
                                                {{QStringLiteral("my_uid"), me},
                                                 {QStringLiteral("qid"), qid},
                                                 {QStringLiteral("time"), nowMs()}})
                              : std::nullopt;
    good = good && notices.has_value();
    // The qun's rows go from all four tables or the disband fails as a whole. Once one step fails,
    // the remaining statements are skipped and the commit is not tried.
    for (const char* sql : {"DELETE FROM qun_members WHERE qid = ?", "DELETE FROM qun_invitations WHERE qid = ?",
                            "DELETE FROM qun_remarks WHERE qid = ?", "DELETE FROM quns WHERE qid = ?"}) {
        good = good && db.exec(QString::fromLatin1(sql), {qid});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Notices are paired with members by position, so the i-th notice belongs to members[i]. The
    // optional certainly has a value here, since without one the method has already returned.
    for (qsizetype i = 0; i < members.size(); ++i) ctx.pushTo(members[i], notices->at(i));
    return ok();
}

Reply QunModule::routeQunRemark(const QString& me, const QVariantMap& body) {
    const QString qid = qunText(body, "qid");
    if (const auto refusal = qunMemberRefusal(me, qid, false)) return *refusal;
    // Each member sets his own card name only.
    if (qunText(body, "opt_uid") != me) return error(ReplyCode::Refused, QStringLiteral("只能修改自己的群名片"));
    const QString remark = qunText(body, "qun_remark");
    // A blank card name is refused, so this route can replace one but not clear it. As with a
    // qun's name, the length counts surrounding spaces, and the text is stored as sent.
    if (remark.trimmed().isEmpty() || remark.size() > kQunNameMax) {
        return error(ReplyCode::BadRequest, QStringLiteral("群名片须为1到%1个字").arg(kQunNameMax));
    }
    // The (qid, uid) primary key makes this replace the member's earlier card name instead of
    // adding a second.
    if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO qun_remarks VALUES(?,?,?)"), {qid, me, remark})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    // The entry is built after the write, so it holds the new card name, along with the qid that
    // tells clients which qun it applies to.
    pushToQun(qid, {}, QStringLiteral("notify_qun_user_status"), qunMemberEntry(qid, me));
    return ok();
}

}  // namespace pserver
