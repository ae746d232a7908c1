// A person's full profile: his record with his tag lists by kind, the industry tags each
// carrying the industry's record. The demo gives user 1002 hobby tags and tags in two
// industries.
#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

const char* const kUserDetailSchema = R"SQL(
CREATE TABLE IF NOT EXISTS industries(industry_id TEXT PRIMARY KEY, name TEXT NOT NULL,
  logo TEXT NOT NULL DEFAULT '', industry_detail TEXT NOT NULL DEFAULT '',
  has_map INTEGER NOT NULL DEFAULT 0, has_web INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS user_tags(uid TEXT NOT NULL, kind TEXT NOT NULL, tag_id TEXT NOT NULL,
  tag_name TEXT NOT NULL, industry_id TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL,
  PRIMARY KEY(uid, kind, tag_id));
CREATE INDEX IF NOT EXISTS user_tags_by_uid ON user_tags(uid, kind, position);
INSERT OR IGNORE INTO industries VALUES('1', '法律服务', '', '律师与法律顾问', 1, 0, 0);
INSERT OR IGNORE INTO industries VALUES('2', '医疗健康', '', '医院、诊所与药房', 0, 1, 0);
INSERT OR IGNORE INTO user_tags VALUES('1002', 'hobby', 'h1', '羽毛球', '', 1);
INSERT OR IGNORE INTO user_tags VALUES('1002', 'hobby', 'h2', '摄影', '', 2);
INSERT OR IGNORE INTO user_tags VALUES('1002', 'industry', 'i1', '合同审查', '1', 3);
INSERT OR IGNORE INTO user_tags VALUES('1002', 'industry', 'i2', '家庭医生', '2', 4);
INSERT OR IGNORE INTO user_tags VALUES('1002', 'industry', 'i3', '劳动仲裁', '1', 5);
)SQL";

const QString kUserMostDetailRoute = QStringLiteral("api.userHandler.get_user_most_detail");
constexpr int kNoSuchUserCode = 802;

// The reply key of each tag kind.
const std::pair<const char*, const char*> kTagKeys[] = {
    {"hobby", "user_hobby_relation"},
    {"tutor_demand", "user_tag_tutor_demand_relation"},
    {"tutor_supply", "user_tag_tutor_supply_relation"},
    {"zvoc_problem", "user_tag_zvoc_problem_relation"},
    {"zvoc_answer", "user_tag_zvoc_answer_relation"},
    {"industry", "user_tag_industry_relation"},
};

}  // namespace

class UserDetailModule : public ServerModule {
public:
    explicit UserDetailModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables() {
        if (db.script(kUserDetailSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }
    Reply routeMostDetail(const QVariantMap& body);

private:
    QVariantMap industryInfo(const QString& industryId);
};

QVariantMap UserDetailModule::industryInfo(const QString& industryId) {
    const auto rows = db.rows(QStringLiteral("SELECT name, logo, industry_detail, has_map, has_web, "
                                             "create_time FROM industries WHERE industry_id = ?"),
                              {industryId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    return {{QStringLiteral("_id"), industryId},         {QStringLiteral("name"), r.value(0)},
            {QStringLiteral("logo"), r.value(1)},        {QStringLiteral("industry_detail"), r.value(2)},
            {QStringLiteral("has_map"), r.value(3).toInt() != 0},
            {QStringLiteral("has_web"), r.value(4).toInt() != 0},
            {QStringLiteral("create_time"), r.value(5)}};
}

Reply UserDetailModule::routeMostDetail(const QVariantMap& body) {
    const QString uid = body.value(QStringLiteral("opt_uid")).toString();
    QVariantMap person = ctx.person(uid);
    if (person.isEmpty()) return error(kNoSuchUserCode, QStringLiteral("用户不存在"));
    for (const auto& [kind, key] : kTagKeys) {
        QVariantList tags;
        const auto rows = db.rows(QStringLiteral("SELECT tag_id, tag_name, industry_id FROM user_tags "
                                                 "WHERE uid = ? AND kind = ? ORDER BY position"),
                                  {uid, QString::fromLatin1(kind)});
        for (const auto& r : rows) {
            QVariantMap tag{{QStringLiteral("tag_id"), r.value(0)},
                            {QStringLiteral("tag_name"), r.value(1)},
                            {QStringLiteral("uid"), uid}};
            const QString industryId = r.value(2).toString();
            if (!industryId.isEmpty()) {
                tag.insert(QStringLiteral("industry_id"), industryId);
                tag.insert(QStringLiteral("tag_industry_info"),
                           QVariantMap{{QStringLiteral("industry_info"), industryInfo(industryId)}});
            }
            tags << tag;
        }
        person.insert(QString::fromLatin1(key), tags);
    }
    return ok(person);
}

void registerUserDetailRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<UserDetailModule>(context);
    if (!m->ensureTables()) return;  // the context keeps the failure and the start stops
    table.link(kUserMostDetailRoute, [m](const LinkCall& c) { return m->routeMostDetail(c.body); });
}

}  // namespace pserver
