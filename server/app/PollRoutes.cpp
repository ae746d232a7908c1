// Votes, scores and sign-ups: the polls a vote, score or sign-up announcement carries. A
// publish stores its poll under server ids (the announcement's copies carry them); members of a
// receiving organisation addressed by a copy read the poll with their own counts and answer it;
// the publisher and the managers of the publishing organisation read who answered, export the
// answers as .xlsx, and run the sign-up's reconfirmation (notices kept until acknowledged, SMS
// deductions priced against the organisation's wallet and paid by the send, SMS printed).
//
// Who answered anonymously is kept only to hold each member to his limits: every list and
// export shows such answers under "匿名", never the person.
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "RouteTable.h"
#include "ServerModules.h"
#include "XlsxSheet.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// The module's tables, created only when absent, so the script can run again on a database that
// already has them; an existing table keeps its old columns. Several inserts below give their
// values by position, so a column added or moved here has to be matched there. In poll_answers a
// row is one chosen or rated option: cast_id ties together the rows of one submission, and number
// holds a score or 0 for a vote. Organisation name and remark are copies taken when the member
// answered, so a later rename leaves old answers as they were.
const char* const kPollSchema = R"SQL(
CREATE TABLE IF NOT EXISTS polls(poll_id TEXT PRIMARY KEY, kind TEXT NOT NULL, ori_notice_id TEXT NOT NULL,
  org_id TEXT NOT NULL, create_uid TEXT NOT NULL, fields TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS polls_by_ori ON polls(ori_notice_id, kind);
CREATE TABLE IF NOT EXISTS poll_items(item_id TEXT PRIMARY KEY, poll_id TEXT NOT NULL, seq INTEGER NOT NULL,
  fields TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS poll_items_by_poll ON poll_items(poll_id, seq);
CREATE TABLE IF NOT EXISTS poll_answers(row_id INTEGER PRIMARY KEY AUTOINCREMENT, poll_id TEXT NOT NULL,
  item_id TEXT NOT NULL, cast_id TEXT NOT NULL, uid TEXT NOT NULL, anonymous INTEGER NOT NULL,
  number INTEGER NOT NULL, org_id TEXT NOT NULL, org_name TEXT NOT NULL, org_remark TEXT NOT NULL,
  time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS poll_answers_by_item ON poll_answers(item_id, uid);
CREATE INDEX IF NOT EXISTS poll_answers_by_poll ON poll_answers(poll_id, uid);
-- An option's answers in the order they came (the row id follows the option in the index): the
-- export reads them so without sorting.
CREATE INDEX IF NOT EXISTS poll_answers_in_order ON poll_answers(item_id);
CREATE TABLE IF NOT EXISTS signup_users(signup_id TEXT NOT NULL, uid TEXT NOT NULL, org_id TEXT NOT NULL,
  org_name TEXT NOT NULL, org_remark TEXT NOT NULL, reconfirm_status INTEGER NOT NULL, time INTEGER NOT NULL,
  PRIMARY KEY(signup_id, uid));
CREATE TABLE IF NOT EXISTS signup_reconfirm_msgs(msg_id TEXT PRIMARY KEY, signup_id TEXT NOT NULL,
  uid TEXT NOT NULL, sender TEXT NOT NULL, org_id TEXT NOT NULL);
)SQL";

// Lowest level in the publishing organisation that may manage a poll. The member who created the
// poll may manage it whatever his level is.
constexpr int kPollManagerLevel = 200;
// The text limits are compared with QString::size(), which counts UTF-16 units, so a character
// outside the basic plane counts as two. A title is measured as sent, a notice text after
// trimming.
constexpr int kMaxTitle = 40;
constexpr int kMaxContent = 2000;
// Counted over the options that were really stored: blank entries are dropped first and do not use
// up the limit.
constexpr int kMaxOptions = 50;
// Holds for an option's t_text and p_text together, not for each of them.
constexpr int kMaxOptionText = 200;
constexpr int kMaxNoticeText = 140;
// Stands in for both the organisation and the remark of an anonymous answer, in the lists and in
// the exports alike.
const QString kAnonymousName = QStringLiteral("匿名");

// What a poll keeps of its publish, per kind; everything else the composer sent is dropped.
const QStringList kVoteKeys{"vote_title", "vote_content", "vote_top_pic_sid", "vote_top_pic_filename",
                            "vote_top_pic_url", "vote_type", "anonymous_type", "is_multiselect",
                            "min_multiselect", "max_multiselect", "max_vote_count", "one_vote_min_timespace",
                            "vote_close_time", "vote_result_visible_type"};
// Shared code builds many of these names from the kind and a suffix, such as "score" +
// "_close_time" or "vote" + "_result_visible_type". A key renamed or left out here is lost at
// publish, and the later reads then quietly take their fallback.
const QStringList kScoreKeys{"score_title", "score_content", "score_title_color", "score_content_color",
                             "score_top_pic_sid", "score_top_pic_filename", "score_top_pic_url", "score_type",
                             "anonymous_type", "is_multiselect", "min_multiselect", "max_multiselect",
                             "max_score_count", "one_score_min_timespace", "score_close_time",
                             "score_result_visible_type"};
// Sign-ups have no options and no anonymous setting, so the checks for those two are skipped for
// this kind at publish.
const QStringList kSignUpKeys{"signup_title", "signup_content", "signup_title_color", "signup_content_color",
                              "signup_top_pic_sid", "signup_top_pic_filename", "signup_top_pic_url",
                              "signup_close_time", "signup_usercount_limit", "is_set_reconfirm",
                              "signup_result_visible_type"};
// What an option keeps. An option counts as filled when it has text in t_text or p_text or a
// picture in p_sid; the other fields alone do not make it one.
const QStringList kItemKeys{"t_text", "p_text", "p_filename", "p_sid", "p_o_url", "p_t_url", "vo_text",
                            "vo_filename", "vo_sid", "vo_url", "vo_audio_length", "vi_text", "vi_url"};

// A missing key reads as empty text, so callers test for empty and need no separate test for
// absence.
QString pollField(const QVariantMap& body, const char* key) { return body.value(QLatin1String(key)).toString(); }

// Compact JSON text for the `fields` columns; pollMap reads it back. Text that is not a JSON
// object comes back as an empty map, and the settings then read as their fallbacks.
QString pollJson(const QVariant& v) { return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact)); }
QVariantMap pollMap(const QVariant& v) { return QJsonDocument::fromJson(v.toString().toUtf8()).toVariant().toMap(); }

// A whole number sent as a number or a numeric text; `fallback` when it is neither.
qint64 pollWhole(const QVariant& v, qint64 fallback) {
    // Going through text lets 5 and "5" both read as 5. A missing value or "abc" fails the
    // conversion and gives the fallback, so callers pass the default for stored settings, and a
    // value outside the accepted range, such as -1, for required request fields.
    bool good = false;
    const double d = v.toString().toDouble(&good);
    return good ? qint64(d) : fallback;
}

// A key the sender left out stays absent instead of being added empty, so what is stored shows
// which settings were given.
QVariantMap pollPick(const QVariantMap& from, const QStringList& keys) {
    QVariantMap out;
    for (const QString& k : keys)
        if (from.contains(k)) out.insert(k, from.value(k));
    return out;
}

// A list of ids sent as a JSON array of texts (or numbers).
std::optional<QStringList> pollIds(const QVariant& v) {
    // An empty array gives an empty list, not nullopt, so callers that need at least one id test
    // for both. A single element without a text form refuses the whole list.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList) return std::nullopt;
    QStringList out;
    for (const QVariant& e : v.toList()) {
        const QString id = e.toString();
        if (id.isEmpty()) return std::nullopt;
        out << id;
    }
    return out;
}

// Averages as the app shows them: one decimal, "0" when nobody scored.
QString pollAverage(qint64 sum, qint64 count) {
    // The zero case guards the division. With a sum of 22 over 3 ratings the result is "7.3".
    return count == 0 ? QStringLiteral("0") : QString::number(double(sum) / double(count), 'f', 1);
}

// One row of polls in memory. `fields` holds the stored settings without the poll's id and
// options; voteOf, scoreOf and signUpOf add those for the reply. The organisation a member answers
// through is not here: it comes with the request and may differ from orgId.
struct Poll {
    QString id;
    QString kind;  // "vote", "score", "signup"
    QString ori;
    QString orgId;  // the publishing organisation
    QString createUid;
    QVariantMap fields;
};

}  // namespace

// Handles the three kinds of poll on the same pattern: a request first turns its id into a Poll
// through readablePoll, answerablePoll or managedPoll, which also decide the right to it, and only
// then reads or writes rows. Polls, answers and sign-ups live in the database, so separate
// instances see the same ones. The priced SMS orders are the exception: they live in the instance,
// so smsDeduct and smsSend must be called on the same one.
class PollModule : public ServerModule {
public:
    explicit PollModule(ServerContext& context) : ServerModule(context) {}

    // Has to succeed before the other methods are used, since they query these tables without
    // checking that they exist.
    bool ensureTables();
    // Nullopt lets the publish go on, either because the type carries no poll or because the polls
    // were stored; a Reply is the refusal. On success `fields` carries the stored polls with their
    // new ids.
    std::optional<Reply> storeOnPublish(int serverType, const QString& ori, const QString& orgId, const QString& me,
                                        QVariantMap& fields);

    Reply votes(const QString& me, const QVariantMap& body);
    Reply voteDetail(const QString& me, const QVariantMap& body);
    Reply vote(const QString& me, const QVariantMap& body);
    Reply voters(const QString& me, const QVariantMap& body);
    Reply scoreDetail(const QString& me, const QVariantMap& body);
    // `many` picks the shape of the request: a list of ratings in doscore_list, or a single rating
    // in the body itself.
    Reply doScore(const QString& me, const QVariantMap& body, bool many);
    Reply scorers(const QString& me, const QVariantMap& body);
    Reply signUpDetail(const QString& me, const QVariantMap& body);
    Reply signUp(const QString& me, const QVariantMap& body);
    // An empty `statuses` lists everyone who signed up; otherwise only members whose
    // reconfirm_status is in the list.
    Reply signUpUsers(const QString& me, const QVariantMap& body, const QList<int>& statuses);
    // With `reconfirm` the members are asked to answer and the request is stored for them; without
    // it the same text goes out as a plain receipt that leaves no row behind.
    Reply signUpNotice(const QString& me, const QVariantMap& body, bool reconfirm);
    Reply reconfirm(const QString& me, const QVariantMap& body);
    Reply smsDeduct(const QString& me, const QVariantMap& body);
    Reply smsSend(const QString& me, const QVariantMap& body);
    Reply modifyStatus(const QString& me, const QVariantMap& body);
    void putSeenBy(QVariantMap& announcement, const QString& me);
    // The right to export and the sheet's plan are taken on the loop; the rows are read and the
    // sheet written off it.
    void exportSheet(const QString& me, const QVariantMap& body, const QString& kind, RouteTable::HttpAnswer answer);

private:
    std::optional<Poll> pollOf(const QString& kind, const QString& id);
    // Whether the member receives a copy of the poll's announcement (or published it);
    // `orgId` non-empty: through that organisation.
    bool mayRead(const QString& me, const Poll& poll, const QString& orgId = {});
    bool mayManage(const QString& me, const Poll& poll);
    bool isClosed(const Poll& poll);
    // "org_name" and "org_remark" of a member as this server knows them.
    std::pair<QString, QString> memberNames(const QString& orgId, const QString& uid);
    // Whether the others' counts of a vote or score go to the member: always under rule 2;
    // under rule 1 once he has answered in full or the poll is closed; besides, to those who
    // may manage the poll. Everybody else gets his own answers only, with the others' at 0.
    bool othersCountsVisible(const Poll& poll, const QString& me, bool answeredInFull);
    // voteOf, scoreOf and signUpOf do not check any right to the poll. Callers have to settle that
    // first, or, as putSeenBy does, work on an announcement already meant for the member.
    QVariantMap voteOf(const Poll& poll, const QString& me);
    QVariantMap scoreOf(const Poll& poll, const QString& me);
    QVariantMap signUpOf(const Poll& poll, const QString& me);
    // The three lookups below return either the poll or the refusal to send back. Callers test for
    // the Reply first, because std::get<Poll> throws when the variant holds the refusal.
    std::variant<Poll, Reply> readablePoll(const QString& me, const QString& kind, const QString& id);
    std::variant<Poll, Reply> managedPoll(const QString& me, const QString& kind, const QString& id);
    // A poll the member may answer now: through a receiving organisation he is in, not closed.
    // `name` words the refusals ("投票", "评分", "报名").
    std::variant<Poll, Reply> answerablePoll(const QString& me, const QString& kind, const QString& id,
                                             const QString& orgId, const QString& name);
    std::optional<QVariantList> storeItems(const QString& pollId, const QVariant& list, bool vote, const QString& me,
                                           QString* failure);
    bool resolvePicture(QVariantMap& fields, const QString& sidKey, const QStringList& urlKeys, const QString& me,
                        QString* failure);

    // A priced SMS batch waiting to be sent. Phones, text and price are fixed when the order is
    // made, so the send charges what the manager was shown even if the members' online state or
    // the price has changed since.
    struct SmsOrder {
        QString uid;
        QStringList phones;
        QString text;
        QString orgId;  // whose wallet pays
        qint64 cents = 0;
    };
    // Orders by the id given to the client. They are held in memory alone, so an order does not
    // outlive this object and has to be asked for again after a restart.
    QHash<QString, SmsOrder> smsOrders_;
};

bool PollModule::ensureTables() {
    if (db.script(kPollSchema)) return true;
    // An error set earlier during setup is kept, because the first failure usually explains the
    // later ones.
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

// A picture named by its temporary resource id gets its address; only its uploader may name
// it. False (with the refusal in `failure`) for an unknown or foreign id.
bool PollModule::resolvePicture(QVariantMap& fields, const QString& sidKey, const QStringList& urlKeys, const QString& me,
                                QString* failure) {
    const QString sid = fields.value(sidKey).toString();
    // A poll or option without a picture is fine; nothing is written to the address keys in that
    // case.
    if (sid.isEmpty()) return true;
    bool foreign = false;
    // The lookup tells a foreign id from an unknown one through `foreign`, and that only chooses
    // the wording; both refuse the publish.
    const auto url = resourceAddressFor(ctx, sid, me, &foreign);
    if (!url) {
        *failure = foreign ? QStringLiteral("图片资源无效") : QStringLiteral("图片资源不存在");
        return false;
    }
    for (const QString& key : urlKeys) fields.insert(key, *url);
    return true;
}

// Stores a poll's options in the order sent and returns them with their ids and numbers for the
// announcement's copies. It runs inside the transaction of storeOnPublish: the options written
// before a refusal go away only because the caller then leaves without committing. Whenever it
// returns nullopt, `failure` has been set, and the caller relies on that to tell a refusal from
// success.
std::optional<QVariantList> PollModule::storeItems(const QString& pollId, const QVariant& list, bool vote,
                                                   const QString& me, QString* failure) {
    QVariantList stored;
    int seq = 0;
    for (const QVariant& entry : list.toList()) {
        QVariantMap item = pollPick(entry.toMap(), kItemKeys);
        item.remove(QStringLiteral("p_o_url"));  // addresses come from the uploads, never the sender
        item.remove(QStringLiteral("p_t_url"));
        if (!resolvePicture(item, QStringLiteral("p_sid"), {QStringLiteral("p_o_url"), QStringLiteral("p_t_url")}, me, failure))
            return std::nullopt;
        const QString shown = item.value(QStringLiteral("t_text")).toString() + item.value(QStringLiteral("p_text")).toString();
        // A blank line of the composer is skipped before it takes a number. With "A", "", "B" the
        // stored options are A as 1 and B as 2.
        if (shown.trimmed().isEmpty() && item.value(QStringLiteral("p_sid")).toString().isEmpty()) continue;
        if (shown.size() > kMaxOptionText) {
            *failure = QStringLiteral("选项文字超出限制");
            return std::nullopt;
        }
        // The prefix follows the kind of the poll. Score options and sign-up polls both start with
        // "si-", but they are kept in different tables and looked up there, so the shared prefix
        // does not mix them.
        const QString id = (vote ? QStringLiteral("vi-") : QStringLiteral("si-")) + ServerCrypto::randomHex(8);
        ++seq;
        if (!db.exec(QStringLiteral("INSERT INTO poll_items VALUES(?,?,?,?)"), {id, pollId, seq, pollJson(item)})) {
            *failure = QStringLiteral("保存失败");
            return std::nullopt;
        }
        QVariantMap out = item;
        // Id and number go into the returned copy only. In the table they have columns of their
        // own, and the readers add them back from there.
        out.insert(QStringLiteral("id"), id);
        out.insert(QStringLiteral("seq"), seq);
        stored << out;
    }
    // Tested after the loop, when the blank entries are already gone: 50 filled options pass, a
    // 51st refuses the publish.
    if (stored.size() > kMaxOptions) {
        *failure = QStringLiteral("选项过多");
        return std::nullopt;
    }
    return stored;
}

// Checks every definition, stores it under a new id and hands the result back in `fields`. All
// polls of one announcement share one transaction, so a fault in the second vote also drops the
// first. Each way out of the loop by `break` has put a text in `failure`, and the test before the
// commit depends on it.
std::optional<Reply> PollModule::storeOnPublish(int serverType, const QString& ori, const QString& orgId,
                                                const QString& me, QVariantMap& fields) {
    const char* kind = serverType == 119 ? "vote" : serverType == 120 ? "signup" : serverType == 124 ? "score" : nullptr;
    if (!kind) return std::nullopt;
    const QString k = QLatin1String(kind);
    // An announcement may carry several votes, in the list vote_list, but only one score or
    // sign-up, as a map under score_detail or signup_detail. Both shapes are turned into one list
    // here so that a single loop can handle them.
    const QString listKey = k == QLatin1String("vote") ? QStringLiteral("vote_list") : k + QStringLiteral("_detail");
    QVariantList definitions;
    if (k == QLatin1String("vote")) definitions = fields.value(listKey).toList();
    else if (fields.value(listKey).typeId() == QMetaType::QVariantMap) definitions << fields.value(listKey);
    if (definitions.isEmpty()) return error(ReplyCode::NoRight, QStringLiteral("缺少投票、评分或报名内容"));

    QVariantList stored;
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    QString failure;
    for (const QVariant& d : definitions) {
        const QVariantMap def = d.toMap();
        // The settings are picked from the sender's definition, but the options are read from
        // `def` further down, since the item list is not among the kept keys.
        const QStringList keys = k == QLatin1String("vote") ? kVoteKeys : k == QLatin1String("score") ? kScoreKeys : kSignUpKeys;
        QVariantMap f = pollPick(def, keys);
        const QString title = f.value(k + QStringLiteral("_title")).toString();
        if (title.trimmed().isEmpty() || title.size() > kMaxTitle ||
            f.value(k + QStringLiteral("_content")).toString().size() > kMaxContent) {
            failure = QStringLiteral("标题或说明不正确");
            break;
        }
        // Reads 0 as "never anonymous", 1 as "the member chooses" and 2 as "always anonymous";
        // vote and doScore apply these meanings. Left out, it counts as 1, and the result rule
        // counts as 2, visible to all. The same fallbacks are used where the stored poll is read
        // later, so both places must change together.
        const int anonymous = int(pollWhole(f.value(QStringLiteral("anonymous_type")), 1));
        const int visible = int(pollWhole(f.value(k + QStringLiteral("_result_visible_type")), 2));
        if ((k != QLatin1String("signup") && (anonymous < 0 || anonymous > 2)) || visible < 0 || visible > 2) {
            failure = QStringLiteral("匿名或结果设置不正确");
            break;
        }
        // The sender's own address is dropped before the lookup, so a definition without a picture
        // id ends up with no address at all.
        f.remove(k + QStringLiteral("_top_pic_url"));
        if (!resolvePicture(f, k + QStringLiteral("_top_pic_sid"), {k + QStringLiteral("_top_pic_url")}, me, &failure)) break;
        // The first two letters of the kind make the prefix: "vo-", "sc-" or "si-".
        const QString id = k.left(2) + QLatin1Char('-') + ServerCrypto::randomHex(8);
        QVariantMap out = f;
        if (k != QLatin1String("signup")) {
            const QString itemKey = k + QStringLiteral("_item_list");
            const auto items = storeItems(id, def.value(itemKey), k == QLatin1String("vote"), me, &failure);
            if (!items) break;
            // A vote needs something to choose between, while a single option can well be scored.
            const int minItems = k == QLatin1String("vote") ? 2 : 1;
            if (items->size() < minItems) {
                failure = k == QLatin1String("vote") ? QStringLiteral("至少需要两个投票选项")
                                                     : QStringLiteral("至少需要一个评分选项");
                break;
            }
            const qint64 maxPick = pollWhole(f.value(QStringLiteral("max_multiselect")), 1);
            const qint64 minPick = pollWhole(f.value(QStringLiteral("min_multiselect")), 1);
            // The limits are checked against the options really stored. With three options a range
            // of 2 to 3 passes, while a maximum of 4 or a minimum above the maximum is refused,
            // since no member could then give a valid answer or reach the stated maximum.
            if (k == QLatin1String("vote") && (maxPick < 1 || maxPick > items->size() || minPick < 1 || minPick > maxPick)) {
                failure = QStringLiteral("可选项数不正确");
                break;
            }
            out.insert(itemKey, *items);
        } else if (pollWhole(f.value(QStringLiteral("signup_usercount_limit")), 0) < 0) {
            failure = QStringLiteral("报名人数上限不正确");
            break;
        }
        // Only the settings `f` are written. Options have their own table and `out` is for the
        // announcement, so the readers put the two together again and a poll's options are never
        // held twice in the database.
        if (!db.exec(QStringLiteral("INSERT INTO polls VALUES(?,?,?,?,?,?,?)"),
                     {id, k, ori, orgId, me, pollJson(f), nowMs()})) {
            failure = QStringLiteral("保存失败");
            break;
        }
        out.insert(k + QStringLiteral("_id"), id);
        stored << out;
    }
    // An empty `failure` here means the loop went through and the commit itself failed, hence the
    // substitute text. When `failure` is set the commit is not even tried.
    if (!failure.isEmpty() || !txn.commit()) return error(ReplyCode::NoRight, failure.isEmpty() ? QStringLiteral("保存失败") : failure);
    // The definitions were not empty and none failed, so `stored` has at least one entry and
    // first() is valid.
    fields.insert(listKey, k == QLatin1String("vote") ? QVariant(stored) : stored.first());
    return std::nullopt;
}

// The kind is part of the lookup: a score's id asked for as a vote finds nothing, so the callers
// can use the settings of that kind without testing again. An empty id is answered without a
// query.
std::optional<Poll> PollModule::pollOf(const QString& kind, const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    const auto rows = db.rows(QStringLiteral("SELECT poll_id, ori_notice_id, org_id, create_uid, fields FROM polls "
                                             "WHERE poll_id = ? AND kind = ?"),
                              {id, kind});
    if (rows.isEmpty()) return std::nullopt;
    const auto& r = rows.first();
    return Poll{r[0].toString(), kind, r[1].toString(), r[2].toString(), r[3].toString(), pollMap(r[4])};
}

bool PollModule::mayRead(const QString& me, const Poll& poll, const QString& orgId) {
    // Publishing gives the right to read but not to answer. When an organisation is named, as
    // answerablePoll does, the publisher too must be addressed by a copy sent to that
    // organisation.
    if (orgId.isEmpty() && poll.createUid == me) return true;
    // One publish may have a copy for each receiving organisation, all pointing to the original
    // notice. The notice's own id is matched as well, and the first copy that addresses the member
    // is enough.
    for (const auto& r : db.rows(QStringLiteral("SELECT to_org_id, levels FROM announcements "
                                                "WHERE ori_notice_id = ? OR notice_id = ?"),
                                 {poll.ori, poll.ori})) {
        if (!orgId.isEmpty() && r[0].toString() != orgId) continue;
        if (announcementAddressedTo(ctx, me, r[0].toString(), r[1].toString())) return true;
    }
    return false;
}

bool PollModule::mayManage(const QString& me, const Poll& poll) {
    return poll.createUid == me || orgMemberLevel(db, poll.orgId, me) >= kPollManagerLevel;
}

bool PollModule::isClosed(const Poll& poll) {
    // A close time of 0, a missing one or one that is no number means the poll stays open. The
    // moment itself already counts as closed: with a close time of 1000 the poll takes answers at
    // 999 and refuses them at 1000.
    const qint64 close = pollWhole(poll.fields.value(poll.kind + QStringLiteral("_close_time")), 0);
    return close > 0 && close <= nowMs();
}

std::pair<QString, QString> PollModule::memberNames(const QString& orgId, const QString& uid) {
    const QString org = db.value(QStringLiteral("SELECT org_name FROM orgs WHERE org_id = ?"), {orgId}).toString();
    QString remark = db.value(QStringLiteral("SELECT remark FROM org_members WHERE org_id = ? AND uid = ?"), {orgId, uid})
                         .toString();
    // Without a remark in the organisation, the member appears under his nickname.
    if (remark.isEmpty())
        remark = db.value(QStringLiteral("SELECT nickname FROM users WHERE uid = ?"), {uid}).toString();
    return {org, remark};
}

std::variant<Poll, Reply> PollModule::readablePoll(const QString& me, const QString& kind, const QString& id) {
    const auto poll = pollOf(kind, id);
    // A poll that does not exist and one the member may not read get the same reply, so the reply
    // does not tell him that the poll exists.
    if (!poll || !mayRead(me, *poll)) return error(ReplyCode::NotFound, QStringLiteral("内容不存在或已删除"));
    return *poll;
}

std::variant<Poll, Reply> PollModule::managedPoll(const QString& me, const QString& kind, const QString& id) {
    const auto poll = pollOf(kind, id);
    if (!poll) return error(ReplyCode::NotFound, QStringLiteral("内容不存在或已删除"));
    if (!mayManage(me, *poll)) return error(ReplyCode::NoRight, QStringLiteral("你没有查看该详情的权限"));
    return *poll;
}

std::variant<Poll, Reply> PollModule::answerablePoll(const QString& me, const QString& kind, const QString& id,
                                                     const QString& orgId, const QString& name) {
    const auto poll = pollOf(kind, id);
    // The organisation is required because the answer is recorded under it; without one, mayRead
    // would fall back to its wider rule that lets the publisher in.
    if (!poll || orgId.isEmpty() || !mayRead(me, *poll, orgId)) return error(ReplyCode::NotFound, name + QStringLiteral("不存在或已删除"));
    if (isClosed(*poll)) return error(ReplyCode::NoRight, name + QStringLiteral("已结束"));
    return *poll;
}

// Rule 0 shows the figures to managers only, rule 1 also to those who have finished answering and,
// after closing, to every reader, and rule 2 to every reader at once. What "in full" means is up
// to the caller: all casts used for a vote, all options rated for a score, being signed up for a
// sign-up.
bool PollModule::othersCountsVisible(const Poll& poll, const QString& me, bool answeredInFull) {
    const qint64 rule = pollWhole(poll.fields.value(poll.kind + QStringLiteral("_result_visible_type")), 2);
    if (rule == 2) return true;
    if (rule == 1 && (answeredInFull || isClosed(poll))) return true;
    return mayManage(me, poll);
}

// ---- votes ----

QVariantMap PollModule::voteOf(const Poll& poll, const QString& me) {
    QVariantMap v = poll.fields;
    v.insert(QStringLiteral("vote_id"), poll.id);
    v.insert(QStringLiteral("is_close"), isClosed(poll));
    // These totals count people, not votes: a member who chose three options in one cast adds 1
    // here and 3 to the options' vote counts. They are set to 0 again below when the member may
    // not see them.
    v.insert(QStringLiteral("anovotusercount"),
             db.value(QStringLiteral("SELECT COUNT(DISTINCT uid) FROM poll_answers WHERE poll_id = ? AND anonymous = 1"),
                      {poll.id}).toInt());
    v.insert(QStringLiteral("nanovotusercount"),
             db.value(QStringLiteral("SELECT COUNT(DISTINCT uid) FROM poll_answers WHERE poll_id = ? AND anonymous = 0"),
                      {poll.id}).toInt());
    QVariantList items;
    // The left join keeps options nobody chose; their sums come back as NULL and read as 0. An
    // option may hold several rows of one member when he may cast more than once, so votes are
    // summed and members counted apart. The numbered parameters let `me` be used twice: ?1 is the
    // poll, ?2 the member.
    for (const auto& r : db.rows(
             QStringLiteral("SELECT i.item_id, i.seq, i.fields, "
                            "SUM(a.anonymous = 1), SUM(a.anonymous = 0), "
                            "COUNT(DISTINCT CASE WHEN a.anonymous = 1 THEN a.uid END), "
                            "COUNT(DISTINCT CASE WHEN a.anonymous = 0 THEN a.uid END), "
                            "SUM(a.anonymous = 1 AND a.uid = ?2), SUM(a.anonymous = 0 AND a.uid = ?2) "
                            "FROM poll_items i LEFT JOIN poll_answers a ON a.item_id = i.item_id "
                            "WHERE i.poll_id = ?1 GROUP BY i.item_id ORDER BY i.seq"),
             {poll.id, me})) {
        QVariantMap item = pollMap(r[2]);
        item.insert(QStringLiteral("id"), r[0].toString());
        item.insert(QStringLiteral("seq"), r[1].toInt());
        item.insert(QStringLiteral("anovotcount"), r[3].toInt());
        item.insert(QStringLiteral("nanovotcount"), r[4].toInt());
        item.insert(QStringLiteral("anovotusercount"), r[5].toInt());
        item.insert(QStringLiteral("nanovotusercount"), r[6].toInt());
        item.insert(QStringLiteral("my_anovotcount"), r[7].toInt());
        item.insert(QStringLiteral("my_nanovotcount"), r[8].toInt());
        items << item;
    }
    const qint64 maxCasts = qMax<qint64>(1, pollWhole(poll.fields.value(QStringLiteral("max_vote_count")), 1));
    // Casts are counted, not rows: choosing three options at once writes three rows with one
    // cast_id and uses up one cast. The member counts as having answered in full once no cast is
    // left, so with a maximum of 3 two casts do not yet open the results under rule 1.
    const qint64 casts =
        db.value(QStringLiteral("SELECT COUNT(DISTINCT cast_id) FROM poll_answers WHERE poll_id = ? AND uid = ?"), {poll.id, me})
            .toLongLong();
    if (!othersCountsVisible(poll, me, casts >= maxCasts)) {
        for (const char* key : {"anovotusercount", "nanovotusercount"}) v.insert(QLatin1String(key), 0);
        // Only the shared figures are blanked. The my_ counts stay, so the member still sees what
        // he chose himself.
        for (QVariant& entry : items) {
            QVariantMap item = entry.toMap();
            for (const char* key : {"anovotcount", "nanovotcount", "anovotusercount", "nanovotusercount"})
                item.insert(QLatin1String(key), 0);
            entry = item;
        }
    }
    v.insert(QStringLiteral("vote_item_list"), items);
    return v;
}

Reply PollModule::votes(const QString& me, const QVariantMap& body) {
    const QString ori = pollField(body, "ori_notice_id");
    QVariantList out;
    for (const auto& r : db.rows(QStringLiteral("SELECT poll_id FROM polls WHERE ori_notice_id = ? AND kind = 'vote' "
                                                "ORDER BY create_time, poll_id"),
                                 {ori})) {
        // The right to read is tested for each poll, so an announcement id the member has no part
        // in gives an empty list rather than a refusal.
        const auto poll = pollOf(QStringLiteral("vote"), r[0].toString());
        if (poll && mayRead(me, *poll)) out << voteOf(*poll, me);
    }
    return ok(out);
}

Reply PollModule::voteDetail(const QString& me, const QVariantMap& body) {
    const auto poll = readablePoll(me, QStringLiteral("vote"), pollField(body, "vote_id"));
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    return ok(voteOf(std::get<Poll>(poll), me));
}

// Checks the request against the stored poll, then writes one row per chosen option under a common
// cast_id. Everything that can refuse the vote is tested before the transaction begins, so the
// transaction itself can fail only on the database.
Reply PollModule::vote(const QString& me, const QVariantMap& body) {
    const QString orgId = pollField(body, "org_id");
    const auto answerable = answerablePoll(me, QStringLiteral("vote"), pollField(body, "vote_id"), orgId, QStringLiteral("投票"));
    if (const Reply* refused = std::get_if<Reply>(&answerable)) return *refused;
    const Poll& poll = std::get<Poll>(answerable);
    const auto ids = pollIds(body.value(QStringLiteral("vote_item_ids")));
    // A repeated id makes the set smaller than the list: A, A, B gives 2 against 3 and is refused.
    // Otherwise one option would be counted twice in a single cast and the number of picks would
    // be wrong.
    if (!ids || ids->isEmpty() || QSet<QString>(ids->cbegin(), ids->cend()).size() != ids->size())
        return error(ReplyCode::BadRequest, QStringLiteral("请选择投票选项"));
    for (const QString& id : *ids)
        if (db.value(QStringLiteral("SELECT poll_id FROM poll_items WHERE item_id = ?"), {id}).toString() != poll.id)
            return error(ReplyCode::BadRequest, QStringLiteral("投票选项不属于该投票"));
    // Raised to at least 1, so a stored 0 or negative limit still asks for one option and allows
    // one.
    const qint64 minPick = qMax<qint64>(1, pollWhole(poll.fields.value(QStringLiteral("min_multiselect")), 1));
    const qint64 maxPick = qMax<qint64>(1, pollWhole(poll.fields.value(QStringLiteral("max_multiselect")), 1));
    if (ids->size() < minPick || ids->size() > maxPick)
        return error(ReplyCode::BadRequest, QStringLiteral("可选%1至%2项").arg(minPick).arg(maxPick));
    const qint64 maxCasts = qMax<qint64>(1, pollWhole(poll.fields.value(QStringLiteral("max_vote_count")), 1));
    const qint64 casts =
        db.value(QStringLiteral("SELECT COUNT(DISTINCT cast_id) FROM poll_answers WHERE poll_id = ? AND uid = ?"), {poll.id, me})
            .toLongLong();
    if (casts >= maxCasts) return error(ReplyCode::NoRight, QStringLiteral("您已投过票"));
    const int anonymousType = int(pollWhole(poll.fields.value(QStringLiteral("anonymous_type")), 1));
    // The flag must be given explicitly as 1 or 0. A request that leaves it out is refused instead
    // of being taken as either choice, since a wrong guess could show the member's name.
    const QString flag = pollField(body, "is_anonymous");
    if (flag != QLatin1String("1") && flag != QLatin1String("0")) return error(ReplyCode::BadRequest, QStringLiteral("匿名参数不正确"));
    bool anonymous = flag == QLatin1String("1");
    if (anonymous && anonymousType == 0) return error(ReplyCode::NoRight, QStringLiteral("该投票不允许匿名"));
    // Under type 2 the answer is stored as anonymous whatever the member sent; the opposite case,
    // asking for anonymity under type 0, is refused above, so he does not vote under his name
    // unawares.
    if (anonymousType == 2) anonymous = true;
    const auto [orgName, remark] = memberNames(orgId, me);
    const QString castId = ServerCrypto::randomHex(8);
    ServerDb::Transaction txn(db);
    // `good` joins all the steps: after the first failure the remaining inserts are skipped, the
    // commit is not tried and the whole cast counts as failed.
    bool good = txn.began();
    for (const QString& id : *ids)
        good = good && db.exec(QStringLiteral("INSERT INTO poll_answers(poll_id, item_id, cast_id, uid, anonymous, number, "
                                              "org_id, org_name, org_remark, time) VALUES(?,?,?,?,?,0,?,?,?,?)"),
                               {poll.id, id, castId, me, anonymous ? 1 : 0, orgId, orgName, remark, nowMs()});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("投票失败"));
    return ok();
}

Reply PollModule::voters(const QString& me, const QVariantMap& body) {
    const QString itemId = pollField(body, "vote_item_id");
    // The request names only the option, so its poll is looked up first. An unknown option gives
    // an empty poll id, which managedPoll answers as not found.
    const QString pollId = db.value(QStringLiteral("SELECT poll_id FROM poll_items WHERE item_id = ?"), {itemId}).toString();
    const auto poll = managedPoll(me, QStringLiteral("vote"), pollId);
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    QVariantList out;
    for (const auto& r : db.rows(QStringLiteral("SELECT anonymous, org_name, org_remark FROM poll_answers "
                                                "WHERE item_id = ? ORDER BY row_id"),
                                 {itemId})) {
        // Both texts are replaced, and the uid is not selected at all, so nothing in the reply
        // leads back to the member. One entry is one row, so a member who chose the option in two
        // casts appears twice.
        const bool anonymous = r[0].toInt() == 1;
        out << QVariantMap{{QStringLiteral("org_name"), anonymous ? kAnonymousName : r[1].toString()},
                           {QStringLiteral("org_remark"), anonymous ? kAnonymousName : r[2].toString()}};
    }
    return ok(out);
}

// ---- scores ----

QVariantMap PollModule::scoreOf(const Poll& poll, const QString& me) {
    QVariantMap s = poll.fields;
    s.insert(QStringLiteral("score_id"), poll.id);
    s.insert(QStringLiteral("is_close"), isClosed(poll));
    // The last two totals differ on purpose: COUNT(*) takes each rating, the other each person
    // once. Two members rating three options each give 6 and 2. An aggregate without GROUP BY
    // returns a row even when there are no answers, which is why first() is used without a test.
    const auto totals = db.rows(QStringLiteral("SELECT COUNT(DISTINCT CASE WHEN anonymous = 1 THEN uid END), "
                                               "COUNT(DISTINCT CASE WHEN anonymous = 0 THEN uid END), COUNT(*), "
                                               "COUNT(DISTINCT uid) FROM poll_answers WHERE poll_id = ?"),
                                {poll.id});
    const auto& t = totals.first();
    s.insert(QStringLiteral("anoscoreusercount"), t[0].toInt());
    s.insert(QStringLiteral("nanoscoreusercount"), t[1].toInt());
    s.insert(QStringLiteral("totalscoreusercount"), t[2].toInt());
    s.insert(QStringLiteral("totalscoreusercountnorepeat"), t[3].toInt());
    QVariantList items;
    // doScore lets a member rate an option once, so per option the number of rows is also the
    // number of raters, and MAX simply picks out his own row. It is NULL when he has not rated the
    // option.
    for (const auto& r : db.rows(
             QStringLiteral("SELECT i.item_id, i.seq, i.fields, "
                            "IFNULL(SUM(CASE WHEN a.anonymous = 1 THEN a.number END), 0), "
                            "IFNULL(SUM(CASE WHEN a.anonymous = 0 THEN a.number END), 0), "
                            "SUM(a.anonymous = 1), SUM(a.anonymous = 0), "
                            "MAX(CASE WHEN a.uid = ?2 THEN a.number END), MAX(CASE WHEN a.uid = ?2 THEN a.anonymous END) "
                            "FROM poll_items i LEFT JOIN poll_answers a ON a.item_id = i.item_id "
                            "WHERE i.poll_id = ?1 GROUP BY i.item_id ORDER BY i.seq"),
             {poll.id, me})) {
        QVariantMap item = pollMap(r[2]);
        const qint64 anoSum = r[3].toLongLong(), nanoSum = r[4].toLongLong();
        const qint64 anoUsers = r[5].toLongLong(), nanoUsers = r[6].toLongLong();
        item.insert(QStringLiteral("id"), r[0].toString());
        item.insert(QStringLiteral("seq"), r[1].toInt());
        item.insert(QStringLiteral("anoscorecount"), anoSum);
        item.insert(QStringLiteral("nanoscorecount"), nanoSum);
        item.insert(QStringLiteral("totalscorecount"), anoSum + nanoSum);
        item.insert(QStringLiteral("anoscoreusercount"), anoUsers);
        item.insert(QStringLiteral("nanoscoreusercount"), nanoUsers);
        item.insert(QStringLiteral("totalscoreusercount"), anoUsers + nanoUsers);
        item.insert(QStringLiteral("anoaveragescore"), pollAverage(anoSum, anoUsers));
        item.insert(QStringLiteral("nanoaveragescore"), pollAverage(nanoSum, nanoUsers));
        item.insert(QStringLiteral("totalaveragescore"), pollAverage(anoSum + nanoSum, anoUsers + nanoUsers));
        // The NULL is what tells "not rated" from a rating; is_doscore carries that to the app,
        // while the number alone would read 0.
        item.insert(QStringLiteral("my_score_number"), r[7].isNull() ? 0 : r[7].toInt());
        item.insert(QStringLiteral("is_doscore"), !r[7].isNull());
        item.insert(QStringLiteral("is_anonymous"), r[8].toInt() == 1);
        items << item;
    }
    // A score without options must not count as fully rated, and all_of is true on an empty list,
    // hence the extra test.
    const bool ratedAll = !items.isEmpty() && std::all_of(items.cbegin(), items.cend(), [](const QVariant& i) {
        return i.toMap().value(QStringLiteral("is_doscore")).toBool();
    });
    const bool ratedAny = std::any_of(items.cbegin(), items.cend(), [](const QVariant& i) {
        return i.toMap().value(QStringLiteral("is_doscore")).toBool();
    });
    // "Visible after rating" holds per option: the member sees the figures of what he rated
    // (and the raters they are shared among), the rest only once he has rated everything.
    const bool perOption = pollWhole(poll.fields.value(QStringLiteral("score_result_visible_type")), 2) == 1;
    if (!othersCountsVisible(poll, me, ratedAll)) {
        // The totals cover the whole score, so they stay visible under rule 1 as soon as one
        // option is rated. Under rule 0, or before the first rating, they go to 0.
        if (!(perOption && ratedAny))
            for (const char* key : {"anoscoreusercount", "nanoscoreusercount", "totalscoreusercount", "totalscoreusercountnorepeat"})
                s.insert(QLatin1String(key), 0);
        for (QVariant& entry : items) {
            QVariantMap item = entry.toMap();
            // An option the member has rated keeps its figures. With options A and B and only A
            // rated, A shows its average and B shows zeros until he rates B too.
            if (perOption && item.value(QStringLiteral("is_doscore")).toBool()) continue;
            for (const char* key : {"anoscorecount", "nanoscorecount", "totalscorecount", "anoscoreusercount",
                                    "nanoscoreusercount", "totalscoreusercount"})
                item.insert(QLatin1String(key), 0);
            // Averages are texts, so they are blanked with "0", the same text pollAverage gives
            // when nobody has scored.
            for (const char* key : {"anoaveragescore", "nanoaveragescore", "totalaveragescore"})
                item.insert(QLatin1String(key), QStringLiteral("0"));
            entry = item;
        }
    }
    s.insert(QStringLiteral("score_item_list"), items);
    return s;
}

Reply PollModule::scoreDetail(const QString& me, const QVariantMap& body) {
    const auto poll = readablePoll(me, QStringLiteral("score"), pollField(body, "score_id"));
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    return ok(scoreOf(std::get<Poll>(poll), me));
}

// Brings both request shapes into one list of option and number, so the checks and the insert
// below exist once. A list is stored completely or not at all: one wrong number or one option
// already rated refuses the others with it.
Reply PollModule::doScore(const QString& me, const QVariantMap& body, bool many) {
    const QString orgId = pollField(body, "org_id");
    const auto answerable = answerablePoll(me, QStringLiteral("score"), pollField(body, "score_id"), orgId, QStringLiteral("评分"));
    if (const Reply* refused = std::get_if<Reply>(&answerable)) return *refused;
    const Poll& poll = std::get<Poll>(answerable);
    QList<std::pair<QString, qint64>> entries;
    if (many) {
        const QVariant list = body.value(QStringLiteral("doscore_list"));
        if (list.typeId() != QMetaType::QVariantList) return error(ReplyCode::BadRequest, QStringLiteral("请先评分"));
        for (const QVariant& e : list.toList()) {
            const QVariantMap m = e.toMap();
            entries.append({pollField(m, "score_item_id"), pollWhole(m.value(QStringLiteral("score_number")), -1)});
        }
    } else {
        const QVariant n = body.value(QStringLiteral("score_number"));
        const double d = n.toDouble();
        // A fractional number becomes -1, and a text that is no number reads as 0; both fall to
        // the range check below.
        entries.append({pollField(body, "score_item_id"), d == qint64(d) ? qint64(d) : -1});
    }
    if (entries.isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请先评分"));
    QSet<QString> seen;
    for (const auto& [item, number] : entries) {
        // Five steps are allowed: 2, 4, 6, 8 and 10. The -1 that stands for an unreadable number
        // is refused here as well.
        if (number < 2 || number > 10 || number % 2 != 0) return error(ReplyCode::BadRequest, QStringLiteral("评分只能是2、4、6、8或10分"));
        // The database check below cannot catch an option named twice in the same request, as
        // neither rating is stored yet; the set does.
        if (seen.contains(item)) return error(ReplyCode::BadRequest, QStringLiteral("同一选项只能评分一次"));
        seen.insert(item);
        if (db.value(QStringLiteral("SELECT poll_id FROM poll_items WHERE item_id = ?"), {item}).toString() != poll.id)
            return error(ReplyCode::BadRequest, QStringLiteral("评分选项不属于该评分"));
        // Unlike a vote, a score is limited per option rather than per cast: a member may rate
        // some options now and the rest in a later request, but never the same one again.
        if (db.value(QStringLiteral("SELECT 1 FROM poll_answers WHERE item_id = ? AND uid = ?"), {item, me}).isValid())
            return error(ReplyCode::NoRight, QStringLiteral("您已对该选项评过分"));
    }
    const int anonymousType = int(pollWhole(poll.fields.value(QStringLiteral("anonymous_type")), 1));
    const QString flag = pollField(body, "is_anonymous");
    if (flag != QLatin1String("1") && flag != QLatin1String("0")) return error(ReplyCode::BadRequest, QStringLiteral("匿名参数不正确"));
    bool anonymous = flag == QLatin1String("1");
    if (anonymous && anonymousType == 0) return error(ReplyCode::NoRight, QStringLiteral("该评分不允许匿名"));
    if (anonymousType == 2) anonymous = true;
    const auto [orgName, remark] = memberNames(orgId, me);
    const QString castId = ServerCrypto::randomHex(8);
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    for (const auto& [item, number] : entries)
        good = good && db.exec(QStringLiteral("INSERT INTO poll_answers(poll_id, item_id, cast_id, uid, anonymous, number, "
                                              "org_id, org_name, org_remark, time) VALUES(?,?,?,?,?,?,?,?,?,?)"),
                               {poll.id, item, castId, me, anonymous ? 1 : 0, number, orgId, orgName, remark, nowMs()});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("评分失败"));
    return ok();
}

Reply PollModule::scorers(const QString& me, const QVariantMap& body) {
    const QString itemId = pollField(body, "score_item_id");
    const auto poll = managedPoll(me, QStringLiteral("score"), pollField(body, "score_id"));
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    // The right was checked for the poll named in the request, so the option has to belong to that
    // very poll; otherwise managing one score would open the raters of another.
    if (db.value(QStringLiteral("SELECT poll_id FROM poll_items WHERE item_id = ?"), {itemId}).toString() !=
        std::get<Poll>(poll).id)
        return error(ReplyCode::NotFound, QStringLiteral("评分选项不存在"));
    QVariantList out;
    for (const auto& r : db.rows(QStringLiteral("SELECT anonymous, org_name, org_remark, number, time FROM poll_answers "
                                                "WHERE item_id = ? ORDER BY row_id"),
                                 {itemId})) {
        const bool anonymous = r[0].toInt() == 1;
        out << QVariantMap{{QStringLiteral("org_name"), anonymous ? kAnonymousName : r[1].toString()},
                           {QStringLiteral("org_remark"), anonymous ? kAnonymousName : r[2].toString()},
                           {QStringLiteral("score_number"), r[3].toInt()},
                           {QStringLiteral("ct"), r[4].toDouble()}};
    }
    return ok(out);
}

// ---- sign-ups ----

QVariantMap PollModule::signUpOf(const Poll& poll, const QString& me) {
    QVariantMap s = poll.fields;
    s.insert(QStringLiteral("signup_id"), poll.id);
    s.insert(QStringLiteral("is_close"), isClosed(poll));
    const int count = db.value(QStringLiteral("SELECT COUNT(*) FROM signup_users WHERE signup_id = ?"), {poll.id}).toInt();
    const bool mine =
        db.value(QStringLiteral("SELECT 1 FROM signup_users WHERE signup_id = ? AND uid = ?"), {poll.id, me}).isValid();
    // A limit of 0, or none, means any number may sign up, and is_full then stays false.
    const qint64 limit = pollWhole(poll.fields.value(QStringLiteral("signup_usercount_limit")), 0);
    // The count follows the visibility rule of the votes and scores; whether there is room is
    // told to everyone.
    s.insert(QStringLiteral("signupusercount"), othersCountsVisible(poll, me, mine) ? count : 0);
    // Uses the real count even when the number sent is blanked to 0, so with a limit of 20 and 20
    // sign-ups a member reads a count of 0 together with a full sign-up.
    s.insert(QStringLiteral("is_full"), limit > 0 && count >= limit);
    s.insert(QStringLiteral("is_signup"), mine);
    return s;
}

Reply PollModule::signUpDetail(const QString& me, const QVariantMap& body) {
    const auto poll = readablePoll(me, QStringLiteral("signup"), pollField(body, "signup_id"));
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    return ok(signUpOf(std::get<Poll>(poll), me));
}

Reply PollModule::signUp(const QString& me, const QVariantMap& body) {
    const QString orgId = pollField(body, "org_id");
    const auto answerable = answerablePoll(me, QStringLiteral("signup"), pollField(body, "signup_id"), orgId, QStringLiteral("报名"));
    if (const Reply* refused = std::get_if<Reply>(&answerable)) return *refused;
    const Poll& poll = std::get<Poll>(answerable);
    // Tested before the limit, so a member who is already in hears that, and not that the sign-up
    // is full. The primary key over sign-up and member would refuse a second row as well, but only
    // with the general failure text.
    if (db.value(QStringLiteral("SELECT 1 FROM signup_users WHERE signup_id = ? AND uid = ?"), {poll.id, me}).isValid())
        return error(ReplyCode::NoRight, QStringLiteral("您已报名"));
    const qint64 limit = pollWhole(poll.fields.value(QStringLiteral("signup_usercount_limit")), 0);
    const qint64 count = db.value(QStringLiteral("SELECT COUNT(*) FROM signup_users WHERE signup_id = ?"), {poll.id}).toLongLong();
    if (limit > 0 && count >= limit) return error(ReplyCode::NoRight, QStringLiteral("报名已满员"));
    const auto [orgName, remark] = memberNames(orgId, me);
    // The values follow the column order of signup_users. The fixed 0 is the reconfirm_status of a
    // member who has not been asked yet; signUpNotice moves it to 1, and reconfirm to 2 for yes or
    // 3 for no.
    if (!db.exec(QStringLiteral("INSERT INTO signup_users VALUES(?,?,?,?,?,0,?)"), {poll.id, me, orgId, orgName, remark, nowMs()}))
        return error(ReplyCode::ServerFault, QStringLiteral("报名失败"));
    return ok();
}

Reply PollModule::signUpUsers(const QString& me, const QVariantMap& body, const QList<int>& statuses) {
    const auto poll = managedPoll(me, QStringLiteral("signup"), pollField(body, "signup_id"));
    if (const Reply* refused = std::get_if<Reply>(&poll)) return *refused;
    QVariantList out;
    for (const auto& r : db.rows(QStringLiteral("SELECT uid, reconfirm_status, org_name, org_remark FROM signup_users "
                                                "WHERE signup_id = ? ORDER BY time, uid"),
                                 {std::get<Poll>(poll).id})) {
        // The filter runs over the rows already read, so the order by time is the same in the full
        // list and in the filtered ones.
        if (!statuses.isEmpty() && !statuses.contains(r[1].toInt())) continue;
        out << QVariantMap{{QStringLiteral("my_uid"), r[0].toString()},
                           {QStringLiteral("reconfirm_status"), r[1].toInt()},
                           {QStringLiteral("org_name"), r[2].toString()},
                           {QStringLiteral("org_remark"), r[3].toString()}};
    }
    return ok(out);
}

Reply PollModule::signUpNotice(const QString& me, const QVariantMap& body, bool reconfirm) {
    const auto found = managedPoll(me, QStringLiteral("signup"), pollField(body, "signup_id"));
    if (const Reply* refused = std::get_if<Reply>(&found)) return *refused;
    const Poll& poll = std::get<Poll>(found);
    const QString content = pollField(body, "text_content").trimmed();
    if (content.isEmpty() || content.size() > kMaxNoticeText) return error(ReplyCode::BadRequest, QStringLiteral("通知内容不正确"));
    const auto uids = pollIds(body.value(QStringLiteral("uids")));
    if (!uids || uids->isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择成员"));
    // All members are checked before anything is stored or sent, so one who has not signed up
    // stops the whole notice.
    for (const QString& uid : *uids)
        if (!db.value(QStringLiteral("SELECT 1 FROM signup_users WHERE signup_id = ? AND uid = ?"), {poll.id, uid}).isValid())
            return error(ReplyCode::BadRequest, QStringLiteral("所选成员未报名"));
    const QString orgId = pollField(body, "org_id");
    QStringList msgIds;
    // The ids are drawn before the transaction because the stored request and the notice must
    // carry the same one: reconfirm finds the request by the id that the member's app sends back.
    for (qsizetype i = 0; i < uids->size(); ++i) msgIds << QStringLiteral("sm-") + ServerCrypto::randomHex(8);
    if (reconfirm) {
        // Every asked member's request is kept, or none; the notices go out only then.
        ServerDb::Transaction txn(db);
        bool good = txn.began();
        // The status moves only from 0 to 1. A member who has answered already can be asked again,
        // but his 2 or 3 stays until he answers anew.
        for (qsizetype i = 0; good && i < uids->size(); ++i)
            good = db.exec(QStringLiteral("INSERT INTO signup_reconfirm_msgs VALUES(?,?,?,?,?)"),
                           {msgIds[i], poll.id, (*uids)[i], me, orgId}) &&
                   db.exec(QStringLiteral("UPDATE signup_users SET reconfirm_status = 1 WHERE signup_id = ? AND uid = ? "
                                          "AND reconfirm_status = 0"),
                           {poll.id, (*uids)[i]});
        if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("发送失败"));
    }
    for (qsizetype i = 0; i < uids->size(); ++i) {
        const QString& uid = (*uids)[i];
        const QString& msgId = msgIds[i];
        // Sent after the commit, so no member receives a reconfirmation whose msg_id the server
        // could not find later.
        ctx.tellKept(uid, reconfirm ? QStringLiteral("notify_signup_reconfirm") : QStringLiteral("notify_signup_receipt"),
                     {{QStringLiteral("my_uid"), me},
                      {QStringLiteral("signup_id"), poll.id},
                      {QStringLiteral("org_id"), orgId},
                      {QStringLiteral("msg_id"), msgId},
                      {QStringLiteral("text_content"), content},
                      {QStringLiteral("ct"), double(nowMs())}});
    }
    return ok();
}

// Takes a member's yes or no to a stored request and reports it to the manager who asked. The
// sign-up, the sender and the organisation come from the stored row, not from the request, which
// names just the message. The row is kept afterwards, so the same message can be answered again
// and the last answer counts.
Reply PollModule::reconfirm(const QString& me, const QVariantMap& body) {
    const auto rows = db.rows(QStringLiteral("SELECT signup_id, sender, org_id FROM signup_reconfirm_msgs "
                                             "WHERE msg_id = ? AND uid = ?"),
                              {pollField(body, "msg_id"), me});
    if (rows.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("通知不存在"));
    const QVariant confirm = body.value(QStringLiteral("is_confirm"));
    // A missing or unreadable answer becomes -1 and is refused, so it is not taken for a "no".
    const qint64 flag = pollWhole(confirm, -1);
    if (flag != 0 && flag != 1) return error(ReplyCode::BadRequest, QStringLiteral("参数不正确"));
    const int status = flag == 1 ? 2 : 3;
    const auto& r = rows.first();
    if (!db.exec(QStringLiteral("UPDATE signup_users SET reconfirm_status = ? WHERE signup_id = ? AND uid = ?"),
                 {status, r[0], me}))
        return error(ReplyCode::ServerFault, QStringLiteral("保存失败"));
    ctx.tellKept(r[1].toString(), QStringLiteral("notify_signup_reconfirm_result"),
                 {{QStringLiteral("my_uid"), me},
                  {QStringLiteral("signup_id"), r[0].toString()},
                  {QStringLiteral("org_id"), r[2].toString()},
                  {QStringLiteral("text_content"), status == 2 ? QStringLiteral("已确认报名") : QStringLiteral("确认为否")},
                  {QStringLiteral("ct"), double(nowMs())},
                  {QStringLiteral("reconfirm_status"), status}});
    return ok();
}

// Prices a text message to the chosen members and keeps it as an order; no money moves here. The
// client shows the price and then calls smsSend with the returned id. Both the price and the
// balance are taken from the publishing organisation, whatever organisation the request names.
Reply PollModule::smsDeduct(const QString& me, const QVariantMap& body) {
    const auto found = managedPoll(me, QStringLiteral("signup"), pollField(body, "signup_id"));
    if (const Reply* refused = std::get_if<Reply>(&found)) return *refused;
    const Poll& poll = std::get<Poll>(found);
    const QString content = pollField(body, "text_content").trimmed();
    if (content.isEmpty() || content.size() > kMaxNoticeText) return error(ReplyCode::BadRequest, QStringLiteral("通知内容不正确"));
    const auto uids = pollIds(body.value(QStringLiteral("uids")));
    if (!uids || uids->isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择成员"));
    const bool everyone = pollWhole(body.value(QStringLiteral("is_notify_all_users")), 0) == 1;
    SmsOrder order{me, {}, content, poll.orgId, 0};
    for (const QString& uid : *uids) {
        if (!db.value(QStringLiteral("SELECT 1 FROM signup_users WHERE signup_id = ? AND uid = ?"), {poll.id, uid}).isValid())
            return error(ReplyCode::BadRequest, QStringLiteral("所选成员未报名"));
        // Without "notify everyone" only those not reachable on the link now get a text message.
        if (!everyone && ctx.isOnline(uid)) continue;
        order.phones << db.value(QStringLiteral("SELECT phone FROM users WHERE uid = ?"), {uid}).toString();
    }
    const int users = int(order.phones.size());
    // One message per phone, at the publishing organisation wallet's price.
    order.cents = qint64(users) * walletSmsPriceCents(ctx, poll.orgId);
    // An early answer for the manager. The balance may still change before the send, so
    // walletDeduct has the last word there.
    if (order.cents > walletOrgBalanceCents(ctx, poll.orgId))
        return error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"));
    const QString id = QStringLiteral("ord-") + ServerCrypto::randomHex(8);
    const qint64 cents = order.cents;
    smsOrders_.insert(id, order);
    return ok(QVariantMap{{QStringLiteral("_id"), id},
                          {QStringLiteral("order_detail"),
                           QVariantMap{{QStringLiteral("is_charge"), cents > 0},
                                       {QStringLiteral("user_count"), users},
                                       {QStringLiteral("consumption_quantity"), users},
                                       {QStringLiteral("total_price"), cents / 100.0}}}});
}

Reply PollModule::smsSend(const QString& me, const QVariantMap& body) {
    const QString id = pollField(body, "order_id");
    const auto it = smsOrders_.find(id);
    // An order belongs to the manager who had it priced; another manager has to ask for his own.
    // An unknown id and a foreign one get the same reply.
    if (it == smsOrders_.end() || it->uid != me) return error(ReplyCode::NoRight, QStringLiteral("扣费订单无效"));
    // Payment comes before the first message. If it fails, the order stays in the table, so the
    // same id can be sent again once the wallet has been filled.
    if (const ReplyCode paid = walletDeduct(ctx, it->orgId, me, it->cents, QStringLiteral("报名短信通知")); paid != ReplyCode::Ok)
        return paid == ReplyCode::BalanceShort ? error(ReplyCode::BalanceShort, QStringLiteral("账户余额不足"))
                                         : error(paid, QStringLiteral("扣费失败"));
    for (const QString& phone : it->phones) ServerContext::console(QStringLiteral("短信 → %1: %2").arg(phone, it->text));
    // Removed after the loop because `it` still supplies the phones and the text. With the order
    // gone, a repeated request is refused and the batch is not charged twice.
    smsOrders_.erase(it);
    return ok();
}

// Lets a manager set the status of several members by hand, to one of the four values 0 to 3. The
// members receive no notice of it.
Reply PollModule::modifyStatus(const QString& me, const QVariantMap& body) {
    const auto found = managedPoll(me, QStringLiteral("signup"), pollField(body, "signup_id"));
    if (const Reply* refused = std::get_if<Reply>(&found)) return *refused;
    const Poll& poll = std::get<Poll>(found);
    const qint64 status = pollWhole(body.value(QStringLiteral("reconfirm_status")), -1);
    if (status < 0 || status > 3) return error(ReplyCode::BadRequest, QStringLiteral("状态不正确"));
    const auto uids = pollIds(body.value(QStringLiteral("uids")));
    if (!uids || uids->isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("请选择成员"));
    ServerDb::Transaction txn(db);
    bool good = txn.began();
    for (const QString& uid : *uids) {
        good = good && db.exec(QStringLiteral("UPDATE signup_users SET reconfirm_status = ? WHERE signup_id = ? AND uid = ?"),
                               {status, poll.id, uid});
        // An update that matches no row is no error for the database, so the number of changed
        // rows shows whether the member has signed up. It has to be read right after the update it
        // belongs to. One member who is missing leaves the others unchanged too.
        good = good && db.changes() == 1;
    }
    if (!good || !txn.commit()) return error(ReplyCode::BadRequest, QStringLiteral("所选成员未报名"));
    return ok();
}

// ---- exports ----

namespace {

// What an export writes: its header, and for a vote or a score its options in order, each by
// its id with its label. Made on the loop; the rows are read from it off the loop.
struct PollSheetPlan {
    // The texts are kept as UTF-8 bytes because the reader binds them to SQLite and puts them into
    // cells as they are, without converting them again for each row.
    struct Option {
        QByteArray itemId;
        QByteArray label;
    };
    QString kind;  // "vote", "score", "signup"
    QString pollId;
    QStringList header;
    QList<Option> options;
};

// The export's rows, options in order and each option's answers in the order they came, or the
// sign-ups in the order they came, handed to `put` in batches; false when the database could
// not be read to the end. An option's answers are read in their order from the index by option
// (poll_answers_in_order): read for the whole poll at once, they went through a sort of every
// row, which cost as much as writing the sheet.
bool readPollRows(const QString& dbPath, const PollSheetPlan& plan, const std::function<bool(SheetRows&&)>& put) {
    const bool signUp = plan.kind == QLatin1String("signup");
    // The width of the header drives the row layout below: 4 columns for a sign-up or a vote, 5
    // for a score. Header and cells must therefore be changed together.
    const int cellsPerRow = int(plan.header.size());
    sqlite3* db = nullptr;
    bool good = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    if (good) {
        // The server's own connection may be writing at the same moment; the read then waits up to
        // two seconds for the lock before it fails.
        sqlite3_busy_timeout(db, 2000);
        good = sqlite3_prepare_v2(
                   db,
                   signUp ? "SELECT org_name, org_remark, reconfirm_status, time FROM signup_users WHERE signup_id = ? "
                            "ORDER BY time, uid"
                          : "SELECT anonymous, org_name, org_remark, number, time FROM poll_answers "
                            "WHERE item_id = ? AND poll_id = ? ORDER BY row_id",
                   -1, &st, nullptr) == SQLITE_OK;
    }
    const QByteArray id = plan.pollId.toUtf8();
    // Indexed by reconfirm_status. 0 and 1 share a text, so the sheet does not tell a member who
    // was never asked from one who has not answered yet.
    static const QByteArray kStatus[] = {QStringLiteral("未确认").toUtf8(), QStringLiteral("未确认").toUtf8(),
                                         QStringLiteral("已确认").toUtf8(), QStringLiteral("确认为否").toUtf8()};
    const QByteArray anonymous = kAnonymousName.toUtf8();
    ExportClock clock;
    SheetRowBatcher rows(cellsPerRow, put);
    // Starts as done, so a poll without options, for which no statement is ever stepped, still
    // counts as read to the end.
    int step = SQLITE_DONE;
    // The pointers belong to SQLite and hold only until the next step or reset, so a row must be
    // handed on before that. For each column the text is fetched before its byte length, the order
    // SQLite asks for, since fetching may convert the value and change its length.
    const auto text = [&st](int c) { return reinterpret_cast<const char*>(sqlite3_column_text(st, c)); };
    if (good && signUp) {
        // SQLITE_STATIC makes SQLite use the bytes without copying them, so `id` and the plan's
        // options have to stay alive until the statement is finalised.
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        while (good && (step = sqlite3_step(st)) == SQLITE_ROW) {
            const int status = sqlite3_column_int(st, 2);
            const QByteArray& statusText = status >= 0 && status < 4 ? kStatus[status] : kStatus[0];
            const QByteArray time = clock.text(sqlite3_column_int64(st, 3));
            const char* cells[] = {text(0), text(1), statusText.constData(), time.constData()};
            const int lengths[] = {sqlite3_column_bytes(st, 0), sqlite3_column_bytes(st, 1), int(statusText.size()),
                                   int(time.size())};
            good = rows.add(cells, lengths);
        }
    }
    for (qsizetype o = 0; good && !signUp && o < plan.options.size(); ++o) {
        const PollSheetPlan::Option& option = plan.options[o];
        // One statement serves all options. It has to be reset before it can be bound again, as
        // SQLite refuses to bind a statement that has been stepped and not reset.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, option.itemId.constData(), int(option.itemId.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, id.constData(), int(id.size()), SQLITE_STATIC);
        while (good && (step = sqlite3_step(st)) == SQLITE_ROW) {
            const bool hidden = sqlite3_column_int(st, 0) == 1;
            const QByteArray number = QByteArray::number(sqlite3_column_int(st, 3));
            const QByteArray time = clock.text(sqlite3_column_int64(st, 4));
            const char* org = hidden ? anonymous.constData() : text(1);
            const char* name = hidden ? anonymous.constData() : text(2);
            const int orgLength = hidden ? int(anonymous.size()) : sqlite3_column_bytes(st, 1);
            const int nameLength = hidden ? int(anonymous.size()) : sqlite3_column_bytes(st, 2);
            // A score's rows carry the number given before the time.
            const char* cells[] = {option.label.constData(), org, name, number.constData(), time.constData()};
            const int lengths[] = {int(option.label.size()), orgLength, nameLength, int(number.size()), int(time.size())};
            // A vote has no number column, so the time moves from the fifth cell to the fourth and
            // its length moves with it. Without that the sheet would show the stored 0 under the
            // heading for the time.
            if (cellsPerRow == 4) {
                cells[3] = time.constData();
                const int voteLengths[] = {lengths[0], lengths[1], lengths[2], lengths[4]};
                good = rows.add(cells, voteLengths);
            } else {
                good = rows.add(cells, lengths);
            }
        }
        // A loop that ends with anything but SQLITE_DONE has met an error such as a lock held too
        // long. Checked for each option, because the next one would overwrite `step` and the sheet
        // would silently lack rows.
        good = good && step == SQLITE_DONE;
    }
    good = good && step == SQLITE_DONE && rows.finish();
    // Runs on the failure paths as well: finalising or closing a null pointer does nothing, and
    // SQLite can hand out a connection to be closed even when the open failed.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return good;
}

// The export's sheet: its rows read on a connection of their own (read-only, beside the loop's)
// on a thread of their own while this thread writes them.
bool writePollSheet(const QString& dbPath, const PollSheetPlan& plan, XlsxSheetWriter& writer, const QString& path,
                    QString* failure) {
    if (!writer.open(path, plan.kind, plan.header)) return writer.close(failure);
    // A score's rows carry the number given (the fourth column): a figure in the sheet.
    if (plan.kind == QLatin1String("score")) writer.setNumberColumn(3);
    const bool good = writeSheetRows(
        writer, int(plan.header.size()),
        [&dbPath, &plan](const std::function<bool(SheetRows&&)>& put) { return readPollRows(dbPath, plan, put); },
        failure);
    // The close stands first so that it also runs when the rows failed; the other way round, &&
    // would skip it and leave the writer open.
    return writer.close(failure) && good;
}

}  // namespace

// Works in two parts. Here the right is checked and the plan made with the names, options and file
// name; then the work off the loop receives copies of these and uses neither this object nor its
// database connection. `answer` is called once on each path: at once for a refusal, otherwise when
// the sheet is done.
void PollModule::exportSheet(const QString& me, const QVariantMap& body, const QString& kind,
                             RouteTable::HttpAnswer answer) {
    const QString id = pollField(body, (kind + QStringLiteral("_id")).toLatin1().constData());
    const auto found = managedPoll(me, kind, id);
    if (const Reply* refused = std::get_if<Reply>(&found)) {
        answer(*refused);
        return;
    }
    const Poll& poll = std::get<Poll>(found);
    PollSheetPlan plan{kind, poll.id, {}, {}};
    if (kind == QLatin1String("signup")) {
        plan.header = QStringList{QStringLiteral("组织"), QStringLiteral("姓名"), QStringLiteral("确认状态"),
                                  QStringLiteral("报名时间")};
    } else {
        plan.header = kind == QLatin1String("vote")
                          ? QStringList{QStringLiteral("选项"), QStringLiteral("组织"), QStringLiteral("姓名"),
                                        QStringLiteral("投票时间")}
                          : QStringList{QStringLiteral("选项"), QStringLiteral("组织"), QStringLiteral("姓名"),
                                        QStringLiteral("分数"), QStringLiteral("评分时间")};
        // Options are listed from poll_items rather than from the answers, and in their order, so
        // the rows of the sheet follow the poll as its members saw it. The label joins the number
        // and both texts, such as "选项2：B".
        for (const auto& r : db.rows(QStringLiteral("SELECT seq, fields, item_id FROM poll_items WHERE poll_id = ? ORDER BY seq"),
                                     {poll.id})) {
            const QVariantMap item = pollMap(r[1]);
            plan.options.append({r[2].toString().toUtf8(), QStringLiteral("选项%1：%2")
                                                               .arg(r[0].toInt())
                                                               .arg(item.value(QStringLiteral("t_text")).toString() +
                                                                    item.value(QStringLiteral("p_text")).toString())
                                                               .toUtf8()});
        }
    }
    const QString key = kind == QLatin1String("vote")    ? QStringLiteral("voted_users_excel")
                        : kind == QLatin1String("score") ? QStringLiteral("score_users_excel")
                                                         : QStringLiteral("signup_users_excel");
    // The title names the file; only a safe base of it.
    QString title = pollField(body, (kind + QStringLiteral("_title")).toLatin1().constData()).left(kMaxTitle);
    // Characters that file systems reserve become underscores, and leading dots are then removed,
    // so the name is neither hidden nor a relative path. A title of "..a/b" turns into "a_b".
    title.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    while (title.startsWith(QLatin1Char('.'))) title.remove(0, 1);
    // Falls back to the kind when nothing of the title is left. The id comes from the request, but
    // a poll was found under it, so it is one the server made itself.
    const QString fileName = (title.isEmpty() ? kind : title) + QLatin1Char('_') + id + QStringLiteral(".xlsx");
    struct Built {
        QByteArray base64;
        QString failure;
    };
    // Shared by the two functions below: the first fills it off the loop, the second reads it when
    // the first is done. The shared pointer keeps it alive after this method has returned.
    auto built = std::make_shared<Built>();
    const QString dir = ctx.options.dataDir;
    ctx.offLoop(
        [built, plan, dir] {
            built->base64 = XlsxSheet::base64FromDatabase(
                dir,
                [&plan](const QString& dbPath, XlsxSheetWriter& writer, const QString& path, QString* failure) {
                    return writePollSheet(dbPath, plan, writer, path, failure);
                },
                &built->failure);
        },
        [built, fileName, key, answer] {
            // An empty result is the sign of failure; the detailed reason stays in `failure` and
            // the client gets the general text.
            if (built->base64.isEmpty()) {
                answer(error(ReplyCode::ServerFault, QStringLiteral("导出失败")));
                return;
            }
            answer(ok(QVariantMap{{QStringLiteral("file_name"), fileName}, {key, built->base64}}));
        });
}

// Replaces the definitions an announcement carries with the polls as this member sees them, with
// current counts and his own answers. The copy stored with the announcement holds what was
// published and has no counts, so they are worked out anew each time.
void PollModule::putSeenBy(QVariantMap& a, const QString& me) {
    // Each poll by the id its definition was given when stored; one no longer there keeps its
    // definition as it is.
    const auto seen = [&](const QVariant& definition, const QString& kind) -> QVariant {
        const QVariantMap d = definition.toMap();
        const auto poll = pollOf(kind, d.value(kind + QStringLiteral("_id")).toString());
        if (!poll) return definition;
        return kind == QLatin1String("vote") ? voteOf(*poll, me) : kind == QLatin1String("score") ? scoreOf(*poll, me) : signUpOf(*poll, me);
    };
    if (a.value(QStringLiteral("vote_list")).typeId() == QMetaType::QVariantList) {
        // The list is changed as a copy and put back, since value() does not give access to the
        // list inside the map.
        QVariantList votes = a.value(QStringLiteral("vote_list")).toList();
        for (QVariant& v : votes) v = seen(v, QStringLiteral("vote"));
        a.insert(QStringLiteral("vote_list"), votes);
    }
    for (const QString& kind : {QStringLiteral("signup"), QStringLiteral("score")}) {
        const QString key = kind + QStringLiteral("_detail");
        if (a.value(key).typeId() == QMetaType::QVariantMap) a.insert(key, seen(a.value(key), kind));
    }
}

void putPollsSeenBy(ServerContext& context, QVariantMap& announcement, const QString& asker) {
    // A module made for this one call is enough here: putSeenBy works from the database and does
    // not touch the SMS orders, which are the only state an instance keeps.
    PollModule(context).putSeenBy(announcement, asker);
}

void registerPollRoutes(RouteTable& table, ServerContext& context) {
    // The handlers registered below share this one instance, and their copies of the pointer keep
    // it alive. The sharing matters for SMS orders, which smsDeduct leaves in the instance for
    // smsSend.
    auto m = std::make_shared<PollModule>(context);
    // Without the tables neither the publish hook nor any route is set up; the cause is then in
    // the context's setupError.
    if (!m->ensureTables()) return;
    context.storePolls = [m](int serverType, const QString& ori, const QString& orgId, const QString& uid,
                             QVariantMap& fields) { return m->storeOnPublish(serverType, ori, orgId, uid, fields); };
    // The handler passed on to the table copies `m` and `f`, because it runs long after this
    // function has ended. The outer function may refer to `table` directly, as it is used only
    // here.
    const auto link = [&](const char* route, std::function<Reply(PollModule&, const LinkCall&)> f) {
        table.link(QString::fromLatin1(route), [m, f](const LinkCall& c) { return f(*m, c); });
    };
    link("api.voteHandler.get_votes_by_ori_notice_id", [](PollModule& p, const LinkCall& c) { return p.votes(c.me, c.body); });
    link("api.voteHandler.get_vote_detail", [](PollModule& p, const LinkCall& c) { return p.voteDetail(c.me, c.body); });
    link("api.voteHandler.org_notice_voting", [](PollModule& p, const LinkCall& c) { return p.vote(c.me, c.body); });
    link("api.voteHandler.get_org_notice_voted_users", [](PollModule& p, const LinkCall& c) { return p.voters(c.me, c.body); });
    link("api.scoreHandler.get_score_detail", [](PollModule& p, const LinkCall& c) { return p.scoreDetail(c.me, c.body); });
    link("api.scoreHandler.org_notice_doscore", [](PollModule& p, const LinkCall& c) { return p.doScore(c.me, c.body, false); });
    link("api.scoreHandler.org_notice_doscore_many",
         [](PollModule& p, const LinkCall& c) { return p.doScore(c.me, c.body, true); });
    link("api.scoreHandler.get_org_notice_score_users", [](PollModule& p, const LinkCall& c) { return p.scorers(c.me, c.body); });
    link("api.signupHandler.get_signup_detail", [](PollModule& p, const LinkCall& c) { return p.signUpDetail(c.me, c.body); });
    link("api.signupHandler.org_notice_signuping", [](PollModule& p, const LinkCall& c) { return p.signUp(c.me, c.body); });
    link("api.signupHandler.get_org_notice_signup_users",
         [](PollModule& p, const LinkCall& c) { return p.signUpUsers(c.me, c.body, {}); });
    // Asked but unanswered members (1) and those never asked (0) are listed together as still to
    // be confirmed.
    link("api.signupHandler.get_ready_confirm_users",
         [](PollModule& p, const LinkCall& c) { return p.signUpUsers(c.me, c.body, {0, 1}); });
    link("api.signupHandler.get_confirm_yes_users",
         [](PollModule& p, const LinkCall& c) { return p.signUpUsers(c.me, c.body, {2}); });
    link("api.signupHandler.get_confirm_no_users",
         [](PollModule& p, const LinkCall& c) { return p.signUpUsers(c.me, c.body, {3}); });
    link("api.signupHandler.send_signup_reconfirm_msg",
         [](PollModule& p, const LinkCall& c) { return p.signUpNotice(c.me, c.body, true); });
    link("api.signupHandler.send_signup_receipt_msg",
         [](PollModule& p, const LinkCall& c) { return p.signUpNotice(c.me, c.body, false); });
    link("api.signupHandler.signup_reconfirm", [](PollModule& p, const LinkCall& c) { return p.reconfirm(c.me, c.body); });
    link("api.signupHandler.send_signup_reconfirm_sms_deduct_info",
         [](PollModule& p, const LinkCall& c) { return p.smsDeduct(c.me, c.body); });
    link("api.signupHandler.send_signup_reconfirm_sms", [](PollModule& p, const LinkCall& c) { return p.smsSend(c.me, c.body); });
    link("api.signupHandler.modify_signup_reconfirm_status_many",
         [](PollModule& p, const LinkCall& c) { return p.modifyStatus(c.me, c.body); });
    const std::pair<const char*, const char*> exports[] = {
        {"api.voteHandler.export_org_notice_voted_users_to_excel", "vote"},
        {"api.scoreHandler.export_org_notice_score_users_to_excel", "score"},
        {"api.signupHandler.export_org_notice_signup_users_to_excel", "signup"}};
    for (const auto& [route, kind] : exports) {
        // A QString of its own for each handler: the handler outlives the loop, and before C++20 a
        // lambda cannot capture the structured binding `kind` itself.
        const QString k = QString::fromLatin1(kind);
        // Deferred because exportSheet answers later, after the sheet has been written off the
        // loop; `answer` is moved along so that it is still there by then.
        table.httpDeferred(
            QString::fromLatin1(route),
            [m, k](const HttpCall& c, RouteTable::HttpAnswer answer) { m->exportSheet(c.me, c.params, k, std::move(answer)); },
            Access::Token);
    }
}

}  // namespace pserver
