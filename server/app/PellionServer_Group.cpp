// Organisation and qun rules of the server: member levels, meeting mode, and the refusal of
// group sends and history pages by those who may not make them. The app's speaking rights
// are only a courtesy; these checks are what holds.
#include "PellionServer.h"

#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// None is the answer for a route that is no group's send or history page, and groupRefusal lets
// such a route pass untouched.
enum class GroupKind { None, Organization, Qun };

// The default value means "not a group route". isSend separates posting from reading, because
// meeting mode silences members but leaves the history open to them.
struct GroupRoute {
    GroupKind kind = GroupKind::None;
    bool isSend = false;
};

// The organisation and qun routes that carry or read messages of one group.
GroupRoute groupRouteOf(const QString& route) {
    // The lists are static, so they are built on the first call and only searched afterwards. A
    // new group send route has to be entered here as well: left out, it would come back as None
    // and skip both the membership and the meeting mode check.
    static const QStringList orgSends{
        QStringLiteral("api.msgHandler.send_text_by_org_id"),
        QStringLiteral("api.picHandler.send_pic_by_org_id"),
        QStringLiteral("api.soundHandler.send_sound_by_org_id"),
        QStringLiteral("api.videoHandler.send_video_by_org_id"),
        QStringLiteral("api.fileHandler.send_file_by_org_id")};
    static const QStringList qunSends{
        QStringLiteral("api.msgHandler.send_msg_to_qun_by_text"),
        QStringLiteral("api.picHandler.send_pic_by_qid"),
        QStringLiteral("api.soundHandler.send_sound_by_qid"),
        QStringLiteral("api.videoHandler.send_video_by_qid"),
        QStringLiteral("api.fileHandler.send_file_by_qid")};
    if (orgSends.contains(route)) return {GroupKind::Organization, true};
    if (qunSends.contains(route)) return {GroupKind::Qun, true};
    // The two history routes carry isSend = false, so membership is all they are checked for.
    if (route == QLatin1String("api.msgHandler.get_org_msg_list_by_page")) {
        return {GroupKind::Organization, false};
    }
    if (route == QLatin1String("api.msgHandler.get_qun_msg_list_by_page")) {
        return {GroupKind::Qun, false};
    }
    return {};
}

}  // namespace

// Can be run at each start: it looks for the column first, since SQLite refuses to add one that
// already exists. The orgs table must be there already, or the ALTER fails. On false, *error holds
// the database's message, so the pointer must not be null.
bool PellionServer::ensureGroupSchema(QString* error) {
    // Files made before meeting mode existed get the column with every organisation ordinary.
    const auto columns = db_.rows(QStringLiteral("SELECT name FROM pragma_table_info('orgs')"));
    for (const auto& c : columns) {
        if (c.value(0).toString() == QLatin1String("chat_mode")) return true;
    }
    // SQLite accepts a NOT NULL column on a filled table only with a non-null default, which is
    // also the value that existing rows take.
    if (db_.exec(QStringLiteral("ALTER TABLE orgs ADD COLUMN chat_mode INTEGER NOT NULL DEFAULT 1"))) {
        return true;
    }
    *error = db_.lastError();
    return false;
}

// An unknown organisation reads as normal mode, so this cannot tell whether one exists; callers
// check the member's level first.
int PellionServer::orgChatMode(const QString& orgId) {
    const QVariant mode =
        db_.value(QStringLiteral("SELECT chat_mode FROM orgs WHERE org_id = ?"), {orgId});
    return mode.isValid() ? mode.toInt() : kChatModeNormal;
}

// With no membership row the empty value turns into 0, and callers read level 0 as "not a member".
// A real member must therefore never be stored with level 0.
int PellionServer::orgMemberLevel(const QString& orgId, const QString& uid) {
    return db_.value(QStringLiteral("SELECT level FROM org_members WHERE org_id = ? AND uid = ?"),
                     {orgId, uid})
        .toInt();
}

bool PellionServer::isQunMember(const QString& qid, const QString& uid) {
    return db_.value(QStringLiteral("SELECT 1 FROM qun_members WHERE qid = ? AND uid = ?"),
                     {qid, uid})
        .isValid();
}

// Returns the error to send back, or nullopt when these rules have no objection. nullopt does not
// mean the request was handled. The user is the one passed in as me; the body only names the
// group.
std::optional<PellionServer::Reply> PellionServer::groupRefusal(const QString& me,
                                                                const QString& route,
                                                                const QVariantMap& body) {
    const GroupRoute g = groupRouteOf(route);
    if (g.kind == GroupKind::Organization) {
        const QString orgId = body.value(QStringLiteral("org_id")).toString();
        const int level = orgMemberLevel(orgId, me);
        if (level == 0) return error(kNotOrgMemberCode, QStringLiteral("该用户不是组织用户"));
        // Membership is settled by now, so this concerns members alone. In meeting mode a level up
        // to and including kLevelNormal is refused, and anything higher may still speak.
        if (g.isSend && orgChatMode(orgId) == kChatModeMeeting && level <= kLevelNormal) {
            return error(kMeetingModeCode, QStringLiteral("本组织处于会议模式,暂不能发言"));
        }
    } else if (g.kind == GroupKind::Qun) {
        const QString qid = body.value(QStringLiteral("qid")).toString();
        if (!isQunMember(qid, me)) return error(kNotQunMemberCode, QStringLiteral("您不是该群成员"));
    }
    return std::nullopt;
}

// Checks the mode, then membership, then rank, and stores before telling anyone, so a failed
// update sends no notice.
PellionServer::Reply PellionServer::routeSetOrgChatMode(const QString& me, const QVariantMap& body) {
    const QString orgId = body.value(QStringLiteral("org_id")).toString();
    const int mode = body.value(QStringLiteral("chat_mode")).toInt();
    if (mode != kChatModeNormal && mode != kChatModeMeeting) {
        return error(400, QStringLiteral("参数错误"));
    }
    const int level = orgMemberLevel(orgId, me);
    if (level == 0) return error(kNotOrgMemberCode, QStringLiteral("该用户不是组织用户"));
    // Managers and co-managers set the mode; a VIP or an ordinary member may not.
    if (level < kLevelCoAdmin) return error(556, QStringLiteral("您的权限不够"));
    const qint64 now = nowMs();
    if (!db_.exec(QStringLiteral("UPDATE orgs SET chat_mode = ? WHERE org_id = ?"), {mode, orgId})) {
        return error(500, QStringLiteral("操作失败"));
    }
    const QVariantMap org{{QStringLiteral("org_id"), orgId},
                         {QStringLiteral("chat_mode"), mode},
                         {QStringLiteral("modify_chat_mode_time"), now}};
    // The caller is left out because the reply brings him the same org map.
    const auto members =
        db_.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ? AND uid <> ?"),
                 {orgId, me});
    // Kept like any other push, so that a member offline now finds it in his push box.
    for (const auto& m : members) {
        const QString uid = m.value(0).toString();
        // Each member gets an ack id of his own, since routeAck deletes a push by ack id and uid
        // together.
        const QString ackId = ServerCrypto::randomHex(12);
        const QVariantMap push{{QStringLiteral("type"), QStringLiteral("notify_org_chat_mode_changed")},
                               {QStringLiteral("content"), org},
                               {QStringLiteral("ack_id"), ackId},
                               {QStringLiteral("sync_tag"), currentSyncTag()}};
        // The row is written before the live push, so it is already there when the acknowledgement
        // comes. The values go in by position: ack id, uid, JSON body, creation time.
        db_.exec(QStringLiteral("INSERT INTO pushes VALUES(?,?,?,?)"),
                 {ackId, uid, QString::fromUtf8(FrameCodec::toJson(push)), now});
        pushTo(uid, push);
    }
    return ok(org);
}

// The refusal check runs first for every route that comes in. nullopt tells routeFrame to go on to
// the next handler, which is how a permitted group send reaches the chat code.
std::optional<PellionServer::Reply> PellionServer::routeGroup(const QString& me,
                                                              const QString& route,
                                                              const QVariantMap& body) {
    if (auto refused = groupRefusal(me, route, body)) return refused;
    if (route == QLatin1String("api.orgHandler.set_org_chat_mode")) {
        return routeSetOrgChatMode(me, body);
    }
    return std::nullopt;
}

}  // namespace pserver
