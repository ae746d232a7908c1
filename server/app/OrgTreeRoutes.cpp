// The organisation hierarchy: one organisation as a member sees it from where his walk started
// (his rights by level and by how the two organisations stand to each other), the direct
// superior and subordinates, the searches, the statistics of the tree below an organisation,
// applying to become a direct subordinate with its answers, dismissing a subordinate, and the
// introduction. Each organisation has at most one superior (its parent), so the tree never
// loops: an organisation can never join one below itself.
#include <QtCore/QSet>

#include <cmath>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

// Counted in QString units (UTF-16). apply() refuses a longer reason, while answer() cuts a longer
// refusal cause down to this size.
constexpr int kReasonMax = 140;
constexpr int kIntroductionMax = 300;
// findOrgs() refuses a larger page instead of trimming it, so a client can't mistake a shortened
// page for the last one.
constexpr int kPageSizeMax = 50;
constexpr int kSearchValueMax = 100;
// A walk up the tree stops here whatever the data says.
constexpr int kDepthMax = 256;

// The notice types double as keys the clients receive, so changing a text here changes the
// protocol.
const QString kApplyNotice = QStringLiteral("notify_apply_to_become_a_subordinate_organization");
const QString kAgreeNotice = QStringLiteral("notify_agree_apply_to_become_a_subordinate_organization");
const QString kRefuseNotice = QStringLiteral("notify_refuse_apply_to_become_a_subordinate_organization");
const QString kDismissNotice = QStringLiteral("notify_remove_the_lower_organizations_relationship");

// A missing key reads as an empty string, which exists() then turns away, so the handlers need no
// separate test for absent ids.
QString treeText(const QVariantMap& body, const char* key) {
    return body.value(QString::fromLatin1(key)).toString();
}

// The organisation and everything below it.
const char* const kSubtreeCte =
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT o.org_id FROM orgs o JOIN tree t "
    "ON o.parent_id = t.id) ";

}  // namespace

// Holds no data of its own: each request reads the tree afresh from orgs.parent_id, where an empty
// text means "no superior". In the handlers `me` is the calling user's uid and `body` the
// request's fields.
class OrgTreeModule : public ServerModule {
public:
    explicit OrgTreeModule(ServerContext& context) : ServerModule(context) {}

    bool ensureSchema(QString* error);

    // An empty id is answered without a query. This matters because an empty parent_id stands for
    // "no superior" and must not pass as an organisation.
    bool exists(const QString& orgId) {
        return !orgId.isEmpty() &&
               db.value(QStringLiteral("SELECT COUNT(*) FROM orgs WHERE org_id = ?"), {orgId}).toInt() > 0;
    }
    // An empty result means the top of a tree. Handlers check exists() first where an unknown id
    // has to be told apart from that.
    QString parentOf(const QString& orgId) {
        return db.value(QStringLiteral("SELECT parent_id FROM orgs WHERE org_id = ?"), {orgId}).toString();
    }
    // Climbs one parent per round, using its own copy of the id as the cursor. With C under B
    // under A, rootOf(C) moves to B, then A, finds no parent and returns A. If the limit runs out,
    // it returns the organisation reached by then.
    QString rootOf(QString orgId) {
        for (int i = 0; i < kDepthMax; ++i) {
            const QString parent = parentOf(orgId);
            if (parent.isEmpty()) break;
            orgId = parent;
        }
        return orgId;
    }
    // Whether `orgId` is `top` or lies below it.
    bool inSubtree(const QString& orgId, const QString& top) {
        // ?1 seeds the tree with `top` itself, so an organisation counts as inside its own
        // subtree. The UNION in the recursive part drops ids already found, so the query ends even
        // on looped data.
        return db.value(QString::fromLatin1(kSubtreeCte) + QStringLiteral("SELECT COUNT(*) FROM tree WHERE id = ?2"),
                        {top, orgId})
                   .toInt() > 0;
    }
    // 0 means the user is not a member; orgLevelManages() decides whether a level carries
    // management rights.
    int level(const QString& orgId, const QString& uid) { return orgMemberLevel(db, orgId, uid); }
    // Whether the user belongs to some organisation of the tree that holds `orgId`.
    bool inSameTree(const QString& uid, const QString& orgId) {
        // Found once, before the loop, as each membership below needs its own walk to the top. Two
        // organisations share a tree exactly when these walks end at the same root.
        const QString root = rootOf(orgId);
        for (const auto& r : db.rows(QStringLiteral("SELECT org_id FROM org_members WHERE uid = ?"), {uid})) {
            if (rootOf(r[0].toString()) == root) return true;
        }
        return false;
    }
    // Members of the organisation and of everything below it: each membership counted, or
    // each person once.
    int treeMembers(const QString& orgId, bool noRepeat, bool withTop) {
        // Someone who belongs to both an organisation and its subordinate has two rows: COUNT(*)
        // gives 2, COUNT(DISTINCT uid) gives 1.
        const QString count = noRepeat ? QStringLiteral("COUNT(DISTINCT uid)") : QStringLiteral("COUNT(*)");
        // Leaving out the top drops its membership rows, not its people: a member of the top who
        // also belongs to a lower organisation is still counted there.
        const QString where = withTop ? QStringLiteral("org_id IN tree") : QStringLiteral("org_id IN tree AND org_id <> ?1");
        // Only the fixed texts chosen above go into the SQL through arg(); the organisation id is
        // bound as ?1.
        return db.value(QString::fromLatin1(kSubtreeCte) +
                            QStringLiteral("SELECT %1 FROM org_members WHERE %2").arg(count, where),
                        {orgId})
            .toInt();
    }
    // The tree query includes the organisation itself, hence the minus one: a leaf gives 1 - 1 =
    // 0.
    int lowerCountAll(const QString& orgId) {
        return db.value(QString::fromLatin1(kSubtreeCte) + QStringLiteral("SELECT COUNT(*) - 1 FROM tree"), {orgId})
            .toInt();
    }
    // Ids are text, so they are cast to sort by number, with "9" before "10"; the plain id settles
    // ties between ids that cast to the same number.
    QStringList children(const QString& orgId) {
        QStringList out;
        for (const auto& r : db.rows(QStringLiteral("SELECT org_id FROM orgs WHERE parent_id = ? "
                                                    "ORDER BY CAST(org_id AS INTEGER), org_id"),
                                     {orgId}))
            out << r[0].toString();
        return out;
    }
    // The organisation as the viewer sees it, with its introduction and the totals below it.
    QVariantMap entry(const QString& orgId, const QString& viewer, bool noRepeat = false) {
        // An empty map is passed on without totals, so callers can still recognise it as empty.
        // `noRepeat` changes the member total alone, and each entry costs two walks of the
        // subtree.
        QVariantMap org = orgViewedBy(ctx, orgId, viewer);
        if (org.isEmpty()) return org;
        org.insert(QStringLiteral("org_user_count_all"), treeMembers(orgId, noRepeat, true));
        org.insert(QStringLiteral("lower_org_count_all"), lowerCountAll(orgId));
        return org;
    }
    // A member of the organisation as the notices carry him; empty for a non-member.
    QVariantMap memberInfo(const QString& orgId, const QString& uid) { return orgMemberObject(ctx, orgId, uid); }
    // Tells the members of both organisations, each with the organisations as he sees them.
    void tellBoth(const QString& a, const QString& b, const QString& type,
                  const std::function<QVariantMap(const QString& viewer)>& content) {
        // The two member lists are merged first, so a person in both organisations gets one
        // notice, not two.
        QStringList uids = orgMemberUids(ctx, a);
        for (const QString& uid : orgMemberUids(ctx, b))
            if (!uids.contains(uid)) uids << uid;
        tellEach(uids, type, content);
    }
    void tellEach(const QStringList& uids, const QString& type,
                  const std::function<QVariantMap(const QString& viewer)>& content) {
        // The content is built again for every recipient, because the rights inside an
        // organisation entry depend on who looks at it.
        for (const QString& uid : uids) ctx.tellKept(uid, type, content(uid));
    }

    // Starts from the rights orgViewedBy() gives for the organisation looked at, then adds the
    // hierarchy rights that follow from the one the walk started in. These extra rights tell the
    // client what to offer; apply() and dismiss() check again for themselves.
    Reply orgInfo(const QString& me, const QVariantMap& body);
    Reply superiors(const QString& me, const QVariantMap& body);
    Reply subordinates(const QString& me, const QVariantMap& body);
    Reply findOrgs(const QString& me, const QVariantMap& body);
    Reply statistics(const QString& me, const QVariantMap& body, bool noRepeat);
    // Files an application and tells those concerned; the tree itself changes only when answer()
    // agrees. The checks run from the request itself to the caller's rights and then to the state
    // of the tree.
    Reply apply(const QString& me, const QVariantMap& body);
    Reply answer(const QString& me, const QVariantMap& body, bool agree);
    Reply dismiss(const QString& me, const QVariantMap& body);
    Reply editIntroduction(const QString& me, const QVariantMap& body);
};

// Prepares the tables, then links the routes. Each link holds a shared pointer to the one module,
// which keeps it alive as long as any route can call it.
void registerOrgTreeRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<OrgTreeModule>(context);
    QString failure;
    // The schema step runs even if an earlier module failed, but the first failure recorded in
    // setupError is kept.
    if (!m->ensureSchema(&failure) && context.setupError.isEmpty()) context.setupError = failure;
    using H = Reply (OrgTreeModule::*)(const QString&, const QVariantMap&);
    // Handlers with the plain two-argument form share this table; statistics() and answer() take
    // an extra flag and are linked one by one below.
    const QList<std::pair<QString, H>> routes{
        {QStringLiteral("org2.orgHandler.get_org_info"), &OrgTreeModule::orgInfo},
        {QStringLiteral("org2.orgHandler.get_directly_under_higher_level_org_list"), &OrgTreeModule::superiors},
        {QStringLiteral("org2.orgHandler.get_directly_under_lower_level_org_list"), &OrgTreeModule::subordinates},
        {QStringLiteral("org2.orgHandler.find_org_list_by_org_id"), &OrgTreeModule::findOrgs},
        {QStringLiteral("org2.orgHandler.apply_to_become_a_subordinate_organization"), &OrgTreeModule::apply},
        {QStringLiteral("org2.orgHandler.remove_the_lower_organizations_relationship"), &OrgTreeModule::dismiss},
        {QStringLiteral("api.orgHandler.edit_org_introduction"), &OrgTreeModule::editIntroduction},
    };
    // The handler is copied into a capture of its own name, since C++17 does not allow a
    // structured binding to be captured directly.
    for (const auto& [route, handler] : routes)
        table.link(route, [m, handler = handler](const LinkCall& c) { return ((*m).*handler)(c.me, c.body); });
    // The two statistics routes share one method: this one counts memberships, the next counts
    // each person once.
    table.link(QStringLiteral("org2.orgHandler.get_directly_lower_org_statistics"),
               [m](const LinkCall& c) { return m->statistics(c.me, c.body, false); });
    table.link(QStringLiteral("api.orgSysHandler.get_directly_lower_org_statistics_by_no_repeat"),
               [m](const LinkCall& c) { return m->statistics(c.me, c.body, true); });
    // Agreeing and refusing go through the same method, so both pass the same checks on the caller
    // and the application.
    table.link(QStringLiteral("org2.orgHandler.agree_apply_to_become_a_subordinate_organization"),
               [m](const LinkCall& c) { return m->answer(c.me, c.body, true); });
    table.link(QStringLiteral("org2.orgHandler.refuse_apply_to_become_a_subordinate_organization"),
               [m](const LinkCall& c) { return m->answer(c.me, c.body, false); });
}

// Can be run at every start: each step first looks at what is already there, and a failed step
// stops the later ones. The move of old introductions also blanks their source; otherwise an
// introduction later cleared by its managers would be filled again from the profile table at the
// next start.
bool OrgTreeModule::ensureSchema(QString* error) {
    // The key allows one open application per pair of organisations, while one organisation may
    // have applications open with several others.
    bool good = db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS org_applications(my_org_id TEXT NOT NULL, opt_org_id TEXT NOT NULL, "
        "apply_uid TEXT NOT NULL, apply_time REAL NOT NULL, reason TEXT NOT NULL, "
        "PRIMARY KEY(my_org_id, opt_org_id))"));
    // SQLite has no "IF NOT EXISTS" for adding a column, so the existing columns are searched
    // first; adding it twice would fail.
    bool hasIntroduction = false;
    for (const auto& c : db.rows(QStringLiteral("SELECT name FROM pragma_table_info('orgs')")))
        hasIntroduction |= c.value(0).toString() == QLatin1String("org_introduction");
    if (good && !hasIntroduction)
        good = db.exec(QStringLiteral("ALTER TABLE orgs ADD COLUMN org_introduction TEXT NOT NULL DEFAULT ''"));
    // The introduction lives in orgs alone; a data folder of older runs may hold a creation's
    // text in the profile table: it moves over once.
    if (good && db.value(QStringLiteral("SELECT 1 FROM pragma_table_info('org_profiles') WHERE name = 'introduction'")).isValid())
        good = db.exec(QStringLiteral("UPDATE orgs SET org_introduction = (SELECT p.introduction FROM org_profiles p "
                                      "WHERE p.org_id = orgs.org_id) WHERE org_introduction = '' AND org_id IN "
                                      "(SELECT org_id FROM org_profiles WHERE introduction <> '')")) &&
               db.exec(QStringLiteral("UPDATE org_profiles SET introduction = '' WHERE introduction <> ''"));
    // `error` is written on failure alone; the caller's text stays untouched otherwise.
    if (!good) *error = db.lastError();
    return good;
}

// ---------------------------------------------------------------- reading

Reply OrgTreeModule::orgInfo(const QString& me, const QVariantMap& body) {
    const QString myOrg = treeText(body, "my_org_id");
    const QString optOrg = treeText(body, "opt_org_id");
    // Only the organisation looked at has to exist. An unknown starting organisation just yields
    // level 0 below, and so no hierarchy rights.
    if (!exists(optOrg)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    QVariantMap org = entry(optOrg, me);
    // This is a copy of the nested map, so changes to it reach the reply only through the insert
    // at the end.
    QVariantMap rights = org.value(QStringLiteral("org_authority")).toMap();
    const int levelThere = level(optOrg, me);
    const bool own = myOrg == optOrg;
    // The hierarchy rights come from the organisation the walk started in, and only for one
    // of its members: a stranger's "my_org_id" gives nothing.
    const int myLevel = exists(myOrg) ? level(myOrg, me) : 0;
    // A member of the starting organisation may browse up and down if he looks at that
    // organisation itself, at one in the same tree, or at one he also belongs to.
    if (myLevel > 0 && (own || rootOf(myOrg) == rootOf(optOrg) || levelThere > 0)) {
        rights.insert(QStringLiteral("see_higher_org_list"), 1);
        rights.insert(QStringLiteral("see_lower_org_list"), 1);
    }
    // At most one of these rights is added, for managers of the starting organisation. Say X has
    // no superior: X itself gives the search, a direct subordinate the dismissal, and Y in another
    // tree the application. Once X has a superior, neither the search nor the application is
    // offered.
    if (orgLevelManages(myLevel)) {
        if (own) {
            if (parentOf(myOrg).isEmpty()) rights.insert(QStringLiteral("find_org_list_relation"), 1);
        } else if (parentOf(optOrg) == myOrg) {
            rights.insert(QStringLiteral("remove_the_lower_organizations_relationship"), 1);
        } else if (parentOf(myOrg).isEmpty() && !inSubtree(optOrg, myOrg)) {
            // The same conditions as in apply(): no superior yet, and the target not below the
            // applicant. Keep the two in step, or clients are offered something that is then
            // refused.
            rights.insert(QStringLiteral("apply_to_become_a_subordinate_organization"), 1);
        }
    }
    org.insert(QStringLiteral("org_authority"), rights);
    return ok(org);
}

// The reply is a list for the client's sake, but it holds one entry at most, and none for the top
// of a tree.
Reply OrgTreeModule::superiors(const QString& me, const QVariantMap& body) {
    const QString orgId = treeText(body, "my_org_id");
    if (!exists(orgId)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    // Belonging to any organisation of the tree is enough; the caller need not be a member of this
    // one.
    if (!inSameTree(me, orgId)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantList list;
    const QString parent = parentOf(orgId);
    if (!parent.isEmpty()) list << entry(parent, me);
    return ok(QVariantMap{{QStringLiteral("org_list"), list}});
}

// Lists the direct subordinates whose name contains the keyword; deeper levels show up only in
// each entry's totals. An overlong keyword is cut, not refused.
Reply OrgTreeModule::subordinates(const QString& me, const QVariantMap& body) {
    const QString orgId = treeText(body, "my_org_id");
    const QString value = treeText(body, "search_value").left(kSearchValueMax);
    if (!exists(orgId)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    if (!inSameTree(me, orgId)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantList list;
    // A plain substring test: quotes, '%' and '_' in the keyword are only characters.
    for (const auto& r : db.rows(QStringLiteral("SELECT org_id FROM orgs WHERE parent_id = ? AND instr(org_name, ?) > 0 "
                                                "ORDER BY CAST(org_id AS INTEGER), org_id"),
                                 {orgId, value}))
        list << entry(r[0].toString(), me);
    return ok(QVariantMap{{QStringLiteral("org_list"), list}});
}

Reply OrgTreeModule::findOrgs(const QString& me, const QVariantMap& body) {
    const QString myOrg = treeText(body, "my_org_id");
    const QString value = treeText(body, "search_value").left(kSearchValueMax);
    const qint64 page = body.value(QStringLiteral("page_index")).toLongLong();
    const qint64 size = body.value(QStringLiteral("page_size")).toLongLong();
    // Pages count from 0. A missing page_size reads as 0 and is refused here, so the query is not
    // run with an empty limit.
    if (page < 0 || size <= 0 || size > kPageSizeMax) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    if (level(myOrg, me) == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    // Never the organisation itself or one below it: it could not become their subordinate.
    QVariantList list;
    // The subtree of the searching organisation is excluded by id. The fixed order keeps pages
    // consistent between requests: page 2 with size 20 skips the first 40 matches.
    for (const auto& r : db.rows(QString::fromLatin1(kSubtreeCte) +
                                     QStringLiteral("SELECT org_id FROM orgs WHERE org_id NOT IN tree AND "
                                                    "instr(org_name, ?2) > 0 ORDER BY CAST(org_id AS INTEGER), "
                                                    "org_id LIMIT ?3 OFFSET ?4"),
                                 {myOrg, value, size, page * size}))
        list << entry(r[0].toString(), me);
    return ok(QVariantMap{{QStringLiteral("org_list"), list}});
}

// Combines figures for the direct subordinates with figures for the whole tree below. With B under
// A and C under B, A has lower_org_count 1 and lower_org_count_all 2.
Reply OrgTreeModule::statistics(const QString& me, const QVariantMap& body, bool noRepeat) {
    const QString orgId = treeText(body, "org_id");
    if (!exists(orgId)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    if (!inSameTree(me, orgId)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const QStringList direct = children(orgId);
    QVariantList orgs;
    // The flag is passed on, so each subordinate's own total is counted by the same rule as the
    // figures around it.
    for (const QString& id : direct) orgs << entry(id, me, noRepeat);
    int directMembers = 0;
    if (noRepeat) {
        // DISTINCT spans all direct subordinates together: a person in two of them counts once, so
        // this can be less than the sum of their separate counts.
        directMembers = db.value(QStringLiteral("SELECT COUNT(DISTINCT m.uid) FROM org_members m JOIN orgs o "
                                                "ON o.org_id = m.org_id WHERE o.parent_id = ?"),
                                 {orgId})
                            .toInt();
    } else {
        directMembers = db.value(QStringLiteral("SELECT COUNT(*) FROM org_members m JOIN orgs o "
                                                "ON o.org_id = m.org_id WHERE o.parent_id = ?"),
                                 {orgId})
                            .toInt();
    }
    // When persons are counted once, the totals don't simply subtract. If the top has u1 and u2
    // and its one subordinate has u2 and u3, org_user_count_all is 3 and lower_org_user_count_all
    // is 2, though the top has 2 members itself.
    return ok(QVariantMap{{QStringLiteral("org_user_count_all"), treeMembers(orgId, noRepeat, true)},
                          {QStringLiteral("lower_org_count_all"), lowerCountAll(orgId)},
                          {QStringLiteral("lower_org_user_count_all"), treeMembers(orgId, noRepeat, false)},
                          {QStringLiteral("lower_org_count"), direct.size()},
                          {QStringLiteral("lower_org_user_count"), directMembers},
                          {QStringLiteral("direct_lower_orgs"), orgs}});
}

// ---------------------------------------------------------------- changes

Reply OrgTreeModule::apply(const QString& me, const QVariantMap& body) {
    const QString a = treeText(body, "my_org_id");   // applies
    const QString b = treeText(body, "opt_org_id");  // applied to
    const QString reason = treeText(body, "reason_for_application");
    if (reason.size() > kReasonMax) return error(ReplyCode::BadRequest, QStringLiteral("申请理由过长"));
    // An organisation applying to itself gets the same answer as one that doesn't exist.
    if (!exists(a) || !exists(b) || a == b) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    if (!orgLevelManages(level(a, me))) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // Has to come before the general test for a superior, which would also catch this case but
    // with the less exact answer.
    if (parentOf(a) == b) return error(ReplyCode::AlreadySubordinate, QStringLiteral("本组织已是该组织的直属下级组织"));
    if (!parentOf(a).isEmpty()) return error(ReplyCode::HasSuperior, QStringLiteral("本组织已有上级组织"));
    // Keeps the tree free of loops: if Q is below P and P then joined Q, a walk up from either
    // would never reach a top.
    if (inSubtree(b, a)) return error(ReplyCode::NoRight, QStringLiteral("不能申请成为下级组织的下级"));
    // This time is both stored and sent in the notice; answer() uses it to recognise the
    // application, so the two must be the same value.
    const double applyTime = double(nowMs());
    // Applying again to the same organisation replaces the earlier row with its new time and
    // reason, so the earlier notice no longer matches.
    if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO org_applications VALUES(?,?,?,?,?)"),
                 {a, b, me, applyTime, reason}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Told to those who may answer it (the managers of the organisation applied to) and to the
    // applicant, whose own notice list keeps what he sent.
    QStringList told{me};
    for (const QString& uid : orgMemberUids(ctx, b))
        if (!told.contains(uid) && orgLevelManages(level(b, uid))) told << uid;
    // Sent after the application is stored, so a manager can answer as soon as the notice arrives.
    tellEach(told, kApplyNotice, [&](const QString& viewer) {
        return QVariantMap{{QStringLiteral("apply_user_info"), memberInfo(a, me)},
                           {QStringLiteral("my_org_info"), entry(a, viewer)},
                           {QStringLiteral("opt_org_info"), entry(b, viewer)},
                           {QStringLiteral("reason_for_application"), reason},
                           {QStringLiteral("apply_time"), applyTime}};
    });
    return ok(QVariantMap{});
}

// Settles one open application. `my_org_id` is the applying organisation here too, not the
// caller's: the fields keep the roles they had in apply().
Reply OrgTreeModule::answer(const QString& me, const QVariantMap& body, bool agree) {
    const QString a = treeText(body, "my_org_id");   // the applicant's organisation
    const QString b = treeText(body, "opt_org_id");  // the one that answers
    const QString applicant = treeText(body, "apply_uid");
    const QString cause = treeText(body, "refuse_cause").left(kReasonMax);
    if (!exists(a) || !exists(b)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    // Only the managers of the organisation applied to answer.
    if (!orgLevelManages(level(b, me))) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // The table's key makes this one row at most.
    const auto rows = db.rows(QStringLiteral("SELECT apply_uid, apply_time FROM org_applications "
                                             "WHERE my_org_id = ? AND opt_org_id = ?"),
                              {a, b});
    const double sent = body.value(QStringLiteral("apply_time")).toDouble();
    // Times are milliseconds; an application stored in seconds by an older server still
    // matches the time its notice carried.
    const double stored = rows.isEmpty() ? 0 : rows.first()[1].toDouble();
    // The first test compares like units. The second handles a row in seconds: 1700000000 stored,
    // times 1000, equals 1700000000000 sent. A row in milliseconds times 1000 is far too large to
    // match by accident.
    const bool sameTime = std::fabs(stored - sent) <= 0.001 || std::fabs(stored * 1000.0 - sent) < 1.0;
    // The applicant and the time must both fit, so an answer to an outdated notice can't settle a
    // newer application for the same pair.
    if (rows.isEmpty() || rows.first()[0].toString() != applicant || !sameTime)
        return error(ReplyCode::ApplicationGone, QStringLiteral("该申请已处理或已失效"));
    // These tests apply to agreeing alone; a refusal changes nothing in the tree and can go
    // through whatever has happened since.
    if (agree && parentOf(a) == b) {
        // The application can no longer be granted; one left behind is answered so again.
        (void)db.exec(QStringLiteral("DELETE FROM org_applications WHERE my_org_id = ? AND opt_org_id = ?"), {a, b});
        return error(ReplyCode::AlreadySubordinate, QStringLiteral("该组织已是本组织的直属下级组织"));
    }
    // apply() checked this too, but the tree may have changed in between: the applicant may have
    // joined another organisation, or the answering one may have come to lie below it.
    if (agree && (!parentOf(a).isEmpty() || inSubtree(b, a))) {
        // The application can no longer be granted; one left behind is answered so again.
        (void)db.exec(QStringLiteral("DELETE FROM org_applications WHERE my_org_id = ? AND opt_org_id = ?"), {a, b});
        return error(ReplyCode::ApplicationGone, QStringLiteral("该组织已有上级组织"));
    }
    // The new parent and the removal of the applications must take effect together, or an
    // organisation with a superior could keep applications open.
    ServerDb::Transaction txn(db);
    // `&=` does not short-circuit, so later statements still run after a failure; the test before
    // commit() is what stops a partial change from being committed.
    bool good = txn.began();
    if (agree) {
        good &= db.exec(QStringLiteral("UPDATE orgs SET parent_id = ? WHERE org_id = ?"), {b, a});
        // With a superior now, its other applications are gone.
        good &= db.exec(QStringLiteral("DELETE FROM org_applications WHERE my_org_id = ?"), {a});
    } else {
        // A refusal closes this application alone; those sent to other organisations stay open.
        good &= db.exec(QStringLiteral("DELETE FROM org_applications WHERE my_org_id = ? AND opt_org_id = ?"), {a, b});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const double disposeTime = double(nowMs());
    // Built after the commit, so after an agreement the superior's totals already include the new
    // subordinate and everything below it.
    tellBoth(a, b, agree ? kAgreeNotice : kRefuseNotice, [&](const QString& viewer) {
        QVariantMap content{{QStringLiteral("apply_user_info"), memberInfo(a, applicant)},
                            {QStringLiteral("dispose_user_info"), memberInfo(b, me)},
                            {QStringLiteral("my_org_info"), entry(a, viewer)},
                            {QStringLiteral("opt_org_info"), entry(b, viewer)},
                            {QStringLiteral("dispose_time"), disposeTime}};
        // The key is left out when no cause was given, and an agreement doesn't carry one even if
        // the request did.
        if (!agree && !cause.isEmpty()) content.insert(QStringLiteral("refuse_cause"), cause);
        return content;
    });
    return ok(QVariantMap{});
}

// Ends a direct relationship from the superior's side; managers of the lower organisation have no
// right to it through this method.
Reply OrgTreeModule::dismiss(const QString& me, const QVariantMap& body) {
    const QString superior = treeText(body, "my_org_id");
    const QString lower = treeText(body, "opt_org_id");
    if (!exists(superior) || !exists(lower)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    if (!orgLevelManages(level(superior, me))) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // `superior` is known to exist and so isn't empty here; an organisation without a parent
    // therefore can't match.
    if (parentOf(lower) != superior) return error(ReplyCode::NotFound, QStringLiteral("该组织不是本组织的直属下级组织"));
    // Only this one link is cut. If C is under B and B is dismissed by A, C stays under B, and B
    // becomes the top of its own tree.
    if (!db.exec(QStringLiteral("UPDATE orgs SET parent_id = '' WHERE org_id = ?"), {lower}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const double removeTime = double(nowMs());
    // Memberships don't change with the link, so the members of the dismissed organisation are
    // still reached, and the entries show the totals after the separation.
    tellBoth(superior, lower, kDismissNotice, [&](const QString& viewer) {
        return QVariantMap{{QStringLiteral("my_user_info"), memberInfo(superior, me)},
                           {QStringLiteral("my_org_info"), entry(superior, viewer)},
                           {QStringLiteral("opt_org_info"), entry(lower, viewer)},
                           {QStringLiteral("remove_time"), removeTime}};
    });
    return ok(QVariantMap{});
}

// Replaces the introduction for managers of the organisation. An overlong text is refused as a
// whole, so nothing is saved in shortened form.
Reply OrgTreeModule::editIntroduction(const QString& me, const QVariantMap& body) {
    const QString orgId = treeText(body, "org_id");
    const QString text = treeText(body, "org_introduction");
    if (!exists(orgId)) return error(ReplyCode::NotFound, QStringLiteral("组织不存在"));
    if (!orgLevelManages(level(orgId, me))) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    if (text.size() > kIntroductionMax) return error(ReplyCode::BadRequest, QStringLiteral("组织简介过长"));
    // modify_time is kept in seconds, unlike the milliseconds of the application and notice times.
    if (!db.exec(QStringLiteral("UPDATE orgs SET org_introduction = ?, modify_time = ? WHERE org_id = ?"),
                 {text, nowMs() / 1000, orgId}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Read again from the database, so the reply shows what was stored.
    return ok(entry(orgId, me));
}

}  // namespace pserver
