#include "DBDataAccess.h"

#include "DB.h"
#include "DBConnection.h"

namespace {
std::mutex gMutex;
std::shared_ptr<DBDataAccess> gShared;
}  // namespace

std::shared_ptr<DBDataAccess> DBDataAccess::shareInstance() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::shared_ptr<DBDataAccess>(new DBDataAccess);
    // Every use asks DB for the handle: it answers the open one at once when its tables are
    // current, and otherwise opens or upgrades it again (a file first opened on a full disk
    // gets its tables once space is back).
    gShared->InitDatabase();
    return gShared;
}

void DBDataAccess::releaseInstance() {
    std::lock_guard lock(gMutex);
    if (!gShared) return;
    gShared->CloseDatabase();
    gShared.reset();
}

bool DBDataAccess::InitDatabase() {
    database_ = DB::getInstance();
    return hasHandle();
}

void DBDataAccess::CloseDatabase() {
    if (database_) database_->close();
    database_.reset();
}

bool DBDataAccess::hasHandle() const { return database_ && database_->isOpen(); }

QVariantList DBDataAccess::ExecuteQuery(const QString& sql, bool* ok) {
    return ExecuteQueryWithParam(sql, {}, ok);
}

qint64 DBDataAccess::ExecuteScaler(const QString& sql, bool* ok) {
    if (ok) *ok = false;
    return hasHandle() ? database_->executeScalar(sql, {}, ok).toLongLong() : 0;
}

QVariantList DBDataAccess::ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                                                 bool* ok) {
    if (ok) *ok = false;
    return hasHandle() ? database_->executeQuery(sql, params, ok) : QVariantList();
}

QVariantList DBDataAccess::ExecuteQueryWithDictionary(const QString& sql,
                                                      const QVariantMap& params, bool* ok) {
    if (ok) *ok = false;
    return hasHandle() ? database_->executeQueryNamed(sql, params, ok) : QVariantList();
}

bool DBDataAccess::ExecuteQueryEach(const QString& sql, const QVariantList& params,
                                    const std::function<void(const DBRow&)>& onRow) {
    return hasHandle() && database_->executeQueryEach(sql, params, onRow);
}

bool DBDataAccess::ExecuteUpdate(const QString& sql) {
    return hasHandle() && database_->executeUpdate(sql);
}

bool DBDataAccess::ExecuteUpdateWithArray(const QString& sql, const QVariantList& params) {
    return hasHandle() && database_->executeUpdate(sql, params);
}

bool DBDataAccess::ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params) {
    return hasHandle() && database_->executeUpdateNamed(sql, params);
}

bool DBDataAccess::UseTransaction() { return hasHandle() && database_->beginTransaction(); }
bool DBDataAccess::Commit() { return hasHandle() && database_->commit(); }
bool DBDataAccess::Rollback() { return hasHandle() && database_->rollback(); }
