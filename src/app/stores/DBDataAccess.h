#pragma once
// The shared access object of the main database: the table classes run their statements
// through it and get rows back as dictionaries from column name to value. Every operation
// answers an empty list, NO or 0 when it holds no open handle. A transaction begun with
// UseTransaction belongs to the calling thread until Commit or Rollback (see DBConnection).
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <mutex>

class DBConnection;
class DBRow;

class DBDataAccess {
public:
    // The shared object, created on first use and again after releaseInstance; it takes the
    // handle of DB::getInstance at every call, so that a handle left without its tables (a
    // failed upgrade) is upgraded again.
    static std::shared_ptr<DBDataAccess> shareInstance();
    // Closes the handle and drops the shared object.
    static void releaseInstance();

    // The handle of the moment; a caller that keeps it keeps the connection alive (a close
    // meanwhile makes its statements fail, it never frees the handle under them).
    std::shared_ptr<DBConnection> database() const;

    // `ok`, when given, is false when the read failed (no handle, a locked or damaged file):
    // an empty answer then does not mean "no such row".
    QVariantList ExecuteQuery(const QString& sql, bool* ok = nullptr);
    qint64 ExecuteScaler(const QString& sql, bool* ok = nullptr);
    QVariantList ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                                       bool* ok = nullptr);
    QVariantList ExecuteQueryWithDictionary(const QString& sql, const QVariantMap& params,
                                            bool* ok = nullptr);
    // Every row handed to `onRow` as it is stepped; false when the read failed.
    bool ExecuteQueryEach(const QString& sql, const QVariantList& params,
                          const std::function<void(const DBRow&)>& onRow);
    [[nodiscard]] bool ExecuteUpdate(const QString& sql);
    // `changed`, when given, receives the rows the statement changed.
    [[nodiscard]] bool ExecuteUpdateWithArray(const QString& sql, const QVariantList& params,
                                              int* changed = nullptr);
    [[nodiscard]] bool ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params);
    // A batch of writes goes through database()->transaction(), which stops at the first
    // failure and rolls back; these are for callers that must hold a transaction themselves.
    [[nodiscard]] bool UseTransaction();
    [[nodiscard]] bool Commit();
    [[nodiscard]] bool Rollback();

private:
    void InitDatabase();
    void CloseDatabase();
    // The handle when it is open, held for the call that uses it; null otherwise.
    std::shared_ptr<DBConnection> openHandle() const;

    // Replaced at every shareInstance() and read by every thread that uses the object: each
    // use takes its own reference under the lock.
    mutable std::mutex mutex_;
    std::shared_ptr<DBConnection> database_;
};
