// The discover features: the application list with each user's subscriptions, the newspaper
// channel's issues (pages of 10, newest first, each a page of this server), the industries of
// a person, the creation of an industry, the one-time login page of an industry's portal, and
// the promoted activities of the activity server (HTTP, the session's token checked).
#include <QtCore/QJsonDocument>
#include <QtCore/QDir>

#include "RouteTable.h"
#include "ServerFiles.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Run at each registration, so every statement must be repeatable: tables are created only if
// absent and the seed rows are ignored when their key exists. The industries table must already
// exist, and its row is inserted by position, so it needs exactly seven columns. The closing
// UPDATE sets has_web even on an older row that the ignored INSERT left alone; without it loginUrl
// would refuse industry '3'.
const char* const kDiscoverSchema = R"SQL(
CREATE TABLE IF NOT EXISTS app_subscriptions(uid TEXT NOT NULL, aplication_id TEXT NOT NULL,
  value INTEGER NOT NULL, PRIMARY KEY(uid, aplication_id));
CREATE TABLE IF NOT EXISTS newspapers(paper_id TEXT PRIMARY KEY, title TEXT NOT NULL,
  create_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS industry_owners(uid TEXT NOT NULL, industry_id TEXT NOT NULL,
  PRIMARY KEY(uid, industry_id));
CREATE TABLE IF NOT EXISTS portal_tickets(ticket TEXT PRIMARY KEY, uid TEXT NOT NULL,
  industry_id TEXT NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS industry_creators(uid TEXT PRIMARY KEY);
INSERT OR IGNORE INTO industry_creators VALUES('1001');
INSERT OR IGNORE INTO industries VALUES('3', '教育', '', '学校与培训机构', 0, 0, 0);
UPDATE industries SET has_web = 1 WHERE industry_id = '3';
)SQL";

// Every kind of application, the newspaper channel "7" among them, the Q&A service with its
// sub-applications, and the industry portal of "教育".
const char* const kDiscoverApplications = R"JSON([
  {"aplication_id": "7", "aplication_type": 1, "aplication_title": "Tarvel移动频道", "app_description": "",
   "seq": 1, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "2", "aplication_type": 2, "aplication_title": "朋友地图", "app_description": "看看附近的朋友",
   "seq": 2, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "3", "aplication_type": 3, "aplication_title": "地图关注", "app_description": "",
   "seq": 3, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "4", "aplication_type": 4, "aplication_title": "爱好地图", "app_description": "同好就在身边",
   "seq": 4, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "5", "aplication_type": 5, "aplication_title": "家教地图", "app_description": "就近找家教",
   "seq": 5, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "6", "aplication_type": 6, "aplication_title": "志愿者地图", "app_description": "志愿者在身边",
   "seq": 6, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "20", "aplication_type": 7, "aplication_title": "ZeltaVoice", "app_description": "公共问答服务",
   "seq": 7, "level": 0, "pid": "0", "is_default_subscriptions": 1,
   "childs": [
     {"aplication_id": "21", "aplication_type": 4, "aplication_title": "兴趣爱好", "app_description": "", "seq": 1,
      "level": 1, "pid": "20", "is_default_subscriptions": 1},
     {"aplication_id": "22", "aplication_type": 5, "aplication_title": "就近家教", "app_description": "", "seq": 2,
      "level": 1, "pid": "20", "is_default_subscriptions": 1},
     {"aplication_id": "23", "aplication_type": 6, "aplication_title": "志愿者", "app_description": "", "seq": 3,
      "level": 1, "pid": "20", "is_default_subscriptions": 1},
     {"aplication_id": "24", "aplication_type": 9, "aplication_title": "问答地图", "app_description": "", "seq": 4,
      "level": 1, "pid": "20", "is_default_subscriptions": 1},
     {"aplication_id": "25", "aplication_type": 10, "aplication_title": "问答主页", "app_description": "", "seq": 5,
      "level": 1, "pid": "20", "is_default_subscriptions": 1}
   ]},
  {"aplication_id": "30", "aplication_type": 8, "aplication_title": "行业门户", "app_description": "",
   "aplication_icon_url": "industry_icon.png", "industry_id": "3",
   "seq": 8, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "31", "aplication_type": 9, "aplication_title": "问答地图", "app_description": "",
   "seq": 9, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "32", "aplication_type": 10, "aplication_title": "问答主页", "app_description": "",
   "seq": 10, "level": 0, "pid": "0", "is_default_subscriptions": 1},
  {"aplication_id": "33", "aplication_type": 11, "aplication_title": "视频直播", "app_description": "正在直播",
   "seq": 11, "level": 0, "pid": "0", "is_default_subscriptions": 1}
])JSON";

// Used only while the newspapers table is empty; changing it does not alter a database that is
// already filled.
constexpr int kDiscoverPapers = 25;
// Upper bound for the page size a client may ask for, not a fixed size.
constexpr int kDiscoverPageSize = 10;
// Activities are computed from their number, 1 to this value, and are stored nowhere.
constexpr int kDiscoverActivities = 12;
// Base of the publish times: activity i is published at this value plus i steps, so activity 12
// has 1765000720000 and a higher number is always newer.
constexpr qint64 kDiscoverActivityStartMs = 1765000000000;
constexpr qint64 kDiscoverActivityStepMs = 60000;
// Cap on the limit parameter of the activity list.
constexpr int kDiscoverMaxLimit = 100;
// The industries a user belongs to (by his industry tags, rights or ownership): bound to the
// uid, the industry kind, and the uid twice more.
const char* const kUserIndustryIds = "SELECT industry_id FROM tag_entries WHERE uid = ? AND kind = ? "
                                     "UNION SELECT industry_id FROM creator_rights WHERE uid = ? AND industry_id != '' "
                                     "UNION SELECT industry_id FROM industry_owners WHERE uid = ?";

// Both texts are escaped here, so callers pass plain text, including ids taken from the URL. The
// two-argument arg() replaces both places in one pass, so a title that itself contains "%2" is not
// filled with the body.
QString discoverHtml(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title.toHtmlEscaped(), body.toHtmlEscaped());
}

HttpResponse discoverPage(int status, const QString& title, const QString& body) {
    return HttpResponse{status, discoverHtml(title, body).toUtf8(), "text/html; charset=utf-8"};
}

// Keeps no state of its own between calls: choices, issues, owners and tickets live in the
// database, while applications and activities are rebuilt from constants on each request. The link
// handlers receive the caller's uid as "me"; activities() works from a raw HTTP call and has to
// identify the user itself.
class DiscoverModule : public ServerModule {
public:
    explicit DiscoverModule(ServerContext& context) : ServerModule(context) {}

    // Must succeed before any handler runs, since they all assume the tables are there. On failure
    // it returns false and leaves the reason in ctx.setupError.
    bool ensureTables() {
        if (!db.script(kDiscoverSchema)) {
            // An error recorded earlier is kept, so the first failure of the setup is the one
            // reported.
            if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
            return false;
        }
        // The issues are inserted only into an empty table, so a restart does not collide with the
        // existing primary keys.
        if (db.value(QStringLiteral("SELECT COUNT(*) FROM newspapers")).toInt() == 0) {
            // Issues one a day, two on the newest day.
            for (int i = 1; i <= kDiscoverPapers; ++i) {
                // Issues 24 and 25 both get day 24, that is 20260124, while issue 1 gets 20260101.
                // The shared day is why papers() needs a second sort key.
                const int day = i == kDiscoverPapers ? kDiscoverPapers - 1 : i;
                // The number is padded to two digits ("paper-01"), so that sorting the ids as text
                // gives the order of the issues; unpadded, "paper-9" would sort after "paper-25".
                if (!db.exec(QStringLiteral("INSERT INTO newspapers VALUES(?,?,?)"),
                        {QStringLiteral("paper-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("第%1期").arg(i),
                         20260100 + day})) {
                    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
                    return false;
                }
            }
        }
        return true;
    }

    // The constant JSON is parsed anew for each call and the caller's choice is written into that
    // copy, so one user's flags cannot reach another's list.
    Reply applications(const QString& me) {
        QVariantList list = QJsonDocument::fromJson(QByteArray(kDiscoverApplications)).toVariant().toList();
        for (QVariant& entry : list) entry = withChoice(me, entry.toMap());
        return ok(QVariantMap{{QStringLiteral("aplication_list"), list}});
    }

    // Serves both subscribing (value 1) and cancelling (value 2). The row belongs to the signed-in
    // user; opt_uid in the body is not read.
    Reply subscribe(const QString& me, const QVariantMap& body, int value) {
        const QString id = body.value(QStringLiteral("aplication_id")).toString();
        // Sub-applications such as "21" are accepted too; an unknown id is refused before a row is
        // written for it.
        if (!knownApplication(id)) return error(ReplyCode::BadRequest, QStringLiteral("应用不存在"));
        // The primary key is uid plus application, so repeating or reversing a choice replaces the
        // one row. A cancelled application keeps a row with 2, which the list can tell from 0, no
        // choice made.
        if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO app_subscriptions VALUES(?,?,?)"), {me, id, value}))
            return error(ReplyCode::ServerFault, QStringLiteral("订阅失败"));
        return ok();
    }

    // Pages count from zero. With 25 issues and size 10, page 0 holds issues 25 to 16, page 2 the
    // last five, and page 3 is an empty list, not an error.
    Reply papers(const QVariantMap& body) {
        const qint64 page = qMax<qint64>(0, body.value(QStringLiteral("page_index")).toLongLong());
        // A missing or zero page_size becomes 1 and anything above 10 becomes 10. A negative
        // LIMIT, which SQLite takes as no limit, can therefore not occur.
        const qint64 size = qBound<qint64>(1, body.value(QStringLiteral("page_size")).toLongLong(), qint64(kDiscoverPageSize));
        QVariantList out;
        // paper_id breaks the tie between issues of the same day. Without it their order would be
        // undefined, and an issue could show up on two pages or on none.
        for (const auto& r : db.rows(QStringLiteral("SELECT paper_id, title, create_time FROM newspapers "
                                                    "ORDER BY create_time DESC, paper_id DESC LIMIT ? OFFSET ?"),
                                     {size, page * size}))
            out << QVariantMap{{QStringLiteral("id"), r[0]},
                               {QStringLiteral("title"), r[1]},
                               {QStringLiteral("url"), ctx.httpBase() + QStringLiteral("paper/") + r[0].toString()},
                               {QStringLiteral("create_time"), r[2].toLongLong()},
                               {QStringLiteral("state"), 0}};
        return ok(QVariantMap{{QStringLiteral("tarvel_newspaper_list"), out}});
    }

    HttpResponse paperPage(const QString& id) {
        // The title column is NOT NULL, so an invalid value means no row was found, not an issue
        // without a title.
        const QVariant title = db.value(QStringLiteral("SELECT title FROM newspapers WHERE paper_id = ?"), {id});
        if (!title.isValid()) return discoverPage(404, QStringLiteral("没有这一期"), id);
        return discoverPage(200, title.toString(), QStringLiteral("Tarvel移动频道"));
    }

    // Lists the industries of the person named by opt_uid, who need not be the caller.
    Reply userIndustries(const QVariantMap& body) {
        const QString uid = body.value(QStringLiteral("opt_uid")).toString();
        QVariantList out;
        // The ids come from a UNION inside IN, so an industry reached both by tag and by ownership
        // is listed once. The four bound values must follow the order of the placeholders in
        // kUserIndustryIds.
        for (const auto& r : db.rows(
                 QStringLiteral("SELECT i.industry_id, i.name, i.logo, i.industry_detail, i.has_map, i.has_web "
                                "FROM industries i WHERE i.industry_id IN (") +
                     QString::fromLatin1(kUserIndustryIds) + QStringLiteral(") ORDER BY i.industry_id"),
                 {uid, kindValue(TagKind::Industry), uid, uid}))
            out << QVariantMap{{QStringLiteral("_id"), r[0]},          {QStringLiteral("name"), r[1]},
                               {QStringLiteral("logo"), r[2]},         {QStringLiteral("industry_detail"), r[3]},
                               {QStringLiteral("has_map"), r[4].toInt() != 0}, {QStringLiteral("has_web"), r[5].toInt() != 0}};
        return ok(out);
    }

    // All checks of right, name and logo come before the first write, so a refused request leaves
    // neither a file nor a row behind.
    Reply createIndustry(const QString& me, const QVariantMap& body) {
        // Presence of the uid in industry_creators is the whole right; the schema enters '1001'.
        if (!db.value(QStringLiteral("SELECT 1 FROM industry_creators WHERE uid = ?"), {me}).isValid())
            return error(ReplyCode::NoRight, QStringLiteral("您没有创建行业的权限"));
        // Trimmed before the empty check, the duplicate check and the insert, so " A " counts as
        // "A" and a name of blanks counts as empty. The detail is stored as sent.
        const QString name = body.value(QStringLiteral("industry_name")).toString().trimmed();
        const QString detail = body.value(QStringLiteral("industry_detail")).toString();
        if (name.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请输入行业名"));
        if (db.value(QStringLiteral("SELECT 1 FROM industries WHERE name = ?"), {name}).isValid())
            return error(ReplyCode::SameName, QStringLiteral("行业名称已存在"));
        QString logoUrl;
        // The logo is optional: when it is missing or empty, logoUrl stays empty and the industry
        // is created without a picture.
        const QString encoded = body.value(QStringLiteral("industry_logo")).toString();
        if (!encoded.isEmpty()) {
            // With this option a malformed character makes the whole decoding fail; by default Qt
            // would skip it and return altered bytes.
            const auto image = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // The decoding result is tested first because it may be dereferenced only on success.
            // The size limit applies to the decoded bytes, and the data must begin with FF D8 FF,
            // the start of a JPEG, matching the .jpg name given below.
            if (!image || (*image).size() > ServerLimits::kMaxIndustryLogoBytes || !(*image).startsWith("\xFF\xD8\xFF"))
                return error(ReplyCode::BadRequest, QStringLiteral("Logo格式不正确"));
            // The name is generated here, and the file_name sent by the client is not used, so two
            // uploads with the same name do not overwrite each other.
            const QString file = QStringLiteral("industry-") + ServerCrypto::randomHex(6) + QStringLiteral(".jpg");
            QDir dir(ctx.options.dataDir);
            // mkpath also succeeds when the folder already exists, so it can run for every upload.
            dir.mkpath(QStringLiteral("avatar"));
            if (!writeWhole(dir.filePath(QStringLiteral("avatar/") + file), *image))
                return error(ReplyCode::ServerFault, QStringLiteral("保存Logo失败"));
            // Repeats the relative path used for the file above; the two must change together or
            // the stored address no longer matches the file.
            logoUrl = ctx.httpBase() + QStringLiteral("avatar/") + file;
        }
        // The prefix keeps generated ids apart from seeded ones such as '3'.
        const QString id = QStringLiteral("ind-") + ServerCrypto::randomHex(6);
        // The industry and its owner row belong in one transaction. An industry without the owner
        // row would not appear among its creator's industries through ownership.
        ServerDb::Transaction txn(db);
        // Each step runs only if the one before succeeded. The new industry starts with has_web 0,
        // so loginUrl refuses it until that flag is set.
        bool good = txn.began() && db.exec(QStringLiteral("INSERT INTO industries(industry_id, name, logo, industry_detail, has_map, "
                                           "has_web, create_time) VALUES(?,?,?,?,0,0,?)"),
                            {id, name, logoUrl, detail, nowMs()});
        good = good && db.exec(QStringLiteral("INSERT INTO industry_owners VALUES(?,?)"), {me, id});
        // The commit is attempted only when both inserts worked, and a failed commit is reported
        // like a failed insert.
        if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("创建行业失败"));
        return ok(QVariantMap{{QStringLiteral("_id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("logo"), logoUrl},
                              {QStringLiteral("industry_detail"), detail}, {QStringLiteral("create_uid"), me}});
    }

    // Issues a ticket in three steps: the industry must have a portal, the caller must belong to
    // it, and only then is a ticket stored. The returned address leads to portalPage, which uses
    // the ticket up.
    Reply loginUrl(const QString& me, const QVariantMap& body) {
        const QString industry = body.value(QStringLiteral("industry_id")).toString();
        // An unknown industry gives an invalid value and one without a portal gives 0; both get
        // the same answer.
        const QVariant has = db.value(QStringLiteral("SELECT has_web FROM industries WHERE industry_id = ?"), {industry});
        if (!has.isValid() || has.toInt() == 0) return error(ReplyCode::BadRequest, QStringLiteral("该行业没有门户"));
        // The one-time login is the user's own: only into an industry he belongs to.
        if (!db.value(QStringLiteral("SELECT 1 FROM (") + QString::fromLatin1(kUserIndustryIds) +
                          QStringLiteral(") WHERE industry_id = ?"),
                      {me, kindValue(TagKind::Industry), me, me, industry})
                 .isValid())
            return error(ReplyCode::Refused, QStringLiteral("您不在该行业中"));
        // The ticket is random and is all the portal page receives, so the user and industry must
        // be stored with it.
        const QString ticket = ServerCrypto::randomHex(16);
        // The used column is left out and takes its default 0, the state portalPage looks for.
        if (!db.exec(QStringLiteral("INSERT INTO portal_tickets(ticket, uid, industry_id) VALUES(?,?,?)"),
                     {ticket, me, industry}))
            return error(ReplyCode::ServerFault, QStringLiteral("服务器错误"));
        return ok(QVariantMap{{QStringLiteral("url"), ctx.httpBase() + QStringLiteral("portal/") + ticket}});
    }

    // A ticket opens its portal once.
    HttpResponse portalPage(const QString& ticket) {
        // Unknown tickets, used tickets and tickets whose industry no longer exists all yield no
        // row, and so the same 403 page.
        const auto rows = db.rows(QStringLiteral("SELECT t.uid, i.name FROM portal_tickets t JOIN industries i ON "
                                                 "i.industry_id = t.industry_id WHERE t.ticket = ? AND t.used = 0"),
                                  {ticket});
        if (rows.isEmpty()) return discoverPage(403, QStringLiteral("链接已失效"), QStringLiteral("请重新进入"));
        // The ticket is marked before the page is returned. If the mark cannot be stored the user
        // gets an error page instead of the portal, since the ticket would still count as unused.
        if (!db.exec(QStringLiteral("UPDATE portal_tickets SET used = 1 WHERE ticket = ?"), {ticket}))
            return discoverPage(500, QStringLiteral("进入门户失败"), QStringLiteral("请重新进入"));
        return discoverPage(200, rows.first()[1].toString() + QStringLiteral("门户"), QStringLiteral("欢迎 ") + rows.first()[0].toString());
    }

    // The route is registered with Access::Open, so the token check at the top is this handler's
    // own and must stay ahead of everything else.
    Reply activities(const HttpCall& call) {
        QString token = QString::fromUtf8(call.request.header("x-access-token"));
        if (ctx.tokenOwner(token).isEmpty()) return error(ReplyCode::SignedOut, QStringLiteral("登录已失效，请重新登录"));
        // Clamped as a 64-bit number before narrowing to int, so a huge value becomes 100 instead
        // of wrapping. A missing or negative limit becomes 0 and gives an empty list.
        const int limit = int(qBound<qint64>(0, call.params.value(QStringLiteral("limit")).toLongLong(), qint64(kDiscoverMaxLimit)));
        // Serves as the paging cursor: the client sends the publishTime of the last activity it
        // has and gets older ones. Zero or a missing value starts from the newest.
        const double timestamp = call.params.value(QStringLiteral("timestamp")).toDouble();
        // Only the value 1 filters, leaving out activities that are not valid; other values list
        // both kinds.
        const int type = call.params.value(QStringLiteral("type")).toInt();
        QVariantList out;
        // Counting down gives newest first. The limit counts entries kept, not entries looked at:
        // with limit 5, type 1 and the timestamp of activity 8, the result is 6, 5, 4, 2, 1,
        // because 7 and 3 are not valid.
        for (int i = kDiscoverActivities; i >= 1 && out.size() < limit; --i) {
            const QVariantMap a = activity(i);
            if (type == 1 && a.value(QStringLiteral("isValidActivity")).toInt() != 1) continue;
            // Strictly older only; with ">" in place of ">=" the last entry of one page would open
            // the next.
            if (timestamp > 0 && a.value(QStringLiteral("publishTime")).toDouble() >= timestamp) continue;
            out << a;
        }
        return ok(QVariantMap{{QStringLiteral("activityList"), out}});
    }

    // The id is shown as given and not looked up, so the page is the same for an id outside the
    // generated range.
    HttpResponse activityPage(const QString& id) {
        return discoverPage(200, QStringLiteral("活动 ") + id, QStringLiteral("活动详情"));
    }

private:
    // Depends only on i and the base address, so repeated calls agree and the timestamp cursor
    // stays usable between requests.
    QVariantMap activity(int i) {
        const QString id = QStringLiteral("act-%1").arg(i);
        // For i = 3 this gives needPellionID false, publishTime 1765000180000 and isValidActivity
        // 0. Millisecond values of this size fit a double exactly, which the comparison with the
        // timestamp relies on.
        return {{QStringLiteral("id"), id},
                {QStringLiteral("title"), QStringLiteral("推广活动%1").arg(i)},
                {QStringLiteral("subTitle"), QStringLiteral("第%1个活动的介绍").arg(i)},
                {QStringLiteral("indexPicture"), QString()},
                {QStringLiteral("visitUrl"), ctx.httpBase() + QStringLiteral("activity/") + id},
                {QStringLiteral("needPellionID"), i % 2 == 0},
                {QStringLiteral("publishTime"), double(kDiscoverActivityStartMs + i * kDiscoverActivityStepMs)},
                {QStringLiteral("isValidActivity"), (i == 3 || i == 7) ? 0 : 1},
                {QStringLiteral("activityType"), 1},
                {QStringLiteral("sortNumber"), i}};
    }

    // Looks at the top level and one level of "childs", which is as deep as the constant goes. A
    // deeper level would be listed by withChoice, which recurses, but not accepted here.
    bool knownApplication(const QString& id) {
        for (const QVariant& entry : QJsonDocument::fromJson(QByteArray(kDiscoverApplications)).toVariant().toList()) {
            const QVariantMap app = entry.toMap();
            if (app.value(QStringLiteral("aplication_id")).toString() == id) return true;
            for (const QVariant& child : app.value(QStringLiteral("childs")).toList())
                if (child.toMap().value(QStringLiteral("aplication_id")).toString() == id) return true;
        }
        return false;
    }

    // Takes the map by value and returns the changed copy, calling itself for each
    // sub-application. Every level has its own choice: cancelling "20" does not change the flag of
    // "21".
    QVariantMap withChoice(const QString& me, QVariantMap app) {
        const QVariant value = db.value(
            QStringLiteral("SELECT value FROM app_subscriptions WHERE uid = ? AND aplication_id = ?"),
            {me, app.value(QStringLiteral("aplication_id"))});
        // Three values result: 0 when the user has made no choice, 1 subscribed, 2 cancelled. The
        // default in is_default_subscriptions is passed along untouched.
        app.insert(QStringLiteral("user_subscribe_the_aplication_already"), value.isValid() ? value.toInt() : 0);
        QVariantList children;
        for (const QVariant& child : app.value(QStringLiteral("childs")).toList()) children << withChoice(me, child.toMap());
        // Written back only when there are children, so an application without "childs" does not
        // gain an empty list.
        if (!children.isEmpty()) app.insert(QStringLiteral("childs"), children);
        return app;
    }
};

}  // namespace

// Each handler captures the shared pointer by value; these copies keep the module alive after this
// function returns.
void registerDiscoverRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<DiscoverModule>(context);
    // When the tables cannot be prepared none of the routes below is registered, and the reason is
    // in context.setupError.
    if (!m->ensureTables()) return;
    const qint64 id = ServerLimits::kId;
    table.link(QStringLiteral("api.aplicationHandler.get_aplication_list"),
               [m](const LinkCall& c) { return m->applications(c.me); });
    // The name is held in a variable because the handler and the field rules are registered
    // separately and must use the same key.
    const QString subscribe = QStringLiteral("api.aplicationHandler.subscribe_aplication");
    const QString cancel = QStringLiteral("api.aplicationHandler.cancel_subscribe_aplication");
    table.link(subscribe, [m](const LinkCall& c) { return m->subscribe(c.me, c.body, 1); });
    table.link(cancel, [m](const LinkCall& c) { return m->subscribe(c.me, c.body, 2); });
    // opt_uid is declared for both routes although the handler acts on the signed-in uid alone.
    for (const QString& route : {subscribe, cancel})
        table.fields(route, {{"aplication_id", FieldType::Scalar, id}, {"opt_uid", FieldType::Scalar, id}});
    const QString papers = QStringLiteral("api.zeltaMobileChannelHandler.get_tarvel_newspaper_list_paging");
    table.link(papers, [m](const LinkCall& c) { return m->papers(c.body); });
    table.fields(papers, {{"page_index", FieldType::Number}, {"page_size", FieldType::Number}});
    // The prefix must match the "paper/" part of the addresses built in papers(); the rest of the
    // path is used as the issue id.
    table.get(QStringLiteral("paper/"), [m](const QString& rest) { return m->paperPage(rest); });
    table.link(QStringLiteral("api.industryHandler.get_user_industries"),
               [m](const LinkCall& c) { return m->userIndustries(c.body); });
    const QString create = QStringLiteral("api.industryHandler.create_industry");
    table.link(create, [m](const LinkCall& c) { return m->createIndustry(c.me, c.body); });
    // The logo limit is in base64 characters, four for every three bytes, with 8 added for
    // rounding and padding. A limit of 1000 bytes would allow 1340 characters, while the encoding
    // needs 1336. The exact byte limit is checked after decoding.
    table.fields(create, {{"industry_name", FieldType::Text, ServerLimits::kMaxIndustryName},
                          {"industry_detail", FieldType::TextOrNull, ServerLimits::kMaxIndustryDetail},
                          {"industry_logo", FieldType::TextOrNull, ServerLimits::kMaxIndustryLogoBytes / 3 * 4 + 8},
                          {"file_name", FieldType::TextOrNull, 255}});
    const QString login = QStringLiteral("api.thirdPartyAccessHandler.getIndustryLoginUrl");
    table.link(login, [m](const LinkCall& c) { return m->loginUrl(c.me, c.body); });
    table.fields(login, {{"industry_id", FieldType::Scalar, id}});
    // Receives the ticket as the rest of the path, as loginUrl built it. No signed-in user is
    // passed on, so the ticket alone decides.
    table.get(QStringLiteral("portal/"), [m](const QString& rest) { return m->portalPage(rest); });
    const QString activities = QStringLiteral("pntopactivity/api/activities/getTopActivityList");
    // The whole call is passed on, because the handler needs the request header for the token as
    // well as the parameters.
    table.http(activities, [m](const HttpCall& c) { return m->activities(c); }, Access::Open);
    table.fields(activities, {{"limit", FieldType::Number}, {"timestamp", FieldType::Number}, {"type", FieldType::Number}});
    // Counterpart of the visitUrl built in activity(); the prefix must be the same in both places.
    table.get(QStringLiteral("activity/"), [m](const QString& rest) { return m->activityPage(rest); });
}

}  // namespace pserver
