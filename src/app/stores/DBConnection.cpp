/*
 * Runs SQL text on one SQLite handle and turns column values into Qt types and back. A statement
 * call takes the connection's recursive mutex, waits for its turn if another thread's transaction
 * is open, takes a compiled statement from the cache or compiles one, binds, steps and hands the
 * statement back. Update and script calls then ask SQLite whether a transaction began or ended,
 * which moves the turn between threads. Transactions are built from those same calls, as a BEGIN
 * of their own or as a savepoint inside one the thread already holds. A prepared statement object
 * borrows one compiled statement for many runs, under the same mutex and turn, and stops working
 * once its handle is closed.
 */
#include "DBConnection.h"

#include <sqlite3.h>

#include <QtCore/QLoggingCategory>

#include "foundation/Utf8.h"
#include "store/FileCheck.h"

#include <atomic>
#include <chrono>
#include <thread>

Q_LOGGING_CATEGORY(lcDatabase, "pellion.database")

namespace {

// How long a statement waits for the other connection's lock on the same file before it
// gives up (the per-user file has two connections).
constexpr int kBusyTimeoutMs = 5000;
// Shared by every connection, while each mutex guards just its own, hence the atomic.
std::atomic<int> gBusyTimeoutMs{kBusyTimeoutMs};

// A null QString inside a QVariant is not a null QVariant in Qt 6, so it gets past this first test
// and is bound as empty text, not NULL.
bool bindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0) == SQLITE_OK;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(stmt, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local array is gone when this
        // returns, before the statement is stepped.
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), bytes.size(),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    // Strings land here, and so does any type without a case above, as whatever toString makes of
    // it: empty text for a type that has no text form.
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) == SQLITE_OK;
    }
    }
}

// Goes by how SQLite stored this very value, not by the column's declared type, so one column can
// give different QVariant types from row to row.
QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(platform::Utf8::decode(
            QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                           sqlite3_column_bytes(stmt, i))));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    // NULL becomes an invalid QVariant, which bindValue turns back into NULL.
    default:
        return QVariant();
    }
}

}  // namespace

// A number in the column comes back as its text, since SQLite converts it on request. The length
// is asked for separately so that text with a zero byte inside is read whole.
QString DBRow::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!bytes) return QString();
    return platform::Utf8::decode(QByteArrayView(bytes, sqlite3_column_bytes(stmt_, column)));
}

// NULL reads as 0 here and as 0.0 in real(); a caller that must tell them apart needs the query
// itself to do so.
qint64 DBRow::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double DBRow::real(int column) const { return sqlite3_column_double(stmt_, column); }

// Touches no file yet. The wait rule is given a function instead of a number, so the time-out is
// looked up when it is asked for.
DBConnection::DBConnection(QString path, int cacheKib)
    : path_(std::move(path)), lockWait_([] { return gBusyTimeoutMs.load(); }), cacheKib_(cacheKib) {}

DBConnection::~DBConnection() { close(); }

bool DBConnection::open() { return open(false); }

bool DBConnection::openChecked() { return open(true); }

// The mutex is held over both the test and the opening, so a close() cannot slip in between; being
// recursive, it lets open() lock it again. Nothing sets closed_ back, so after one close() this
// answers false even if open() has reopened the file since.
bool DBConnection::openUnlessClosed() {
    std::lock_guard lock(mutex_);
    return !closed_ && open(false);
}

bool DBConnection::open(bool checkFirst) {
    std::lock_guard lock(mutex_);
    if (db_) return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcDatabase) << "cannot open" << path_ << (db ? sqlite3_errmsg(db) : "");
        // SQLite usually hands out a handle even when opening fails, because the error text lives
        // in it, and that handle still has to be closed.
        if (db) sqlite3_close_v2(db);
        return false;
    }
    // Comes before the first statement, so that the check and the change of journal mode already
    // follow the wait rule when another connection holds the file.
    lockWait_.install(db);
    // Before the journal mode is asked for, which writes to a sound file.
    if (checkFirst && platform::store::setAsideIfDamaged(path_, &db)) return false;
    // Set only now, so a file that failed the check leaves the connection closed.
    db_ = db;
    // In WAL mode a commit at the NORMAL level is written to the log before it returns and
    // synced at the next checkpoint: a killed or crashed process loses nothing it committed,
    // and no commit waits for the disk (the full level's sync cost every sent and received
    // message about 10 ms on the path to the screen). Only a file that stays in a rollback
    // journal keeps the full level, where NORMAL could leave it damaged at a power cut.
    sqlite3_stmt* mode = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        wal = text && sqlite3_stricmp(text, "wal") == 0;
    }
    sqlite3_finalize(mode);
    if (wal) sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A negative cache_size counts KiB and a positive one pages: 512 here gives "-512", half a MiB
    // whatever the page size.
    if (cacheKib_ > 0)
        sqlite3_exec(db_, QByteArray("PRAGMA cache_size=-" + QByteArray::number(cacheKib_)).constData(), nullptr,
                     nullptr, nullptr);
    return true;
}

void DBConnection::close() {
    std::lock_guard lock(mutex_);
    // Set even when nothing is open, so that an openUnlessClosed() still on its way finds it.
    closed_ = true;
    if (!db_) return;
    finalizeAll();
    // The v2 close accepts statements that are still checked out, such as a DBPreparedStatement's:
    // the handle lives on until the last of them is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Threads waiting for their turn wake up, find the handle gone and fail instead of sitting out
    // the time-out.
    txnOwner_ = {};
    turnFree_.notify_all();
}

// A transaction belongs to the thread that began it: the statements of other threads wait
// until it ends, so that they neither land in it nor go with its rollback.
bool DBConnection::awaitTurn(std::unique_lock<std::recursive_mutex>& lock) {
    // Call with the mutex held once. The wait gives it up, which lets the owner run its COMMIT. A
    // nested call, from a row callback for instance, never gets as far as waiting: the outer call
    // had its turn and has held the mutex since.
    const auto me = std::this_thread::get_id();
    const auto free = [&] { return txnOwner_ == std::thread::id() || txnOwner_ == me; };
    if (free()) return true;
    // The test is repeated under the mutex at each wake-up, so when several threads wake and one
    // begins a transaction, the others go on waiting.
    if (turnFree_.wait_for(lock, std::chrono::milliseconds(lockWait_.startWait()), free)) {
        lockWait_.lockGot();
        return true;
    }
    lockWait_.ranOut();
    qCWarning(lcDatabase) << "another thread's transaction held" << path_ << "too long";
    // The same code as for a lock held by another connection, so callers can treat both waits
    // alike.
    lastFailure_ = SQLITE_BUSY;
    return false;
}

// Follows BEGIN, COMMIT and ROLLBACK however they were written.
void DBConnection::settleTurn() {
    if (!db_) return;
    // Autocommit is off exactly while a transaction is open. After BEGIN it is off with no owner,
    // so this thread becomes the owner; statements inside change nothing; after COMMIT it is on
    // with an owner set, so the turn is freed. A transaction that SQLite ended itself on an error
    // is noticed the same way.
    const bool inTransaction = !sqlite3_get_autocommit(db_);
    if (inTransaction && txnOwner_ == std::thread::id()) {
        txnOwner_ = std::this_thread::get_id();
    } else if (!inTransaction && txnOwner_ != std::thread::id()) {
        txnOwner_ = {};
        turnFree_.notify_all();
    }
}

bool DBConnection::isOpen() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

void DBConnection::setShouldCacheStatements(bool on) {
    std::lock_guard lock(mutex_);
    cacheStatements_ = on;
    // Statements in use are not in the cache; release() finalizes them later because caching is
    // off by then.
    if (!on) finalizeAll();
}

void DBConnection::finalizeAll() {
    for (sqlite3_stmt* stmt : std::as_const(cache_)) sqlite3_finalize(stmt);
    cache_.clear();
}

// Needs the mutex held. The statement belongs to the caller, who must pass it to release(). A
// nested run of the same text finds the cache entry taken and compiles a second copy, so two runs
// never share one cursor.
sqlite3_stmt* DBConnection::prepare(const QString& sql) {
    if (!db_) return nullptr;
    if (cacheStatements_) {
        const auto it = cache_.constFind(sql);
        if (it != cache_.constEnd()) {
            sqlite3_stmt* cached = *it;
            cache_.erase(it);  // checked out while in use; release() puts it back
            return cached;
        }
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled and the rest is ignored; several at once
    // belong in executeScript. Text with nothing but blanks or a comment succeeds with a null
    // statement, which callers treat as a failure.
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr) !=
        SQLITE_OK) {
        // Keeps the primary code in the low byte: SQLITE_IOERR_READ, 266, becomes 10,
        // SQLITE_IOERR.
        lastFailure_ = sqlite3_errcode(db_) & 0xff;
        qCWarning(lcDatabase) << "prepare failed:" << sqlite3_errmsg(db_) << sql.left(80);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void DBConnection::release(const QString& sql, sqlite3_stmt* stmt) {
    if (!stmt) return;
    // The reset ends a read that stopped early and lets go of its lock; clearing the bindings
    // keeps old values out of the next run.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // If a nested run has already put its copy back, this one is finalized, as inserting it would
    // overwrite and leak the other. The same happens when a row callback closed the connection
    // meanwhile.
    if (cacheStatements_ && db_ && !cache_.contains(sql)) {
        cache_.insert(sql, stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

bool DBConnection::bindList(sqlite3_stmt* stmt, const QVariantList& params) {
    // SQLite would run a place without a value as NULL, so a wrong count is refused beforehand.
    // This sets no failure code: lastFailure() still shows an earlier one.
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        qCWarning(lcDatabase) << "value count" << params.size() << "differs from places"
                            << sqlite3_bind_parameter_count(stmt);
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        if (!bindValue(stmt, i + 1, params.at(i))) return false;
    }
    return true;
}

void DBConnection::bindNamed(sqlite3_stmt* stmt, const QVariantMap& params) {
    const int count = sqlite3_bind_parameter_count(stmt);
    // Walks the statement's places, not the dictionary, so keys the statement does not use are
    // ignored.
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name || !*name) continue;
        const QString key = QString::fromUtf8(name + 1);  // drop the ':', '@' or '$'
        const auto it = params.constFind(key);
        bindValue(stmt, i, it == params.constEnd() ? QVariant() : *it);
    }
}

bool DBConnection::stepUpdate(sqlite3_stmt* stmt, const QString& sql) {
    int rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        lastFailure_ = rc & 0xff;
        qCWarning(lcDatabase) << "statement failed:" << sqlite3_errmsg(db_) << sql.left(80);
        return false;
    }
    // A finished write proves that the file's lock was obtained; a read does not, as in WAL mode
    // it succeeds beside another writer.
    if (!sqlite3_stmt_readonly(stmt)) lockWait_.lockGot();
    return true;
}

QVariantList DBConnection::readRows(sqlite3_stmt* stmt, bool* ok) {
    QVariantList rows;
    const int columns = sqlite3_column_count(stmt);
    QStringList names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantMap row;
        // Two result columns with the same name leave one entry, the later one, so joins need
        // distinct aliases.
        for (int i = 0; i < columns; ++i) row.insert(names.at(i), columnValue(stmt, i));
        rows.append(row);
    }
    const bool done = rc == SQLITE_DONE;
    if (!done) {
        lastFailure_ = rc & 0xff;
        qCWarning(lcDatabase) << "query failed:" << sqlite3_errmsg(db_);
    }
    if (ok) *ok = done;
    // Rows read before an error are dropped, so that a partial result cannot pass for a whole one.
    return done ? rows : QVariantList();
}

// Both sides are lowered because SQLite ignores case in table names. A failed query also answers
// false, just like a missing table.
bool DBConnection::tableExists(const QString& name) {
    const QVariantList rows = executeQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=?"),
        {name.toLower()});
    return !rows.isEmpty();
}

bool DBConnection::executeUpdate(const QString& sql, const QVariantList& params, int* changed) {
    std::unique_lock lock(mutex_);
    if (changed) *changed = 0;
    // The turn comes before the compiling: the wait gives up the mutex, close() may run meanwhile,
    // and prepare() then sees that the handle is gone.
    if (!awaitTurn(lock)) return false;
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return false;
    const bool ok = bindList(stmt, params) && stepUpdate(stmt, sql);
    // SQLite counts only INSERT, UPDATE and DELETE; after any other statement this is still the
    // count of the last of those.
    if (ok && changed) *changed = sqlite3_changes(db_);
    release(sql, stmt);
    // Also needed after a failure, which may have ended the transaction.
    settleTurn();
    return ok;
}

bool DBConnection::executeUpdateNamed(const QString& sql, const QVariantMap& params) {
    std::unique_lock lock(mutex_);
    if (!awaitTurn(lock)) return false;
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return false;
    bindNamed(stmt, params);
    const bool ok = stepUpdate(stmt, sql);
    release(sql, stmt);
    settleTurn();
    return ok;
}

QVariantList DBConnection::executeQuery(const QString& sql, const QVariantList& params,
                                        bool* ok) {
    // Reads do not settle the turn, so BEGIN and COMMIT must go through the update or script
    // calls.
    std::unique_lock lock(mutex_);
    if (ok) *ok = false;
    if (!awaitTurn(lock)) return {};
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return {};
    QVariantList rows;
    if (bindList(stmt, params)) rows = readRows(stmt, ok);
    release(sql, stmt);
    return rows;
}

QVariantList DBConnection::executeQueryNamed(const QString& sql, const QVariantMap& params,
                                             bool* ok) {
    std::unique_lock lock(mutex_);
    if (ok) *ok = false;
    if (!awaitTurn(lock)) return {};
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return {};
    bindNamed(stmt, params);
    const QVariantList rows = readRows(stmt, ok);
    release(sql, stmt);
    return rows;
}

bool DBConnection::executeQueryEach(const QString& sql, const QVariantList& params,
                                    const std::function<void(const DBRow&)>& onRow) {
    // The mutex stays held while onRow runs: other threads are kept out, whereas the callback may
    // itself use this connection.
    std::unique_lock lock(mutex_);
    if (!awaitTurn(lock)) return false;
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return false;
    bool done = false;
    if (bindList(stmt, params)) {
        const DBRow row(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(row);
        // Rows met before an error have already been handed over, so on false the caller must
        // discard what it collected.
        done = rc == SQLITE_DONE;
        if (!done) qCWarning(lcDatabase) << "query failed:" << sqlite3_errmsg(db_);
    }
    release(sql, stmt);
    return done;
}

QVariant DBConnection::executeScalar(const QString& sql, const QVariantList& params, bool* ok) {
    std::unique_lock lock(mutex_);
    if (ok) *ok = false;
    if (!awaitTurn(lock)) return {};
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt) return {};
    QVariant value;
    // A statement without result columns, such as a plain UPDATE, is not run at all and leaves ok
    // false.
    if (bindList(stmt, params) && sqlite3_column_count(stmt) > 0) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) value = columnValue(stmt, 0);
        // No row and a NULL in the first column look alike: both give an invalid value with ok
        // true.
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            if (ok) *ok = true;
        } else {
            lastFailure_ = rc & 0xff;
            qCWarning(lcDatabase) << "query failed:" << sqlite3_errmsg(db_) << sql.left(80);
        }
    }
    release(sql, stmt);
    return value;
}

bool DBConnection::executeScript(const QString& sql) {
    std::unique_lock lock(mutex_);
    if (!db_ || !awaitTurn(lock)) return false;
    char* error = nullptr;
    // Stops at the first statement that fails; those before it stay done unless the script opened
    // a transaction, which is then still open and owned by this thread.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    settleTurn();
    if (rc != SQLITE_OK) {
        lastFailure_ = rc & 0xff;
        qCWarning(lcDatabase) << "script failed:" << (error ? error : "");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Another thread's insert can come between the caller's insert and this call, as the mutex is free
// in between. Inside a transaction the other threads are kept out.
qint64 DBConnection::lastInsertRowId() {
    std::lock_guard lock(mutex_);
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int DBConnection::changes() {
    std::lock_guard lock(mutex_);
    return db_ ? sqlite3_changes(db_) : 0;
}

qint64 DBConnection::totalChanges() {
    std::lock_guard lock(mutex_);
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

QString DBConnection::lastErrorMessage() {
    std::lock_guard lock(mutex_);
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
}

int DBConnection::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

// True for a transaction of whichever thread; ownsTransaction() asks about the caller's own.
bool DBConnection::inTransaction() const {
    std::lock_guard lock(mutex_);
    return db_ && !sqlite3_get_autocommit(db_);
}

void DBConnection::setBusyTimeout(int ms) { gBusyTimeoutMs = ms; }

// These three go through executeUpdate so that the turn is taken and freed with them.
bool DBConnection::beginTransaction() { return executeUpdate(QStringLiteral("BEGIN")); }
bool DBConnection::commit() { return executeUpdate(QStringLiteral("COMMIT")); }
bool DBConnection::rollback() { return executeUpdate(QStringLiteral("ROLLBACK")); }

bool DBConnection::ownsTransaction() const {
    std::lock_guard lock(mutex_);
    return db_ && !sqlite3_get_autocommit(db_) && txnOwner_ == std::this_thread::get_id();
}

bool DBConnection::transaction(const std::function<bool(DBConnection&)>& work, Begin begin) {
    // SQLite refuses a BEGIN inside a transaction, hence the join.
    if (ownsTransaction()) return joinTransaction(work);
    const bool begun = begin == Begin::Immediate ? executeUpdate(QStringLiteral("BEGIN IMMEDIATE"))
                                                 : beginTransaction();
    if (!begun) return false;
    // The mutex is not held while the work runs; the turn is what keeps other threads' statements
    // out.
    if (work(*this) && commit()) return true;
    // The failure that ended the work is the one callers ask about, not the rollback's.
    const int failure = lastFailure();
    if (ownsTransaction() && !rollback())
        qCWarning(lcDatabase) << "a failed transaction could not be rolled back on" << path_;
    std::lock_guard lock(mutex_);
    // The code is not cleared by success, so when the work answers false without an SQL error this
    // is an older failure.
    lastFailure_ = failure;
    return false;
}

// A savepoint keeps the joined work all or nothing: a failed part is undone alone, and what the
// owner wrote before it stays for the owner to commit (a batch of pushes keeps the messages
// stored before one that failed).
bool DBConnection::joinTransaction(const std::function<bool(DBConnection&)>& work) {
    // One name serves every depth: SQLite matches the newest savepoint of that name, so an inner
    // join releases or undoes only its own part.
    const QString savepoint = QStringLiteral("SAVEPOINT joined");
    // Also needed after ROLLBACK TO, which undoes the writes but leaves the savepoint itself in
    // place.
    const QString release = QStringLiteral("RELEASE joined");
    if (!executeUpdate(savepoint)) return false;
    if (work(*this) && executeUpdate(release)) return true;
    const int failure = lastFailure();
    // SQLite ends the whole transaction itself after some failures (a full disk): then there is
    // no savepoint left to go back to, and the owner finds its transaction gone.
    if (ownsTransaction() &&
        !(executeUpdate(QStringLiteral("ROLLBACK TO joined")) && executeUpdate(release)))
        qCWarning(lcDatabase) << "a failed part of a transaction could not be undone on" << path_;
    std::lock_guard lock(mutex_);
    lastFailure_ = failure;
    return false;
}

DBPreparedStatement::DBPreparedStatement(DBConnection& connection, const QString& sql)
    : connection_(connection), sql_(sql) {
    std::unique_lock lock(connection_.mutex_);
    // Remembered to notice a close, even one followed by a reopening: the old handle stays
    // allocated while this statement exists, so a new one cannot have the same address.
    db_ = connection_.db_;
    stmt_ = connection_.prepare(sql_);
    // One more than the places, as they count from 1: three places give four slots, with slot 0
    // unused. The vector never grows afterwards.
    if (stmt_) texts_.resize(size_t(sqlite3_bind_parameter_count(stmt_)) + 1);
}

DBPreparedStatement::~DBPreparedStatement() {
    if (!stmt_) return;
    std::unique_lock lock(connection_.mutex_);
    if (connection_.db_ == db_) {
        connection_.release(sql_, stmt_);
    } else {
        // The connection has moved on to another handle or none, so the statement must not enter
        // its cache. The connection object itself must still exist.
        sqlite3_finalize(stmt_);
    }
}

DBPreparedStatement& DBPreparedStatement::bindText(int place, const QString& text) {
    if (!stmt_ || place <= 0 || size_t(place) >= texts_.size()) {
        bound_ = false;
        return *this;
    }
    QByteArray& bytes = texts_[size_t(place)];
    bytes = text.toUtf8();
    // SQLITE_STATIC means SQLite keeps the pointer, so the bytes must stay in texts_ while they
    // are bound. The old flag is tested last, so the bind still runs after an earlier failure but
    // cannot hide it.
    bound_ = sqlite3_bind_text64(stmt_, place, bytes.isNull() ? "" : bytes.constData(), bytes.size(), SQLITE_STATIC,
                                 SQLITE_UTF8) == SQLITE_OK &&
             bound_;
    return *this;
}

DBPreparedStatement& DBPreparedStatement::bindReal(int place, double value) {
    bound_ = stmt_ && sqlite3_bind_double(stmt_, place, value) == SQLITE_OK && bound_;
    return *this;
}

DBPreparedStatement& DBPreparedStatement::bindInteger(int place, qint64 value) {
    bound_ = stmt_ && sqlite3_bind_int64(stmt_, place, value) == SQLITE_OK && bound_;
    return *this;
}

bool DBPreparedStatement::usable(std::unique_lock<std::recursive_mutex>& lock) {
    // One bad bind spoils one run only: with three places, binding place 9 makes the next run fail
    // without touching the file, and the flag then starts afresh.
    const bool bound = bound_;
    bound_ = true;
    if (!stmt_ || !bound) return false;
    // The handles are compared after the wait, during which another thread may have closed the
    // connection.
    return connection_.awaitTurn(lock) && connection_.db_ == db_;
}

bool DBPreparedStatement::run() {
    std::unique_lock lock(connection_.mutex_);
    if (!usable(lock)) return false;
    const bool ok = connection_.stepUpdate(stmt_, sql_);
    // SQLite refuses new values on a statement that has been stepped and not reset, so this
    // prepares the next row's binds.
    sqlite3_reset(stmt_);
    return ok;
}

std::optional<bool> DBPreparedStatement::hasRow() {
    std::unique_lock lock(connection_.mutex_);
    if (!usable(lock)) return std::nullopt;
    const int rc = sqlite3_step(stmt_);
    // One step settles the question; the reset follows at once, so that no read stays open on the
    // file.
    sqlite3_reset(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_.lastFailure_ = rc & 0xff;
    qCWarning(lcDatabase) << "query failed:" << sqlite3_errmsg(db_) << sql_.left(80);
    return std::nullopt;
}
