// Comments on announcements, keyed by the announcement as first published, so that every copy
// (each receiving organisation's own id) shows the same thread and either id finds it. A
// comment is on the announcement or a reply under one; replies by the announcement's publisher
// count as important. Lists in seven orders (paged by time or by a growing limit), praise once
// per member, the four kinds of sending (pictures and voice kept as the chat keeps its files),
// the counters the detail screen shows, and the light lists of the video views.
//
// Refusals: the announcement gone (6870 on the list route, 404 elsewhere), comments closed on
// it, and an expired announcement for members below level 200, who may no longer read it.
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include "RouteTable.h"
#include "ServerLimits.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Every statement is IF NOT EXISTS, so the script can run at each start without touching stored
// rows. The pair key on comment_praises is what holds a member to one praise per comment even when
// two requests race. The comment index starts with the announcement and parent and ends with the
// time, which matches the filter and order of the time-sorted lists.
const char* const kCommentSchema = R"SQL(
CREATE TABLE IF NOT EXISTS announcement_comments(comment_id TEXT PRIMARY KEY,
  ori_notice_id TEXT NOT NULL, parent_id TEXT NOT NULL DEFAULT '', uid TEXT NOT NULL,
  org_id TEXT NOT NULL, level INTEGER NOT NULL DEFAULT 0, is_anonymous INTEGER NOT NULL DEFAULT 0,
  msg_type INTEGER NOT NULL DEFAULT 2, text TEXT NOT NULL DEFAULT '', fields TEXT NOT NULL DEFAULT '{}',
  create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS comments_by_announcement ON announcement_comments(ori_notice_id, parent_id, create_time);
CREATE TABLE IF NOT EXISTS comment_praises(comment_id TEXT NOT NULL, uid TEXT NOT NULL,
  PRIMARY KEY(comment_id, uid));
CREATE TABLE IF NOT EXISTS video_watches(ori_notice_id TEXT NOT NULL, uid TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS video_watches_by_announcement ON video_watches(ori_notice_id);
)SQL";

constexpr int kCommentReaderLevel = 200;  // below it an expired announcement can no longer be read
constexpr int kCommentMaxLimit = 200;     // the most comments one list answers
constexpr int kVideoCommentPage = 20;     // a page of the video views' lists
// Measured in decoded bytes, 10,485,760 of them; send() compares it with an estimate taken from
// the encoded length, before anything is stored.
constexpr qint64 kMaxCommentMedia = 10LL * 1024 * 1024;

// The app's message kind codes of a comment: text, picture, voice, video link.
enum CommentKind { kText = 2, kPicture = 10, kVoice = 6, kVideo = 49 };

// Ties a route to the kind of comment it sends. The kind comes from the route the app called and
// not from the body, so a request cannot claim another kind than the checks it went through.
struct SendRoute {
    const char* route;
    CommentKind kind;
};
// registerCommentRoutes() walks this table and links each row to the same send(). A further kind
// needs a row here, an enum value and its own branch in send(), because there whatever is neither
// text nor video nor picture is stored as voice.
constexpr SendRoute kSendRoutes[] = {
    {"api.orgNoticeHandler.launch_org_notice_text_comment_by_user_org_notice_id", kText},
    {"api.orgNoticeHandler.launch_org_notice_pic_comment_by_user_org_notice_id", kPicture},
    {"api.orgNoticeHandler.launch_org_notice_voice_comment_by_user_org_notice_id", kVoice},
    {"api.orgNoticeHandler.launch_org_notice_video_comment_by_user_org_notice_id", kVideo},
};

// A missing key gives an empty string, so the callers treat an absent field and an empty one
// alike.
QString commentText(const QVariantMap& body, const char* key) { return body.value(QLatin1String(key)).toString(); }

// Malformed or empty JSON, or JSON that is not an object, ends as an empty map; readers then see
// the defaults of missing keys instead of an error.
QVariantMap commentJsonMap(const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).toVariant().toMap(); }

// The comment columns every query reads, in this order.
const QString kCommentColumns = QStringLiteral(
    "comment_id, ori_notice_id, parent_id, uid, org_id, level, is_anonymous, msg_type, fields, create_time, text");

}  // namespace

// Answers the comment routes and the counters other modules ask for. It adds no fields of its own
// to the base class: whatever lasts is in the database, which is why the free functions below can
// build a short-lived instance for a single call while the routes share a longer-lived one.
class CommentModule : public ServerModule {
public:
    explicit CommentModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables();
    Reply list(const QString& me, const QVariantMap& body);
    Reply byIds(const QString& me, const QVariantMap& body);
    Reply send(const QString& me, CommentKind kind, const QVariantMap& body);
    Reply praise(const QString& me, const QVariantMap& body);
    Reply videoList(const QString& me, const QVariantMap& body, const QString& which);
    Reply videoFigures(const QString& me, const QVariantMap& body);
    QVariantMap counters(const QString& ori);
    bool removeAll(const QString& ori);

private:
    // The announcement as one member sees it. ori is the key under which comments, praises and
    // watches are stored and is filled even when the row has none; id is the row that was found,
    // and toOrgId the organisation it was sent to.
    struct Copy {
        QString id, ori, toOrgId, publisher;
        QVariantMap fields;
    };
    // A copy of the announcement named by either id that the member may read; the publisher
    // reads his own wherever it went.
    std::optional<Copy> readableCopy(const QString& me, const QString& id);
    // Why the member may not comment on the copy now, or empty.
    QString refusal(const QString& me, const Copy& copy);
    // The row must hold the columns of kCommentColumns in that order, since they are read by
    // position. withReplies also decides whether the answer has the org_notice_comment_replys key
    // at all.
    QVariantMap commentOf(const ServerDb::Row& r, const QString& me, const QString& publisher, bool withReplies);
    QVariantMap listData(const QList<ServerDb::Row>& rows, const QString& me, const QString& publisher);
};

// Must succeed before any route is linked. Only the first setup error is kept, so a failure
// reported earlier by something else is not overwritten by this one.
bool CommentModule::ensureTables() {
    if (db.script(kCommentSchema)) return true;
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

// Every route that takes an announcement or comment id passes through here, so this is the one
// place that decides who may see a thread. No value means either that no such announcement exists
// or that the member may not read it; callers answer both the same way and so do not reveal which
// it was.
std::optional<CommentModule::Copy> CommentModule::readableCopy(const QString& me, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    // The comparison in ORDER BY is 1 for the row whose own id was asked for and 0 for its
    // siblings, so the exact copy is tried first. Asked for "a" with rows a, b and c all published
    // as "a", row a is tried first, and b or c serves only if a is not readable.
    const auto rows = db.rows(QStringLiteral("SELECT notice_id, ori_notice_id, to_org_id, levels, create_uid, fields "
                                             "FROM announcements WHERE notice_id = ? OR ori_notice_id = ? "
                                             "ORDER BY notice_id = ? DESC"),
                              {id, id, id});
    for (const auto& r : rows) {
        // A copy the member may not read is passed over instead of ending the search, because a
        // sibling sent to another of his organisations may still be readable.
        if (!announcementAddressedTo(ctx, me, r[2].toString(), r[3].toString()) && r[4].toString() != me) continue;
        Copy c;
        c.id = r[0].toString();
        // An announcement without an original id is its own original. Without this its comments
        // would be stored under an empty key shared with others of the kind.
        c.ori = r[1].toString().isEmpty() ? c.id : r[1].toString();
        c.toOrgId = r[2].toString();
        c.publisher = r[4].toString();
        c.fields = commentJsonMap(r[5].toString());
        return c;
    }
    return std::nullopt;
}

// Returns the message to show, or an empty string when commenting is allowed. The closing switches
// are looked at first and hold for everybody, the publisher included; expiry spares the publisher
// and members of level 200 and up.
QString CommentModule::refusal(const QString& me, const Copy& copy) {
    // Comments not shown are closed to new ones too: the screens offer no way to write them.
    if (copy.fields.value(QStringLiteral("is_comment_close")).toBool() ||
        copy.fields.value(QStringLiteral("is_comment_not_display")).toBool())
        return QStringLiteral("该公告已关闭评论");
    // In milliseconds, as nowMs() is. A missing or zero value means the announcement does not
    // expire. The level is looked up only once the time has passed, which spares a query in the
    // ordinary case.
    const double overdue = copy.fields.value(QStringLiteral("be_overdue_time")).toDouble();
    if (overdue > 0 && overdue <= double(nowMs()) && orgMemberLevel(db, copy.toOrgId, me) < kCommentReaderLevel &&
        copy.publisher != me)
        return QStringLiteral("该公告已过期");
    return {};
}

// Turns a stored row into the object the app reads. It starts from the saved JSON fields and then
// writes the columns and live figures over them, so a key inside the JSON cannot replace the real
// author, time or counts. Names, praises and reply counts are queried anew at each call, which
// costs several queries per comment.
QVariantMap CommentModule::commentOf(const ServerDb::Row& r, const QString& me, const QString& publisher,
                                     bool withReplies) {
    QVariantMap c = commentJsonMap(r[8].toString());
    // The text may be in the JSON or in its own column. The column fills in only when the JSON has
    // no text_content, and the size check allows for rows read without that last column.
    if (!c.contains(QStringLiteral("text_content")) && r.size() > 10 && !r[10].toString().isEmpty())
        c.insert(QStringLiteral("text_content"), r[10].toString());
    const QString id = r[0].toString();
    const QString uid = r[3].toString();
    const QString orgId = r[4].toString();
    const qint64 time = r[9].toLongLong();
    c.insert(QStringLiteral("_id"), id);
    // This is the original announcement's id, not the id of the copy the member opened.
    // readableCopy() accepts either, so the app can send it back as it is.
    c.insert(QStringLiteral("user_org_notice_id"), r[1].toString());
    // The parent's id goes out under two names; both are empty for a comment made directly on the
    // announcement.
    c.insert(QStringLiteral("org_notice_comment_id"), r[2].toString());
    c.insert(QStringLiteral("subject_org_notice_comment_id"), r[2].toString());
    c.insert(QStringLiteral("my_uid"), uid);
    c.insert(QStringLiteral("org_id"), orgId);
    c.insert(QStringLiteral("my_org_user_level"), r[5].toInt());
    c.insert(QStringLiteral("is_anonymous"), r[6].toInt());
    c.insert(QStringLiteral("msg_type"), r[7].toInt());
    c.insert(QStringLiteral("create_time"), time);
    c.insert(QStringLiteral("modify_time"), time);
    const QVariantMap author = ctx.person(uid);
    c.insert(QStringLiteral("nickname"), author.value(QStringLiteral("nickname")));
    c.insert(QStringLiteral("my_org_name"),
             db.value(QStringLiteral("SELECT org_name FROM orgs WHERE org_id = ?"), {orgId}).toString());
    // The remark belongs to the membership in the organisation the comment was written for, so one
    // person can appear under different names in different threads. Without a remark the nickname
    // is shown.
    const QString remark =
        db.value(QStringLiteral("SELECT remark FROM org_members WHERE org_id = ? AND uid = ?"), {orgId, uid}).toString();
    c.insert(QStringLiteral("my_org_remark"), remark);
    c.insert(QStringLiteral("display_name"), remark.isEmpty() ? author.value(QStringLiteral("nickname")) : remark);
    c.insert(QStringLiteral("praise_count"),
             db.value(QStringLiteral("SELECT COUNT(*) FROM comment_praises WHERE comment_id = ?"), {id}).toInt());
    // Only the presence of a row matters here: the query gives no valid value when this member has
    // not praised the comment.
    c.insert(QStringLiteral("is_praise"),
             db.value(QStringLiteral("SELECT 1 FROM comment_praises WHERE comment_id = ? AND uid = ?"), {id, me})
                     .isValid()
                 ? 1
                 : 0);
    // Direct children only. A reply to a reply counts for the reply it answers and not for the
    // comment above it, and both reply totals below carry this same number.
    const int replies =
        db.value(QStringLiteral("SELECT COUNT(*) FROM announcement_comments WHERE parent_id = ?"), {id}).toInt();
    const int important = db.value(QStringLiteral("SELECT COUNT(*) FROM announcement_comments WHERE parent_id = ? "
                                                  "AND uid = ?"),
                                   {id, publisher})
                              .toInt();
    c.insert(QStringLiteral("reply_number"), replies);
    c.insert(QStringLiteral("all_reply_number"), replies);
    c.insert(QStringLiteral("important_reply_number"), important);
    c.insert(QStringLiteral("subject_publisher_reply_number"), important);
    c.insert(QStringLiteral("subject_publisher_uid"), publisher);
    // Set only for a reply written by the publisher. A comment he makes directly on the
    // announcement has no parent and gives 0.
    c.insert(QStringLiteral("is_subject_publisher_reply"), !r[2].toString().isEmpty() && uid == publisher ? 1 : 0);
    c.insert(QStringLiteral("is_sms_reply"), 0);
    if (!r[2].toString().isEmpty()) {
        // Names whom the reply answers. If the parent row no longer exists, both keys are left out
        // and the reply itself is still returned.
        const auto parent = db.rows(QStringLiteral("SELECT uid, org_id FROM announcement_comments WHERE comment_id = ?"),
                                    {r[2].toString()});
        if (!parent.isEmpty()) {
            c.insert(QStringLiteral("to_uid"), parent.first()[0].toString());
            c.insert(QStringLiteral("to_org_id"), parent.first()[1].toString());
        }
    }
    if (withReplies) {
        // The newest reply goes with its comment, to be shown under it.
        QVariantList list;
        // The nested call passes false, so the recursion stops one level down. The id in the
        // ordering settles equal times, which keeps the chosen reply the same from one call to the
        // next.
        for (const auto& reply : db.rows(QStringLiteral("SELECT ") + kCommentColumns +
                                             QStringLiteral(" FROM announcement_comments WHERE parent_id = ? "
                                                            "ORDER BY create_time DESC, comment_id DESC LIMIT 1"),
                                         {id}))
            list << commentOf(reply, me, publisher, false);
        c.insert(QStringLiteral("org_notice_comment_replys"), list);
    }
    return c;
}

// Builds the common shape of a list answer: the comments in the order of the rows, and beside them
// maps of the people, organisations and memberships they mention, each entered once however often
// it occurs.
QVariantMap CommentModule::listData(const QList<ServerDb::Row>& rows, const QString& me, const QString& publisher) {
    QVariantList comments;
    QVariantMap users, orgs, members;
    // Takes a finished comment object, not a row, so it serves the comments and the replies nested
    // in them alike.
    auto addPeople = [&](const QVariantMap& c) {
        const QString uid = c.value(QStringLiteral("my_uid")).toString();
        const QString orgId = c.value(QStringLiteral("org_id")).toString();
        if (!users.contains(uid)) users.insert(uid, ctx.person(uid));
        if (!orgs.contains(orgId))
            orgs.insert(orgId, QVariantMap{{QStringLiteral("org_id"), orgId},
                                           {QStringLiteral("org_name"), c.value(QStringLiteral("my_org_name"))}});
        // Membership is per organisation, so the key joins both ids: user u7 in o1 and in o2 gives
        // "o1_u7" and "o2_u7". A person with no member object, such as one who has left, gets no
        // entry, and the app still has him in user_map.
        const QString key = orgId + QLatin1Char('_') + uid;
        if (!members.contains(key)) {
            const QVariantMap member = orgMemberObject(ctx, orgId, uid);
            if (!member.isEmpty()) members.insert(key, member);
        }
    };
    // Bounded in bytes as the push box is: the comments in order until the next would pass the
    // bound; the app pages on from the last one it got.
    qint64 bytes = 0;
    for (const auto& r : rows) {
        const QVariantMap c = commentOf(r, me, publisher, true);
        // Measured on the serialised comment with its nested reply. The people maps are not
        // counted, so the whole answer is somewhat larger than the sum kept here.
        const qint64 size = FrameCodec::toJson(c).size();
        // The first comment goes out whatever its size, or the app could never page past a huge
        // one. With a bound of 100 and sizes 60, 30 and 20, the first two are sent at 90 and the
        // third, which would make 110, waits for the next page.
        if (!comments.isEmpty() && bytes + size > ServerLimits::kListReplyMaxBytes) break;
        bytes += size;
        // Comes after the size check, so that the maps hold nobody from a comment that was cut
        // off.
        addPeople(c);
        for (const QVariant& reply : c.value(QStringLiteral("org_notice_comment_replys")).toList())
            addPeople(reply.toMap());
        comments << c;
    }
    return {{QStringLiteral("user_map"), users},
            {QStringLiteral("org_map"), orgs},
            {QStringLiteral("org_user_map"), members},
            {QStringLiteral("comments_list"), comments}};
}

// Finds the copy, then assembles one query from the sort type: a filter, an ordering and the
// matching arguments. An empty org_notice_comment_id lists the comments on the announcement
// itself; a given one lists the replies under that comment.
Reply CommentModule::list(const QString& me, const QVariantMap& body) {
    const auto copy = readableCopy(me, commentText(body, "user_org_notice_id"));
    if (!copy) return error(ReplyCode::AnnouncementDeleted, QStringLiteral("该公告已被删除"));
    const QString parent = commentText(body, "org_notice_comment_id");
    const QString sort = commentText(body, "sort_type");
    const qint64 timestamp = body.value(QStringLiteral("timestamp")).toLongLong();
    // A missing limit means 200, 500 is cut to 200, and -5 becomes 0, which gives an empty list.
    // The lower bound matters because SQLite takes a negative LIMIT as no limit at all.
    const int limit = std::clamp(body.contains(QStringLiteral("limit")) ? body.value(QStringLiteral("limit")).toInt() : kCommentMaxLimit,
                                 0, kCommentMaxLimit);
    // These subqueries refer to the outer row as c, so they work only in a statement that gives
    // announcement_comments that alias. They count at query time; no total is stored that could
    // drift from the rows.
    const QString heat = QStringLiteral(
        "(SELECT COUNT(*) FROM comment_praises p WHERE p.comment_id = c.comment_id)");
    const QString replies = QStringLiteral(
        "(SELECT COUNT(*) FROM announcement_comments r WHERE r.parent_id = c.comment_id)");
    // The parameters are numbered because a third one is added only by some sorts. args must be
    // filled in the same order: announcement, parent, then the publisher or the timestamp.
    QString where = QStringLiteral("c.ori_notice_id = ?1 AND c.parent_id = ?2");
    QString order;
    QVariantList args{copy->ori, parent};
    // The publisher's own entries at this level, oldest first. This sort adds no LIMIT and ignores
    // the timestamp, so only the byte bound in listData() shortens it.
    if (sort == QLatin1String("importantreply")) {
        where += QStringLiteral(" AND c.uid = ?3");
        args << copy->publisher;
        order = QStringLiteral("c.create_time, c.comment_id");
    } else if (sort == QLatin1String("hot")) {
        // Praises and replies weigh the same: 3 praises and 2 replies make 5 and come before 4
        // praises alone. Equal scores put the newer comment first. The timestamp is not used in
        // the three score orders, as a score gives no fixed place to page on from; the app asks
        // again with a larger limit.
        order = heat + QStringLiteral(" + ") + replies + QStringLiteral(" DESC, c.create_time DESC");
    } else if (sort == QLatin1String("eulogize")) {
        order = heat + QStringLiteral(" DESC, c.create_time DESC");
    } else if (sort == QLatin1String("reply")) {
        order = replies + QStringLiteral(" DESC, c.create_time DESC");
    } else if (sort == QLatin1String("newest") || sort == QLatin1String("timedesc")) {
        // Zero or missing asks for the first page. The comparison is strict, so the comment the
        // app already has is not sent again; that loses nothing because send() gives each comment
        // of an announcement a time of its own.
        if (timestamp > 0) {
            where += QStringLiteral(" AND c.create_time < ?3");
            args << timestamp;
        }
        order = QStringLiteral("c.create_time DESC, c.comment_id DESC");
    } else {  // "timeasc" and anything else
        // The same paging in the other direction: the timestamp is that of the newest comment the
        // app holds, and the page goes on from there.
        if (timestamp > 0) {
            where += QStringLiteral(" AND c.create_time > ?3");
            args << timestamp;
        }
        order = QStringLiteral("c.create_time, c.comment_id");
    }
    QString sql = QStringLiteral("SELECT ") + kCommentColumns + QStringLiteral(" FROM announcement_comments c WHERE ") +
                  where + QStringLiteral(" ORDER BY ") + order;
    // The number is written into the text and not bound, so that the numbered arguments stay as
    // they are. It is an integer already held to 0 through 200, never text from the request.
    if (sort != QLatin1String("importantreply")) sql += QStringLiteral(" LIMIT ") + QString::number(limit);
    return ok(listData(db.rows(sql, args), me, copy->publisher));
}

// Answers in the order of the ids asked for. Ids that are unknown or that the member may not read
// are dropped without an error, so the result can be shorter than the request.
Reply CommentModule::byIds(const QString& me, const QVariantMap& body) {
    QList<ServerDb::Row> rows;
    QString publisher;
    const QVariantList ids = body.value(QStringLiteral("user_org_notice_comment_ids")).toList();
    // Bounds the work as well as the answer, since each id costs queries of its own; ids after the
    // first 200 are ignored.
    for (const QVariant& id : ids.mid(0, kCommentMaxLimit)) {
        const auto found = db.rows(QStringLiteral("SELECT ") + kCommentColumns +
                                       QStringLiteral(" FROM announcement_comments WHERE comment_id = ?"),
                                   {id.toString()});
        if (found.isEmpty()) continue;
        // The row holds the original announcement's id, from which readableCopy() finds whichever
        // copy this member may read.
        const auto copy = readableCopy(me, found.first()[1].toString());
        if (!copy) continue;  // only comments on announcements the asker reads
        publisher = copy->publisher;
        rows << found.first();
    }
    return ok(listData(rows, me, publisher));
}

// Checks run from the cheapest to the costliest: readable copy, right to comment, organisation,
// parent, then the content, and a file is written only after all the others have passed. The
// answer is a list of one, in the shape list() gives, so the app can add it to its thread
// directly.
Reply CommentModule::send(const QString& me, CommentKind kind, const QVariantMap& body) {
    const auto copy = readableCopy(me, commentText(body, "user_org_notice_id"));
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    if (const QString why = refusal(me, *copy); !why.isEmpty()) return error(ReplyCode::NoRight, why);
    // The sender comments as a member of the organisation he names, one that holds the copy.
    QString orgId = commentText(body, "org_id");
    // Level 0 stands for not being a member. An organisation left out or one the sender does not
    // belong to is replaced by the one the copy was sent to, without a refusal; the level stored
    // below is then the one he has there.
    if (orgId.isEmpty() || orgMemberLevel(db, orgId, me) == 0) orgId = copy->toOrgId;
    const QString parent = commentText(body, "org_notice_comment_id");
    // The parent must belong to the same announcement. Otherwise the reply would be stored under
    // one thread and point into another: neither thread would list it, yet the parent's reply
    // count would go up.
    if (!parent.isEmpty() &&
        !db.value(QStringLiteral("SELECT 1 FROM announcement_comments WHERE comment_id = ? AND ori_notice_id = ?"),
                  {parent, copy->ori})
             .isValid())
        return error(ReplyCode::NotFound, QStringLiteral("评论不存在"));
    const QString content = commentText(body, "msg_content");
    QVariantMap fields;
    if (kind == kText || kind == kVideo) {
        // Trimming is only for the test. A text comment is stored just as it was typed, while a
        // video address is stored trimmed.
        if (content.trimmed().isEmpty()) return error(ReplyCode::NoRight, QStringLiteral("评论内容不能为空"));
        if (kind == kText) {
            fields.insert(QStringLiteral("text_content"), content);
        } else {
            const QString scheme = content.trimmed().section(QLatin1Char(':'), 0, 0).toLower();
            if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                scheme != QLatin1String("rtmp") && scheme != QLatin1String("rtsp"))
                return error(ReplyCode::NoRight, QStringLiteral("视频地址不正确"));
            fields.insert(QStringLiteral("video_url"), content.trimmed());
        }
    } else {
        // Four encoded characters carry three bytes. A file of exactly 10,485,760 bytes encodes to
        // 13,981,016 characters, which this formula turns into 10,485,762; the 3 bytes of slack
        // keep padding from refusing a file that is just at the limit.
        if (qint64(content.size()) / 4 * 3 > kMaxCommentMedia + 3) return error(ReplyCode::NoRight, QStringLiteral("文件过大"));
        QString thumb, failure;
        // An empty address signals failure, with the reason in failure. thumb is used for pictures
        // only.
        const QString url = storeMediaFile(ctx.options.dataDir, ctx.httpBase(),
                                           kind == kPicture ? StoredMedia::Picture : StoredMedia::Voice,
                                           {{QStringLiteral("content"), content},
                                            {QStringLiteral("name"), commentText(body, "file_name")}},
                                           &thumb, &failure);
        if (url.isEmpty()) return error(ReplyCode::NoRight, failure);
        if (kind == kPicture) {
            fields.insert(QStringLiteral("original_img_url"), url);
            fields.insert(QStringLiteral("breviary_img_url"), thumb);
        } else {
            fields.insert(QStringLiteral("voice_url"), url);
            // The length is the one the app reports, and 0 if it sent none; it is not measured
            // from the recording.
            fields.insert(QStringLiteral("audio_length"), body.value(QStringLiteral("audio_length")).toDouble());
        }
        // Only the name: whatever path came with it is cut, at either kind of separator.
        const QString name = commentText(body, "file_name");
        // For "C:\a/b.png" the last separators are at 2 and 4, so the name starts at 5 and is
        // "b.png". With no separator both searches give -1, and -1 + 1 starts at 0, which keeps
        // the whole name.
        fields.insert(QStringLiteral("file_name"),
                      name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1));
    }
    if (kind != kText) {
        fields.insert(QStringLiteral("description_content"), commentText(body, "description_content"));
        fields.insert(QStringLiteral("description_color"), commentText(body, "description_color"));
    }
    const QString id = QStringLiteral("cm-") + ServerCrypto::randomHex(8);
    // The app pages by a comment's time alone, so no two comments of an announcement share one:
    // a comment in the same millisecond as the last takes the next.
    const qint64 last = db.value(QStringLiteral("SELECT MAX(create_time) FROM announcement_comments "
                                                "WHERE ori_notice_id = ?"),
                                 {copy->ori})
                            .toLongLong();
    // If the last comment is at 5000 and the clock also says 5000, this one gets 5001. It holds as
    // well when the clock has been set back: last 5003, now 4990 gives 5004. For the first comment
    // MAX is null, read as 0, and the clock decides.
    const qint64 time = std::max(nowMs(), last + 1);
    // The text has a column of its own as well: the comment export reads it row by row.
    if (!db.exec(QStringLiteral("INSERT INTO announcement_comments(comment_id, ori_notice_id, parent_id, uid, "
                                "org_id, level, is_anonymous, msg_type, text, fields, create_time) "
                                "VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
                 {id, copy->ori, parent, me, orgId, orgMemberLevel(db, orgId, me),
                  body.value(QStringLiteral("is_anonymous")).toInt() == 1 ? 1 : 0, int(kind),
                  kind == kText ? content : QString(), QString::fromUtf8(FrameCodec::toJson(fields)), time}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    // Read back from the table so that the sender gets the comment through the same path as
    // everyone who lists it later.
    const auto rows = db.rows(QStringLiteral("SELECT ") + kCommentColumns +
                                  QStringLiteral(" FROM announcement_comments WHERE comment_id = ?"),
                              {id});
    return ok(listData(rows, me, copy->publisher));
}

// The comment's own row leads to its announcement, and the member must be able to read that; the
// org_notice_id in the body is not consulted. There is no way back here: a second praise is
// refused, not taken as a withdrawal.
Reply CommentModule::praise(const QString& me, const QVariantMap& body) {
    const QString id = commentText(body, "org_notice_comment_id");
    const auto rows = db.rows(QStringLiteral("SELECT ") + kCommentColumns +
                                  QStringLiteral(" FROM announcement_comments WHERE comment_id = ?"),
                              {id});
    if (rows.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("评论不存在"));
    const auto copy = readableCopy(me, rows.first()[1].toString());
    if (!copy) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    // Looked up first so that a repeat gets its own reply code. The table's key would stop it too,
    // but then it would be reported as a failed save.
    if (db.value(QStringLiteral("SELECT 1 FROM comment_praises WHERE comment_id = ? AND uid = ?"), {id, me}).isValid())
        return error(ReplyCode::CommentPraisedAlready, QStringLiteral("您已赞过该评论"));
    if (!db.exec(QStringLiteral("INSERT INTO comment_praises VALUES(?,?)"), {id, me}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    // The row was read before the insert, yet the figures are current: commentOf() counts the
    // praises when called, so the new one is included and is_praise is 1.
    return ok(commentOf(rows.first(), me, copy->publisher, true));
}

// Serves three lists told apart by which: "all", "hot" and "mine". They hold only comments made
// directly on the announcement, in short objects without people maps or nested replies, and the
// answer is a bare list.
Reply CommentModule::videoList(const QString& me, const QVariantMap& body, const QString& which) {
    const auto copy = readableCopy(me, commentText(body, "org_notice_id"));
    // The screen leaves on this code: the announcement was deleted while it was open.
    if (!copy) return error(ReplyCode::AnnouncementDeleted, QStringLiteral("该公告已被删除"));
    QString where = QStringLiteral("c.ori_notice_id = ?1 AND c.parent_id = ''");
    // The asker is bound as ?2 for all three lists although only "mine" filters by him, so the
    // time of the page is ?3 in each of them.
    QVariantList args{copy->ori, me};
    QString order = QStringLiteral("c.create_time DESC, c.comment_id DESC");
    int limit = kVideoCommentPage;
    bool ascending = false;
    const QString last = commentText(body, "last_comment_id");
    // The app names the last comment and not a time here, so the time is looked up. An empty id,
    // an unknown one or one from another announcement gives no valid time, and the answer is then
    // the first page.
    const QVariant lastTime =
        last.isEmpty() ? QVariant()
                       : db.value(QStringLiteral("SELECT create_time FROM announcement_comments WHERE comment_id = ? "
                                                 "AND ori_notice_id = ?"),
                                  {last, copy->ori});
    if (which == QLatin1String("hot")) {
        // Praise count first, then the newest-first order from above settles ties. This list does
        // not page from last_comment_id; it grows with the limit the app sends, whereas the other
        // two have a fixed page of 20.
        order = QStringLiteral("(SELECT COUNT(*) FROM comment_praises p WHERE p.comment_id = c.comment_id) DESC, ") + order;
        limit = std::clamp(body.value(QStringLiteral("limit")).toInt(), 0, kCommentMaxLimit);
    } else {
        if (which == QLatin1String("mine")) where += QStringLiteral(" AND c.uid = ?2");
        if (lastTime.isValid()) {
            // Type 1: the page right after the comment (newer); type 2, and the user's own list:
            // the page right before it (older). Pages answer newest first.
            const bool newer = which == QLatin1String("all") && body.value(QStringLiteral("type")).toInt() == 1;
            args << lastTime.toLongLong();
            // Newer pages are read oldest first, so that LIMIT keeps the comments nearest to the
            // known one. With the known one at time 100 and newer ones at 101 to 150, this takes
            // 101 to 120; reading newest first would take 131 to 150 and leave a gap the app could
            // not notice.
            if (newer) {
                where += QStringLiteral(" AND c.create_time > ?3");
                order = QStringLiteral("c.create_time, c.comment_id");
                ascending = true;
            } else {
                where += QStringLiteral(" AND c.create_time < ?3");
            }
        }
    }
    // Arguments and placeholders must agree. When the list does not filter by the asker, this
    // clause mentions ?2 without excluding any row, so the two arguments, or three with a time,
    // still fit the statement.
    if (!where.contains(QLatin1String("?2"))) where += QStringLiteral(" AND ?2 IS NOT NULL");
    QVariantList out;
    qint64 bytes = 0;
    for (const auto& r : db.rows(QStringLiteral("SELECT ") + kCommentColumns + QStringLiteral(" FROM announcement_comments c WHERE ") +
                                     where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ") +
                                     QString::number(limit),
                                 args)) {
        const QVariantMap c = commentOf(r, me, copy->publisher, false);
        // An estimate in place of full serialisation: the text in UTF-8 plus 256 for ids, names
        // and punctuation. A text of 300 bytes counts as 556, and a picture or voice comment,
        // which has no text, as 256.
        const qint64 size = FrameCodec::utf8(c.value(QStringLiteral("text_content")).toString()).size() + 256;
        // As in listData(), the first comment passes whatever its size. The cut falls at the end
        // of the reading order, farthest from the known comment, so for newer pages too the next
        // request goes on without a gap.
        if (!out.isEmpty() && bytes + size > ServerLimits::kListReplyMaxBytes) break;
        bytes += size;
        // The praise count goes out as a string, unlike the number in the full comment objects.
        out << QVariantMap{{QStringLiteral("id"), c.value(QStringLiteral("_id"))},
                           {QStringLiteral("uid"), c.value(QStringLiteral("my_uid"))},
                           {QStringLiteral("name"), c.value(QStringLiteral("display_name"))},
                           {QStringLiteral("oname"), c.value(QStringLiteral("my_org_name"))},
                           {QStringLiteral("text"), c.value(QStringLiteral("text_content"))},
                           {QStringLiteral("eu_count"), QString::number(c.value(QStringLiteral("praise_count")).toInt())}};
    }
    // Brings a page read oldest first back to newest first. It has to come after the byte bound,
    // which relies on the reading order.
    if (ascending) std::reverse(out.begin(), out.end());
    return ok(out);
}

// Takes the original id; a copy's own id would find nothing. If A comments twice and B replies
// once, the direct comments are 2, the total is 3 and the distinct writers are 2.
QVariantMap CommentModule::counters(const QString& ori) {
    // Binds one argument, so each query passed in must have exactly one placeholder.
    const auto count = [this, &ori](const char* sql) {
        return db.value(QString::fromLatin1(sql), {ori}).toInt();
    };
    return {
        {QStringLiteral("theme_comment_number"),
         count("SELECT COUNT(*) FROM announcement_comments WHERE ori_notice_id = ? AND parent_id = ''")},
        {QStringLiteral("total_comment_number"), count("SELECT COUNT(*) FROM announcement_comments WHERE ori_notice_id = ?")},
        {QStringLiteral("reply_user_count"),
         count("SELECT COUNT(DISTINCT uid) FROM announcement_comments WHERE ori_notice_id = ?")},
        {QStringLiteral("sms_comment_number"), 0}};
}

// Adds to the comment counters the announcement's praises, reads and video watches, all under the
// original id so that every copy shows the same totals.
Reply CommentModule::videoFigures(const QString& me, const QVariantMap& body) {
    const auto copy = readableCopy(me, commentText(body, "org_notice_id"));
    if (!copy) return error(ReplyCode::AnnouncementDeleted, QStringLiteral("该公告已被删除"));
    QVariantMap data = counters(copy->ori);
    // Praises of the announcement itself, not of its comments, which are in comment_praises.
    data.insert(QStringLiteral("eulogize_count"),
                announcementPraises(ctx, copy->ori, me).value(QStringLiteral("eulogize_count")));
    data.insert(QStringLiteral("total_read_count"),
                db.value(QStringLiteral("SELECT COUNT(*) FROM announcement_reads WHERE ori_notice_id = ?"), {copy->ori})
                    .toInt());
    data.insert(QStringLiteral("watch_user_count"), videoWatchCount(ctx, copy->ori));
    // These come from the readable copy's own fields. A flag that was never set is sent as false,
    // so the app finds all three keys in every answer.
    for (const char* flag : {"is_video_close", "is_comment_close", "is_comment_not_display"})
        data.insert(QLatin1String(flag), copy->fields.value(QLatin1String(flag)).toBool());
    return ok(data);
}

// Praises must go before comments: they carry no announcement id and are found through the comment
// rows, so in the other order they would stay behind for good. A failure stops the later steps and
// gives false; each step depends only on rows still present, so calling again finishes the job.
bool CommentModule::removeAll(const QString& ori) {
    return db.exec(QStringLiteral("DELETE FROM video_watches WHERE ori_notice_id = ?"), {ori}) &&
           db.exec(QStringLiteral("DELETE FROM comment_praises WHERE comment_id IN "
                                  "(SELECT comment_id FROM announcement_comments WHERE ori_notice_id = ?)"),
                   {ori}) &&
           db.exec(QStringLiteral("DELETE FROM announcement_comments WHERE ori_notice_id = ?"), {ori});
}

// Expects the original id and tables that already exist; they are created when the routes are
// registered, not here.
QVariantMap announcementCommentCounters(ServerContext& context, const QString& ori) {
    return CommentModule(context).counters(ori);
}

bool removeAnnouncementComments(ServerContext& context, const QString& ori) {
    return CommentModule(context).removeAll(ori);
}

// Adds a row at each call with no check for an earlier one, so videoWatchCount() counts watches: a
// member who watches three times adds three.
bool recordVideoWatch(ServerContext& context, const QString& ori, const QString& uid) {
    return context.db.exec(QStringLiteral("INSERT INTO video_watches VALUES(?,?,?)"), {ori, uid, ServerContext::nowMs()});
}

qint64 videoWatchCount(ServerContext& context, const QString& ori) {
    return context.db.value(QStringLiteral("SELECT COUNT(*) FROM video_watches WHERE ori_notice_id = ?"), {ori})
        .toLongLong();
}

// Creates the tables first and links nothing if that fails, so no handler can run against missing
// tables. The handlers share one module through the captured pointer, which lives as long as the
// last of them; the context it refers to must outlive them.
void registerCommentRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<CommentModule>(context);
    if (!m->ensureTables()) return;
    table.link(QStringLiteral("api.orgNoticeHandler.get_comments_by_user_org_notice_id"),
               [m](const LinkCall& c) { return m->list(c.me, c.body); });
    table.link(QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments"),
               [m](const LinkCall& c) { return m->byIds(c.me, c.body); });
    for (const SendRoute& r : kSendRoutes) {
        // Copied into a local so that each handler holds the kind of its own route by value after
        // the loop has moved on.
        const CommentKind kind = r.kind;
        const QString route = QString::fromLatin1(r.route);
        table.link(route, [m, kind](const LinkCall& c) { return m->send(c.me, kind, c.body); });
        // Pictures and recordings carry their file, bounded by the link's frame.
        const qint64 content = kind == kText ? ServerLimits::kCommentText : kind == kVideo ? ServerLimits::kAddress : 0;
        // Declares the fields of a sending and their bounds, the same set for all four kinds; only
        // the bound of msg_content differs. For pictures and voice it is 0 here, and the limit on
        // the file's size is applied in send().
        table.fields(route, {{"user_org_notice_id", FieldType::Scalar, ServerLimits::kId},
                             {"msg_content", FieldType::Text, content},
                             {"description_content", FieldType::Text, ServerLimits::kCommentText},
                             {"description_color", FieldType::Text, ServerLimits::kColourCode},
                             {"file_name", FieldType::Text, ServerLimits::kFileName},
                             {"audio_length", FieldType::Number},
                             {"is_anonymous", FieldType::Number}});
    }
    table.link(QStringLiteral("api.orgNoticeHandler.praise_comment"),
               [m](const LinkCall& c) { return m->praise(c.me, c.body); });
    table.fields(QStringLiteral("api.orgNoticeHandler.praise_comment"),
                 {{"org_notice_id", FieldType::Scalar, ServerLimits::kId},
                  {"org_notice_comment_id", FieldType::Scalar, ServerLimits::kId}});
    // The word passed on picks the branch in videoList() and must match its comparisons letter for
    // letter. No unknown word is refused there: it would list everyone's comments but never page
    // towards newer ones.
    table.link(QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_whole_by_reflush"),
               [m](const LinkCall& c) { return m->videoList(c.me, c.body, QStringLiteral("all")); });
    table.link(QStringLiteral("api.orgNoticeHandler.get_user_org_notice_hot_comments_by_reflush"),
               [m](const LinkCall& c) { return m->videoList(c.me, c.body, QStringLiteral("hot")); });
    table.link(QStringLiteral("api.orgNoticeHandler.get_my_user_org_notice_comments"),
               [m](const LinkCall& c) { return m->videoList(c.me, c.body, QStringLiteral("mine")); });
    // The three views send the same body, so one loop declares it for all, though "limit" is read
    // only for the hot list and "type" only for the whole one.
    for (const char* route : {"api.orgNoticeHandler.get_user_org_notice_comments_whole_by_reflush",
                              "api.orgNoticeHandler.get_user_org_notice_hot_comments_by_reflush",
                              "api.orgNoticeHandler.get_my_user_org_notice_comments"})
        table.fields(QString::fromLatin1(route), {{"org_notice_id", FieldType::Scalar, ServerLimits::kId},
                                                  {"last_comment_id", FieldType::Scalar, ServerLimits::kId},
                                                  {"limit", FieldType::Number},
                                                  {"type", FieldType::Number}});
    table.link(QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush"),
               [m](const LinkCall& c) { return m->videoFigures(c.me, c.body); });
    table.fields(QStringLiteral("api.orgNoticeHandler.get_user_org_notice_comments_data_by_reflush"),
                 {{"org_notice_id", FieldType::Scalar, ServerLimits::kId}});
}

}  // namespace pserver
