#pragma once
#include <functional>
// The server's SQLite file through the C API: every statement is prepared once, kept, and run
// with bound values only.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace pserver {

class ServerDb {
public:
    using Row = QVariantList;

    ServerDb() = default;
    ~ServerDb();
    ServerDb(const ServerDb&) = delete;
    ServerDb& operator=(const ServerDb&) = delete;

    bool open(const QString& path, QString* error);
    // Runs a statement; false (and lastError) on failure.
    [[nodiscard]] bool exec(const QString& sql, const QVariantList& values = {});
    // Every row of a query; empty on failure.
    QList<Row> rows(const QString& sql, const QVariantList& values = {});
    // Hands each row of a query to `row` as the statement itself, for reads too large to copy
    // into QVariants first (exports); false on failure.
    bool eachRow(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& row);
    // A text column of the current row, for eachRow (a leading byte order mark is not kept).
    static QString columnText(sqlite3_stmt* stmt, int column);
    // The first column of the first row, or an invalid QVariant.
    QVariant value(const QString& sql, const QVariantList& values = {});
    // Several statements of fixed text (the schema); no values.
    bool script(const char* sql);
    qint64 lastInsertId() const;
    int changes() const;
    QString lastError() const { return lastError_; }

    // The kept statement of `sql`, reset and without bindings, for a batch that binds its own
    // buffers (sqlite3_bind_* with SQLITE_STATIC) and runs each row with stepOnce; nullptr
    // (and lastError) on failure.
    sqlite3_stmt* statement(const QString& sql) { return prepare(sql); }
    // One step of a bound statement that returns no row (an insert), then its reset; false
    // (and lastError) on failure.
    [[nodiscard]] bool stepOnce(sqlite3_stmt* stmt);
    // Whether a transaction is open (a failed statement or COMMIT on a full disk may have ended it).
    bool inTransaction() const;

    // The changes of one request, all or none: BEGIN IMMEDIATE when made, rolled back when it
    // goes out of scope unless commit() succeeded. Made while another is open (a price taken as
    // one step of a route's own transaction), it is a savepoint of that one: its commit keeps its
    // changes for the outer transaction to commit, its rollback undoes only its own. A route
    // checks, then changes data inside one of these, commits, and only then sends its notices
    // and its reply.
    class Transaction {
    public:
        explicit Transaction(ServerDb& db);
        ~Transaction() { rollback(); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Whether it began; nothing may be written when it did not.
        [[nodiscard]] bool began() const { return open_; }
        // COMMIT (RELEASE for a savepoint); on failure the changes are rolled back and false
        // answered.
        [[nodiscard]] bool commit();
        // Gives the changes up now (the destructor does it at the end of the scope).
        void rollback();

    private:
        ServerDb& db_;
        QString savepoint_;
        bool open_ = false;
    };

private:
    sqlite3_stmt* prepare(const QString& sql);
    bool bind(sqlite3_stmt* stmt, const QVariantList& values);
    void close();

    sqlite3* db_ = nullptr;
    int savepoints_ = 0;
    QHash<QString, sqlite3_stmt*> statements_;
    QString lastError_;
};

}  // namespace pserver
