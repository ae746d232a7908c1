// Organisation members: the member list and phones, the organisation as a member sees it,
// adding, removing and re-levelling members, the head's hand-over, name cards, a member's own
// settings and the organisation's phone and wallet switches. Every management route passes
// the one manager rule; every change is told to the organisation's members and kept until
// their links acknowledge it.
#include <QtCore/QSet>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Held as UTF-8 bytes, so each use goes through QString::fromUtf8. It is the one text for a
// refused right. A caller who is no member at all mostly gets NotOrgMember with its own text
// instead.
const char* const kOrgRefusedText = "您的权限不够";

// A missing key gives an empty string, and a number comes back as its decimal text. A handler can
// therefore accept an id or a level sent either way, but it has to deal with the empty string
// itself.
QString orgText(const QVariantMap& body, const char* key) {
    return body.value(QString::fromLatin1(key)).toString();
}

// A 0 or 1 given as a number; anything else is no value.
std::optional<int> orgFlag(const QVariantMap& body, const char* key) {
    // An empty answer means "not given or not usable". Most handlers turn that into BadRequest,
    // while routeMyOrgUserStatus uses it to leave a setting alone.
    const QVariant v = body.value(QString::fromLatin1(key));
    // QVariant would convert the text "1" to the number 1, so strings have to be turned away
    // before toInt sees them.
    if (v.typeId() == QMetaType::QString || !v.isValid()) return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    // Both tests are needed: ok catches values that do not convert, and the comparison catches
    // numbers such as 2 or -1. A boolean true converts to 1 and passes.
    if (!ok || (n != 0 && n != 1)) return std::nullopt;
    return n;
}

}  // namespace

// Holds the organisation handlers behind the routes. A handler that changes something reads its
// fields, compares levels taken fresh from org_members, writes, and then builds its answer and
// notices from the rows as they now stand. The class adds no data members of its own, so one
// instance can serve every route and a temporary one gives the same answers.
class OrgModule : public ServerModule {
public:
    // The levels are compared by size as well as by equality, so their order carries the ranking.
    // 0 is reserved for "not a member", which is why the lowest real level lies above it. The
    // values are stored in org_members.level, so changing one here would leave existing rows with
    // the old meaning.
    static constexpr int kLevelNormal = 100;
    static constexpr int kLevelVip = 200;
    static constexpr int kLevelCoAdmin = 300;
    static constexpr int kLevelHead = 400;
    // Counted in QString units (UTF-16), so a character outside the basic plane uses two of the
    // twenty. Adding members cuts a longer remark to this length, while changing a remark refuses
    // it.
    static constexpr int kOrgRemarkMax = 20;

    explicit OrgModule(ServerContext& context) : ServerModule(context) {}

    // Sets *error only when it answers false, so the pointer must be valid.
    bool ensureOrgSchema(QString* error);
    // The pserver:: prefix is needed: inside the class the plain name finds this two-argument
    // member, which hides the free function of the same name.
    int orgMemberLevel(const QString& orgId, const QString& uid) { return pserver::orgMemberLevel(db, orgId, uid); }
    // The organisation as the member sees it: counts, switches, his level and rights.
    QVariantMap orgObject(const QString& orgId, const QString& viewer);
    // Tells every member but `except` (kept until acked).
    void tellOrgMembers(const QString& orgId, const QString& type, const QVariantMap& content,
                        const QString& except = {});
    // Each member gets the organisation as he sees it ("notify_org_info").
    void tellOrgInfo(const QString& orgId, const QStringList& uids);
    // Adds people as ordinary members and tells the organisation; answers the added members.
    QVariantList addOrgMembers(const QString& me, const QString& orgId,
                               const QList<std::pair<QString, QString>>& uidsWithRemarks);
    Reply routeOrgUserList(const QString& me, const QVariantMap& body);
    Reply routeOrgUserMobiles(const QString& me, const QVariantMap& body);
    Reply routeManageOrgInfo(const QString& me, const QVariantMap& body);
    Reply routeMyOrgUserStatus(const QString& me, const QVariantMap& body);
    Reply routeAddOrgUsers(const QString& me, const QVariantMap& body);
    Reply routeAddOrgUsersWithRemark(const QString& me, const QVariantMap& body);
    Reply routeKickOrgUser(const QString& me, const QVariantMap& body);
    Reply routeChangeOrgUserLevel(const QString& me, const QVariantMap& body);
    Reply routeAttornOrg(const QString& me, const QVariantMap& body);
    Reply routeChangeOrgUserRemark(const QString& me, const QVariantMap& body);
    Reply routeOrgInvisible(const QString& me, const QVariantMap& body);
    Reply routeOrgNoDisturb(const QString& me, const QVariantMap& body);
    Reply routeOrgBlackMsg(const QString& me, const QVariantMap& body);
    // Takes the column as a third argument, so it does not fit OrgHandler and is linked
    // separately, once for each switch.
    Reply routeOrgSwitch(const QString& me, const QVariantMap& body, const QString& column);
};

using OrgHandler = Reply (OrgModule::*)(const QString& me, const QVariantMap& body);

// Creates one module and links every organisation route to it. Each linked handler holds its own
// shared pointer, so the module lives as long as any of those handlers does, well after this
// function returns.
void registerOrgRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<OrgModule>(context);
    QString failure;
    // The schema step stands first in the condition, so it runs even when an earlier setup error
    // exists. That earlier error is kept and this one is then dropped. The routes below are linked
    // in either case.
    if (!m->ensureOrgSchema(&failure) && context.setupError.isEmpty()) context.setupError = failure;
    const QList<std::pair<QString, OrgHandler>> routes{
        {QStringLiteral("api.orgHandler.get_org_user_list"), &OrgModule::routeOrgUserList},
        {QStringLiteral("api.orgHandler.get_org_user_mobiles"), &OrgModule::routeOrgUserMobiles},
        {QStringLiteral("api.orgHandler.getManageOrgInfo"), &OrgModule::routeManageOrgInfo},
        {QStringLiteral("api.orgSysHandler.set_my_org_user_status"), &OrgModule::routeMyOrgUserStatus},
        {QStringLiteral("api.orgHandler.add_org_users"), &OrgModule::routeAddOrgUsers},
        {QStringLiteral("api.orgHandler.add_users_to_org_contain_remark"), &OrgModule::routeAddOrgUsersWithRemark},
        {QStringLiteral("api.orgHandler.kick_user_from_org"), &OrgModule::routeKickOrgUser},
        {QStringLiteral("api.orgHandler.change_org_user_level"), &OrgModule::routeChangeOrgUserLevel},
        {QStringLiteral("api.orgHandler.attorn_org"), &OrgModule::routeAttornOrg},
        {QStringLiteral("api.orgHandler.change_org_user_remark"), &OrgModule::routeChangeOrgUserRemark},
        {QStringLiteral("api.orgHandler.set_invisible_in_org"), &OrgModule::routeOrgInvisible},
        {QStringLiteral("api.orgHandler.set_no_disturb_in_org"), &OrgModule::routeOrgNoDisturb},
        {QStringLiteral("api.orgHandler.set_black_msg_in_org"), &OrgModule::routeOrgBlackMsg},
    };
    // Handlers with the common signature are linked from a table, so a new one needs its
    // declaration in the class and one entry above.
    for (const auto& [route, handler] : routes) {
        // The init-capture copies the member pointer out of the structured binding. The list is
        // local to this function, so a reference into it would dangle once a request arrives.
        table.link(route, [m, handler = handler](const LinkCall& c) { return ((*m).*handler)(c.me, c.body); });
    }
    // The switches, each with its column; the column never comes from the request.
    const QList<std::pair<QString, QString>> switches{
        {QStringLiteral("api.orgHandler.setOrgWhetherUseRecallPhone"), QStringLiteral("use_recallphone")},
        {QStringLiteral("api.orgHandler.setOrgWhetherUseRecallPhoneOut"), QStringLiteral("use_recallphone_out")},
        {QStringLiteral("api.orgHandler.setOrgUserPhoneWhetherVisible"), QStringLiteral("phone_visible")},
        {QStringLiteral("api.orgHandler.setShareWalletToLowerOrgAll"), QStringLiteral("share_wallet_to_lower_org_all")},
    };
    for (const auto& [route, column] : switches) {
        // Each handler carries its own copy of the column name, which lets four routes share
        // routeOrgSwitch without the request having a say in the column.
        table.link(route, [m, column = column](const LinkCall& c) { return m->routeOrgSwitch(c.me, c.body, column); });
    }
}

// Adds whatever columns the two tables lack, so it can run at every start: on a complete schema it
// only reads. Both tables must already exist, since it alters tables and does not create them.
bool OrgModule::ensureOrgSchema(QString* error) {
    // Existing rows take these defaults when a column is added: no remark, visible, not muted,
    // with bell and vibration on. SQLite accepts a NOT NULL column in ADD COLUMN only with a
    // default that is not null, so a new entry needs one too.
    const QList<std::pair<QString, QString>> memberColumns{
        {QStringLiteral("remark"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("stealth"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("no_disturb"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("black_msg"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("bell"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
        {QStringLiteral("vibration"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")}};
    // phone_visible starts at 1 and the other switches at 0. A modify_time of 0 means "not changed
    // yet", and orgObject then shows the creation time in its place.
    const QList<std::pair<QString, QString>> orgColumns{
        {QStringLiteral("use_recallphone"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("use_recallphone_out"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("phone_visible"), QStringLiteral("INTEGER NOT NULL DEFAULT 1")},
        {QStringLiteral("share_wallet_to_lower_org_all"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("modify_time"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")}};
    auto addMissing = [&](const QString& table, const QList<std::pair<QString, QString>>& columns) {
        QSet<QString> have;
        for (const auto& c : db.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) {
            have.insert(c.value(0).toString());
        }
        for (const auto& [name, type] : columns) {
            // SQLite has no "if not exists" for ADD COLUMN and fails on a name already there, so
            // present columns must be skipped. This also lets a later run carry on after one that
            // stopped halfway.
            if (have.contains(name)) continue;
            if (!db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, name, type))) return false;
        }
        return true;
    };
    // The && stops at the first table that fails, so lastError below still belongs to the
    // statement that failed and is not replaced by work on the other table.
    if (addMissing(QStringLiteral("org_members"), memberColumns) && addMissing(QStringLiteral("orgs"), orgColumns)) {
        return true;
    }
    *error = db.lastError();
    return false;
}

// Every right the screens read, for a member at `level` (0: not a member), matching what the
// routes behind them allow: a right is 1 exactly where its route would carry the request out.
// The rights that depend on where the organisation stands in its tree (relations with superiors
// and subordinates) are added by the tree's own route; here they are 0.
QVariantMap orgAuthority(int level) {
    // The flags build on one another: level 100 sets member alone, 200 adds vip, and 400 adds
    // head. The manager flag is left to orgLevelManages, the same test the routes apply, so that
    // the rights shown and the rights enforced move together. Level 0 turns all four off, and with
    // them every right in the map.
    const int member = level > 0 ? 1 : 0;
    const int vip = level >= OrgModule::kLevelVip ? 1 : 0;
    const int manager = orgLevelManages(level) ? 1 : 0;
    const int head = level >= OrgModule::kLevelHead ? 1 : 0;
    // The map lists every key for every level, with 0 for a right not held, so a reader need not
    // tell a missing key from a refused right. When a route's rule changes, its entry here has to
    // change as well.
    return {
        // Membership and the organisation itself.
        {QStringLiteral("add_user"), manager},
        {QStringLiteral("kick_user"), manager},
        {QStringLiteral("send_sms_by_add_user"), manager},
        {QStringLiteral("attorn_org"), head},
        {QStringLiteral("disband_org"), head},
        {QStringLiteral("modify_org_name"), head},
        {QStringLiteral("edit_org_avatar"), manager},
        {QStringLiteral("edit_org_introduction"), manager},
        {QStringLiteral("belong_to_this_org"), member},
        // Seeing organisations and members: a member list is its own members' only.
        {QStringLiteral("see_org_info"), member},
        {QStringLiteral("see_org_user_list"), member},
        {QStringLiteral("see_higher_org_list"), member},
        {QStringLiteral("see_higher_org_user_list"), 0},
        {QStringLiteral("see_lower_org_list"), member},
        {QStringLiteral("see_lower_org_user_list"), 0},
        {QStringLiteral("see_lower_to_lower_org_list"), member},
        {QStringLiteral("see_lower_org_notice_statistics"), manager},
        {QStringLiteral("see_never_login_users"), manager},
        // Relations in the tree.
        {QStringLiteral("find_org_list_relation"), 0},
        {QStringLiteral("apply_to_become_a_subordinate_organization"), 0},
        {QStringLiteral("dispose_apply_to_become_a_subordinate_organization"), manager},
        {QStringLiteral("remove_the_lower_organizations_relationship"), 0},
        // Announcements and their polls: every member opens an announcement's source; relaying it
        // and the poll results (vote, score, sign-up) are VIP and up; publishing and managing are
        // the managers'.
        {QStringLiteral("manage_org_affiche"), manager},
        {QStringLiteral("publish_or_remove_org_affiche"), manager},
        {QStringLiteral("relay_org_affiche"), vip},
        {QStringLiteral("see_org_affiche_manage_detail"), member},
        {QStringLiteral("see_org_affiche_ori_detail"), member},
        {QStringLiteral("see_org_affiche_relay_detail"), vip},
        {QStringLiteral("lead_out_org_notice_comments"), manager},
        {QStringLiteral("see_vote_detail"), vip},
        {QStringLiteral("see_score_detail"), vip},
        {QStringLiteral("see_signup_deatil"), vip},
        {QStringLiteral("promotional_activity"), vip},
        {QStringLiteral("manage_shorthand"), manager},
        // Chat and member settings.
        {QStringLiteral("send_org_msg"), member},
        {QStringLiteral("set_chat_mode"), manager},
        {QStringLiteral("set_administrative_level"), manager},
        {QStringLiteral("set_org_user_level"), manager},
        {QStringLiteral("set_or_remove_normal_manager"), head},
        {QStringLiteral("set_or_remove_distinguished_guest"), manager},
        {QStringLiteral("set_all_org_user_remark"), manager},
        {QStringLiteral("set_my_org_remark"), member},
        {QStringLiteral("set_org_user_visible"), member},
        {QStringLiteral("set_org_black_msg"), member},
        {QStringLiteral("set_org_no_disturb"), member},
        {QStringLiteral("set_whether_the_bell"), member},
        {QStringLiteral("set_whether_vibration"), member},
        {QStringLiteral("set_phone_visible"), manager},
        // No route changes a member's password.
        {QStringLiteral("modify_user_password"), 0},
        {QStringLiteral("lead_out_to_mobile_address_list"), manager},
        // The wallet: every member sees it, pays into it and lets it pay his conference calls (as
        // the organisation's call-back switches allow); invoices and transfers out of it are the
        // managers'.
        {QStringLiteral("see_org_wallet"), member},
        {QStringLiteral("use_charge_org_wallet"), member},
        {QStringLiteral("use_deduct_org_wallet"), member},
        {QStringLiteral("wallet_transfer"), manager},
        {QStringLiteral("see_org_deduct_order"), member},
        {QStringLiteral("apply_invoice"), manager},
        {QStringLiteral("set_share_wallet_to_lower_org_all"), head},
        {QStringLiteral("set_use_recallphone"), manager},
        {QStringLiteral("set_use_recallphone_out"), manager},
        {QStringLiteral("use_org_recall_phone"), member},
    };
}

// Starts from the person's general record and lays the membership fields over it. Handlers call it
// after their write so that answers and notices show what was stored, except on removal, where it
// has to run first.
QVariantMap orgMemberObject(ServerContext& context, const QString& orgId, const QString& uid) {
    const auto rows = context.db.rows(
        QStringLiteral("SELECT level, join_time, remark, stealth, no_disturb, black_msg, bell, vibration "
                       "FROM org_members WHERE org_id = ? AND uid = ?"),
        {orgId, uid});
    QVariantMap member = context.person(uid);
    // This guard must come before rows.first(), which needs a non-empty list. The result is empty
    // when either the membership or the person is missing, so no half-filled member goes out.
    if (rows.isEmpty() || member.isEmpty()) return {};
    const auto& r = rows.first();
    member.insert(QStringLiteral("org_id"), orgId);
    member.insert(QStringLiteral("org_user_level"), r[0].toInt());
    // Sent as stored. addOrgMembers writes nowMs() here undivided, whereas an organisation's
    // modify_time is written divided by 1000, so the two must not be compared directly.
    member.insert(QStringLiteral("join_time"), r[1].toLongLong());
    member.insert(QStringLiteral("org_remark"), r[2].toString());
    // 1 hides the member and silences him in the chat.
    member.insert(QStringLiteral("org_user_visible"), r[3].toInt());
    // These settings are read by position, so the order of columns in the SELECT above and the
    // indexes here have to change together.
    member.insert(QStringLiteral("org_no_disturb"), r[4].toInt());
    member.insert(QStringLiteral("org_black_msg"), r[5].toInt());
    member.insert(QStringLiteral("whether_the_bell"), r[6].toInt());
    member.insert(QStringLiteral("whether_vibration"), r[7].toInt());
    return member;
}

// Highest level first, with equal levels ordered by uid, so that the list comes out the same way
// each time. The answer is a snapshot: a member removed afterwards is still in it, which
// routeKickOrgUser depends on.
QStringList orgMemberUids(ServerContext& context, const QString& orgId) {
    QStringList out;
    for (const auto& r : context.db.rows(QStringLiteral("SELECT uid FROM org_members WHERE org_id = ? ORDER BY level DESC, uid"),
                                  {orgId})) {
        out.append(r[0].toString());
    }
    return out;
}

// Builds the phone list for one particular viewer. A member whose phone the viewer may not see is
// left out altogether, so the list can be shorter than the member list and has to be matched by
// uid, not by position.
QVariantList orgPhonesFor(ServerContext& context, const QString& orgId, const QString& viewer) {
    const QString phoneKey = context.keyValue(QStringLiteral("phoneNumberKey"));
    // The caller's membership is not tested here. A stranger has level 0 and would still get the
    // phones marked visible, so the routes check membership before they call this.
    const int viewerLevel = orgMemberLevel(context.db, orgId, viewer);
    QVariantList phones;
    // The phone_visible read here is the user's own, from users, and not the organisation's switch
    // of the same name in orgs. The inner join drops a membership that has no row in users.
    const auto rows = context.db.rows(QStringLiteral("SELECT m.uid, m.level, u.phone, u.phone_visible FROM org_members m "
                                              "JOIN users u ON u.uid = m.uid WHERE m.org_id = ? ORDER BY m.uid"),
                               {orgId});
    for (const auto& m : rows) {
        const QString uid = m[0].toString();
        // Any one of three grounds is enough: the phone is the viewer's own, its owner shows it,
        // or the viewer ranks strictly higher. With a hidden phone, a viewer at 300 sees that of a
        // member at 200 but not that of another at 300.
        if (uid == viewer || m[3].toInt() == 1 || viewerLevel > m[1].toInt()) {
            // The number is passed through scramble and does not go out as plain text, so whoever
            // reads the list must undo that with the matching key.
            phones.append(QVariantMap{{QStringLiteral("uid"), uid},
                                      {QStringLiteral("phone"), ServerCrypto::scramble(phoneKey, m[2].toString())}});
        }
    }
    return phones;
}

// Reads everything anew on each call, so after a change it already shows the new state. The level
// and the rights in it belong to the viewer, so an object built for one member must not be sent to
// another.
QVariantMap OrgModule::orgObject(const QString& orgId, const QString& viewer) {
    const auto rows = db.rows(
        QStringLiteral("SELECT org_name, parent_id, create_time, modify_time, use_recallphone, use_recallphone_out, "
                       "phone_visible, share_wallet_to_lower_org_all FROM orgs WHERE org_id = ?"),
        {orgId});
    // An unknown organisation gives an empty map, which callers can test for. The check also
    // protects rows.first() below.
    if (rows.isEmpty()) return {};
    const auto& o = rows.first();
    // A viewer who is not a member gets level 0 and with it a rights map full of zeros. This is
    // what someone just removed receives.
    const int level = orgMemberLevel(orgId, viewer);
    const int count = db.value(QStringLiteral("SELECT COUNT(*) FROM org_members WHERE org_id = ?"), {orgId}).toInt();
    // Counts direct children only; organisations further down the tree are not included.
    const int lower = db.value(QStringLiteral("SELECT COUNT(*) FROM orgs WHERE parent_id = ?"), {orgId}).toInt();
    // Rows that have not been changed hold 0, which would read as the start of the epoch. With
    // create_time 5000 and modify_time 0 the answer is 5000; once modify_time is 7000 it is 7000.
    const qint64 modified = o[3].toLongLong() ? o[3].toLongLong() : o[2].toLongLong();
    // The profile (introduction, industry, administrative level, avatar) is every member's to
    // see, wherever the organisation is sent: the one place each of them is kept.
    const auto profile = db.rows(QStringLiteral("SELECT industry_id, administrative_id, administrative_name, avatar_url "
                                                "FROM org_profiles WHERE org_id = ?"),
                                 {orgId});
    // An organisation without a profile row gives empty strings, so the keys are present either
    // way. The index follows the order of the columns in the SELECT just above.
    const auto profileText = [&profile](int i) { return profile.isEmpty() ? QString("") : profile.first()[i].toString(); };
    // Some values go out under two keys: the one stored avatar serves as both original and
    // breviary image, and the one member count fills both count fields. higher_org_count can only
    // be 0 or 1, because a row holds a single parent_id.
    return {{QStringLiteral("org_id"), orgId},
            {QStringLiteral("org_introduction"),
             db.value(QStringLiteral("SELECT org_introduction FROM orgs WHERE org_id = ?"), {orgId}).toString()},
            {QStringLiteral("industry_id"), profileText(0)},
            {QStringLiteral("org_administration_id"), profileText(1)},
            {QStringLiteral("org_administration_name"), profileText(2)},
            {QStringLiteral("org_avatar_original_img_url"), profileText(3)},
            {QStringLiteral("org_avatar_breviary_img_url"), profileText(3)},
            {QStringLiteral("org_name"), o[0].toString()},
            {QStringLiteral("org_type"), 1},
            {QStringLiteral("create_time"), o[2].toLongLong()},
            {QStringLiteral("modify_time"), modified},
            {QStringLiteral("count"), count},
            {QStringLiteral("org_user_count_all"), count},
            {QStringLiteral("higher_org_count"), o[1].toString().isEmpty() ? 0 : 1},
            {QStringLiteral("lower_org_count"), lower},
            {QStringLiteral("org_user_level"), level},
            {QStringLiteral("chat_mode"), db.value(QStringLiteral("SELECT chat_mode FROM orgs WHERE org_id = ?"), {orgId}).toInt()},
            {QStringLiteral("use_recallphone"), o[4].toInt()},
            {QStringLiteral("use_recallphone_out"), o[5].toInt()},
            {QStringLiteral("phone_visible"), o[6].toInt()},
            {QStringLiteral("share_wallet_to_lower_org_all"), o[7].toInt()},
            {QStringLiteral("org_authority"), orgAuthority(level)}};
}

// Gives code that has only a context the same view the routes send. A temporary module is enough
// because all that orgObject reads comes from the database.
QVariantMap orgViewedBy(ServerContext& context, const QString& orgId, const QString& viewer) {
    return OrgModule(context).orgObject(orgId, viewer);
}

void OrgModule::tellOrgMembers(const QString& orgId, const QString& type, const QVariantMap& content,
                                   const QString& except) {
    // The recipients are read at the moment of the call, so someone just added is included and
    // someone just removed is not. All of them get identical content; anything that depends on the
    // viewer has to go through tellOrgInfo. With `except` left empty, nobody is passed over.
    for (const QString& uid : orgMemberUids(ctx, orgId)) {
        if (uid != except) ctx.tellKept(uid, type, content);
    }
}

void OrgModule::tellOrgInfo(const QString& orgId, const QStringList& uids) { tellOrgInfoTo(ctx, orgId, uids); }

// Builds the object once for each recipient, because level and rights differ between them.
// Membership is not checked: a uid outside the organisation would be sent an object with level 0.
void tellOrgInfoTo(ServerContext& context, const QString& orgId, const QStringList& uids) {
    for (const QString& uid : uids)
        context.tellKept(uid, QStringLiteral("notify_org_info"), orgViewedBy(context, orgId, uid));
}

// ---------------------------------------------------------------- reading

Reply OrgModule::routeOrgUserList(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    QVariantList members;
    // Reads each member separately, so the number of queries grows with the size of the
    // organisation. The order is that of orgMemberUids, the highest level first.
    for (const QString& uid : orgMemberUids(ctx, orgId)) members.append(orgMemberObject(ctx, orgId, uid));
    // Phones travel in a list of their own because which of them may be shown depends on the
    // caller, while the member objects are the same for everyone.
    return ok(QVariantMap{{QStringLiteral("org_id"), orgId},
                          {QStringLiteral("org_user_phones"), orgPhonesFor(ctx, orgId, me)},
                          {QStringLiteral("zelta_list"), members}});
}

Reply OrgModule::routeOrgUserMobiles(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // The same phone list that routeOrgUserList sends, for a caller who does not need the members
    // again.
    return ok(QVariantMap{{QStringLiteral("org_id"), orgId}, {QStringLiteral("org_user_phones"), orgPhonesFor(ctx, orgId, me)}});
}

Reply OrgModule::routeManageOrgInfo(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // Open to every member, not just managers: the caller's own level and rights inside the object
    // tell him what he may do.
    return ok(orgObject(orgId, me));
}

Reply OrgModule::routeMyOrgUserStatus(const QString& me, const QVariantMap& body) {
    const QVariantList orgIds = body.value(QStringLiteral("org_ids")).toList();
    const QVariantMap status = body.value(QStringLiteral("my_org_user_status")).toMap();
    // The two settings are independent, and one that is missing or malformed is left as it is. The
    // request is refused only when neither can be used.
    const auto bell = orgFlag(status, "whether_the_bell");
    const auto vibration = orgFlag(status, "whether_vibration");
    if (orgIds.isEmpty() || (!bell && !vibration)) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // All organisations are checked before the first write, so one in which the caller is no
    // member refuses the whole request and leaves the others unchanged.
    for (const QVariant& id : orgIds) {
        if (orgMemberLevel(id.toString(), me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    }
    // One request can touch several organisations and two columns in each; the transaction makes
    // them take effect together.
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    for (const QVariant& id : orgIds) {
        // &= does not stop at the first failure: the remaining updates still run, but one failure
        // is enough to keep the commit below from being reached.
        if (bell) good &= db.exec(QStringLiteral("UPDATE org_members SET bell = ? WHERE org_id = ? AND uid = ?"),
                                   {*bell, id.toString(), me});
        if (vibration) good &= db.exec(QStringLiteral("UPDATE org_members SET vibration = ? WHERE org_id = ? AND uid = ?"),
                                        {*vibration, id.toString(), me});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok(QVariantMap{});
}

// ---------------------------------------------------------------- members

QVariantList OrgModule::addOrgMembers(const QString& me, const QString& orgId,
                                          const QList<std::pair<QString, QString>>& uidsWithRemarks) {
    // Taken once, so everyone added by the same request gets the same join time.
    const qint64 now = nowMs();
    QVariantList added;
    QStringList addedUids;
    for (const auto& [uid, remark] : uidsWithRemarks) {
        // Passes over an entry that names nobody, an unknown person, someone already in the
        // organisation (whose level and remark stay as they are) and a uid repeated within the
        // list. A bad entry does not hold up the others.
        if (uid.isEmpty() || ctx.person(uid).isEmpty() || orgMemberLevel(orgId, uid) != 0 || addedUids.contains(uid)) continue;
        // An over-long remark is shortened, not refused: a name of 25 units is stored as its first
        // 20. This suits phone-book names, which nobody typed with the limit in mind.
        if (!db.exec(QStringLiteral("INSERT INTO org_members(org_id, uid, level, join_time, remark) VALUES(?,?,?,?,?)"),
                      {orgId, uid, kLevelNormal, now, remark.left(kOrgRemarkMax)})) {
            // A failed insert loses that one person only. There is no transaction around the loop,
            // so those added before him stay, and the returned list shows who got in.
            continue;
        }
        addedUids.append(uid);
        // Read back after the insert, so the object carries the stored level, join time and
        // shortened remark.
        added.append(orgMemberObject(ctx, orgId, uid));
    }
    // When nobody was added, the change time stays put and no one is told.
    if (added.isEmpty()) return added;
    // The members are in; a time not moved only makes clients refresh the organisation later.
    if (!db.exec(QStringLiteral("UPDATE orgs SET modify_time = ? WHERE org_id = ?"), {now / 1000, orgId}))
        ServerContext::console(QStringLiteral("an organisation's change time stays: %1").arg(db.lastError()));
    // Each member hears it with the organisation as he sees it.
    for (const QString& uid : orgMemberUids(ctx, orgId)) {
        // Built after the inserts, so the count already includes the newcomers. They are among the
        // recipients too, and this is how they learn of the organisation. The manager who added
        // them is also told.
        const QVariantMap org = orgObject(orgId, uid);
        // The two notices differ in shape: for one person org_user_info is a single member object,
        // for several org_users is a list and the adding manager is named in my_user_info. The
        // choice follows the number really added, so a request for three of whom two were already
        // members sends the single form.
        if (added.size() == 1) {
            ctx.tellKept(uid, QStringLiteral("notify_add_user_to_org"),
                     {{QStringLiteral("org_info"), org}, {QStringLiteral("org_user_info"), added.first()}});
        } else {
            ctx.tellKept(uid, QStringLiteral("notify_org_add_users"),
                     {{QStringLiteral("org_info"), org},
                      {QStringLiteral("my_user_info"), ctx.person(me)},
                      {QStringLiteral("org_users"), added}});
        }
    }
    return added;
}

Reply OrgModule::routeAddOrgUsers(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    // Checked before the list is read, so a caller without the right gets no hint about which
    // phones have an account.
    if (!orgLevelManages(orgMemberLevel(orgId, me))) return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    QList<std::pair<QString, QString>> wanted;
    for (const QVariant& entry : body.value(QStringLiteral("user_list")).toList()) {
        const QVariantMap m = entry.toMap();
        QString phone = m.value(QStringLiteral("phone")).toString();
        // Hyphens are dropped before the lookup, so "555-01-23" is looked up as "5550123". Other
        // separators, such as spaces, are kept.
        phone.remove(QLatin1Char('-'));
        const QString name = m.value(QStringLiteral("name")).toString();
        // The name the manager has for the person becomes his first remark in the organisation.
        // The lookup result is not tested here, because addOrgMembers skips a uid that is empty or
        // unknown.
        wanted.append({ctx.uidForPhone(phone), name});
    }
    const QVariantList added = addOrgMembers(me, orgId, wanted);
    // Holds only the people newly added, so the caller finds out who was skipped by comparing it
    // with what he sent.
    return ok(QVariantMap{{QStringLiteral("user_list"), added}});
}

Reply OrgModule::routeAddOrgUsersWithRemark(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    if (!orgLevelManages(orgMemberLevel(orgId, me))) return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    QList<std::pair<QString, QString>> wanted;
    for (const QVariant& entry : body.value(QStringLiteral("user_list")).toList()) {
        const QVariantMap m = entry.toMap();
        // An entry without a uid names no one.
        const QString uid = m.value(QStringLiteral("uid")).toString();
        if (!uid.isEmpty()) wanted.append({uid, m.value(QStringLiteral("org_remark")).toString()});
    }
    const QVariantList added = addOrgMembers(me, orgId, wanted);
    // Here the time is in seconds, unlike the join_time inside each listed member.
    return ok(QVariantMap{{QStringLiteral("time"), nowMs() / 1000}, {QStringLiteral("user_list"), added}});
}

Reply OrgModule::routeKickOrgUser(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    const QString other = orgText(body, "opt_uid");
    const int target = orgMemberLevel(orgId, other);
    // Nobody can remove himself here. A target outside the organisation gets the same refusal as a
    // target ranked too high, and the rest is decided by comparing the two levels.
    if (other == me || target == 0 || !orgLevelManagesMember(orgMemberLevel(orgId, me), target)) {
        return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    }
    // Both reads have to come before the delete. Afterwards orgMemberObject would find no row and
    // give an empty map, and the list of people to tell would lack the one who leaves.
    const QVariantMap leaving = orgMemberObject(ctx, orgId, other);
    const QStringList told = orgMemberUids(ctx, orgId);
    if (!db.exec(QStringLiteral("DELETE FROM org_members WHERE org_id = ? AND uid = ?"), {orgId, other})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    // The one who leaves hears it too: his app drops the organisation.
    for (const QString& uid : told) {
        // Read after the delete, so in an organisation of five everyone sees a count of four, and
        // the removed member sees level 0 with no rights.
        QVariantMap org = orgObject(orgId, uid);
        // An empty object means the organisation's row is gone, and a notice without it would not
        // say what was left.
        if (org.isEmpty()) continue;
        ctx.tellKept(uid, QStringLiteral("notify_user_leave_from_org"),
                 {{QStringLiteral("org_info"), org},
                  {QStringLiteral("org_user_info"), leaving},
                  {QStringLiteral("my_uid"), me},
                  {QStringLiteral("opt_uid"), other}});
    }
    return ok();
}

Reply OrgModule::routeChangeOrgUserLevel(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    const QString other = orgText(body, "opt_uid");
    bool isNumber = false;
    // Going through text lets the level arrive as 200 or as "200". A missing or non-numeric value
    // leaves isNumber false and is refused below.
    const int wanted = orgText(body, "org_user_level").toInt(&isNumber);
    // The head's role changes hands only through the hand-over.
    if (!isNumber || (wanted != kLevelCoAdmin && wanted != kLevelVip && wanted != kLevelNormal)) {
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    }
    const int own = orgMemberLevel(orgId, me);
    const int target = orgMemberLevel(orgId, other);
    // The caller must rank high enough over the member as he is now, and the new level must lie
    // below the caller's own. A co-admin at 300 can thus raise someone from 100 to 200 but cannot
    // make another co-admin; that takes the head at 400.
    if (other == me || target == 0 || !orgLevelManagesMember(own, target) || wanted >= own) {
        return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    }
    if (!db.exec(QStringLiteral("UPDATE org_members SET level = ? WHERE org_id = ? AND uid = ?"), {wanted, orgId, other})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    QVariantMap member = orgMemberObject(ctx, orgId, other);
    QVariantMap notice = member;
    notice.insert(QStringLiteral("opt_uid"), other);
    notice.insert(QStringLiteral("my_uid"), me);
    // The caller is left out because the reply already brings him the changed member. The member
    // concerned is told along with the rest.
    tellOrgMembers(orgId, QStringLiteral("notify_org_user_level_changed"), notice, me);
    // The level also decides which rights the organisation object shows, so the member whose level
    // changed needs a new one. Nobody else's view has changed.
    tellOrgInfo(orgId, {other});
    return ok(member);
}

Reply OrgModule::routeAttornOrg(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    const QString other = orgText(body, "opt_uid");
    // Only the head himself can hand over, and only to someone already in the organisation, since
    // the updates below change existing rows and add none.
    if (orgMemberLevel(orgId, me) != kLevelHead || other == me || orgMemberLevel(orgId, other) == 0) {
        return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    }
    // Taken once, so the time in the reply equals the one stored.
    const qint64 seconds = nowMs() / 1000;
    ServerDb::Transaction txn(db);
    // Both level changes must take effect together: the first alone would leave two heads, the
    // second alone none. The chain stops at the first failure and the commit is then not
    // attempted. The former head stays on as co-admin.
    const bool good =
        txn.began() &&
        db.exec(QStringLiteral("UPDATE org_members SET level = ? WHERE org_id = ? AND uid = ?"), {kLevelHead, orgId, other}) &&
        db.exec(QStringLiteral("UPDATE org_members SET level = ? WHERE org_id = ? AND uid = ?"), {kLevelCoAdmin, orgId, me}) &&
        db.exec(QStringLiteral("UPDATE orgs SET modify_time = ? WHERE org_id = ?"), {seconds, orgId});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Two people changed level, so two notices go out, one about each. The loop runs after the
    // commit, so both objects show the new levels.
    for (const QString& uid : {other, me}) {
        QVariantMap notice = orgMemberObject(ctx, orgId, uid);
        notice.insert(QStringLiteral("opt_uid"), uid);
        notice.insert(QStringLiteral("my_uid"), me);
        tellOrgMembers(orgId, QStringLiteral("notify_org_user_level_changed"), notice, me);
    }
    // Both now have different rights and need a new organisation object. This also reaches the
    // former head, whom the notices above leave out.
    tellOrgInfo(orgId, {other, me});
    return ok(QVariantMap{{QStringLiteral("time"), seconds}});
}

Reply OrgModule::routeChangeOrgUserRemark(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    const QString other = orgText(body, "opt_uid");
    const QString remark = orgText(body, "org_remark");
    // Trimming is for the test only: a card of nothing but spaces is refused, while spaces around
    // a real text are stored as sent.
    if (remark.trimmed().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("组织名片不能为空！"));
    // Twenty units pass and twenty-one are refused. The user typed this text himself, so he is
    // told about it instead of having it cut.
    if (remark.size() > kOrgRemarkMax) return error(ReplyCode::BadRequest, QStringLiteral("组织名片过长"));
    const int target = orgMemberLevel(orgId, other);
    // One's own name card is one's own; another's only for a manager above him.
    const bool allowed = target != 0 && (other == me || orgLevelManagesMember(orgMemberLevel(orgId, me), target));
    if (!allowed) return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    if (!db.exec(QStringLiteral("UPDATE org_members SET remark = ? WHERE org_id = ? AND uid = ?"), {remark, orgId, other})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    QVariantMap member = orgMemberObject(ctx, orgId, other);
    QVariantMap notice = member;
    notice.insert(QStringLiteral("opt_uid"), other);
    notice.insert(QStringLiteral("my_uid"), me);
    // When a manager changes someone else's card, that person hears of it here; only the one who
    // made the change is left out.
    tellOrgMembers(orgId, QStringLiteral("notify_org_user_remark_changed"), notice, me);
    return ok(member);
}

// ---------------------------------------------------------------- own settings

Reply OrgModule::routeOrgInvisible(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    // The value is stored as it comes, without being turned round: despite the key's name, 1 means
    // hidden, which matches the stealth column and what orgMemberObject sends back.
    const auto flag = orgFlag(body, "org_user_visible");
    if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // The uid in the WHERE is the caller's, so the route cannot reach another member's setting.
    // The same holds for the two routes that follow.
    if (!db.exec(QStringLiteral("UPDATE org_members SET stealth = ? WHERE org_id = ? AND uid = ?"), {*flag, orgId, me})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    QVariantMap member = orgMemberObject(ctx, orgId, me);
    QVariantMap notice = member;
    notice.insert(QStringLiteral("my_uid"), me);
    // The others have to hear this, because it changes how the member appears to them.
    tellOrgMembers(orgId, QStringLiteral("notify_org_user_visible_changed"), notice, me);
    return ok(member);
}

Reply OrgModule::routeOrgNoDisturb(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    // The flag is checked ahead of membership, so a malformed request gets BadRequest even from
    // someone outside the organisation.
    const auto flag = orgFlag(body, "org_no_disturb");
    if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    if (!db.exec(QStringLiteral("UPDATE org_members SET no_disturb = ? WHERE org_id = ? AND uid = ?"), {*flag, orgId, me})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    QVariantMap member = orgMemberObject(ctx, orgId, me);
    // The caller is also the subject of the change, so my_uid is enough and there is no opt_uid,
    // unlike in the notices about level and remark.
    QVariantMap notice = member;
    notice.insert(QStringLiteral("my_uid"), me);
    tellOrgMembers(orgId, QStringLiteral("notify_org_no_disturb_changed"), notice, me);
    return ok(member);
}

Reply OrgModule::routeOrgBlackMsg(const QString& me, const QVariantMap& body) {
    const QString orgId = orgText(body, "org_id");
    const auto flag = orgFlag(body, "org_black_msg");
    if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    if (orgMemberLevel(orgId, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    if (!db.exec(QStringLiteral("UPDATE org_members SET black_msg = ? WHERE org_id = ? AND uid = ?"), {*flag, orgId, me})) {
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    // Sends no notice and answers without the member object, unlike the two settings above. The
    // new value shows up the next time the member list is read.
    return ok();
}

// ---------------------------------------------------------------- switches

Reply OrgModule::routeOrgSwitch(const QString& me, const QVariantMap& body, const QString& column) {
    const QString orgId = orgText(body, "org_id");
    const auto flag = orgFlag(body, "is_enable");
    if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // Read once and used twice: 0 means not a member and gets its own error, and any other level
    // is then weighed against the switch's rule.
    const int own = orgMemberLevel(orgId, me);
    if (own == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // Sharing the wallet downwards is the head's; the phone switches are every manager's.
    const bool allowed = column == QLatin1String("share_wallet_to_lower_org_all") ? own == kLevelHead : orgLevelManages(own);
    if (!allowed) return error(ReplyCode::NoRight, QString::fromUtf8(kOrgRefusedText));
    // The column comes from this file's route table, never from the request.
    if (!db.exec(QStringLiteral("UPDATE orgs SET %1 = ?, modify_time = ? WHERE org_id = ?").arg(column),
                  {*flag, nowMs() / 1000, orgId})) {
        // The switch and the change time are set by one statement, so a failure leaves both as
        // they were, and nobody has been told yet.
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    }
    // The caller gets the organisation in the reply and is taken off the list. Each of the others
    // is sent an object of his own, since the rights inside it differ from member to member.
    QStringList others = orgMemberUids(ctx, orgId);
    others.removeAll(me);
    tellOrgInfo(orgId, others);
    return ok(orgObject(orgId, me));
}

}  // namespace pserver
