#include "FileCheck.h"

#include <sqlite3.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "StorePrivate.h"
#include "foundation/Clock.h"

namespace platform::store {
namespace {

constexpr int kCheckBusyTimeoutMs = 2000;

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Whether the file's last use ended without closing it (a crash, a kill, a power cut): the
// last connection to close a file removes its write-ahead log, and a transaction that ends
// removes its rollback journal, so one left with something in it says the process went
// while the file was open.
bool endedWhileOpen(const QString& path) {
    for (const char* journal : {"-wal", "-journal"}) {
        const QFileInfo info(path + QLatin1String(journal));
        if (info.exists() && info.size() > 0) return true;
    }
    return false;
}

// Whether SQLite finds the file open on `db` (at `path`) damaged; `why` says how. Reading
// the header and the schema finds a file that is no database, one cut short (fewer pages than
// its header counts) and a damaged schema. Every page is read (quick_check) only when the
// file's last use ended while it was open, where torn writes are to be feared: on every
// start that read grew with the user's history (about 50 ms for a 44 MB file).
bool isDamaged(sqlite3* db, const QString& path, QString* why) {
    sqlite3_stmt* st = nullptr;
    bool damaged = false;
    const char* check =
        endedWhileOpen(path) ? "PRAGMA quick_check" : "SELECT 'ok' FROM sqlite_master WHERE 0";
    int rc = sqlite3_prepare_v2(db, check, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        damaged = isDamageCode(rc);
        *why = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok")) {
                damaged = true;
                if (why->isEmpty()) *why = line;
            }
        }
        if (rc != SQLITE_DONE && isDamageCode(rc)) {
            damaged = true;
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(st);
    return damaged;
}

// The same on a connection of its own.
bool isDamaged(const QString& path, QString* why) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        *why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return isDamageCode(rc);
    }
    sqlite3_busy_timeout(db, kCheckBusyTimeoutMs);
    const bool damaged = isDamaged(db, path, why);
    sqlite3_close_v2(db);
    return damaged;
}

// Moves the damaged file and its log aside; false when it cannot be moved.
bool setAside(const QString& path, const QString& why) {
    const QString stamp = platform::now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, aside)) {
        qCWarning(lcStore) << "damaged database" << path << "(" << why << ") cannot be moved aside";
        return false;
    }
    QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    qCWarning(lcStore).noquote() << "damaged database set aside:" << path << "(" + why + ") ->" << aside
                                 << "; a new one is made";
    return true;
}

}  // namespace

bool setAsideIfDamaged(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QString why;
    return isDamaged(path, &why) && setAside(path, why);
}

bool setAsideIfDamaged(const QString& path, sqlite3** db) {
    QString why;
    if (!isDamaged(*db, path, &why)) return false;
    sqlite3_close_v2(*db);
    *db = nullptr;
    setAside(path, why);
    return true;
}

}  // namespace platform::store
