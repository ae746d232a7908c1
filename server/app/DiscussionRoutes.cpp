// Tag discussion groups ("同城热聊"): the server forms one group per tag kind (1 hobby, 8
// industry, with its industry), set of tags and city, and keeps each user in at most one group
// of a kind: entering another moves him. Entering and leaving are pushed to the user
// ("notify_enter_discussion_group", "notify_exit_discussion_group"); a message of a group is
// pushed to its other members ("notify_tag_group_*_msg"). Pictures and voice are kept as the
// chat keeps its files.
#include <QtCore/QJsonDocument>

#include <algorithm>

#include "RouteTable.h"
#include "ServerModules.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The unique indexes carry the rules the routes lean on. tag_groups_once allows one group for each
// kind, industry, tag set and city, and tag_group_members_one allows a user one membership for
// each kind and industry, so he may sit in one hobby group and in one group of each industry at
// once. AUTOINCREMENT starts row_id at 1 and never reuses a value, which lets it order messages
// and lets 0 mean "before every row". Each statement has IF NOT EXISTS, so the script can run
// again over existing tables.
const char* const kDiscussionSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tag_groups(group_id TEXT PRIMARY KEY, kind INTEGER NOT NULL, industry_id TEXT NOT NULL,
  tag_key TEXT NOT NULL, city_id TEXT NOT NULL, city_name TEXT NOT NULL, visit_quantity INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS tag_groups_once ON tag_groups(kind, industry_id, tag_key, city_id);
CREATE TABLE IF NOT EXISTS tag_group_members(group_id TEXT NOT NULL, uid TEXT NOT NULL, kind INTEGER NOT NULL,
  industry_id TEXT NOT NULL, join_time INTEGER NOT NULL, PRIMARY KEY(group_id, uid));
CREATE UNIQUE INDEX IF NOT EXISTS tag_group_members_one ON tag_group_members(uid, kind, industry_id);
CREATE TABLE IF NOT EXISTS tag_group_messages(row_id INTEGER PRIMARY KEY AUTOINCREMENT, msg_id TEXT NOT NULL UNIQUE,
  group_id TEXT NOT NULL, sender TEXT NOT NULL, msg_type INTEGER NOT NULL, body TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tag_group_messages_page ON tag_group_messages(group_id, time);
)SQL";

// Checked in routeEnter before a new member is written, and shown to clients as max_user_count.
constexpr int kDiscussionMaxMembers = 500;
constexpr int kDiscussionMaxPage = 50;
// Bound on the JSON of a list reply in routeUsers and routeMessages. The first entry is sent even
// when it alone is larger, so a list with something in it never comes back empty.
constexpr qint64 kDiscussionReplyBytes = 512 * 1024;
// Applies to msg_content of the picture and voice routes. Base64 writes 3 bytes as 4 characters,
// so 8 MiB of it holds a file of about 6 MiB.
constexpr qint64 kDiscussionMaxMediaBody = 8LL * 1024 * 1024;
constexpr int kDiscussionHobby = kindValue(TagKind::Hobby);
constexpr int kDiscussionIndustry = kindValue(TagKind::Industry);

const QString kDiscussionEnterNotice = QStringLiteral("notify_enter_discussion_group");
const QString kDiscussionExitNotice = QStringLiteral("notify_exit_discussion_group");

// Ties a send route to the number stored in msg_type and to the notice the other members get.
struct DiscussionSendKind {
    const char* route;
    int type;
    const char* notice;
};
// Read in both directions: registration walks it to link the routes, and tagGroupBoxGroup finds
// the notice again from a stored msg_type. The numbers are in saved rows, so changing one leaves
// older messages without a match. 78 and 79 are also tested by value in routeSend and
// registerDiscussionRoutes.
const DiscussionSendKind kDiscussionSends[] = {
    {"api.tagGroupHandler.sendTextDiscussionGroupMsg", 77, "notify_tag_group_text_msg"},
    {"api.tagGroupHandler.sendPicDiscussionGroupMsg", 78, "notify_tag_group_pic_msg"},
    {"api.tagGroupHandler.sendVoiceDiscussionGroupMsg", 79, "notify_tag_group_voice_msg"},
    {"api.tagGroupHandler.sendVideoDiscussionGroupMsg", 80, "notify_tag_group_video_msg"},
};

// Reads a field that may come as a text or as a number. JSON numbers arrive as doubles and are
// written with no exponent and no fraction: 1700000000000 gives "1700000000000". A missing or null
// field gives an empty text, which the callers test for or turn into 0.
QString discussionText(const QVariantMap& body, const char* key) {
    const QVariant v = body.value(QLatin1String(key));
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 0);
    return v.toString();
}

// Used both for the body stored with a message and for measuring replies, so the two have the same
// compact form.
QString discussionJson(const QVariant& v) {
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

// A message is read with its sender's name and picture (NULL when he is no longer a user), in
// the same query: a page of messages costs one read, not one more per message.
const QString kDiscussionMessageColumns = QStringLiteral(
    "SELECT x.msg_id, x.group_id, x.sender, x.msg_type, x.body, x.time, u.uid, u.nickname, u.avatar_url FROM "
    "tag_group_messages x LEFT JOIN users u ON u.uid = x.sender ");

// At least the bytes a message read with kDiscussionMessageColumns takes in a reply, from its
// stored texts without writing it out: the body is stored as the reply writes it (doubled all
// the same, for one stored otherwise), every other text is counted as if each byte were
// escaped, and the keys, numbers and marks take less than the fixed part.
qint64 discussionReplyBytesAtMost(const ServerDb::Row& r) {
    // Counts the message id, group id, sender, nickname and picture. Column 6, the uid from users,
    // is left out because messageAt only tests it for NULL.
    qint64 texts = 0;
    // The sender's uid and picture are written twice each.
    for (int c : {0, 1, 2, 2, 7, 8, 8}) texts += r[c].toString().toUtf8().size();
    return 2 * qint64(r[4].toString().toUtf8().size()) + 6 * texts + 1024;
}

}  // namespace

// Has no fields of its own: all state is in the database and the context. That is why one instance
// can serve the routes while tagGroupBoxGroup and tagGroupDetailFields make short-lived ones for a
// single call.
class DiscussionModule : public ServerModule {
public:
    explicit DiscussionModule(ServerContext& context) : ServerModule(context) {}

    // Keeps the first setup error: one already recorded by another part of the server is not
    // overwritten.
    bool ensureTables() {
        if (db.script(kDiscussionSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }

    QVariantMap groupInfo(const QString& groupId);
    QVariantMap messageAt(const ServerDb::Row& r);
    // The gate of the detail, user list, message and send routes. A row gives a valid value and no
    // row an invalid one, so an unknown or empty group id simply counts as "not a member".
    bool isMember(const QString& groupId, const QString& uid) {
        return db.value(QStringLiteral("SELECT 1 FROM tag_group_members WHERE group_id = ? AND uid = ?"), {groupId, uid})
            .isValid();
    }
    // Oldest member first, with uid deciding between equal join times so the order stays the same
    // from call to call. The result serves for the head count, the user list and the pushes.
    QStringList members(const QString& groupId) {
        QStringList uids;
        for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM tag_group_members WHERE group_id = ? ORDER BY "
                                                    "join_time, uid"),
                                     {groupId}))
            uids << r[0].toString();
        return uids;
    }
    Reply routeEnter(const QString& me, const QVariantMap& body);
    Reply routeDetail(const QString& me, const QVariantMap& body);
    Reply routeUsers(const QString& me, const QVariantMap& body);
    Reply routeMessages(const QString& me, const QVariantMap& body);
    Reply routeSend(const QString& me, const DiscussionSendKind& kind, const QVariantMap& body);
    Reply routeExit(const QString& me, const QVariantMap& body);
    // Takes the user out of the group (and tells him); false when he was not in it.
    bool leave(const QString& me, const QString& groupId);
};

// Builds the group as clients see it, with counts, names and tags looked up afresh on each call.
// An empty map means there is no such group, which tagGroupDetailFields tests for.
QVariantMap DiscussionModule::groupInfo(const QString& groupId) {
    const auto rows = db.rows(QStringLiteral("SELECT group_id, kind, industry_id, tag_key, city_id, city_name, "
                                             "visit_quantity, create_time, modify_time FROM tag_groups WHERE group_id = ?"),
                              {groupId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    const QStringList uids = members(groupId);
    int online = 0;
    for (const QString& uid : uids) online += ctx.isOnline(uid) ? 1 : 0;
    const int kind = r[1].toInt();
    QVariantList tags;
    QStringList names;
    // tag_key is the comma-joined list written by routeEnter. An empty key, the group of a whole
    // industry, must give no tags, not one tag with an empty id, hence SkipEmptyParts.
    for (const QString& tagId : r[3].toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A tag that has no row in tag_names any more keeps its id and gets an empty name.
        const QString name = db.value(QStringLiteral("SELECT name FROM tag_names WHERE tag_id = ?"), {tagId}).toString();
        names << name;
        tags << (kind == kDiscussionHobby
                     ? QVariantMap{{QStringLiteral("_id"), tagId}, {QStringLiteral("hobby_name"), name}}
                     : QVariantMap{{QStringLiteral("_id"), tagId}, {QStringLiteral("tag_industry_name"), name}});
    }
    // The group of a whole industry is named after the industry.
    const QString name = names.isEmpty() && kind == kDiscussionIndustry
                             ? db.value(QStringLiteral("SELECT name FROM industries WHERE industry_id = ?"), {r[2]}).toString()
                             : names.join(QLatin1Char(','));
    QVariantMap info{{QStringLiteral("_id"), r[0].toString()},
                     {QStringLiteral("tag_group_name"), name},
                     {QStringLiteral("current_user_count"), uids.size()},
                     {QStringLiteral("total_user_count"), uids.size()},
                     {QStringLiteral("online_user_count"), online},
                     {QStringLiteral("max_user_count"), kDiscussionMaxMembers},
                     {QStringLiteral("visit_quantity"), r[6].toInt()},
                     {QStringLiteral("create_time"), r[7].toLongLong()},
                     {QStringLiteral("modify_time"), r[8].toLongLong()},
                     {QStringLiteral("city_id"), r[4].toString()},
                     {QStringLiteral("city_name"), r[5].toString()}};
    // The kind decides the keys of the reply: hobby_infos alone for a hobby group, industry_id
    // with tag_industry_infos for an industry one. The tags above were built with the matching
    // name key.
    if (kind == kDiscussionHobby) {
        info.insert(QStringLiteral("hobby_infos"), tags);
    } else {
        info.insert(QStringLiteral("industry_id"), r[2].toString());
        info.insert(QStringLiteral("tag_industry_infos"), tags);
    }
    return info;
}

// Starts from the stored body, which holds the content fields written by routeSend, and then adds
// what the table columns and the sender's row know. The inserts come last, so a column wins over a
// body field of the same name. Pages, pushes, the send reply and the box all get their messages
// from here.
QVariantMap DiscussionModule::messageAt(const ServerDb::Row& r) {
    // kDiscussionMessageColumns: msg_id, group_id, sender, msg_type, body, time, and the
    // sender's uid, nickname and avatar_url
    QVariantMap m = QJsonDocument::fromJson(r[4].toString().toUtf8()).toVariant().toMap();
    const QString sender = r[2].toString();
    // The LEFT JOIN leaves u.uid NULL when the sender has no row in users. His uid is still given,
    // from the message itself, but the other profile fields go out as null and not as empty texts.
    const bool known = !r[6].isNull();
    const QVariant none;
    m.insert(QStringLiteral("_id"), r[0].toString());
    m.insert(QStringLiteral("tag_group_id"), r[1].toString());
    m.insert(QStringLiteral("my_uid"), sender);
    m.insert(QStringLiteral("msg_type"), r[3].toInt());
    m.insert(QStringLiteral("create_time"), r[5].toLongLong());
    // A message has a single time column, so both times carry the same value.
    m.insert(QStringLiteral("modify_time"), r[5].toLongLong());
    m.insert(QStringLiteral("my_user_info"),
             QVariantMap{{QStringLiteral("uid"), sender},
                         {QStringLiteral("nickname"), known ? QVariant(r[7].toString()) : none},
                         {QStringLiteral("avatar_url"), known ? QVariant(r[8].toString()) : none},
                         {QStringLiteral("thumbnail_avatar_url"), known ? QVariant(r[8].toString()) : none},
                         {QStringLiteral("status"), known ? QVariant(ctx.isOnline(sender) ? 1 : 0) : none}});
    return m;
}

bool DiscussionModule::leave(const QString& me, const QString& groupId) {
    if (!db.exec(QStringLiteral("DELETE FROM tag_group_members WHERE group_id = ? AND uid = ?"), {groupId, me}))
        return false;
    // A DELETE that matches no row still succeeds, so the count of changed rows tells whether he
    // was a member. It has to be read right after the DELETE, before another write replaces the
    // count. (group_id, uid) is the primary key, so the count is 0 or 1.
    if (db.value(QStringLiteral("SELECT changes()")).toLongLong() != 1) return false;
    ctx.tellKept(me, kDiscussionExitNotice, {{QStringLiteral("tag_group_id"), groupId}});
    return true;
}

// Checks the city and tags first, then finds or makes the group, and only then moves the user. Up
// to that point a refusal leaves his present membership as it was.
Reply DiscussionModule::routeEnter(const QString& me, const QVariantMap& body) {
    const QString cityId = discussionText(body, "city_id");
    const QString cityName = discussionText(body, "city_name");
    if (cityId.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("城市不能为空"));
    const QString industry = discussionText(body, "industry_id");
    // The industry id alone decides the kind. A hobby group therefore has an empty industry_id,
    // and the same empty value is used in the tag check and in both lookups below.
    const int kind = industry.isEmpty() ? kDiscussionHobby : kDiscussionIndustry;
    QStringList tagIds;
    for (const QVariant& v : body.value(QStringLiteral("tag_ids")).toList()) {
        const QString id = v.toString();
        // Only tags of the group's kind (and industry) make a group.
        if (!db.value(QStringLiteral("SELECT 1 FROM tag_names WHERE tag_id = ? AND kind = ? AND industry_id = ?"),
                      {id, kind, industry})
                 .isValid())
            return error(ReplyCode::BadRequest, QStringLiteral("标签不存在"));
        // A group is joined through tags the user carries himself.
        if (!db.value(QStringLiteral("SELECT 1 FROM tag_entries WHERE uid = ? AND kind = ? AND tag_id = ?"), {me, kind, id})
                 .isValid())
            return error(ReplyCode::Refused, QStringLiteral("您没有该标签"));
        // A tag sent twice counts once; otherwise the same choice would make a second key and so a
        // second group.
        if (!tagIds.contains(id)) tagIds << id;
    }
    // An industry map may be entered with no tag chosen: its city's group of the whole industry
    // (no tags), for someone who carries a tag of that industry.
    if (tagIds.isEmpty() && kind != kDiscussionIndustry) return error(ReplyCode::BadRequest, QStringLiteral("请选择标签"));
    // With no tags the loop above has checked nothing, so the right to enter is tested here
    // against the industry as a whole.
    if (tagIds.isEmpty() &&
        !db.value(QStringLiteral("SELECT 1 FROM tag_entries WHERE uid = ? AND kind = ? AND industry_id = ?"),
                  {me, kind, industry})
             .isValid())
        return error(ReplyCode::Refused, QStringLiteral("您没有该行业的标签"));
    // The order in which the client picked the tags must not matter. The ids are compared as
    // texts: 7, 12, 7 becomes "12,7", and so does 12, 7. Another order here would no longer match
    // the keys already stored.
    std::sort(tagIds.begin(), tagIds.end());
    const QString tagKey = tagIds.join(QLatin1Char(','));
    const qint64 now = nowMs();
    // Makes the group on the first entry; later ones hit tag_groups_once and are ignored. The city
    // name is thus the one sent by whoever entered first.
    if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO tag_groups(group_id, kind, industry_id, tag_key, city_id, "
                                "city_name, create_time, modify_time) VALUES(?,?,?,?,?,?,?,?)"),
                 {QStringLiteral("tg-") + ServerCrypto::randomHex(8), kind, industry, tagKey, cityId, cityName, now, now}))
        return error(ReplyCode::ServerFault, QStringLiteral("进入热聊失败"));
    // The id made above counts only when the row was new, so the real one is read back by the four
    // fields that identify a group.
    const QString groupId = db.value(QStringLiteral("SELECT group_id FROM tag_groups WHERE kind = ? AND industry_id = ? "
                                                    "AND tag_key = ? AND city_id = ?"),
                                     {kind, industry, tagKey, cityId})
                                .toString();
    if (groupId.isEmpty()) return error(ReplyCode::ServerFault, QStringLiteral("进入热聊失败"));
    // At most one row can match, by tag_group_members_one. It is empty when the user is in no
    // group of this kind and industry.
    const QString previous = db.value(QStringLiteral("SELECT group_id FROM tag_group_members WHERE uid = ? AND kind = ? "
                                                     "AND industry_id = ?"),
                                      {me, kind, industry})
                                 .toString();
    // Entering the group he is already in changes nothing: join_time stays, so he keeps the
    // messages he could read, and the visit is not counted. He still gets the notice and the reply
    // below.
    if (previous != groupId) {
        // A full group is refused before the user leaves his old one.
        if (members(groupId).size() >= kDiscussionMaxMembers)
            return error(ReplyCode::Refused, QStringLiteral("热聊人数已满"));
        // leave pushes the exit notice, so the client hears of leaving the old group before
        // entering the new one.
        if (!previous.isEmpty()) leave(me, previous);
        // The membership and the visit count are committed together, so a counted visit has its
        // member row.
        ServerDb::Transaction txn(db);
        if (!txn.began() ||
            !db.exec(QStringLiteral("INSERT OR REPLACE INTO tag_group_members VALUES(?,?,?,?,?)"),
                     {groupId, me, kind, industry, now}) ||
            !db.exec(QStringLiteral("UPDATE tag_groups SET visit_quantity = visit_quantity + 1, modify_time = ? WHERE "
                                    "group_id = ?"),
                     {now, groupId}) ||
            !txn.commit())
            return error(ReplyCode::ServerFault, QStringLiteral("进入热聊失败"));
    }
    // Read after the commit, so the counts include the user who has just entered.
    const QVariantMap info = groupInfo(groupId);
    ctx.tellKept(me, kDiscussionEnterNotice, {{QStringLiteral("tag_group_info"), info}});
    return ok(QVariantMap{{QStringLiteral("tag_group_info"), info}});
}

Reply DiscussionModule::routeDetail(const QString& me, const QVariantMap& body) {
    const QString groupId = discussionText(body, "tag_group_id");
    // A group that does not exist and one the user is not in get the same answer.
    if (!isMember(groupId, me)) return error(ReplyCode::NotFound, QStringLiteral("您不在该热聊中"));
    return ok(groupInfo(groupId));
}

// Lists the members with their profiles and tags, longest in the group first. There is no paging:
// when the size bound is reached the list ends there, while current_user_count still tells the
// full number.
Reply DiscussionModule::routeUsers(const QString& me, const QVariantMap& body) {
    const QString groupId = discussionText(body, "tag_group_id");
    if (!isMember(groupId, me)) return error(ReplyCode::NotFound, QStringLiteral("您不在该热聊中"));
    // Picks both the key of the tag list and the kind of tags read for each person.
    const int kind = db.value(QStringLiteral("SELECT kind FROM tag_groups WHERE group_id = ?"), {groupId}).toInt();
    QVariantList list;
    qint64 bytes = 0;
    for (const QString& uid : members(groupId)) {
        QVariantMap person = ctx.person(uid);
        person.insert(kind == kDiscussionHobby ? QStringLiteral("user_hobby_relation")
                                               : QStringLiteral("user_tag_industry_relation"),
                      userTagEntries(ctx, uid, kind));
        const QVariantMap entry{{QStringLiteral("tag_group_user_info"), person}};
        bytes += discussionJson(entry).toUtf8().size();
        // The size is added before the test, so the entry that would pass the bound is left out.
        // With entries of 300 KiB the first is taken, and the second makes 600 KiB against 512 and
        // ends the list.
        if (!list.isEmpty() && bytes > kDiscussionReplyBytes) break;
        list << entry;
    }
    return ok(list);
}

// Returns a page of messages, newest first, placed either by the oldest message the client holds
// or by a count to skip. Both ways share the join-time limit and the size bound.
Reply DiscussionModule::routeMessages(const QString& me, const QVariantMap& body) {
    const QString groupId = discussionText(body, "tag_group_id");
    if (!isMember(groupId, me)) return error(ReplyCode::NotFound, QStringLiteral("您不在该热聊中"));
    // A missing limit reads as 0 and becomes 1; 200 becomes 50.
    const qint64 limit = std::clamp<qint64>(discussionText(body, "limit").toLongLong(), 1, kDiscussionMaxPage);
    // Only what was said since the user joined.
    const qint64 joined = db.value(QStringLiteral("SELECT join_time FROM tag_group_members WHERE group_id = ? AND uid = ?"),
                                   {groupId, me})
                              .toLongLong();
    static const QString kColumns = kDiscussionMessageColumns + QStringLiteral("WHERE x.group_id = ? AND x.time >= ? ");
    // An older page is asked by the oldest message the client holds ("before_id", with its
    // "before_time"): the page starts right after it, however many messages came in since the
    // client's first page and at any depth. "skip" is still taken from clients that count.
    const QString beforeId = discussionText(body, "before_id");
    QList<ServerDb::Row> rows;
    // before_time alone is enough for this way of paging; "skip" is not looked at once either
    // field is present.
    if (!beforeId.isEmpty() || body.contains(QStringLiteral("before_time"))) {
        qint64 beforeTime = discussionText(body, "before_time").toLongLong();
        // A message the group no longer holds leaves its time: only what is strictly older.
        qint64 beforeRow = 0;
        // The id is looked up within this group only, so a message of another group cannot place
        // the page. When it is found, its stored time replaces the one the client sent.
        if (!beforeId.isEmpty()) {
            const auto at = db.rows(QStringLiteral("SELECT time, row_id FROM tag_group_messages WHERE msg_id = ? AND "
                                                   "group_id = ?"),
                                    {beforeId, groupId});
            if (!at.isEmpty()) {
                // Worked example: for time 1000 and row 7 the query below keeps (1000, 6) and
                // (999, 9) and drops (1000, 7) and (1000, 8). When beforeRow stays 0, no row id is
                // smaller, and only times below 1000 are left.
                beforeTime = at.first()[0].toLongLong();
                beforeRow = at.first()[1].toLongLong();
            }
        }
        // The pair (time, row_id) orders the page; a message of the same time is older when
        // its row came in earlier.
        rows = db.rows(kColumns + QStringLiteral("AND x.time <= ? AND (x.time < ? OR x.row_id < ?) "
                                                 "ORDER BY x.time DESC, x.row_id DESC LIMIT ?"),
                       {groupId, joined, beforeTime, beforeTime, beforeRow, limit});
    } else {
        // A missing or negative count starts at the newest message.
        const qint64 skip = std::max<qint64>(0, discussionText(body, "skip").toLongLong());
        // The skipped messages are counted in the messages alone: joined first, each of them
        // would look up its sender.
        static const QString kCounted = QStringLiteral(
            "SELECT x.msg_id, x.group_id, x.sender, x.msg_type, x.body, x.time, u.uid, u.nickname, u.avatar_url FROM "
            "(SELECT row_id, msg_id, group_id, sender, msg_type, body, time FROM tag_group_messages WHERE group_id = ? "
            "AND time >= ? ORDER BY time DESC, row_id DESC LIMIT ? OFFSET ?) x LEFT JOIN users u ON u.uid = x.sender "
            "ORDER BY x.time DESC, x.row_id DESC");
        // The values follow the placeholders, LIMIT before OFFSET. The query sorts twice: inside
        // to choose the page, outside because a join does not promise to keep the order of its
        // subquery.
        rows = db.rows(kCounted, {groupId, joined, limit, skip});
    }
    // A page within the reply's bound by its stored sizes is taken whole; only one that may
    // pass it is written out message by message to find where it ends.
    qint64 atMost = 0;
    // For example, 50 messages bounded at 2024 bytes each come to 101200, well under 524288, so
    // none of them has to be written out to be measured.
    for (const auto& r : rows) atMost += discussionReplyBytesAtMost(r);
    const bool counted = atMost > kDiscussionReplyBytes;
    QVariantList list;
    qint64 bytes = 0;
    for (const auto& r : rows) {
        const QVariantMap m = messageAt(r);
        if (counted) {
            bytes += discussionJson(m).toUtf8().size();
            // Rows come newest first, so the cut drops the oldest of the page. The client can go
            // on from the last message it got with before_id.
            if (!list.isEmpty() && bytes > kDiscussionReplyBytes) break;
        }
        list << m;
    }
    return ok(list);
}

// Stores the content first, then the row, then pushes to the others, so a member is told only of a
// message that is already saved. The kind comes from the route and not from the body.
Reply DiscussionModule::routeSend(const QString& me, const DiscussionSendKind& kind, const QVariantMap& body) {
    const QString groupId = discussionText(body, "tag_group_id");
    if (!isMember(groupId, me)) return error(ReplyCode::NotFound, QStringLiteral("您不在该热聊中"));
    QVariantMap fields{{QStringLiteral("description_content"), discussionText(body, "description_content")},
                       {QStringLiteral("description_color"), discussionText(body, "description_color")}};
    // Pictures (78) and voice (79) go to a file, and the message keeps the address. The other
    // types keep msg_content as the text.
    if (kind.type == 78 || kind.type == 79) {
        QString thumb, failure;
        const QVariantMap media{{QStringLiteral("content"), body.value(QStringLiteral("msg_content"))},
                                {QStringLiteral("name"), discussionText(body, "file_name")}};
        const QString address = storeMediaFile(ctx.options.dataDir, ctx.httpBase(),
                                               kind.type == 78 ? StoredMedia::Picture : StoredMedia::Voice, media,
                                               &thumb, &failure);
        // An empty address means the file was not stored; the reason goes back to the sender, and
        // no message is written.
        if (address.isEmpty()) return error(ReplyCode::BadRequest, failure);
        if (kind.type == 78) {
            fields.insert(QStringLiteral("original_img_url"), address);
            // Without a thumbnail the full picture stands in for it, so the field is filled either
            // way.
            fields.insert(QStringLiteral("breviary_img_url"), thumb.isEmpty() ? address : thumb);
        } else {
            fields.insert(QStringLiteral("voice_url"), address);
            fields.insert(QStringLiteral("audio_length"), body.value(QStringLiteral("audio_length")).toDouble());
        }
        // Present but empty, so each kind of message has a text_content field.
        fields.insert(QStringLiteral("text_content"), QString());
    } else {
        fields.insert(QStringLiteral("text_content"), discussionText(body, "msg_content"));
    }
    const QString msgId = QStringLiteral("tgm-") + ServerCrypto::randomHex(8);
    qint64 time = nowMs();
    // An empty group gives 0, so its first message simply takes the clock's time.
    const qint64 newest =
        db.value(QStringLiteral("SELECT IFNULL(MAX(time), 0) FROM tag_group_messages WHERE group_id = ?"), {groupId})
            .toLongLong();
    // Times in a group rise with each message sent, even when two fall in the same millisecond or
    // the clock steps back: with the newest at 1000 and the clock at 998, the message gets 1001.
    // This keeps the order by time the same as the order by row.
    if (time <= newest) time = newest + 1;
    if (!db.exec(QStringLiteral("INSERT INTO tag_group_messages(msg_id, group_id, sender, msg_type, body, time) "
                                "VALUES(?,?,?,?,?,?)"),
                 {msgId, groupId, me, kind.type, discussionJson(fields), time}))
        return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    // Read back through the query the pages use, so the reply and the push have the form the
    // message will later have in a page.
    const auto row = db.rows(kDiscussionMessageColumns + QStringLiteral("WHERE x.msg_id = ?"), {msgId});
    const QVariantMap message = messageAt(row.first());
    for (const QString& uid : members(groupId)) {
        // The sender gets the message as the reply to his call, so he is left out of the push.
        if (uid != me) ctx.tellKept(uid, QLatin1String(kind.notice), message);
    }
    return ok(message);
}

Reply DiscussionModule::routeExit(const QString& me, const QVariantMap& body) {
    const QString groupId = discussionText(body, "tag_group_id");
    // Fails for a group he is not in, so a second exit gets NotFound and no second notice.
    if (!leave(me, groupId)) return error(ReplyCode::NotFound, QStringLiteral("您不在该热聊中"));
    return ok();
}

// Gives the latest message of each group the user is in, keyed by group id. The rows come from the
// messages, so a group where nothing has been said has no entry.
QVariantMap tagGroupBoxGroup(ServerContext& context, const QString& me) {
    DiscussionModule m(context);
    QVariantMap group;
    const auto rows = context.db.rows(
        kDiscussionMessageColumns +
            QStringLiteral("JOIN tag_group_members gm ON gm.group_id = x.group_id AND gm.uid = ? "
                       "WHERE x.row_id = (SELECT MAX(row_id) FROM tag_group_messages WHERE group_id = x.group_id)"),
        {me});
    for (const auto& r : rows) {
        QVariantMap content = m.messageAt(r);
        const QString text = content.value(QStringLiteral("text_content")).toString();
        // Only this copy is shortened; the stored message keeps its whole text.
        if (text.size() > ServerLimits::kPreviewChars)
            content.insert(QStringLiteral("text_content"), text.left(ServerLimits::kPreviewChars));
        const int type = r[3].toInt();
        // Turns the stored number back into the notice name, so the latest message is labelled
        // like the push that announced it. A type not in the table is passed over.
        const auto kind = std::find_if(std::begin(kDiscussionSends), std::end(kDiscussionSends),
                                       [type](const DiscussionSendKind& k) { return k.type == type; });
        if (kind == std::end(kDiscussionSends)) continue;
        group.insert(r[1].toString(), QVariantMap{{QStringLiteral("latest_msg"),
                                                   QVariantMap{{QStringLiteral("content"), content},
                                                               {QStringLiteral("type"), QLatin1String(kind->notice)}}},
                                                  {QStringLiteral("unread_count"), 0}});
    }
    return group;
}

// Gives the user's present groups as profile fields. A hobby group is a single map, since
// tag_group_members_one allows only one; industry groups are a list, since he may be in one for
// each industry.
QVariantMap tagGroupDetailFields(ServerContext& context, const QString& uid) {
    DiscussionModule m(context);
    QVariantMap fields;
    QVariantList industryGroups;
    for (const auto& r : context.db.rows(QStringLiteral("SELECT group_id, kind FROM tag_group_members WHERE uid = ? "
                                                        "ORDER BY join_time"),
                                         {uid})) {
        const QVariantMap info = m.groupInfo(r[0].toString());
        // A membership whose group row is gone is passed over.
        if (info.isEmpty()) continue;
        if (r[1].toInt() == kDiscussionHobby)
            fields.insert(QStringLiteral("current_user_tag_group_relation"),
                          QVariantMap{{QStringLiteral("tag_group_info"), info}});
        else
            industryGroups << info;
    }
    // The key is left out, not sent as an empty list, when he is in no industry group.
    if (!industryGroups.isEmpty()) fields.insert(QStringLiteral("current_user_tag_industry_group_infos"), industryGroups);
    return fields;
}

void registerDiscussionRoutes(RouteTable& table, ServerContext& context) {
    // The handlers below each hold a copy of this pointer, which keeps the module alive after this
    // function returns. They also use the context through it, so the context must outlive the
    // route table.
    auto m = std::make_shared<DiscussionModule>(context);
    // Without its tables no discussion route is linked; ensureTables has seen to it that
    // setupError holds a reason.
    if (!m->ensureTables()) return;
    // One set for all the routes, though each handler reads only some of the fields. A field newly
    // read by a handler needs its rule here, and the media routes then get it too through the copy
    // below.
    const QList<FieldRule> rules{
        {"tag_group_id", FieldType::Scalar, ServerLimits::kId},
        {"tag_ids", FieldType::List, 4096},
        {"city_id", FieldType::Scalar, ServerLimits::kId},
        {"city_name", FieldType::TextOrNull, ServerLimits::kMapCityName},
        {"industry_id", FieldType::Scalar, ServerLimits::kId},
        {"skip", FieldType::Number},
        {"before_id", FieldType::Scalar, ServerLimits::kId},
        {"before_time", FieldType::Number},
        {"limit", FieldType::Number},
        {"msg_content", FieldType::TextOrNull, ServerLimits::kMaxChatText},
        {"file_name", FieldType::TextOrNull, 255},
        {"description_content", FieldType::TextOrNull, ServerLimits::kMaxChatText},
        {"description_color", FieldType::TextOrNull, 16},
        {"audio_length", FieldType::Number},
    };
    auto link = [&](const QString& route, std::function<Reply(const LinkCall&)> handler,
                    const QList<FieldRule>& routeRules) {
        table.link(route, std::move(handler));
        table.fields(route, routeRules);
    };
    link(QStringLiteral("api.tagGroupHandler.enterDiscussionGroup"),
         [m](const LinkCall& c) { return m->routeEnter(c.me, c.body); }, rules);
    link(QStringLiteral("api.tagGroupHandler.getDiscussionGroupDetail"),
         [m](const LinkCall& c) { return m->routeDetail(c.me, c.body); }, rules);
    link(QStringLiteral("api.tagGroupHandler.getDiscussionGroupUserList"),
         [m](const LinkCall& c) { return m->routeUsers(c.me, c.body); }, rules);
    link(QStringLiteral("api.tagGroupHandler.getDiscussionGroupMsg"),
         [m](const LinkCall& c) { return m->routeMessages(c.me, c.body); }, rules);
    link(QStringLiteral("api.tagGroupHandler.exitDiscussionGroup"),
         [m](const LinkCall& c) { return m->routeExit(c.me, c.body); }, rules);
    // The same rules with a larger msg_content. The old rule is dropped first, so that the field
    // has one bound and not two.
    QList<FieldRule> mediaRules;
    for (const FieldRule& r : rules) {
        if (QLatin1String(r.name) != QLatin1String("msg_content")) mediaRules.append(r);
    }
    // A picture or a recording as Base64, over the link.
    mediaRules.append({"msg_content", FieldType::TextOrNull, kDiscussionMaxMediaBody});
    for (const DiscussionSendKind& kind : kDiscussionSends) {
        const bool media = kind.type == 78 || kind.type == 79;
        // kind is captured by value, so each handler keeps its own type and notice.
        link(QLatin1String(kind.route), [m, kind](const LinkCall& c) { return m->routeSend(c.me, kind, c.body); },
             media ? mediaRules : rules);
    }
}

}  // namespace pserver
