// A person's full profile: his record with his tag lists by kind (the tag routes' entries),
// the industry tags each carrying the industry's record.
#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

// The script may run on every start: existing tables stay, and OR IGNORE leaves an industry whose
// id is already stored as it is, so changing a name here does not reach a database that has the
// row. The inserts name no columns, so their values must follow the table's column order and
// number.
const char* const kUserDetailSchema = R"SQL(
CREATE TABLE IF NOT EXISTS industries(industry_id TEXT PRIMARY KEY, name TEXT NOT NULL,
  logo TEXT NOT NULL DEFAULT '', industry_detail TEXT NOT NULL DEFAULT '',
  has_map INTEGER NOT NULL DEFAULT 0, has_web INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL DEFAULT 0);
INSERT OR IGNORE INTO industries VALUES('1', '法律服务', '', '律师与法律顾问', 1, 0, 0);
INSERT OR IGNORE INTO industries VALUES('2', '医疗健康', '', '医院、诊所与药房', 0, 1, 0);
)SQL";

const QString kUserMostDetailRoute = QStringLiteral("api.userHandler.get_user_most_detail");

// The reply key of each tag kind the profile carries.
const std::pair<int, const char*> kTagKeys[] = {
    {kindValue(TagKind::Hobby), "user_hobby_relation"},
    {kindValue(TagKind::TutorDemand), "user_tag_tutor_demand_relation"},
    {kindValue(TagKind::TutorSupply), "user_tag_tutor_supply_relation"},
    {kindValue(TagKind::ZeltaProblem), "user_tag_zvoc_problem_relation"},
    {kindValue(TagKind::ZeltaAnswer), "user_tag_zvoc_answer_relation"},
    {kindValue(TagKind::Industry), "user_tag_industry_relation"},
};

}  // namespace

class UserDetailModule : public ServerModule {
public:
    explicit UserDetailModule(ServerContext& context) : ServerModule(context) {}

    // Only the first failure is kept: an error already in setupError is not overwritten by this
    // one.
    bool ensureTables() {
        if (db.script(kUserDetailSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }
    Reply routeMostDetail(const QVariantMap& body);
};

// The person is looked up first, so an unknown uid ends in NoSuchUser before any tag list is
// built. The lists go in after the record's own fields, and insert() replaces, so a tag key wins
// over a record field of the same name.
Reply UserDetailModule::routeMostDetail(const QVariantMap& body) {
    const QString uid = body.value(QStringLiteral("opt_uid")).toString();
    QVariantMap person = ctx.person(uid);
    if (person.isEmpty()) return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    const QVariantMap lists = userTagLists(ctx, uid);
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) person.insert(it.key(), it.value());
    return ok(person);
}

// Makes one userTagEntries() call for each row of kTagKeys, so a new kind needs only a new row
// there.
QVariantMap userTagLists(ServerContext& context, const QString& uid) {
    QVariantMap lists;
    for (const auto& [kind, key] : kTagKeys) lists.insert(QString::fromLatin1(key), userTagEntries(context, uid, kind));
    return lists;
}

// The lambda's shared pointer keeps the module alive as long as the route is held.
void registerUserDetailRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<UserDetailModule>(context);
    if (!m->ensureTables()) return;  // the context keeps the failure and the start stops
    table.link(kUserMostDetailRoute, [m](const LinkCall& c) { return m->routeMostDetail(c.body); });
}

}  // namespace pserver
