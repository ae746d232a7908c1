#pragma once
// Rows written straight into a SQLite file and read straight from it: the benches' fill of a
// store's file before they measure it, and their bare SELECT baselines.
#include "RequireOk.h"
#include <sqlite3.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

namespace benchsupport {

// Inserts `count` rows into the file at `path` in one transaction, the INSERT `sql` prepared
// once and bindRow(statement, i) binding row i's values; false when the file does not open or
// a row is refused.
template <class BindRow>
bool insertRows(const QString& path, const char* sql, int count, BindRow bindRow) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    benchsupport::requireOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr));
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        bindRow(insert, i);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

// Nanoseconds to run the SELECT `sql` `runs` times on the file at `path`, opened read-only and
// the statement prepared before the timing, bindRun(statement, i) binding run i's values and
// every column of every row read; -1 when the rows held no bytes at all.
template <class BindRun>
qint64 timeSelects(const QString& path, const char* sql, int runs, BindRun bindRun) {
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db, sql, -1, &select, nullptr));
    qint64 bytes = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) {
        bindRun(select, i);
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(select); ++c) bytes += sqlite3_column_bytes(select, c);
        }
        sqlite3_reset(select);
    }
    const qint64 elapsed = t.nsecsElapsed();
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return bytes > 0 ? elapsed : -1;
}

}  // namespace benchsupport
