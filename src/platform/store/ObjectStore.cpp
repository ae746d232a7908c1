#include "ObjectStore.h"

#include <sqlite3.h>

#include <QtCore/QAnyStringView>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <unordered_set>
#include <utility>

#include "FileCheck.h"
#include "LockWait.h"
#include "SaveGroup.h"
#include "StorePrivate.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/TextValue.h"
#include "foundation/Utf8.h"

Q_LOGGING_CATEGORY(lcStore, "pellion.store")

namespace platform::store {

namespace {

constexpr int kStatementCacheLimit = 256;
constexpr int kBusyTimeoutMs = 5000;
std::atomic<int> gBusyTimeoutMs{kBusyTimeoutMs};
const QByteArray kSequenceTable = "\"_store_sequence\"";
// Grows at every change a look-up could answer differently after (see ObjectStore::changeCount).
std::atomic<quint64> gChangeCount{0};

// The store's connections' wait for a lock: the store is used on the main thread only, and a
// lock that stays costs it one whole wait, not one per call.
LockWait& storeLockWait() {
    static LockWait wait([] { return gBusyTimeoutMs.load(); });
    return wait;
}
// While the disk is full, how often the kept change set is tried again.
constexpr qint64 kDiskRetryIntervalMs = 30000;
// Room set aside on the store's disk when there is some, given back for the last save before
// the store closes when the disk has filled meanwhile.
constexpr qint64 kReserveBytes = qint64(1) << 20;
// The room is set aside only on a disk with at least this many times as much free.
constexpr qint64 kReserveRoomFactor = 4;

QString reservePath() { return ObjectStore::storeDirectory() + QStringLiteral("/.space-reserve"); }

// Sets the room aside, unless it already is; a disk with little room gets none, as the room
// is for the last save of a disk that filled later, not for taking what is left.
void ensureReserve() {
    const QByteArray path = QFile::encodeName(reservePath());
    if (QFileInfo(reservePath()).size() >= kReserveBytes) return;
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(ObjectStore::storeDirectory()).constData(), &disk) != 0 ||
        qint64(disk.f_bavail) * qint64(disk.f_frsize) < kReserveRoomFactor * kReserveBytes)
        return;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool ok = ::posix_fallocate(fd, 0, kReserveBytes) == 0;
    ::close(fd);
    if (!ok) ::unlink(path.constData());
}

// Gives the room back; false when there was none to give.
bool giveBackReserve() { return ::unlink(QFile::encodeName(reservePath()).constData()) == 0; }

QByteArray columnType(Kind k) {
    switch (k) {
    case Kind::Text:
    case Kind::List:
    case Kind::Map: return "TEXT";
    case Kind::Int:
    case Kind::Double:
    case Kind::Bool: return "NUMERIC";
    case Kind::ToOne: return "INTEGER";
    case Kind::ToMany: break;
    }
    return {};
}

// Binds a value of a condition by its own kind; the column's affinity does the rest, as the
// platform's predicates compare a text key with a number.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v, std::vector<QByteArray>& scratch) {
    if (!v.isValid() || Json::isNull(v)) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: sqlite3_bind_int64(st, i, v.toLongLong()); return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: sqlite3_bind_int64(st, i, qint64(v.toULongLong())); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); return;
    default: break;
    }
    scratch.push_back(v.toString().toUtf8());
    sqlite3_bind_text(st, i, scratch.back().constData(), int(scratch.back().size()), SQLITE_STATIC);
}


// Turns a condition into SQL over aliases t0, t1, ... with its values bound in order.
class SqlBuilder {
public:
    explicit SqlBuilder(ContextPrivate& d) : d_(d) {}

    bool ok = true;
    QString error;
    QVariantList binds;

    void fail(const QString& why) {
        if (ok) error = why;
        ok = false;
    }

    // The statement prepared (cached) with the builder's values bound in order (`scratch`
    // holds bound texts while it runs); nullptr, logged, when the builder refused the
    // condition or SQLite the statement.
    sqlite3_stmt* prepared(const QByteArray& sql, const char* what, const EntityInfo& e,
                           std::vector<QByteArray>& scratch) {
        if (!ok) {
            qCWarning(lcStore) << what << "of" << e.name << "refused:" << error;
            return nullptr;
        }
        sqlite3_stmt* st = d_.prepare(sql);
        if (!st) return nullptr;
        for (int i = 0; i < binds.size(); ++i) bindValue(st, i + 1, binds[i], scratch);
        return st;
    }

    QByteArray where(const EntityInfo& e, const QByteArray& alias, const Predicate& p) {
        const auto& n = p.node();
        switch (n.op) {
        case Op::True: return "1";
        case Op::And:
        case Op::Or: {
            QByteArray out = "(";
            for (int i = 0; i < n.children.size(); ++i) {
                if (i) out += n.op == Op::And ? " AND " : " OR ";
                out += where(e, alias, n.children[i]);
            }
            return out + ")";
        }
        case Op::Not: return "NOT (" + where(e, alias, n.children.value(0)) + ")";
        case Op::Any: return any(e, alias, n);
        default: break;
        }
        Kind kind{};
        const QByteArray col = column(e, alias, n.key, &kind);
        if (!ok) return "0";
        if (kind == Kind::ToMany || kind == Kind::List || kind == Kind::Map) {
            if (!(n.op == Op::Eq || n.op == Op::Ne) || !isNullValue(n.value) ||
                kind == Kind::ToMany) {
                fail(QStringLiteral("operator does not fit the field %1").arg(n.key));
                return "0";
            }
        }
        switch (n.op) {
        case Op::Eq:
            if (isNullValue(n.value)) return col + " IS NULL";
            binds << n.value;
            return col + " = ?";
        case Op::Ne:
            if (isNullValue(n.value)) return col + " IS NOT NULL";
            binds << n.value;
            return col + " IS NOT ?";
        case Op::Lt: binds << n.value; return col + " < ?";
        case Op::Le: binds << n.value; return col + " <= ?";
        case Op::Gt: binds << n.value; return col + " > ?";
        case Op::Ge: binds << n.value; return col + " >= ?";
        case Op::In: {
            const QVariantList list = n.value.toList();
            if (list.isEmpty()) return "0";
            QByteArray out = col + " IN (";
            for (int i = 0; i < list.size(); ++i) {
                out += i ? ",?" : "?";
                binds << list[i];
            }
            return out + ")";
        }
        case Op::Contains:
            binds << n.value;
            return "instr(" + col + ", ?) > 0";
        case Op::ContainsIgnoringCase:
            binds << n.value;
            return "instr(lower(" + col + "), lower(?)) > 0";
        // Compared as bytes: SQL's length() of a text stops at a NUL, and a UTF-8 prefix
        // of bytes is a prefix of characters.
        case Op::BeginsWith:
            binds << qint64(n.value.toString().toUtf8().size()) << n.value;
            return "substr(CAST(" + col + " AS BLOB), 1, ?) = CAST(? AS BLOB)";
        case Op::EndsWith:
            if (n.value.toString().isEmpty()) return col + " IS NOT NULL";
            binds << qint64(n.value.toString().toUtf8().size()) << n.value;
            return "substr(CAST(" + col + " AS BLOB), -?) = CAST(? AS BLOB)";
        default: break;
        }
        fail(QStringLiteral("unknown operator"));
        return "0";
    }

    // The SQL expression of an attribute path; hops through to-one links become sub-selects.
    QByteArray column(const EntityInfo& e, const QByteArray& alias, const QString& path,
                      Kind* kind) {
        const qsizetype dot = path.indexOf(u'.');
        const QString head = dot < 0 ? path : path.left(dot);
        const int f = e.fieldIndex(head);
        if (f < 0) {
            fail(QStringLiteral("%1 has no field %2").arg(e.name, head));
            return "NULL";
        }
        const FieldInfo& field = e.fields[size_t(f)];
        if (dot < 0) {
            *kind = field.kind;
            return alias + "." + ContextPrivate::quoted(e.fieldNames[f]);
        }
        if (field.kind != Kind::ToOne) {
            fail(QStringLiteral("%1.%2 is not a to-one link").arg(e.name, head));
            return "NULL";
        }
        const EntityInfo& target = field.target();
        TableState* t = d_.table(target);
        if (!t) {
            fail(QStringLiteral("table of %1 unavailable").arg(target.name));
            return "NULL";
        }
        const QByteArray inner = nextAlias();
        const QByteArray rest = column(target, inner, path.mid(dot + 1), kind);
        return "(SELECT " + rest + " FROM " + t->table + " " + inner + " WHERE " + inner +
               ".\"_pk\" = " + alias + "." + ContextPrivate::quoted(e.fieldNames[f]) + ")";
    }

    QByteArray orderBy(const EntityInfo& e, const SortOrder& order) {
        QByteArray out;
        for (const auto& s : order) {
            Kind kind{};
            const QByteArray col = column(e, "t0", s.key, &kind);
            if (kind == Kind::ToMany) fail(QStringLiteral("cannot sort by %1").arg(s.key));
            out += col + (s.ascending ? " ASC, " : " DESC, ");
        }
        // Ties break by key in the direction of the last sort key: an index on the sorted
        // columns holds its rows in key order, so SQLite reads the rows straight from the
        // index instead of sorting every row it finds again.
        const bool descending = !order.isEmpty() && !order.last().ascending;
        return " ORDER BY " + out + "t0.\"_pk\"" + (descending ? " DESC" : " ASC");
    }

    QByteArray nextAlias() { return "t" + QByteArray::number(++aliases_); }

private:
    QByteArray any(const EntityInfo& e, const QByteArray& alias, const Predicate::Node& n) {
        const int f = e.fieldIndex(n.key);
        if (f < 0 || e.fields[size_t(f)].kind != Kind::ToMany) {
            fail(QStringLiteral("%1 has no to-many %2").arg(e.name, n.key));
            return "0";
        }
        const EntityInfo& target = e.target(f);
        TableState* t = d_.table(target);
        if (!t) {
            fail(QStringLiteral("table of %1 unavailable").arg(target.name));
            return "0";
        }
        const QByteArray b = nextAlias();
        const QByteArray sub = where(target, b, n.children.value(0));
        if (e.isInverseToMany(f)) {
            const int inv = e.inverseIndex(f);
            return "EXISTS (SELECT 1 FROM " + t->table + " " + b + " WHERE " + b + "." +
                   ContextPrivate::quoted(target.fieldNames[inv]) + " = " + alias +
                   ".\"_pk\" AND " + sub + ")";
        }
        if (!d_.ensureLinkTable(e, f)) {
            fail(QStringLiteral("link table unavailable"));
            return "0";
        }
        const QByteArray l = nextAlias();
        return "EXISTS (SELECT 1 FROM " + ContextPrivate::linkTableName(e, f) + " " + l +
               " JOIN " + t->table + " " + b + " ON " + b + ".\"_pk\" = " + l +
               ".\"target\" WHERE " + l + ".\"owner\" = " + alias + ".\"_pk\" AND " + sub + ")";
    }

    ContextPrivate& d_;
    int aliases_ = 0;
};

// A number column as a record holds it: an integer, a double, or the number a text reads as.
QVariant numberColumn(sqlite3_stmt* st, int col, int type) {
    if (type == SQLITE_INTEGER) return qint64(sqlite3_column_int64(st, col));
    if (type == SQLITE_FLOAT) return sqlite3_column_double(st, col);
    return TextValue::doubleValue(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col))));
}

// A column as a list of values gives it: a text as a QString, a number as a qint64 or double,
// an empty one as an invalid QVariant.
QVariant columnValue(sqlite3_stmt* st, int col, Kind kind) {
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL) return {};
    if (kind == Kind::Text)
        return Utf8::decode(
            QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
    return numberColumn(st, col, type);
}

// Whether a whole number and a double are the same number, as SQLite compares them.
bool sameNumber(double d, qint64 n) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && qint64(d) == n && double(n) == d;
}

// Whether the column holds what binding the value as its field's kind puts in the file
// (ContextPrivate::bindValue): the answer of "column IS ?" with the value bound, worked out on
// the row as read, so that a list of rows is compared without binding every value of every
// one into a statement of its own.
bool columnHolds(sqlite3_stmt* st, int col, Kind kind, const QVariant& v) {
    const int type = sqlite3_column_type(st, col);
    if (isNullValue(v)) return type == SQLITE_NULL;
    const auto integer = [&](qint64 n) {
        if (type == SQLITE_INTEGER) return sqlite3_column_int64(st, col) == n;
        return type == SQLITE_FLOAT && sameNumber(sqlite3_column_double(st, col), n);
    };
    const auto number = [&](double d) {
        if (std::isnan(d)) return type == SQLITE_NULL;  // SQLite binds it as NULL
        if (type == SQLITE_FLOAT) return sqlite3_column_double(st, col) == d;
        return type == SQLITE_INTEGER && sameNumber(d, sqlite3_column_int64(st, col));
    };
    const auto bytes = [&] {
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    };
    switch (kind) {
    case Kind::Text: {
        // A text column keeps a number given to it as text: only a text can be the same.
        if (type != SQLITE_TEXT) return false;
        const QUtf8StringView stored(bytes());
        if (v.typeId() == QMetaType::QString) return QAnyStringView::equal(*static_cast<const QString*>(v.constData()), stored);
        return QAnyStringView::equal(textOf(v), stored);
    }
    case Kind::Int:
    case Kind::Double:
    case Kind::Bool:
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: return number(v.toDouble());
        case QMetaType::Bool: return integer(v.toBool() ? 1 : 0);
        case QMetaType::QString: return number(TextValue::doubleValue(v.toString()));
        default: return integer(v.toLongLong());
        }
    case Kind::List:
    case Kind::Map: return type == SQLITE_TEXT && bytes() == QByteArrayView(Json::serialize(v));
    case Kind::ToOne: return integer(v.toLongLong());
    case Kind::ToMany: break;
    }
    return false;
}

struct Statement {
    sqlite3_stmt* st;
    explicit Statement(sqlite3_stmt* s) : st(s) {}
    ~Statement() {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- ContextPrivate

ContextPrivate::ContextPrivate(sqlite3* database, QString filePath)
    : db(database), path(std::move(filePath)), handle(std::make_shared<ContextHandle>()) {}

ContextPrivate::~ContextPrivate() {
    if (retry_) retry_->invalidate();
    for (auto& [info, t] : tables_) dropFlags(*t);
    if (inTxn_) exec("ROLLBACK");
    for (auto& [info, t] : tables_) {
        sqlite3_finalize(t->insertStmt);
        sqlite3_finalize(t->updateStmt);
        sqlite3_finalize(t->deleteStmt);
    }
    for (auto* st : std::as_const(cache_)) sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

QByteArray ContextPrivate::quoted(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

QByteArray ContextPrivate::linkTableName(const EntityInfo& owner, int field) {
    return quoted(QStringLiteral("lk_") + owner.name + u'_' + owner.fieldNames[field]);
}

sqlite3_stmt* ContextPrivate::prepare(const QByteArray& sql) {
    if (sqlite3_stmt* st = cache_.value(sql)) return st;
    if (cache_.size() >= kStatementCacheLimit) {
        for (auto* st : std::as_const(cache_)) sqlite3_finalize(st);
        cache_.clear();
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           nullptr) != SQLITE_OK) {
        qCWarning(lcStore) << "prepare failed:" << sqlite3_errmsg(db) << sql;
        sqlite3_finalize(st);
        return nullptr;
    }
    cache_.insert(sql, st);
    return st;
}

namespace {
// A full disk or an I/O error: the file may take the same change set once space is back.
bool isDiskFailure(int code) { return code == SQLITE_FULL || code == SQLITE_IOERR; }
}  // namespace

bool ContextPrivate::exec(const QByteArray& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        noteFailure(rc, QString::fromUtf8(sql.left(60)), err ? err : sqlite3_errmsg(db));
        if (!isDiskFailure(lastCode_))
            qCWarning(lcStore) << "statement failed:" << (err ? err : "") << sql;
        sqlite3_free(err);
        return false;
    }
    return true;
}

void ContextPrivate::noteFailure(int rc, const QString& where, const char* message) {
    lastCode_ = rc & 0xff;
    lastError_ = where + QStringLiteral(": ") + QString::fromUtf8(message ? message : "");
}

bool ContextPrivate::begin() {
    if (inTxn_) return true;
    if (!exec("BEGIN IMMEDIATE")) return false;
    inTxn_ = true;
    return true;
}

TableState* ContextPrivate::table(const EntityInfo& info) {
    auto it = tables_.find(&info);
    TableState* t;
    if (it == tables_.end()) {
        auto made = std::make_unique<TableState>();
        t = made.get();
        t->info = &info;
        t->table = quoted(info.name);
        QByteArray cols = "t0.\"_pk\"";
        for (int f = 0; f < int(info.fields.size()); ++f) {
            if (!info.isStored(f)) continue;
            t->stored.push_back(f);
            cols += ", t0." + quoted(info.fieldNames[f]);
        }
        t->selectList = cols;
        tables_.emplace(&info, std::move(made));
        order_.push_back(t);
    } else {
        t = it->second.get();
    }
    if (!t->ensured && !ensureTable(*t)) {
        // On a full or failing disk a new table cannot be committed on its own: it is made in
        // the write transaction that carries the kept changes, and committed with them.
        if (inTxn_ || !isDiskFailure(lastCode_)) return nullptr;
        setDiskTrouble(true);
        if (!begin() || !ensureTable(*t)) return nullptr;
    }
    return t;
}

// Creates the table when missing and adds the columns the model gained since the file was
// written; indexes the declared keys and every to-one column.
bool ContextPrivate::ensureTable(TableState& t) {
    const EntityInfo& info = *t.info;
    const bool ownTxn = !inTxn_;
    if (ownTxn && !exec("BEGIN IMMEDIATE")) return false;
    // A table whose own transaction did not commit (a full disk) is not there.
    auto finish = [&](bool ok) {
        if (!ownTxn) return ok;
        if (ok && exec("COMMIT")) return true;
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    QByteArray create = "CREATE TABLE IF NOT EXISTS " + t.table + " (\"_pk\" INTEGER PRIMARY KEY";
    for (int f : t.stored)
        create += ", " + quoted(info.fieldNames[f]) + " " + columnType(info.fields[size_t(f)].kind);
    create += ")";
    if (!exec(create)) return finish(false);

    QSet<QString> existing;
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "PRAGMA table_info(" + t.table + ")";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return finish(false);
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            existing.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
    }
    for (int f : t.stored) {
        if (existing.contains(info.fieldNames[f])) continue;
        if (!exec("ALTER TABLE " + t.table + " ADD COLUMN " + quoted(info.fieldNames[f]) + " " +
                  columnType(info.fields[size_t(f)].kind)))
            return finish(false);
    }
    QStringList indexes = info.indexes;
    for (int f : t.stored)
        if (info.fields[size_t(f)].kind == Kind::ToOne) indexes << info.fieldNames[f];
    for (const QString& columns : std::as_const(indexes)) {
        QByteArray cols;
        // Names of SQLite objects ignore case: the prefixes keep indexes and link tables
        // apart from entity tables ("CD_User" + "_manageAuthority").
        QString name = QStringLiteral("ix_") + info.name;
        bool valid = true;
        for (const QString& c : columns.split(u',')) {
            const QString col = c.trimmed();
            const int f = info.fieldIndex(col);
            if (f < 0 || !info.isStored(f)) valid = false;
            cols += (cols.isEmpty() ? "" : ", ") + quoted(col);
            name += u'_' + col;
        }
        if (!valid) {
            qCWarning(lcStore) << "index on unknown columns skipped:" << info.name << columns;
            continue;
        }
        if (!exec("CREATE INDEX IF NOT EXISTS " + quoted(name) + " ON " + t.table + " (" + cols + ")"))
            return finish(false);
    }

    qint64 last = 0;
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT max(coalesce((SELECT last_pk FROM " + kSequenceTable +
                               " WHERE entity = ?), 0), coalesce((SELECT max(\"_pk\") FROM " +
                               t.table + "), 0))";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return finish(false);
        }
        const QByteArray name = info.name.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) last = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    t.nextPk = std::max(t.nextPk, last + 1);

    QByteArray cols = "\"_pk\"", marks = "?", sets;
    for (int f : t.stored) {
        cols += ", " + quoted(info.fieldNames[f]);
        marks += ", ?";
        sets += (sets.isEmpty() ? "" : ", ") + quoted(info.fieldNames[f]) + " = ?";
    }
    sqlite3_finalize(t.insertStmt);
    sqlite3_finalize(t.updateStmt);
    sqlite3_finalize(t.deleteStmt);
    t.insertStmt = t.updateStmt = t.deleteStmt = nullptr;
    const QByteArray ins = "INSERT INTO " + t.table + " (" + cols + ") VALUES (" + marks + ")";
    const QByteArray upd = sets.isEmpty() ? QByteArray("SELECT 1 WHERE ? IS NULL")
                                          : "UPDATE " + t.table + " SET " + sets + " WHERE \"_pk\" = ?";
    const QByteArray del = "DELETE FROM " + t.table + " WHERE \"_pk\" = ?";
    if (sqlite3_prepare_v3(db, ins.constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.insertStmt, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db, upd.constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.updateStmt, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db, del.constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.deleteStmt, nullptr) != SQLITE_OK) {
        qCWarning(lcStore) << "prepare failed:" << sqlite3_errmsg(db);
        return finish(false);
    }
    // Statements cached before a column was added would miss it.
    for (auto* st : std::as_const(cache_)) sqlite3_finalize(st);
    cache_.clear();
    t.ensured = finish(true);
    return t.ensured;
}

bool ContextPrivate::ensureLinkTable(const EntityInfo& owner, int field) {
    const QByteArray name = linkTableName(owner, field);
    if (ensuredLinks_.value(name)) return true;
    if (!exec("CREATE TABLE IF NOT EXISTS " + name +
              " (\"owner\" INTEGER NOT NULL, \"target\" INTEGER NOT NULL, "
              "PRIMARY KEY (\"owner\", \"target\")) WITHOUT ROWID") ||
        !exec("CREATE INDEX IF NOT EXISTS " + quoted(QStringLiteral("ix_lk_") + owner.name + u'_' +
                                                     owner.fieldNames[field] + QStringLiteral("_target")) +
              " ON " + name + " (\"target\")"))
        return false;
    ensuredLinks_.insert(name, true);
    return true;
}

void ContextPrivate::registerLive(TableState& t, const ObjectPtr& o) {
    if (size_t(t.live.size()) >= t.sweepAt) {
        for (auto it = t.live.begin(); it != t.live.end();)
            it = it.value().expired() ? t.live.erase(it) : std::next(it);
        t.sweepAt = std::max<size_t>(4096, size_t(t.live.size()) * 2);
    }
    t.live[o->pk_] = o;
}

ObjectPtr ContextPrivate::create(const EntityInfo& info) {
    TableState* t = table(info);
    if (!t) return nullptr;
    if (t->readFailed) {
        qCWarning(lcStore) << "no new" << info.name << "while its look-ups cannot read";
        return nullptr;
    }
    ObjectPtr o = info.make();
    o->context_ = handle;
    o->pk_ = t->nextPk++;
    o->state_ = ManagedObject::State::Inserted;
    t->sequenceDirty = true;
    t->inserted.push_back(o);
    registerLive(*t, o);
    pending_ = true;
    noteChange();
    return o;
}

void ContextPrivate::noteUpdated(const ObjectPtr& o) {
    if (TableState* t = table(o->entity())) {
        t->updated.push_back(o);
        pending_ = true;
    }
}

void ContextPrivate::noteLink(const LinkOp& op) {
    links_.push_back(op);
    pending_ = true;
    noteChange();
}

void ContextPrivate::deleteObject(const ObjectPtr& o) {
    if (!o || o->context() != q) return;
    TableState* t = table(o->entity());
    if (!t) return;
    // Its parts are found in the file, which must hold the record's links first.
    const auto& fields = o->entity().fields;
    const bool ownsParts = std::any_of(fields.begin(), fields.end(), [](const FieldInfo& f) { return f.owned; });
    if (ownsParts && o->state_ != ManagedObject::State::Deleted && o->state_ != ManagedObject::State::Detached &&
        flushForRead() && o->state_ == ManagedObject::State::Persisted)
        deleteOwnedParts(*t, {o->pk_}, false);
    if (o->state_ == ManagedObject::State::Persisted) t->deleted.push_back(o->pk_);
    if (o->state_ != ManagedObject::State::Detached) o->state_ = ManagedObject::State::Deleted;
    if (t->flags) t->flags->set(o->pk_, 0xff, false);
    o->dirty_ = false;
    pending_ = true;
    noteChange();
}

bool ContextPrivate::stepDone(sqlite3_stmt* st, const char* what, const QString& entity) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        // The message is read before the reset, which would replace it.
        noteFailure(rc, entity.isEmpty() ? QString::fromLatin1(what)
                                         : QString::fromLatin1(what) + u' ' + entity,
                    sqlite3_errmsg(db));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (!isDiskFailure(lastCode_)) qCWarning(lcStore) << lastError_;
        return false;
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return true;
}

// Binds the stored columns of an object from parameter `first` on.
bool ContextPrivate::bindRow(sqlite3_stmt* st, TableState& t, const ManagedObject& o, int first,
                             std::vector<QByteArray>& scratch) {
    int i = first;
    for (int f : t.stored) bindField(st, i++, t.info->fields[size_t(f)].kind, o, f, scratch);
    return true;
}

// Binds one stored column of an object as the file keeps it.
void ContextPrivate::bindField(sqlite3_stmt* st, int i, Kind kind, const ManagedObject& o, int f,
                               std::vector<QByteArray>& scratch) {
    bindValue(st, i, kind, o.held(f), scratch);
}

void ContextPrivate::bindValue(sqlite3_stmt* st, int i, Kind kind, const QVariant& v, std::vector<QByteArray>& scratch) {
    if (isNullValue(v)) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (kind) {
    case Kind::Text:
        // Encoded where the record holds it: no copy of the text for every column of every row.
        scratch.push_back(v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData())->toUtf8()
                                                           : textOf(v).toUtf8());
        sqlite3_bind_text(st, i, scratch.back().constData(), int(scratch.back().size()), SQLITE_STATIC);
        break;
    case Kind::Int:
    case Kind::Double:
    case Kind::Bool:
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); break;
        case QMetaType::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
        case QMetaType::QString: sqlite3_bind_double(st, i, TextValue::doubleValue(v.toString())); break;
        default: sqlite3_bind_int64(st, i, v.toLongLong()); break;
        }
        break;
    case Kind::List:
    case Kind::Map:
        scratch.push_back(Json::serialize(v));
        sqlite3_bind_text(st, i, scratch.back().constData(), int(scratch.back().size()),
                          SQLITE_STATIC);
        break;
    case Kind::ToOne: sqlite3_bind_int64(st, i, v.toLongLong()); break;
    case Kind::ToMany: break;
    }
}

bool ContextPrivate::flush() {
    if (!pending_) return true;
    if (!begin()) {
        recoverFromFailure();
        return false;
    }
    std::vector<QByteArray>& scratch = flushScratch_;
    scratch.clear();
    scratch.reserve(64);
    bool ok = true;
    std::vector<TableState*> clearedNow;
    // A written record moves to the journal rather than being copied there: a copy and the
    // clearing of the list touch every record's count once more, in a large save a cache miss
    // each. The journal takes room for every table's records at once: grown table by table it
    // was moved and given fresh pages several times in a large save.
    {
        size_t needed = jInserted_.size();
        for (const TableState* t : order_) needed += t->inserted.size();
        if (needed > jInserted_.capacity()) jInserted_.reserve(std::max(needed, 2 * jInserted_.capacity()));
    }
    for (TableState* t : order_) {
        if (!t->ensured && !ensureTable(*t)) {
            ok = false;
            break;
        }
        // A table whose every row was deleted is emptied before this flush's rows go in: SQLite
        // clears a whole table at once, where a delete by key seeks the row and each of its
        // indexes (a contact download empties tables of thousands of rows).
        if (t->clearAll) {
            if (!exec("DELETE FROM " + t->table)) {
                ok = false;
                break;
            }
            t->clearAll = false;
            jCleared_.push_back(t);
            clearedNow.push_back(t);
        }
        for (ObjectPtr& o : t->inserted) {
            if (o->state_ != ManagedObject::State::Inserted) continue;
            sqlite3_bind_int64(t->insertStmt, 1, o->pk_);
            bindRow(t->insertStmt, *t, *o, 2, scratch);
            if (!stepDone(t->insertStmt, "insert", t->info->name)) {
                ok = false;
                break;
            }
            scratch.clear();
            o->state_ = ManagedObject::State::Persisted;
            o->dirty_ = false;
            jInserted_.push_back(std::move(o));
        }
        if (!ok) {
            // The records written so far are in the journal; the others stay pending.
            std::erase(t->inserted, nullptr);
            break;
        }
        t->inserted.clear();
    }
    for (TableState* t : order_) {
        if (!ok) break;
        for (const ObjectPtr& o : t->updated) {
            if (o->state_ != ManagedObject::State::Persisted || !o->dirty_) continue;
            bindRow(t->updateStmt, *t, *o, 1, scratch);
            sqlite3_bind_int64(t->updateStmt, int(t->stored.size()) + 1, o->pk_);
            if (!stepDone(t->updateStmt, "update", t->info->name)) {
                ok = false;
                break;
            }
            scratch.clear();
            o->dirty_ = false;
            jUpdated_.push_back(o);
        }
        if (ok) t->updated.clear();
    }
    if (ok) {
        for (const LinkOp& op : links_) {
            if (!ensureLinkTable(*op.owner, op.field)) {
                ok = false;
                break;
            }
            const QByteArray name = linkTableName(*op.owner, op.field);
            sqlite3_stmt* st = prepare(op.add ? "INSERT OR IGNORE INTO " + name +
                                                    " (\"owner\", \"target\") VALUES (?, ?)"
                                              : "DELETE FROM " + name +
                                                    " WHERE \"owner\" = ? AND \"target\" = ?");
            if (!st) {
                ok = false;
                break;
            }
            sqlite3_bind_int64(st, 1, op.ownerPk);
            sqlite3_bind_int64(st, 2, op.targetPk);
            if (!stepDone(st, "link", op.owner->name)) {
                ok = false;
                break;
            }
            jLinks_.push_back(op);
        }
        if (ok) links_.clear();
    }
    for (TableState* t : order_) {
        if (!ok) break;
        // The link rows a deleted row owns go with it: their statements' text is made once per
        // table, not once per row (a whole table emptied is thousands of rows).
        std::vector<QByteArray> linkDeletes;
        if (!t->deleted.empty()) {
            for (int f = 0; f < int(t->info->fields.size()); ++f) {
                if (t->info->fields[size_t(f)].kind != Kind::ToMany || t->info->isInverseToMany(f))
                    continue;
                if (!ensureLinkTable(*t->info, f)) continue;
                linkDeletes.push_back("DELETE FROM " + linkTableName(*t->info, f) + " WHERE \"owner\" = ?");
            }
        }
        const bool cleared = std::find(clearedNow.begin(), clearedNow.end(), t) != clearedNow.end();
        for (qint64 pk : t->deleted) {
            if (!cleared) {
                sqlite3_bind_int64(t->deleteStmt, 1, pk);
                if (!stepDone(t->deleteStmt, "delete", t->info->name)) {
                    ok = false;
                    break;
                }
            }
            for (const QByteArray& sql : linkDeletes) {
                sqlite3_stmt* st = prepare(sql);
                if (!st) continue;
                sqlite3_bind_int64(st, 1, pk);
                stepDone(st, "delete links");
            }
            jDeleted_.emplace_back(t, pk);
        }
        if (ok) t->deleted.clear();
    }
    if (!ok) {
        recoverFromFailure();
        return false;
    }
    pending_ = false;
    return true;
}

bool ContextPrivate::writeSequences() {
    sqlite3_stmt* st = prepare("INSERT OR REPLACE INTO " + kSequenceTable +
                               " (entity, last_pk) VALUES (?, ?)");
    if (!st) return false;
    for (TableState* t : order_) {
        if (!t->sequenceDirty) continue;
        const QByteArray name = t->info->name.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, t->nextPk - 1);
        if (!stepDone(st, "sequence")) return false;
        t->sequenceDirty = false;
    }
    return true;
}

// Inside a group the save writes into the open transaction; once a record of the group has
// failed for good, the group's later saves write nothing (they are dropped with it).
bool ContextPrivate::save() {
    if (groupDepth_ == 0) return commit();
    return !groupDropped_ && flush();
}

bool ContextPrivate::endGroup() {
    if (groupDepth_ <= 0) return false;
    if (--groupDepth_ > 0) return !groupDropped_ && !pending_;
    if (!std::exchange(groupDropped_, false)) return commit();
    // A record of the group failed for good and the group's earlier changes went with it: what
    // the group changed after it goes too, so that no group is ever kept half.
    if (pending_ || inTxn_) {
        lastCode_ = SQLITE_ABORT;
        lastError_ = QStringLiteral("the rest of a group of saves after a record that failed");
        recoverFromFailure();
    }
    return false;
}

void ContextPrivate::noteChange() { ++gChangeCount; }

bool ContextPrivate::commit() {
    if (!pending_ && !inTxn_) return true;
    noteChange();
    if (!flush()) return false;
    if (!writeSequences() || !exec("COMMIT")) {
        recoverFromFailure();
        return false;
    }
    inTxn_ = false;
    jInserted_.clear();
    jUpdated_.clear();
    jDeleted_.clear();
    jCleared_.clear();
    jLinks_.clear();
    for (TableState* t : order_) t->readFailed = false;  // the file answers again
    storeLockWait().lockGot();
    if (diskFull_) {
        setDiskTrouble(false);
        qCInfo(lcStore) << "changes kept during the disk failure are saved";
    }
    return true;
}

bool ContextPrivate::finalSave() {
    if (commit()) return true;
    if (!diskFull_ || !giveBackReserve()) return false;
    qCInfo(lcStore) << "the disk is full: the room set aside is given back for the last save";
    return commit();
}

bool ContextPrivate::keptAfterFailure() const {
    return pending_ && (diskFull_ || lastCode_ == SQLITE_BUSY || lastCode_ == SQLITE_LOCKED);
}

void ContextPrivate::setDiskTrouble(bool on) {
    if (diskFull_ == on) return;
    diskFull_ = on;
    // Without spilling, the pages of an open transaction stay in memory until its COMMIT: the
    // kept change set is written into the transaction again for every read (see flushForRead)
    // without needing the disk, so reads keep answering with it.
    sqlite3_exec(db, on ? "PRAGMA cache_spill=OFF" : "PRAGMA cache_spill=ON", nullptr, nullptr, nullptr);
    if (retry_) retry_->invalidate();
    retry_.reset();
    if (!on) return;
    qCWarning(lcStore).noquote()
        << "the disk is full or failing; changes are kept for the next save:" << lastError_;
    std::weak_ptr<ContextHandle> h = handle;
    retry_ = Timer::schedule(kDiskRetryIntervalMs, true, [h] {
        const auto alive = h.lock();
        if (alive && alive->context) alive->context->d()->save();
    });
    NotificationCenter::defaultCenter().post(ObjectStore::kDiskFullNotification, QVariant(),
                                             {{QStringLiteral("error"), lastError_}});
}

// A failed write rolls the whole transaction back. Another writer's lock passes, and so does a
// full or failing disk (space comes back): what the transaction had written becomes pending
// again for the next try. The disk's trouble is told once, until a save gets through again: one
// warning and one notification for the user, however many saves and look-ups meet it meanwhile.
// Anything else (a clash with a unique key, a NOT NULL column the model does not know, a
// damaged page) would fail the same way for ever and hold every later save and fetch with it:
// that change set is dropped, and the objects it touched go back to what the file holds.
void ContextPrivate::recoverFromFailure() {
    if (inTxn_ && !sqlite3_get_autocommit(db)) {
        char* err = nullptr;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, &err);
        sqlite3_free(err);
    }
    inTxn_ = false;
    for (TableState* t : order_) {
        t->ensured = false;  // its DDL may have been undone
        t->sequenceDirty = true;
    }
    ensuredLinks_.clear();
    if (isDiskFailure(lastCode_)) {
        restorePending();
        setDiskTrouble(true);
    } else if (lastCode_ == SQLITE_BUSY || lastCode_ == SQLITE_LOCKED) {
        restorePending();
    } else {
        dropChangeSet();
    }
}

void ContextPrivate::restorePending() {
    for (const ObjectPtr& o : jInserted_) {
        if (o->state_ == ManagedObject::State::Persisted) {
            o->state_ = ManagedObject::State::Inserted;
            if (TableState* t = tables_[&o->entity()].get()) t->inserted.push_back(o);
        }
    }
    for (const ObjectPtr& o : jUpdated_) {
        if (o->state_ == ManagedObject::State::Persisted && !o->dirty_) {
            o->dirty_ = true;
            tables_[&o->entity()]->updated.push_back(o);
        }
    }
    for (const auto& [t, pk] : jDeleted_) t->deleted.push_back(pk);
    // The rollback brought the emptied tables' rows back, and nothing else of them.
    for (TableState* t : jCleared_) t->clearAll = true;
    links_.insert(links_.begin(), jLinks_.begin(), jLinks_.end());
    jInserted_.clear();
    jUpdated_.clear();
    jDeleted_.clear();
    jCleared_.clear();
    jLinks_.clear();
    pending_ = true;
    noteChange();
}

void ContextPrivate::dropChangeSet() {
    qCWarning(lcStore).noquote() << "unsaved changes dropped after a failed write:" << lastError_;
    if (groupDepth_ > 0) groupDropped_ = true;
    auto forget = [](TableState& t, const ObjectPtr& o) {
        o->state_ = ManagedObject::State::Detached;
        o->dirty_ = false;
        if (auto it = t.live.find(o->pk_); it != t.live.end() && it.value().lock() == o)
            t.live.erase(it);
    };
    std::vector<std::pair<TableState*, ObjectPtr>> reread;
    for (const ObjectPtr& o : jInserted_) forget(*tables_[&o->entity()], o);
    for (const ObjectPtr& o : jUpdated_) reread.emplace_back(tables_[&o->entity()].get(), o);
    for (const auto& [t, pk] : jDeleted_) {
        if (auto it = t->live.find(pk); it != t->live.end())
            if (ObjectPtr o = it.value().lock()) reread.emplace_back(t, o);
    }
    for (TableState* t : order_) {
        for (const ObjectPtr& o : t->inserted)
            if (o->state_ == ManagedObject::State::Inserted) forget(*t, o);
        for (const ObjectPtr& o : t->updated) reread.emplace_back(t, o);
        for (qint64 pk : t->deleted) {
            if (auto it = t->live.find(pk); it != t->live.end())
                if (ObjectPtr o = it.value().lock()) reread.emplace_back(t, o);
        }
        t->inserted.clear();
        t->updated.clear();
        t->deleted.clear();
        t->clearAll = false;
    }
    links_.clear();
    jInserted_.clear();
    jUpdated_.clear();
    jDeleted_.clear();
    jCleared_.clear();
    jLinks_.clear();
    pending_ = false;
    noteChange();
    for (const auto& [t, o] : reread) reload(*t, o);
    // The objects went back to the stored rows: the flags are read again when next asked for.
    for (auto& [info, t] : tables_) dropFlags(*t);
}

// ---------------------------------------------------------------- flag indexes

void FlagIndex::set(qint64 key, quint8 bits, bool on) {
    if (key <= 0) return;
    if (quint64(key) >= flags_.size()) {
        if (!on) return;
        flags_.resize(std::max(size_t(key) + 1, flags_.size() + flags_.size() / 2), 0);
    }
    quint8& f = flags_[size_t(key)];
    f = on ? quint8(f | bits) : quint8(f & ~bits);
}

void ContextPrivate::dropFlags(TableState& t) {
    if (!t.flags) return;
    std::fill(t.info->flagBits_.begin(), t.info->flagBits_.end(), quint8(0));
    t.flags.reset();
}

void ContextPrivate::noteFlag(const ManagedObject& o, quint8 bit, bool on) {
    auto it = tables_.find(&o.entity());
    if (it != tables_.end() && it->second->flags && o.state_ != ManagedObject::State::Deleted)
        it->second->flags->set(o.pk_, bit, on);
}

const FlagIndex* ContextPrivate::flagIndex(const EntityInfo& info, const QStringList& keys) {
    TableState* t = table(info);
    if (!t) return nullptr;
    if (t->flags && t->flags->keys_ == keys) return t->flags.get();
    dropFlags(*t);
    if (keys.isEmpty() || keys.size() > 8) return nullptr;
    std::vector<int> fields;
    QByteArray sql = "SELECT \"_pk\"";
    for (const QString& key : keys) {
        const int f = info.fieldIndex(key);
        if (f < 0 || info.fields[size_t(f)].kind != Kind::Int) {
            qCWarning(lcStore) << "no flag index on" << info.name << key << ": not an integer attribute";
            return nullptr;
        }
        fields.push_back(f);
        sql += ", " + quoted(key);
    }
    if (!flushForRead()) return nullptr;
    sqlite3_stmt* st = prepare(sql + " FROM " + t->table);
    if (!st) return nullptr;
    Statement guard(st);
    auto index = std::make_unique<FlagIndex>();
    index->keys_ = keys;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 pk = sqlite3_column_int64(st, 0);
        for (int i = 0; i < int(fields.size()); ++i) {
            const int type = sqlite3_column_type(st, i + 1);
            if (type != SQLITE_NULL && integerOf(numberColumn(st, i + 1, type)) != 0)
                index->set(pk, quint8(1u << i), true);
        }
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcStore) << "flags of" << info.name << "cannot be read:" << sqlite3_errmsg(db);
        return nullptr;
    }
    for (int i = 0; i < int(fields.size()); ++i) info.flagBits_[size_t(fields[size_t(i)])] = quint8(1u << i);
    t->flags = std::move(index);
    return t->flags.get();
}

void ContextPrivate::reload(TableState& t, const ObjectPtr& o) {
    if (o->state_ == ManagedObject::State::Detached || o->state_ == ManagedObject::State::Inserted)
        return;
    o->dirty_ = false;
    sqlite3_stmt* st = prepare("SELECT " + t.selectList + " FROM " + t.table + " t0 WHERE t0.\"_pk\" = ?");
    if (!st) return;
    Statement guard(st);
    sqlite3_bind_int64(st, 1, o->pk_);
    if (sqlite3_step(st) != SQLITE_ROW) {
        o->state_ = ManagedObject::State::Deleted;
        return;
    }
    // Materialised into a stand-in, whose values the live object takes over.
    t.live.remove(o->pk_);
    ObjectPtr fresh = materialize(t, st);
    o->swapValues(*fresh);
    ++o->revision_;
    o->state_ = ManagedObject::State::Persisted;
    t.live[o->pk_] = o;
}

bool ContextPrivate::flushForRead() { return flush() || !pending_; }

ObjectPtr ContextPrivate::materialize(TableState& t, sqlite3_stmt* st) {
    const qint64 pk = sqlite3_column_int64(st, 0);
    if (auto it = t.live.find(pk); it != t.live.end()) {
        if (ObjectPtr o = it.value().lock()) return o;
    }
    ObjectPtr o = t.info->make();
    o->context_ = handle;
    o->pk_ = pk;
    o->state_ = ManagedObject::State::Persisted;
    // Room for the row's values at once: only a column that holds one takes a slot.
    int present = 0;
    for (int col = 1; col <= int(t.stored.size()); ++col) present += sqlite3_column_type(st, col) != SQLITE_NULL;
    o->reserveValues(present);
    int col = 1;
    for (int f : t.stored) {
        const int type = sqlite3_column_type(st, col);
        if (type == SQLITE_NULL) {
            ++col;
            continue;
        }
        QVariant& v = o->slotFor(f);
        switch (t.info->fields[size_t(f)].kind) {
        case Kind::Text:
            if (type == SQLITE_INTEGER) v = QString::number(sqlite3_column_int64(st, col));
            else if (type == SQLITE_FLOAT) v = TextValue::numberText(sqlite3_column_double(st, col));
            else v = Utf8::decode(QByteArrayView(
                     reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                     sqlite3_column_bytes(st, col)));
            break;
        case Kind::Int:
        case Kind::Double:
        case Kind::Bool:
        case Kind::ToOne:
            v = numberColumn(st, col, type);
            break;
        case Kind::List:
        case Kind::Map:
            v = Json::parse(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, col)),
                                       sqlite3_column_bytes(st, col)));
            break;
        case Kind::ToMany: break;
        }
        ++col;
    }
    registerLive(t, o);
    return o;
}

ObjectPtr ContextPrivate::objectWithId(TableState& t, qint64 pk, bool* ok) {
    if (ok) *ok = true;
    if (auto it = t.live.find(pk); it != t.live.end()) {
        if (ObjectPtr o = it.value().lock()) return o->isDeleted() ? nullptr : o;
    }
    if (ok) *ok = false;
    if (!flushForRead()) {
        t.readFailed = true;
        return nullptr;
    }
    sqlite3_stmt* st = prepare("SELECT " + t.selectList + " FROM " + t.table + " t0 WHERE t0.\"_pk\" = ?");
    if (!st) return nullptr;
    Statement guard(st);
    sqlite3_bind_int64(st, 1, pk);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        if (ok) *ok = true;
        return materialize(t, st);
    }
    if (rc == SQLITE_DONE) {
        if (ok) *ok = true;
    } else {
        qCWarning(lcStore) << "read of" << t.info->name << "failed:" << sqlite3_errmsg(db);
    }
    return nullptr;
}

QList<ObjectPtr> ContextPrivate::objectsWithIds(const EntityInfo& info, const QList<qint64>& ids, bool* ok) {
    if (ok) *ok = false;
    TableState* t = table(info);
    if (!t) return {};
    if (!flushForRead()) {
        t->readFailed = true;
        return {};
    }
    std::vector<qint64> keys(ids.cbegin(), ids.cend());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QList<ObjectPtr> out;
    out.reserve(qsizetype(keys.size()));
    // After the flush the file holds every live object; the read hands back the live ones as
    // they are. In slices, so that no statement binds more values than SQLite takes; each
    // slice comes in key order.
    constexpr size_t kSlice = 500;
    for (size_t from = 0; from < keys.size(); from += kSlice) {
        const size_t n = std::min(kSlice, keys.size() - from);
        QByteArray sql = "SELECT " + t->selectList + " FROM " + t->table + " t0 WHERE t0.\"_pk\" IN (?";
        sql += QByteArray(",?").repeated(qsizetype(n - 1)) + ") ORDER BY t0.\"_pk\"";
        sqlite3_stmt* st = prepare(sql);
        if (!st) return {};
        Statement guard(st);
        for (size_t i = 0; i < n; ++i) sqlite3_bind_int64(st, int(i) + 1, keys[from + i]);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ObjectPtr o = materialize(*t, st);
            if (o && !o->isDeleted()) out.append(std::move(o));
        }
        if (rc != SQLITE_DONE) {
            qCWarning(lcStore) << "read of" << info.name << "failed:" << sqlite3_errmsg(db);
            t->readFailed = true;
            return {};
        }
    }
    t->readFailed = false;
    if (ok) *ok = true;
    return out;
}

// Steps a statement selecting keys into `out`; on a failure the table counts as unread.
bool ContextPrivate::stepKeysInto(sqlite3_stmt* st, const EntityInfo& info, TableState* t, QSet<qint64>& out) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.insert(sqlite3_column_int64(st, 0));
    if (rc == SQLITE_DONE) return true;
    qCWarning(lcStore) << "read of" << info.name << "failed:" << sqlite3_errmsg(db);
    t->readFailed = true;
    return false;
}

QSet<qint64> ContextPrivate::idsHoldingValues(const EntityInfo& info, const QList<qint64>& ids,
                                              const ManagedObject& values, bool* ok) {
    if (ok) *ok = false;
    QSet<qint64> out;
    TableState* t = table(info);
    if (!t || &values.entity() != &info) return out;
    if (!flushForRead()) {
        t->readFailed = true;
        return out;
    }
    // The attributes compared: those the values were given (one given nothing must be empty
    // in the row). A list or dictionary is never taken for the one stored (as
    // ManagedObject::setValue sees it), so no row holds it.
    std::vector<int> compared;
    QByteArray condition;
    for (int f : t->stored) {
        if (!info.isAttribute(f) || !values.isGiven(f)) continue;
        const Kind kind = info.fields[size_t(f)].kind;
        if ((kind == Kind::List || kind == Kind::Map) && !isNullValue(values.held(f))) {
            if (ok) *ok = true;
            return out;
        }
        compared.push_back(f);
        // IS compares as the column's own kind: a whole number as the integer kept for it.
        condition += " AND t0." + quoted(info.fieldNames[f]) + " IS ?";
    }
    std::vector<qint64> keys(ids.cbegin(), ids.cend());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    constexpr size_t kSlice = 500;
    std::vector<QByteArray> scratch;
    for (size_t from = 0; from < keys.size(); from += kSlice) {
        const size_t n = std::min(kSlice, keys.size() - from);
        QByteArray sql = "SELECT t0.\"_pk\" FROM " + t->table + " t0 WHERE t0.\"_pk\" IN (?";
        sql += QByteArray(",?").repeated(qsizetype(n - 1)) + ")" + condition;
        sqlite3_stmt* st = prepare(sql);
        if (!st) return {};
        Statement guard(st);
        scratch.clear();
        int place = 1;
        for (size_t i = 0; i < n; ++i) sqlite3_bind_int64(st, place++, keys[from + i]);
        for (int f : compared) bindField(st, place++, info.fields[size_t(f)].kind, values, f, scratch);
        if (!stepKeysInto(st, info, t, out)) return {};
    }
    if (ok) *ok = true;
    return out;
}

bool ContextPrivate::eachStoredRow(const EntityInfo& info, const Predicate& where, const std::vector<int>& fields,
                                   const std::vector<Context::LinkRead>& links,
                                   const std::function<void(const StoredRow&)>& each) {
    TableState* t = table(info);
    if (!t) return false;
    if (!flushForRead()) {
        t->readFailed = true;
        return false;
    }
    // Only the columns asked for: SQLite decodes every column a statement selects.
    QByteArray sql = "SELECT t0.\"_pk\"", joins;
    int next = 1;
    const auto readFrom = [&](StoredRow::Table& table, const QByteArray& alias, const std::vector<int>& wanted) {
        table.columns.assign(table.info->fields.size(), 0);
        for (int f : wanted) {
            if (f < 0 || size_t(f) >= table.columns.size() || !table.info->isStored(f) || table.columns[size_t(f)]) continue;
            table.columns[size_t(f)] = next++ - table.base;
            sql += ", " + alias + "." + quoted(table.info->fieldNames[f]);
        }
    };
    StoredRow row;
    row.tables_.reserve(links.size() + 1);
    row.tables_.push_back({-1, &info, 0, {}});
    std::vector<int> own = fields;
    for (const Context::LinkRead& read : links) own.push_back(read.link);
    readFrom(row.tables_.front(), "t0", own);
    for (const Context::LinkRead& read : links) {
        if (read.link < 0 || read.link >= int(info.fields.size()) || info.fields[size_t(read.link)].kind != Kind::ToOne) {
            qCWarning(lcStore) << "read of" << info.name << "refused: not a to-one:" << read.link;
            return false;
        }
        TableState* target = table(info.fields[size_t(read.link)].target());
        if (!target) return false;
        const QByteArray alias = "k" + QByteArray::number(qsizetype(row.tables_.size()));
        sql += ", " + alias + ".\"_pk\"";
        joins += " LEFT JOIN " + target->table + " " + alias + " ON " + alias + ".\"_pk\" = t0." +
                 quoted(info.fieldNames[read.link]);
        row.tables_.push_back({read.link, target->info, next++, {}});
        readFrom(row.tables_.back(), alias, read.fields);
    }
    SqlBuilder b(*this);
    sql += " FROM " + t->table + " t0" + joins;
    if (!where.matchesAll()) sql += " WHERE " + b.where(info, "t0", where);
    sql += " ORDER BY t0.\"_pk\"";
    std::vector<QByteArray> scratch;
    sqlite3_stmt* st = b.prepared(sql, "read", info, scratch);
    if (!st) return false;
    Statement guard(st);
    row.st_ = st;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) each(row);
    if (rc != SQLITE_DONE) {
        qCWarning(lcStore) << "read of" << info.name << "failed:" << sqlite3_errmsg(db);
        t->readFailed = true;
        return false;
    }
    t->readFailed = false;
    return true;
}

qint64 StoredRow::key() const { return sqlite3_column_int64(st_, 0); }

QVariant StoredRow::value(int field) const {
    const Table& own = tables_.front();
    if (field < 0 || size_t(field) >= own.columns.size() || !own.columns[size_t(field)]) return {};
    return columnValue(st_, own.columns[size_t(field)], own.info->fields[size_t(field)].kind);
}

qint64 StoredRow::linkKey(int field) const {
    const Table& own = tables_.front();
    if (field < 0 || size_t(field) >= own.columns.size() || !own.columns[size_t(field)]) return 0;
    return sqlite3_column_int64(st_, own.columns[size_t(field)]);
}

bool StoredRow::tableHolds(const Table& table, const FieldValues& values) const {
    if (&values.entity() != table.info || sqlite3_column_type(st_, table.base) == SQLITE_NULL) return false;
    for (const auto& [f, v] : values.values()) {
        const int col = table.columns[size_t(f)];
        const Kind kind = table.info->fields[size_t(f)].kind;
        // A list or dictionary is never the one stored (see idsHoldingValues).
        if (!col || ((kind == Kind::List || kind == Kind::Map) && !isNullValue(v))) return false;
        if (!columnHolds(st_, table.base + col, kind, v)) return false;
    }
    return true;
}

bool StoredRow::holds(const FieldValues& values) const { return tableHolds(tables_.front(), values); }

bool StoredRow::linkedHolds(int link, const FieldValues& values) const {
    for (const Table& table : tables_)
        if (table.link == link) return tableHolds(table, values);
    return false;
}

QList<qint64> ContextPrivate::linkTargets(const EntityInfo& owner, int field, qint64 ownerPk) {
    QList<qint64> out;
    if (!flushForRead() || !ensureLinkTable(owner, field)) return out;
    sqlite3_stmt* st = prepare("SELECT \"target\" FROM " + linkTableName(owner, field) +
                               " WHERE \"owner\" = ? ORDER BY \"target\"");
    if (!st) return out;
    Statement guard(st);
    sqlite3_bind_int64(st, 1, ownerPk);
    while (sqlite3_step(st) == SQLITE_ROW) out << sqlite3_column_int64(st, 0);
    return out;
}

QList<ObjectPtr> ContextPrivate::fetch(const EntityInfo& info, const Predicate& where,
                                       const SortOrder& order, int limit, bool* ok) {
    return fetch(info, where, order, limit, ok, {}, nullptr);
}

QList<ObjectPtr> ContextPrivate::fetch(const EntityInfo& info, const Predicate& where,
                                       const SortOrder& order, int limit, bool* ok,
                                       const QStringList& keys, QList<QVariantList>* values, bool objects,
                                       QVariantList* flat, QList<qint64>* ids) {
    QList<ObjectPtr> out;
    if (ok) *ok = false;
    if (values) values->clear();
    if (flat) flat->clear();
    if (ids) ids->clear();
    const bool wantValues = values || flat;
    TableState* t = table(info);
    if (!t || !flushForRead()) {
        qCWarning(lcStore) << "fetch of" << info.name << "cannot read:" << lastError_;
        if (t) t->readFailed = true;
        return out;
    }
    SqlBuilder b(*this);
    QByteArray sql = "SELECT " + (objects ? t->selectList : QByteArray("t0.\"_pk\""));
    // The values asked for besides the objects come after the object's own columns; an
    // attribute one link away is read through a join, once per link, rather than a lookup
    // per attribute.
    std::vector<Kind> kinds;
    QByteArray joins;
    if (wantValues) {
        QHash<int, QByteArray> joined;  // link field -> alias
        for (const QString& key : keys) {
            Kind kind{};
            QByteArray col;
            const QStringList parts = key.split(u'.');
            const int link = parts.size() == 2 ? info.fieldIndex(parts[0]) : -1;
            if (link >= 0 && info.fields[size_t(link)].kind == Kind::ToOne) {
                const EntityInfo& target = info.fields[size_t(link)].target();
                const int f = target.fieldIndex(parts[1]);
                TableState* tt = f >= 0 ? table(target) : nullptr;
                if (tt && target.isStored(f)) {
                    QByteArray& alias = joined[link];
                    if (alias.isEmpty()) {
                        alias = "v" + QByteArray::number(joined.size());
                        joins += " LEFT JOIN " + tt->table + " " + alias + " ON " + alias + ".\"_pk\" = t0." +
                                 quoted(info.fieldNames[link]);
                    }
                    kind = target.fields[size_t(f)].kind;
                    col = alias + "." + quoted(target.fieldNames[f]);
                }
            }
            if (col.isEmpty()) col = b.column(info, "t0", key, &kind);
            if (kind == Kind::ToMany) b.fail(QStringLiteral("%1 is not a value").arg(key));
            sql += ", " + col;
            kinds.push_back(kind);
        }
    }
    sql += " FROM " + t->table + " t0" + joins;
    if (!where.matchesAll()) sql += " WHERE " + b.where(info, "t0", where);
    sql += order.isEmpty() ? QByteArray(" ORDER BY t0.\"_pk\"") : b.orderBy(info, order);
    if (limit >= 0) sql += " LIMIT " + QByteArray::number(limit);
    std::vector<QByteArray> scratch;
    sqlite3_stmt* st = b.prepared(sql, "fetch", info, scratch);
    if (!st) return out;
    Statement guard(st);
    const int firstValue = objects ? 1 + int(t->stored.size()) : 1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Without objects the rows are as the flush above left them: deletions included.
        if (objects) {
            ObjectPtr o = materialize(*t, st);
            if (!o || o->isDeleted()) continue;
            out.append(std::move(o));
        } else if (ids) {
            ids->append(sqlite3_column_int64(st, 0));
        }
        if (!wantValues) continue;
        QVariantList record;
        QVariantList& row = flat ? *flat : record;
        if (!flat) row.reserve(qsizetype(kinds.size()));
        for (int k = 0; k < int(kinds.size()); ++k) {
            row.append(columnValue(st, firstValue + k, kinds[size_t(k)]));
        }
        if (!flat) values->append(std::move(record));
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcStore) << "fetch of" << info.name << "failed:" << sqlite3_errmsg(db);
        t->readFailed = true;
        if (values) values->clear();
        if (flat) flat->clear();
        if (ids) ids->clear();
        return {};
    }
    t->readFailed = false;
    if (ok) *ok = true;
    return out;
}

qint64 ContextPrivate::count(const EntityInfo& info, const Predicate& where, bool* ok) {
    if (ok) *ok = false;
    TableState* t = table(info);
    if (!t || !flushForRead()) {
        if (t) t->readFailed = true;
        return 0;
    }
    SqlBuilder b(*this);
    QByteArray sql = "SELECT count(*) FROM " + t->table + " t0";
    if (!where.matchesAll()) sql += " WHERE " + b.where(info, "t0", where);
    std::vector<QByteArray> scratch;
    sqlite3_stmt* st = b.prepared(sql, "count", info, scratch);
    if (!st) return 0;
    Statement guard(st);
    if (sqlite3_step(st) != SQLITE_ROW) {
        qCWarning(lcStore) << "count of" << info.name << "failed:" << sqlite3_errmsg(db);
        t->readFailed = true;
        return 0;
    }
    t->readFailed = false;
    if (ok) *ok = true;
    return sqlite3_column_int64(st, 0);
}

QHash<QString, Context::GroupCount> ContextPrivate::countsBy(const EntityInfo& info, const QString& key,
                                                             const Predicate& where, const Predicate& among,
                                                             bool* ok) {
    if (ok) *ok = false;
    QHash<QString, Context::GroupCount> out;
    TableState* t = table(info);
    if (!t || !flushForRead()) {
        if (t) t->readFailed = true;
        return out;
    }
    SqlBuilder b(*this);
    Kind kind{};
    const QByteArray group = b.column(info, "t0", key, &kind);
    if (kind == Kind::ToMany) b.fail(QStringLiteral("cannot group by %1").arg(key));
    // The binds follow the statement's order: the `among` condition comes first.
    const QByteArray amongSql = among.matchesAll() ? QByteArray("0") : "(" + b.where(info, "t0", among) + ")";
    QByteArray sql = "SELECT " + group + ", count(*), sum(CASE WHEN " + amongSql + " THEN 1 ELSE 0 END) FROM " +
                     t->table + " t0";
    if (!where.matchesAll()) sql += " WHERE " + b.where(info, "t0", where);
    sql += " GROUP BY 1";
    std::vector<QByteArray> scratch;
    sqlite3_stmt* st = b.prepared(sql, "grouped count", info, scratch);
    if (!st) return out;
    Statement guard(st);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out.insert(QString::fromUtf8(text, sqlite3_column_bytes(st, 0)),
                   {sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
    }
    if (step != SQLITE_DONE) {
        qCWarning(lcStore) << "grouped count of" << info.name << "failed:" << sqlite3_errmsg(db);
        t->readFailed = true;
        return {};
    }
    t->readFailed = false;
    if (ok) *ok = true;
    return out;
}

int ContextPrivate::deleteAll(const EntityInfo& info, const Predicate& where) {
    TableState* t = table(info);
    if (!t || !flushForRead()) return 0;
    SqlBuilder b(*this);
    const QByteArray cond = where.matchesAll() ? QByteArray("1") : b.where(info, "t0", where);
    std::vector<qint64> pks;
    {
        std::vector<QByteArray> scratch;
        sqlite3_stmt* st = b.prepared("SELECT t0.\"_pk\" FROM " + t->table + " t0 WHERE " + cond, "delete", info, scratch);
        if (!st) return 0;
        Statement guard(st);
        while (sqlite3_step(st) == SQLITE_ROW) pks.push_back(sqlite3_column_int64(st, 0));
    }
    if (pks.empty()) return 0;
    deleteRows(*t, pks, where.matchesAll());
    return int(pks.size());
}

void ContextPrivate::deleteRows(TableState& t, const std::vector<qint64>& pks, bool wholeTable) {
    deleteOwnedParts(t, pks, wholeTable);
    // All of the file's rows: the flush empties the table whole (nothing was written to it
    // since the caller's flush).
    if (wholeTable) t.clearAll = true;
    for (qint64 pk : pks) {
        if (t.flags) t.flags->set(pk, 0xff, false);
        if (auto it = t.live.find(pk); it != t.live.end()) {
            if (ObjectPtr o = it.value().lock()) {
                o->state_ = ManagedObject::State::Deleted;
                o->dirty_ = false;
            }
        }
        t.deleted.push_back(pk);
    }
    pending_ = true;
    noteChange();
    // The rows go at the next flush, by key, so that a failed save can put them back.
}

// A part is linked through its owner's column: the keys in that column of the rows going are
// the parts that go, less those a row that stays links as well. When the whole owner table
// goes and every part row is linked from it, the part table is emptied whole too. A column
// that cannot be read leaves its parts where they are: a part too many is kept rather than
// one still in use lost.
void ContextPrivate::deleteOwnedParts(TableState& t, const std::vector<qint64>& pks, bool wholeTable) {
    if (pks.empty()) return;
    const EntityInfo& info = *t.info;
    for (int f = 0; f < int(info.fields.size()); ++f) {
        if (info.fields[size_t(f)].kind != Kind::ToOne || !info.fields[size_t(f)].owned) continue;
        TableState* part = table(info.target(f));
        if (!part) continue;
        const QByteArray column = quoted(info.fieldNames[f]);
        std::vector<qint64> keys;
        bool partsWhole = false;
        if (wholeTable) {
            sqlite3_stmt* st = prepare("SELECT DISTINCT " + column + " FROM " + t.table + " WHERE " + column +
                                       " IS NOT NULL");
            if (!st) continue;
            Statement guard(st);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(st, 0));
            if (rc != SQLITE_DONE) continue;
            sqlite3_stmt* rest = prepare("SELECT count(*) FROM " + part->table + " WHERE \"_pk\" NOT IN (SELECT " +
                                         column + " FROM " + t.table + " WHERE " + column + " IS NOT NULL)");
            if (rest) {
                Statement restGuard(rest);
                partsWhole = sqlite3_step(rest) == SQLITE_ROW && sqlite3_column_int64(rest, 0) == 0;
            }
        } else {
            const std::unordered_set<qint64> going(pks.begin(), pks.end());
            std::unordered_set<qint64> seen;
            sqlite3_stmt* linkOf = prepare("SELECT " + column + " FROM " + t.table + " WHERE \"_pk\" = ?");
            sqlite3_stmt* owners = prepare("SELECT \"_pk\" FROM " + t.table + " WHERE " + column + " = ?");
            if (!linkOf || !owners) continue;
            for (qint64 pk : pks) {
                qint64 key = 0;
                {
                    Statement guard(linkOf);
                    sqlite3_bind_int64(linkOf, 1, pk);
                    if (sqlite3_step(linkOf) == SQLITE_ROW && sqlite3_column_type(linkOf, 0) != SQLITE_NULL)
                        key = sqlite3_column_int64(linkOf, 0);
                }
                if (key <= 0 || !seen.insert(key).second) continue;
                bool kept = false;
                {
                    Statement guard(owners);
                    sqlite3_bind_int64(owners, 1, key);
                    int rc;
                    while (!kept && (rc = sqlite3_step(owners)) == SQLITE_ROW)
                        kept = !going.contains(sqlite3_column_int64(owners, 0));
                    kept = kept || rc != SQLITE_DONE;
                }
                if (!kept) keys.push_back(key);
            }
        }
        if (keys.empty()) continue;
        std::sort(keys.begin(), keys.end());
        deleteRows(*part, keys, partsWhole);
    }
}

// ---------------------------------------------------------------- Context

Context::Context(std::unique_ptr<ContextPrivate> d) : d_(std::move(d)) {
    d_->q = this;
    d_->handle->context = this;
}

Context::~Context() { d_->handle->context = nullptr; }

// Every way into the context checks the calling thread first: a refused call answers what a
// failed one does (nothing, and `ok` false) and never reaches the connection.
namespace {
bool refused(const char* what, bool* ok = nullptr) {
    if (storeThreadOk(what)) return false;
    if (ok) *ok = false;
    return true;
}
}  // namespace

ObjectPtr Context::create(const EntityInfo& entity) {
    return refused("create") ? nullptr : d_->create(entity);
}

QList<ObjectPtr> Context::fetch(const EntityInfo& entity, const Predicate& where,
                                const SortOrder& order, int limit, bool* ok) {
    if (refused("fetch", ok)) return {};
    return d_->fetch(entity, where, order, limit, ok);
}

ObjectPtr Context::fetchFirst(const EntityInfo& entity, const Predicate& where,
                              const SortOrder& order, bool* ok) {
    if (refused("fetch", ok)) return nullptr;
    const auto list = d_->fetch(entity, where, order, 1, ok);
    return list.isEmpty() ? nullptr : list.first();
}

QVariantList Context::fetchValues(const EntityInfo& entity, const Predicate& where, const SortOrder& order,
                                  const QStringList& keys, bool* ok, QList<qint64>* ids) {
    QVariantList values;
    if (ids) ids->clear();
    if (refused("fetch", ok)) return values;
    d_->fetch(entity, where, order, -1, ok, keys, nullptr, false, &values, ids);
    return values;
}

QList<ObjectPtr> Context::objectsWithIds(const EntityInfo& entity, const QList<qint64>& ids, bool* ok) {
    if (refused("fetch", ok)) return {};
    return d_->objectsWithIds(entity, ids, ok);
}

bool Context::eachStoredRow(const EntityInfo& entity, const Predicate& where, const std::vector<int>& fields,
                            const std::vector<LinkRead>& links, const std::function<void(const StoredRow&)>& each) {
    return !refused("read") && d_->eachStoredRow(entity, where, fields, links, each);
}

QSet<qint64> Context::idsHoldingValues(const EntityInfo& entity, const QList<qint64>& ids, const ManagedObject& values,
                                       bool* ok) {
    if (refused("fetch", ok)) return {};
    return d_->idsHoldingValues(entity, ids, values, ok);
}

const FlagIndex* Context::flagIndex(const EntityInfo& entity, const QStringList& keys) {
    return refused("flag index") ? nullptr : d_->flagIndex(entity, keys);
}

QList<ObjectPtr> Context::fetchWithValues(const EntityInfo& entity, const Predicate& where,
                                          const QStringList& keys, QList<QVariantList>* values, bool* ok) {
    if (refused("fetch", ok)) {
        if (values) values->clear();
        return {};
    }
    return d_->fetch(entity, where, {}, -1, ok, keys, values);
}

qint64 Context::count(const EntityInfo& entity, const Predicate& where, bool* ok) {
    return refused("count", ok) ? 0 : d_->count(entity, where, ok);
}

QHash<QString, Context::GroupCount> Context::countsBy(const EntityInfo& entity, const QString& key,
                                                      const Predicate& where, const Predicate& among, bool* ok) {
    return refused("count", ok) ? QHash<QString, GroupCount>() : d_->countsBy(entity, key, where, among, ok);
}

ObjectPtr Context::objectWithId(const EntityInfo& entity, qint64 id, bool* ok) {
    if (refused("fetch", ok)) return nullptr;
    TableState* t = d_->table(entity);
    if (!t && ok) *ok = false;
    return t ? d_->objectWithId(*t, id, ok) : nullptr;
}

int Context::deleteAll(const EntityInfo& entity, const Predicate& where) {
    return refused("delete") ? 0 : d_->deleteAll(entity, where);
}

void Context::deleteObject(const ObjectPtr& object) {
    if (!refused("delete")) d_->deleteObject(object);
}

bool Context::saveToPersistentStoreAndWait() { return !refused("save") && d_->save(); }

void Context::saveOnlySelf(std::function<void(bool)> completion) {
    std::weak_ptr<ContextHandle> h = d_->handle;
    runOnMain([h, completion = std::move(completion)] {
        auto handle = h.lock();
        const bool ok = handle && handle->context && handle->context->saveToPersistentStoreAndWait();
        if (completion) completion(ok);
    });
}

bool Context::hasChanges() const { return d_->hasPending() || d_->inTransaction(); }

QString Context::lastError() const { return d_->lastError(); }

QString Context::filePath() const { return d_->path; }

sqlite3* Context::database() const { return d_->db; }

// ---------------------------------------------------------------- ObjectStore

namespace {
// The open store. Not an object with a destructor of its own: static destruction would close
// it after the entity descriptions it refers to are gone. At exit it is closed by the first
// of those descriptions to go (see closeStoreAtExit), while all of them still live.
std::atomic<Context*> gStack{nullptr};

Context* stack() { return gStack.load(std::memory_order_acquire); }

void closeStack() {
    delete gStack.exchange(nullptr, std::memory_order_acq_rel);
    ContextPrivate::noteChange();
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name == Paths::safeFileName(name) && !name.contains(u'/') &&
           !name.contains(u'\\');
}
}  // namespace

void closeStoreAtExit() { closeStack(); }

bool storeThreadOk(const char* what) {
    if (isMainThread()) return true;
    qCCritical(lcStore) << what << "off the main thread refused: post the work to the main thread";
#ifdef NDEBUG
    const bool strict = qEnvironmentVariableIsSet("PELLION_STRICT_THREADS");
#else
    const bool strict = true;
#endif
    if (strict) qFatal("object store used off the main thread: %s", what);
    return false;
}

QString ObjectStore::storeDirectory() {
    const QString dir = Paths::applicationSupport() + QStringLiteral("/Pellion");
    QDir().mkpath(dir);
    return dir;
}

bool ObjectStore::setupAutoMigratingStack(const QString& storeName) {
    if (!isMainThread()) {
        qCCritical(lcStore) << "store set-up off the main thread refused";
        return false;
    }
    if (stack()) return true;
    if (!isPlainFileName(storeName)) {
        qCWarning(lcStore) << "store name refused:" << storeName;
        return false;
    }
    const QString path = storeDirectory() + u'/' + storeName;
    ensureReserve();
    // The connection is used on the main thread only (every way in checks it: see
    // storeThreadOk), so SQLite's locking of each call (a mutex taken for every column read)
    // is left out.
    const auto open = [&path]() -> sqlite3* {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            qCWarning(lcStore) << "cannot open the store:" << (db ? sqlite3_errmsg(db) : "");
            sqlite3_close_v2(db);
            return nullptr;
        }
        storeLockWait().install(db);
        return db;
    };
    // A file that was there is checked on the store's own connection before anything runs on
    // it; a damaged one is set aside and a new one opened.
    const bool existed = QFileInfo(path).isFile();
    sqlite3* db = open();
    if (db && existed && setAsideIfDamaged(path, &db)) db = open();
    if (!db) return false;
    auto d = std::make_unique<ContextPrivate>(db, path);
    if (!d->exec("PRAGMA journal_mode=WAL") || !d->exec("PRAGMA synchronous=NORMAL") ||
        !d->exec("PRAGMA cache_size=-32768") ||
        !d->exec("CREATE TABLE IF NOT EXISTS " + kSequenceTable +
                 " (entity TEXT PRIMARY KEY, last_pk INTEGER NOT NULL)")) {
        return false;  // d closes the file
    }
    gStack.store(new Context(std::move(d)), std::memory_order_release);
    ContextPrivate::noteChange();
    cancelHopsAtQuit();
    return true;
}

quint64 ObjectStore::changeCount() { return gChangeCount.load(); }

// Without an application there is no main thread to hop to: the caller is the only one.
void ObjectStore::cleanUp() {
    if (!isMainThread() && QCoreApplication::instance()) {
        ObjectStore::performAndWait([] { ObjectStore::cleanUp(); });
        return;
    }
    closeStack();
}

bool ObjectStore::saveAndCleanUp() {
    if (!isMainThread() && QCoreApplication::instance())
        return onStoreThread([] { return ObjectStore::saveAndCleanUp(); });
    Context* c = stack();
    if (!c) return true;
    const bool saved = c->d()->finalSave();
    // A change set that failed for good was dropped (and logged) by that save; one that was
    // kept for later has no later now.
    if (!saved && c->d()->keptAfterFailure()) {
        const QString error = c->lastError();
        qCCritical(lcStore).noquote() << "changes that could not be written are lost as the store closes:" << error;
        NotificationCenter::defaultCenter().post(kChangesLostNotification, QVariant(),
                                                 {{QStringLiteral("error"), error}});
    }
    closeStack();
    return saved;
}

bool ObjectStore::isOpen() { return stack() != nullptr; }

void ObjectStore::setBusyTimeout(int ms) { gBusyTimeoutMs = ms; }

Context* ObjectStore::defaultContext() {
    Context* c = stack();
    return c && storeThreadOk("the store's context") ? c : nullptr;
}

Context* ObjectStore::contextForCurrentThread() { return defaultContext(); }

SaveGroup::SaveGroup() {
    if (Context* c = stack(); c && storeThreadOk("a save group")) {
        handle_ = c->d()->handle;
        c->d()->beginGroup();
        open_ = true;
    }
}

SaveGroup::~SaveGroup() { end(); }

bool SaveGroup::end() {
    if (!open_) return false;
    open_ = false;
    const auto h = handle_.lock();
    return h && h->context && h->context->d()->endGroup();
}

bool saveAndWait() {
    Context* c = ObjectStore::contextForCurrentThread();
    return c && c->saveToPersistentStoreAndWait();
}

}  // namespace platform::store

namespace platform::store {

ObjectPtr findFirstAmong(const QList<Candidates>& places, bool* ok) {
    if (ok) *ok = false;
    Context* c = ObjectStore::contextForCurrentThread();
    if (!c) return nullptr;
    ContextPrivate& d = *c->d();
    std::vector<TableState*> tables;
    for (const Candidates& place : places) {
        TableState* t = place.entity ? d.table(*place.entity) : nullptr;
        if (!t) return nullptr;
        tables.push_back(t);
    }
    if (tables.empty()) {
        if (ok) *ok = true;
        return nullptr;
    }
    const auto failed = [&tables] {
        for (TableState* t : tables) t->readFailed = true;
        return nullptr;
    };
    if (!d.flushForRead()) return failed();
    // The keys of every place's matches, in the places' order: the objects are then taken by
    // key (most are live already), the first that is not deleted answering.
    SqlBuilder b(d);
    QByteArray sql;
    for (qsizetype i = 0; i < places.size(); ++i) {
        if (i) sql += " UNION ALL ";
        sql += "SELECT " + QByteArray::number(i) + " AS place, t0.\"_pk\" AS pk FROM " + tables[size_t(i)]->table +
               " t0";
        if (!places[i].where.matchesAll()) sql += " WHERE " + b.where(*places[i].entity, "t0", places[i].where);
    }
    sql += " ORDER BY place, pk";
    std::vector<QByteArray> scratch;
    std::vector<std::pair<int, qint64>> found;
    {
        sqlite3_stmt* st = b.prepared(sql, "fetch", *places.first().entity, scratch);
        if (!st) return nullptr;
        Statement guard(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            found.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1));
        if (rc != SQLITE_DONE) {
            qCWarning(lcStore) << "fetch of" << places.first().entity->name << "and others failed:"
                               << sqlite3_errmsg(d.db);
            return failed();
        }
    }
    for (TableState* t : tables) t->readFailed = false;
    for (const auto& [place, pk] : found) {
        bool read = false;
        ObjectPtr o = d.objectWithId(*tables[size_t(place)], pk, &read);
        if (!read) return failed();
        if (o) {
            if (ok) *ok = true;
            return o;
        }
    }
    if (ok) *ok = true;
    return nullptr;
}

}  // namespace platform::store
