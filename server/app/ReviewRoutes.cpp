// Reviews of tag entries, for the eight kinds: text, picture, voice and video-link reviews of an
// entry (pictures and voice kept as the chat keeps its files, with thumbnails), optionally
// anonymous; the entry's review, like and dislike counts; an entry's reviews in pages of ten by
// time either way; the reviews a user wrote, by skip; the owner's self-assessment; likes and
// dislikes, one judgement per judge and entry. The entries themselves and their review switch
// are the tag routes'. Seeded: user 1003 holds the Q&A answer 法律咨询.
//
// Refusals: an unknown entry (80901), reviews forbidden on the entry (80905), a second judgement
// (80909, no text of its own), a like or dislike of a Q&A answer or an industry entry from
// somebody its owner has never written to (80908); another user's self-assessment and another
// user's own review list (556: anonymous reviews must not be traced back to their author); a
// like of one's own Q&A entry, and a review or judgement of a Q&A entry by a user banned from
// the Q&A service (556).
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <deque>

#include "RouteTable.h"
#include "ServerLimits.h"
#include "ServerModules.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The script also writes to tag_entries, which it does not create, so that table has to exist
// before it runs. The seed uses INSERT OR IGNORE, so a later start leaves an existing entry as it
// is. The primary key of tag_judgements holds the rule of one judgement per judge and entry. The
// entry index serves the time pages and the MAX(create_time) lookup in send.
const char* const kReviewSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tag_reviews(review_id TEXT PRIMARY KEY, entry_id TEXT NOT NULL, kind INTEGER NOT NULL,
  author TEXT NOT NULL, owner TEXT NOT NULL, content_kind INTEGER NOT NULL, is_anonymous INTEGER NOT NULL DEFAULT 0,
  fields TEXT NOT NULL DEFAULT '{}', create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tag_reviews_by_entry ON tag_reviews(entry_id, create_time);
CREATE INDEX IF NOT EXISTS tag_reviews_by_author ON tag_reviews(author, kind, create_time);
CREATE TABLE IF NOT EXISTS tag_judgements(entry_id TEXT NOT NULL, judge TEXT NOT NULL, status INTEGER NOT NULL,
  create_time INTEGER NOT NULL, PRIMARY KEY(entry_id, judge));
INSERT OR IGNORE INTO tag_entries VALUES('e-1003-7', '1003', 7, 't7-1', '', '', 0, 0, 0, 0, 1700000007000, 1700000007000);
)SQL";

// What differs between the kinds. The prefix goes before the dot of a route name, and the stem
// fills each %1 in route and field names. All kinds share the same handlers, which get their row
// as the argument k.
struct ReviewKind {
    int type;
    const char* prefix;
    const char* stem;
    int firstCode;  // "msg_type" of a text review; + 1 picture, + 2 voice, + 3 video
};
// Each kind takes four codes in a row from its firstCode: hobby has 65 to 68, interest starts at
// 69, need at 73. A new kind needs four codes that no other row covers. The array length is
// kTagKindCount, so a kind added there without a row here would leave an entry with null texts,
// which registration would then read.
const ReviewKind kReviewKinds[kTagKindCount] = {
    {kindValue(TagKind::Hobby), "api.hobbyHandler", "hobby", 65},
    {kindValue(TagKind::Need), "api.needHandler", "need", 73},
    {kindValue(TagKind::Adept), "api.interestHandler", "interest", 69},
    {kindValue(TagKind::TutorDemand), "api.tagTutorDemandHandler", "tag_tutor_demand", 81},
    {kindValue(TagKind::TutorSupply), "api.tagTutorSupplyHandler", "tag_tutor_supply", 85},
    {kindValue(TagKind::ZeltaProblem), "api.tagZvocProblemHandler", "tag_zvoc_problem", 93},
    {kindValue(TagKind::ZeltaAnswer), "api.tagZvocAnswerHandler", "tag_zvoc_answer", 97},
    {kindValue(TagKind::Industry), "api.tagIndustryHandler", "tag_industry", 105},
};

// These numbers are stored in content_kind and added to firstCode, so renumbering them would
// change the meaning of reviews already saved. A voice review of a need entry is 73 + 2 = 75.
enum ReviewContent { kContentText = 0, kContentPicture = 1, kContentVoice = 2, kContentVideo = 3 };

const char* const kReviewBannedText = "您当前处于ZeltaVoice禁言状态，请稍后再试";
constexpr qint64 kReviewMaxMedia = 1024LL * 1024;  // a review's picture or voice, decoded
// The review columns the queries read, in this order.
const QString kReviewColumns =
    QStringLiteral("review_id, entry_id, author, owner, content_kind, is_anonymous, fields, create_time");

// QString::arg replaces every occurrence of %1, so a pattern may name the stem twice:
// launch_%1_text_comment_by_user_%1_id becomes launch_hobby_text_comment_by_user_hobby_id.
QString reviewKey(const ReviewKind& k, const char* pattern) {
    return QString::fromLatin1(pattern).arg(QString::fromLatin1(k.stem));
}

// Field names for the route table, which holds them as C texts: made once, kept for the run.
const char* reviewInterned(const ReviewKind& k, const char* pattern) {
    // A deque leaves its elements in place when it grows at the end, so pointers returned earlier
    // stay valid. Nothing is removed from it, and each call adds a text, which suits use at
    // registration but not per request.
    static std::deque<QByteArray> keys;
    keys.push_back(reviewKey(k, pattern).toUtf8());
    return keys.back().constData();
}

QString reviewText(const QVariantMap& body, const char* key) { return body.value(QLatin1String(key)).toString(); }

// Whether the owner has ever sent the judge a one-to-one message.
// The Q&A kinds: problems and answers.
bool reviewIsQandA(int kind) {
    return kind == kindValue(TagKind::ZeltaProblem) || kind == kindValue(TagKind::ZeltaAnswer);
}

// The conversation key puts the smaller id first, so both people reach the same key: owner 1003
// and judge 1001 give o2o:1001:1003. The comparison is by text, not by number, and has to match
// the way the messages were keyed. Only rows sent by the owner count, so a judge cannot meet the
// condition by writing messages himself.
bool reviewOwnerWroteTo(ServerDb& db, const QString& owner, const QString& judge) {
    const QString conversation = owner < judge ? QStringLiteral("o2o:%1:%2").arg(owner, judge)
                                               : QStringLiteral("o2o:%1:%2").arg(judge, owner);
    return db.value(QStringLiteral("SELECT 1 FROM messages WHERE conversation = ? AND sender = ? LIMIT 1"),
                    {conversation, owner})
        .isValid();
}

}  // namespace

class ReviewModule : public ServerModule {
public:
    explicit ReviewModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables() {
        // On failure only the first setup error is kept: a text already in setupError is not
        // overwritten, since later failures often follow from the first.
        if (db.script(kReviewSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }

    Reply entryReviews(const ReviewKind& k, const QString& me, const QVariantMap& body);
    Reply userReviews(const ReviewKind& k, const QString& me, const QVariantMap& body);
    Reply selfAssessment(const ReviewKind& k, const QString& me, const QVariantMap& body);
    Reply send(const ReviewKind& k, ReviewContent content, const QString& me, const QVariantMap& body);
    Reply judge(const ReviewKind& k, const QString& me, const QVariantMap& body);

private:
    // The entry as the tag routes send it; empty when there is no such entry of the kind.
    QVariantMap entryOf(const ReviewKind& k, const QString& entryId);
    QString ownerOf(const ReviewKind& k, const QString& entryId);
    // One review as a list item; the author of an anonymous one is told only to the author.
    QVariantMap reviewItem(const ReviewKind& k, const QList<QVariant>& row, const QString& viewer);
    // Items until the next would pass the reply's byte bound.
    QVariantList boundedItems(const ReviewKind& k, const QList<QList<QVariant>>& rows, const QString& viewer,
                              const std::function<void(QVariantMap&, const QList<QVariant>&)>& extra = {});
};

// The kind is part of the lookup, so an entry id sent to another kind's route counts as unknown.
// The result is empty then, and the callers turn that into NoSuchTagEntry.
QString ReviewModule::ownerOf(const ReviewKind& k, const QString& entryId) {
    return db.value(QStringLiteral("SELECT uid FROM tag_entries WHERE entry_id = ? AND kind = ?"), {entryId, k.type})
        .toString();
}

// The owner is looked up first because userTagEntries lists by user and kind; the wanted entry is
// then picked out by its _id. The cost therefore grows with the number of entries the owner has of
// this kind.
QVariantMap ReviewModule::entryOf(const ReviewKind& k, const QString& entryId) {
    const QString owner = ownerOf(k, entryId);
    if (owner.isEmpty()) return {};
    for (const QVariant& e : userTagEntries(ctx, owner, k.type)) {
        const QVariantMap entry = e.toMap();
        if (entry.value(QStringLiteral("_id")).toString() == entryId) return entry;
    }
    return {};
}

// Columns are read by position in the order of kReviewColumns, so every query that feeds this must
// select those eight first. The stored fields form the base of the item, and the values inserted
// afterwards win over a stored field of the same name.
QVariantMap ReviewModule::reviewItem(const ReviewKind& k, const QList<QVariant>& r, const QString& viewer) {
    QVariantMap item = QJsonDocument::fromJson(r[6].toString().toUtf8()).toVariant().toMap();
    const QString author = r[2].toString();
    const bool anonymous = r[5].toInt() != 0;
    item.insert(QStringLiteral("_id"), r[0]);
    item.insert(QStringLiteral("msg_type"), k.firstCode + r[4].toInt());
    item.insert(QStringLiteral("is_anonymous"), anonymous);
    item.insert(QStringLiteral("create_time"), r[7].toLongLong());
    QVariantMap who;
    // An anonymous author still sees himself in his own review. Other viewers get the same four
    // keys with empty texts, so the item keeps its shape and tells nothing of the author.
    if (!anonymous || author == viewer) {
        const QVariantMap p = ctx.person(author);
        for (const char* key : {"uid", "avatar_url", "thumbnail_avatar_url", "nickname"})
            who.insert(QLatin1String(key), p.value(QLatin1String(key)));
    } else {
        who = {{QStringLiteral("uid"), QString()},
               {QStringLiteral("avatar_url"), QString()},
               {QStringLiteral("thumbnail_avatar_url"), QString()},
               {QStringLiteral("nickname"), QString()}};
    }
    item.insert(QStringLiteral("my_user_info"), who);
    return item;
}

// The extra callback runs before the item is measured, so whatever it adds counts towards the
// bound. The sum covers the items alone, not the map the caller puts around them.
QVariantList ReviewModule::boundedItems(const ReviewKind& k, const QList<QList<QVariant>>& rows, const QString& viewer,
                                        const std::function<void(QVariantMap&, const QList<QVariant>&)>& extra) {
    QVariantList out;
    qint64 bytes = 0;
    for (const auto& r : rows) {
        QVariantMap item = reviewItem(k, r, viewer);
        if (extra) extra(item, r);
        const qint64 size = FrameCodec::toJson(item).size();
        // The first item is taken even if it alone passes the bound; otherwise a page could come
        // back empty and the reader would never get beyond that review. Stopping here, rather than
        // skipping the large item, leaves no gap in the page, so the next request can go on from
        // the last item received.
        if (!out.isEmpty() && bytes + size > ServerLimits::kListReplyMaxBytes) break;
        bytes += size;
        out << item;
    }
    return out;
}

// The reply is the entry itself with a page of reviews and the owner's details added. For the next
// page the app sends the create_time of the last review it got: after a page ending at 5000,
// newest first asks for times below 5000.
Reply ReviewModule::entryReviews(const ReviewKind& k, const QString& me, const QVariantMap& body) {
    const QString entryId = body.value(reviewKey(k, "user_%1_id")).toString();
    QVariantMap data = entryOf(k, entryId);
    if (data.isEmpty()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    const qint64 from = body.value(QStringLiteral("timestamp")).toLongLong();
    // Any value other than timeasc, a missing one included, gives the newest first.
    const bool newestFirst = reviewText(body, "sort_type") != QStringLiteral("timeasc");
    // Newest first: the page before the time (the newest page at 0); oldest first: after it.
    const QString where = newestFirst ? QStringLiteral("(? <= 0 OR create_time < ?)") : QStringLiteral("create_time > ?");
    const QString order = newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC");
    // The bound values must follow the question marks in the query. Newest first has the time
    // twice, for the test against 0 and for the comparison; oldest first has it once.
    QList<QVariant> params{entryId, from};
    if (newestFirst) params << from;
    params << ServerLimits::kReviewsPerPage;
    // Only the fixed texts above are placed into the SQL; everything from the request is bound.
    // The review id as second sort key keeps the order the same from one query to the next should
    // two times be equal.
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM tag_reviews WHERE entry_id = ? AND %2 "
                                             "ORDER BY create_time %3, review_id %3 LIMIT ?")
                                  .arg(kReviewColumns, where, order),
                              params);
    data.insert(reviewKey(k, "user_%1_comment"), boundedItems(k, rows, me));
    const QVariantMap owner = ctx.person(ownerOf(k, entryId));
    QVariantMap info;
    for (const char* key : {"uid", "avatar_url", "thumbnail_avatar_url", "nickname"})
        info.insert(QLatin1String(key), owner.value(QLatin1String(key)));
    data.insert(QStringLiteral("user_info"), info);
    return ok(data);
}

Reply ReviewModule::userReviews(const ReviewKind& k, const QString& me, const QVariantMap& body) {
    if (reviewText(body, "opt_uid") != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // A negative skip counts as 0. The list goes by offset and not by time, so the app adds up the
    // items it received, which may be fewer than a full page when the byte bound cut it short.
    const qint64 skip = std::max<qint64>(0, body.value(QStringLiteral("skip")).toLongLong());
    QString industry;
    // The industry narrows the list for the industry kind alone; the other kinds leave it unset
    // even if the request carries one.
    if (k.type == kindValue(TagKind::Industry) && body.contains(QStringLiteral("industry_id")))
        industry = body.value(QStringLiteral("industry_id")).toString();
    // The first eight columns repeat kReviewColumns in its order, because reviewItem reads them by
    // position; industry_id comes after them as r[8]. The join leaves out reviews whose entry no
    // longer exists, and the owner test leaves out what the user wrote on his own entries. Without
    // an industry the first half of the last test lets every row through, which is why the value
    // is bound twice.
    const auto rows = db.rows(QStringLiteral("SELECT r.review_id, r.entry_id, r.author, r.owner, r.content_kind, "
                                             "r.is_anonymous, r.fields, r.create_time, e.industry_id "
                                             "FROM tag_reviews r JOIN tag_entries e ON e.entry_id = r.entry_id "
                                             "WHERE r.author = ? AND r.kind = ? AND r.owner <> ? AND "
                                             "(? = '' OR e.industry_id = ?) "
                                             "ORDER BY r.create_time DESC, r.review_id DESC LIMIT ? OFFSET ?"),
                              {me, k.type, me, industry, industry, ServerLimits::kReviewsPerPage, skip});
    // Entries already built for this page, by id. Ten reviews of one entry need the entry and its
    // owner looked up only once.
    QHash<QString, QVariantMap> entries;
    const QString relationKey = reviewKey(k, "user_%1_relation");
    const QVariantList items = boundedItems(k, rows, me, [&](QVariantMap& item, const QList<QVariant>& r) {
        item.remove(QStringLiteral("my_user_info"));  // the author sits at the top level
        const QString entryId = r[1].toString();
        if (!entries.contains(entryId)) {
            QVariantMap entry = entryOf(k, entryId);
            const QVariantMap owner = ctx.person(r[3].toString());
            QVariantMap info;
            for (const char* key : {"uid", "avatar_url", "thumbnail_avatar_url", "nickname"})
                info.insert(QLatin1String(key), owner.value(QLatin1String(key)));
            entry.insert(QStringLiteral("user_info"), info);
            entries.insert(entryId, entry);
        }
        item.insert(relationKey, entries.value(entryId));
        if (k.type == kindValue(TagKind::Industry)) item.insert(QStringLiteral("industry_id"), r[8].toString());
    });
    QVariantMap data;
    const QVariantMap author = ctx.person(me);
    for (const char* key : {"uid", "avatar_url", "thumbnail_avatar_url", "nickname"})
        data.insert(QLatin1String(key), author.value(QLatin1String(key)));
    data.insert(reviewKey(k, "%1_comments"), items);
    return ok(data);
}

Reply ReviewModule::selfAssessment(const ReviewKind& k, const QString& me, const QVariantMap& body) {
    const QString entryId = body.value(reviewKey(k, "user_%1_id")).toString();
    const QString owner = ownerOf(k, entryId);
    if (owner.isEmpty()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    // An unknown entry is refused before this test, so the two cases give different codes:
    // NoSuchTagEntry for a wrong id, NoRight for somebody else's entry.
    if (owner != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // The entry id is enough here, since ownerOf has already matched it against the kind and the
    // user against the owner.
    if (!db.exec(QStringLiteral("UPDATE tag_entries SET self_assessment = ?, modefy_time = ? WHERE entry_id = ?"),
                 {reviewText(body, "self_assessment"), nowMs(), entryId}))
        return error(ReplyCode::ServerFault, QStringLiteral("修改失败"));
    return ok(entryOf(k, entryId));
}

// Every check on the entry, the user and the content comes before the transaction, so a refused
// review leaves no row and no raised count. The content decides which fields are kept; they are
// stored as one JSON text, which reviewItem later unpacks into the list item.
Reply ReviewModule::send(const ReviewKind& k, ReviewContent content, const QString& me, const QVariantMap& body) {
    const QString entryId = body.value(reviewKey(k, "user_%1_id")).toString();
    const auto rows = db.rows(QStringLiteral("SELECT uid, is_forbid_comment FROM tag_entries WHERE entry_id = ? AND kind = ?"),
                              {entryId, k.type});
    if (rows.isEmpty()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    const QString owner = rows.first()[0].toString();
    if (rows.first()[1].toInt() != 0) return error(ReplyCode::ReviewsClosed, QStringLiteral("该标签已经关闭评论"));
    // A user banned from the Q&A service neither reviews nor judges its entries.
    if (reviewIsQandA(k.type) && ctx.options.zvocBanned.contains(me))
        return error(ReplyCode::NoRight, QString::fromUtf8(kReviewBannedText));
    // The value is compared as a double, so 0.5 is refused instead of being cut down to 0. A
    // missing field reads as 0, a review under the author's name.
    const auto anonymous = body.value(QStringLiteral("is_anonymous")).toDouble();
    if (anonymous != 0 && anonymous != 1) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QString payload = reviewText(body, "msg_content");
    QVariantMap fields;
    switch (content) {
    case kContentText:
        if (payload.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("内容不能为空"));
        fields.insert(QStringLiteral("text_content"), payload);
        break;
    case kContentVideo: {
        // Only a web address is kept: the readers open it outside the app.
        const QString link = payload.trimmed();
        const QString lower = link.toLower();
        if (!lower.startsWith(QStringLiteral("http://")) && !lower.startsWith(QStringLiteral("https://")))
            return error(ReplyCode::BadRequest, QStringLiteral("视频地址不正确"));
        fields.insert(QStringLiteral("video_url"), link);
        break;
    }
    case kContentPicture:
    case kContentVoice: {
        // Bounds the size before anything is decoded: four Base64 characters stand for three
        // bytes. A file of exactly 1048576 bytes takes 1398104 characters, padding included, which
        // counts here as 1048578 bytes; the extra 3 lets it through.
        if (qint64(payload.size()) / 4 * 3 > kReviewMaxMedia + 3) return error(ReplyCode::BadRequest, QStringLiteral("文件过大"));
        QString thumb, failure;
        const QString url = storeMediaFile(ctx.options.dataDir, ctx.httpBase(),
                                           content == kContentPicture ? StoredMedia::Picture : StoredMedia::Voice,
                                           {{QStringLiteral("content"), payload},
                                            {QStringLiteral("name"), reviewText(body, "file_name")}},
                                           &thumb, &failure);
        // An empty address means the file was not stored; the reason set by storeMediaFile goes to
        // the user as it is.
        if (url.isEmpty()) return error(ReplyCode::BadRequest, failure);
        if (content == kContentPicture) {
            fields.insert(QStringLiteral("original_img_url"), url);
            fields.insert(QStringLiteral("breviary_img_url"), thumb);
        } else {
            fields.insert(QStringLiteral("voice_url"), url);
            // The length comes from the app and is not measured from the recording. A missing one
            // becomes 0, and 5000 is kept as 3600.
            fields.insert(QStringLiteral("audio_length"),
                          std::clamp(body.value(QStringLiteral("audio_length")).toDouble(), 0.0, 3600.0));
        }
        break;
    }
    }
    // A text review carries no description, so these two fields are stored only for pictures,
    // voice and video links.
    if (content != kContentText) {
        fields.insert(QStringLiteral("description_content"), reviewText(body, "description_content"));
        fields.insert(QStringLiteral("description_color"), reviewText(body, "description_color"));
    }
    // Pages are keyed by time alone: no two reviews of an entry share a millisecond.
    const qint64 last =
        db.value(QStringLiteral("SELECT MAX(create_time) FROM tag_reviews WHERE entry_id = ?"), {entryId}).toLongLong();
    // The page queries compare with a strict < or >, so a second review at the same time would be
    // lost when a page ends between the two. With the last review at 5000 and the clock at 5000,
    // or set back to 4990, the new one gets 5001. An entry's first review finds no maximum, reads
    // 0 and takes the clock's time.
    const qint64 time = std::max(nowMs(), last + 1);
    const QString id = QStringLiteral("rv-") + ServerCrypto::randomHex(8);
    const QString json = QString::fromUtf8(QJsonDocument::fromVariant(fields).toJson(QJsonDocument::Compact));
    // The review and the raised comments_count belong to one transaction, so the count cannot
    // drift from the rows. After the first failure the remaining steps are skipped and the commit
    // is not tried.
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    // The values go in by position and must follow the column order of tag_reviews in
    // kReviewSchema.
    good = good && db.exec(QStringLiteral("INSERT INTO tag_reviews VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {id, entryId, k.type, me, owner, int(content), int(anonymous), json, time});
    good = good && db.exec(QStringLiteral("UPDATE tag_entries SET comments_count = comments_count + 1 WHERE entry_id = ?"),
                           {entryId});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("发起评论失败"));
    // The reply has the shape of a list item, so the app can show the new review without loading
    // the page again. The author's details are filled in even for an anonymous review, as this
    // reply goes to the author alone.
    QVariantMap data = fields;
    const QVariantMap author = ctx.person(me);
    QVariantMap who;
    for (const char* key : {"uid", "avatar_url", "thumbnail_avatar_url", "nickname"})
        who.insert(QLatin1String(key), author.value(QLatin1String(key)));
    data.insert(QStringLiteral("_id"), id);
    data.insert(QStringLiteral("my_user_info"), who);
    data.insert(QStringLiteral("create_time"), time);
    data.insert(QStringLiteral("is_anonymous"), anonymous != 0);
    data.insert(QStringLiteral("msg_type"), k.firstCode + int(content));
    // Read after the commit, so the entry sent back can show the count with this review in it.
    const QVariantMap entry = entryOf(k, entryId);
    data.insert(reviewKey(k, "user_%1_relation"), entry);
    if (k.type == kindValue(TagKind::Industry)) data.insert(QStringLiteral("industry_id"), entry.value(QStringLiteral("industry_id")));
    return ok(data);
}

// Records a like or a dislike. The checks run from the general to the personal: the entry, the
// status, the ban, the judge's relation to the owner, and last whether he has judged before. When
// several apply, the first one decides the code the app sees.
Reply ReviewModule::judge(const ReviewKind& k, const QString& me, const QVariantMap& body) {
    const QString entryId = body.value(reviewKey(k, "user_%1_id")).toString();
    const QString owner = ownerOf(k, entryId);
    if (owner.isEmpty()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    const double status = body.value(QStringLiteral("status")).toDouble();
    // 1 is a like and 2 a dislike. The test on the double refuses 1.5, and a missing status reads
    // as 0 and is refused too.
    if (status != 1 && status != 2) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    if (reviewIsQandA(k.type) && ctx.options.zvocBanned.contains(me))
        return error(ReplyCode::NoRight, QString::fromUtf8(kReviewBannedText));
    // Nobody likes his own Q&A entry; the other kinds' owners may.
    if (reviewIsQandA(k.type) && status == 1 && owner == me)
        return error(ReplyCode::NoRight, QStringLiteral("不能给自己点赞"));
    // A Q&A answer or an industry entry is judged only by those its owner has answered.
    if ((k.type == kindValue(TagKind::ZeltaAnswer) || k.type == kindValue(TagKind::Industry)) && !reviewOwnerWroteTo(db, owner, me))
        return error(ReplyCode::ReviewerNotTalkedTo, QStringLiteral("对方近期没有和您交流过，不能点赞"));
    // Looking first gives the app the proper code; without this the primary key would make the
    // insert fail and the user would see a server fault. The stored status is not compared, so a
    // like cannot be turned into a dislike later.
    if (db.value(QStringLiteral("SELECT 1 FROM tag_judgements WHERE entry_id = ? AND judge = ?"), {entryId, me}).isValid())
        return error(ReplyCode::ReviewJudgedAlready, QString());
    const bool like = status == 1;
    // The judgement and its counter are written together. Were the row saved alone, the judge
    // could not try again and his like would be missing from the count for good.
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    good = good && db.exec(QStringLiteral("INSERT INTO tag_judgements VALUES(?, ?, ?, ?)"),
                           {entryId, me, int(status), nowMs()});
    good = good && db.exec(like ? QStringLiteral("UPDATE tag_entries SET eulogize_count = eulogize_count + 1 WHERE entry_id = ?")
                                : QStringLiteral("UPDATE tag_entries SET trample_count = trample_count + 1 WHERE entry_id = ?"),
                           {entryId});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    return ok(entryOf(k, entryId));
}

// If the tables cannot be made, no review route is registered and setupError holds a reason. The
// module has no other owner than the handlers, whose shared pointers keep it alive.
void registerReviewRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<ReviewModule>(context);
    if (!m->ensureTables()) return;
    const qint64 id = ServerLimits::kMaxTagId;
    const FieldRule colour{"description_color", FieldType::Scalar, ServerLimits::kColourCode};
    const FieldRule description{"description_content", FieldType::TextOrNull, ServerLimits::kReviewText};
    const FieldRule fileName{"file_name", FieldType::Text, ServerLimits::kFileName};
    const FieldRule anonymous{"is_anonymous", FieldType::Number};
    const FieldRule owner{"opt_uid", FieldType::Text, ServerLimits::kId};
    const FieldRule industry{"industry_id", FieldType::Scalar, id};
    // Every kind gets the same eight routes: two lists, the self-assessment, the judgement and
    // four ways to send a review. Each route is given its handler and then its field rules under
    // the same name.
    for (const ReviewKind& k : kReviewKinds) {
        const QString prefix = QString::fromLatin1(k.prefix) + QLatin1Char('.');
        // For hobby, the list pattern below gives api.hobbyHandler.get_comments_by_user_hobby_id.
        const auto route = [&](const char* pattern) { return prefix + reviewKey(k, pattern); };
        // The id field is named after the kind, so its name is built at run time and has to be
        // interned; a plain temporary would be gone when the rule is read later.
        const FieldRule entry{reviewInterned(k, "user_%1_id"), FieldType::Text, id};

        const QString list = route("get_comments_by_user_%1_id");
        // The handlers hold k by value, so they do not depend on the loop's reference.
        table.link(list, [m, k](const LinkCall& c) { return m->entryReviews(k, c.me, c.body); });
        table.fields(list, {entry, {"timestamp", FieldType::Number}, {"sort_type", FieldType::Text, 16}, industry});
        const QString mine = route("get_%1_comments_by_uid");
        table.link(mine, [m, k](const LinkCall& c) { return m->userReviews(k, c.me, c.body); });
        table.fields(mine, {owner, {"skip", FieldType::Number}, industry});
        const QString assess = route("modify_self_assessment_by_user_%1_id");
        table.link(assess, [m, k](const LinkCall& c) { return m->selfAssessment(k, c.me, c.body); });
        table.fields(assess, {entry, {"self_assessment", FieldType::Text, ServerLimits::kSelfAssessment}, industry});
        // The route is matched by this exact text, so changing its spelling would cut off the apps
        // that call it.
        const QString judge = route("juadge_user_%1_self_assessment");
        table.link(judge, [m, k](const LinkCall& c) { return m->judge(k, c.me, c.body); });
        table.fields(judge, {owner, entry, {"status", FieldType::Number}, {"last_msg_time", FieldType::Number}, industry});

        // The bound is for msg_content, which carries something different in each case: the text
        // itself, a link, or a whole file in Base64. Files may therefore fill a frame here, and
        // send then applies its own limit on the decoded size.
        const struct {
            const char* pattern;
            ReviewContent content;
            qint64 bound;
        } sends[] = {
            {"launch_%1_text_comment_by_user_%1_id", kContentText, ServerLimits::kReviewText},
            {"launch_%1_pic_comment_by_user_%1_id", kContentPicture, ServerLimits::kMaxFrame},
            {"launch_%1_voice_comment_by_user_%1_id", kContentVoice, ServerLimits::kMaxFrame},
            {"launch_%1_video_comment_by_user_%1_id", kContentVideo, ServerLimits::kAddress},
        };
        for (const auto& s : sends) {
            const QString name = route(s.pattern);
            const ReviewContent content = s.content;
            table.link(name, [m, k, content](const LinkCall& c) { return m->send(k, content, c.me, c.body); });
            // All four share one list of rules. A field that does not belong to the content, such
            // as audio_length with a picture, is checked for its type but then ignored by send.
            table.fields(name, {owner, entry, anonymous, {"msg_content", FieldType::Text, s.bound}, description, colour,
                                fileName, {"audio_length", FieldType::Number}, industry});
        }
    }
}

}  // namespace pserver
