/*
 * Writes calls to the CallLog table so that one call reported twice leaves one row. An insert
 * first deletes rows that describe the same call within a short time window, then adds the new
 * row, both inside one transaction when one could be opened.
 */
#include "CallLog.h"

#include <QtCore/QVariant>

#include "DBDataAccess.h"
#include "StorageSession.h"

namespace {

// Two writers of one call (the signalling and a notice) may stamp it up to this far apart.
constexpr double kCallLogSameCallWindowMs = 2000;

// Both time bounds are strict. For a new call at 11500 they are 9500 and 13500: a row at 10000 is
// deleted, one at exactly 9500 stays. The columns isRead, reserve and enterInfo are not compared,
// so the newer row's values replace the old ones.
const QString kCallLogDeleteSame = QStringLiteral(
    "DELETE FROM CallLog WHERE uid = ? AND myUid = ? AND callLogType = ? AND callType = ? AND "
    "callSecond = ? AND callTimestamp > ? AND callTimestamp < ?");
const QString kCallLogInsert = QStringLiteral(
    "INSERT INTO CallLog (uid, callLogType, callType, callSecond, callTimestamp, isRead, myUid, "
    "reserve, enterInfo) VALUES (?,?,?,?,?,?,?,?,?)");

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
    // A failed delete skips the insert.
    const bool ok =
        deleteCallLogByUid(uid, callLogType, callType, callSecond, callTimestamp) &&
        db->ExecuteUpdateWithArray(
            kCallLogInsert, {uid, callLogType, callType, callSecond, callTimestamp, int(isRead),
                             StorageSession::myUid(), reserve.isEmpty() ? QStringLiteral("") : reserve,
                             enterInfo});
    // Only a transaction opened here is closed here. After a successful write the outcome of the
    // commit is what the caller gets.
    if (inTransaction) {
        if (ok) return db->Commit();
        db->Rollback();
    }
    return ok;
}
