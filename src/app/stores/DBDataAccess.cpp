/*
 * Runs SQL for the main database by passing each call on to one shared DBConnection. shareInstance
 * refreshes the connection from DB on every call, and each operation then takes its own reference
 * through openHandle, so a swap on another thread cannot free it mid-statement. gMutex guards the
 * shared object and mutex_ only the pointer to the connection; where both are held, gMutex is
 * taken first.
 */
#include "DBDataAccess.h"

#include "DB.h"
#include "DBConnection.h"

namespace {
std::mutex gMutex;
std::shared_ptr<DBDataAccess> gShared;
}  // namespace

// DB::getInstance runs under gMutex here (through InitDatabase), so nothing it calls may come back
// to this method on the same thread: the mutex is not recursive.
std::shared_ptr<DBDataAccess> DBDataAccess::shareInstance() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::shared_ptr<DBDataAccess>(new DBDataAccess);
    // Every use asks DB for the handle: it answers the open one at once when its tables are
    // current, and otherwise opens or upgrades it again (a file first opened on a full disk
    // gets its tables once space is back).
    gShared->InitDatabase();
    return gShared;
}

// A caller still holding the old object keeps it with a null handle, and its later operations
// fail; the next shareInstance makes a new object.
void DBDataAccess::releaseInstance() {
    std::lock_guard lock(gMutex);
    if (!gShared) return;
    gShared->CloseDatabase();
    gShared.reset();
}

void DBDataAccess::InitDatabase() {
    std::shared_ptr<DBConnection> handle = DB::getInstance();
    // The handle given up is dropped outside the lock: it may be the last reference.
    std::lock_guard lock(mutex_);
    database_.swap(handle);
}

void DBDataAccess::CloseDatabase() {
    // Taken out under the lock but closed after it, so threads asking for the handle do not wait
    // for the close.
    std::shared_ptr<DBConnection> handle;
    {
        std::lock_guard lock(mutex_);
        handle.swap(database_);
    }
    if (handle) handle->close();
}

std::shared_ptr<DBConnection> DBDataAccess::database() const {
    std::lock_guard lock(mutex_);
    return database_;
}

std::shared_ptr<DBConnection> DBDataAccess::openHandle() const {
    std::shared_ptr<DBConnection> handle = database();
    return handle && handle->isOpen() ? handle : nullptr;
}

QVariantList DBDataAccess::ExecuteQuery(const QString& sql, bool* ok) {
    return ExecuteQueryWithParam(sql, {}, ok);
}

qint64 DBDataAccess::ExecuteScaler(const QString& sql, bool* ok) {
    // Cleared first because without an open handle nothing below writes it.
    if (ok) *ok = false;
    const auto db = openHandle();
    return db ? db->executeScalar(sql, {}, ok).toLongLong() : 0;
}

QVariantList DBDataAccess::ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                                                 bool* ok) {
    if (ok) *ok = false;
    const auto db = openHandle();
    return db ? db->executeQuery(sql, params, ok) : QVariantList();
}

QVariantList DBDataAccess::ExecuteQueryWithDictionary(const QString& sql,
                                                      const QVariantMap& params, bool* ok) {
    if (ok) *ok = false;
    const auto db = openHandle();
    return db ? db->executeQueryNamed(sql, params, ok) : QVariantList();
}

bool DBDataAccess::ExecuteQueryEach(const QString& sql, const QVariantList& params,
                                    const std::function<void(const DBRow&)>& onRow) {
    const auto db = openHandle();
    return db && db->executeQueryEach(sql, params, onRow);
}

bool DBDataAccess::ExecuteUpdate(const QString& sql) {
    const auto db = openHandle();
    return db && db->executeUpdate(sql);
}

bool DBDataAccess::ExecuteUpdateWithArray(const QString& sql, const QVariantList& params, int* changed) {
    if (changed) *changed = 0;
    const auto db = openHandle();
    return db && db->executeUpdate(sql, params, changed);
}

bool DBDataAccess::ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params) {
    const auto db = openHandle();
    return db && db->executeUpdateNamed(sql, params);
}

// Begin, the writes and Commit each look the handle up afresh, so they form one transaction only
// while the same connection stays in place.
bool DBDataAccess::UseTransaction() {
    const auto db = openHandle();
    return db && db->beginTransaction();
}

bool DBDataAccess::Commit() {
    const auto db = openHandle();
    return db && db->commit();
}

bool DBDataAccess::Rollback() {
    const auto db = openHandle();
    return db && db->rollback();
}
