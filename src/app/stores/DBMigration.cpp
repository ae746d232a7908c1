/*
 * Brings a SQLite file up to a wanted schema version and decides when a failed attempt is worth
 * repeating. upgrade runs the caller's step once per version, and addMissingSchema can do the work
 * of such a step: it runs the schema text in an in-memory database, reads back what that made, and
 * adds what the file lacks. SchemaRetry notes the time and free disk space at a failure, and due
 * compares the present with both.
 */
#include "DBMigration.h"

#include <sqlite3.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>

#include <sys/statvfs.h>

#include "DBConnection.h"
#include "foundation/Clock.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace DBMigration {
namespace {

struct SchemaObject {
    QString type, name, table, sql;
};

// defaultValue is the default as SQL text, quotes included, so it can go into ALTER TABLE
// unchanged. Empty means no default; a default of the empty string arrives as two quote
// characters.
struct Column {
    QString name, type, defaultValue;
    bool notNull = false, key = false;
};

QString quotedName(const QString& name) {
    QString out = name;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

// The reference schema, read from an in-memory database made from the SQL.
class Reference {
public:
    explicit Reference(const QString& sql) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        char* error = nullptr;
        ok_ = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok_) qCWarning(lcDatabase) << "schema SQL does not run:" << (error ? error : "");
        sqlite3_free(error);
    }
    ~Reference() { sqlite3_close(db_); }
    bool ok() const { return ok_; }

    QList<SchemaObject> objects() {
        QList<SchemaObject> out;
        sqlite3_stmt* st = nullptr;
        // The comparison in ORDER BY gives 0 or 1, which puts indexes last and keeps the rest in
        // creation order. Indexes SQLite makes itself have a NULL sql and are skipped.
        sqlite3_prepare_v2(db_,
                           "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT "
                           "NULL AND name NOT LIKE 'sqlite_%' ORDER BY type = 'index', rowid",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            out.append({text(st, 0), text(st, 1), text(st, 2), text(st, 3)});
        }
        sqlite3_finalize(st);
        return out;
    }

    QList<Column> columns(const QString& table) {
        QList<Column> out;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "PRAGMA table_info(" + quotedName(table).toUtf8() + ")";
        sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            Column c;
            c.name = text(st, 1);
            c.type = text(st, 2);
            c.notNull = sqlite3_column_int(st, 3) != 0;
            c.defaultValue = text(st, 4);
            c.key = sqlite3_column_int(st, 5) != 0;
            out.append(c);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    // Copies at once, because SQLite's pointer is good only until the next step or finalize; NULL
    // becomes an empty string.
    static QString text(sqlite3_stmt* st, int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return p ? QString::fromUtf8(p) : QString();
    }
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// The bytes this process may still write on the file system holding `path`'s folder; -1 when
// it cannot be asked. One system call: cheap enough for every use.
qint64 roomFor(const QString& path) {
    struct statvfs fs {};
    // Asks about the folder, so the file itself need not exist. For example, 1000 available blocks
    // of 4096 bytes give 4096000.
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0) return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// An empty answer means "missing" only when `ok` is true, so callers check it before creating
// anything.
bool objectExists(DBConnection& db, const QString& type, const QString& name, bool* ok) {
    const QVariantList rows = db.executeQuery(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND lower(name) = lower(?)"),
        {type, name}, ok);
    return !rows.isEmpty();
}

}  // namespace

int userVersion(DBConnection& db) {
    bool ok = false;
    const QVariant v = db.executeScalar(QStringLiteral("PRAGMA user_version"), {}, &ok);
    return ok ? v.toInt() : -1;
}

// A file at version 1 with `latest` 3 runs step 2, then step 3. If step 3 fails, the file stays at
// 2 and the next call resumes with 3.
bool upgrade(DBConnection& db, int latest, const std::function<bool(DBConnection&, int)>& step,
             const QString& what) {
    const int current = userVersion(db);
    if (current < 0) {
        qCWarning(lcDatabase) << "cannot read the schema version of the" << what;
        return false;
    }
    if (current > latest) {
        qCWarning(lcDatabase) << "the" << what << "is of a newer version" << current
                              << "than this app's" << latest << "; left as it is";
        return true;
    }
    for (int version = current + 1; version <= latest; ++version) {
        // user_version takes no bound value; the number is our own.
        const bool ok = db.transaction(
            [&](DBConnection& c) {
                // The version number is written in the step's own transaction, so it never claims
                // a step that was rolled back.
                return step(c, version) &&
                       c.executeUpdate(QStringLiteral("PRAGMA user_version = %1").arg(version));
            },
            DBConnection::Begin::Immediate);
        if (!ok) {
            qCWarning(lcDatabase) << "schema step to version" << version << "of the" << what
                                  << "failed:" << sqlite3_errstr(db.lastFailure());
            return false;
        }
    }
    return true;
}

// Only adds: existing columns keep their type and data, so running it again is harmless. On false,
// earlier additions are left for the caller's transaction to undo.
bool addMissingSchema(DBConnection& db, const QString& schemaSql) {
    Reference ref(schemaSql);
    if (!ref.ok()) return false;
    const QList<SchemaObject> objects = ref.objects();
    for (const SchemaObject& o : objects) {
        if (o.type != QLatin1String("table")) continue;
        bool ok = false;
        if (!objectExists(db, o.type, o.name, &ok)) {
            if (!ok || !db.executeUpdate(o.sql)) return false;
            continue;
        }
        const QVariantList have = db.executeQuery(
            QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(o.name)), {}, &ok);
        if (!ok) return false;
        QSet<QString> names;
        for (const QVariant& row : have) names.insert(row.toMap().value("name").toString().toLower());
        for (const Column& c : ref.columns(o.name)) {
            if (names.contains(c.name.toLower())) continue;
            // SQLite cannot add a primary key column, nor a NOT NULL one without a default. Such a
            // column is skipped without failing the step, so the version still rises.
            if (c.key || (c.notNull && c.defaultValue.isEmpty())) {
                qCWarning(lcDatabase) << "column" << c.name << "of" << o.name
                                      << "cannot be added to an older file; left out";
                continue;
            }
            // Names, types and defaults come from our own schema text, never from outside.
            QString add = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(quotedName(o.name), quotedName(c.name), c.type);
            // The check above ensures a default follows, as in ADD COLUMN "n" INTEGER NOT NULL
            // DEFAULT 0.
            if (c.notNull) add += QStringLiteral(" NOT NULL");
            if (!c.defaultValue.isEmpty()) add += QStringLiteral(" DEFAULT ") + c.defaultValue;
            if (!db.executeUpdate(add)) return false;
        }
    }
    // Second pass, since an index may need a column added in the first. Objects are matched by
    // type and name alone, so one with a different definition stays as it is.
    for (const SchemaObject& o : objects) {
        if (o.type == QLatin1String("table")) continue;
        bool ok = false;
        if (!objectExists(db, o.type, o.name, &ok) && (!ok || !db.executeUpdate(o.sql))) return false;
    }
    return true;
}

void SchemaRetry::failed(const QString& path) {
    failed_ = true;
    failedAtMs_ = platform::nowMs();
    roomAtFailure_ = roomFor(path);
}

// Due when no failure is noted, when kRetryMs has passed, or when free space has grown by
// kRoomBackBytes since the failure. If the space could not be read at the failure, only time
// counts.
bool SchemaRetry::due(const QString& path) const {
    if (!failed_ || platform::nowMs() - failedAtMs_ >= kRetryMs) return true;
    if (roomAtFailure_ < 0) return false;
    const qint64 room = roomFor(path);
    return room >= 0 && room - roomAtFailure_ >= kRoomBackBytes;
}

}  // namespace DBMigration
