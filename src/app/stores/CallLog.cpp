#include "CallLog.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QVariant>

#include <algorithm>
#include <mutex>

#include "DB.h"
#include "DBConnection.h"
#include "DBDataAccess.h"
#include "HeldRows.h"
#include "StorageSession.h"
#include "foundation/Dispatch.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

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
// Newest first, by key: a page after a record reads from that record on through the index
// (myUid, callTimestamp, callLogId) instead of sorting every record of the user. A negative
// limit reads to the end.
const QString kCallLogFirstPage = QStringLiteral(
    "SELECT callLogId, uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, "
    "enterInfo FROM CallLog WHERE myUid = ? ORDER BY callTimestamp DESC, callLogId DESC LIMIT ?");
const QString kCallLogPageAfter = QStringLiteral(
    "SELECT callLogId, uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, "
    "enterInfo FROM CallLog WHERE myUid = ? AND (callTimestamp, callLogId) < (?, ?) "
    "ORDER BY callTimestamp DESC, callLogId DESC LIMIT ?");
const QString kCallLogDeleteById = QStringLiteral("DELETE FROM CallLog WHERE callLogId = ? AND myUid = ?");
const QString kCallLogDeleteAll = QStringLiteral("DELETE FROM CallLog WHERE myUid = ?");
// Only the unread rows (found through their own index), not every record of the user.
const QString kCallLogAllRead = QStringLiteral("UPDATE CallLog SET isRead = 1 WHERE myUid = ? AND isRead = 0");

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

// One call to write (its id unused), with the user it belongs to.
struct CallRow {
    QString myUid;
    CallLogObject call;
};

// Calls the file could not take (a full or failing disk, a file still without its tables):
// held in memory, the newest kept when there are too many, and written before the call log is
// read or written again and every 30 s, until they go in.
constexpr qsizetype kHeldCallLimit = 500;
constexpr qint64 kHeldCallRetryMs = 30000;

struct HeldCalls {
    std::recursive_mutex mutex;
    // A held call has an id of its own below zero (the file's are above), so that the screens
    // list, mark and delete it as a stored one until it is written and gets the file's.
    QList<CallRow> rows;
    qint64 lastId = 0;
    qint64 dropped = 0;
    platform::TimerPtr retry;
};

HeldCalls& held();
bool writeHeldCalls(DBDataAccess& db);

// At the quit the held calls get their last chance; what the disk still refuses is lost and
// said. A sign-out leaves them waiting: each carries its owner's uid and the call log stays.
qsizetype writeHeldAtTheEnd(HeldRows::Moment moment) {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    if (h.rows.isEmpty()) return 0;
    writeHeldCalls(*DBDataAccess::shareInstance());
    if (h.rows.isEmpty() || moment == HeldRows::Moment::SignOut) return 0;
    const qsizetype lost = h.rows.size();
    qCWarning(lcDatabase) << lost << "calls held for a full disk are lost as the app quits";
    h.rows.clear();
    if (h.retry) h.retry->invalidate();
    h.retry.reset();
    return lost;
}

HeldCalls& held() {
    static HeldCalls* calls = [] {
        auto* made = new HeldCalls;  // lives for the run
        HeldRows::addWriter(made, writeHeldAtTheEnd);
        return made;
    }();
    return *calls;
}

// The held calls of the user, newest first, as the call log orders its records.
QList<CallLogObject> heldCallsOf(const QString& myUid) {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    QList<CallLogObject> out;
    for (const CallRow& row : h.rows)
        if (row.myUid == myUid) out << row.call;
    std::sort(out.begin(), out.end(), [](const CallLogObject& a, const CallLogObject& b) {
        return a.callTimestamp != b.callTimestamp ? a.callTimestamp > b.callTimestamp : a.callLogId > b.callLogId;
    });
    return out;
}

bool deleteSameCall(DBDataAccess& db, const CallRow& row) {
    const CallLogObject& c = row.call;
    return db.ExecuteUpdateWithArray(
        kCallLogDeleteSame,
        {c.uid, row.myUid, c.callLogType, c.callType, c.callSecond, c.callTimestamp - kCallLogSameCallWindowMs,
         c.callTimestamp + kCallLogSameCallWindowMs});
}

// The replacement is one change: a failed insert must not leave the old row deleted.
bool writeCall(DBDataAccess& db, const CallRow& row) {
    const CallLogObject& c = row.call;
    const auto handle = db.database();
    const bool ok = handle && handle->transaction([&](DBConnection&) {
        return deleteSameCall(db, row) &&
               db.ExecuteUpdateWithArray(kCallLogInsert, {c.uid, c.callLogType, c.callType, c.callSecond,
                                                          c.callTimestamp, int(c.isRead), row.myUid,
                                                          c.reserve.isEmpty() ? QStringLiteral("") : c.reserve,
                                                          c.enterInfo});
    });
    if (!ok && handle) DB::tellDiskTrouble(handle->lastFailure(), handle->lastErrorMessage());
    return ok;
}

void updateHeldRetry() {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    if (h.rows.isEmpty() == !h.retry) return;
    if (h.rows.isEmpty()) {
        h.retry->invalidate();
        h.retry.reset();
        return;
    }
    h.retry = platform::Timer::schedule(kHeldCallRetryMs, true, [] { writeHeldCalls(*DBDataAccess::shareInstance()); });
}

bool writeHeldCalls(DBDataAccess& db) {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    if (h.rows.isEmpty()) return true;
    while (!h.rows.isEmpty() && writeCall(db, h.rows.first())) h.rows.removeFirst();
    if (h.rows.isEmpty()) {
        DB::diskTroubleOver();
        qCInfo(lcDatabase) << "the calls held during the disk failure are in the call log;" << h.dropped
                           << "of the oldest were dropped";
        h.dropped = 0;
    }
    updateHeldRetry();
    return h.rows.isEmpty();
}

// A call the file did not take waits with the held ones.
void holdCall(const CallRow& row) {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    if (h.rows.isEmpty())
        qCWarning(lcDatabase) << "the call log takes no rows; calls are held until the disk takes them";
    h.rows << row;
    h.rows.last().call.callLogId = --h.lastId;
    if (const qsizetype over = h.rows.size() - kHeldCallLimit; over > 0) {
        h.rows.remove(0, over);
        h.dropped += over;
    }
    updateHeldRetry();
}

}  // namespace

bool CallLog::deleteCallLogByUid(const QString& uid, int callLogType, int callType,
                                 int callSecond, double callTimestamp) {
    CallRow row{StorageSession::myUid(), {}};
    row.call.uid = uid;
    row.call.callLogType = callLogType;
    row.call.callType = callType;
    row.call.callSecond = callSecond;
    row.call.callTimestamp = callTimestamp;
    return deleteSameCall(*DBDataAccess::shareInstance(), row);
}

bool CallLog::insertCallLogIntoDBByUid(const QString& uid, int callLogType, int callType,
                                       int callSecond, double callTimestamp, bool isRead,
                                       const QString& reserve, const QString& enterInfo) {
    const CallRow row{StorageSession::myUid(),
                      {0, uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, enterInfo}};
    const std::shared_ptr<DBDataAccess> db = DBDataAccess::shareInstance();
    // Held calls go first, so that the log keeps their order; a call held now waits behind them.
    if (writeHeldCalls(*db) && writeCall(*db, row)) return true;
    holdCall(row);
    return false;
}

bool CallLog::hasHeldCalls() {
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    return !h.rows.isEmpty();
}

std::optional<CallLogObject> CallLog::getCallLogByReserve(const QString& reserve) {
    if (reserve.isEmpty()) return std::nullopt;
    writeHeldCalls(*DBDataAccess::shareInstance());
    const QString me = StorageSession::myUid();
    std::optional<CallLogObject> found;
    DBDataAccess::shareInstance()->ExecuteQueryEach(
        kCallLogByReserve, {reserve, me}, [&found](const DBRow& row) { found = callLogFromRow(row); });
    // A call still held is found as a stored one is: the newest of the two.
    for (const CallLogObject& call : heldCallsOf(me)) {
        if (call.reserve != reserve) continue;
        if (!found || call.callTimestamp >= found->callTimestamp) found = call;
        break;
    }
    return found;
}

bool CallLog::updateModel(const CallLogObject& log) {
    if (log.reserve.isEmpty()) return false;
    writeHeldCalls(*DBDataAccess::shareInstance());
    {
        // Held calls of the same id take the change as stored ones do, and are written with it.
        HeldCalls& h = held();
        std::lock_guard lock(h.mutex);
        const QString me = StorageSession::myUid();
        for (CallRow& row : h.rows) {
            if (row.myUid != me || row.call.reserve != log.reserve) continue;
            row.call.callLogType = log.callLogType;
            row.call.callType = log.callType;
            row.call.callSecond = log.callSecond;
            row.call.callTimestamp = log.callTimestamp;
            row.call.isRead = log.isRead;
            row.call.enterInfo = log.enterInfo;
        }
    }
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
        kCallLogUpdateByReserve,
        {log.callLogType, log.callType, log.callSecond, log.callTimestamp, int(log.isRead),
         log.enterInfo, StorageSession::myUid(), log.reserve});
}

QList<CallLogObject> CallLog::getAllCallLogs() { return getCallLogPage(std::nullopt, -1); }

QList<CallLogObject> CallLog::getCallLogPage(const std::optional<CallLogObject>& after, int limit) {
    writeHeldCalls(*DBDataAccess::shareInstance());
    QList<CallLogObject> out;
    const QString me = StorageSession::myUid();
    const auto take = [&out](const DBRow& row) { out.append(callLogFromRow(row)); };
    if (after)
        DBDataAccess::shareInstance()->ExecuteQueryEach(
            kCallLogPageAfter, {me, after->callTimestamp, after->callLogId, limit}, take);
    else
        DBDataAccess::shareInstance()->ExecuteQueryEach(kCallLogFirstPage, {me, limit}, take);
    // Calls the disk did not take yet are listed with the stored ones, in the same order.
    const QList<CallLogObject> waiting = heldCallsOf(me);
    if (waiting.isEmpty()) return out;
    const auto newer = [](const CallLogObject& a, const CallLogObject& b) {
        return a.callTimestamp != b.callTimestamp ? a.callTimestamp > b.callTimestamp : a.callLogId > b.callLogId;
    };
    for (const CallLogObject& call : waiting)
        if (!after || newer(*after, call)) out << call;
    std::sort(out.begin(), out.end(), newer);
    if (limit >= 0 && out.size() > limit) out.resize(limit);
    return out;
}

bool CallLog::deleteCallLogByCallLogId(qint64 callLogId) {
    writeHeldCalls(*DBDataAccess::shareInstance());
    if (callLogId < 0) {
        HeldCalls& h = held();
        std::lock_guard lock(h.mutex);
        const QString me = StorageSession::myUid();
        h.rows.removeIf([&](const CallRow& row) { return row.myUid == me && row.call.callLogId == callLogId; });
        updateHeldRetry();
        return true;
    }
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogDeleteById,
                                                                 {callLogId, StorageSession::myUid()});
}

bool CallLog::deleteAllCallLogs() {
    const QString me = StorageSession::myUid();
    if (!DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogDeleteAll, {me})) return false;
    // The user's held calls go with the rest.
    HeldCalls& h = held();
    std::lock_guard lock(h.mutex);
    h.rows.removeIf([&me](const CallRow& row) { return row.myUid == me; });
    updateHeldRetry();
    return true;
}

bool CallLog::setAllUnreadCallLogsToRead() {
    writeHeldCalls(*DBDataAccess::shareInstance());
    {
        HeldCalls& h = held();
        std::lock_guard lock(h.mutex);
        const QString me = StorageSession::myUid();
        for (CallRow& row : h.rows)
            if (row.myUid == me) row.call.isRead = true;
    }
    return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(kCallLogAllRead, {StorageSession::myUid()});
}
