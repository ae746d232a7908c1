#pragma once
// Plain SQLite doing what a store save does, as the benches' baseline for saves: a file of its
// own holding the tables and indexes of a store file (their statements copied from its schema,
// so that every index the store updates is updated here too), the store's journal and
// synchronous settings, statements prepared once, and for each record a look-up by its key and
// an insert (or an update of the row found), every column bound from the record by name.
#include "RequireOk.h"
#include <sqlite3.h>

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <vector>

namespace plainbench {

class PlainStore {
public:
    // `schemaFrom` is a store file that already holds the tables the bench writes; with
    // `withRows`, the new file starts with its rows too, so that both sides write into tables
    // and indexes of the same size.
    PlainStore(const QString& path, const QString& schemaFrom, bool withRows = false) : path_(path) {
        sqlite3* from = nullptr;
        if (sqlite3_open_v2(schemaFrom.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            // Tables before their indexes.
            benchsupport::requireOk(sqlite3_prepare_v2(from,
                               "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY type = 'index'",
                               -1, &st, nullptr));
            while (st && sqlite3_step(st) == SQLITE_ROW)
                schema_ << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(from);
        open();
        if (ok_ && withRows) ok_ = copyRows(schemaFrom);
    }
    ~PlainStore() { close(); }
    PlainStore(const PlainStore&) = delete;
    PlainStore& operator=(const PlainStore&) = delete;

    // A new empty file with the same tables, for a round that must find nothing stored.
    bool reset() {
        close();
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path_ + QLatin1String(suffix));
        return open();
    }
    bool ok() const { return ok_; }
    bool begin() { return exec("BEGIN IMMEDIATE"); }
    bool commit() { return exec("COMMIT"); }

    // The id of a row not inserted yet, for records that point at each other: a record that
    // names "_pk" is inserted under it.
    qint64 newPk(const QString& table) {
        Table* t = tableOf(table);
        return t ? t->nextPk++ : -1;
    }

    // Values set beside a record's own, or instead of them.
    using Extras = std::vector<std::pair<QString, QVariant>>;

    // Looks up the row of `table` whose `keys` columns hold the record's values, then updates it
    // with the record's columns (those it does not name keep their values) or inserts the
    // record (those it does not name stay NULL); without keys, inserts. A record that names
    // "_pk" is inserted under it. Answers the row's id, or -1 on failure.
    qint64 put(const QString& table, const QStringList& keys, const QVariantMap& record,
               const Extras& extras = {}) {
        Table* t = tableOf(table);
        if (!t) return -1;
        std::vector<QByteArray> texts;
        texts.reserve(size_t(record.size() + extras.size()) + size_t(keys.size()));
        qint64 pk = keys.isEmpty() ? -1 : find(*t, table, keys, record, extras, texts);
        if (pk < -1) return -1;
        sqlite3_stmt* write = pk < 0 ? t->insert : t->update;
        // An insert's first place is the id, its columns follow; an update's id comes last.
        const int first = pk < 0 ? 2 : 1;
        sqlite3_clear_bindings(write);
        const auto bindNamed = [&](const QString& name, const QVariant& value) {
            if (pk < 0 && name == QLatin1String("_pk")) {
                sqlite3_bind_int64(write, 1, value.toLongLong());
                return;
            }
            const auto column = t->places.constFind(name);
            if (column != t->places.constEnd()) bind(write, first + *column, value, texts);
        };
        for (auto it = record.constBegin(); it != record.constEnd(); ++it) bindNamed(it.key(), it.value());
        for (const auto& [name, value] : extras) bindNamed(name, value);
        if (pk >= 0) sqlite3_bind_int64(write, int(t->columns.size()) + 1, pk);
        const bool done = sqlite3_step(write) == SQLITE_DONE;
        sqlite3_reset(write);
        if (!done) return -1;
        if (pk >= 0) return pk;
        pk = sqlite3_last_insert_rowid(db_);
        t->nextPk = std::max(t->nextPk, pk + 1);
        return pk;
    }

    // The id of the row of `table` whose `keys` hold the record's values; -1 when there is
    // none, -2 when the look-up failed.
    qint64 find(const QString& table, const QStringList& keys, const QVariantMap& record,
                const Extras& extras = {}) {
        Table* t = tableOf(table);
        if (!t) return -2;
        std::vector<QByteArray> texts;
        return find(*t, table, keys, record, extras, texts);
    }

    // Empties a table (inside the caller's transaction when one is open).
    bool deleteAll(const QString& table) { return exec(QStringLiteral("DELETE FROM \"%1\"").arg(table).toUtf8()); }

    // Rows of a table, to show that both sides stored the same.
    qint64 count(const QString& table) {
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
        const qint64 n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    struct Table;

    qint64 find(Table& t, const QString& table, const QStringList& keys, const QVariantMap& record,
                const Extras& extras, std::vector<QByteArray>& texts) {
        sqlite3_stmt*& st = t.finds[keys.join(u',')];
        if (!st) {
            QStringList where;
            for (const QString& k : keys) where << QStringLiteral("\"%1\" = ?").arg(k);
            st = prepare(QStringLiteral("SELECT \"_pk\" FROM \"%1\" WHERE %2").arg(table, where.join(" AND ")));
            if (!st) return -2;
        }
        int place = 1;
        for (const QString& k : keys) {
            const auto extra = std::find_if(extras.begin(), extras.end(), [&](const auto& e) { return e.first == k; });
            bind(st, place++, extra != extras.end() ? extra->second : record.value(k), texts);
        }
        const int code = sqlite3_step(st);
        const qint64 pk = code == SQLITE_ROW ? sqlite3_column_int64(st, 0) : code == SQLITE_DONE ? -1 : -2;
        sqlite3_reset(st);
        return pk;
    }

    struct Table {
        std::vector<QString> columns;  // all but "_pk"
        QHash<QString, int> places;    // a column's place among them
        qint64 nextPk = 1;
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* update = nullptr;
        QHash<QString, sqlite3_stmt*> finds;
    };

    bool open() {
        ok_ = sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") && !schema_.isEmpty();
        if (ok_ && !begin()) ok_ = false;
        for (const QString& sql : std::as_const(schema_))
            if (ok_ && !exec(sql.toUtf8())) ok_ = false;
        if (ok_ && !commit()) ok_ = false;
        return ok_;
    }
    bool copyRows(const QString& from) {
        QStringList tables;
        sqlite3_stmt* st = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (st && sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        QString quotedPath = from;
        quotedPath.replace(u'\'', QStringLiteral("''"));
        bool ok = exec(QStringLiteral("ATTACH DATABASE '%1' AS source").arg(quotedPath).toUtf8()) && begin();
        for (const QString& t : std::as_const(tables))
            ok = ok && exec(QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM source.\"%1\"").arg(t).toUtf8());
        ok = ok && commit();
        return exec("DETACH DATABASE source") && ok;
    }

    void close() {
        for (Table& t : tables_) {
            sqlite3_finalize(t.insert);
            sqlite3_finalize(t.update);
            for (sqlite3_stmt* st : std::as_const(t.finds)) sqlite3_finalize(st);
        }
        tables_.clear();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    Table* tableOf(const QString& name) {
        auto it = tables_.find(name);
        if (it != tables_.end()) return &*it;
        Table t;
        sqlite3_stmt* info = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
        while (info && sqlite3_step(info) == SQLITE_ROW) {
            const QString c = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
            if (c == QLatin1String("_pk")) continue;
            t.places.insert(c, int(t.columns.size()));
            t.columns.push_back(c);
        }
        sqlite3_finalize(info);
        if (t.columns.empty()) return nullptr;
        QStringList cols{QStringLiteral("\"_pk\"")}, marks{QStringLiteral("?")}, sets;
        for (const QString& c : t.columns) {
            cols << QStringLiteral("\"%1\"").arg(c);
            marks << QStringLiteral("?");
            sets << QStringLiteral("\"%1\" = coalesce(?, \"%1\")").arg(c);
        }
        t.insert = prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(name, cols.join(", "), marks.join(", ")));
        t.update = prepare(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"_pk\" = ?").arg(name, sets.join(", ")));
        if (!t.insert || !t.update) return nullptr;
        if (sqlite3_stmt* last = prepare(QStringLiteral("SELECT coalesce(max(\"_pk\"), 0) FROM \"%1\"").arg(name))) {
            if (sqlite3_step(last) == SQLITE_ROW) t.nextPk = sqlite3_column_int64(last, 0) + 1;
            sqlite3_finalize(last);
        }
        return &*tables_.insert(name, std::move(t));
    }

    static void bind(sqlite3_stmt* st, int place, const QVariant& v, std::vector<QByteArray>& texts) {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: sqlite3_bind_int64(st, place, v.toLongLong()); break;
        case QMetaType::Double: sqlite3_bind_double(st, place, v.toDouble()); break;
        case QMetaType::QString:
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, place, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
            break;
        default: sqlite3_bind_null(st, place);  // nested records are rows of their own
        }
    }

    bool exec(const QByteArray& sql) { return db_ && sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3_stmt* prepare(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
        return st;
    }

    QString path_;
    QStringList schema_;
    sqlite3* db_ = nullptr;
    bool ok_ = false;
    QHash<QString, Table> tables_;

public:
    // A statement of the caller's own on the file, for a look-up the helpers above do not make
    // (one joining two tables); the caller finalizes it. nullptr when it does not prepare.
    sqlite3_stmt* prepareOwn(const QString& sql) { return prepare(sql); }
};

}  // namespace plainbench
