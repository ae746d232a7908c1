#include "CallLog.h"

#include <QtCore/QVariant>

#include "DBConnection.h"
#include "DBDataAccess.h"
#include "StorageSession.h"

namespace {

// Two writers of one call (the signalling and a notice) may stamp it up to this far apart.
constexpr double kCallLogSameCallWindowMs = 2000;

const QString kCallLogDeleteSame = QStringLiteral(
    "DELETE FROM CallLog WHERE uid = ? AND myUid = ? AND callLogType = ? AND callType = ? AND "
    "callSecond = ? AND callTimestamp > ? AND callTimestamp < ?");
const QString kCallLogInsert = QStringLiteral(
    "INSERT INTO CallLog (uid, callLogType, callType, callSecond, callTimestamp, isRead, myUid, "
    "reserve, enterInfo) VALUES (?,?,?,?,?,?,?,?,?)");

const QString kCallLogByReserve = QStringLiteral(
    "SELECT callLogId, uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, "
    "enterInfo FROM CallLog WHERE reserve = ? AND myUid = ? ORDER BY callTimestamp DESC LIMIT 1");
const QString kCallLogAll = QStringLiteral(
    "SELECT callLogId, uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, "
    "enterInfo FROM CallLog WHERE myUid = ? ORDER BY callTimestamp DESC");
const QString kCallLogDeleteById = QStringLiteral("DELETE FROM CallLog WHERE callLogId = ? AND myUid = ?");
const QString kCallLogDeleteAll = QStringLiteral("DELETE FROM CallLog WHERE myUid = ?");
const QString kCallLogAllRead = QStringLiteral("UPDATE CallLog SET isRead = 1 WHERE myUid = ?");

CallLogObject callLogFromRow(const DBRow& row) {
    CallLogObject log;
    log.callLogId = row.integer(0);
    log.uid = row.text(1);
    log.callLogType = int(row.integer(2));
    log.callType = int(row.integer(3));
    log.callSecond = int(row.integer(4));
    log.callTimestamp = row.real(5);
    log.isRead = row.integer(6) != 0;
    log.reserve = row.text(7);
    log.enterInfo = row.text(8);
    return log;
}

const QString kCallLogUpdateByReserve = QStringLiteral(
    "UPDATE CallLog SET callLogType = ?, callType = ?, callSecond = ?, callTimestamp = ?, "
    "isRead = ?, enterInfo = ? WHERE myUid = ? AND reserve = ?");

}  // namespace

bool CallLog::deleteCallLogByUid(const QString& uid, int callLogType, int callType,
                                 int callSecond, double callTimestamp) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        kCallLogDeleteSame,
        {uid, StorageSession::myUid(), callLogType, callType, callSecond,
         callTimestamp - kCallLogSameCallWindowMs, callTimestamp + kCallLogSameCallWindowMs});
}

bool CallLog::insertCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                       int callSecond, double callTimestamp, bool isRead,
                                       const QString& reserve, const QString& enterInfo) {
    const std::shared_ptr<DBDataAccess> db = DBDataAccess::shareInstance();
    // The replacement is one change: a failed insert must not leave the old row deleted.
    const bool inTransaction = db->UseTransaction();
    const bool ok =
        deleteCallLogByUid(uid, callLogType, callType, callSecond, callTimestamp) &&
        db->ExecuteUpdateWithArray(
            kCallLogInsert, {uid, callLogType, callType, callSecond, callTimestamp, int(isRead),
                             StorageSession::myUid(), reserve.isEmpty() ? QStringLiteral("") : reserve,
                             enterInfo});
    if (inTransaction) {
        if (ok) return db->Commit();
        db->Rollback();
    }
    return ok;
}

std::optional<CallLogObject> CallLog::getCallLogByReserve(const QString& reserve) {
    if (reserve.isEmpty()) return std::nullopt;
    std::optional<CallLogObject> found;
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        kCallLogByReserve, {reserve, StorageSession::myUid()},
        [&found](const DBRow& row) { found = callLogFromRow(row); });
    return found;
}

bool CallLog::updateModel(const CallLogObject& log) {
    if (log.reserve.isEmpty()) return false;
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        kCallLogUpdateByReserve,
        {log.callLogType, log.callType, log.callSecond, log.callTimestamp, int(log.isRead),
         log.enterInfo, StorageSession::myUid(), log.reserve});
}

QList<CallLogObject> CallLog::getAllCallLogs() {
    QList<CallLogObject> out;
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        kCallLogAll, {StorageSession::myUid()}, [&out](const DBRow& row) { out.append(callLogFromRow(row)); });
    return out;
}

bool CallLog::deleteCallLogByCallLogId(qint64 callLogId) {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogDeleteById,
                                                                 {callLogId, StorageSession::myUid()});
}

bool CallLog::deleteAllCallLogs() {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogDeleteAll, {StorageSession::myUid()});
}

bool CallLog::setAllUnreadCallLogsToRead() {
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogAllRead, {StorageSession::myUid()});
}
