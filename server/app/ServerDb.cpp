/*
 * Runs SQL text with bound values on one SQLite connection and turns results into Qt types. The
 * query methods go through prepare, which keeps one statement per SQL text, then bind, then step
 * until the statement is done and reset it for its next use. Failures of preparing, binding and
 * executing leave their message in a shared last error. Transactions go through the same path, and
 * a depth counter on the database names the nested ones.
 */
#include "ServerDb.h"

#include "net/FrameCodec.h"

#include <sqlite3.h>

namespace pserver {

ServerDb::~ServerDb() { close(); }

void ServerDb::close() {
    // Statements are finalized before the handle is closed, because sqlite3_close refuses a
    // connection that still has some. Emptying the hash and nulling the handle make a second close
    // harmless.
    for (sqlite3_stmt* stmt : std::as_const(statements_)) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool ServerDb::open(const QString& path, QString* error) {
    close();
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed; it is null only when SQLite could not allocate it.
        if (error) *error = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
        close();
        return false;
    }
    // A statement that meets another connection's lock retries for up to 2000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 2000);
    // 64 MiB of page cache instead of SQLite's 2 MiB: a fan-out's notices go into the push
    // table's index at random places (the ack ids are random), and with the small cache nearly
    // every one of them read its index page back from the file.
    script("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-65536;");
    return true;
}

bool ServerDb::script(const char* sql) {
    char* message = nullptr;
    // Execution stops at the first statement that fails; earlier ones keep their effect unless a
    // transaction encloses them. The message is SQLite's allocation, hence sqlite3_free.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(message ? message : "error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt* ServerDb::prepare(const QString& sql) {
    if (!db_) return nullptr;
    // The exact SQL text is the key, so one text means one shared statement. Running the same text
    // again while its rows are still being stepped resets that outer loop's cursor.
    if (sqlite3_stmt* cached = statements_.value(sql)) {
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return cached;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return nullptr;
    }
    statements_.insert(sql, stmt);
    return stmt;
}

bool ServerDb::bind(sqlite3_stmt* stmt, const QVariantList& values) {
    // SQLite counts parameters from 1, so values[0] goes to parameter 1. A parameter without a
    // value stays NULL, since prepare cleared the old bindings; a value too many fails as out of
    // range.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                rc = sqlite3_bind_null(stmt, i + 1);
                break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local array is gone before
                // the statement is stepped. The text case below needs it for the same reason.
                rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = FrameCodec::utf8(v.toString());
                rc = sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

bool ServerDb::exec(const QString& sql, const QVariantList& values) {
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, values)) return false;
    int rc;
    // Rows are stepped over and dropped, so a statement that returns some still runs to its end.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

// Autocommit is off exactly while a transaction is open, so this asks SQLite itself instead of a
// flag that could go stale.
bool ServerDb::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

ServerDb::Transaction::Transaction(ServerDb& db) : db_(db) {
    if (!db_.inTransaction()) {
        // IMMEDIATE takes the write lock here, so waiting for another writer happens before the
        // first read and not midway through the changes.
        open_ = db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    // With the counter at 0 inside an outer transaction the name is nested_1, and one made within
    // that is nested_2. Ending them inner first frees the names for reuse, which also keeps the
    // number of cached statement texts small.
    savepoint_ = QStringLiteral("nested_%1").arg(db_.savepoints_ + 1);
    open_ = db_.exec(QStringLiteral("SAVEPOINT ") + savepoint_);
    if (open_) ++db_.savepoints_;
}

bool ServerDb::Transaction::commit() {
    if (!open_) return false;
    if (db_.exec(savepoint_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint_)) {
        open_ = false;
        if (!savepoint_.isEmpty()) --db_.savepoints_;
        return true;
    }
    // open_ is still true after a failed COMMIT or RELEASE, so rollback does its full work here.
    rollback();
    return false;
}

void ServerDb::Transaction::rollback() {
    if (!open_) return;
    // Cleared first, so the destructor's later call does nothing after an explicit rollback.
    open_ = false;
    if (!savepoint_.isEmpty()) {
        --db_.savepoints_;
        // Undoes the savepoint's changes, then ends it; the outer transaction goes on.
        if (db_.exec(QStringLiteral("ROLLBACK TO ") + savepoint_)) (void)db_.exec(QStringLiteral("RELEASE ") + savepoint_);
        return;
    }
    // A statement or COMMIT that failed on a full disk may have ended the transaction itself.
    if (db_.inTransaction()) (void)db_.exec(QStringLiteral("ROLLBACK"));
}

bool ServerDb::stepOnce(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    // The reset keeps the bindings, so a batch needs to bind again only what changes between rows.
    // A returned row counts as failure below.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool ServerDb::eachRow(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, values)) return false;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
    sqlite3_reset(stmt);
    // An error midway also ends the loop, so false can follow rows that were already handed over.
    return step == SQLITE_DONE;
}

QString ServerDb::columnText(sqlite3_stmt* stmt, int column) {
    // A NULL column gives a null pointer and length 0, which becomes a null QString.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

QList<ServerDb::Row> ServerDb::rows(const QString& sql, const QVariantList& values) {
    QList<Row> out;
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, values)) return out;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // The type is that of the stored value in this row, not the column's declared one. A
            // bool bound as true therefore comes back as the qint64 1.
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.append(qint64(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.append(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    // An invalid QVariant is also what bind stores as NULL, so NULL survives a
                    // round trip.
                    row.append(QVariant());
                    break;
                case SQLITE_BLOB:
                    // Copied, because SQLite's buffer is valid only until the next step or reset.
                    row.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    row.append(FrameCodec::fromUtf8(QByteArray(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                        sqlite3_column_bytes(stmt, c))));
                    break;
            }
        }
        out.append(row);
    }
    sqlite3_reset(stmt);
    return out;
}

QVariant ServerDb::value(const QString& sql, const QVariantList& values) {
    // The whole result is read before the first cell is taken, so a query that may match much
    // should limit itself. A NULL cell and no row at all both give an invalid QVariant.
    const auto all = rows(sql, values);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}

qint64 ServerDb::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Counts the rows of the latest INSERT, UPDATE or DELETE. An UPDATE that matches nothing succeeds
// in exec and gives 0 here.
int ServerDb::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

}  // namespace pserver
