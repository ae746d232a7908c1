#pragma once
// The signed-in user's own database: Documents/<uid>.sqlite, started as a copy of the
// database shipped with the app ("Pellion2", built from resources/sql/Pellion2.sql). It
// holds the conversation list, the tag, map attention, discussion-group and industry tables.
//
// Two connections to the one file: the plain connection runs the synchronous operations on
// the calling thread; the queue connection runs the operations that take a callback, one at
// a time in the order they are submitted, on a serial queue of their own: the call returns
// at once. Their results are then handed to the callbacks on the serial queue
// "com.db.callback", in the same order. A synchronous read sees a queued write once its
// callback has come (or after waitForQueuedWork).
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <mutex>

#include "DBConnection.h"
#include "DBMigration.h"

class DBSerialQueue;

class DBDataAccess_New {
public:
    using CountCallback = std::function<void(qint64)>;
    using RowsCallback = std::function<void(const QVariantList&)>;
    using SuccessCallback = std::function<void(bool)>;

    // The shared object; the first call opens the file of the uid signed in at that moment,
    // and a later call opens it again when the plain connection is closed, or tries its
    // schema again when a step failed (DBMigration::SchemaRetry says when).
    static std::shared_ptr<DBDataAccess_New> shareInstance();
    // Closes the shared object's connections, then deletes every plain file of the documents
    // folder whose extension is exactly "sqlite" (with its journal files).
    static void deleteAllDBFiles();
    // The shipped template; built from the SQL resource when it is missing.
    static QString templatePath();

    ~DBDataAccess_New();

    void initWithDB();
    void close();

    const QString& sourceDataBaseFilePath() const { return sourceDataBaseFilePath_; }
    const QString& destDataBaseFilePath() const { return destDataBaseFilePath_; }
    // The plain connection (its last insert row id is read right after an insert); null
    // while closed.
    std::shared_ptr<DBConnection> database() const;

    // Synchronous, on the plain connection. `ok`, when given, is false when the read
    // failed (closed, locked or damaged file): an empty answer then means nothing.
    qint64 getCountBySql(const QString& sql, bool* ok = nullptr);
    QVariantList ExecuteQuery(const QString& sql, bool* ok = nullptr);
    QVariantList ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                                       bool* ok = nullptr);
    [[nodiscard]] bool ExecuteUpdate(const QString& sql);
    [[nodiscard]] bool ExecuteUpdateWithArray(const QString& sql, const QVariantList& params);

    // On the queue connection; the callback gets the result on "com.db.callback" (also when
    // the file is closed: then 0, no rows or NO).
    void getCountBySql(const QString& sql, CountCallback callback);
    void getCountBySql(const QString& sql, const QVariantList& params, CountCallback callback);
    void ExecuteQuery(const QString& sql, RowsCallback callback);
    void ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                               RowsCallback callback);
    void ExecuteUpdate(const QString& sql, SuccessCallback callback);
    void ExecuteUpdateWithArray(const QString& sql, const QVariantList& params,
                                SuccessCallback callback);
    void ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params,
                                     SuccessCallback callback);
    // Runs every statement in order inside one transaction on the queue connection, all or
    // nothing: a statement that fails rolls the whole transaction back. One that met another
    // writer's lock is tried again whole (each try after the busy wait). Then the callback,
    // when given, with whether the statements were committed.
    void ExecuteUpdateUseTransaction(const QList<DBStatement>& statements,
                                     SuccessCallback callback = {});
    void ExecuteUpdateUseTransaction(const QStringList& statements, SuccessCallback callback = {});
    // Runs `read` with the queue connection (null when closed), for reads that take their rows
    // in place rather than as dictionaries; then `done`.
    void ExecuteRead(std::function<void(DBConnection*)> read, std::function<void()> done);
    // Returns once every operation queued before the call has run (not its callback).
    void waitForQueuedWork();

private:
    DBDataAccess_New();
    std::shared_ptr<DBConnection> plain() const;
    void retrySchema(DBConnection& connection);
    // Keeps the outcome of a schema try of the plain connection's file; the user hears of a
    // full disk.
    void noteSchemaLocked(bool upgraded, DBConnection& connection);
    // Queues the work for the queue connection of the moment (null when closed).
    void inQueue(std::function<void(DBConnection*)> work);

    mutable std::mutex stateMutex_;
    std::mutex queueMutex_;
    std::shared_ptr<DBConnection> queue_;
    std::shared_ptr<DBSerialQueue> workQueue_;
    std::shared_ptr<DBSerialQueue> callbackQueue_;
    QString sourceDataBaseFilePath_;
    QString destDataBaseFilePath_;
    std::shared_ptr<DBConnection> database_;
    bool schemaCurrent_ = true;
    DBMigration::SchemaRetry schemaRetry_;
};
