/*
 * Reads and writes the "Announcement" table with bound SQL, and turns its rows into
 * AnnouncementObject values. Reads go through oldAnnRead, which maps columns by position and then
 * expands the JSON text of each row, so objects from the queries have their derived fields filled.
 * Writes bind the ten stored fields and leave the derived ones out, since announcementInfo already
 * holds their source. The user id is taken from StorageSession at each call and is part of each
 * condition, so the same call works on other rows once another user has signed in.
 */
#include "Announcement.h"

#include "foundation/PNDictionaryExtension.h"
#include "DBConnection.h"
#include "DBDataAccess.h"
#include "StorageSession.h"
#include "foundation/Json.h"

namespace {

// The communicateType value of rows whose id and content are taken from the JSON text as well.
constexpr int kOrganizationRows = 2;

// The order of these columns is what oldAnnRead's indexes 0 to 9 rely on, so a new column belongs
// at the end. The text stops after WHERE, which means that a caller has to supply a condition.
const QString kOldAnnColumns = QStringLiteral(
    "SELECT notice_board_id, putUid, belongId, contentType, announcementInfo, "
    "announcementTimestamp, communicateType, isRead, isSend, isFailed FROM Announcement WHERE ");

// `where` is appended as SQL text and may carry ORDER BY and LIMIT too; values belong in `params`,
// in the order of the question marks.
QList<AnnouncementObject> oldAnnRead(const QString& where, const QVariantList& params) {
    QList<AnnouncementObject> out;
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        kOldAnnColumns + where, params, [&out](const DBRow& row) {
            AnnouncementObject o = AnnouncementObject::initWithNotice_board_id(
                row.text(0), row.text(1), row.text(2), quint64(row.integer(3)), row.text(4),
                row.real(5), int(row.integer(6)), row.integer(7) != 0, row.integer(8) != 0,
                row.integer(9) != 0);
            // Runs after the columns are set because it reads announcementInfo and
            // communicateType. For communicate type 2 it also replaces the id just read from
            // column 0.
            o.getValuesByAnnouncementInfo();
            out.append(o);
        });
    return out;
}

// Reads all matching rows before taking the first, so a condition that can match many should bring
// its own LIMIT.
std::optional<AnnouncementObject> oldAnnFirst(const QString& where, const QVariantList& params) {
    const QList<AnnouncementObject> rows = oldAnnRead(where, params);
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
}

}  // namespace

AnnouncementObject AnnouncementObject::initWithNotice_board_id(
    const QString& noticeBoardId, const QString& putUid, const QString& belongId,
    quint64 contentType, const QString& announcementInfo, double announcementTimestamp,
    int communicateType, bool isRead, bool isSend, bool isFailed) {
    // The fields that come from the JSON text stay null here; getValuesByAnnouncementInfo fills
    // them in a separate step.
    AnnouncementObject o;
    o.notice_board_id = noticeBoardId;
    o.putUid = putUid;
    o.belongId = belongId;
    o.contentType = contentType;
    o.announcementInfo = announcementInfo;
    o.announcementTimestamp = announcementTimestamp;
    o.communicateType = communicateType;
    o.isRead = isRead;
    o.isSend = isSend;
    o.isFailed = isFailed;
    return o;
}

void AnnouncementObject::getValuesByAnnouncementInfo() {
    if (announcementInfo.isEmpty()) return;
    // Text that is empty or does not parse to an object leaves all fields as they were, including
    // an id set from the column.
    const std::optional<QVariantMap> info = platform::Json::parseObject(announcementInfo.toUtf8());
    if (!info) return;
    // A key that is missing leaves its field without value.
    const auto take = [&info](const char* key) {
        // Tests for the key first, so that a missing one gives a null string whatever stringForKey
        // would answer for it.
        const auto it = info->constFind(QLatin1String(key));
        return it == info->constEnd() ? QString()
                                      : PNDictionary::stringForKey(*info, QLatin1String(key));
    };
    // Both fields are overwritten even when their keys are missing, in which case they become
    // null. Rows of other types keep the column's id.
    if (communicateType == kOrganizationRows) {
        notice_board_id = take("org_notice_board_id");
        notice_board_content = take("org_notice_board_content");
    }
    description_content = take("description_content");
    description_color = take("description_color");
    original_img_url = take("original_img_url");
    breviary_img_url = take("breviary_img_url");
    voice_url = take("voice_url");
}

QVariantMap AnnouncementObject::toRow() const {
    // Holds the ten stored columns under their table names, which are the keys fromRow looks up; a
    // renamed key has to change in both.
    return {{QStringLiteral("notice_board_id"), notice_board_id},
            {QStringLiteral("putUid"), putUid},
            {QStringLiteral("belongId"), belongId},
            {QStringLiteral("contentType"), contentType},
            {QStringLiteral("announcementInfo"), announcementInfo},
            {QStringLiteral("announcementTimestamp"), announcementTimestamp},
            {QStringLiteral("communicateType"), communicateType},
            {QStringLiteral("isRead"), isRead},
            {QStringLiteral("isSend"), isSend},
            {QStringLiteral("isFailed"), isFailed}};
}

AnnouncementObject AnnouncementObject::fromRow(const QVariantMap& row) {
    using namespace PNDictionary;
    // Looks values up by name, so the order of the entries does not matter here, unlike the
    // positional reading in oldAnnRead.
    AnnouncementObject o = initWithNotice_board_id(
        stringForKey(row, QStringLiteral("notice_board_id")),
        stringForKey(row, QStringLiteral("putUid")), stringForKey(row, QStringLiteral("belongId")),
        quint64(integerForKey(row, QStringLiteral("contentType"))),
        stringForKey(row, QStringLiteral("announcementInfo")),
        doubleForKey(row, QStringLiteral("announcementTimestamp")),
        intForKey(row, QStringLiteral("communicateType")),
        boolForKey(row, QStringLiteral("isRead")), boolForKey(row, QStringLiteral("isSend")),
        boolForKey(row, QStringLiteral("isFailed")));
    return o;
}

bool Announcement::insertAnnouncementIntoDB(const AnnouncementObject& o) {
    // A plain INSERT, which does not itself replace a row with the same id. Eleven columns take
    // eleven values; the last is the signed-in user, which the object does not carry.
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("INSERT INTO Announcement (notice_board_id, putUid, belongId, contentType, "
                       "announcementInfo, announcementTimestamp, communicateType, isRead, isSend, "
                       "isFailed, myUid) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
        {o.notice_board_id, o.putUid, o.belongId, o.contentType, o.announcementInfo,
         o.announcementTimestamp, o.communicateType, o.isRead, o.isSend, o.isFailed,
         StorageSession::myUid()});
}

bool Announcement::updateAnnouncementFromDB(const AnnouncementObject& o) {
    // The nine SET values come first and the two key values last, matching the question marks. The
    // id serves as the key and is not itself rewritten.
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral(
            "UPDATE Announcement SET putUid = ?, belongId = ?, contentType = ?, "
            "announcementInfo = ?, announcementTimestamp = ?, communicateType = ?, "
            "isRead = ?, isSend = ?, isFailed = ? WHERE notice_board_id = ? AND myUid = ?"),
        {o.putUid, o.belongId, o.contentType, o.announcementInfo, o.announcementTimestamp,
         o.communicateType, o.isRead, o.isSend, o.isFailed, o.notice_board_id,
         StorageSession::myUid()});
}

bool Announcement::deleteAnnouncementFromDBBy(const QString& noticeBoardId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("DELETE FROM Announcement WHERE notice_board_id = ? AND myUid = ?"),
        {noticeBoardId, StorageSession::myUid()});
}

std::optional<AnnouncementObject> Announcement::getAnnouncementObjectBy(
    const QString& noticeBoardId) {
    // Needs no ORDER BY or LIMIT as long as the table keeps one row per id and user.
    return oldAnnFirst(QStringLiteral("notice_board_id = ? AND myUid = ?"),
                       {noticeBoardId, StorageSession::myUid()});
}

std::optional<AnnouncementObject> Announcement::getLatestAnnouncementByBelongId(
    const QString& belongId, int communicateType) {
    // Sorting and limiting in SQL leaves oldAnnFirst one row to read: of timestamps 100, 300 and
    // 200 it gets 300. Rows with equal timestamps have no second sort key.
    return oldAnnFirst(QStringLiteral("belongId = ? AND communicateType = ? AND myUid = ? "
                                      "ORDER BY announcementTimestamp DESC LIMIT 1"),
                       {belongId, communicateType, StorageSession::myUid()});
}

QList<AnnouncementObject> Announcement::getAllTheAnnouncementsByBelongId(const QString& belongId,
                                                                         int communicateType) {
    // Without ORDER BY the rows come in whatever order the database gives; a caller that needs
    // them by time has to sort.
    return oldAnnRead(QStringLiteral("belongId = ? AND communicateType = ? AND myUid = ?"),
                      {belongId, communicateType, StorageSession::myUid()});
}

QList<AnnouncementObject> Announcement::getFailedTheAnnouncementsByBelongId(const QString& belongId,
                                                                            int communicateType) {
    return oldAnnRead(
        QStringLiteral("belongId = ? AND communicateType = ? AND myUid = ? AND isFailed = 1"),
        {belongId, communicateType, StorageSession::myUid()});
}

int Announcement::getTheAnnouncementUnreadNewsCountByBelongId(const QString& belongId,
                                                              int communicateType) {
    // The query gives one row with the count under the alias `n`. If there is no row, value(0) is
    // an invalid variant and the chain of conversions ends in 0.
    return int(
        DBDataAccess::shareInstance()
            ->ExecuteQueryWithParam(
                QStringLiteral("SELECT count(*) AS n FROM Announcement WHERE belongId = ? AND "
                               "communicateType = ? AND myUid = ? AND isRead = 0"),
                {belongId, communicateType, StorageSession::myUid()})
            .value(0)
            .toMap()
            .value(QStringLiteral("n"))
            .toLongLong());
}

bool Announcement::setTheAnnouncementUnreadNewsToReadByBelongId(const QString& belongId,
                                                                int communicateType) {
    // Also touches rows that are read already, which changes nothing for them, so the call can be
    // repeated.
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        QStringLiteral("UPDATE Announcement SET isRead = 1 WHERE belongId = ? AND communicateType "
                       "= ? AND myUid = ?"),
        {belongId, communicateType, StorageSession::myUid()});
}
