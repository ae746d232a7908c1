// Tags of the eight kinds: the tags themselves (certified names among them), each user's
// entries with their self-assessment, counts, review switch and industry, and each user's tag
// settings; volunteers; and the application list with the Q&A service's sub-applications.
// Every kind's routes are one family built from its route prefix and stem. Demo users carry a
// few tags: 1002 the hobbies 篮球 and 摄影, 1003 the need 英语 and the tutor demand 英语, 1004
// the adept 英语 and the tutor supply 英语 (so the tutor map finds both), and 1002 tags in two
// industries; 1005 is an expert of the Q&A service (creation type 12) with the
// answer tags 法律咨询 and 医疗咨询.
//
// The people search of each kind (by names and by ids) lists users of the asked city who carry
// tags of the kind, never the asker nor anyone who hides that kind from searches, volunteers
// only when asked, leaving out the given uids, at most the count asked (and the reply's
// bound), in an order seeded by --tag-search-seed. The Q&A service's entrance hands out the
// address of a page this server serves; its ban check answers from --zvoc-banned.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <deque>

#include "RouteTable.h"
#include "ServerModules.h"

namespace pserver {

namespace {

// ensureTables() runs this whole script at each start, so its statements can be repeated: tables
// and indexes are made when absent, and demo rows go in under OR IGNORE, leaving a row with the
// same key untouched. tag_names_once allows a name once within a kind and industry, and
// tag_entries_once lets a user carry a tag once; add() looks up both before it inserts. Entries of
// kind 8 repeat the industry of their tag: e-1002-4 and t8-3 are both in industry 2.
const char* const kTagSchema = R"SQL(
CREATE TABLE IF NOT EXISTS tag_names(tag_id TEXT PRIMARY KEY, kind INTEGER NOT NULL, name TEXT NOT NULL,
  industry_id TEXT NOT NULL DEFAULT '', certified INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS tag_names_once ON tag_names(kind, industry_id, name);
CREATE TABLE IF NOT EXISTS tag_entries(entry_id TEXT PRIMARY KEY, uid TEXT NOT NULL, kind INTEGER NOT NULL,
  tag_id TEXT NOT NULL, industry_id TEXT NOT NULL DEFAULT '', self_assessment TEXT NOT NULL DEFAULT '',
  eulogize_count INTEGER NOT NULL DEFAULT 0, trample_count INTEGER NOT NULL DEFAULT 0,
  comments_count INTEGER NOT NULL DEFAULT 0, is_forbid_comment INTEGER NOT NULL DEFAULT 0,
  create_time INTEGER NOT NULL, modefy_time INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS tag_entries_once ON tag_entries(uid, kind, tag_id);
CREATE INDEX IF NOT EXISTS tag_entries_by_owner ON tag_entries(uid, kind, industry_id);
CREATE TABLE IF NOT EXISTS tag_settings(uid TEXT PRIMARY KEY, settings TEXT NOT NULL DEFAULT '{}',
  create_time INTEGER NOT NULL, modify_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS volunteers(uid TEXT PRIMARY KEY);
INSERT OR IGNORE INTO tag_names VALUES('t1-1', 1, '篮球', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t1-2', 1, '摄影', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t1-3', 1, '足球', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t1-4', 1, '羽毛球', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t1-5', 1, '读书', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t2-1', 2, '英语', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t2-2', 2, '钢琴', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t3-1', 3, '英语', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t3-2', 3, '钢琴', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t4-1', 4, '数学', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t4-2', 4, '英语', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t5-1', 5, '数学', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t5-2', 5, '英语', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t6-1', 6, '法律咨询', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t6-2', 6, '医疗咨询', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t7-1', 7, '法律咨询', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t7-2', 7, '医疗咨询', '', 1);
INSERT OR IGNORE INTO tag_names VALUES('t8-1', 8, '合同审查', '1', 1);
INSERT OR IGNORE INTO tag_names VALUES('t8-2', 8, '劳动仲裁', '1', 1);
INSERT OR IGNORE INTO tag_names VALUES('t8-3', 8, '家庭医生', '2', 1);
INSERT OR IGNORE INTO tag_entries VALUES('e-1002-1', '1002', 1, 't1-1', '', '', 0, 0, 0, 0, 1700000000000, 1700000000000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1002-2', '1002', 1, 't1-2', '', '', 0, 0, 0, 0, 1700000001000, 1700000001000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1003-1', '1003', 2, 't2-1', '', '', 0, 0, 0, 0, 1700000002000, 1700000002000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1004-1', '1004', 3, 't3-1', '', '', 0, 0, 0, 0, 1700000003000, 1700000003000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1003-2', '1003', 4, 't4-2', '', '', 0, 0, 0, 0, 1700000002500, 1700000002500);
INSERT OR IGNORE INTO tag_entries VALUES('e-1004-2', '1004', 5, 't5-2', '', '', 0, 0, 0, 0, 1700000003500, 1700000003500);
INSERT OR IGNORE INTO tag_entries VALUES('e-1002-3', '1002', 8, 't8-1', '1', '', 0, 0, 0, 0, 1700000004000, 1700000004000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1002-4', '1002', 8, 't8-3', '2', '', 0, 0, 0, 0, 1700000005000, 1700000005000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1002-5', '1002', 8, 't8-2', '1', '', 0, 0, 0, 0, 1700000006000, 1700000006000);
CREATE TABLE IF NOT EXISTS zvoc_users(uid TEXT PRIMARY KEY, create_type INTEGER NOT NULL, create_time INTEGER NOT NULL);
INSERT OR IGNORE INTO zvoc_users VALUES('1005', 12, 1700000000000);
INSERT OR IGNORE INTO zvoc_users VALUES('1003', 12, 1700000000000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1005-1', '1005', 7, 't7-1', '', '', 0, 0, 0, 0, 1700000007000, 1700000007000);
INSERT OR IGNORE INTO tag_entries VALUES('e-1005-2', '1005', 7, 't7-2', '', '', 0, 0, 0, 0, 1700000008000, 1700000008000);
)SQL";

// One tag kind: its number as stored in the kind columns, the front of its route names, and the
// stem put in for %1 in route names and JSON keys. The need row gives
// api.needHandler.add_need_by_uid with the body key need_name.
struct KindRow {
    int type;
    const char* prefix;
    const char* stem;
};
// entriesOf() and modifySettings() find a row with kKinds[kind - 1], so the rows must stay in the
// order of their numbers, starting at 1, with none left out.
const KindRow kKinds[kTagKindCount] = {
    {kindValue(TagKind::Hobby), "api.hobbyHandler", "hobby"},
    {kindValue(TagKind::Need), "api.needHandler", "need"},
    {kindValue(TagKind::Adept), "api.interestHandler", "interest"},
    {kindValue(TagKind::TutorDemand), "api.tagTutorDemandHandler", "tag_tutor_demand"},
    {kindValue(TagKind::TutorSupply), "api.tagTutorSupplyHandler", "tag_tutor_supply"},
    {kindValue(TagKind::ZeltaProblem), "api.tagZvocProblemHandler", "tag_zvoc_problem"},
    {kindValue(TagKind::ZeltaAnswer), "api.tagZvocAnswerHandler", "tag_zvoc_answer"},
    {kindValue(TagKind::Industry), "api.tagIndustryHandler", "tag_industry"},
};
// The kind whose tags are divided by industry. Its requests can name an industry, its entries
// carry an industry record, and its search switch is a map by industry instead of one flag.
constexpr int kIndustryKind = kindValue(TagKind::Industry);
// Changes to entries of this kind are told to related users through pushHobbyChange(); for the
// other kinds just the asker gets an answer.
constexpr int kHobbyKind = kindValue(TagKind::Hobby);

const QString kHobbyRelationNotice = QStringLiteral("notify_user_hobby_relation");
const QString kIndustryKey = QStringLiteral("industry_id");

// The switches a settings change may carry.
const char* const kSwitchKeys[] = {
    "user_hobby_donot_disturb",            "user_need_donot_disturb",
    "user_interest_donot_disturb",         "user_tag_tutor_demand_donot_disturb",
    "user_tag_tutor_supply_donot_disturb", "user_tag_zvoc_problem_donot_disturb",
    "user_tag_zvoc_answer_donot_disturb",  "is_only_show_volunteer",
};


// A kind's key for the field rules, which hold names as C texts: made once and kept for the run.
const char* internedKey(const QString& stem, const char* pattern) {
    // Each call adds a text that stays for the run, even when the same key was made before, so
    // this belongs in route registration and not in the handling of a request. The list has no
    // lock either.
    static std::deque<QByteArray> keys;  // a deque never moves what it holds
    keys.push_back(QString::fromLatin1(pattern).arg(stem).toUtf8());
    return keys.back().constData();
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// A flag sent as 0/1 (or true/false); nothing for anything else.
std::optional<int> flagOf(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    // JSON numbers can arrive as different types, so 1 and 1.0 both give 1. A 2, a 0.5 or the text
    // "1" gives nothing, and so does a missing key, which callers treat as a bad request unless
    // they supply a default.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) {
        const double x = v.toDouble();
        if (x == 0 || x == 1) return int(x);
    }
    return std::nullopt;
}

}  // namespace

// Answers the tag requests. The data lives in the database and is read anew for each request; the
// module itself adds just the search seed. A handler returns either ok() with data or error() with
// a code, and the checks of a request come before its first write.
class TagModule : public ServerModule {
public:
    explicit TagModule(ServerContext& context) : ServerModule(context) {}

    bool ensureTables() {
        // The first setup error is kept, so a later failure does not cover the one that came
        // before it. A false result makes registerTagRoutes() stop before it links a route.
        if (db.script(kTagSchema)) return true;
        if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
        return false;
    }

    Reply list(const KindRow& k, const QVariantMap& body);
    Reply recommend(const KindRow& k, const QString& me, const QVariantMap& body);
    Reply add(const KindRow& k, const QString& me, const QVariantMap& body);
    Reply remove(const KindRow& k, const QString& me, const QVariantMap& body);
    Reply modifyRelation(const KindRow& k, const QString& me, const QVariantMap& body);
    Reply namesByAuth(const KindRow& k, const QVariantMap& body);
    Reply modifySettings(const QString& me, const QVariantMap& body);
    Reply volunteer(const QString& me, const QVariantMap& body, bool join);
    Reply searchUsers(const KindRow& k, const QString& me, const QVariantMap& body, bool byIds);
    Reply zeltaEntrance(const QString& me);
    Reply neverSignedIn(const QString& me, const QVariantMap& body);
    QVariantMap zeltaCreateInfo(const QString& uid);
    // Mixed into the hash that orders the users found by searchUsers(). registerTagRoutes() sets
    // it once, so the same users keep the same order for the whole run.
    quint32 searchSeed = 0;

    QVariantMap settingsOf(const QString& uid);
    QVariantList entriesOf(const QString& uid, int kind);

private:
    static QString key(const KindRow& k, const char* pattern) {
        // The pattern user_%1_id with the stem need gives user_need_id. Request keys and reply
        // keys are both made this way.
        return QString::fromLatin1(pattern).arg(QString::fromLatin1(k.stem));
    }
    QVariantMap entryObject(const KindRow& k, const QString& entryId);
    // The industry of a kind-8 request: a known industry's id as text; empty for the others.
    std::optional<QString> industryOf(const KindRow& k, const QVariantMap& body, Reply* refusal);
    void pushHobbyChange(const QString& owner, QVariantMap entry, bool deleted);
    QVariantMap industryRecord(const QString& industryId);
};

// Builds the JSON form of one entry, used in lists and in replies to changes. Values are taken by
// position, so r[0] to r[10] must follow the order of the SELECT columns. Entry e-1002-1 gives _id
// e-1002-1, hobby_id t1-1 and uid 1002, with a hobby_info holding _id t1-1 and the name 篮球. An id
// with no entry, or an entry whose tag has no name row, gives an empty map.
QVariantMap TagModule::entryObject(const KindRow& k, const QString& entryId) {
    const auto rows = db.rows(
        QStringLiteral("SELECT e.uid, e.tag_id, e.industry_id, e.self_assessment, e.eulogize_count, e.trample_count, "
                       "e.comments_count, e.is_forbid_comment, e.create_time, e.modefy_time, n.name "
                       "FROM tag_entries e JOIN tag_names n ON n.tag_id = e.tag_id WHERE e.entry_id = ?"),
        {entryId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    QVariantMap info{{QStringLiteral("_id"), r[1]}, {key(k, "%1_name"), r[10]}};
    QVariantMap entry{{QStringLiteral("_id"), entryId},
                      {key(k, "%1_id"), r[1]},
                      {QStringLiteral("uid"), r[0]},
                      {QStringLiteral("self_assessment"), r[3]},
                      {QStringLiteral("eulogize_count"), r[4]},
                      {QStringLiteral("trample_count"), r[5]},
                      {QStringLiteral("comments_count"), r[6]},
                      {QStringLiteral("is_forbid_comment"), r[7]},
                      {QStringLiteral("create_time"), r[8]},
                      {QStringLiteral("modefy_time"), r[9]}};
    if (k.type == kIndustryKind) {
        info.insert(kIndustryKey, r[2]);
        info.insert(QStringLiteral("industry_info"), industryRecord(r[2].toString()));
        entry.insert(kIndustryKey, r[2]);
    }
    // Goes in last because the map takes a copy: an industry added to info after this line would
    // be missing from the reply.
    entry.insert(key(k, "%1_info"), info);
    return entry;
}

// The entries of one kind across industries, oldest first, with entry_id settling equal times. For
// 1002 and kind 8 the demo rows give e-1002-3, e-1002-4 and e-1002-5, from industries 1 and 2,
// where list() would give those of one industry. The kind must be 1 to 8, since it is the index
// into kKinds; userTagEntries() tests it before calling.
QVariantList TagModule::entriesOf(const QString& uid, int kind) {
    const KindRow& k = kKinds[kind - 1];
    QVariantList out;
    for (const auto& r : db.rows(QStringLiteral("SELECT entry_id FROM tag_entries WHERE uid = ? AND kind = ? "
                                                "ORDER BY create_time, entry_id"),
                                 {uid, kind}))
        out << entryObject(k, r[0].toString());
    return out;
}

// Layers three sources, later ones winning: the defaults, the user's stored JSON, then the two
// time columns. A user who has changed nothing still gets a full set of defaults, without
// create_time and modify_time, and a switch newly added to kSwitchKeys reads as 0 for users stored
// earlier. Stored text that is not a JSON object counts as nothing stored.
QVariantMap TagModule::settingsOf(const QString& uid) {
    QVariantMap settings{{QStringLiteral("my_hobby_comments_count"), 0},
                         {QStringLiteral("my_interest_comments_count"), 0},
                         {QStringLiteral("my_need_comments_count"), 0},
                         {QStringLiteral("my_tag_tutor_demand_comments_count"), 0},
                         {QStringLiteral("my_tag_tutor_supply_comments_count"), 0},
                         {QStringLiteral("my_tag_zvoc_problem_comments_count"), 0},
                         {QStringLiteral("my_tag_zvoc_answer_comments_count"), 0},
                         {QStringLiteral("my_tag_industry_comments_count"), 0},
                         {QStringLiteral("user_tag_industry_donot_disturb"), QVariantMap()}};
    for (const char* key : kSwitchKeys) settings.insert(QString::fromLatin1(key), 0);
    const auto rows = db.rows(
        QStringLiteral("SELECT settings, create_time, modify_time FROM tag_settings WHERE uid = ?"), {uid});
    if (!rows.isEmpty()) {
        const QVariantMap stored = QJsonDocument::fromJson(rows.first()[0].toString().toUtf8()).toVariant().toMap();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) settings.insert(it.key(), it.value());
        settings.insert(QStringLiteral("create_time"), rows.first()[1]);
        settings.insert(QStringLiteral("modify_time"), rows.first()[2]);
    }
    return settings;
}

// On refusal the result has no value and *refusal holds the reply to send; on success *refusal is
// left alone. An empty text inside the result is a success for the seven other kinds, so callers
// test the optional and not the text.
std::optional<QString> TagModule::industryOf(const KindRow& k, const QVariantMap& body, Reply* refusal) {
    if (k.type != kIndustryKind) return QString();
    const QVariant v = body.value(kIndustryKey);
    QString id;
    if (isText(v)) {
        id = v.toString();
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
               v.typeId() == QMetaType::Double) {
        id = QString::number(v.toLongLong());  // an id sent as a number names the same industry
    }
    // A missing key, or one of another type such as a list, has left id empty and is refused here
    // together with unknown ids. The length is tested before the query, so an overlong text does
    // not reach the database.
    if (id.isEmpty() || id.size() > ServerLimits::kMaxTagId ||
        !db.value(QStringLiteral("SELECT 1 FROM industries WHERE industry_id = ?"), {id}).isValid()) {
        *refusal = error(ReplyCode::NoSuchIndustry, QStringLiteral("行业不存在"));
        return std::nullopt;
    }
    return id;
}

// The industry as nested in a tag's info. An id with no row gives an empty map, and the entry is
// still returned around it. The two has_ columns are turned into true or false for the app.
QVariantMap TagModule::industryRecord(const QString& industryId) {
    const auto rows = db.rows(QStringLiteral("SELECT name, logo, industry_detail, has_map, has_web, create_time "
                                             "FROM industries WHERE industry_id = ?"),
                              {industryId});
    if (rows.isEmpty()) return {};
    const auto& r = rows.first();
    return {{QStringLiteral("_id"), industryId},         {QStringLiteral("name"), r.value(0)},
            {QStringLiteral("logo"), r.value(1)},        {QStringLiteral("industry_detail"), r.value(2)},
            {QStringLiteral("has_map"), r.value(3).toInt() != 0},
            {QStringLiteral("has_web"), r.value(4).toInt() != 0},
            {QStringLiteral("create_time"), r.value(5)}};
}

// Lists what opt_uid carries, who may be someone other than the asker. A uid that nobody has is
// not refused: it gets an empty list and the default settings. The industry kind needs an industry
// in the request and returns the entries of that industry alone.
Reply TagModule::list(const KindRow& k, const QVariantMap& body) {
    const QVariant opt = body.value(QStringLiteral("opt_uid"));
    if (!isText(opt) || opt.toString().size() > ServerLimits::kMaxTagId)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QString uid = opt.toString();
    Reply refusal;
    const auto industry = industryOf(k, body, &refusal);
    if (!industry) return refusal;
    QVariantList entries;
    for (const auto& r : db.rows(QStringLiteral("SELECT entry_id FROM tag_entries WHERE uid = ? AND kind = ? AND "
                                                "industry_id = ? ORDER BY create_time, entry_id"),
                                 {uid, k.type, *industry}))
        entries << entryObject(k, r[0].toString());
    return ok(QVariantMap{{key(k, "user_%1_relation"), entries},
                          {QStringLiteral("user_tag_info"), settingsOf(uid)},
                          {QStringLiteral("uid"), uid}});
}

// Offers names of the kind that the asker does not carry yet, in random order. The app can pass
// ids it already has in order to get others. When 1002 asks for two hobbies and leaves out t1-3,
// the seeded names give t1-4 and t1-5, because t1-1 and t1-2 are already carried.
Reply TagModule::recommend(const KindRow& k, const QString& me, const QVariantMap& body) {
    const QVariant countValue = body.value(key(k, "%1_count"));
    const QVariant idsValue = body.value(key(k, "exists_%1_ids_already"), QVariantList());
    // The count must be present and must not be text, which canConvert alone would let through.
    // The list of ids may be missing, which is the same as sending an empty one.
    if (!countValue.canConvert<qint64>() || isText(countValue) || idsValue.typeId() != QMetaType::QVariantList)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QVariantList ids = idsValue.toList();
    if (ids.size() > ServerLimits::kMaxTagIdsPerRequest) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    QSet<QString> leftOut;
    for (const QVariant& id : ids) {
        if (!isText(id)) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        leftOut.insert(id.toString());
    }
    // The industry is optional here: without one, the kind's names of every industry.
    QString industry;
    if (k.type == kIndustryKind && body.contains(kIndustryKey)) {
        Reply refusal;
        const auto given = industryOf(k, body, &refusal);
        if (!given) return refusal;
        industry = *given;
    }
    // -1 asks for every name; anything else at most the reply's bound.
    const qint64 asked = countValue.toLongLong();
    const qint64 count = asked < 0 ? ServerLimits::kMaxTagNamesPerReply
                                   : std::min<qint64>(asked, ServerLimits::kMaxTagNamesPerReply);
    QVariantList out;
    // There is no LIMIT here because names in leftOut are dropped in the loop below; a limit in
    // SQL would count them and the reply could come up short. Names that users made themselves are
    // offered too, since certified is not asked. The industry is bound twice because each ? takes
    // its own value.
    const auto rows = db.rows(QStringLiteral("SELECT tag_id, name FROM tag_names WHERE kind = ? AND (? = '' OR "
                                             "industry_id = ?) AND tag_id NOT IN (SELECT tag_id FROM tag_entries "
                                             "WHERE uid = ? AND kind = ?) ORDER BY RANDOM()"),
                              {k.type, industry, industry, me, k.type});
    for (const auto& r : rows) {
        if (out.size() >= count) break;
        if (leftOut.contains(r[0].toString())) continue;
        out << QVariantMap{{QStringLiteral("_id"), r[0]}, {key(k, "%1_id"), r[0]}, {key(k, "%1_name"), r[1]}};
    }
    return ok(QVariantMap{{key(k, "random_%1_info_list"), out}});
}

// Tells the users related to the owner, but not the owner, who gets the entry in his own reply.
// The entry is taken by value so that is_delete goes into the notice and not into that reply.
// Callers push after the database write has succeeded, so a failed change is not announced.
void TagModule::pushHobbyChange(const QString& owner, QVariantMap entry, bool deleted) {
    if (deleted) entry.insert(QStringLiteral("is_delete"), 1);
    for (const QString& uid : ctx.relatedUids(owner)) {
        if (uid != owner) ctx.tellKept(uid, kHobbyRelationNotice, entry);
    }
}

// Puts a tag on the asker, making the tag first when its name is new to the kind and industry. The
// checks run in order: the name, the industry, the certified rule, an entry already held, the
// limit, and then the writes. If 1003 adds 篮球, t1-1 is reused and one row goes into tag_entries; a
// name nobody has used yet gets a row in tag_names first.
Reply TagModule::add(const KindRow& k, const QString& me, const QVariantMap& body) {
    const QVariant nameValue = body.value(key(k, "%1_name"));
    const QString name = isText(nameValue) ? nameValue.toString().trimmed() : QString();
    if (name.isEmpty() || name.size() > ServerLimits::kMaxTagName)
        return error(ReplyCode::BadRequest, QStringLiteral("标签名称不合法"));
    Reply refusal;
    const auto industry = industryOf(k, body, &refusal);
    if (!industry) return refusal;
    const auto known = db.rows(QStringLiteral("SELECT tag_id, certified FROM tag_names WHERE kind = ? AND "
                                              "industry_id = ? AND name = ?"),
                               {k.type, *industry, name});
    const bool zelta = k.type == kindValue(TagKind::ZeltaProblem) || k.type == kindValue(TagKind::ZeltaAnswer);
    // For these two kinds a name must already exist and be certified, whoever asks: 法律咨询 passes,
    // and a name of the user's own is refused.
    if (zelta && (known.isEmpty() || known.first()[1].toInt() == 0))
        return error(ReplyCode::NotZeltaManager, QStringLiteral("您不是ZeltaVoice管理员，不能添加自定义标签"));
    QString tagId = known.isEmpty() ? QString() : known.first()[0].toString();
    if (!tagId.isEmpty()) {
        // Asked before the limit, so adding a held tag again succeeds even for a user who is at
        // the limit, and it sends no second notice.
        const QVariant held = db.value(
            QStringLiteral("SELECT entry_id FROM tag_entries WHERE uid = ? AND kind = ? AND tag_id = ?"),
            {me, k.type, tagId});
        if (held.isValid()) return ok(entryObject(k, held.toString()));  // already carried: the same entry
    }
    // For the industry kind the limit counts per industry: with the demo rows 1002 has two tags in
    // industry 1 and one in industry 2, and the two counts do not add up.
    const qint64 carried = db.value(QStringLiteral("SELECT COUNT(*) FROM tag_entries WHERE uid = ? AND kind = ? AND "
                                                   "industry_id = ?"),
                                    {me, k.type, *industry})
                               .toLongLong();
    if (carried >= ServerLimits::kMaxTagsPerKind)
        return error(ReplyCode::TagLimitReached, QStringLiteral("您已添加的标签数量已达到上限"));
    // One reading of the clock serves the ids and both time columns, so a fresh entry has equal
    // create and modify times. If 1002 adds a hobby at 1700000009000, the entry is
    // e-1002-1-1700000009000, and a new tag would be t1-1700000009000.
    const qint64 now = nowMs();
    const QString entryId = QStringLiteral("e-%1-%2-%3").arg(me).arg(k.type).arg(now);
    // The new name and the entry that uses it are committed together. The variable good carries
    // the first failure onward: after one, the later statements are skipped and the commit is not
    // tried.
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    if (good && tagId.isEmpty()) {
        tagId = QStringLiteral("t%1-%2").arg(k.type).arg(now);
        // The final 0 marks the name as not certified, so namesByAuth() leaves it out while
        // recommend() may offer it to other users.
        good = db.exec(QStringLiteral("INSERT INTO tag_names VALUES(?, ?, ?, ?, 0)"), {tagId, k.type, name, *industry});
    }
    // The columns not named here take the defaults of the schema: an empty self-assessment, counts
    // of zero and is_forbid_comment 0.
    good = good && db.exec(QStringLiteral("INSERT INTO tag_entries(entry_id, uid, kind, tag_id, industry_id, "
                                          "create_time, modefy_time) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                           {entryId, me, k.type, tagId, *industry, now, now});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("添加失败"));
    const QVariantMap entry = entryObject(k, entryId);
    if (k.type == kHobbyKind) pushHobbyChange(me, entry, false);
    return ok(entry);
}

// Takes a tag off its owner. Just the entry goes: the name stays in tag_names and can be offered
// or added again. The kind is part of the lookup, so a need's entry id sent to the hobby route
// gets NoSuchTagEntry, while an entry of another user gets NoRight.
Reply TagModule::remove(const KindRow& k, const QString& me, const QVariantMap& body) {
    const QVariant idValue = body.value(key(k, "user_%1_id"));
    if (!isText(idValue) || idValue.toString().size() > ServerLimits::kMaxTagId)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QString entryId = idValue.toString();
    const QVariant owner = db.value(QStringLiteral("SELECT uid FROM tag_entries WHERE entry_id = ? AND kind = ?"),
                                    {entryId, k.type});
    if (!owner.isValid()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    if (owner.toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // Read before the DELETE, because entryObject() needs the row. The reply and the notice both
    // show the entry as it was.
    const QVariantMap entry = entryObject(k, entryId);
    if (!db.exec(QStringLiteral("DELETE FROM tag_entries WHERE entry_id = ?"), {entryId}))
        return error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
    if (k.type == kHobbyKind) pushHobbyChange(me, entry, true);
    return ok(entry);
}

// Sets is_forbid_comment on one of the asker's entries. The flag is required, so a request without
// it is refused before the entry is looked up. The kind and the owner are checked in the same way
// as in remove().
Reply TagModule::modifyRelation(const KindRow& k, const QString& me, const QVariantMap& body) {
    const QVariant idValue = body.value(key(k, "user_%1_id"));
    const auto forbid = flagOf(body.value(QStringLiteral("is_forbid_comment")));
    if (!isText(idValue) || idValue.toString().size() > ServerLimits::kMaxTagId || !forbid)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    const QString entryId = idValue.toString();
    const QVariant owner = db.value(QStringLiteral("SELECT uid FROM tag_entries WHERE entry_id = ? AND kind = ?"),
                                    {entryId, k.type});
    if (!owner.isValid()) return error(ReplyCode::NoSuchTagEntry, QStringLiteral("标签不存在"));
    if (owner.toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    if (!db.exec(QStringLiteral("UPDATE tag_entries SET is_forbid_comment = ?, modefy_time = ? WHERE entry_id = ?"),
                {*forbid, nowMs(), entryId}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    // Read after the UPDATE, so the reply and the notice carry the new flag and the new
    // modefy_time.
    const QVariantMap entry = entryObject(k, entryId);
    if (k.type == kHobbyKind) pushHobbyChange(me, entry, false);
    return ok(entry);
}

// The certified names of a kind, sorted by tag_id as text, so t1-10 would come before t1-2. An
// empty industry_id counts as none here, while recommend() refuses a key that is present but
// empty.
Reply TagModule::namesByAuth(const KindRow& k, const QVariantMap& body) {
    QString industry;
    if (k.type == kIndustryKind && !body.value(kIndustryKey).toString().isEmpty()) {
        Reply refusal;
        const auto given = industryOf(k, body, &refusal);
        if (!given) return refusal;
        industry = *given;
    }
    QVariantList names;
    for (const auto& r : db.rows(QStringLiteral("SELECT name FROM tag_names WHERE kind = ? AND certified = 1 AND "
                                                "(? = '' OR industry_id = ?) ORDER BY tag_id LIMIT ?"),
                                 {k.type, industry, industry, ServerLimits::kMaxTagNamesPerReply}))
        names << r[0];
    return ok(QVariantMap{{key(k, "%1_names"), names}});
}

// Changes the asker's own switches and leaves those not sent as they are. The values are gathered
// in changes first and written with one statement, so a single bad flag refuses the whole request
// with nothing stored. A request that names no switch is refused as well.
Reply TagModule::modifySettings(const QString& me, const QVariantMap& body) {
    if (body.value(QStringLiteral("opt_uid")).toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantMap changes;
    for (const char* name : kSwitchKeys) {
        const QString k = QString::fromLatin1(name);
        if (!body.contains(k)) continue;
        const auto flag = flagOf(body.value(k));
        if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        changes.insert(k, *flag);
    }
    const QString industryKey = QStringLiteral("user_tag_industry_donot_disturb");
    // Needed for the industry switches set earlier: the new one is added to that map and the whole
    // map is stored again. With {"1": true} stored and industry 2 sent with the flag 1, the result
    // is {"1": true, "2": true}.
    QVariantMap current = settingsOf(me);
    if (body.contains(industryKey)) {
        const auto flag = flagOf(body.value(industryKey));
        Reply refusal;
        const auto industry = industryOf(kKinds[kIndustryKind - 1], body, &refusal);
        if (!flag) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
        if (!industry) return refusal;
        QVariantMap industries = current.value(industryKey).toMap();
        // The flag is sent as 0 or 1 but kept as true or false, which searchUsers() reads back
        // with toBool().
        industries.insert(*industry, *flag != 0);
        changes.insert(industryKey, industries);
    }
    if (changes.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // Starts from the stored text and not from settingsOf(), whose defaults and times would
    // otherwise be written into the JSON. A user without a row starts with an empty map.
    QVariantMap stored = QJsonDocument::fromJson(
                             db.value(QStringLiteral("SELECT settings FROM tag_settings WHERE uid = ?"), {me})
                                 .toString()
                                 .toUtf8())
                             .toVariant()
                             .toMap();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) stored.insert(it.key(), it.value());
    const qint64 now = nowMs();
    const QString text = QString::fromUtf8(QJsonDocument::fromVariant(stored).toJson(QJsonDocument::Compact));
    // A later change keeps the create_time of the first one, because the conflict branch sets just
    // settings and modify_time.
    if (!db.exec(QStringLiteral("INSERT INTO tag_settings VALUES(?, ?, ?, ?) ON CONFLICT(uid) DO UPDATE SET "
                                "settings = excluded.settings, modify_time = excluded.modify_time"),
                 {me, text, now, now}))
        return error(ReplyCode::ServerFault, QStringLiteral("修改失败"));
    return ok(settingsOf(me));
}

// Joins or leaves the volunteers, for the asker's own account. Doing either twice is no error,
// since joining ignores an existing row and leaving may delete none. Both statements take one
// value, the uid, so they share the same binding. searchUsers() reads this table when a search
// asks for volunteers.
Reply TagModule::volunteer(const QString& me, const QVariantMap& body, bool join) {
    if (body.value(QStringLiteral("opt_uid")).toString() != me) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    if (!db.exec(join ? QStringLiteral("INSERT OR IGNORE INTO volunteers VALUES(?)")
                     : QStringLiteral("DELETE FROM volunteers WHERE uid = ?"),
                {me}))
        return error(ReplyCode::ServerFault, QStringLiteral("操作失败"));
    QVariantMap person = ctx.person(me);
    person.insert(QStringLiteral("is_volunteer"), join ? 1 : 0);
    return ok(person);
}

namespace {

// A list of texts, at most `most` of them; nothing for anything else.
std::optional<QStringList> tagTextsOf(const QVariant& v, qsizetype most) {
    // A missing key counts as an empty list and passes, whereas a list that is too long is refused
    // whole instead of being cut.
    if (!v.isValid()) return QStringList();
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList list = v.toList();
    if (list.size() > most) return std::nullopt;
    QStringList out;
    for (const QVariant& item : list) {
        if (!isText(item)) return std::nullopt;
        out << item.toString();
    }
    return out;
}

// Gives ?,?,? for 3, so the texts of a search are bound as values and not pasted into the SQL.
QString placeholdersFor(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

}  // namespace

// Finds people by tag names or by tag ids. The query picks carriers in the city, the first loop
// drops those left out, hidden or not volunteers, the rest are sorted by a seeded hash, and people
// are filled in until the count is reached. The app can ask for more by sending the uids it has in
// exists_uids_already: with the same seed the remaining users keep their order.
Reply TagModule::searchUsers(const KindRow& k, const QString& me, const QVariantMap& body, bool byIds) {
    const QString keysName = byIds ? key(k, "%1_ids") : QStringLiteral("tagNames");
    const auto keys = tagTextsOf(body.value(keysName), ServerLimits::kMaxTagIdsPerRequest);
    const auto leftOutList = tagTextsOf(body.value(QStringLiteral("exists_uids_already")), ServerLimits::kMaxTagIdsPerRequest);
    bool cityOk = false;
    // Going through text accepts both 5 and "5". A missing key gives an empty text, which does not
    // parse and is refused below; user_count is read the same way.
    const qint64 cityId = body.value(QStringLiteral("city_id")).toString().toLongLong(&cityOk);
    bool countOk = false;
    const qint64 asked = body.value(QStringLiteral("user_count")).toString().toLongLong(&countOk);
    if (!keys || !leftOutList || !cityOk || !countOk) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    Reply refusal;
    const auto industry = industryOf(k, body, &refusal);
    if (!industry) return refusal;
    // A search by ids ignores this flag. In a search by names, a missing value or one that is not
    // a flag counts as 0.
    const bool volunteersOnly = !byIds && flagOf(body.value(QStringLiteral("only_show_volunteer"))).value_or(0) == 1;
    // A negative count becomes 0 and returns nobody, unlike recommend(), where it asks for as many
    // names as a reply may hold.
    const qint64 count = std::clamp<qint64>(asked, 0, ServerLimits::kMaxTagSearchUsers);

    // Who carries tags of the kind (of the names or ids asked; any, when none are named) and
    // stands in the city, shown on the map: one who chose to be hidden is on no map.
    QString query = QStringLiteral(
        "SELECT DISTINCT e.uid FROM tag_entries e JOIN tag_names n ON n.tag_id = e.tag_id "
        "JOIN map_positions p ON p.uid = e.uid WHERE e.kind = ? AND e.industry_id = ? AND p.city_id = ? "
        "AND p.is_hide = 0 AND e.uid != ?");
    // The order follows the question marks: kind, industry, city, asker, and then the names or ids
    // appended below.
    QVariantList values{k.type, *industry, cityId, me};
    if (!keys->isEmpty()) {
        query += (byIds ? QStringLiteral(" AND e.tag_id IN (") : QStringLiteral(" AND n.name IN (")) +
                 placeholdersFor(keys->size()) + QLatin1Char(')');
        for (const QString& text : *keys) values << text;
    }
    const QSet<QString> leftOut(leftOutList->cbegin(), leftOutList->cend());
    const QString hideKey = key(k, "user_%1_donot_disturb");
    QList<std::pair<size_t, QString>> found;
    for (const auto& r : db.rows(query, values)) {
        const QString uid = r[0].toString();
        if (leftOut.contains(uid)) continue;
        const QVariantMap settings = settingsOf(uid);
        // For most kinds one flag hides a user, but for industries the switch is a map: {"1":
        // true} hides him in a search of industry 1 and leaves him visible in industry 2.
        const bool hidden = k.type == kIndustryKind ? settings.value(hideKey).toMap().value(*industry).toBool()
                                                    : settings.value(hideKey).toInt() != 0;
        if (hidden) continue;
        if (volunteersOnly && !db.value(QStringLiteral("SELECT 1 FROM volunteers WHERE uid = ?"), {uid}).isValid())
            continue;
        // The pairs sort by hash and, when two hashes are equal, by uid, so the order depends on
        // the seed and the uids and not on the order of the rows.
        found.append({qHash(uid, searchSeed), uid});
    }
    std::sort(found.begin(), found.end());
    QVariantList people;
    const QString relationKey = key(k, "user_%1_relation");
    for (const auto& [order, uid] : found) {
        // The count is tested against people and not against found, so a user without a person
        // record takes no place and the next one can fill it.
        if (people.size() >= count) break;
        QVariantMap person = personWithMapInfo(ctx, uid);
        if (person.isEmpty()) continue;
        // An expert is known as one wherever he is listed: his chat offers his answers' reviews.
        if (const QVariantMap zelta = zeltaCreateInfo(uid); !zelta.isEmpty())
            person.insert(QStringLiteral("user_create_info"), zelta);
        // Shows what the user carries of this kind and industry, not just the tags that matched
        // the search.
        QVariantList entries;
        for (const auto& r : db.rows(QStringLiteral("SELECT entry_id FROM tag_entries WHERE uid = ? AND kind = ? AND "
                                                    "industry_id = ? ORDER BY create_time, entry_id"),
                                     {uid, k.type, *industry}))
            entries << entryObject(k, r[0].toString());
        person.insert(relationKey, entries);
        people << person;
    }
    // The reply is the asker's own record with the list added to it, under random_hobby_user_list
    // for hobbies.
    QVariantMap data = ctx.person(me);
    data.insert(key(k, "random_%1_user_list"), people);
    return ok(data);
}

// Describes a user as an expert of the Q&A service; an empty map means he is not one. The table
// holds a single type and a single time, so create_types is a list of one and modify_time repeats
// create_time. For 1005 in the demo rows the type is 12.
QVariantMap TagModule::zeltaCreateInfo(const QString& uid) {
    const auto rows = db.rows(QStringLiteral("SELECT create_type, create_time FROM zvoc_users WHERE uid = ?"), {uid});
    if (rows.isEmpty()) return {};
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("create_type"), rows.first()[0]},
            {QStringLiteral("create_types"), QVariantList{rows.first()[0]}},
            {QStringLiteral("create_time"), rows.first()[1]},
            {QStringLiteral("modify_time"), rows.first()[1]}};
}

// The path is joined to httpBase() directly, so the base has to end in a slash. The address leads
// to the page that registerTagRoutes() puts under zvoc/.
Reply TagModule::zeltaEntrance(const QString& me) {
    // The page is public; the token names the visit and is kept nowhere.
    return ok(QVariantMap{{QStringLiteral("url"), ctx.httpBase() + QStringLiteral("zvoc/index.html")},
                          {QStringLiteral("accessToken"), QStringLiteral("zv-%1-%2").arg(me).arg(nowMs())}});
}

// Lists the members of an organisation who have no row in signed_in_once, each as an object
// holding just a uid. The asker's level is checked before the members are read. Because org_id is
// read through toString(), a number is taken as well as a text.
Reply TagModule::neverSignedIn(const QString& me, const QVariantMap& body) {
    const QString orgId = body.value(QStringLiteral("org_id")).toString();
    if (orgId.isEmpty() || orgId.size() > ServerLimits::kMaxTagId) return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    // Who signed in is the managers' business only.
    if (!orgLevelManages(orgMemberLevel(db, orgId, me))) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantList out;
    for (const QString& uid : orgMemberUids(ctx, orgId)) {
        if (!db.value(QStringLiteral("SELECT 1 FROM signed_in_once WHERE uid = ?"), {uid}).isValid())
            out << QVariantMap{{QStringLiteral("uid"), uid}};
    }
    return ok(out);
}

namespace {
// Lets the free functions below reach the module without owning it. The route handlers own it, so
// once they are gone lock() gives nothing and those functions answer with empty results.
std::weak_ptr<TagModule> gTagModule;
const char* const kZeltaPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>ZeltaVoice</title></head>"
    "<body><h1>ZeltaVoice</h1><p>公共问答服务</p></body></html>";
}

// The context passed in is not used: the answer comes from the module registered last. Before a
// registration has succeeded the map is empty, the same as for a user who is no expert.
QVariantMap zeltaCreateInfoOf(ServerContext&, const QString& uid) {
    const auto module = gTagModule.lock();
    return module ? module->zeltaCreateInfo(uid) : QVariantMap();
}

QVariantList userTagEntries(ServerContext&, const QString& uid, int kind) {
    const auto module = gTagModule.lock();
    // The kind is checked here because entriesOf() uses it as an index into kKinds.
    if (!module || !isTagKind(kind)) return {};
    return module->entriesOf(uid, kind);
}

// Makes the module and links its routes, eight for each kind and then the single ones. Some
// handlers hold the context by reference, so it must outlive the route table. When the tables
// cannot be made, the function returns early: no route of this module is linked and gTagModule is
// left as it was.
void registerTagRoutes(RouteTable& table, ServerContext& context) {
    auto m = std::make_shared<TagModule>(context);
    if (!m->ensureTables()) return;
    gTagModule = m;
    const qint64 id = ServerLimits::kMaxTagId;
    // A list of ids as JSON: each id quoted, with its comma.
    const qint64 idList = qint64(ServerLimits::kMaxTagIdsPerRequest) * (id + 3) + 2;
    for (const KindRow& k : kKinds) {
        const QString prefix = QString::fromLatin1(k.prefix) + QLatin1Char('.');
        const QString stem = QString::fromLatin1(k.stem);
        // arg() replaces each %1 in the pattern, so remove_%1_by_user_%1_id becomes
        // remove_need_by_user_need_id.
        const auto route = [&](const char* pattern) { return prefix + QString::fromLatin1(pattern).arg(stem); };
        const char* nameKey = internedKey(stem, "%1_name");
        const char* ownedKey = internedKey(stem, "user_%1_id");
        const char* countKey = internedKey(stem, "%1_count");
        const char* existsKey = internedKey(stem, "exists_%1_ids_already");

        const QString list = route("get_%1_info_list_by_uid");
        // The handlers copy m and k because they run after this loop has ended. Their copies of m
        // are also what keeps the module alive.
        table.link(list, [m, k](const LinkCall& c) { return m->list(k, c.body); });
        table.fields(list, {{"opt_uid", FieldType::Text, id}});
        const QString recommend = route("get_recommend_%1_info_list");
        table.link(recommend, [m, k](const LinkCall& c) { return m->recommend(k, c.me, c.body); });
        table.fields(recommend, {{countKey, FieldType::Number}, {existsKey, FieldType::List, idList}});
        const QString add = route("add_%1_by_uid");
        table.link(add, [m, k](const LinkCall& c) { return m->add(k, c.me, c.body); });
        table.fields(add, {{nameKey, FieldType::Text, ServerLimits::kMaxTagName}});
        const QString remove = route("remove_%1_by_user_%1_id");
        table.link(remove, [m, k](const LinkCall& c) { return m->remove(k, c.me, c.body); });
        table.fields(remove, {{ownedKey, FieldType::Text, id}});
        const QString relation = route("modify_user_%1_relation");
        table.link(relation, [m, k](const LinkCall& c) { return m->modifyRelation(k, c.me, c.body); });
        table.fields(relation, {{ownedKey, FieldType::Text, id}, {"is_forbid_comment", FieldType::Number}});
        table.link(route("get_%1_names_by_auth"), [m, k](const LinkCall& c) { return m->namesByAuth(k, c.body); });
        // Names as the app keeps them (each at most a tag name's bound in UTF-8), listed.
        const qint64 names = qint64(ServerLimits::kMaxTagIdsPerRequest) * (ServerLimits::kMaxTagName * 3 + 3) + 2;
        const QString byNames = route("get_user_list_by_%1_name_random");
        table.link(byNames, [m, k](const LinkCall& c) { return m->searchUsers(k, c.me, c.body, false); });
        table.fields(byNames, {{"tagNames", FieldType::List, names},
                               {"city_id", FieldType::Number},
                               {"user_count", FieldType::Number},
                               {"exists_uids_already", FieldType::List, idList},
                               {"only_show_volunteer", FieldType::Number}});
        const QString byIds = route("get_user_list_by_%1_random");
        table.link(byIds, [m, k](const LinkCall& c) { return m->searchUsers(k, c.me, c.body, true); });
        // There is no rule for only_show_volunteer here, as searchUsers() does not read it in a
        // search by ids.
        table.fields(byIds, {{internedKey(stem, "%1_ids"), FieldType::List, idList},
                             {"city_id", FieldType::Number},
                             {"user_count", FieldType::Number},
                             {"exists_uids_already", FieldType::List, idList}});
    }
    // A seed given in the options makes the order repeatable from run to run; with 0 a random one
    // is drawn for this run. The handlers read the member when they are called, so it can be set
    // after they are linked.
    m->searchSeed = context.options.tagSearchSeed != 0 ? context.options.tagSearchSeed
                                                       : QRandomGenerator::global()->generate();
    table.link(QStringLiteral("api.zvocUserHandler.zvocUserAuth"), [m](const LinkCall& c) { return m->zeltaEntrance(c.me); });
    table.link(QStringLiteral("api.zvocUserHandler.checkUserIsBanned"), [&context](const LinkCall& c) {
        // The answer is about the caller, c.me, and not about the opt_uid in the body.
        return ServerContext::ok(context.options.zvocBanned.contains(c.me));
    });
    table.fields(QStringLiteral("api.zvocUserHandler.checkUserIsBanned"), {{"opt_uid", FieldType::Text, id}});
    const QString neverRoute = QStringLiteral("api.orgManageHandler.get_org_members_for_never_login_to_mobile");
    table.link(neverRoute, [m](const LinkCall& c) { return m->neverSignedIn(c.me, c.body); });
    table.fields(neverRoute, {{"org_id", FieldType::Scalar, id}});
    // The handler ignores the path it is given, so index.html gets the same page as any other name
    // passed to it.
    table.get(QStringLiteral("zvoc/"), [](const QString&) {
        return HttpResponse{200, QByteArray(kZeltaPage), "text/html; charset=utf-8"};
    });
    const QString settings = QStringLiteral("api.userTagHandler.modify_user_tag_info");
    table.link(settings, [m, &context](const LinkCall& c) {
        // Read at each request, so a change of the flag takes effect without linking the routes
        // again. The test comes before modifySettings(), which leaves the stored settings as they
        // were; the volunteer routes below do the same.
        if (context.refuseTagSettings) return ServerContext::error(ReplyCode::ServerFault, QStringLiteral("服务器错误"));
        return m->modifySettings(c.me, c.body);
    });
    // The rules take their switches from kSwitchKeys, as settingsOf() and modifySettings() do, so
    // a new plain switch is added in that one list. The industry switch stands apart because it is
    // sent together with an industry and stored as a map.
    QList<FieldRule> switches{{"opt_uid", FieldType::Text, id}, {"user_tag_industry_donot_disturb", FieldType::Number}};
    for (const char* name : kSwitchKeys) switches.append({name, FieldType::Number});
    table.fields(settings, switches);
    // One loop links both routes; join is copied into each handler and tells volunteer() which of
    // the two was called.
    for (const bool join : {true, false}) {
        const QString route = join ? QStringLiteral("api.userHandler.join_volunteer")
                                   : QStringLiteral("api.userHandler.quit_volunteer");
        table.link(route, [m, join, &context](const LinkCall& c) {
            if (context.refuseTagSettings) return ServerContext::error(ReplyCode::ServerFault, QStringLiteral("服务器错误"));
            return m->volunteer(c.me, c.body, join);
        });
        table.fields(route, {{"opt_uid", FieldType::Text, id}});
    }
}

}  // namespace pserver
