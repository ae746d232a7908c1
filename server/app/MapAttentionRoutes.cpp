// Map attention: who may follow whose positions, and the positions. A user asks another to
// be followed (or switches his own footprint on, which needs nobody's consent), the other
// agrees or refuses, either side ends the relation; each step is pushed to both parties as its
// notice. Positions come by HTTP, kept once per user and time, and are given only to their
// owner or to someone who follows him now.
#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>

#include <cmath>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

// A map_relations row runs one way: calling_uid follows called_uid, and following back is a second
// row. The primary key leaves one row for a pair, so a renewed relation replaces the ended one.
// map_requests has no such key over the pair; launchOne keeps it to one pending request by
// deleting before it inserts. map_points takes one point for a user and millisecond, on which the
// OR IGNORE of upload relies.
const char* const kMapSchema = R"SQL(
CREATE TABLE IF NOT EXISTS map_relations(called_uid TEXT NOT NULL, calling_uid TEXT NOT NULL,
  status INTEGER NOT NULL, create_time INTEGER NOT NULL, disband_time INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(called_uid, calling_uid));
CREATE TABLE IF NOT EXISTS map_requests(msg_id TEXT PRIMARY KEY, calling_uid TEXT NOT NULL,
  called_uid TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS map_requests_pair ON map_requests(calling_uid, called_uid);
CREATE TABLE IF NOT EXISTS map_points(uid TEXT NOT NULL, time_ms INTEGER NOT NULL, lat REAL NOT NULL,
  lng REAL NOT NULL, type INTEGER NOT NULL, range INTEGER NOT NULL, PRIMARY KEY(uid, time_ms));
)SQL";

// Stored in map_relations.status. 0 must stay unused here, since statusOf returns it for a pair
// without a row.
constexpr int kMapActive = 1;
constexpr int kMapEnded = 2;
// The msg_type of a notice. Agreeing and refusing send the msg_id of the request they answer;
// launching and ending make a new one.
constexpr int kMapMsgLaunch = 60;
constexpr int kMapMsgDisband = 61;
constexpr int kMapMsgAgree = 62;
constexpr int kMapMsgRefuse = 63;

const QString kMapLaunchNotice = QStringLiteral("notify_launch_map_attention");
const QString kMapDisbandNotice = QStringLiteral("notify_disband_map_attention");
const QString kMapAgreeNotice = QStringLiteral("notify_agree_map_attention");
const QString kMapRefuseNotice = QStringLiteral("notify_refuse_map_attention");

// A missing key gives an empty text rather than an error, so the callers' comparisons and lookups
// have to refuse it.
QString mapText(const QVariantMap& body, const char* key) { return body.value(QString::fromLatin1(key)).toString(); }

// A time of the download routes: milliseconds, sent as a number or as a text holding one.
std::optional<qint64> mapMillisecondsOf(const QVariant& v) {
    bool ok = false;
    const double x = v.toString().toDouble(&ok);
    if (!ok || !std::isfinite(x) || x < 0) return std::nullopt;
    // A fraction of a millisecond is dropped: "1500.9" gives 1500.
    return qint64(x);
}

// "time;latitude;longitude;type;range" with finite numbers in range; nothing else.
struct MapPoint {
    qint64 timeMs;
    double lat, lng;
    int type, range;
};
// Takes the text apart, checks each number as a double and only then narrows it.
// "1000;31.23;121.47;2;20" becomes time 1000, latitude 31.23, longitude 121.47, type 2 and range
// 20, if the limits admit that time and type.
std::optional<MapPoint> mapPointOf(const QVariant& item) {
    // The type is compared, not converted, so a bare number or a nested list is refused instead of
    // being turned into text.
    if (item.typeId() != QMetaType::QString) return std::nullopt;
    const QStringList parts = item.toString().split(QLatin1Char(';'));
    if (parts.size() != 5) return std::nullopt;
    double f[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        f[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(f[i])) return std::nullopt;
    }
    // The limits themselves are allowed, so latitude 90 and longitude -180 pass. The type must be
    // whole: 2.5 is refused, not rounded. This test has to come before the casts, as a double
    // outside the target type's range has no defined result there.
    if (f[0] < 0 || f[0] > double(ServerLimits::kMaxMapPointTimeMs) || std::abs(f[1]) > 90 || std::abs(f[2]) > 180 ||
        f[3] != std::trunc(f[3]) || f[3] < ServerLimits::kMinMapPointType || f[3] > ServerLimits::kMaxMapPointType ||
        f[4] < 0 || f[4] > 1e6)
        return std::nullopt;
    // Time and range may carry a fraction, which the cast cuts off: a range of 20.7 is kept as 20.
    return MapPoint{qint64(f[0]), f[1], f[2], int(f[3]), int(f[4])};
}

// The inverse of mapPointOf. It reads by position, so the query must select time, latitude,
// longitude, type and range in that order. %f writes six decimals: 31.23 goes out as 31.230000.
QString mapPointText(const QList<QVariant>& r) {
    return QString::asprintf("%lld;%f;%f;%d;%d", static_cast<long long>(r[0].toLongLong()), r[1].toDouble(),
                             r[2].toDouble(), r[3].toInt(), r[4].toInt());
}

}  // namespace

// Holds no state of its own beyond the server context: rights are read from the tables on each
// call, so an ended relation already counts at the next download. In its methods `me` is the
// caller, `calling` the one who follows and `called` the one followed. A row with both the same is
// a user's own footprint.
class MapAttentionModule : public ServerModule {
public:
    explicit MapAttentionModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables() { return ctx.ensureSchema(QString::fromLatin1(kMapSchema)); }

    Reply launch(const QString& me, const QVariantMap& body);
    Reply launchMany(const QString& me, const QVariantMap& body);
    Reply answer(const QString& me, const QVariantMap& body, bool agree);
    Reply disband(const QString& me, const QVariantMap& body);
    Reply disbandMany(const QString& me, const QVariantMap& body);
    Reply collection(const QString& me);
    Reply upload(const QString& me, const QVariantMap& body);
    Reply download(const QString& me, const QVariantMap& body, qint64 begin, qint64 end);
    Reply sameDay(const QString& me, const QVariantMap& body);
    Reply fromTime(const QString& me, const QVariantMap& body);
    Reply between(const QString& me, const QVariantMap& body);
    bool seedFootprint(const QString& uid);

private:
    // The order of the arguments matters: the followed user first, the follower second. Swapped,
    // it answers for the opposite relation.
    int statusOf(const QString& called, const QString& calling) {
        const QVariant v = db.value(QStringLiteral("SELECT status FROM map_relations WHERE called_uid = ? AND "
                                                   "calling_uid = ?"),
                                    {called, calling});
        return v.isValid() ? v.toInt() : 0;
    }
    bool userExists(const QString& uid) {
        return db.value(QStringLiteral("SELECT 1 FROM users WHERE uid = ?"), {uid}).isValid();
    }
    // `me` is the one who acts, which may be either party: when a request is answered it equals
    // `called`, when it is launched it equals `calling`.
    QVariantMap noticeOf(const QString& me, const QString& calling, const QString& called, int type,
                         const QString& msgId, qint64 at) {
        return {{QStringLiteral("my_uid"), me},        {QStringLiteral("calling_uid"), calling},
                {QStringLiteral("called_uid"), called}, {QStringLiteral("msg_type"), type},
                {QStringLiteral("msg_id"), msgId},      {QStringLiteral("notify_time"), at}};
    }
    // The notice to both parties (the actor's other links learn of it too).
    void tell(const QString& route, const QVariantMap& notice) {
        const QString calling = notice.value(QStringLiteral("calling_uid")).toString();
        const QString called = notice.value(QStringLiteral("called_uid")).toString();
        ctx.tellKept(called, route, notice);
        // With a footprint both parties are one user, who would otherwise get the same notice
        // twice.
        if (calling != called) ctx.tellKept(calling, route, notice);
    }
    // One launch or ending: its notice as the reply's data, or a refusal.
    Reply launchOne(const QString& me, const QString& called);
    Reply disbandOne(const QString& me, const QString& calling, const QString& called);
    // The owner needs no row, so his positions stay readable to him with his footprint off. For
    // others only the direction "me follows called" counts; being followed by him gives no right
    // to his positions.
    bool maySee(const QString& me, const QString& called) { return me == called || statusOf(called, me) == kMapActive; }
    // Whether `uid` is a member of an organisation in which `me` is a manager.
    bool managesMemberOf(const QString& me, const QString& uid) {
        // The join gives one row for each organisation both belong to, with the level of `me` in
        // it. One level of 300 or more is enough: levels 100 and 300 in two shared organisations
        // give true. The other's level is not compared, so a co-manager may also ask a manager.
        for (const auto& r : db.rows(QStringLiteral("SELECT mine.level FROM org_members mine JOIN org_members theirs "
                                                    "ON theirs.org_id = mine.org_id WHERE mine.uid = ? AND theirs.uid = ?"),
                                     {me, uid}))
            if (orgLevelManages(r[0].toInt())) return true;
        return false;
    }
};

Reply MapAttentionModule::launchOne(const QString& me, const QString& called) {
    // The length is tested here too because launchMany hands over entries of a list, for which it
    // checks only the type and the caller's right.
    if (called.isEmpty() || called.size() > ServerLimits::kMaxMapUid || !userExists(called))
        return error(ReplyCode::NoSuchUser, QStringLiteral("用户不存在"));
    // Only an active relation stops a new request. After an ended one, or while a request is still
    // pending, the user may ask again.
    if (statusOf(called, me) == kMapActive) return error(ReplyCode::MapAlreadyAttended, QStringLiteral("您已关注对方，不能重复发起关注"));
    const qint64 now = nowMs();
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The relation is active at once, with no request row and no push; the notice goes back only
    // as the reply. REPLACE also clears a row left for this pair.
    if (called == me) {
        // One's own footprint needs nobody's consent.
        if (!db.exec(QStringLiteral("INSERT OR REPLACE INTO map_relations VALUES(?, ?, ?, ?, 0)"), {me, me, kMapActive, now}))
            return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
        return ok(noticeOf(me, me, me, kMapMsgLaunch, msgId, now));
    }
    // Removing the old request and adding the new one belong together: asking twice leaves one
    // request, with the later msg_id, and that is the one the other party answers.
    ServerDb::Transaction txn(db);
    if (!txn.began() ||
        !db.exec(QStringLiteral("DELETE FROM map_requests WHERE calling_uid = ? AND called_uid = ?"), {me, called}) ||
        !db.exec(QStringLiteral("INSERT INTO map_requests VALUES(?, ?, ?, ?)"), {msgId, me, called, now}) || !txn.commit())
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const QVariantMap notice = noticeOf(me, me, called, kMapMsgLaunch, msgId, now);
    // Pushed after the commit, so the other party is not told of a request that was not stored.
    // The asker is not pushed to; he has the same notice in his reply.
    ctx.tellKept(called, kMapLaunchNotice, notice);
    return ok(notice);
}

Reply MapAttentionModule::launch(const QString& me, const QVariantMap& body) {
    // The body must name the caller himself as the follower; nobody can ask on behalf of another.
    if (mapText(body, "calling_uid") != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    return launchOne(me, mapText(body, "called_uid"));
}

Reply MapAttentionModule::launchMany(const QString& me, const QVariantMap& body) {
    if (mapText(body, "calling_uid") != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const QVariantList called = body.value(QStringLiteral("called_uids")).toList();
    if (called.size() > ServerLimits::kMaxMapUidsPerRequest) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // Many are asked at once only by a manager (level 300 and up), and only members of the
    // organisations he manages (himself too, for his own footprint).
    for (const QVariant& uid : called) {
        // This loop finishes before the first launch, so one bad or forbidden entry refuses the
        // whole list while nothing has been stored or pushed yet.
        if (uid.typeId() != QMetaType::QString) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        if (uid.toString() != me && !managesMemberOf(me, uid.toString()))
            return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    }
    QVariantList done;
    QVariantList refused;
    for (const QVariant& uid : called) {
        // Each launch stands alone: one that fails goes to fail_list and does not undo those
        // before it. Someone already followed ends up there, for example.
        const Reply result = launchOne(me, uid.toString());
        if (result.value(QStringLiteral("code")).toInt() == codeValue(ReplyCode::Ok))
            done << result.value(QStringLiteral("data"));
        else
            refused << uid;
    }
    return ok(QVariantMap{{QStringLiteral("success_list"), done}, {QStringLiteral("fail_list"), refused}});
}

Reply MapAttentionModule::answer(const QString& me, const QVariantMap& body, bool agree) {
    const QString calling = mapText(body, "calling_uid");
    // Only the one who was asked may answer, so the asker cannot agree to his own request.
    if (mapText(body, "called_uid") != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const QString msgId = mapText(body, "msg_id");
    // The request answered: the one of that message id, else the pair's latest.
    const auto rows = db.rows(QStringLiteral("SELECT msg_id FROM map_requests WHERE calling_uid = ? AND called_uid = ? "
                                             "AND (? = '' OR msg_id = ?) ORDER BY create_time DESC LIMIT 1"),
                              {calling, me, msgId, msgId});
    // A msg_id that matches no request of the pair ends here; it does not fall back on the latest.
    // So does a second answer, since the first one deleted the request.
    if (rows.isEmpty()) return error(ReplyCode::MapNoRequest, QStringLiteral("申请不存在或已处理"));
    // The answer's notice carries the id of the request itself, so the asker can match it to the
    // launch he made. It is read before the request is deleted.
    const QString answered = rows.first()[0].toString();
    const qint64 now = nowMs();
    ServerDb::Transaction txn(db);
    // The request goes and the relation comes in one transaction, so an agreement is not left half
    // done. The delete covers the pair, not just the msg_id. On a refusal the && skips the insert.
    // Agreeing after an ended relation overwrites its row with a new create_time and a
    // disband_time of 0.
    if (!txn.began() ||
        !db.exec(QStringLiteral("DELETE FROM map_requests WHERE calling_uid = ? AND called_uid = ?"), {calling, me}) ||
        (agree && !db.exec(QStringLiteral("INSERT OR REPLACE INTO map_relations VALUES(?, ?, ?, ?, 0)"),
                           {me, calling, kMapActive, now})) ||
        !txn.commit())
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    const QVariantMap notice = noticeOf(me, calling, me, agree ? kMapMsgAgree : kMapMsgRefuse, answered, now);
    // Both sides learn of the answer, and only after the commit has succeeded.
    tell(agree ? kMapAgreeNotice : kMapRefuseNotice, notice);
    return ok(notice);
}

Reply MapAttentionModule::disbandOne(const QString& me, const QString& calling,
                                                               const QString& called) {
    // Either side may end the relation, a third user may not. disband and disbandMany pass their
    // pairs on unchecked and rely on this line.
    if (calling != me && called != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // An ended relation counts as none, so ending it twice is refused and the first disband_time
    // stays.
    if (statusOf(called, calling) != kMapActive) return error(ReplyCode::MapNoRelation, QStringLiteral("没有这个地图关注"));
    const qint64 now = nowMs();
    const QString msgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QVariantMap notice = noticeOf(me, calling, called, kMapMsgDisband, msgId, now);
    if (calling == called) {
        // The own footprint goes; it never becomes an ended relation.
        if (!db.exec(QStringLiteral("DELETE FROM map_relations WHERE called_uid = ? AND calling_uid = ?"), {called, calling}))
            return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
        return ok(notice);
    }
    // The row is kept as ended, not deleted, because collection still lists it for both sides.
    // maySee stops giving positions as soon as the status changes.
    if (!db.exec(QStringLiteral("UPDATE map_relations SET status = ?, disband_time = ? WHERE called_uid = ? AND "
                                "calling_uid = ?"),
                 {kMapEnded, now, called, calling}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    tell(kMapDisbandNotice, notice);
    return ok(notice);
}

Reply MapAttentionModule::disband(const QString& me, const QVariantMap& body) {
    return disbandOne(me, mapText(body, "calling_uid"), mapText(body, "called_uid"));
}

Reply MapAttentionModule::disbandMany(const QString& me, const QVariantMap& body) {
    const QVariantList list = body.value(QStringLiteral("map_attention_relation_list")).toList();
    if (list.size() > ServerLimits::kMaxMapUidsPerRequest) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    QVariantList done;
    for (const QVariant& v : list) {
        if (v.typeId() != QMetaType::QVariantMap) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        const QVariantMap pair = v.toMap();
        const Reply result = disbandOne(me, mapText(pair, "calling_uid"), mapText(pair, "called_uid"));
        // A refused pair is merely absent from success_list; unlike launchMany, the reply has no
        // list of failures.
        if (result.value(QStringLiteral("code")).toInt() == codeValue(ReplyCode::Ok)) done << result.value(QStringLiteral("data"));
    }
    return ok(QVariantMap{{QStringLiteral("success_list"), done}});
}

Reply MapAttentionModule::collection(const QString& me) {
    // Times in seconds. Whom I follow (active or ended, my footprint among them), who followed
    // me and no longer does, who follows me now.
    const auto list = [&](const QString& where, const QVariantList& params) {
        QVariantList out;
        // `where` becomes part of the SQL text, so it may only be a fixed fragment from this
        // method; uids go through params. rowid settles the order of rows with the same
        // create_time.
        for (const auto& r : db.rows(QStringLiteral("SELECT called_uid, calling_uid, status, create_time, disband_time "
                                                    "FROM map_relations WHERE %1 ORDER BY create_time, rowid")
                                         .arg(where),
                                     params)) {
            // The table holds milliseconds. Dividing by 1000.0 keeps the fraction, so 1500 becomes
            // 1.5. The end time is 0 for a relation that has not ended.
            out << QVariantMap{{QStringLiteral("called_uid"), r[0]},
                               {QStringLiteral("calling_uid"), r[1]},
                               {QStringLiteral("attention_status"), r[2]},
                               {QStringLiteral("create_time"), r[3].toLongLong() / 1000.0},
                               {QStringLiteral("dicband_time"), r[4].toLongLong() / 1000.0},
                               {QStringLiteral("my_uid"), me}};
        }
        return out;
    };
    // The first list has no status filter, so the app must read attention_status. In the other
    // two, calling_uid <> ? leaves out the user's own footprint, which would otherwise show him as
    // his own follower.
    return ok(QVariantMap{
        {QStringLiteral("my_user_map_attentioning_status_list"), list(QStringLiteral("calling_uid = ?"), {me})},
        {QStringLiteral("my_user_map_attentioned_status_list"),
         list(QStringLiteral("called_uid = ? AND calling_uid <> ? AND status = %1").arg(kMapEnded), {me, me})},
        {QStringLiteral("opt_user_map_attentioning_status_list"),
         list(QStringLiteral("called_uid = ? AND calling_uid <> ? AND status = %1").arg(kMapActive), {me, me})}});
}

Reply MapAttentionModule::upload(const QString& me, const QVariantMap& body) {
    const QVariantList items = body.value(QStringLiteral("upload_map_attention_info_list")).toList();
    // Too long a list is refused whole, before a transaction is opened; it is not shortened.
    if (items.size() > ServerLimits::kMaxMapPointsPerUpload) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    int kept = 0;
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("上传失败"));
    for (const QVariant& item : items) {
        const auto p = mapPointOf(item);
        if (!p) continue;  // a broken point is skipped; the others are kept
        // Points are stored under the caller's uid, whatever the body says. A time already stored
        // keeps its first point; the ignored insert still succeeds and is counted, so resending a
        // batch gives the same count.
        if (db.exec(QStringLiteral("INSERT OR IGNORE INTO map_points VALUES(?, ?, ?, ?, ?, ?)"),
                    {me, p->timeMs, p->lat, p->lng, p->type, p->range}))
            ++kept;
    }
    if (!txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("上传失败"));
    return ok(QVariantMap{{QStringLiteral("count"), kept}});
}

// The common end of the three position routes, which differ only in how they choose the span. The
// right is tested here for all three. Both ends of the span are included.
Reply MapAttentionModule::download(const QString& me, const QVariantMap& body, qint64 begin, qint64 end) {
    const QString called = mapText(body, "called_uid");
    if (mapText(body, "calling_uid") != me || !maySee(me, called)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantList items;
    qint64 bytes = 0;
    // Starts at begin, so a reply cut before its first point still reports a time within the span.
    qint64 last = begin;
    bool cut = false;
    for (const auto& r : db.rows(QStringLiteral("SELECT time_ms, lat, lng, type, range FROM map_points WHERE uid = ? "
                                                "AND time_ms >= ? AND time_ms <= ? ORDER BY time_ms"),
                                 {called, begin, end})) {
        const QString item = mapPointText(r);
        // The 3 covers two quotation marks and a comma around each item in the reply. The text is
        // plain ASCII, so its length is also its size in bytes.
        bytes += item.size() + 3;
        if (bytes > ServerLimits::kListReplyMaxBytes) {
            cut = true;  // the app asks on from the last point it got
            break;
        }
        items << item;
        last = r[0].toLongLong();
    }
    // end_time tells how far the reply reaches. If points at 2000, 3000 and 4000 match and the
    // third exceeds the limit, end_time is 3000. As begin is inclusive, asking on from 3000 gives
    // that point once more.
    return ok(QVariantMap{{QStringLiteral("called_uid"), called},
                          {QStringLiteral("begin_time"), begin},
                          {QStringLiteral("end_time"), cut ? last : end},
                          {QStringLiteral("download_map_attention_info_list"), items}});
}

Reply MapAttentionModule::sameDay(const QString& me, const QVariantMap& body) {
    // The last day that has any positions: today, else the day of the newest one.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    // Midnight of the server's local time zone, not of the user's.
    const qint64 midnight = now.date().startOfDay().toMSecsSinceEpoch();
    // MAX returns a row even when there are no points, holding a null, hence the isNull test
    // below. Points dated after now are left out, so they cannot pick a future day.
    const QVariant newest = db.value(QStringLiteral("SELECT MAX(time_ms) FROM map_points WHERE uid = ? AND time_ms <= ?"),
                                     {mapText(body, "called_uid"), now.toMSecsSinceEpoch()});
    if (newest.isValid() && !newest.isNull() && newest.toLongLong() < midnight) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(newest.toLongLong()).date();
        // The end is one millisecond before the next local midnight. Adding 24 hours instead would
        // miss it on a day when the clocks change.
        return download(me, body, day.startOfDay().toMSecsSinceEpoch(), day.addDays(1).startOfDay().toMSecsSinceEpoch() - 1);
    }
    return download(me, body, midnight, now.toMSecsSinceEpoch());
}

// Writes a made-up track of 40 points a day for today and the two days before, in one transaction:
// a failed insert leaves before the commit.
bool MapAttentionModule::seedFootprint(const QString& uid) {
    constexpr int kPerDay = 40;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    ServerDb::Transaction txn(db);
    if (!txn.began()) return false;
    for (int back = 0; back < 3; ++back) {
        const QDate day = now.date().addDays(-back);
        const qint64 from = day.startOfDay().toMSecsSinceEpoch();
        // Today's up to now; a past day's from 00:30 to 23:30, both halves of the day.
        const qint64 first = back == 0 ? from : from + 30 * 60 * 1000;
        const qint64 span = back == 0 ? now.toMSecsSinceEpoch() - from : 23LL * 3600 * 1000;
        // Each earlier day starts 0.05 degrees further north, which keeps the three tracks apart
        // on the map.
        double lat = 31.2300 + 0.05 * back, lng = 121.4700;
        for (int i = 0; i < kPerDay; ++i) {
            // Today's points lie strictly between midnight and now: a span of 41000 ms puts them
            // at 1000, 2000 up to 40000. A past day's touch both ends, i = 0 at 00:30 and i = 39
            // at 23:30, about 35 minutes apart. Multiplying before dividing keeps the rounding
            // from adding up.
            const qint64 at = back == 0 ? first + (i + 1) * span / (kPerDay + 1) : first + i * span / (kPerDay - 1);
            if (i % 7 != 6) {  // every seventh stays where the one before was
                lat += 0.001;
                lng += 0.0005;
            }
            // Four points a day are of type 1 with range 3000, the rest of type 2 with range 20,
            // so both kinds occur in the track.
            const bool coarse = i == 3 || i == 11 || i == 24 || i == 30;
            // A past day's times depend only on the date, so seeding again on the same day adds
            // nothing to it. Today's depend on the present moment, so a later run adds further
            // points.
            if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO map_points VALUES(?, ?, ?, ?, ?, ?)"),
                         {uid, at, lat, lng, coarse ? 1 : 2, coarse ? 3000 : 20}))
                return false;
        }
    }
    return txn.commit();
}

Reply MapAttentionModule::fromTime(const QString& me, const QVariantMap& body) {
    const auto from = mapMillisecondsOf(body.value(QStringLiteral("gps_timestamp")));
    if (!from) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // The span is open towards the present: it ends at the moment of the call.
    return download(me, body, *from, nowMs());
}

Reply MapAttentionModule::between(const QString& me, const QVariantMap& body) {
    const auto begin = mapMillisecondsOf(body.value(QStringLiteral("begin_time")));
    const auto end = mapMillisecondsOf(body.value(QStringLiteral("end_time")));
    // The two null tests must come first, since the comparison reads both values. Equal times are
    // allowed and ask for a single millisecond.
    if (!begin || !end || *end < *begin) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    return download(me, body, *begin, *end);
}

QVariantMap mapAttentionSettingsOf(ServerContext& context, const QString& uid) {
    const QVariantMap config = context.userConfig(uid);
    // Reads through text, so a setting stored as a number or as a text works alike. A missing or
    // non-integer value gives the fallback; a whole number is passed on without a range check.
    const auto number = [&](const char* key, qint64 fallback) {
        const QVariant v = config.value(QString::fromLatin1(key));
        bool ok = false;
        const qint64 x = v.toString().toLongLong(&ok);
        return ok ? x : fallback;
    };
    QVariantMap modes;
    const char* const names[3] = {"精准模式", "标准模式", "省电模式"};
    const int intervals[3] = {30, 60, 180};
    // The modes are keyed by the texts "1" to "3". fixed_position_mode refers to them, so its
    // fallback of 2 means the second mode, with interval 60.
    for (int i = 0; i < 3; ++i)
        modes.insert(QString::number(i + 1), QVariantMap{{QStringLiteral("name"), QString::fromUtf8(names[i])},
                                                         {QStringLiteral("time_spaceint"), intervals[i]}});
    // The fallback applies only when the user has no such key; a stored text is returned unparsed.
    const QString periods = config.value(QStringLiteral("upload_position_time_interval"),
                                         QStringLiteral("06:00;07:59;11:00;12:59;15:00;18:59")).toString();
    return {{QStringLiteral("show_position_mode"), number("show_position_mode", 1)},
            {QStringLiteral("show_position_precision"), number("show_position_precision", 1000)},
            {QStringLiteral("fixed_position_mode"), number("fixed_position_mode", 2)},
            {QStringLiteral("fixed_position_default_mode"), 2},
            {QStringLiteral("fixed_position_map"), modes},
            {QStringLiteral("pause_upload"), number("pause_upload", 0)},
            // Uploading runs all day until the user chooses otherwise.
            {QStringLiteral("upload_position_mode"),
             QVariantMap{{QStringLiteral("mode"), number("upload_position_mode", 1)},
                         {QStringLiteral("time_interval"), periods}}}};
}

// A user's own footprint counts too, as it is an active row with him as called_uid. It is
// therefore true for someone whom nobody else follows.
bool isMapAttentioned(ServerContext& context, const QString& uid) {
    return context.db
        .value(QStringLiteral("SELECT 1 FROM map_relations WHERE called_uid = ? AND status = ?"), {uid, kMapActive})
        .isValid();
}

void registerMapAttentionRoutes(RouteTable& table, ServerContext& context) {
    // Each route's lambda holds a copy of this pointer, which keeps the module alive after this
    // function returns.
    auto m = std::make_shared<MapAttentionModule>(context);
    // Without the tables no map route is registered, so a handler can count on them being there.
    if (!m->ensureTables()) return;
    // Seeding needs the tables, so it comes after ensureTables. An earlier setupError is kept, as
    // it is the first failure that is reported.
    if (!context.options.seedFootprintUid.isEmpty() && !m->seedFootprint(context.options.seedFootprintUid) &&
        context.setupError.isEmpty())
        context.setupError = QStringLiteral("the footprint could not be seeded");
    const auto route = [](const char* method) {
        return QStringLiteral("mapAttention.mapAttentionHandler.") + QString::fromLatin1(method);
    };
    const qint64 uid = ServerLimits::kMaxMapUid;
    // Room for the list as JSON text: each uid with two quotation marks and a comma, plus the two
    // brackets. With a limit of 2 uids of 5 characters that is 2 * (5 + 3) + 2 = 18.
    const qint64 uidList = ServerLimits::kMaxMapUidsPerRequest * (uid + 3) + 2;
    const QList<FieldRule> pair{{"calling_uid", FieldType::Text, uid}, {"called_uid", FieldType::Text, uid}};

    table.link(route("launch_map_attention"), [m](const LinkCall& c) { return m->launch(c.me, c.body); });
    table.fields(route("launch_map_attention"), pair);
    table.link(route("launch_map_attentions"), [m](const LinkCall& c) { return m->launchMany(c.me, c.body); });
    table.fields(route("launch_map_attentions"),
                 {{"calling_uid", FieldType::Text, uid}, {"called_uids", FieldType::List, uidList}});
    for (const bool agree : {true, false}) {
        const QString r = route(agree ? "agree_map_attention" : "refuse_map_attention");
        // `agree` is captured by value, since the loop variable is gone by the time the route is
        // called.
        table.link(r, [m, agree](const LinkCall& c) { return m->answer(c.me, c.body, agree); });
        table.fields(r, pair + QList<FieldRule>{{"msg_id", FieldType::Text, ServerLimits::kMaxMapMsgId}});
    }
    table.link(route("disband_map_attention"), [m](const LinkCall& c) { return m->disband(c.me, c.body); });
    table.fields(route("disband_map_attention"), pair);
    table.link(route("disband_map_attentions"), [m](const LinkCall& c) { return m->disbandMany(c.me, c.body); });
    // The 40 covers what surrounds the two uids of a pair: the braces, both keys and their
    // punctuation take 34 characters, 35 with the comma to the next pair.
    table.fields(route("disband_map_attentions"),
                 {{"map_attention_relation_list", FieldType::List, ServerLimits::kMaxMapUidsPerRequest * (2 * uid + 40)}});
    table.link(route("get_map_attention_user_collection"), [m](const LinkCall& c) { return m->collection(c.me); });

    // The one map route served over HTTP, and only with an access token; its values come from
    // params instead of a link body.
    table.http(route("upload_pos_for_map_attention"), [m](const HttpCall& c) { return m->upload(c.me, c.params); },
               Access::Token);
    table.fields(route("upload_pos_for_map_attention"),
                 {{"client_current_time", FieldType::Number},
                  {"upload_map_attention_info_list", FieldType::List,
                   qint64(ServerLimits::kMaxMapPointsPerUpload) * ServerLimits::kMaxMapPointText}});

    table.link(route("get_map_attention_info_list_by_same_day"), [m](const LinkCall& c) { return m->sameDay(c.me, c.body); });
    table.fields(route("get_map_attention_info_list_by_same_day"), pair);
    table.link(route("get_map_attention_info_list_by_timestamp"), [m](const LinkCall& c) { return m->fromTime(c.me, c.body); });
    table.fields(route("get_map_attention_info_list_by_timestamp"), pair + QList<FieldRule>{{"gps_timestamp", FieldType::Number}});
    table.link(route("get_map_attention_info_list_by_timeinterval"), [m](const LinkCall& c) { return m->between(c.me, c.body); });
    table.fields(route("get_map_attention_info_list_by_timeinterval"),
                 pair + QList<FieldRule>{{"begin_time", FieldType::Number}, {"end_time", FieldType::Number}});
}

}  // namespace pserver
