#pragma once
// One open SQLite connection with the conveniences the table stores expect: prepared
// statements cached by their text, values bound to "?" or named places, rows read back as
// dictionaries from column name to value. Every value goes in through a bound parameter.
//
// A connection may be used from several threads: each call holds the connection's own lock
// from preparing to the last row, so statements never interleave on it. A transaction is
// owned by the thread that began it: other threads' statements wait for its end (up to the
// busy time-out, then they fail), so they never join it or vanish with its rollback. While a
// lock stays, the main thread waits the whole time-out once and then only briefly
// (store/LockWait.h), so a locked file does not freeze the window at every call.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "store/LockWait.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One statement with the values for its "?" places, for batches.
struct DBStatement {
    QString sql;
    QVariantList params;
};

// The current row of a query being stepped, read by column index. It lives only for the
// call that receives it: hot readers fill their records straight from it instead of going
// through a dictionary per row.
class DBRow {
public:
    explicit DBRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    // The column as text; the null text for NULL.
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;

private:
    sqlite3_stmt* stmt_;
};

class DBPreparedStatement;

class DBConnection {
public:
    // `cacheKib`: the most the connection keeps of the file's pages in memory; 0 leaves
    // SQLite's default (2 MiB).
    explicit DBConnection(QString path, int cacheKib = 0);
    ~DBConnection();
    DBConnection(const DBConnection&) = delete;
    DBConnection& operator=(const DBConnection&) = delete;

    const QString& path() const { return path_; }

    // Opens the file (creating it when missing) in WAL mode; an open connection answers YES
    // at once. A closed connection may be opened again.
    bool open();
    // The same for a file that is there, checked on this connection before anything else runs
    // on it, so that its schema is read once for the check and the work: false (closed) when
    // the file was damaged, and set aside (store/FileCheck.h), or cannot be opened.
    bool openChecked();
    // The same as open() unless close() came first: an open deferred to another thread that a
    // close overtook leaves the connection shut.
    bool openUnlessClosed();
    void close();
    bool isOpen() const;
    void setShouldCacheStatements(bool on);

    bool tableExists(const QString& name);

    // Runs one statement with its "?" values bound in order. NO when it cannot be prepared,
    // when the number of values differs from the number of places (then nothing runs), or
    // when stepping fails. `changed`, when given, receives the rows the statement changed,
    // counted before any other statement can run on the connection.
    [[nodiscard]] bool executeUpdate(const QString& sql, const QVariantList& params = {},
                                     int* changed = nullptr);
    // The same with named places (":name", "@name", "$name"); a name missing from the
    // dictionary binds NULL.
    [[nodiscard]] bool executeUpdateNamed(const QString& sql, const QVariantMap& params);
    // Every row as a dictionary, in the order the database returns them; empty on failure.
    QVariantList executeQuery(const QString& sql, const QVariantList& params = {},
                              bool* ok = nullptr);
    QVariantList executeQueryNamed(const QString& sql, const QVariantMap& params,
                                   bool* ok = nullptr);
    // Hands every row to `onRow` in the order the database returns them; false when the
    // statement cannot be prepared, bound or stepped to its end.
    bool executeQueryEach(const QString& sql, const QVariantList& params,
                          const std::function<void(const DBRow&)>& onRow);
    // The first column of the first row; an invalid value when there is no row. `ok` tells
    // a failed read from an empty one.
    QVariant executeScalar(const QString& sql, const QVariantList& params = {},
                           bool* ok = nullptr);
    // Runs a script of several statements without values (schema files).
    [[nodiscard]] bool executeScript(const QString& sql);

    qint64 lastInsertRowId();
    int changes();
    // The rows every statement of this connection changed since it was opened; a count that
    // has not moved since a write of the caller's tells that nothing was written since on this
    // connection (a rollback of a savepoint undoes writes without moving it).
    qint64 totalChanges();
    QString lastErrorMessage();
    // SQLite's primary result code of the last statement on this connection that failed
    // (SQLITE_BUSY also for a wait on another thread's transaction that timed out); 0 before
    // any failure.
    int lastFailure() const;
    bool inTransaction() const;
    // How long a statement waits for another connection's or thread's lock before it fails
    // (5 s); for connections opened later.
    static void setBusyTimeout(int ms);

    // Prefer transaction(): these are for the few callers that must hold a transaction open
    // themselves (tests that stage a held lock).
    [[nodiscard]] bool beginTransaction();
    [[nodiscard]] bool commit();
    [[nodiscard]] bool rollback();

    // How a transaction of its own begins: Deferred takes the write lock at the first write;
    // Immediate takes it at BEGIN, so that another writer met on the way fails the transaction
    // before any of its work has run (and it can be tried again whole).
    enum class Begin { Deferred, Immediate };
    // Runs `work` in one transaction: all of it or nothing. Within a transaction this thread
    // already holds it joins that one (whose owner commits or rolls back), still all or nothing:
    // a failed work is undone alone and the owner's earlier writes stay. When `work` answers
    // NO or COMMIT fails, the transaction is rolled back, unless SQLite has already ended it
    // itself (a statement that failed on a full disk does).
    [[nodiscard]] bool transaction(const std::function<bool(DBConnection&)>& work,
                                   Begin begin = Begin::Deferred);
    // Whether the calling thread holds an open transaction on this connection.
    bool ownsTransaction() const;

private:
    friend class DBPreparedStatement;
    sqlite3_stmt* prepare(const QString& sql);
    void release(const QString& sql, sqlite3_stmt* stmt);
    bool bindList(sqlite3_stmt* stmt, const QVariantList& params);
    void bindNamed(sqlite3_stmt* stmt, const QVariantMap& params);
    bool stepUpdate(sqlite3_stmt* stmt, const QString& sql);
    QVariantList readRows(sqlite3_stmt* stmt, bool* ok);
    void finalizeAll();
    bool joinTransaction(const std::function<bool(DBConnection&)>& work);
    bool awaitTurn(std::unique_lock<std::recursive_mutex>& lock);
    void settleTurn();
    bool open(bool checkFirst);

    QString path_;
    sqlite3* db_ = nullptr;
    bool closed_ = false;  // close() was called
    bool cacheStatements_ = false;
    QHash<QString, sqlite3_stmt*> cache_;
    mutable std::recursive_mutex mutex_;
    std::condition_variable_any turnFree_;
    std::thread::id txnOwner_;
    int lastFailure_ = 0;
    // Both waits, for another connection's lock and for another thread's transaction, follow
    // its rule: the main thread waits whole once while a lock stays, then briefly.
    platform::store::LockWait lockWait_;
    int cacheKib_ = 0;
};

// One statement prepared once and run for many rows, its values bound straight from typed
// values: writes of hundreds of rows skip the look-up of the statement and the value list of
// each run. Every run takes the connection's lock and turn as executeUpdate does; a statement
// of a connection that was closed meanwhile fails. Keep it within one transaction.
class DBPreparedStatement {
public:
    DBPreparedStatement(DBConnection& connection, const QString& sql);
    ~DBPreparedStatement();
    DBPreparedStatement(const DBPreparedStatement&) = delete;
    DBPreparedStatement& operator=(const DBPreparedStatement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }
    // Places count from 1. A null text binds "", as executeUpdate binds it.
    DBPreparedStatement& bindText(int place, const QString& text);
    DBPreparedStatement& bindReal(int place, double value);
    DBPreparedStatement& bindInteger(int place, qint64 value);
    // Steps to the end with the values bound; false when it fails. The values stay bound.
    [[nodiscard]] bool run();
    // For a query: whether it gives a row; nothing when it fails.
    std::optional<bool> hasRow();

private:
    bool usable(std::unique_lock<std::recursive_mutex>& lock);

    DBConnection& connection_;
    QString sql_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool bound_ = true;
    // The bytes of bound texts, kept until the place is bound again (bound without a copy).
    std::vector<QByteArray> texts_;
};
