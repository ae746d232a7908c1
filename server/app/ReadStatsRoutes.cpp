// Read marks, read statistics, the comment export and the teletext notes of announcements.
//
// An announcement is keyed by the id it was first published under: every copy (one per
// receiving organisation) shares that key. A member's read mark is kept per (announcement,
// member, organisation), so a member of two receiving organisations counts once in each. The
// figures of an organisation are those of its own copy's addressed members, plus, in its
// total, the totals of its direct subordinates that hold the announcement (or hold it further
// down). Managers (the statistics right) of the organisation or of one above it may see them.
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "RouteTable.h"
#include "ServerModules.h"
#include "XlsxSheet.h"
#include "net/FrameCodec.h"
#include "net/ServerCrypto.h"

namespace pserver {

namespace {

// Safe to run at each start, since each statement is IF NOT EXISTS, but the tables it indexes and
// hangs triggers on must exist first. The triggers chain: deleting a member deletes his read marks
// in that organisation, and each deleted mark lowers its read counter. A member moved from level 2
// to level 3 takes one off the (organisation, 2) row and adds one to (organisation, 3). Counter
// rows that reach zero stay in place.
const char* const kReadStatsSchema = R"SQL(
CREATE INDEX IF NOT EXISTS announcement_comments_by_notice
  ON announcement_comments(ori_notice_id, create_time);
CREATE TABLE IF NOT EXISTS announcement_shorthands(msg_id TEXT PRIMARY KEY,
  ori_notice_id TEXT NOT NULL, msg_type INTEGER NOT NULL, ct INTEGER NOT NULL,
  slice_id TEXT NOT NULL, text TEXT NOT NULL DEFAULT '', text_color TEXT NOT NULL DEFAULT '',
  o_url TEXT NOT NULL DEFAULT '', file_name TEXT NOT NULL DEFAULT '', uid TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS announcement_shorthands_by_notice
  ON announcement_shorthands(ori_notice_id, ct);
CREATE INDEX IF NOT EXISTS announcements_by_ori ON announcements(ori_notice_id);
CREATE INDEX IF NOT EXISTS announcement_reads_by_member ON announcement_reads(uid, org_id);
CREATE TRIGGER IF NOT EXISTS announcement_reads_leave AFTER DELETE ON org_members BEGIN
  DELETE FROM announcement_reads WHERE uid = OLD.uid AND org_id = OLD.org_id;
END;
CREATE TABLE IF NOT EXISTS announcement_read_counts(ori_notice_id TEXT NOT NULL, org_id TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(ori_notice_id, org_id));
CREATE TRIGGER IF NOT EXISTS announcement_reads_count AFTER INSERT ON announcement_reads BEGIN
  INSERT INTO announcement_read_counts VALUES(NEW.ori_notice_id, NEW.org_id, 1)
    ON CONFLICT(ori_notice_id, org_id) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS announcement_reads_uncount AFTER DELETE ON announcement_reads BEGIN
  UPDATE announcement_read_counts SET n = n - 1 WHERE ori_notice_id = OLD.ori_notice_id AND org_id = OLD.org_id;
END;
CREATE TABLE IF NOT EXISTS org_level_counts(org_id TEXT NOT NULL, level INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(org_id, level));
CREATE TRIGGER IF NOT EXISTS org_members_count AFTER INSERT ON org_members BEGIN
  INSERT INTO org_level_counts VALUES(NEW.org_id, NEW.level, 1) ON CONFLICT(org_id, level) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS org_members_uncount AFTER DELETE ON org_members BEGIN
  UPDATE org_level_counts SET n = n - 1 WHERE org_id = OLD.org_id AND level = OLD.level;
END;
CREATE TRIGGER IF NOT EXISTS org_members_recount AFTER UPDATE OF org_id, level ON org_members BEGIN
  UPDATE org_level_counts SET n = n - 1 WHERE org_id = OLD.org_id AND level = OLD.level;
  INSERT INTO org_level_counts VALUES(NEW.org_id, NEW.level, 1) ON CONFLICT(org_id, level) DO UPDATE SET n = n + 1;
END;
)SQL";

// The counters start from the rows as they are, whatever wrote them before the triggers.
const char* const kReadStatsCounts = R"SQL(
DELETE FROM org_level_counts;
INSERT INTO org_level_counts SELECT org_id, level, COUNT(*) FROM org_members GROUP BY org_id, level;
DELETE FROM announcement_read_counts;
INSERT INTO announcement_read_counts SELECT ori_notice_id, org_id, COUNT(*) FROM announcement_reads
  GROUP BY ori_notice_id, org_id;
)SQL";

// Teletext: server kinds of a text post, a picture post and a time mark opening a slice.
constexpr int kShortText = 125;
// Stored with a picture address and file name; its text may be empty, which a text post's may not.
constexpr int kShortPicture = 126;
// A row of the same table as the posts, sharing the slice_id of the posts it opens and leaving
// text and address at their empty defaults.
constexpr int kShortMark = 127;
// A post more than this after the previous one opens a new slice.
constexpr qint64 kSliceGapMs = 30LL * 60 * 1000;
// Page size of the first fetch and of a history fetch; the query asks for one row more, to see
// whether a slice's time mark comes next.
constexpr int kShortPage = 20;
// Kept apart from the page size because a fetch of newer notes catches up on what was posted since
// the client's last item.
constexpr int kShortNewest = 200;  // a "new" fetch answers at most this many

// A missing key and a value of blanks both come out as an empty string, so callers test for
// emptiness alone.
QString rsText(const QVariantMap& body, const char* key) {
    return body.value(QLatin1String(key)).toString().trimmed();
}

// Requests name the announcement under either of two keys; when both are filled,
// user_org_notice_id wins.
QString rsNoticeId(const QVariantMap& body) {
    const QString id = rsText(body, "user_org_notice_id");
    return id.isEmpty() ? rsText(body, "org_notice_id") : id;
}

// The text a comment of a kind stands for in the export.
QString commentCellText(int msgType, const QString& text) {
    // Several kinds share one tag: kind 21 with the text "abc" gives "[图片]abc". With an empty text
    // the result is the bare tag, or empty for an untagged kind, and the export relies on that to
    // learn whether a tag is needed.
    switch (msgType) {
        case 10: case 21: case 26: case 114: return QStringLiteral("[图片]") + text;
        case 6: case 20: case 25: case 115: return QStringLiteral("[语音]") + text;
        case 49: case 50: case 51: case 116: return QStringLiteral("[视频]") + text;
        default: return text;
    }
}

// A title as part of a file name: no separators, no leading dots, not too long.
QString fileTitle(const QString& title) {
    // Walks UTF-16 units and keeps letters, digits, '-' and '_': "春 招/v1.2" becomes "春招v12".
    // Halves of surrogate pairs are not letters, so they drop out and the cut at 40 cannot split a
    // pair. A title with nothing left gets a fixed name.
    QString out;
    for (const QChar c : title)
        if (c.isLetterOrNumber() || c == u'-' || c == u'_') out.append(c);
    out = out.left(40);
    return out.isEmpty() ? QStringLiteral("公告") : out;
}

}  // namespace

// Holds no data of its own beyond what ServerModule gives it, so one instance serves all the
// routes. Each handler first turns the id it was given into the announcement's key, then checks
// the caller's right against the copies or the organisation tree, and only then reads or writes.
class ReadStatsModule : public ServerModule {
public:
    explicit ReadStatsModule(ServerContext& context) : ServerModule(context) {}

    // Must succeed before a route is linked, because the handlers rely on the tables and counters
    // it sets up.
    bool ensureTables();
    Reply readMark(const QString& me, const QVariantMap& body);
    Reply readers(const QString& me, const QVariantMap& body);
    // withDirect adds the same figures for each direct subordinate organisation that the
    // announcement reached.
    Reply statistics(const QString& me, const QVariantMap& body, bool withDirect);
    Reply enterInfo(const QString& me, const QVariantMap& body);
    // Returns before the workbook is made; `answer` is called once, either at once with a refusal
    // or later with the result.
    void exportComments(const QString& me, const QVariantMap& body, RouteTable::HttpAnswer answer);
    Reply shorthands(const QString& me, const QVariantMap& body);
    // Text and picture posts share one path; `picture` decides whether a file is stored first and
    // whether an empty text is allowed.
    Reply postShorthand(const QString& me, const QVariantMap& body, bool picture);
    // With `all` set the whole panel goes, time marks included; otherwise just the posts listed in
    // msg_ids.
    Reply removeShorthands(const QString& me, const QVariantMap& body, bool all);

private:
    // One row of announcements, the version that one receiving organisation holds.
    struct Copy {
        // orgId is the receiving organisation and createOrgId the publishing one; they are equal
        // on the copy a publisher keeps for itself.
        QString id, orgId, createOrgId, createUid;
        // Member levels the copy is addressed to; empty means that nobody in the organisation is
        // addressed.
        QSet<int> levels;
        QVariantMap fields;
    };
    // The key of the announcement a copy id or a first-published id names; empty when none.
    QString keyOf(const QString& id);
    // Expects a key from keyOf, not a copy's own id: the id of a later copy would find that copy
    // alone.
    QList<Copy> copiesOf(const QString& key);
    int level(const QString& orgId, const QString& uid) { return orgMemberLevel(db, orgId, uid); }
    // Whether the member manages the organisation or one above it.
    bool managesOrAbove(const QString& me, const QString& orgId);
    // A copy in the organisation that the member manages, as the teletext and export need.
    std::optional<Copy> managedCopy(const QString& me, const QString& orgId, const QString& key);
    // Takes the row's columns by position, so it fits just the column order selected in
    // shorthands().
    QVariantMap shorthandOf(const ServerDb::Row& r);
};

// The recount runs in one transaction, so that emptying the counters and refilling them take
// effect together. On failure the first error recorded in setupError is kept, as a later one is
// often a consequence of it.
bool ReadStatsModule::ensureTables() {
    if (db.script(kReadStatsSchema)) {
        ServerDb::Transaction txn(db);
        if (txn.began() && db.script(kReadStatsCounts) && txn.commit()) return true;
    }
    if (ctx.setupError.isEmpty()) ctx.setupError = db.lastError();
    return false;
}

// With copies A and B both published under A, the ids A and B both give A. An id that matches no
// row gives an empty key, which callers turn into a refusal.
QString ReadStatsModule::keyOf(const QString& id) {
    if (id.isEmpty()) return {};
    const auto rows = db.rows(QStringLiteral("SELECT notice_id, ori_notice_id FROM announcements "
                                             "WHERE notice_id = ?1 OR ori_notice_id = ?1 LIMIT 1"),
                              {id});
    if (rows.isEmpty()) return {};
    // A row without a first-published id is its own original, so its notice_id serves as the key.
    const QString ori = rows.first()[1].toString();
    return ori.isEmpty() ? rows.first()[0].toString() : ori;
}

// The second condition finds a row whose ori_notice_id is empty, for which keyOf returned its own
// notice_id.
QList<ReadStatsModule::Copy> ReadStatsModule::copiesOf(const QString& key) {
    QList<Copy> out;
    for (const auto& r : db.rows(QStringLiteral("SELECT notice_id, to_org_id, create_org_id, create_uid, levels, fields "
                                                "FROM announcements WHERE ori_notice_id = ?1 OR notice_id = ?1"),
                                 {key})) {
        Copy c{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), {}, {}};
        // The column holds a JSON array: "[1,3]" gives the set {1, 3}. A text that does not parse
        // gives an empty set, that is, nobody addressed.
        for (const QVariant& l : QJsonDocument::fromJson(r[4].toString().toUtf8()).toVariant().toList())
            c.levels.insert(l.toInt());
        c.fields = QJsonDocument::fromJson(r[5].toString().toUtf8()).toVariant().toMap();
        out << c;
    }
    return out;
}

// Climbs from the organisation through its parents and stops at the first where the member's level
// manages. With parents C to B to A, a manager of A may see C, while a manager of another child of
// B may not.
bool ReadStatsModule::managesOrAbove(const QString& me, const QString& orgId) {
    QString at = orgId;
    QSet<QString> seen;  // a broken tree never loops
    while (!at.isEmpty() && !seen.contains(at)) {
        seen.insert(at);
        if (orgLevelManages(level(at, me))) return true;
        // The root's empty parent and an organisation without a row both give an empty string
        // here, which ends the climb.
        at = db.value(QStringLiteral("SELECT parent_id FROM orgs WHERE org_id = ?"), {at}).toString();
    }
    return false;
}

std::optional<ReadStatsModule::Copy> ReadStatsModule::managedCopy(const QString& me, const QString& orgId,
                                                                  const QString& key) {
    // As the screens offer the teletext: the publishing organisation's own copy, still current,
    // to a member who manages there.
    if (key.isEmpty() || !orgLevelManages(level(orgId, me))) return std::nullopt;
    // Holding the announcement is not enough: an organisation that merely received it from another
    // has createOrgId different from its own id and is passed over.
    for (const Copy& c : copiesOf(key)) {
        if (c.orgId != orgId || c.createOrgId != orgId) continue;
        // Zero or an absent field means no expiry. Otherwise it is compared with nowMs() in
        // milliseconds, and the copy counts as expired from that very moment.
        const double overdue = c.fields.value(QStringLiteral("be_overdue_time")).toDouble();
        if (overdue > 0 && overdue <= double(nowMs())) return std::nullopt;
        return c;
    }
    return std::nullopt;
}

// The mark is stored under the announcement's key rather than the copy's id, so it does not matter
// which copy's id the client sends. The insert trigger then raises the organisation's read
// counter.
Reply ReadStatsModule::readMark(const QString& me, const QVariantMap& body) {
    const QString orgId = rsText(body, "org_id");
    const QString key = keyOf(rsNoticeId(body));
    for (const Copy& c : copiesOf(key)) {
        // Without a copy in the named organisation the loop runs out and the answer is NotFound.
        if (c.orgId != orgId) continue;
        // The copy its organisation keeps of what it sent only below is sent to nobody there: those
        // who may open it (its publisher and the organisation's managers, as the list and the
        // detail allow) open it without being counted.
        if (c.levels.isEmpty() && c.createOrgId == orgId && (c.createUid == me || orgLevelManages(level(orgId, me))))
            return ok(QVariantMap());
        // A member whose level is not addressed gets the same NotFound as for an unknown id, so
        // the reply does not tell him that the announcement exists.
        if (!c.levels.contains(level(orgId, me))) break;
        // Marking again changes nothing.
        if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO announcement_reads VALUES(?,?,?)"), {key, me, orgId}))
            return error(ReplyCode::ServerFault, QStringLiteral("设置已读失败"));
        return ok(QVariantMap());
    }
    return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
}

// Lists the addressed members with a read flag, not just those who have read. A manager from above
// who asks about an organisation without a copy gets an empty list, not an error.
Reply ReadStatsModule::readers(const QString& me, const QVariantMap& body) {
    const QString orgId = rsText(body, "org_id");
    const QString key = keyOf(rsNoticeId(body));
    if (key.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    if (!managesOrAbove(me, orgId)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    QVariantList list;
    for (const Copy& c : copiesOf(key)) {
        if (c.orgId != orgId) continue;
        // The readers are loaded once into a set, so the member loop needs no query per member to
        // set the flag.
        QSet<QString> read;
        for (const auto& r : db.rows(QStringLiteral("SELECT uid FROM announcement_reads WHERE ori_notice_id = ? "
                                                    "AND org_id = ?"),
                                     {key, orgId}))
            read.insert(r[0].toString());
        for (const auto& m : db.rows(QStringLiteral("SELECT uid, level FROM org_members WHERE org_id = ? "
                                                    "ORDER BY join_time, uid"),
                                     {orgId})) {
            // Tested against the level the member has now: someone moved out of the addressed
            // levels since publication disappears from the list, even if he had read it.
            if (!c.levels.contains(m[1].toInt())) continue;
            QVariantMap member = orgMemberObject(ctx, orgId, m[0].toString());
            if (member.isEmpty()) continue;
            member.insert(QStringLiteral("had_read_the_notice"), read.contains(m[0].toString()));
            list << member;
        }
    }
    return ok(list);
}

// Example: the organisation sent to 10 with 4 read, its child to 5 with 2 read, and a grandchild
// to 3 with 1 read. The child's total is 8 and 3, the top total 18 and 7, and the direct-under
// figures are one organisation with 8 and 3, since a child brings in everything below it.
Reply ReadStatsModule::statistics(const QString& me, const QVariantMap& body, bool withDirect) {
    const QString orgId = rsText(body, "org_id");
    const QString asked = rsNoticeId(body);
    const QString key = keyOf(asked);
    if (key.isEmpty()) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    if (!managesOrAbove(me, orgId)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));

    // The copies, then the kept counters: members by organisation and level (kept by triggers
    // on the members) and read marks by organisation (kept by triggers on the marks). A mark is
    // only ever made by an addressed member and goes when he leaves the organisation; one whose
    // level has changed since still counts as read, never above the members sent to. The tree is
    // walked in memory.
    QHash<QString, QSet<int>> levelsOf;
    // Doubles as the list of organisations that hold the announcement: one with a copy that
    // addresses nobody is still in the map.
    for (const Copy& c : copiesOf(key)) levelsOf.insert(c.orgId, c.levels);
    // `sent` must be complete before `read` is filled, since each read figure is capped by it: a
    // counter of 5 against 3 addressed members gives 3.
    QHash<QString, int> sent, read;
    for (const auto& r : db.rows(QStringLiteral(
             "SELECT k.org_id, k.level, k.n FROM org_level_counts k WHERE k.org_id IN "
             "(SELECT to_org_id FROM announcements WHERE ori_notice_id = ?1 OR notice_id = ?1)"),
                                 {key}))
        if (levelsOf.value(r[0].toString()).contains(r[1].toInt())) sent[r[0].toString()] += r[2].toInt();
    // Marks of an organisation that no longer holds a copy are left out.
    for (const auto& r : db.rows(QStringLiteral("SELECT org_id, n FROM announcement_read_counts WHERE ori_notice_id = ?"),
                                 {key}))
        if (levelsOf.contains(r[0].toString()))
            read.insert(r[0].toString(), std::min(r[1].toInt(), sent.value(r[0].toString())));

    // The whole tree is loaded in one query, in row order, which also fixes the order of the
    // subordinates in the answer.
    QHash<QString, QStringList> children;
    QHash<QString, QString> names;
    for (const auto& r : db.rows(QStringLiteral("SELECT org_id, parent_id, org_name FROM orgs ORDER BY rowid"))) {
        children[r[1].toString()] << r[0].toString();
        names.insert(r[0].toString(), r[2].toString());
    }
    // Totals for one organisation and everything below it.
    struct Figures {
        int sentTotal = 0, readTotal = 0;
        bool reached = false;  // the organisation or one below it holds the announcement
    };
    QHash<QString, Figures> memo;
    QSet<QString> visiting;
    // Sums a subtree from the bottom up and remembers the result, so the calls from dictOf for the
    // same organisation do not walk it again.
    std::function<Figures(const QString&)> figures = [&](const QString& id) -> Figures {
        // The memo has to be tested before `visiting`: finished organisations stay in `visiting`,
        // and would otherwise come back as zero.
        if (auto it = memo.constFind(id); it != memo.constEnd()) return *it;
        // An organisation met again while its own subtree is still being summed means a loop in
        // the parent links; it adds nothing there, and the recursion ends.
        if (visiting.contains(id)) return {};
        visiting.insert(id);
        // An organisation without a copy starts at zero but is still descended, because one below
        // it may hold the announcement.
        Figures f{sent.value(id), read.value(id), levelsOf.contains(id)};
        for (const QString& child : children.value(id)) {
            const Figures sub = figures(child);
            f.sentTotal += sub.sentTotal;
            f.readTotal += sub.readTotal;
            f.reached = f.reached || sub.reached;
        }
        memo.insert(id, f);
        return f;
    };
    // Counted over the whole announcement, so each organisation in the answer shows the same
    // number.
    const int comments =
        db.value(QStringLiteral("SELECT COUNT(*) FROM announcement_comments WHERE ori_notice_id = ?"), {key}).toInt();
    QVariantMap orgMap;
    // Besides returning the figures and the reached subordinates, it enters the organisation's
    // name in orgMap, so the map is complete only after the last call.
    const auto dictOf = [&](const QString& id, bool withList) {
        orgMap.insert(id, QVariantMap{{QStringLiteral("org_id"), id}, {QStringLiteral("org_name"), names.value(id)}});
        const Figures f = figures(id);
        // Keyed by the id the client asked with (any copy's), which is the id its screens look
        // the figures up by; the counts are the announcement's whichever copy asks.
        QVariantMap d{{QStringLiteral("user_org_notice_id"), asked},
                      {QStringLiteral("org_id"), id},
                      {QStringLiteral("send_total_user_count"), f.sentTotal},
                      {QStringLiteral("had_read_total_user_count"), f.readTotal},
                      {QStringLiteral("send_my_org_user_count"), sent.value(id)},
                      {QStringLiteral("had_read_my_org_user_count"), read.value(id)},
                      {QStringLiteral("hot_comments_count"), 0},
                      {QStringLiteral("newest_comments_count"), comments}};
        // These add up the subtree totals of the direct children, so together with the
        // organisation's own figures they give its total.
        int count = 0, duSent = 0, duRead = 0;
        QVariantList subs;
        for (const QString& child : children.value(id)) {
            const Figures sub = figures(child);
            // Tests the whole subtree: a child without a copy still counts when an organisation
            // below it has one.
            if (!sub.reached) continue;
            ++count;
            duSent += sub.sentTotal;
            duRead += sub.readTotal;
            subs << child;
        }
        d.insert(QStringLiteral("direct_under_level_count"), count);
        d.insert(QStringLiteral("send_du_org_user_count"), duSent);
        d.insert(QStringLiteral("had_read_du_org_user_count"), duRead);
        return std::make_pair(d, subs);
    };
    auto [top, subs] = dictOf(orgId, withDirect);
    if (withDirect) {
        QVariantList list;
        // One level down is enough: each child's own list of subordinates is dropped, though its
        // totals cover everything below it.
        for (const QVariant& s : subs) list << dictOf(s.toString(), false).first;
        top.insert(QStringLiteral("directly_under_level_orgs"), list);
    }
    return ok(QVariantMap{{QStringLiteral("org_map"), orgMap}, {QStringLiteral("org_notice_statistics"), top}});
}

// What the client needs on opening an announcement: the caller's rights in the organisation and
// whether its copy has expired. Level 0 stands for someone who is not a member.
Reply ReadStatsModule::enterInfo(const QString& me, const QVariantMap& body) {
    const QString orgId = rsText(body, "org_id");
    const int own = level(orgId, me);
    if (own == 0) return error(ReplyCode::NotOrgMember, QStringLiteral("该用户不是组织用户"));
    QVariantList auths;
    // The rights come as a map of name to number; only the names set to 1 are sent.
    const QVariantMap rights = orgAuthority(own);
    for (auto it = rights.cbegin(); it != rights.cend(); ++it)
        if (it.value().toInt() == 1) auths << it.key();
    // Stays false when the organisation holds no copy or the copy has no expiry time.
    bool overdue = false;
    for (const Copy& c : copiesOf(keyOf(rsText(body, "org_notice_id")))) {
        if (c.orgId != orgId) continue;
        const double until = c.fields.value(QStringLiteral("be_overdue_time")).toDouble();
        overdue = until > 0 && until < double(nowMs());
    }
    return ok(QVariantMap{{QStringLiteral("org_user_auths"), auths}, {QStringLiteral("is_overdue"), overdue}});
}

namespace {

// The comments of `key` in the order they were made, handed to `put` in batches; false when the
// database could not be read to the end.
constexpr int kCommentCells = 5;
// Runs on the reading thread with a connection of its own and shares nothing with the module's
// `db`. A false from `put` stops the reading as a database error does.
bool readCommentRows(const QString& dbPath, const QByteArray& key, const std::function<bool(SheetRows&&)>& put) {
    sqlite3* db = nullptr;
    // SQLite may hand back a handle even when opening fails, so the close at the end runs on every
    // path; closing or finalizing a null pointer does nothing.
    bool good = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    if (good) {
        sqlite3_busy_timeout(db, 2000);
        // Mapped reads: the rows come in index order from pages all over the table.
        sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
        // The outer joins keep comments whose author or organisation has no row any more: the uid
        // stands in for the nickname and the organisation stays blank. The rowid settles the order
        // of comments made at the same time.
        good = sqlite3_prepare_v2(db,
                                  "SELECT IFNULL(u.nickname, c.uid), IFNULL(o.org_name, ''), c.msg_type, c.text, "
                                  "c.parent_id, c.create_time FROM announcement_comments c "
                                  "LEFT JOIN users u ON u.uid = c.uid LEFT JOIN orgs o ON o.org_id = c.org_id "
                                  "WHERE c.ori_notice_id = ? ORDER BY c.create_time, c.rowid",
                                  -1, &st, nullptr) == SQLITE_OK;
    }
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, which holds because the
    // caller's key outlives the statement.
    if (good) sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    ExportClock clock;
    const QByteArray yes = QStringLiteral("是").toUtf8();
    SheetRowBatcher rows(kCommentCells, put);
    int step = SQLITE_DONE;
    // Ends in one of three ways: all rows read (SQLITE_DONE), a read error in `step`, or a refused
    // row in `good`. Only the first counts as success below.
    while (good && (step = sqlite3_step(st)) == SQLITE_ROW) {
        // The pointers SQLite returns are valid only until the next step, so a row's cells must be
        // handed over within the same pass.
        const auto text = [st](int c) { return reinterpret_cast<const char*>(sqlite3_column_text(st, c)); };
        // Declared outside the branch because `body` may point into it until the row has been
        // added.
        QByteArray content;
        const char* body = text(3);
        // Asked for after the text was fetched, so that it is the length of the UTF-8 form.
        int bodyLength = sqlite3_column_bytes(st, 3);
        // Passing an empty text yields just the tag, so an ordinary comment goes through as raw
        // bytes without being converted to QString and back.
        const QString marked = commentCellText(sqlite3_column_int(st, 2), QString());
        if (!marked.isEmpty()) {
            content = marked.toUtf8() + QByteArray(body, bodyLength);
            body = content.constData();
            bodyLength = int(content.size());
        }
        const QByteArray time = clock.text(sqlite3_column_int64(st, 5));
        // A comment with a parent is a reply; a NULL parent_id has zero bytes, as an empty one
        // does.
        const bool reply = sqlite3_column_bytes(st, 4) > 0;
        // The order must match the five headings written by writeCommentSheet and the lengths
        // below.
        const char* cells[] = {text(0), text(1), body, reply ? yes.constData() : "", time.constData()};
        const int lengths[] = {sqlite3_column_bytes(st, 0), sqlite3_column_bytes(st, 1), bodyLength,
                               reply ? int(yes.size()) : 0, int(time.size())};
        good = rows.add(cells, lengths);
    }
    // The last, partly filled batch is handed over only after a complete read.
    good = good && step == SQLITE_DONE && rows.finish();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return good;
}

// The comments of an announcement in the order they were made, read on a connection of their
// own (read-only, beside the loop's) on a thread of their own while this thread writes them.
bool writeCommentSheet(const QString& dbPath, const QString& key, XlsxSheetWriter& writer, const QString& path,
                       QString* failure) {
    // When the file cannot be opened, close() is still called, to give the result and fill in the
    // failure.
    if (!writer.open(path, QStringLiteral("评论"),
                     {QStringLiteral("评论人"), QStringLiteral("所属组织"), QStringLiteral("评论内容"),
                      QStringLiteral("回复"), QStringLiteral("评论时间")}))
        return writer.close(failure);
    // The key is converted and copied into the reader, which works on the other thread and so does
    // not lean on the caller's QString.
    const bool good = writeSheetRows(
        writer, kCommentCells,
        [&dbPath, keyText = key.toUtf8()](const std::function<bool(SheetRows&&)>& put) {
            return readCommentRows(dbPath, keyText, put);
        },
        failure);
    // close() stands first so that it runs even when the rows failed; with the operands swapped,
    // && would skip it.
    return writer.close(failure) && good;
}

}  // namespace

// Checks the right and works out the file name on the calling thread, then leaves the reading and
// packing to offLoop. The organisation in the request plays no part: what counts is the caller's
// level in the publishing organisation.
void ReadStatsModule::exportComments(const QString& me, const QVariantMap& body, RouteTable::HttpAnswer answer) {
    const QString key = keyOf(rsText(body, "org_notice_id"));
    if (key.isEmpty()) return answer(error(ReplyCode::NotFound, QStringLiteral("公告不存在")));
    // Not empty here, because keyOf has just found a row for this key; first() below depends on
    // that.
    const QList<Copy> copies = copiesOf(key);
    // As the screens offer the export: to the managers of the publishing organisation.
    const bool allowed = orgLevelManages(level(copies.first().createOrgId, me));
    if (!allowed) return answer(error(ReplyCode::NoRight, QStringLiteral("您的权限不够")));
    const QString title = copies.first().fields.value(QStringLiteral("org_notice_board_title")).toString();
    const QString name = fileTitle(title) + QStringLiteral("_评论.xlsx");
    // Carries the result from the work step to the answering step; both lambdas hold it through
    // the shared pointer, since this function has returned by then.
    struct Made {
        QByteArray base64;
        QString failure;
    };
    auto made = std::make_shared<Made>();
    // Copied out so that the work step needs neither the module nor its context.
    const QString dir = ctx.options.dataDir;
    ctx.offLoop(
        [made, key, dir] {
            made->base64 = XlsxSheet::base64FromDatabase(
                dir,
                [&key](const QString& dbPath, XlsxSheetWriter& writer, const QString& path, QString* failure) {
                    return writeCommentSheet(dbPath, key, writer, path, failure);
                },
                &made->failure);
        },
        [made, name, answer] {
            // An empty result is the sign of failure; the client gets a general message and not
            // the detail kept in `failure`.
            if (made->base64.isEmpty()) return answer(error(ReplyCode::ServerFault, QStringLiteral("导出失败")));
            answer(ok(QVariantMap{{QStringLiteral("file_name"), name},
                                  {QStringLiteral("org_notice_comments_excel"), made->base64}}));
        });
}

QVariantMap ReadStatsModule::shorthandOf(const ServerDb::Row& r) {
    // The slice id goes out under two names, slice_id and slice_info.
    return {{QStringLiteral("msg_id"), r[0].toString()},   {QStringLiteral("msg_type"), r[1].toInt()},
            {QStringLiteral("ct"), r[2].toLongLong()},     {QStringLiteral("slice_id"), r[3].toString()},
            {QStringLiteral("slice_info"), r[3].toString()}, {QStringLiteral("text"), r[4].toString()},
            {QStringLiteral("text_color"), r[5].toString()}, {QStringLiteral("o_url"), r[6].toString()},
            {QStringLiteral("file_name"), r[7].toString()}, {QStringLiteral("my_uid"), r[8].toString()}};
}

// Readers are the members whose level the organisation's copy addresses; managing it is not
// enough. Without a ct the newest page is returned, with type "history" the items before ct, and
// otherwise those after it. In each case the newest item comes first.
Reply ReadStatsModule::shorthands(const QString& me, const QVariantMap& body) {
    const QString orgId = rsText(body, "org_id");
    const QString key = keyOf(rsText(body, "org_notice_id"));
    bool readable = false;
    for (const Copy& c : copiesOf(key)) readable = readable || (c.orgId == orgId && c.levels.contains(level(orgId, me)));
    if (!readable) return error(ReplyCode::NotFound, QStringLiteral("公告不存在"));
    const QString columns = QStringLiteral("SELECT msg_id, msg_type, ct, slice_id, text, text_color, o_url, "
                                           "file_name, uid FROM announcement_shorthands WHERE ori_notice_id = ? ");
    const bool history = rsText(body, "type") == QStringLiteral("history");
    // The presence of the key decides, not its value: a ct of 0 without "history" asks for
    // everything newer than 0.
    const bool bounded = body.contains(QStringLiteral("ct"));
    const qint64 ct = body.value(QStringLiteral("ct")).toLongLong();
    QList<ServerDb::Row> rows;
    if (!bounded)
        rows = db.rows(columns + QStringLiteral("ORDER BY ct DESC LIMIT ?"), {key, kShortPage + 1});
    else if (history)
        rows = db.rows(columns + QStringLiteral("AND ct < ? ORDER BY ct DESC LIMIT ?"), {key, ct, kShortPage + 1});
    else
        rows = db.rows(columns + QStringLiteral("AND ct > ? ORDER BY ct DESC LIMIT ?"), {key, ct, kShortNewest});
    const int page = (bounded && !history) ? kShortNewest : kShortPage;
    // Example: 21 rows came back, the 20th is a post of slice s and the 21st is the mark of s; the
    // mark is added and the page has 21 items. If the 21st is another post, it waits for the next
    // page.
    QList<ServerDb::Row> taken = rows.mid(0, page);
    // A slice's time mark goes with its oldest post: never split across two pages.
    if (rows.size() > page && taken.last()[1].toInt() != kShortMark && rows[page][1].toInt() == kShortMark &&
        rows[page][3] == taken.last()[3])
        taken << rows[page];
    // Bounded in bytes as the push box is. A page of older notes keeps its newest ones, a fetch
    // of newer notes its oldest, so that what is left out comes with the next fetch either way.
    const bool newer = bounded && !history;
    qint64 bytes = 0;
    QList<ServerDb::Row> within;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        // The rows are newest first, so a fetch of newer notes is walked from the back: with 3
        // rows, i = 0 takes index 2, the oldest.
        const ServerDb::Row& r = taken[newer ? taken.size() - 1 - i : i];
        // The text is measured in UTF-8 bytes, and a flat 256 covers the other fields of the item.
        const qint64 size = FrameCodec::utf8(r[4].toString()).size() + 256;
        // The first item goes in whatever its size; otherwise a single oversized note would give
        // an empty page and paging would never get past it.
        if (!within.isEmpty() && bytes + size > ServerLimits::kListReplyMaxBytes) break;
        bytes += size;
        // Prepending undoes the backward walk, so the reply keeps its newest-first order.
        if (newer) within.prepend(r);
        else within.append(r);
    }
    taken = within;
    QVariantList list;
    for (const auto& r : taken) list << shorthandOf(r);
    // Asked against the oldest item really sent, after the byte limit, so items cut off from an
    // older page count as still to come.
    const bool hasOld =
        !taken.isEmpty() &&
        db.value(QStringLiteral("SELECT 1 FROM announcement_shorthands WHERE ori_notice_id = ? AND ct < ? LIMIT 1"),
                 {key, taken.last()[2]}).isValid();
    return ok(QVariantMap{{QStringLiteral("shorthands"), list}, {QStringLiteral("has_old"), hasOld}});
}

// Only a manager of the publishing organisation may post, and only while its copy is current;
// managedCopy tests both. The picture is stored before the transaction begins, so the database is
// not held during the file work.
Reply ReadStatsModule::postShorthand(const QString& me, const QVariantMap& body, bool picture) {
    const QString orgId = rsText(body, "org_id");
    const QString key = keyOf(rsText(body, "org_notice_id"));
    const auto copy = managedCopy(me, orgId, key);
    if (!copy) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    const QString text = body.value(QStringLiteral("text")).toString();
    // Only the test is trimmed; the text is stored with its blanks as sent.
    if (!picture && text.trimmed().isEmpty()) return error(ReplyCode::BadRequest, QStringLiteral("内容不能为空"));
    QString url, fileName;
    if (picture) {
        fileName = rsText(body, "file_name");
        QString thumb, failure;
        url = storeMediaFile(ctx.options.dataDir, ctx.httpBase(), StoredMedia::Picture,
                             {{QStringLiteral("content"), body.value(QStringLiteral("msg_content"))},
                              {QStringLiteral("name"), fileName}},
                             &thumb, &failure);
        if (url.isEmpty()) return error(ReplyCode::BadRequest, failure.isEmpty() ? QStringLiteral("图片无效") : failure);
    }
    const auto last = db.rows(QStringLiteral("SELECT ct, slice_id FROM announcement_shorthands WHERE "
                                             "ori_notice_id = ? ORDER BY ct DESC LIMIT 1"),
                              {key});
    // Times are unique within a panel, so a time names one item when paging.
    qint64 ct = nowMs();
    // If the last item has ct 5000 and the clock reads 5000 or less, the new one gets 5001. So the
    // order of posting holds even when the clock is set back.
    if (!last.isEmpty()) ct = std::max(ct, last.first()[0].toLongLong() + 1);
    QString slice = last.isEmpty() ? QString() : last.first()[1].toString();
    // The time mark, the post and the panel id are written together, so a failed post leaves no
    // mark without a post.
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("发布失败"));
    bool good = true;
    // With the last item at 10:00:00.000, a post at 10:30:00.000 still joins its slice and one a
    // millisecond later opens a new one. The first post of a panel opens one as well.
    if (last.isEmpty() || ct - last.first()[0].toLongLong() > kSliceGapMs) {
        slice = QStringLiteral("slice-") + ServerCrypto::randomHex(6);
        // The mark takes ct and the post the next millisecond: a mark at 8000 is followed by its
        // post at 8001. That keeps times unique and the mark the oldest item of its slice.
        good = db.exec(QStringLiteral("INSERT INTO announcement_shorthands(msg_id, ori_notice_id, msg_type, ct, "
                                      "slice_id, uid) VALUES(?,?,?,?,?,?)"),
                       {QStringLiteral("sh-") + ServerCrypto::randomHex(8), key, kShortMark, ct++, slice, me});
    }
    const QString id = QStringLiteral("sh-") + ServerCrypto::randomHex(8);
    // The values are given without column names, so they must follow the column order of the
    // table's definition.
    good = good && db.exec(QStringLiteral("INSERT INTO announcement_shorthands VALUES(?,?,?,?,?,?,?,?,?,?)"),
                           {id, key, picture ? kShortPicture : kShortText, ct, slice, text,
                            body.value(QStringLiteral("text_color")).toString(), url, fileName, me});
    // The copies now carry a panel, which the detail shows as its teletext entry.
    good = good && db.exec(QStringLiteral("UPDATE announcements SET fields = json_set(fields, '$.shorthand_panel_id', ?1) "
                                          "WHERE (ori_notice_id = ?1 OR notice_id = ?1) AND "
                                          "IFNULL(json_extract(fields, '$.shorthand_panel_id'), '') = ''"),
                           {key});
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("发布失败"));
    // The client gets the time really stored, which may be later than the clock's, and can use it
    // as the bound of its next fetch.
    return ok(QVariantMap{{QStringLiteral("msg_id"), id}, {QStringLiteral("ct"), ct}});
}

// Needs the same right as posting, so once the announcement has expired its notes can no longer be
// removed this way.
Reply ReadStatsModule::removeShorthands(const QString& me, const QVariantMap& body, bool all) {
    const QString orgId = rsText(body, "org_id");
    const QString key = keyOf(rsText(body, "org_notice_id"));
    if (!managedCopy(me, orgId, key)) return error(ReplyCode::NoRight, QStringLiteral("您的权限不够"));
    // Checked before anything is deleted, so a request without a list is refused instead of
    // passing as a removal of nothing.
    if (!all && body.value(QStringLiteral("msg_ids")).typeId() != QMetaType::QVariantList)
        return error(ReplyCode::BadRequest, QStringLiteral("参数错误"));
    ServerDb::Transaction txn(db);
    if (!txn.began()) return error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
    bool good = true;
    if (all) {
        // Takes posts and marks alike; the panel id in the announcement's fields stays.
        good = db.exec(QStringLiteral("DELETE FROM announcement_shorthands WHERE ori_notice_id = ?"), {key});
    } else {
        // Each id must belong to this announcement and must not be a time mark. Others match no
        // row and are passed over without an error, so removing a post twice succeeds.
        for (const QVariant& id : body.value(QStringLiteral("msg_ids")).toList())
            good = good && db.exec(QStringLiteral("DELETE FROM announcement_shorthands WHERE ori_notice_id = ? AND "
                                                  "msg_id = ? AND msg_type <> ?"),
                                   {key, id.toString(), kShortMark});
        // A slice left without posts loses its time mark.
        good = good && db.exec(QStringLiteral("DELETE FROM announcement_shorthands WHERE ori_notice_id = ?1 AND "
                                              "msg_type = ?2 AND slice_id NOT IN (SELECT slice_id FROM "
                                              "announcement_shorthands WHERE ori_notice_id = ?1 AND msg_type <> ?2)"),
                               {key, kShortMark});
    }
    if (!good || !txn.commit()) return error(ReplyCode::ServerFault, QStringLiteral("删除失败"));
    return ok(QVariantMap());
}

// Links no route unless the tables are ready; the reason then stands in the context's setupError.
void registerReadStatsRoutes(RouteTable& table, ServerContext& context) {
    // Each handler holds a share of the module, so it lives as long as the route table keeps the
    // handlers.
    auto m = std::make_shared<ReadStatsModule>(context);
    if (!m->ensureTables()) return;
    // Wraps a handler with the module; `table` is captured by reference but used only during
    // registration, and the stored handler keeps just `m` and `f`.
    const auto link = [&table, m](const char* route, std::function<Reply(ReadStatsModule&, const LinkCall&)> f) {
        table.link(QString::fromLatin1(route), [m, f](const LinkCall& c) { return f(*m, c); });
    };
    link("api.orgNoticeHandler.read_org_notice_board", [](ReadStatsModule& s, const LinkCall& c) { return s.readMark(c.me, c.body); });
    link("api.orgNoticeHandler.get_org_users_by_notice_read",
         [](ReadStatsModule& s, const LinkCall& c) { return s.readers(c.me, c.body); });
    link("api.orgNoticeHandler.get_org_notice_statistics",
         [](ReadStatsModule& s, const LinkCall& c) { return s.statistics(c.me, c.body, false); });
    link("api.orgNoticeHandler.get_org_notice_statistics_contain_direct",
         [](ReadStatsModule& s, const LinkCall& c) { return s.statistics(c.me, c.body, true); });
    link("api.orgNoticeHandler.enter_org_notice_info",
         [](ReadStatsModule& s, const LinkCall& c) { return s.enterInfo(c.me, c.body); });
    link("api.orgNoticeHandler.get_org_notice_shorthands",
         [](ReadStatsModule& s, const LinkCall& c) { return s.shorthands(c.me, c.body); });
    link("api.orgNoticeHandler.publish_org_notice_text_shorthand",
         [](ReadStatsModule& s, const LinkCall& c) { return s.postShorthand(c.me, c.body, false); });
    // Shared by the text and the picture route. msg_content has no length of its own here; on the
    // picture route the limit on the request body bounds it.
    const QList<FieldRule> noteRules{{"text", FieldType::Text, ServerLimits::kTeletextText},
                                     {"text_color", FieldType::Text, ServerLimits::kColourCode},
                                     {"file_name", FieldType::Text, ServerLimits::kFileName},
                                     {"msg_content", FieldType::Text}};
    table.fields(QStringLiteral("api.orgNoticeHandler.publish_org_notice_text_shorthand"), noteRules);
    link("api.orgNoticeHandler.remove_org_notice_shorthands",
         [](ReadStatsModule& s, const LinkCall& c) { return s.removeShorthands(c.me, c.body, false); });
    link("api.orgNoticeHandler.remove_org_notice_shorthands_all",
         [](ReadStatsModule& s, const LinkCall& c) { return s.removeShorthands(c.me, c.body, true); });
    // Goes over HTTP with its own body limit, because the picture travels inside the request; the
    // work is the same postShorthand as for text.
    table.http(QStringLiteral("api.orgNoticeHandler.publish_org_notice_pic_shorthand"),
               [m](const HttpCall& c) { return m->postShorthand(c.me, c.params, true); }, Access::Token,
               context.limits().kMaxMediaBody);
    table.fields(QStringLiteral("api.orgNoticeHandler.publish_org_notice_pic_shorthand"), noteRules);
    // Deferred because the answer comes from offLoop's completion, after the handler has returned;
    // `answer` is moved in and kept until then.
    table.httpDeferred(QStringLiteral("api.orgNoticeHandler.export_org_notice_comments_to_excel"),
                       [m](const HttpCall& c, RouteTable::HttpAnswer answer) {
                           m->exportComments(c.me, c.params, std::move(answer));
                       },
                       Access::Token);
}

}  // namespace pserver
