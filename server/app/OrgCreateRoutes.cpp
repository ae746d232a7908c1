// Creating organisations and authorising their creators. A person's creator rights and quotas
// live per scope: the public scope (one row per person) and each industry (one row per person
// and industry). A creator creates organisations up to his quota and heads them; an
// authoriser grants others the right with quotas within his own, and onward rights one level
// below his own, and can take both back. Also the administrative division tree (a small one
// of our own), an organisation's administrative level and its avatar, and the look-up of a
// person by his scrambled mobile number. The demo's user 1001 holds every right, in the public
// scope and in the industry "教育".
#include <QtCore/QDir>

#include <vector>

#include "RouteTable.h"
#include "ServerFiles.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Grants, spends and takes back creation quotas kept as rows of creator_rights. rightsOf loads the
// row of one person and scope into a Rights value, the handlers test the request against it,
// write, and then reply with state read anew, so replies and notices carry the new counts. Most
// public and industry routes share a handler and differ by a flag, from which scopeOf picks the
// row to work on. org_count and auth_count record how much of each quota is used, so a change that
// creates an organisation or adds or removes a manager has to move them too.
const char* const kOrgCreateSchema = R"SQL(
CREATE TABLE IF NOT EXISTS creator_rights(uid TEXT NOT NULL, industry_id TEXT NOT NULL,
  create_org INTEGER NOT NULL DEFAULT 0, create_industry_org INTEGER NOT NULL DEFAULT 0,
  create_normal_manager INTEGER NOT NULL DEFAULT 0,
  authorize_industry_general_manager INTEGER NOT NULL DEFAULT 0,
  max_org_count INTEGER NOT NULL DEFAULT 0, org_count INTEGER NOT NULL DEFAULT 0,
  max_auth_count INTEGER NOT NULL DEFAULT 0, auth_count INTEGER NOT NULL DEFAULT 0,
  auth_level INTEGER NOT NULL DEFAULT 0, authorize_uid TEXT NOT NULL DEFAULT '',
  PRIMARY KEY(uid, industry_id));
CREATE TABLE IF NOT EXISTS org_profiles(org_id TEXT PRIMARY KEY, industry_id TEXT NOT NULL DEFAULT '',
  introduction TEXT NOT NULL DEFAULT '', administrative_id TEXT NOT NULL DEFAULT '',
  administrative_name TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '',
  create_uid TEXT NOT NULL DEFAULT '');
INSERT OR IGNORE INTO industries VALUES('3', '教育', '', '学校与培训机构', 0, 0, 0);
INSERT OR IGNORE INTO creator_rights VALUES('1001', '', 1, 1, 1, 1, 10, 0, 20, 0, 3, '');
INSERT OR IGNORE INTO creator_rights VALUES('1001', '3', 0, 0, 0, 0, 10, 0, 20, 0, 3, '');
)SQL";

// The public scope's rows carry this industry id.
const QString kPublicScope = QStringLiteral("");

// The level a creator gets as a member of his new organisation.
constexpr int kCreatorHeadLevel = 400;
// The lowest member level that may change an organisation's administrative level or avatar.
constexpr int kCreatorManagerLevel = 300;
// Both limits are compared with QString::size(), which counts UTF-16 units; a common Chinese
// character counts as one.
constexpr int kMaxOrgName = 30;
constexpr int kMaxIntroduction = 300;
// An avatar arrives inside a frame (at most 2 MiB of Base64).
constexpr qint64 kMaxAvatarBytes = 1536 * 1024;

struct Rights {
    // False means there is no row for that person and scope. The other fields then keep their zero
    // defaults, so a quota test on such a value refuses by itself.
    bool found = false;
    bool createOrg = false, createIndustryOrg = false, createNormalManager = false, authorizeIndustry = false;
    qint64 maxOrg = 0, org = 0, maxAuth = 0, auth = 0, level = 0;
    QString authorizeUid;
};

// The administrative division tree: (id, name, children).
struct Division {
    const char* id;
    const char* name;
    // A vector may name the type it sits in before that type is complete (C++17), which lets the
    // tree nest without pointers. An empty vector marks a leaf.
    std::vector<Division> childs;
};

// The tree is built on the first call and shared from then on; callers get a reference to it and
// must not expect a copy of their own.
const std::vector<Division>& divisions() {
    static const std::vector<Division> tree{
        {"44", "广东省",
         {{"4401", "广州市", {{"440104", "越秀区", {}}, {"440106", "天河区", {}}}},
          {"4403", "深圳市", {{"440304", "福田区", {}}, {"440305", "南山区", {}}}}}},
        {"33", "浙江省", {{"3301", "杭州市", {{"330106", "西湖区", {}}, {"330108", "滨江区", {}}}}}},
        {"11", "北京市", {{"1101", "市辖区", {{"110105", "朝阳区", {}}, {"110108", "海淀区", {}}}}}},
    };
    return tree;
}

// Turns the tree into the nested maps of the reply, calling itself for each level.
QVariantList divisionList(const std::vector<Division>& list) {
    QVariantList out;
    for (const Division& d : list) {
        QVariantMap entry{{QStringLiteral("id"), QString::fromLatin1(d.id)},
                          {QStringLiteral("name"), QString::fromUtf8(d.name)}};
        // A leaf carries no "childs" key at all, rather than an empty list.
        if (d.childs.size() > 0) entry.insert(QStringLiteral("childs"), divisionList(d.childs));
        out << entry;
    }
    return out;
}

// The names from the top down to the division of that id; empty when there is none.
QStringList divisionPath(const std::vector<Division>& list, const QString& id) {
    for (const Division& d : list) {
        // The match ends the search with this one name; each caller further up then puts its own
        // name in front. For "440106" the innermost call gives 天河区, the next adds 广州市 and the top
        // one 广东省, so the result is those three from the province down.
        if (id == QLatin1String(d.id)) return {QString::fromUtf8(d.name)};
        // Each branch is searched to its end before the next one, and an empty result means the id
        // is not below this division. An empty id matches nothing and so gives an empty path.
        const QStringList below = divisionPath(d.childs, id);
        if (!below.isEmpty()) return QStringList{QString::fromUtf8(d.name)} + below;
    }
    return {};
}

// A missing key reads as an empty text, so callers cannot tell "not sent" from "sent empty" by
// this alone.
QString bodyText(const QVariantMap& body, const char* key) { return body.value(QLatin1String(key)).toString(); }

// A count as a whole number (a number, or digits as text); nothing otherwise.
std::optional<qint64> bodyCount(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    // Not sent and not a number both come back as nothing, never as 0, because 0 would be a real
    // limit to the callers.
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Takes JSON true and false as well as numbers, where any value but 0 counts as true. A missing
// key reads as false.
bool bodyFlag(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
}

}  // namespace

// Has no fields of its own beyond its base class, so a short-lived second instance, as in
// creatorRightsOf, sees the same rights as the one behind the routes.
class OrgCreateModule : public ServerModule {
public:
    explicit OrgCreateModule(ServerContext& context) : ServerModule(context) {}

    // The script inserts into industries without creating it, so that table must exist before this
    // runs. The seed rows use OR IGNORE: counts that user 1001 has used up since are not reset at
    // the next start.
    bool ensureTables() {
        if (db.script(kOrgCreateSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }

    Rights rightsOf(const QString& uid, const QString& industryId);
    // The person with his public rights and quotas, or (for an industry) that industry's.
    QVariantMap userInfo(const QString& uid, const QString& industryId = kPublicScope);
    QVariantMap industryObject(const QString& industryId, const Rights& rights);
    QVariantMap orgWithProfile(const QString& orgId, const QString& viewer);
    // The other members learn a changed avatar or level as the organisation's new state.
    void tellProfileChanged(const QString& orgId, const QString& me);
    // Sets columns of an organisation's profile row (made when missing); `columns` is our own
    // "name = ?" list, `values` its values.
    bool setProfile(const QString& orgId, const QString& columns, QVariantList values);

    Reply routeCreateOrgIndustries(const QString& me, const QVariantMap& body);
    Reply routeManagerIndustries(const QString& me, const QVariantMap& body);
    Reply routeCreateOrg(const QString& me, const QVariantMap& body, bool industry);
    Reply routeAdministration();
    Reply routeSetAdministrativeLevel(const QString& me, const QVariantMap& body);
    Reply routeUploadOrgAvatar(const QString& me, const QVariantMap& body);
    Reply routeUserByPhone(const QVariantMap& body);
    Reply routeAuthorise(const QString& me, const QVariantMap& body, bool industry, bool byMobile);
    Reply routeManagerList(const QString& me, const QVariantMap& body, bool industry);
    Reply routeDeleteManager(const QString& me, const QVariantMap& body, bool industry);

private:
    // An industry request without "industry_id" gives an empty text, which is the same id as the
    // public scope.
    QString scopeOf(const QVariantMap& body, bool industry) {
        return industry ? bodyText(body, "industry_id") : kPublicScope;
    }
    // The public scope goes by the create_normal_manager flag, an industry by a level other than
    // 0. The flag would not do for industries, as routeAuthorise writes 0 into it for each
    // industry grant.
    bool mayAuthorise(const Rights& r, bool industry) {
        return industry ? r.found && r.level != 0 : r.createNormalManager;
    }
};

// Reads the row by position: the x indexes below follow the SELECT's column order, so a new column
// belongs at the end of both.
Rights OrgCreateModule::rightsOf(const QString& uid, const QString& industryId) {
    Rights r;
    const auto rows = db.rows(
        QStringLiteral("SELECT create_org, create_industry_org, create_normal_manager, authorize_industry_general_manager, "
                       "max_org_count, org_count, max_auth_count, auth_count, auth_level, authorize_uid "
                       "FROM creator_rights WHERE uid = ? AND industry_id = ?"),
        {uid, industryId});
    if (rows.isEmpty()) return r;
    const auto& x = rows.first();
    r.found = true;
    r.createOrg = x[0].toInt();
    r.createIndustryOrg = x[1].toInt();
    r.createNormalManager = x[2].toInt();
    r.authorizeIndustry = x[3].toInt();
    r.maxOrg = x[4].toLongLong();
    r.org = x[5].toLongLong();
    r.maxAuth = x[6].toLongLong();
    r.auth = x[7].toLongLong();
    r.level = x[8].toLongLong();
    r.authorizeUid = x[9].toString();
    return r;
}

// Gives other modules the public view of a person without access to this class. It does not make
// the tables, so registration must have done that before.
QVariantMap creatorRightsOf(ServerContext& context, const QString& uid) {
    return OrgCreateModule(context).userInfo(uid);
}

// Gives an empty map for an unknown person, which the callers rely on to drop him. Otherwise two
// parts are added to his record: manage_authority, his flags over all scopes, and org_manage_info,
// the quotas of the single scope asked for.
QVariantMap OrgCreateModule::userInfo(const QString& uid, const QString& industryId) {
    QVariantMap info = ctx.person(uid);
    if (info.isEmpty()) return info;
    const Rights pub = rightsOf(uid, kPublicScope);
    // Industry rights show in the public flags: the person may create in, or authorise for,
    // some industry.
    const bool createsInIndustry =
        db.value(QStringLiteral("SELECT COUNT(*) FROM creator_rights WHERE uid = ? AND industry_id != '' "
                                "AND max_org_count > 0"),
                 {uid})
            .toInt() > 0;
    // A level other than 0 is the same test mayAuthorise applies to an industry, so the flag shown
    // agrees with what the routes allow.
    const bool managesIndustry =
        db.value(QStringLiteral("SELECT COUNT(*) FROM creator_rights WHERE uid = ? AND industry_id != '' "
                                "AND auth_level != 0"),
                 {uid})
            .toInt() > 0;
    info.insert(QStringLiteral("manage_authority"),
                QVariantMap{{QStringLiteral("create_org"), pub.createOrg ? 1 : 0},
                            {QStringLiteral("create_industry_org"), (pub.createIndustryOrg || createsInIndustry) ? 1 : 0},
                            {QStringLiteral("create_normal_manager"), pub.createNormalManager ? 1 : 0},
                            // Who may create industries is kept by the discover module.
                            {QStringLiteral("create_industry"),
                             db.value(QStringLiteral("SELECT 1 FROM industry_creators WHERE uid = ?"), {uid}).isValid() ? 1 : 0},
                            {QStringLiteral("authorize_industry_general_manager"),
                             (pub.authorizeIndustry || managesIndustry) ? 1 : 0},
                            // Everyone has a personal wallet, and may pay call-backs from it.
                            {QStringLiteral("see_person_wallet"), 1},
                            {QStringLiteral("use_person_recall_phone"), 1}});
    // Just the quotas switch to the industry; the flags above still start from the public row. For
    // user 1001 in industry "3" create_org therefore shows 1, though his row for that industry
    // holds 0. The public row is already at hand and is not read twice.
    const Rights scope = industryId.isEmpty() ? pub : rightsOf(uid, industryId);
    info.insert(QStringLiteral("org_manage_info"),
                QVariantMap{{QStringLiteral("uid"), uid},
                            {QStringLiteral("max_org_count"), scope.maxOrg},
                            {QStringLiteral("org_count"), scope.org},
                            {QStringLiteral("max_authorize_normal_manager_count"), scope.maxAuth},
                            {QStringLiteral("authorize_normal_manager_count"), scope.auth},
                            {QStringLiteral("authorize_normal_manager_level"), scope.level}});
    return info;
}

// Joins an industry's description with the rights the caller has already loaded for it. An
// industry that is no longer in the table gives an empty map, and the list routes leave it out.
QVariantMap OrgCreateModule::industryObject(const QString& industryId, const Rights& r) {
    const auto rows = db.rows(QStringLiteral("SELECT name, logo, industry_detail FROM industries WHERE industry_id = ?"),
                              {industryId});
    if (rows.isEmpty()) return {};
    return {{QStringLiteral("_id"), industryId},
            {QStringLiteral("name"), rows.first()[0]},
            {QStringLiteral("logo"), rows.first()[1]},
            {QStringLiteral("industry_detail"), rows.first()[2]},
            {QStringLiteral("org_count"), r.org},
            {QStringLiteral("max_org_count"), r.maxOrg},
            {QStringLiteral("authorize_normal_manager_count"), r.auth},
            {QStringLiteral("max_authorize_normal_manager_count"), r.maxAuth},
            {QStringLiteral("authorize_normal_manager_level"), r.level},
            {QStringLiteral("authorize_uid"), r.authorizeUid}};
}

QVariantMap OrgCreateModule::orgWithProfile(const QString& orgId, const QString& viewer) {
    return orgViewedBy(ctx, orgId, viewer);
}

// Appends the organisation's id as the last value, since the WHERE placeholder comes after those
// of the column list; the values must therefore stand in the same order as the columns. The list
// becomes part of the SQL text itself, so it must be fixed text from the code and never anything
// out of a request.
bool OrgCreateModule::setProfile(const QString& orgId, const QString& columns, QVariantList values) {
    values << orgId;
    ServerDb::Transaction txn(db);
    // The insert comes first because an UPDATE of a missing row changes nothing and still counts
    // as success. The commit is reached when both statements have succeeded.
    return txn.began() && db.exec(QStringLiteral("INSERT OR IGNORE INTO org_profiles(org_id) VALUES(?)"), {orgId}) &&
           db.exec(QStringLiteral("UPDATE org_profiles SET %1 WHERE org_id = ?").arg(columns), values) && txn.commit();
}

void OrgCreateModule::tellProfileChanged(const QString& orgId, const QString& me) {
    QStringList others = orgMemberUids(ctx, orgId);
    // The caller gets the new state in his own reply, so he is not told a second time.
    others.removeAll(me);
    tellOrgInfoTo(ctx, orgId, others);
}

// Lists the industries in which a person may create organisations: the caller, unless "opt_uid"
// names another.
Reply OrgCreateModule::routeCreateOrgIndustries(const QString& me, const QVariantMap& body) {
    const QString uid = bodyText(body, "opt_uid").isEmpty() ? me : bodyText(body, "opt_uid");
    QVariantList list;
    // A maximum above 0 is also what routeCreateOrg asks for in an industry. An industry whose
    // quota is used up stays listed, with org_count equal to max_org_count.
    for (const auto& r : db.rows(QStringLiteral("SELECT industry_id FROM creator_rights WHERE uid = ? AND industry_id != '' "
                                                "AND max_org_count > 0 ORDER BY industry_id"),
                                 {uid})) {
        const QVariantMap industry = industryObject(r[0].toString(), rightsOf(uid, r[0].toString()));
        if (!industry.isEmpty()) list << industry;
    }
    return ok(list);
}

// Works like routeCreateOrgIndustries, but selects by the level, so it lists the industries in
// which the person may authorise others.
Reply OrgCreateModule::routeManagerIndustries(const QString& me, const QVariantMap& body) {
    const QString uid = bodyText(body, "opt_uid").isEmpty() ? me : bodyText(body, "opt_uid");
    QVariantList list;
    for (const auto& r : db.rows(QStringLiteral("SELECT industry_id FROM creator_rights WHERE uid = ? AND industry_id != '' "
                                                "AND auth_level != 0 ORDER BY industry_id"),
                                 {uid})) {
        const QVariantMap industry = industryObject(r[0].toString(), rightsOf(uid, r[0].toString()));
        if (!industry.isEmpty()) list << industry;
    }
    return ok(list);
}

// Creates an organisation with the caller at its head. The refusals run from the cheapest to the
// dearest and all come before the first database write: scope, right, quota, name, introduction,
// duplicate name, division, and last the avatar, which has to be decoded and saved.
Reply OrgCreateModule::routeCreateOrg(const QString& me, const QVariantMap& body, bool industry) {
    const QString scope = scopeOf(body, industry);
    // Without this refusal an empty industry id would read the public row, and the organisation
    // would be charged to the wrong quota.
    if (industry && scope.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择行业"));
    const Rights r = rightsOf(me, scope);
    // Keeps "has no right here" apart from "has used up his quota", which get different reply
    // codes. In an industry the right is the quota itself, as there is no flag for it.
    const bool allowed = industry ? r.found && r.maxOrg > 0 : r.createOrg;
    if (!allowed) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // With a maximum of 10, the tenth organisation passes (9 >= 10 is false) and the eleventh is
    // refused (10 >= 10).
    if (r.org >= r.maxOrg) return error(ReplyCode::OrgQuotaFull, QStringLiteral("您可创建的组织数量已达上限"));
    const QString name = bodyText(body, "org_name");
    // Trimming serves the emptiness test alone; the name is measured, compared and stored with its
    // spaces.
    if (name.trimmed().isEmpty() || name.size() > kMaxOrgName)
        return error(ReplyCode::BadRequest, QStringLiteral("请输入有效的组织名"));
    const QString introduction = bodyText(body, "org_introduction");
    if (introduction.size() > kMaxIntroduction) return error(ReplyCode::BadRequest, QStringLiteral("组织简介过长"));
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM orgs WHERE org_name = ?"), {name}).toInt() > 0)
        return error(ReplyCode::SameName, QStringLiteral("组织名称已存在，不能创建同名组织"));
    const QString administrativeId = bodyText(body, "administrative_id");
    const QStringList path = divisionPath(divisions(), administrativeId);
    // The division is optional here: an empty id passes and leaves the organisation without a
    // level, while an id that is sent must exist in the tree.
    if (!administrativeId.isEmpty() && path.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("行政级别不存在"));

    QString avatarUrl;
    // Leaving the key out means no avatar. A key with an empty text is refused, because no bytes
    // cannot begin like a JPEG.
    if (body.contains(QStringLiteral("avatar_img"))) {
        // With the abort option a stray character makes the decoding fail; by default Qt would
        // skip it and return altered bytes.
        const auto image = QByteArray::fromBase64Encoding(bodyText(body, "avatar_img").toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        // The three bytes FF D8 FF open every JPEG; the rest of the picture is not looked at. The
        // size limit fits the frame: 1536 KiB grow by 4/3 in Base64 to 2048 KiB.
        if (!image || (*image).size() > kMaxAvatarBytes || !(*image).startsWith("\xFF\xD8\xFF"))
            return error(ReplyCode::BadRequest, QStringLiteral("头像格式不正确"));
        // The name is random because the organisation has no id yet at this point.
        const QString file = QStringLiteral("org-") + ServerCrypto::randomHex(6) + QStringLiteral(".jpg");
        QDir dir(ctx.options.dataDir);
        dir.mkpath(QStringLiteral("avatar"));
        if (!writeWhole(dir.filePath(QStringLiteral("avatar/") + file), *image))
            return error(ReplyCode::ServerFault, QStringLiteral("保存头像失败"));
        avatarUrl = ctx.httpBase() + QStringLiteral("avatar/") + file;
    }

    const qint64 now = nowMs();
    ServerDb::Transaction txn(db);
    // The ids are stored as text, so they are compared as numbers: as text "9" is greater than
    // "10", and the next id would come out as 10 again. With no organisation at all, IFNULL makes
    // the first id 1.
    const QString orgId = QString::number(
        db.value(QStringLiteral("SELECT IFNULL(MAX(CAST(org_id AS INTEGER)), 0) + 1 FROM orgs")).toLongLong());
    bool good = db.exec(QStringLiteral("INSERT INTO orgs(org_id, org_name, parent_id, create_time, org_introduction) "
                                       "VALUES(?,?,?,?,?)"),
                        {orgId, name, QString(), now, introduction}) &&
                txn.began();
    good &= db.exec(QStringLiteral("INSERT INTO org_members(org_id, uid, level, join_time) VALUES(?,?,?,?)"),
                    {orgId, me, kCreatorHeadLevel, now});
    // The values follow the table's column order. The third, the profile's own introduction, stays
    // empty because the text went into orgs above. The scope is stored as the industry id, empty
    // for a public organisation.
    good &= db.exec(QStringLiteral("INSERT INTO org_profiles VALUES(?,?,?,?,?,?,?)"),
                    {orgId, scope, QString(""), administrativeId, path.join(QLatin1Char(',')), avatarUrl, me});
    // This is the count the quota test at the top reads, raised in the row of the same scope.
    good &= db.exec(QStringLiteral("UPDATE creator_rights SET org_count = org_count + 1 WHERE uid = ? AND industry_id = ?"),
                    {me, scope});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("创建组织失败"));
    // Comes after the commit, so the record sent already counts the new organisation. It shows the
    // public quotas, also when the organisation was made in an industry.
    ctx.tellKept(me, QStringLiteral("notify_user_create_info"), userInfo(me));
    return ok(orgWithProfile(orgId, me));
}

// The top divisions go out as the "childs" of a nameless root, so a client can treat each level
// alike.
Reply OrgCreateModule::routeAdministration() {
    return ok(QVariantMap{{QStringLiteral("childs"), divisionList(divisions())}});
}

// Needs a manager of the organisation, not a holder of creator rights. Unlike at creation, an
// empty id is refused here, so a level can be changed but not cleared.
Reply OrgCreateModule::routeSetAdministrativeLevel(const QString& me, const QVariantMap& body) {
    const QString orgId = bodyText(body, "org_id");
    if (orgMemberLevel(db, orgId, me) < kCreatorManagerLevel) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const QString id = bodyText(body, "administrative_id");
    const QStringList path = divisionPath(divisions(), id);
    if (path.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("行政级别不存在"));
    // The names are stored along with the id as one text from the top down: "4403" is kept as
    // "广东省,深圳市".
    if (!setProfile(orgId, QStringLiteral("administrative_id = ?, administrative_name = ?"),
                    {id, path.join(QLatin1Char(','))}))
        return error(ReplyCode::ServerFault, QStringLiteral("设置失败"));
    // The others are told after the save, so that they receive the new level.
    tellProfileChanged(orgId, me);
    return ok(orgWithProfile(orgId, me));
}

// Replaces the avatar in two steps: the picture is written first and the profile is pointed at it
// afterwards. In that order the profile never names a picture that failed to save.
Reply OrgCreateModule::routeUploadOrgAvatar(const QString& me, const QVariantMap& body) {
    const QString orgId = bodyText(body, "org_id");
    if (orgMemberLevel(db, orgId, me) < kCreatorManagerLevel) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // A missing "avatar_img" decodes to no bytes and fails the JPEG test below, so here, unlike at
    // creation, a picture is required.
    const auto image = QByteArray::fromBase64Encoding(bodyText(body, "avatar_img").toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // Only JPEG is served back, so only JPEG is kept; the name the client gives is not used.
    if (!image || (*image).size() > kMaxAvatarBytes || !(*image).startsWith("\xFF\xD8\xFF"))
        return error(ReplyCode::BadRequest, QStringLiteral("上传头像失败!"));
    // Each upload gets a new random name, so a changed picture also has a changed address and a
    // client that keeps pictures by address fetches it again.
    const QString file = QStringLiteral("org-") + ServerCrypto::randomHex(6) + QStringLiteral(".jpg");
    QDir dir(ctx.options.dataDir);
    dir.mkpath(QStringLiteral("avatar"));
    if (!writeWhole(dir.filePath(QStringLiteral("avatar/") + file), *image))
        return error(ReplyCode::ServerFault, QStringLiteral("上传头像失败!"));
    if (!setProfile(orgId, QStringLiteral("avatar_url = ?"), {ctx.httpBase() + QStringLiteral("avatar/") + file}))
        return error(ReplyCode::ServerFault, QStringLiteral("上传头像失败!"));
    tellProfileChanged(orgId, me);
    return ok(orgWithProfile(orgId, me));
}

// A text that cannot be unscrambled and a number nobody has registered give the same reply.
Reply OrgCreateModule::routeUserByPhone(const QVariantMap& body) {
    const auto phone = ServerCrypto::unscramble(ctx.keyValue(QStringLiteral("credentialKey")), bodyText(body, "phone"));
    const QString uid = phone ? ctx.uidForPhone(*phone) : QString();
    if (uid.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    return ok(userInfo(uid));
}

// Serves four routes: public or industry scope, with the person named by uid or by scrambled
// number. "is_create" splits it in two: false takes the onward right back and returns early, true
// grants or changes rights. All limits are measured against the caller's own row in the same
// scope.
Reply OrgCreateModule::routeAuthorise(const QString& me, const QVariantMap& body, bool industry, bool byMobile) {
    const QString scope = scopeOf(body, industry);
    // An empty industry id is the public scope's id, so letting it through would grant public
    // rights by an industry request.
    if (industry && scope.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择行业"));
    const Rights mine = rightsOf(me, scope);
    if (!mayAuthorise(mine, industry)) return error(ReplyCode::NoAuthoriseRight, QStringLiteral("没有权限进行此操作"));
    // By mobile this value is replaced below, so an "opt_uid" sent along has no effect there.
    QString target = bodyText(body, "opt_uid");
    if (byMobile) {
        const auto phone =
            ServerCrypto::unscramble(ctx.keyValue(QStringLiteral("credentialKey")), bodyText(body, "mobile"));
        // Numbers of people who have not registered are not kept here.
        target = phone ? ctx.uidForPhone(*phone) : QString();
    }
    if (target.isEmpty() || ctx.person(target).isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    // Nobody can change his own row, and so nobody can raise his own quotas.
    if (target == me) return error(ReplyCode::LevelNotLower, QStringLiteral("对方授权等级大于或等同于您的授权等级，无权限授权"));
    const Rights theirs = rightsOf(target, scope);
    // A request without this key reads as false and so takes the onward right back.
    const bool isCreate = bodyFlag(body, "is_create");
    // Taking back can do without the limit and then keeps the present one; a grant without it is
    // refused.
    const auto orgLimit = bodyCount(body, "max_org_limit");
    if (!isCreate) {
        // Taking the onward right back: only from one's own creators.
        if (!theirs.found || theirs.authorizeUid != me)
            return error(ReplyCode::NotYourCreator, QStringLiteral("没有权限取消该管理员的传递权限"));
        // The new maximum must cover what the person has already created and stay within the
        // caller's own. With 3 created, a present maximum of 8 and a caller's of 10, no limit sent
        // keeps 8, while 2 and 11 are refused.
        const qint64 keep = orgLimit ? *orgLimit : theirs.maxOrg;
        if (keep < theirs.org || keep > mine.maxOrg) return error(ReplyCode::BadOrgLimit, QStringLiteral("无效的可创建组织最大数量"));
        // create_org and authorize_uid are left alone: the person can go on creating up to the
        // kept maximum, and he stays in the caller's list and in his auth_count.
        if (!db.exec(QStringLiteral("UPDATE creator_rights SET max_org_count = ?, max_auth_count = 0, auth_level = 0, "
                                   "create_normal_manager = 0 WHERE uid = ? AND industry_id = ?"),
                    {keep, target, scope}))
            return error(ReplyCode::ServerFault, QStringLiteral("数据库错误"));
        ctx.tellKept(target, QStringLiteral("notify_set_normal_manager_msg"), userInfo(target));
        return ok(QVariantMap{{QStringLiteral("my_userinfo"), userInfo(me)}});
    }
    // Protects people of equal or higher level whom someone else authorised. The caller's own
    // creators pass whatever their level, so he can change a grant he made.
    if (theirs.found && theirs.level >= mine.level && theirs.authorizeUid != me)
        return error(ReplyCode::LevelNotLower, QStringLiteral("对方授权等级大于或等同于您的授权等级，无权限授权"));
    // A changed grant cannot put the maximum below the number of organisations the person already
    // has.
    if (!orgLimit || *orgLimit < 1 || *orgLimit > mine.maxOrg || *orgLimit < theirs.org)
        return error(ReplyCode::BadOrgLimit, QStringLiteral("无效的可创建组织最大数量"));
    // This limit must be sent even when no onward right is given; without "is_transmit_authrize"
    // its value is then ignored and 0 is stored.
    const auto authLimit = bodyCount(body, "max_authrize_limit");
    const bool transmit = bodyFlag(body, "is_transmit_authrize") && authLimit && *authLimit > 0;
    const qint64 auth = transmit ? *authLimit : 0;
    if (!authLimit || auth < 0 || auth > mine.maxAuth || (transmit && auth < theirs.auth) ||
        (transmit && mine.level <= 1 && !industry))
        return error(ReplyCode::BadAuthLimit, QStringLiteral("无效的可授权管理员最大数量"));
    // Changing a grant the caller made earlier uses no further place in his quota, so both the
    // test below and the count after the update apply to new people alone.
    const bool isNew = !theirs.found || theirs.authorizeUid != me;
    if (isNew && mine.auth >= mine.maxAuth)
        return error(ReplyCode::AuthQuotaFull, QStringLiteral("您已授权的管理员数量达到上限，不能再进行更多授权"));
    // The onward right gets weaker with each step: a caller of level 3 passes on level 2. Without
    // it the level is 0, which mayAuthorise refuses in an industry.
    const qint64 level = transmit ? mine.level - 1 : 0;
    ServerDb::Transaction txn(db);
    // Gives the UPDATE a row to work on. An existing row stays as it is, and since the UPDATE does
    // not name org_count, the number of organisations already created survives a new grant.
    bool good = txn.began() && db.exec(QStringLiteral("INSERT OR IGNORE INTO creator_rights(uid, industry_id) VALUES(?,?)"), {target, scope});
    // An industry grant stores 0 in both flags, because the industry checks read the maximum and
    // the level instead. authorize_uid is what later lets the caller list, change or remove this
    // person.
    good &= db.exec(QStringLiteral("UPDATE creator_rights SET create_org = ?, create_normal_manager = ?, max_org_count = ?, "
                                   "max_auth_count = ?, auth_level = ?, authorize_uid = ? WHERE uid = ? AND industry_id = ?"),
                    {industry ? 0 : 1, (!industry && transmit) ? 1 : 0, *orgLimit, auth, level, me, target, scope});
    if (isNew) {
        good &= db.exec(QStringLiteral("UPDATE creator_rights SET auth_count = auth_count + 1 WHERE uid = ? AND industry_id = ?"),
                        {me, scope});
    }
    if (!good || !txn.commit()) return error(ReplyCode::DatabaseFault, QStringLiteral("数据库错误"));
    // Both records are read after the commit: the target learns his new rights, and the caller's
    // reply shows his raised auth_count.
    ctx.tellKept(target, QStringLiteral("notify_set_normal_manager_msg"), userInfo(target));
    return ok(QVariantMap{{QStringLiteral("my_userinfo"), userInfo(me)}});
}

// Lists the people whose row in this scope names the caller as authoriser; those they authorised
// in turn are not included.
Reply OrgCreateModule::routeManagerList(const QString& me, const QVariantMap& body, bool industry) {
    const QString scope = scopeOf(body, industry);
    QVariantList list;
    for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM creator_rights WHERE authorize_uid = ? AND industry_id = ? "
                                                "ORDER BY uid"),
                                 {me, scope})) {
        // The scope is passed on so that the quotas shown are those of this scope and not the
        // person's public ones.
        const QVariantMap info = userInfo(r[0].toString(), scope);
        if (!info.isEmpty()) list << info;
    }
    // The two forms differ in shape: the industry route replies with the bare list, the public one
    // wraps it in "manager_list".
    if (industry) return ok(list);
    return ok(QVariantMap{{QStringLiteral("manager_list"), list}});
}

// Removes a person's rights in one scope; his rows in other scopes stay. Where routeAuthorise
// takes back the onward right and leaves the person a creator, this deletes the row itself.
Reply OrgCreateModule::routeDeleteManager(const QString& me, const QVariantMap& body, bool industry) {
    const QString scope = scopeOf(body, industry);
    const QString target = bodyText(body, "opt_uid");
    const Rights theirs = rightsOf(target, scope);
    // An unknown or empty uid has no row, so it is refused here without a separate look-up of the
    // person.
    if (!theirs.found || theirs.authorizeUid != me) return error(ReplyCode::NoAuthoriseRight, QStringLiteral("没有权限进行此操作"));
    ServerDb::Transaction txn(db);
    bool good = txn.began() && db.exec(QStringLiteral("DELETE FROM creator_rights WHERE uid = ? AND industry_id = ?"), {target, scope});
    // Frees the place in the caller's quota that routeAuthorise took. With two arguments SQLite's
    // MAX picks the larger, so a count already at 0 stays 0 instead of turning to -1.
    good &= db.exec(QStringLiteral("UPDATE creator_rights SET auth_count = MAX(auth_count - 1, 0) WHERE uid = ? AND industry_id = ?"),
                    {me, scope});
    if (!good || !txn.commit()) return error(ReplyCode::DatabaseFault, QStringLiteral("数据库错误"));
    // Read after the row is gone, so the notice shows what the person has left: in the public
    // scope, quotas of 0.
    ctx.tellKept(target, QStringLiteral("notify_remove_normal_manager_msg"), userInfo(target));
    // The caller's record goes out bare here, while routeAuthorise puts it under "my_userinfo".
    return ok(userInfo(me));
}

// Builds the one module behind these routes; each handler holds a share of it, which keeps it
// alive after this function returns.
void registerOrgCreateRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<OrgCreateModule>(context);
    if (!m->ensureTables()) return;  // the context keeps the failure and the start stops
    table.link(QStringLiteral("api.industryHandler.get_create_org_industries"),
               [m](const LinkCall& c) { return m->routeCreateOrgIndustries(c.me, c.body); });
    table.link(QStringLiteral("api.industryHandler.get_manager_industries"),
               [m](const LinkCall& c) { return m->routeManagerIndustries(c.me, c.body); });
    // The public and the industry route of a pair differ in the last argument alone, which decides
    // the row whose rights and quota count.
    table.link(QStringLiteral("api.orgHandler.create_org"),
               [m](const LinkCall& c) { return m->routeCreateOrg(c.me, c.body, false); });
    table.link(QStringLiteral("api.industryHandler.create_org"),
               [m](const LinkCall& c) { return m->routeCreateOrg(c.me, c.body, true); });
    table.link(QStringLiteral("api.systemHandler.getSysAdministrationCollection"),
               [m](const LinkCall&) { return m->routeAdministration(); });
    table.link(QStringLiteral("api.orgHandler.setAdministrativeLevel"),
               [m](const LinkCall& c) { return m->routeSetAdministrativeLevel(c.me, c.body); });
    table.link(QStringLiteral("api.orgHandler.upload_org_avatar"),
               [m](const LinkCall& c) { return m->routeUploadOrgAvatar(c.me, c.body); });
    table.link(QStringLiteral("api.userHandler.get_user_info_by_phone_to_appclient"),
               [m](const LinkCall& c) { return m->routeUserByPhone(c.body); });
    // One row per grant route, with the two flags routeAuthorise needs. A swapped flag would not
    // stop the build, but would write the grant into another scope or look for the person under
    // the wrong key.
    const struct {
        const char* route;
        bool industry;
        bool byMobile;
    } grants[] = {{"api.userHandler.general_authorization_by_uid", false, false},
                  {"api.userHandler.general_authorization_by_mobile_to_appclient", false, true},
                  {"api.industryHandler.general_authorization_by_uid", true, false},
                  {"api.industryHandler.general_authorization_by_mobile", true, true}};
    for (const auto& g : grants) {
        // The flags are copied into the handler because grants is a local array and g a reference
        // into it; both are gone by the time a request arrives.
        table.link(QString::fromLatin1(g.route), [m, industry = g.industry, byMobile = g.byMobile](const LinkCall& c) {
            return m->routeAuthorise(c.me, c.body, industry, byMobile);
        });
    }
    table.link(QStringLiteral("api.orgManageHandler.get_normal_manager_list_by_page_to_appclient"),
               [m](const LinkCall& c) { return m->routeManagerList(c.me, c.body, false); });
    table.link(QStringLiteral("api.industryHandler.get_authrized_industry_manager_list"),
               [m](const LinkCall& c) { return m->routeManagerList(c.me, c.body, true); });
    table.link(QStringLiteral("api.orgManageHandler.delete_manager"),
               [m](const LinkCall& c) { return m->routeDeleteManager(c.me, c.body, false); });
    table.link(QStringLiteral("api.industryHandler.delete_manager"),
               [m](const LinkCall& c) { return m->routeDeleteManager(c.me, c.body, true); });
}

}  // namespace pserver
