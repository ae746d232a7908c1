/*
 * Stores announcements in the table "AnnouncementChat", where one announcement can have a copy for
 * each organisation that received it. A copy is identified by announcement id, organisation and
 * signed-in user. The table kAnnColumns drives the SELECT, INSERT and UPDATE texts and the values
 * bound to them, while annValue and annFromRow connect its indexes to the model's fields, so these
 * have to change together. The downloaded flag and the poll definition lie outside model writes
 * and have methods of their own. Steps that must succeed together run through annInTransaction.
 */
#include "AnnouncementChatManager.h"

#include "DBConnection.h"
#include "DBDataAccess.h"
#include "StorageSession.h"
#include "foundation/Json.h"

namespace {

// How a column's value is taken from a record.
enum class Cell {
    Text,       // absent text is NULL
    // The two text kinds differ for a null string alone; a string that is empty but not null is
    // bound as empty text under both.
    TextEmpty,  // absent text is the empty text
    Int,
    Bool,
    Real,
    List,
    Owner,       // the signed-in user
    // Keeps a model that was loaded earlier from overwriting the flag when it is saved;
    // setFileIsDownloaded writes it instead.
    Downloaded,  // never written by insert or update
};

// A column's position in kAnnColumns is its index in annValue and annFromRow. The kinds for insert
// and update may differ: a null ori_notice_id is inserted as empty text but updated to NULL.
struct AnnColumn {
    const char* name;
    Cell insert;
    // The three key columns are org_notice_board_id, to_org_id and myuid; they appear in the WHERE
    // part of the update instead.
    Cell update;  // Owner for the key columns, which an update never rewrites
};

// The 61 columns in table order.
constexpr AnnColumn kAnnColumns[] = {
    {"org_notice_board_id", Cell::Text, Cell::Owner},
    {"ori_notice_id", Cell::TextEmpty, Cell::Text},
    {"type", Cell::Int, Cell::Int},
    {"org_notice_board_title", Cell::TextEmpty, Cell::TextEmpty},
    {"title_color", Cell::TextEmpty, Cell::TextEmpty},
    {"org_notice_board_content", Cell::TextEmpty, Cell::TextEmpty},
    {"description_content", Cell::TextEmpty, Cell::TextEmpty},
    {"description_color", Cell::TextEmpty, Cell::TextEmpty},
    {"file_name", Cell::Text, Cell::Text},
    {"file_size", Cell::Text, Cell::Text},
    {"file_create_time", Cell::Real, Cell::Real},
    {"file_modify_time", Cell::Real, Cell::Real},
    {"video_url", Cell::Text, Cell::Text},
    {"original_img_url", Cell::Text, Cell::Text},
    {"breviary_img_url", Cell::Text, Cell::Text},
    {"voice_url", Cell::Text, Cell::Text},
    {"to_org_id", Cell::Text, Cell::Owner},
    {"announcementType", Cell::Int, Cell::Int},
    {"isRead", Cell::Bool, Cell::Bool},
    {"org_id", Cell::Text, Cell::Text},
    {"org_text", Cell::Text, Cell::Text},
    {"org_image", Cell::Text, Cell::Text},
    {"user_id", Cell::Text, Cell::Text},
    {"user_text", Cell::Text, Cell::Text},
    {"user_image", Cell::Text, Cell::Text},
    {"org_notice_board_create_time", Cell::Real, Cell::Real},
    {"myuid", Cell::Owner, Cell::Owner},
    {"status", Cell::Int, Cell::Int},
    {"is_contain_this_org", Cell::Int, Cell::Int},
    {"is_directly_status", Cell::Bool, Cell::Bool},
    {"theme_comment_number", Cell::Int, Cell::Int},
    {"total_comment_number", Cell::Int, Cell::Int},
    {"reply_user_count", Cell::Int, Cell::Int},
    {"be_overdue_time", Cell::Real, Cell::Real},
    {"audio_length", Cell::Real, Cell::Real},
    {"to_org_user_levels", Cell::List, Cell::List},
    {"order_id", Cell::TextEmpty, Cell::TextEmpty},
    {"org_notice_create_type", Cell::Int, Cell::Int},
    {"subordinate_immediate_org_ids", Cell::Text, Cell::Text},
    {"file_url", Cell::Text, Cell::Text},
    {"fileIsDownloaded", Cell::Downloaded, Cell::Downloaded},
    {"vote_ids", Cell::List, Cell::List},
    {"otherEnter_ids", Cell::List, Cell::List},
    {"signup_id", Cell::TextEmpty, Cell::TextEmpty},
    {"score_id", Cell::TextEmpty, Cell::TextEmpty},
    {"is_overdue", Cell::Bool, Cell::Bool},
    {"create_org_id", Cell::TextEmpty, Cell::TextEmpty},
    {"sms_comment_number", Cell::Int, Cell::Int},
    {"is_replay", Cell::Bool, Cell::Bool},
    {"eulogize_count", Cell::Int, Cell::Int},
    {"is_my_eulogized", Cell::Bool, Cell::Bool},
    {"top_pic_url", Cell::TextEmpty, Cell::TextEmpty},
    {"org_notice_board_explain", Cell::TextEmpty, Cell::TextEmpty},
    {"advertisement_ids", Cell::List, Cell::List},
    {"is_cmcc", Cell::Bool, Cell::Bool},
    {"cmcc_url", Cell::TextEmpty, Cell::TextEmpty},
    {"is_video_close", Cell::Bool, Cell::Bool},
    {"is_comment_close", Cell::Bool, Cell::Bool},
    {"is_comment_not_display", Cell::Bool, Cell::Bool},
    {"replay_url", Cell::TextEmpty, Cell::TextEmpty},
    {"shorthand_panel_id", Cell::TextEmpty, Cell::TextEmpty},
};
constexpr int kAnnColumnCount = int(std::size(kAnnColumns));
// Catches an added or removed column at compile time, but not two that were swapped; the indexes
// in annValue and annFromRow then need checking by hand.
static_assert(kAnnColumnCount == 61);

// The record's value of a column, by the column's index, as the cell kind says.
QVariant annValue(const AnnouncementModel& m, int column, Cell cell) {
    // Tests isNull and not isEmpty, so "no value" and "empty value" stay apart. A null title_color
    // becomes empty text, a null file_name becomes NULL, and an empty file_name stays empty text.
    const auto text = [cell](const QString& s) {
        if (s.isNull()) return cell == Cell::TextEmpty ? QVariant(QStringLiteral("")) : QVariant();
        return QVariant(s);
    };
    // Two ids "a" and "b" are stored as "a,b". An entry that contains a comma itself would come
    // back as two, so ids must not hold one.
    const auto list = [](const QStringList& l) { return QVariant(l.join(u',')); };
    // Nothing but the order ties these case numbers to kAnnColumns: case 3 has to be the column at
    // index 3. A mismatch would compile and write a value into the wrong column.
    switch (column) {
        case 0:
            return text(m.org_notice_board_id);
        case 1:
            return text(m.ori_notice_id);
        case 2:
            return m.type;
        case 3:
            return text(m.org_notice_board_title);
        case 4:
            return text(m.title_color);
        case 5:
            return text(m.org_notice_board_content);
        case 6:
            return text(m.description_content);
        case 7:
            return text(m.description_color);
        case 8:
            return text(m.file_name);
        case 9:
            return text(m.file_size);
        case 10:
            return m.file_create_time;
        case 11:
            return m.file_modify_time;
        case 12:
            return text(m.video_url);
        case 13:
            return text(m.original_img_url);
        case 14:
            return text(m.breviary_img_url);
        case 15:
            return text(m.voice_url);
        case 16:
            return text(m.to_org_id);
        case 17:
            return m.announcementType;
        case 18:
            // Flags are stored as 0 or 1, which is what conditions such as `isRead = 0` and
            // `is_directly_status = 1` compare with.
            return int(m.isRead);
        case 19:
            return text(m.org_id);
        case 20:
            return text(m.org_text);
        case 21:
            return text(m.org_image);
        case 22:
            return text(m.user_id);
        case 23:
            return text(m.user_text);
        case 24:
            return text(m.user_image);
        case 25:
            return m.org_notice_board_create_time;
        case 26:
            // The owner comes from the session and not from the model, so a model is stored for
            // whoever is signed in when the values are built.
            return StorageSession::myUid();
        case 27:
            return m.status;
        case 28:
            return m.is_contain_this_org;
        case 29:
            return int(m.is_directly_status);
        case 30:
            return m.theme_comment_number;
        case 31:
            return m.total_comment_number;
        case 32:
            return m.reply_user_count;
        case 33:
            return m.be_overdue_time;
        case 34:
            return m.audio_length;
        case 35:
            return list(m.to_org_user_levels);
        case 36:
            return text(m.order_id);
        case 37:
            return m.org_notice_create_type;
        case 38:
            return text(m.subordinate_immediate_org_ids);
        case 39:
            return text(m.file_url);
        case 40:
            // insertValues and updateValues both skip the Downloaded kind before calling annValue,
            // so neither reaches this case.
            return int(m.fileIsDownloaded);
        case 41:
            return list(m.voteIds);
        case 42:
            return list(m.otherEnterIds);
        case 43:
            return text(m.signup_id);
        case 44:
            return text(m.score_id);
        case 45:
            return int(m.is_overdue);
        case 46:
            return text(m.create_org_id);
        case 47:
            return m.sms_comment_number;
        case 48:
            return int(m.is_replay);
        case 49:
            return m.eulogize_count;
        case 50:
            return int(m.is_my_eulogized);
        case 51:
            return text(m.top_pic_url);
        case 52:
            return text(m.org_notice_board_explain);
        case 53:
            return list(m.advertisementIds);
        case 54:
            return int(m.is_cmcc);
        case 55:
            return text(m.cmcc_url);
        case 56:
            return int(m.is_video_close);
        case 57:
            return int(m.is_comment_close);
        case 58:
            return int(m.is_comment_not_display);
        case 59:
            return text(m.replay_url);
        case 60:
            return text(m.shorthand_panel_id);
        default:
            // Not reached for indexes 0 to 60; a 62nd column without a case would be bound as
            // NULL.
            return {};
    }
}

// A list column read back: split at every ",", so an empty column gives one empty text.
QStringList splitIds(const QString& joined) {
    // Null text gives no entries, "" gives one empty entry and "a,b" gives two. The length of the
    // list alone therefore does not tell whether there are ids.
    if (joined.isNull()) return {};
    return joined.split(u',');
}

// The indexes are positions in kAnnColumns, because annSelect lists the columns in that order. A
// column inserted in the middle shifts all indexes after it, here and in annValue.
AnnouncementModel annFromRow(const DBRow& row) {
    AnnouncementModel m;
    m.org_notice_board_id = row.text(0);
    m.ori_notice_id = row.text(1);
    m.type = int(row.integer(2));
    m.org_notice_board_title = row.text(3);
    m.title_color = row.text(4);
    m.org_notice_board_content = row.text(5);
    m.description_content = row.text(6);
    m.description_color = row.text(7);
    m.file_name = row.text(8);
    m.file_size = row.text(9);
    m.file_create_time = row.real(10);
    m.file_modify_time = row.real(11);
    m.video_url = row.text(12);
    m.original_img_url = row.text(13);
    m.breviary_img_url = row.text(14);
    m.voice_url = row.text(15);
    m.to_org_id = row.text(16);
    m.announcementType = int(row.integer(17));
    m.isRead = row.integer(18) != 0;
    m.org_id = row.text(19);
    m.org_text = row.text(20);
    m.org_image = row.text(21);
    m.user_id = row.text(22);
    m.user_text = row.text(23);
    m.user_image = row.text(24);
    m.org_notice_board_create_time = row.real(25);
    // Index 26, the owner, is left out: the queries already restrict the rows to the signed-in
    // user, and writes take the user from the session.
    m.status = int(row.integer(27));
    m.is_contain_this_org = int(row.integer(28));
    m.is_directly_status = row.integer(29) != 0;
    m.theme_comment_number = row.integer(30);
    m.total_comment_number = row.integer(31);
    m.reply_user_count = row.integer(32);
    m.be_overdue_time = row.real(33);
    m.audio_length = row.real(34);
    m.to_org_user_levels = splitIds(row.text(35));
    m.order_id = row.text(36);
    m.org_notice_create_type = int(row.integer(37));
    m.subordinate_immediate_org_ids = row.text(38);
    m.file_url = row.text(39);
    // Read with the rest although model writes leave it alone, so a loaded model shows the stored
    // flag, while changing it in the model and saving has no effect.
    m.fileIsDownloaded = row.integer(40) != 0;
    m.voteIds = splitIds(row.text(41));
    m.otherEnterIds = splitIds(row.text(42));
    m.signup_id = row.text(43);
    m.score_id = row.text(44);
    m.is_overdue = row.integer(45) != 0;
    m.create_org_id = row.text(46);
    m.sms_comment_number = row.integer(47);
    m.is_replay = row.integer(48) != 0;
    m.eulogize_count = row.integer(49);
    m.is_my_eulogized = row.integer(50) != 0;
    m.top_pic_url = row.text(51);
    m.org_notice_board_explain = row.text(52);
    // Only a non-empty column gives advertisement ids.
    if (const QString ads = row.text(53); !ads.isEmpty()) m.advertisementIds = ads.split(u',');
    m.is_cmcc = row.integer(54) != 0;
    m.cmcc_url = row.text(55);
    m.is_video_close = row.integer(56) != 0;
    m.is_comment_close = row.integer(57) != 0;
    m.is_comment_not_display = row.integer(58) != 0;
    m.replay_url = row.text(59);
    m.shorthand_panel_id = row.text(60);
    return m;
}

const QString& annSelect() {
    // Built once, on the first call; the language makes the initialisation of a local static safe
    // across threads. The text ends in WHERE, so a condition has to follow.
    static const QString sql = [] {
        QStringList names;
        for (const AnnColumn& c : kAnnColumns) names << QString::fromLatin1(c.name);
        return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM AnnouncementChat WHERE ");
    }();
    return sql;
}

const QString& annInsert() {
    static const QString sql = [] {
        QStringList names;
        QStringList marks;
        for (const AnnColumn& c : kAnnColumns) {
            // Leaves 60 of the 61 columns. insertValues skips by the same test, and the two must
            // agree or values would land under the wrong names. The skipped column gets the
            // table's default.
            if (c.insert == Cell::Downloaded) continue;
            names << QString::fromLatin1(c.name);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO AnnouncementChat (") + names.join(u',') +
               QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    }();
    return sql;
}

const QString& annUpdate() {
    static const QString sql = [] {
        QStringList sets;
        for (const AnnColumn& c : kAnnColumns) {
            // Drops the three key columns and the downloaded flag, which leaves 61 - 4 = 57
            // assignments.
            if (c.update == Cell::Owner || c.update == Cell::Downloaded) continue;
            sets << QString::fromLatin1(c.name) + QStringLiteral(" = ?");
        }
        return QStringLiteral("UPDATE AnnouncementChat SET ") + sets.join(QStringLiteral(", ")) +
               QStringLiteral(" WHERE org_notice_board_id = ? AND to_org_id = ? AND myuid = ?");
    }();
    return sql;
}

QVariantList insertValues(const AnnouncementModel& m) {
    QVariantList values;
    // One less than the number of columns, for the downloaded flag that is skipped.
    values.reserve(kAnnColumnCount - 1);
    for (int i = 0; i < kAnnColumnCount; ++i) {
        if (kAnnColumns[i].insert == Cell::Downloaded) continue;
        values << annValue(m, i, kAnnColumns[i].insert);
    }
    return values;
}

QVariantList updateValues(const AnnouncementModel& m) {
    QVariantList values;
    values.reserve(kAnnColumnCount);
    for (int i = 0; i < kAnnColumnCount; ++i) {
        const Cell cell = kAnnColumns[i].update;
        // Has to be the same test as in annUpdate, since values meet question marks by position.
        if (cell == Cell::Owner || cell == Cell::Downloaded) continue;
        values << annValue(m, i, cell);
    }
    // The keys follow the 57 assigned values in the order of annUpdate's WHERE part: announcement
    // id, organisation, user. That makes 60 bound values.
    values << m.org_notice_board_id << m.to_org_id << StorageSession::myUid();
    return values;
}

QList<AnnouncementModel> annRead(const QString& where, const QVariantList& params) {
    QList<AnnouncementModel> out;
    // The condition is joined to the SQL as text, so it must consist of fixed fragments with
    // question marks; ids and other values go into `params`.
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        annSelect() + where, params, [&out](const DBRow& row) { out.append(annFromRow(row)); });
    return out;
}

// Takes the last row of the result. With ORDER BY ... DESC LIMIT 1 that is the newest one, as the
// result has a single row; without an order, the database decides which matching copy comes last.
std::optional<AnnouncementModel> annLast(const QString& where, const QVariantList& params) {
    QList<AnnouncementModel> rows = annRead(where, params);
    if (rows.isEmpty()) return std::nullopt;
    return rows.takeLast();
}

bool annExec(const QString& sql, const QVariantList& params) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(sql, params);
}

// Runs `work` in one transaction of its own (or inside the one this thread holds).
bool annInTransaction(const std::function<bool()>& work) {
    // Without a database the answer is false and `work` does not run. The connection passed to the
    // lambda is ignored because the statements in `work` go through DBDataAccess themselves.
    const std::shared_ptr<DBConnection> db = DBDataAccess::shareInstance()->database();
    return db && db->transaction([&work](DBConnection&) { return work(); });
}

// Removes one organisation's copy. The parameters are announcement id, user, organisation, an
// order that differs from the one annUpdate uses.
const QString kByCopy = QStringLiteral(
    "DELETE FROM AnnouncementChat WHERE org_notice_board_id = ? AND myuid = ? AND to_org_id = ?");

}  // namespace

namespace {

// The copies of the organisation a list filter keeps, for a page query to follow.
QString annFilterWhere(int filter, const QString& orgId, QVariantList& params) {
    // Adds its values to `params` while it builds the text, so it has to be called before the
    // caller appends values for later question marks.
    QString where = QStringLiteral("myuid = ? AND to_org_id = ?");
    params << StorageSession::myUid() << orgId;
    switch (filter) {
        case AnnouncementChatManager::kOwnOrganization:
            where += QStringLiteral(" AND announcementType = 0 AND is_contain_this_org = 1");
            break;
        case AnnouncementChatManager::kAll:
            break;
        case AnnouncementChatManager::kIssuedDown:
            where += QStringLiteral(" AND is_directly_status = 1");
            break;
        default:
            where += QStringLiteral(" AND announcementType = ?");
            // A filter other than the three named ones is itself the announcementType to look for,
            // bound as the third value after user and organisation.
            params << filter;
            break;
    }
    return where;
}

// Copies of one millisecond keep one order (by id), so that no page repeats or skips one.
const QString kAnnPageOrder =
    QStringLiteral(" ORDER BY org_notice_board_create_time DESC, org_notice_board_id DESC LIMIT ?, ?");

}  // namespace

QList<AnnouncementModel> AnnouncementChatManager::getListByPageIndex(int pageIndex, int filter,
                                                                     const QString& orgId,
                                                                     int loadType) {
    // The load type decides how pageIndex is read. For one page it counts from 0, so index 2 skips
    // two pages and reads the third. For "up to page" it is a number of pages, so 2 reads the
    // first two pages from the start.
    int offset = 0;
    int count = 0;
    if (loadType == kOnePage) {
        offset = pageIndex * kPageSize;
        count = kPageSize;
    } else if (loadType == kUpToPage) {
        count = pageIndex * kPageSize;
    } else {
        // An unknown load type gives an empty list without a query.
        return {};
    }
    // Stops "up to page" with index 0, which asks for no rows, and negative indexes, which would
    // make the offset or the count negative.
    if (count <= 0 || offset < 0) return {};
    QVariantList params;
    const QString where = annFilterWhere(filter, orgId, params) + kAnnPageOrder;
    // LIMIT takes the offset first and the count second. Both come after the filter's values
    // because their question marks stand last in the text.
    params << offset << count;
    return annRead(where, params);
}

QList<AnnouncementModel> AnnouncementChatManager::getListOlderThan(const AnnouncementModel& oldest, int filter,
                                                                   const QString& orgId) {
    // Continues from a known row instead of an offset, so announcements that arrive at the top
    // between two calls do not shift the next page. Time and id are compared as a pair, in line
    // with the sort order. After the row (1000, "b"), the rows (1000, "a") and (999, "z") qualify,
    // while (1000, "c") does not.
    QVariantList params;
    const QString where = annFilterWhere(filter, orgId, params) +
                          QStringLiteral(" AND (org_notice_board_create_time, org_notice_board_id) < (?, ?)") +
                          kAnnPageOrder;
    // The offset is 0 because the comparison has already left out the rows shown before.
    params << oldest.org_notice_board_create_time << oldest.org_notice_board_id << 0 << kPageSize;
    return annRead(where, params);
}

bool AnnouncementChatManager::insertModel(const AnnouncementModel& model) {
    // A plain INSERT that does not look for an existing copy; replaceCopy is the way to write over
    // one.
    return annExec(annInsert(), insertValues(model));
}

bool AnnouncementChatManager::replaceCopy(const AnnouncementModel& model) {
    // The delete has to come first, and a failed delete skips the insert. The new row starts
    // without the old copy's downloaded flag and poll definition, since an insert writes neither;
    // updateModel keeps both.
    return annInTransaction([&model] { return deleteModel(model) && insertModel(model); });
}

bool AnnouncementChatManager::updateModel(const AnnouncementModel& model) {
    // Finds the row by the model's own id and organisation, so it cannot move a copy to another
    // id; updateOrgNoticeBoardID does that.
    return annExec(annUpdate(), updateValues(model));
}

bool AnnouncementChatManager::deleteModel(const AnnouncementModel& model) {
    return annExec(kByCopy, {model.org_notice_board_id, StorageSession::myUid(), model.to_org_id});
}

std::optional<AnnouncementModel> AnnouncementChatManager::getModelByID(const QString& id) {
    // Copies for several organisations can match, and no order is given, so use this where any
    // copy will do. Fields such as isRead can differ between copies.
    return annLast(QStringLiteral("org_notice_board_id = ? AND myuid = ?"),
                   {id, StorageSession::myUid()});
}

std::optional<AnnouncementModel> AnnouncementChatManager::getModelByID(const QString& id,
                                                                       const QString& toOrgId) {
    // An empty organisation means "any copy" and not a search for rows with an empty to_org_id.
    if (toOrgId.isEmpty()) return getModelByID(id);
    return annLast(QStringLiteral("org_notice_board_id = ? AND myuid = ? AND to_org_id = ?"),
                   {id, StorageSession::myUid(), toOrgId});
}

std::optional<AnnouncementModel> AnnouncementChatManager::getLastModelByOrgID(
    const QString& orgId) {
    // Sorts like kAnnPageOrder, so this is the same row that the first page of the unfiltered list
    // starts with, also when two copies share a time.
    return annLast(QStringLiteral("to_org_id = ? AND myuid = ? ORDER BY "
                                  "org_notice_board_create_time DESC, org_notice_board_id DESC LIMIT 1"),
                   {orgId, StorageSession::myUid()});
}

bool AnnouncementChatManager::exists(const QString& id, const QString& toOrgId) {
    // Follows the rule of getModelByID: without an organisation, a copy in any of them counts.
    // SELECT 1 with LIMIT 1 lets the database stop at the first match and loads no model.
    if (toOrgId.isEmpty())
        return DBDataAccess::shareInstance()
                   ->ExecuteQueryWithParam(
                       QStringLiteral("SELECT 1 FROM AnnouncementChat WHERE myuid = ? AND "
                                      "org_notice_board_id = ? LIMIT 1"),
                       {StorageSession::myUid(), id})
                   .size() > 0;
    return DBDataAccess::shareInstance()
               ->ExecuteQueryWithParam(
                   QStringLiteral("SELECT 1 FROM AnnouncementChat WHERE myuid = ? AND "
                                  "org_notice_board_id = ? AND to_org_id = ? LIMIT 1"),
                   {StorageSession::myUid(), id, toOrgId})
               .size() > 0;
}

bool AnnouncementChatManager::updateOrgNoticeBoardID(const QString& newId, const QString& oldId,
                                                     const PublishedFields& f) {
    // Read once so that both statements work on the rows of the same user.
    const QString me = StorageSession::myUid();
    const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    // Say "tmp" has copies in organisations A and B, and "srv" already has one in A. The delete
    // removes "srv" in A, then the update renames both "tmp" copies, leaving one "srv" row each in
    // A and B; a "srv" row in C stays. When both ids are equal the delete is skipped, as it would
    // remove the very rows the update is about to change. One transaction keeps the two steps
    // together.
    return annInTransaction([&] {
        // The copies that will carry the server id: those of the organisations that still
        // hold the provisional one.
        const bool dropped =
            newId == oldId ||
            annExec(QStringLiteral("DELETE FROM AnnouncementChat WHERE org_notice_board_id = ? "
                                   "AND myuid = ? AND to_org_id IN (SELECT to_org_id FROM "
                                   "AnnouncementChat WHERE org_notice_board_id = ? AND myuid = ?)"),
                    {newId, me, oldId, me});
        // Runs only if the delete succeeded or was not needed. It changes all organisations'
        // copies of the old id, writes null texts as empty ones, and clears the poll definition
        // that setPendingPoll stored under that id.
        return dropped &&
               annExec(
                   QStringLiteral(
                       "UPDATE AnnouncementChat SET status = ?, org_notice_board_id = ?, "
                       "ori_notice_id = ?, org_notice_board_create_time = ?, original_img_url = ?, "
                       "breviary_img_url = ?, voice_url = ?, video_url = ?, vote_ids = ?, "
                       "signup_id = ?, score_id = ?, top_pic_url = ?, file_url = ?, poll_definition = NULL "
                       "WHERE org_notice_board_id = ? AND myuid = ?"),
                   {f.status, text(newId), text(f.oriNoticeId), f.createTime,
                    text(f.originalImgUrl), text(f.breviaryImgUrl), text(f.voiceUrl),
                    text(f.videoUrl), text(f.voteIds), text(f.signUpId), text(f.scoreId),
                    text(f.topPicUrl), text(f.fileUrl), oldId, me});
    });
}

bool AnnouncementChatManager::updateStatusByAnnouncementID(const QString& id, int status) {
    // Applies to the announcement's copies in all organisations of the signed-in user, not to a
    // single copy.
    return annExec(QStringLiteral("UPDATE AnnouncementChat SET status = ? WHERE "
                                  "org_notice_board_id = ? AND myuid = ?"),
                   {status, id, StorageSession::myUid()});
}

int AnnouncementChatManager::getUnReadCount(const QString& orgId) {
    // Counts copies of one organisation. A result without rows passes through value(0) and the
    // conversions as 0, so a failed query that gives no rows looks like "nothing unread".
    return int(
        DBDataAccess::shareInstance()
            ->ExecuteQueryWithParam(
                QStringLiteral("SELECT count(*) AS n FROM AnnouncementChat WHERE to_org_id = ? "
                               "AND isRead = 0 AND myuid = ?"),
                {orgId, StorageSession::myUid()})
            .value(0)
            .toMap()
            .value(QStringLiteral("n"))
            .toLongLong());
}

bool AnnouncementChatManager::setUnReadForRead(const QString& orgId) {
    // Has no condition on isRead, so it can be repeated; after it getUnReadCount gives 0 for this
    // organisation until an unread copy is stored.
    return annExec(
        QStringLiteral("UPDATE AnnouncementChat SET isRead = 1 WHERE to_org_id = ? AND myuid = ?"),
        {orgId, StorageSession::myUid()});
}

bool AnnouncementChatManager::setAllUnReadToReaded() {
    return annExec(QStringLiteral("UPDATE AnnouncementChat SET isRead = 1 WHERE myuid = ?"),
                   {StorageSession::myUid()});
}

bool AnnouncementChatManager::setRelayFlag(const QString& id, bool issuedDown, int createType,
                                           const QString& subordinateIds, int containThisOrg) {
    // Sets the columns that list filters test: issuedDown is matched by kIssuedDown, and
    // containThisOrg = 1 is one of the two conditions of kOwnOrganization. A change here can
    // therefore move the announcement between lists, in all its copies.
    return annExec(
        QStringLiteral("UPDATE AnnouncementChat SET is_directly_status = ?, "
                       "org_notice_create_type = ?, subordinate_immediate_org_ids = ?, "
                       "is_contain_this_org = ? WHERE org_notice_board_id = ? AND myuid = ?"),
        {int(issuedDown), createType, subordinateIds.isNull() ? QStringLiteral("") : subordinateIds,
         containThisOrg, id, StorageSession::myUid()});
}

bool AnnouncementChatManager::deleteFromAnnouncementID(const QString& id) {
    // Removes the copies in all organisations; deleteModel removes the one of the model's
    // organisation.
    return annExec(
        QStringLiteral("DELETE FROM AnnouncementChat WHERE org_notice_board_id = ? AND myuid = ?"),
        {id, StorageSession::myUid()});
}

bool AnnouncementChatManager::deleteAnnouncementByOrgid(const QString& orgId) {
    return annExec(QStringLiteral("DELETE FROM AnnouncementChat WHERE to_org_id = ? AND myuid = ?"),
                   {orgId, StorageSession::myUid()});
}

bool AnnouncementChatManager::deleteSentAnnouncementsByOrgid(const QString& orgId) {
    // Keeps copies with status 0 or 1 and deletes the others: of the statuses 0, 1, 2 and 3, the
    // rows with 2 and 3 go. deleteAnnouncementByOrgid removes all four.
    return annExec(QStringLiteral("DELETE FROM AnnouncementChat WHERE to_org_id = ? AND myuid = ? "
                                  "AND status NOT IN (0, 1)"),
                   {orgId, StorageSession::myUid()});
}

bool AnnouncementChatManager::setAllAnnouncementSendingStatusByOrgID(const QString& orgId) {
    // Moves status 0 to 1 and leaves other values alone, so 0, 1, 2 become 1, 1, 2 and a second
    // call finds nothing to change. Both values are among those deleteSentAnnouncementsByOrgid
    // keeps.
    return annExec(QStringLiteral("UPDATE AnnouncementChat SET status = 1 WHERE status = 0 AND "
                                  "to_org_id = ? AND myuid = ?"),
                   {orgId, StorageSession::myUid()});
}

bool AnnouncementChatManager::setFileIsDownloaded(const QString& id, bool downloaded) {
    // Kept apart from updateModel so that saving a model cannot undo it. It marks the copies of
    // all organisations at once.
    return annExec(QStringLiteral("UPDATE AnnouncementChat SET fileIsDownloaded = ? WHERE "
                                  "org_notice_board_id = ? AND myuid = ?"),
                   {int(downloaded), id, StorageSession::myUid()});
}

bool AnnouncementChatManager::setPendingPoll(const QString& id, const QVariantMap& definition) {
    // An empty definition is stored as NULL, which is how a pending poll is removed. The column is
    // not in kAnnColumns, so models do not carry it and updateModel leaves it as it is.
    return annExec(QStringLiteral("UPDATE AnnouncementChat SET poll_definition = ? WHERE "
                                  "org_notice_board_id = ? AND myuid = ?"),
                   {definition.isEmpty() ? QVariant() : QVariant(platform::Json::toText(definition)), id,
                    StorageSession::myUid()});
}

QVariantMap AnnouncementChatManager::pendingPoll(const QString& id) {
    // Skips copies without a definition, for instance one inserted after setPendingPoll ran, and
    // takes any copy that has one. setPendingPoll writes the same text to all copies present, so
    // it does not matter which.
    const QString text = DBDataAccess::shareInstance()
                             ->ExecuteQueryWithParam(QStringLiteral("SELECT poll_definition AS p FROM AnnouncementChat "
                                                                    "WHERE org_notice_board_id = ? AND myuid = ? "
                                                                    "AND poll_definition IS NOT NULL LIMIT 1"),
                                                     {id, StorageSession::myUid()})
                             .value(0)
                             .toMap()
                             .value(QStringLiteral("p"))
                             .toString();
    // No stored text and text that does not parse both give an empty map, so the caller cannot
    // tell them apart.
    return text.isEmpty() ? QVariantMap() : platform::Json::parseObject(text.toUtf8()).value_or(QVariantMap());
}
