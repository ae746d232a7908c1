#include "DBDataAccess_New.h"

#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include <future>

#include "ConversationChanges.h"
#include "DB.h"
#include "DBMigration.h"
#include "DBSerialQueue.h"
#include "StorageSession.h"
#include "foundation/Paths.h"
#include "store/FileCheck.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

std::mutex gSharedMutex;
std::shared_ptr<DBDataAccess_New> gShared;
std::mutex gTemplateMutex;

const QString kSqliteExtension = QStringLiteral("sqlite");

// Where the template is kept once built.
QString templateFilePath() { return platform::Paths::caches() + QStringLiteral("/Pellion2.sqlite"); }

QString templateSqlPath() {
    return platform::Paths::resources() + QStringLiteral("/sql/Pellion2.sql");
}

// The schema the template is built from; empty when the resource is missing.
QString templateSql() {
    QFile sqlFile(templateSqlPath());
    if (!sqlFile.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(sqlFile.readAll());
}

// The version the schema declares ("PRAGMA user_version = N"); 0 when it declares none. Read
// by hand: a regular expression cost the start its compilation.
int schemaVersion(const QString& sql) {
    const QStringView text(sql);
    for (qsizetype at = text.indexOf(u"user_version", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"user_version", at + 1, Qt::CaseInsensitive)) {
        qsizetype before = at;
        while (before > 0 && text[before - 1].isSpace()) --before;
        if (before == at || !text.first(before).endsWith(u"PRAGMA", Qt::CaseInsensitive)) continue;
        qsizetype i = at + 12;  // past "user_version"
        while (i < text.size() && text[i].isSpace()) ++i;
        if (i >= text.size() || text[i] != u'=') continue;
        ++i;
        while (i < text.size() && text[i].isSpace()) ++i;
        qsizetype end = i;
        while (end < text.size() && text[end].isDigit()) ++end;
        if (end > i) return text.sliced(i, end - i).toInt();
    }
    return 0;
}

// Version 2 keeps a point once per owner and time: repeats an older file holds go first (the
// earliest row stays), so that the unique indexes can be made.
bool dropRepeatedPoints(DBConnection& db) {
    for (const char* table : {"attentionLocationInfo", "attentionLocationInfoUnupload"}) {
        const QString name = QString::fromLatin1(table);
        if (!db.tableExists(name)) continue;
        if (!db.executeUpdate(QStringLiteral("DELETE FROM %1 WHERE rowid NOT IN (SELECT MIN(rowid) FROM %1 "
                                             "GROUP BY ownerUid, gpsTime)").arg(name)))
            return false;
    }
    return true;
}

// Brings a user's file made from an older template up to the current one: every version
// step adds what the template's schema has and the file lacks (all of it, for a file whose copy
// of the template failed). Run on a connection the file keeps serving, so that its schema is
// read once for both. False when a step failed.
bool upgradeUserFile(DBConnection& file) {
    const QString schema = templateSql();
    const int latest = schemaVersion(schema);
    if (latest <= 0) return true;
    return DBMigration::upgrade(
        file, latest,
        [&](DBConnection& db, int version) {
            if (version == 2 && !dropRepeatedPoints(db)) return false;
            return DBMigration::addMissingSchema(db, schema);
        },
        QStringLiteral("per-user database"));
}

// How many times in all a transaction that met another writer's lock is tried.
constexpr int kTransactionTries = 3;

// The statements in one transaction, all or nothing. The write lock is taken at BEGIN, so that
// a writer met on the way fails the transaction before any of it runs.
bool runTransaction(DBConnection& db, const QList<DBStatement>& statements) {
    for (int attempt = 1;; ++attempt) {
        const bool ok = db.transaction(
            [&statements](DBConnection& c) {
                for (const DBStatement& statement : statements)
                    if (!c.executeUpdate(statement.sql, statement.params)) return false;
                return true;
            },
            DBConnection::Begin::Immediate);
        if (ok) return true;
        const int failure = db.lastFailure();
        if ((failure != SQLITE_BUSY && failure != SQLITE_LOCKED) || attempt == kTransactionTries) {
            qCWarning(lcDatabase) << "a transaction of" << statements.size() << "statements was rolled back";
            return false;
        }
        qCWarning(lcDatabase) << "a transaction met another writer's lock; tried again whole";
    }
}

void removeWithJournal(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

}  // namespace

DBDataAccess_New::DBDataAccess_New()
    : workQueue_(DBSerialQueue::create("com.db.queue")),
      callbackQueue_(DBSerialQueue::create("com.db.callback")) {}

DBDataAccess_New::~DBDataAccess_New() { close(); }

std::shared_ptr<DBDataAccess_New> DBDataAccess_New::shareInstance() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared = std::shared_ptr<DBDataAccess_New>(new DBDataAccess_New);
        gShared->initWithDB();
    } else {
        const auto connection = gShared->plain();
        if (!connection || !connection->open()) gShared->initWithDB();
        else gShared->retrySchema(*connection);
    }
    return gShared;
}

QString DBDataAccess_New::templatePath() {
    std::lock_guard lock(gTemplateMutex);
    const QString path = templateFilePath();
    const QString sql = templateSql();
    // A template built from an older schema (an earlier version of the app) is built again.
    if (QFile::exists(path) && !platform::store::setAsideIfDamaged(path)) {
        DBConnection cached(path);
        if (sql.isEmpty() || (cached.open() && DBMigration::userVersion(cached) == schemaVersion(sql))) return path;
    }

    if (sql.isEmpty()) {
        qCWarning(lcDatabase) << "the template's SQL is missing:" << templateSqlPath();
        return path;
    }
    // Built beside its final name and renamed, so that a half-built template is never
    // copied.
    const QString building = path + QStringLiteral(".building");
    removeWithJournal(building);
    bool built = false;
    {
        DBConnection connection(building);
        // One transaction: each of the schema's statements committed on its own cost a first
        // start a few disk syncs apiece (close to a second in all).
        built = connection.open() &&
                connection.executeScript(QStringLiteral("PRAGMA journal_mode=DELETE;")) &&
                connection.transaction([&sql](DBConnection& c) { return c.executeScript(sql); });
    }
    if (built && (!QFile::exists(path) || QFile::remove(path)) && QFile::rename(building, path)) return path;
    qCWarning(lcDatabase) << "cannot build the template database";
    removeWithJournal(building);
    return path;
}

namespace {

// The pages of the user's own file kept in memory by each of its two connections. Its reads
// are lists read a page at a time and look-ups by index; the conversation list's counts scan
// the conversation table, which at tens of thousands of conversations is a few MiB, and at
// SQLite's default each connection kept 2 MiB of it for the life of the program. The pages
// read again come from the system's file cache.
constexpr int kUserFileCacheKib = 256;

}  // namespace

void DBDataAccess_New::initWithDB() {
    const QString uid = StorageSession::myUid();
    const QString source = templateFilePath();
    QString dest;
    if (StorageSession::isUsableUid(uid)) {
        dest = platform::Paths::documents() + QStringLiteral("/%1.sqlite").arg(uid);
    } else {
        qCWarning(lcDatabase) << "no usable uid: the per-user database stays closed";
    }
    std::shared_ptr<DBConnection> queue;
    std::shared_ptr<DBConnection> plainConnection;
    bool upgraded = true;
    if (!dest.isEmpty()) {
        plainConnection = std::make_shared<DBConnection>(dest, kUserFileCacheKib);
        // A file that is there is checked on the connection that keeps serving it; a damaged
        // one is set aside and made again as a missing one is.
        if (QFile::exists(dest)) plainConnection->openChecked();
        // The template is checked (and built, the first time) only to make a user's file: a
        // start with nobody signed in, or with the user's file in place, does not wait for it.
        if (!QFile::exists(dest)) QFile::copy(templatePath(), dest);  // a failed copy opens empty
        if (plainConnection->open()) {
            upgraded = upgradeUserFile(*plainConnection);
            plainConnection->setShouldCacheStatements(true);
        }
        queue = std::make_shared<DBConnection>(dest, kUserFileCacheKib);
    }
    {
        std::lock_guard lock(queueMutex_);
        if (queue_) queue_->close();
        queue_ = queue;
    }
    // The queue's connection opens as the queue's first work, on its thread: the caller (the
    // first screen, at start) does not wait for a second open of the file. Work queued on it
    // runs after, in order; a close or another user's file before it comes leaves it shut.
    if (queue) workQueue_->async([queue] { queue->openUnlessClosed(); });
    std::lock_guard lock(stateMutex_);
    if (database_) database_->close();
    sourceDataBaseFilePath_ = source;
    destDataBaseFilePath_ = dest;
    database_ = plainConnection;
    schemaRetry_.reset();
    schemaCurrent_ = true;
    if (plainConnection) noteSchemaLocked(upgraded, *plainConnection);
    // Another file (another user's): a list kept from the last one reads all of it again.
    ConversationChanges::noteEverything();
}

// A per-user file made on a full disk (its copy of the template failed, or its schema step)
// has no tables: every store of the user would fail all session. A later use tries again,
// as the main file's does.
void DBDataAccess_New::retrySchema(DBConnection& connection) {
    {
        std::lock_guard lock(stateMutex_);
        if (schemaCurrent_ || database_.get() != &connection || !schemaRetry_.due(destDataBaseFilePath_)) return;
    }
    const bool upgraded = upgradeUserFile(connection);
    std::lock_guard lock(stateMutex_);
    if (database_.get() == &connection) noteSchemaLocked(upgraded, connection);
}

void DBDataAccess_New::noteSchemaLocked(bool upgraded, DBConnection& connection) {
    if (upgraded) {
        // Back after a failure: the disk takes writes again.
        if (!schemaCurrent_) DB::diskTroubleOver();
        schemaRetry_.reset();
    } else {
        schemaRetry_.failed(destDataBaseFilePath_);
        DB::tellDiskTrouble(connection.lastFailure(), connection.lastErrorMessage());
    }
    schemaCurrent_ = upgraded;
}

void DBDataAccess_New::close() {
    {
        std::lock_guard lock(queueMutex_);
        if (queue_) queue_->close();
        queue_.reset();
    }
    std::lock_guard lock(stateMutex_);
    if (database_) database_->close();
    database_.reset();
    ConversationChanges::noteEverything();
}

void DBDataAccess_New::deleteAllDBFiles() {
    // Only a file in use is closed: asking for the shared access would first open one (or,
    // with nobody signed in, warn that it cannot), a first start's cost for nothing.
    std::shared_ptr<DBDataAccess_New> shared;
    {
        std::lock_guard lock(gSharedMutex);
        shared = gShared;
    }
    if (shared) shared->close();
    const QDir documents(platform::Paths::documents());
    const QFileInfoList entries = documents.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() == kSqliteExtension) removeWithJournal(entry.absoluteFilePath());
    }
}

std::shared_ptr<DBConnection> DBDataAccess_New::database() const { return plain(); }

std::shared_ptr<DBConnection> DBDataAccess_New::plain() const {
    std::lock_guard lock(stateMutex_);
    return database_;
}

qint64 DBDataAccess_New::getCountBySql(const QString& sql, bool* ok) {
    if (ok) *ok = false;
    const auto connection = plain();
    return connection ? connection->executeScalar(sql, {}, ok).toLongLong() : 0;
}

QVariantList DBDataAccess_New::ExecuteQuery(const QString& sql, bool* ok) {
    return ExecuteQueryWithParam(sql, {}, ok);
}

QVariantList DBDataAccess_New::ExecuteQueryWithParam(const QString& sql,
                                                     const QVariantList& params, bool* ok) {
    if (ok) *ok = false;
    const auto connection = plain();
    return connection ? connection->executeQuery(sql, params, ok) : QVariantList();
}

bool DBDataAccess_New::ExecuteUpdate(const QString& sql) {
    const auto connection = plain();
    return connection && connection->executeUpdate(sql);
}

bool DBDataAccess_New::ExecuteUpdateWithArray(const QString& sql, const QVariantList& params) {
    const auto connection = plain();
    return connection && connection->executeUpdate(sql, params);
}

// The work runs later on the serial work queue, on the queue connection of the moment of
// the call: a statement queued for one user never lands in the next user's file, and one
// queued before a close answers as closed.
void DBDataAccess_New::inQueue(std::function<void(DBConnection*)> work) {
    std::shared_ptr<DBConnection> connection;
    {
        std::lock_guard lock(queueMutex_);
        connection = queue_;
    }
    workQueue_->async([connection, work = std::move(work)] {
        work(connection && connection->isOpen() ? connection.get() : nullptr);
    });
}

void DBDataAccess_New::getCountBySql(const QString& sql, CountCallback callback) {
    getCountBySql(sql, {}, std::move(callback));
}

void DBDataAccess_New::getCountBySql(const QString& sql, const QVariantList& params,
                                     CountCallback callback) {
    inQueue([sql, params, callback = std::move(callback), callbacks = callbackQueue_](DBConnection* db) {
        const qint64 count = db ? db->executeScalar(sql, params).toLongLong() : 0;
        if (callback) callbacks->async([callback, count] { callback(count); });
    });
}

void DBDataAccess_New::ExecuteQuery(const QString& sql, RowsCallback callback) {
    ExecuteQueryWithParam(sql, {}, std::move(callback));
}

void DBDataAccess_New::ExecuteQueryWithParam(const QString& sql, const QVariantList& params,
                                             RowsCallback callback) {
    inQueue([sql, params, callback = std::move(callback), callbacks = callbackQueue_](DBConnection* db) {
        const QVariantList rows = db ? db->executeQuery(sql, params) : QVariantList();
        if (callback) callbacks->async([callback, rows] { callback(rows); });
    });
}

void DBDataAccess_New::ExecuteRead(std::function<void(DBConnection*)> read, std::function<void()> done) {
    inQueue([read = std::move(read), done = std::move(done), callbacks = callbackQueue_](DBConnection* db) {
        if (read) read(db);
        if (done) callbacks->async(done);
    });
}

void DBDataAccess_New::ExecuteUpdate(const QString& sql, SuccessCallback callback) {
    ExecuteUpdateWithArray(sql, {}, std::move(callback));
}

void DBDataAccess_New::ExecuteUpdateWithArray(const QString& sql, const QVariantList& params,
                                              SuccessCallback callback) {
    inQueue([sql, params, callback = std::move(callback), callbacks = callbackQueue_](DBConnection* db) {
        const bool ok = db && db->executeUpdate(sql, params);
        if (callback) callbacks->async([callback, ok] { callback(ok); });
    });
}

void DBDataAccess_New::ExecuteUpdateWithDictionary(const QString& sql, const QVariantMap& params,
                                                   SuccessCallback callback) {
    inQueue([sql, params, callback = std::move(callback), callbacks = callbackQueue_](DBConnection* db) {
        const bool ok = db && db->executeUpdateNamed(sql, params);
        if (callback) callbacks->async([callback, ok] { callback(ok); });
    });
}

void DBDataAccess_New::ExecuteUpdateUseTransaction(const QList<DBStatement>& statements,
                                                   SuccessCallback callback) {
    inQueue([statements, callback = std::move(callback), callbacks = callbackQueue_](DBConnection* db) {
        const bool ok = db && runTransaction(*db, statements);
        if (callback) callbacks->async([callback, ok] { callback(ok); });
    });
}

void DBDataAccess_New::ExecuteUpdateUseTransaction(const QStringList& statements,
                                                   SuccessCallback callback) {
    QList<DBStatement> list;
    list.reserve(statements.size());
    for (const QString& sql : statements) list.append(DBStatement{sql, {}});
    ExecuteUpdateUseTransaction(list, std::move(callback));
}

void DBDataAccess_New::waitForQueuedWork() {
    std::promise<void> done;
    workQueue_->async([&] { done.set_value(); });
    done.get_future().wait();
}
