// The group module: organisation and qun rules (member levels, meeting mode, and the refusal
// of group sends and history pages by those who may not make them, a guard of the route table)
// and the contact list of a user's organisations and quns. The app's speaking rights are only
// a courtesy; these checks are what holds.
#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

enum class GroupKind { None, Organization, Qun };

struct GroupRoute {
    GroupKind kind = GroupKind::None;
    bool isSend = false;
};

// The organisation and qun routes that carry or read messages of one group.
GroupRoute groupRouteOf(const QString& route) {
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
    if (route == QLatin1String("api.msgHandler.get_org_msg_list_by_page")) {
        return {GroupKind::Organization, false};
    }
    if (route == QLatin1String("api.msgHandler.get_qun_msg_list_by_page")) {
        return {GroupKind::Qun, false};
    }
    return {};
}

}  // namespace

class GroupModule : public ServerModule {
public:
    static constexpr int kChatModeNormal = 1;
    static constexpr int kChatModeMeeting = 2;
    static constexpr int kLevelNormal = 100;
    static constexpr int kLevelCoAdmin = 300;

    explicit GroupModule(ServerContext& context) : ServerModule(context) {}

    bool ensureGroupSchema(QString* error);
    int orgChatMode(const QString& orgId);
    // The member's level in the organisation; 0 for a non-member.
    int orgMemberLevel(const QString& orgId, const QString& uid);
    bool isQunMember(const QString& qid, const QString& uid);
    // The refusal of a group send or page by a non-member, of a send by an ordinary member
    // while the organisation is in meeting mode, or by a member who is invisible in it or
    // blocks its messages; nothing when the route may go on. A guard of
    // the route table, so it holds for every route over either transport.
    std::optional<Reply> groupRefusal(const QString& me, const QString& route,
                                      const QVariantMap& body);
    Reply routeSetOrgChatMode(const QString& me, const QVariantMap& body);
    Reply routeContacts(const QString& me);
};

void registerGroupRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<GroupModule>(context);
    QString failure;
    if (!m->ensureGroupSchema(&failure) && context.setupError.isEmpty())
        context.setupError = failure;
    table.guard([m](const QString& me, const QString& route, const QVariantMap& body) {
        return m->groupRefusal(me, route, body);
    });
    table.link(QStringLiteral("api.orgHandler.set_org_chat_mode"),
               [m](const LinkCall& c) { return m->routeSetOrgChatMode(c.me, c.body); });
    table.link(QStringLiteral("api.initHandler.get_contacts_list"),
               [m](const LinkCall& c) { return m->routeContacts(c.me); });
}

bool GroupModule::ensureGroupSchema(QString* error) {
    // Files made before meeting mode existed get the column with every organisation ordinary.
    const auto columns = db.rows(QStringLiteral("SELECT name FROM pragma_table_info('orgs')"));
    for (const auto& c : columns) {
        if (c.value(0).toString() == QLatin1String("chat_mode")) return true;
    }
    if (db.exec(QStringLiteral("ALTER TABLE orgs ADD COLUMN chat_mode INTEGER NOT NULL DEFAULT 1"))) {
        return true;
    }
    *error = db.lastError();
    return false;
}

int GroupModule::orgChatMode(const QString& orgId) {
    const QVariant mode =
        db.value(QStringLiteral("SELECT chat_mode FROM orgs WHERE org_id = ?"), {orgId});
    return mode.isValid() ? mode.toInt() : kChatModeNormal;
}

int orgMemberLevel(ServerDb& db, const QString& orgId, const QString& uid) {
    return db.value(QStringLiteral("SELECT level FROM org_members WHERE org_id = ? AND uid = ?"),
                    {orgId, uid})
        .toInt();
}

bool orgLevelManages(int level) { return level >= GroupModule::kLevelCoAdmin; }

bool orgLevelManagesMember(int ownLevel, int memberLevel) {
    return orgLevelManages(ownLevel) && ownLevel > memberLevel;
}

int GroupModule::orgMemberLevel(const QString& orgId, const QString& uid) {
    return pserver::orgMemberLevel(db, orgId, uid);
}

bool GroupModule::isQunMember(const QString& qid, const QString& uid) {
    return db.value(QStringLiteral("SELECT 1 FROM qun_members WHERE qid = ? AND uid = ?"),
                     {qid, uid})
        .isValid();
}

std::optional<Reply> GroupModule::groupRefusal(const QString& me,
                                                                const QString& route,
                                                                const QVariantMap& body) {
    const GroupRoute g = groupRouteOf(route);
    if (g.kind == GroupKind::Organization) {
        const QString orgId = body.value(QStringLiteral("org_id")).toString();
        const int level = orgMemberLevel(orgId, me);
        if (level == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
        if (g.isSend) {
            // The reasons the app shows, in its order: meeting mode over blocking over stealth.
            if (orgChatMode(orgId) == kChatModeMeeting && level <= kLevelNormal) {
                return error(ReplyCode::NoRight, QStringLiteral("本组织处于会议模式,暂不能发言"));
            }
            const auto states = db.rows(
                QStringLiteral("SELECT stealth, black_msg FROM org_members WHERE org_id = ? AND uid = ?"),
                {orgId, me});
            if (!states.isEmpty() && states.first().value(1).toInt() != 0) {
                return error(ReplyCode::NoRight, QStringLiteral("您处于屏蔽组织消息状态,暂不能发言"));
            }
            if (!states.isEmpty() && states.first().value(0).toInt() != 0) {
                return error(ReplyCode::NoRight, QStringLiteral("您处于组织隐身状态,暂不能发言"));
            }
        }
    } else if (g.kind == GroupKind::Qun) {
        const QString qid = body.value(QStringLiteral("qid")).toString();
        if (!isQunMember(qid, me)) return error(ReplyCode::NotQunMember, QStringLiteral("您不是该群成员"));
    }
    return std::nullopt;
}

Reply GroupModule::routeSetOrgChatMode(const QString& me, const QVariantMap& body) {
    const QString orgId = body.value(QStringLiteral("org_id")).toString();
    const int mode = body.value(QStringLiteral("chat_mode")).toInt();
    if (mode != kChatModeNormal && mode != kChatModeMeeting) {
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    }
    const int level = orgMemberLevel(orgId, me);
    if (level == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // Managers and co-managers set the mode; a VIP or an ordinary member may not.
    if (level < kLevelCoAdmin) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const qint64 now = nowMs();
    if (!db.exec(QStringLiteral("UPDATE orgs SET chat_mode = ? WHERE org_id = ?"), {mode, orgId})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    const QVariantMap org{{QStringLiteral("org_id"), orgId},
                         {QStringLiteral("chat_mode"), mode},
                         {QStringLiteral("modify_chat_mode_time"), now}};
    const auto members =
        db.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ? AND uid <> ?"),
                 {orgId, me});
    // Kept like any other push, so that a member offline now finds it in his push box.
    for (const auto& m : members)
        ctx.tellKept(m.value(0).toString(), QStringLiteral("notify_org_chat_mode_changed"), org);
    return ok(org);
}

Reply GroupModule::routeContacts(const QString& me) {
    QVariantList orgs;
    const auto myOrgs = db.rows(
        QStringLiteral("SELECT o.org_id FROM orgs o JOIN org_members m ON m.org_id = o.org_id AND m.uid = ? "
                       "ORDER BY o.org_id"),
        {me});
    for (const auto& o : myOrgs) {
        const QString orgId = o[0].toString();
        // The organisation as every other reply sends it (its switches and profile included),
        // with its members and the phones this member may see.
        QVariantMap org = orgViewedBy(ctx, orgId, me);
        QVariantList users;
        for (const QString& uid : orgMemberUids(ctx, orgId)) users.append(orgMemberObject(ctx, orgId, uid));
        org.insert(QStringLiteral("user_list"), users);
        org.insert(QStringLiteral("org_user_phones"), orgPhonesFor(ctx, orgId, me));
        orgs.append(org);
    }
    QVariantList quns;
    const auto myQuns = db.rows(
        QStringLiteral("SELECT q.qid, q.qun_name, q.owner_uid, q.time FROM quns q JOIN qun_members m "
                       "ON m.qid = q.qid AND m.uid = ? ORDER BY q.qid"),
        {me});
    for (const auto& q : myQuns) {
        QVariantList users;
        const auto members = db.rows(
            QStringLiteral("SELECT uid FROM qun_members WHERE qid = ? ORDER BY uid"), {q[0]});
        for (const auto& m : members) {
            QVariantMap member = ctx.person(m[0].toString());
            member.insert(QStringLiteral("qid"), q[0].toString());
            users.append(member);
        }
        quns.append(QVariantMap{{QStringLiteral("qid"), q[0].toString()},
                                {QStringLiteral("qun_name"), q[1].toString()},
                                {QStringLiteral("uid"), q[2].toString()},
                                {QStringLiteral("time"), q[3].toLongLong()},
                                {QStringLiteral("count"), users.size()},
                                {QStringLiteral("is_create"), q[2].toString() == me ? 1 : 0},
                                {QStringLiteral("is_admin"), q[2].toString() == me ? 1 : 0},
                                {QStringLiteral("has_wallet"), walletQunHas(ctx, q[0].toString()) ? 1 : 0},
                                {QStringLiteral("user_list"), users}});
    }
    return ok(QVariantMap{{QStringLiteral("group_list"), friendGroupList(ctx, me)},
                          {QStringLiteral("org_list"), orgs},
                          {QStringLiteral("qun_list"), quns},
                          {QStringLiteral("activities_list"), QVariantList()}});
}

}  // namespace pserver
