// Meeting activities: a manager of an organisation (level 200 and up) creates a temporary group
// chat for chosen members for 1 to 60 days, with an SMS reminder paid from the organisation's
// wallet in two steps: the cost query files an order for its plan (members and reminder; a new
// quote replaces the creator's unused one), the creation of that same plan names it and is
// charged (73102 when the wallet cannot pay). Only its creator disbands an activity. Every member hears of the new activity with its first
// message ("notify_promotional_activity"), of each message ("notify_activity_msg", the sender
// too) and of the disband ("notify_disband_activity"). Messages go over the link (texts,
// videos, SMS) or by HTTP (pictures and voice, kept as the chat keeps its files). SMS are
// printed, never sent.
#include <QtCore/QJsonDocument>

#include <variant>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The script runs at each registration, and IF NOT EXISTS leaves a table that is already there as
// it stands. A column added here would therefore not reach an existing database; it needs an ALTER
// in ensureTables, as plan and recipients have. Rows in activity_orders have no link to an
// activity, so they outlive a disband, and the statistics rely on that.
const char* const kActivitySchema = R"SQL(
CREATE TABLE IF NOT EXISTS activities(activity_id TEXT PRIMARY KEY, create_org_id TEXT NOT NULL,
  create_uid TEXT NOT NULL, title TEXT NOT NULL, description TEXT NOT NULL DEFAULT '',
  is_notify_all_users INTEGER NOT NULL DEFAULT 0, lifecycle INTEGER NOT NULL, sms_count INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS activity_members(activity_id TEXT NOT NULL, uid TEXT NOT NULL,
  PRIMARY KEY(activity_id, uid));
CREATE INDEX IF NOT EXISTS activity_members_by_uid ON activity_members(uid);
CREATE TABLE IF NOT EXISTS activity_messages(row_id INTEGER PRIMARY KEY AUTOINCREMENT, msg_id TEXT NOT NULL UNIQUE,
  activity_id TEXT NOT NULL, sender TEXT NOT NULL, msg_type INTEGER NOT NULL, body TEXT NOT NULL,
  time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS activity_messages_page ON activity_messages(activity_id, time);
CREATE TABLE IF NOT EXISTS activity_orders(order_id TEXT PRIMARY KEY, uid TEXT NOT NULL, org_id TEXT NOT NULL,
  cents INTEGER NOT NULL, user_count INTEGER NOT NULL, quantity INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL);
)SQL";

// planOf compares this with the caller's level in the organisation, so it gates the cost query as
// well as the creation.
constexpr int kActivityCreatorLevel = 200;
// Both ends of the range are allowed: a lifecycle of 1 or 60 passes, 0 or 61 is refused.
constexpr int kActivityMinDays = 1;
constexpr int kActivityMaxDays = 60;
// Upper limit for both the page size in routePage and the count in routeWindow; a larger request
// is cut to it, not refused.
constexpr int kActivityMaxPage = 50;
// A page or window of messages stops adding at this many bytes.
constexpr qint64 kActivityReplyBytes = 512 * 1024;
// A picture or voice sent by HTTP, as Base64 with the other fields.
constexpr qint64 kActivityMaxMediaBody = 8LL * 1024 * 1024;

const QString kActivityCreatedNotice = QStringLiteral("notify_promotional_activity");
const QString kActivityMessageNotice = QStringLiteral("notify_activity_msg");
const QString kActivityDisbandNotice = QStringLiteral("notify_disband_activity");

// Reads a field as text whether the client sent a string or a number. A double is written without
// exponent or fraction, since the default form of 1700000000000 would be "1.7e+12", which
// toLongLong cannot read back. A fraction is rounded, so 2.7 gives "3". A missing field gives an
// empty text, which the callers' toInt and toLongLong turn into 0.
QString activityText(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 0);
    return v.toString();
}

// Compact form, used both for the body column and for measuring a message against the reply limit.
QString activityJson(const QVariant& v) {
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

}  // namespace

// Holds no data of its own: what the routes share lives in the database and the context. One
// instance can thus serve all the handlers, while activityBoxGroup makes another for a single call
// and reads the same rows. The members are public because that function calls messageAt and
// pageFacts directly.
class ActivityModule : public ServerModule {
public:
    explicit ActivityModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables() {
        // An order names the plan it was quoted for (its members and whether all are told) and
        // who its texts go to (those offline when it was quoted, or all); an order kept from
        // before has neither and so matches no creation.
        const auto hasColumn = [this](const char* name) {
            // The row itself is the answer: a valid value means the column exists, and the ALTER,
            // which SQLite would refuse for a duplicate column, is skipped.
            return db.value(QStringLiteral("SELECT 1 FROM pragma_table_info('activity_orders') WHERE name = ?"),
                            {QLatin1String(name)})
                .isValid();
        };
        if (db.script(kActivitySchema) &&
            (hasColumn("plan") || db.exec(QStringLiteral("ALTER TABLE activity_orders ADD COLUMN plan TEXT NOT NULL DEFAULT ''"))) &&
            (hasColumn("recipients") || db.exec(QStringLiteral("ALTER TABLE activity_orders ADD COLUMN recipients TEXT")))) {
            return true;
        }
        // Only the first setup error is kept, so a failure reported earlier is not overwritten by
        // this one.
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }

    // The checked form of a request, built by planOf for both the quote and the creation. Both
    // must come from the same code, because the creation finds its order by comparing key() with
    // the one stored at the quote.
    struct Plan {
        QString orgId;
        QString title;
        QString description;
        QStringList members;  // the chosen members of the organisation, the creator last
        bool notifyAll = false;
        int lifecycle = 0;
        // Who the reminder is texted to: every other member, or those offline now.
        QStringList recipients;
        // What an order is quoted for and a creation must match: the members and the reminder.
        QString key() const {
            // Sorting makes the key independent of the order in which the client lists people:
            // members 7, 3 and creator 12 give "12,3,7|offline", sorted as text. Title,
            // description and lifecycle are not part of it, so they may change between quote and
            // creation without a new order. The organisation is compared separately, in
            // routeCreate's query.
            QStringList sorted = members;
            sorted.sort();
            return sorted.join(QLatin1Char(',')) + (notifyAll ? QStringLiteral("|all") : QStringLiteral("|offline"));
        }
    };
    // The activity a cost query or creation describes, or its refusal.
    std::variant<Plan, Reply> planOf(const QString& me, const QVariantMap& body);
    Reply routeCost(const QString& me, const QVariantMap& body);
    Reply routeCreate(const QString& me, const QVariantMap& body);
    Reply routeSend(const QString& me, const QVariantMap& body);
    Reply routeDisband(const QString& me, const QVariantMap& body);
    Reply routePage(const QString& me, const QVariantMap& body);
    Reply routeWindow(const QString& me, const QVariantMap& body);
    Reply routeMembers(const QString& me, const QVariantMap& body);
    Reply routeStatistics(const QString& me, const QVariantMap& body);
    Reply routeList(const QString& me);
    Reply routeSectionCount(const QString& me, const QVariantMap& body);

    // The gate for sending, paging, windows, the member list and the section count. An unknown or
    // disbanded activity has no member rows, so its callers get the same refusal as an outsider.
    bool isMember(const QString& activityId, const QString& uid) {
        return db.value(QStringLiteral("SELECT 1 FROM activity_members WHERE activity_id = ? AND uid = ?"),
                        {activityId, uid})
            .isValid();
    }
    // Includes the creator, whom routeCreate inserts with the others. After a disband the list is
    // empty, so it has to be read before the rows are deleted.
    QStringList members(const QString& activityId) {
        QStringList uids;
        for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM activity_members WHERE activity_id = ? ORDER BY uid"),
                                     {activityId}))
            uids << r[0].toString();
        return uids;
    }
    QVariantMap activityInfo(const QString& activityId);
    QVariantMap messageAt(const ServerDb::Row& r);
    QVariantMap pageFacts(const QString& activityId, qint64 pageIndex, qint64 pageSize);
    QVariantList messagesReply(const QList<ServerDb::Row>& rows);
    // Stores the message and tells every member; the stored message.
    std::optional<QVariantMap> storeAndTell(const QString& me, const QString& activityId, int type,
                                            QVariantMap fields);
};

// Checks run from the request's own fields to the caller's level and then the people, and the
// first failure is returned as the Reply alternative. The member filter runs afresh on each call:
// if someone chosen at the quote has left the organisation by the creation, the key differs and
// the old order no longer matches.
std::variant<ActivityModule::Plan, Reply> ActivityModule::planOf(const QString& me, const QVariantMap& body) {
    Plan p;
    p.orgId = activityText(body, "create_org_id");
    p.title = activityText(body, "title");
    p.description = activityText(body, "description");
    p.notifyAll = body.value(QStringLiteral("is_notify_all_users")).toInt() == 1;
    // Text that is not a number becomes 0 and so fails the lower bound below.
    p.lifecycle = activityText(body, "lifecycle").toInt();
    if (p.title.trimmed().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("活动名称不能为空!"));
    if (p.lifecycle < kActivityMinDays || p.lifecycle > kActivityMaxDays)
        return error(ReplyCode::BadRequest, QStringLiteral("活动存在时长无效"));
    if (orgMemberLevel(db, p.orgId, me) < kActivityCreatorLevel)
        return error(ReplyCode::Refused, QStringLiteral("您没有创建活动的权限"));
    for (const QVariant& v : body.value(QStringLiteral("user_list")).toList()) {
        const QString uid = activityText(v.toMap(), "uid");
        // Blank entries, repeats and the creator are passed over without an error. A repeat would
        // otherwise be counted twice in the price, and the creator is added once after the loop.
        if (uid.isEmpty() || uid == me || p.members.contains(uid)) continue;
        // Only members of the creating organisation take part.
        if (orgMemberLevel(db, p.orgId, uid) > 0) p.members << uid;
    }
    // Tested before the creator is added; afterwards the list could not be empty, and an activity
    // with nobody else in it would pass.
    if (p.members.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("活动成员不能为空!"));
    p.members << me;
    // With member 3 online, member 7 offline and creator 12, the recipients are 7 alone, or 3 and
    // 7 when all are to be told. This is a snapshot: a creation computes it again but texts the
    // list stored with the order.
    for (const QString& uid : p.members) {
        if (uid != me && (p.notifyAll || !ctx.isOnline(uid))) p.recipients << uid;
    }
    return p;
}

// Prices the plan and files the order that routeCreate looks up. Nothing is charged here. The
// order keeps the price, the plan's key and the recipients, so a later change of the price or of
// who is online does not alter what was quoted.
Reply ActivityModule::routeCost(const QString& me, const QVariantMap& body) {
    const auto plan = planOf(me, body);
    if (const Reply* refused = std::get_if<Reply>(&plan)) return *refused;
    const Plan& p = std::get<Plan>(plan);
    const qint64 count = p.recipients.size();
    // The price is kept in whole cents and divided by 100 only for the reply: 3 recipients at 10
    // cents make 30 here and a total_price of 0.3.
    const qint64 cents = count * walletSmsPriceCents(ctx, p.orgId);
    const QString order = QStringLiteral("aord-") + ServerCrypto::randomHex(8);
    // A new quote replaces the creator's unused one for the organisation: unused orders do not
    // pile up.
    if (!db.exec(QStringLiteral("DELETE FROM activity_orders WHERE uid = ? AND org_id = ? AND used = 0"), {me, p.orgId}) ||
        !db.exec(QStringLiteral("INSERT INTO activity_orders(order_id, uid, org_id, cents, user_count, quantity, "
                                "create_time, plan, recipients) VALUES(?,?,?,?,?,?,?,?,?)"),
                 {order, me, p.orgId, cents, count, count, nowMs(), p.key(), p.recipients.join(QLatin1Char(','))}))
        return error(ReplyCode::ServerFault, QStringLiteral("订单生成失败"));
    // The client hands this _id back as order_id when it creates the activity.
    return ok(QVariantMap{{QStringLiteral("_id"), order},
                          {QStringLiteral("order_detail"),
                           QVariantMap{{QStringLiteral("is_charge"), cents > 0},
                                       {QStringLiteral("user_count"), count},
                                       {QStringLiteral("consumption_quantity"), count},
                                       {QStringLiteral("total_price"), cents / 100.0}}}});
}

// Checks the request again through planOf, finds the matching unused order, then charges and
// stores between began() and commit(). The first message and the notices follow only after the
// commit, so nobody hears of an activity that was not stored.
Reply ActivityModule::routeCreate(const QString& me, const QVariantMap& body) {
    const auto plan = planOf(me, body);
    if (const Reply* refused = std::get_if<Reply>(&plan)) return *refused;
    const Plan& p = std::get<Plan>(plan);
    const QString orderId = activityText(body, "order_id");
    // The reminder goes to those it was quoted for, whoever came online or went offline since:
    // what is texted is what is charged.
    const auto order = db.rows(QStringLiteral("SELECT cents, quantity, recipients FROM activity_orders WHERE "
                                              "order_id = ? AND uid = ? AND org_id = ? AND used = 0 AND plan = ? AND "
                                              "recipients IS NOT NULL"),
                               {orderId, me, p.orgId, p.key()});
    if (order.isEmpty()) return error(ReplyCode::Refused, QStringLiteral("扣费订单无效"));
    const qint64 cents = order.first()[0].toLongLong();
    // Undoes the comma join made in routeCost, so "7,9" gives the two uids 7 and 9. The recipients
    // worked out by this call's planOf are not used.
    const QStringList texted = order.first()[2].toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The charge, the used mark, the activity and its members belong together: each failure below
    // returns before commit() is reached.
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("创建失败"));
    // A short balance gets its own code, so the client can tell it from a fault; other failures
    // are reported as a general one.
    if (const ReplyCode taken = walletDeduct(ctx, p.orgId, me, cents, QStringLiteral("会议活动短信")); taken != ReplyCode::Ok) {
        return taken == ReplyCode::BalanceShort ? error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"))
                                              : error(ReplyCode::ServerFault, QStringLiteral("创建失败"));
    }
    const QString activityId = QStringLiteral("act-") + ServerCrypto::randomHex(8);
    const qint64 now = nowMs();
    // Marking the order used makes the lookup above miss it from then on, so repeating the same
    // creation is refused instead of charged again. sms_count is taken from the order's quantity,
    // the number that was paid for.
    bool good = db.exec(QStringLiteral("UPDATE activity_orders SET used = 1 WHERE order_id = ?"), {orderId}) &&
                db.exec(QStringLiteral("INSERT INTO activities(activity_id, create_org_id, create_uid, title, description, "
                                       "is_notify_all_users, lifecycle, sms_count, create_time, modify_time) "
                                       "VALUES(?,?,?,?,?,?,?,?,?,?)"),
                        {activityId, p.orgId, me, p.title, p.description, p.notifyAll ? 1 : 0, p.lifecycle,
                         order.first()[1].toInt(), now, now});
    // The list ends with the creator, who needs a row too in order to pass isMember. After a first
    // failure the && skips the remaining inserts.
    for (const QString& uid : p.members) {
        good = good && db.exec(QStringLiteral("INSERT OR IGNORE INTO activity_members VALUES(?, ?)"), {activityId, uid});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("创建失败"));
    // The invitation is the activity's first message; the reminder is printed.
    const auto first = storeAndTell(me, activityId, 55, {{QStringLiteral("msg_content"), p.description}});
    // Read after storeAndTell, which moves modify_time to the time of the first message; read
    // earlier, the reply and the notice would carry the older value.
    const QVariantMap info = activityInfo(activityId);
    const QVariantMap notice{{QStringLiteral("activity_info"), info},
                             {QStringLiteral("activity_msg"), first.value_or(QVariantMap())}};
    for (const QString& uid : p.members) ctx.tellKept(uid, kActivityCreatedNotice, notice);
    for (const QString& uid : texted) ServerContext::console(QStringLiteral("短信 → %1: 您已加入活动[%2]").arg(uid, p.title));
    return ok(QVariantMap{{QStringLiteral("activity_info"), info}});
}

// The indexes below follow the column order of this SELECT, so the two must change together. No
// row gives an empty map, which routeDisband takes to mean that the activity does not exist.
QVariantMap ActivityModule::activityInfo(const QString& activityId) {
    const auto rows = db.rows(QStringLiteral("SELECT activity_id, create_org_id, create_uid, title, description, "
                                             "is_notify_all_users, lifecycle, create_time, modify_time FROM activities "
                                             "WHERE activity_id = ?"),
                              {activityId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    return {{QStringLiteral("activity_id"), r[0].toString()},
            {QStringLiteral("create_org_id"), r[1].toString()},
            {QStringLiteral("create_uid"), r[2].toString()},
            {QStringLiteral("title"), r[3].toString()},
            {QStringLiteral("description"), r[4].toString()},
            {QStringLiteral("is_notify_all_users"), r[5].toInt()},
            {QStringLiteral("lifecycle"), r[6].toInt()},
            {QStringLiteral("create_time"), r[7].toLongLong()},
            {QStringLiteral("modify_time"), r[8].toLongLong()}};
}

// Turns a row into the message clients see. It reads by position, so the SELECTs in storeAndTell,
// routePage, routeWindow and activityBoxGroup must keep the column order given below.
QVariantMap ActivityModule::messageAt(const ServerDb::Row& r) {
    // msg_id, activity_id, sender, msg_type, body, time
    QVariantMap m = QJsonDocument::fromJson(r[4].toString().toUtf8()).toVariant().toMap();
    // Inserted after the body is parsed, so that the columns win over any field of the same name
    // in the stored JSON. The sender's uid goes out as my_uid.
    m.insert(QStringLiteral("msg_id"), r[0].toString());
    m.insert(QStringLiteral("activity_id"), r[1].toString());
    m.insert(QStringLiteral("my_uid"), r[2].toString());
    m.insert(QStringLiteral("msg_type"), r[3].toInt());
    m.insert(QStringLiteral("time"), r[5].toLongLong());
    return m;
}

// Builds the list until the byte limit is passed, measuring each message as compact UTF-8 JSON.
// The callers pass rows newest first, so the oldest ones are left off.
QVariantList ActivityModule::messagesReply(const QList<ServerDb::Row>& rows) {
    QVariantList out;
    qint64 bytes = 0;
    for (const auto& r : rows) {
        const QVariantMap m = messageAt(r);
        bytes += activityJson(m).toUtf8().size();
        // The first message goes in whatever its size, otherwise a single large one would give an
        // empty list. With three messages of 300 KiB each, the second brings the sum to 600 KiB,
        // over the 512 KiB limit, and only the first is returned.
        if (!out.isEmpty() && bytes > kActivityReplyBytes) break;
        out << m;
    }
    return out;
}

// Describes one page without its messages. Ordering, limit and offset repeat those of routePage,
// and the two must stay alike or the times would describe another page. msg_count is the number of
// rows on the page, which can exceed the length of msg_list when messagesReply stops early.
QVariantMap ActivityModule::pageFacts(const QString& activityId, qint64 pageIndex, qint64 pageSize) {
    const auto rows = db.rows(QStringLiteral("SELECT time FROM activity_messages WHERE activity_id = ? "
                                             "ORDER BY time DESC, row_id DESC LIMIT ? OFFSET ?"),
                              {activityId, pageSize, pageIndex * pageSize});
    QVariantMap facts{{QStringLiteral("msg_count"), rows.size()},
                      {QStringLiteral("page_index"), pageIndex},
                      {QStringLiteral("page_size"), pageSize}};
    // Rows run from newest to oldest, so messages at 100, 200 and 300 give end_time 300 and
    // begin_time 100. An empty page has neither field.
    if (!rows.isEmpty()) {
        facts.insert(QStringLiteral("end_time"), rows.first()[0].toLongLong());
        facts.insert(QStringLiteral("begin_time"), rows.last()[0].toLongLong());
    }
    return facts;
}

// The one place that writes messages, for routeCreate and routeSend alike. It picks the time,
// inserts the row, moves the activity's modify_time, reads the row back and then tells the
// members. An empty result means a database step failed, and no notice has gone out.
std::optional<QVariantMap> ActivityModule::storeAndTell(const QString& me, const QString& activityId, int type,
                                                        QVariantMap fields) {
    const QString msgId = QStringLiteral("am-") + ServerCrypto::randomHex(8);
    // Distinct times within an activity keep its pages in one order everywhere.
    qint64 time = nowMs();
    const qint64 newest =
        db.value(QStringLiteral("SELECT IFNULL(MAX(time), 0) FROM activity_messages WHERE activity_id = ?"), {activityId})
            .toLongLong();
    // If the newest message is at 1000 and the clock reads 1000, or 990 after being set back, the
    // new one gets 1001. routeWindow and routeSectionCount select by time alone and depend on
    // this.
    if (time <= newest) time = newest + 1;
    if (!db.exec(QStringLiteral("INSERT INTO activity_messages(msg_id, activity_id, sender, msg_type, body, time) "
                                "VALUES(?,?,?,?,?,?)"),
                 {msgId, activityId, me, type, activityJson(fields), time}))
        return std::nullopt;
    if (!db.exec(QStringLiteral("UPDATE activities SET modify_time = ? WHERE activity_id = ?"), {time, activityId}))
        return std::nullopt;
    // Read back from the table and passed through messageAt, so a notice has the same shape as the
    // message in a later page.
    const auto row = db.rows(QStringLiteral("SELECT msg_id, activity_id, sender, msg_type, body, time FROM "
                                            "activity_messages WHERE msg_id = ?"),
                             {msgId});
    if (row.isEmpty()) return std::nullopt;
    QVariantMap message = messageAt(row.first());
    // A separate copy takes the page facts, so the returned message, which routeCreate places in
    // its notice, stays without them. The facts are read after the insert and so include the new
    // message.
    QVariantMap notice = message;
    notice.insert(QStringLiteral("last_msg_page_info"), pageFacts(activityId, 0, 10));
    // The first message travels inside the creation notice.
    if (type != 55 || db.value(QStringLiteral("SELECT COUNT(*) FROM activity_messages WHERE activity_id = ?"),
                               {activityId}).toInt() > 1) {
        // Reached by a later message of type 55 too, since routeSend accepts that type: at
        // creation the count is 1 and this is skipped, with a second message it is 2 and the
        // members are told. The list includes the sender.
        for (const QString& uid : members(activityId)) ctx.tellKept(uid, kActivityMessageNotice, notice);
    }
    return message;
}

// Serves both the link and HTTP. It checks membership and type, gathers the fields to keep, and
// for types 56 and 57 stores the file before the message that points to it.
Reply ActivityModule::routeSend(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    if (!isMember(activityId, me)) return error(ReplyCode::Refused, QStringLiteral("您不是该活动的成员"));
    const int type = activityText(body, "msg_type").toInt();
    // A type that is missing or not a number reads as 0 and is refused here as well.
    if (type < 55 || type > 59) return error(ReplyCode::BadRequest, QStringLiteral("消息类型无效"));
    QVariantMap fields;
    // These names are copied from the request, and the branches below add the content. Other
    // request fields are not stored, so a new message field has to be added to this list.
    for (const char* key : {"description_content", "description_color", "file_name", "file_size", "file_create_time",
                            "file_modify_time", "audio_length"})
        fields.insert(QLatin1String(key), activityText(body, key));
    // For these two types msg_content holds the file's data, not a text. It goes to
    // storeMediaFile, and the message keeps only the resulting address, with the file name as its
    // msg_content, so the data itself does not end up in the body column or the notices.
    if (type == 56 || type == 57) {
        QString thumb, failure;
        const QVariantMap media{{QStringLiteral("content"), body.value(QStringLiteral("msg_content"))},
                                {QStringLiteral("name"), activityText(body, "file_name")}};
        const QString address = storeMediaFile(ctx.options.dataDir, ctx.httpBase(),
                                               type == 56 ? StoredMedia::Picture : StoredMedia::Voice, media, &thumb,
                                               &failure);
        if (address.isEmpty()) return error(ReplyCode::BadRequest, failure);
        if (type == 56) {
            fields.insert(QStringLiteral("original_img_url"), address);
            // Without a thumbnail the full picture's address is used for both, so a client can
            // read either field.
            fields.insert(QStringLiteral("breviary_img_url"), thumb.isEmpty() ? address : thumb);
            fields.insert(QStringLiteral("msg_content"), activityText(body, "file_name"));
        } else {
            fields.insert(QStringLiteral("voice_url"), address);
            fields.insert(QStringLiteral("msg_content"), activityText(body, "file_name"));
        }
    } else {
        fields.insert(QStringLiteral("msg_content"), activityText(body, "msg_content"));
        // For type 58 the content is the video's address, stored under both names.
        if (type == 58) fields.insert(QStringLiteral("video_url"), activityText(body, "msg_content"));
    }
    const auto stored = storeAndTell(me, activityId, type, fields);
    if (!stored) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    // The sender needs the stored time, not its own: storeAndTell may have moved it past the
    // newest message.
    return ok(QVariantMap{{QStringLiteral("msg_id"), stored->value(QStringLiteral("msg_id"))},
                          {QStringLiteral("time"), stored->value(QStringLiteral("time"))}});
}

// Deletes the activity with its members and messages, but leaves its order, so the organisation's
// statistics do not shrink.
Reply ActivityModule::routeDisband(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    const QVariantMap info = activityInfo(activityId);
    if (info.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("该活动不存在"));
    // Only its creator disbands an activity.
    if (info.value(QStringLiteral("create_uid")).toString() != me)
        return error(ReplyCode::Refused, QStringLiteral("您没有解散该活动的权限"));
    // Read before the deletes; afterwards there would be nobody left to tell.
    const QStringList uids = members(activityId);
    ServerDb::Transaction txn(db);
    const bool good =
        txn.began() &&
        db.exec(QStringLiteral("DELETE FROM activity_messages WHERE activity_id = ?"), {activityId}) &&
        db.exec(QStringLiteral("DELETE FROM activity_members WHERE activity_id = ?"), {activityId}) &&
        db.exec(QStringLiteral("DELETE FROM activities WHERE activity_id = ?"), {activityId});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("解散失败"));
    // Sent only after the commit, and to the creator as well, who is among the members.
    for (const QString& uid : uids)
        ctx.tellKept(uid, kActivityDisbandNotice, {{QStringLiteral("activity_id"), activityId}});
    return ok();
}

// Pages count from 0 at the newest message, so new messages shift what a given index shows.
Reply ActivityModule::routePage(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    if (!isMember(activityId, me)) return error(ReplyCode::Refused, QStringLiteral("您不是该活动的成员"));
    const qint64 index = std::max<qint64>(0, activityText(body, "page_index").toLongLong());
    // A missing or zero size becomes 1 and 500 becomes 50. Index 2 with size 20 skips 40 rows.
    // pageFacts gets the adjusted values, so the reply names the page that was really served.
    const qint64 size = std::clamp<qint64>(activityText(body, "page_size").toLongLong(), 1, kActivityMaxPage);
    const auto rows = db.rows(QStringLiteral("SELECT msg_id, activity_id, sender, msg_type, body, time FROM "
                                             "activity_messages WHERE activity_id = ? ORDER BY time DESC, row_id DESC "
                                             "LIMIT ? OFFSET ?"),
                              {activityId, size, index * size});
    QVariantMap data = pageFacts(activityId, index, size);
    data.insert(QStringLiteral("msg_list"), messagesReply(rows));
    return ok(data);
}

// Returns up to count messages at or before current_time, newest first. With messages at 100, 200
// and 300, a time of 250 and a count of 1 give the one at 200. The bound is inclusive, so to go
// further back a client asks for a time below the oldest it received. A missing time reads as 0.
Reply ActivityModule::routeWindow(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    if (!isMember(activityId, me)) return error(ReplyCode::Refused, QStringLiteral("您不是该活动的成员"));
    const qint64 before = activityText(body, "current_time").toLongLong();
    const qint64 count = std::clamp<qint64>(activityText(body, "count").toLongLong(), 1, kActivityMaxPage);
    const auto rows = db.rows(QStringLiteral("SELECT msg_id, activity_id, sender, msg_type, body, time FROM "
                                             "activity_messages WHERE activity_id = ? AND time <= ? "
                                             "ORDER BY time DESC, row_id DESC LIMIT ?"),
                              {activityId, before, count});
    return ok(QVariantMap{{QStringLiteral("activity_msg_list"), messagesReply(rows)}});
}

// Each entry holds a uid and nothing more.
Reply ActivityModule::routeMembers(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    if (!isMember(activityId, me)) return error(ReplyCode::Refused, QStringLiteral("您不是该活动的成员"));
    QVariantList list;
    for (const QString& uid : members(activityId)) list << QVariantMap{{QStringLiteral("uid"), uid}};
    return ok(QVariantMap{{QStringLiteral("user_list"), list}});
}

// Counts used orders instead of rows in activities, because a disband deletes those and the totals
// must still cover what was paid. Any level above 0 may ask; the two manager figures cover only
// the caller's own orders.
Reply ActivityModule::routeStatistics(const QString& me, const QVariantMap& body) {
    const QString orgId = activityText(body, "org_id");
    if (orgMemberLevel(db, orgId, me) <= 0) return error(ReplyCode::Refused, QStringLiteral("您不是该组织的成员"));
    // The sums need the IFNULL in their SQL, since SUM over no rows is NULL.
    const auto count = [&](const char* sql, const QVariantList& values) {
        return db.value(QLatin1String(sql), values).toInt();
    };
    return ok(QVariantMap{
        {QStringLiteral("activities_count_by_org"),
         count("SELECT COUNT(*) FROM activity_orders WHERE org_id = ? AND used = 1", {orgId})},
        {QStringLiteral("server_sms_count_by_org"),
         count("SELECT IFNULL(SUM(quantity), 0) FROM activity_orders WHERE org_id = ? AND used = 1", {orgId})},
        {QStringLiteral("activities_count_by_org_manager"),
         count("SELECT COUNT(*) FROM activity_orders WHERE org_id = ? AND uid = ? AND used = 1", {orgId, me})},
        {QStringLiteral("server_sms_count_by_org_manager"),
         count("SELECT IFNULL(SUM(quantity), 0) FROM activity_orders WHERE org_id = ? AND uid = ? AND used = 1",
               {orgId, me})}});
}

// Runs one further query per activity through activityInfo. The list's key is the same as in
// routeWindow, but its entries here are activities, not messages.
Reply ActivityModule::routeList(const QString& me) {
    QVariantList list;
    for (const auto& r : db.rows(QStringLiteral("SELECT activity_id FROM activity_members WHERE uid = ? ORDER BY "
                                                "activity_id"),
                                 {me}))
        list << activityInfo(r[0].toString());
    return ok(QVariantMap{{QStringLiteral("activity_msg_list"), list}});
}

// Counts the messages after begin_time up to and including end_time. With messages at 100, 200 and
// 300, a section from 100 to 300 counts 2. Sections that meet at one time therefore do not count
// the message there twice.
Reply ActivityModule::routeSectionCount(const QString& me, const QVariantMap& body) {
    const QString activityId = activityText(body, "activity_id");
    if (!isMember(activityId, me)) return error(ReplyCode::Refused, QStringLiteral("您不是该活动的成员"));
    const qint64 begin = activityText(body, "begin_time").toLongLong();
    const qint64 end = activityText(body, "end_time").toLongLong();
    const int n = db.value(QStringLiteral("SELECT COUNT(*) FROM activity_messages WHERE activity_id = ? AND time > ? "
                                          "AND time <= ?"),
                           {activityId, begin, end})
                      .toInt();
    return ok(QVariantMap{{QStringLiteral("activity_msg_count"), n}});
}

// Maps each of the user's activities to its latest message, shaped like a message notice. The
// highest row_id picks exactly one message per activity; an activity without messages has no
// entry.
QVariantMap activityBoxGroup(ServerContext& context, const QString& me) {
    ActivityModule m(context);
    QVariantMap group;
    const auto rows = context.db.rows(
        QStringLiteral("SELECT x.msg_id, x.activity_id, x.sender, x.msg_type, x.body, x.time FROM activity_messages x "
                       "JOIN activity_members am ON am.activity_id = x.activity_id AND am.uid = ? "
                       "WHERE x.row_id = (SELECT MAX(row_id) FROM activity_messages WHERE activity_id = x.activity_id)"),
        {me});
    for (const auto& r : rows) {
        // messageAt depends on the column order of the SELECT above.
        QVariantMap content = m.messageAt(r);
        const QString text = content.value(QStringLiteral("msg_content")).toString();
        // Only this copy is shortened; the stored message keeps its whole text, which the page and
        // window routes return.
        if (text.size() > ServerLimits::kPreviewChars)
            content.insert(QStringLiteral("msg_content"), text.left(ServerLimits::kPreviewChars));
        // The same first page of ten that storeAndTell attaches, so an entry here and a live
        // notice carry the same facts. It costs one more query per activity.
        content.insert(QStringLiteral("last_msg_page_info"), m.pageFacts(r[1].toString(), 0, 10));
        group.insert(r[1].toString(),
                     QVariantMap{{QStringLiteral("latest_msg"),
                                  QVariantMap{{QStringLiteral("content"), content},
                                              {QStringLiteral("type"), kActivityMessageNotice}}},
                                 {QStringLiteral("unread_count"), 0}});
    }
    return group;
}

// Ties the routes to one shared module. Each handler holds its own copy of the shared pointer,
// which keeps the module alive after this function returns. If the tables cannot be prepared, none
// of the routes is registered.
void registerActivityRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<ActivityModule>(context);
    if (!m->ensureTables()) return;
    // One list for all the link routes, so a field has the same type and limit wherever it
    // appears. The HTTP route takes a copy with msg_content changed.
    const QList<FieldRule> rules{
        {"create_org_id", FieldType::Scalar, ServerLimits::kId},
        {"org_id", FieldType::Scalar, ServerLimits::kId},
        {"activity_id", FieldType::Scalar, ServerLimits::kId},
        {"order_id", FieldType::Scalar, ServerLimits::kId},
        {"title", FieldType::Text, ServerLimits::kActivityTitle},
        {"description", FieldType::TextOrNull, ServerLimits::kMaxChatText},
        {"user_list", FieldType::List, ServerLimits::kPeopleList},
        {"is_notify_all_users", FieldType::Number},
        {"lifecycle", FieldType::Scalar, 8},
        {"msg_type", FieldType::Scalar, 8},
        {"msg_content", FieldType::TextOrNull, ServerLimits::kMaxChatText},
        {"description_content", FieldType::TextOrNull, ServerLimits::kMaxChatText},
        {"description_color", FieldType::TextOrNull, 16},
        {"file_name", FieldType::TextOrNull, 255},
        {"file_size", FieldType::Scalar, 32},
        {"file_create_time", FieldType::Scalar, 32},
        {"file_modify_time", FieldType::Scalar, 32},
        {"audio_length", FieldType::Scalar, 32},
        {"page_index", FieldType::Number},
        {"page_size", FieldType::Number},
        {"current_time", FieldType::Scalar, 32},
        {"count", FieldType::Number},
        {"begin_time", FieldType::Number},
        {"end_time", FieldType::Number},
    };
    // Registers a handler together with its field rules, so that no link route is added without
    // them. It captures by reference and is used only inside this function.
    auto link = [&](const char* route, std::function<Reply(const LinkCall&)> handler) {
        table.link(QLatin1String(route), std::move(handler));
        table.fields(QLatin1String(route), rules);
    };
    link("api.msgHandler.send_active_sms_deduct_info", [m](const LinkCall& c) { return m->routeCost(c.me, c.body); });
    link("api.activityHandler.promotional_activity_by_charge",
         [m](const LinkCall& c) { return m->routeCreate(c.me, c.body); });
    link("api.activityHandler.send_activity_msg", [m](const LinkCall& c) {
        // Read through activityText as in routeSend, so 56 as a number and "56" as a text are both
        // caught.
        const int type = activityText(c.body, "msg_type").toInt();
        // Pictures and voice come by HTTP only.
        if (type == 56 || type == 57) return ServerContext::error(ReplyCode::BadRequest, QStringLiteral("消息类型无效"));
        return m->routeSend(c.me, c.body);
    });
    link("api.activityHandler.disband_activity", [m](const LinkCall& c) { return m->routeDisband(c.me, c.body); });
    link("api.msgHandler.get_activity_msg_list_by_page", [m](const LinkCall& c) { return m->routePage(c.me, c.body); });
    link("api.activityHandler.get_activity_msg_list", [m](const LinkCall& c) { return m->routeWindow(c.me, c.body); });
    link("api.activityHandler.get_activity_user_list", [m](const LinkCall& c) { return m->routeMembers(c.me, c.body); });
    link("api.activityHandler.get_activity_statistics_by_org_id",
         [m](const LinkCall& c) { return m->routeStatistics(c.me, c.body); });
    link("api.activityHandler.get_activities_list", [m](const LinkCall& c) { return m->routeList(c.me); });
    link("api.activityHandler.get_section_activity_msg_count",
         [m](const LinkCall& c) { return m->routeSectionCount(c.me, c.body); });
    // Ends in the same routeSend as the link route, but without the type check above, which is how
    // types 56 and 57 get through. The larger body limit makes room for their data.
    const QString http = QStringLiteral("api2.activityHandler.send_activity_msg");
    table.http(http, [m](const HttpCall& c) { return m->routeSend(c.me, c.params); }, Access::Token,
               kActivityMaxMediaBody);
    QList<FieldRule> httpRules;
    for (const FieldRule& r : rules) {
        // The chat-sized rule for msg_content is left out of the copy, so the larger one appended
        // below is the only rule for that field.
        if (QLatin1String(r.name) != QLatin1String("msg_content")) httpRules.append(r);
    }
    // A picture or a recording as Base64.
    httpRules.append({"msg_content", FieldType::TextOrNull, kActivityMaxMediaBody});
    table.fields(http, httpRules);
}

}  // namespace pserver
