// Saving 20,000 persons with their six parts in one save, and loading them all by key,
// against plain prepared SQLite statements on the same rows in the same process, into the
// store file's own tables and indexes (the index of every to-one key included). The save alone
// is set against plain inserts of the rows the store wrote; creating, filling and saving is set
// against plain SQLite making the same rows from the same server dictionaries (each column
// bound from the record by name, as its column keeps it, the lists as JSON text) and inserting
// them. The goal line takes the store's rounds and the plain ones in turns, best of each, with
// the process's first save (on a heap not grown yet) beside them.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cstdio>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_AuthrizeManageInfo.h"
#include "stores/CD_User_ConfigInfo.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_MapInfo.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "stores/CD_User_UserCreateInfo.h"
#include "stores/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

namespace store = platform::store;

namespace {

constexpr int kUsers = 20000;
constexpr int kRowsPerUser = 7;
constexpr int kGoalRounds = 3;

QList<QVariantMap> makeRecords() {
    QList<QVariantMap> out;
    out.reserve(kUsers);
    for (int i = 0; i < kUsers; ++i) {
        const QString uid = QString::number(100000 + i);
        out.append(QVariantMap{
            {"uid", uid}, {"nickname", QStringLiteral("用户%1").arg(i)}, {"avatar_url", "http://127.0.0.1/a/" + uid},
            {"thumbnail_avatar_url", "http://127.0.0.1/t/" + uid}, {"mobile_no", "1380000" + uid},
            {"company", "Pellion"}, {"profession", "engineer"}, {"sex", i % 2 + 1}, {"status", 0},
            {"connect_time", 1700000000000LL + i}, {"modify_time", 1700000000000LL}, {"is_org", i % 3 == 0},
            {"manage_authority", QVariantMap{{"create_org", 1}, {"use_org", 1}, {"see_person_wallet", 0}}},
            {"map_info", QVariantMap{{"gps", QVariantList{30.5 + i * 1e-5, 114.3}}, {"cid", "027"}, {"cname", "武汉"}}},
            {"org_manage_info", QVariantMap{{"org_count", 1}, {"max_org_count", 5}}},
            {"user_create_info", QVariantMap{{"create_type", 1}, {"create_types", QVariantList{1, 12}}}},
            {"user_config_info", QVariantMap{{"refuse_searched", 0}, {"validate_add_friend", 1}}},
            {"authrize_manage_info", QVariantMap{{"authorize_uid", "1"}, {"create_time", 1}}}});
    }
    return out;
}

const QList<QVariantMap>& records() {
    static const QList<QVariantMap> r = makeRecords();
    return r;
}

const store::EntityInfo* const kEntities[kRowsPerUser] = {
    &CD_User::staticEntity(), &CD_User_AuthrizeManageInfo::staticEntity(),
    &CD_User_ManageAuthority::staticEntity(), &CD_User_MapInfo::staticEntity(),
    &CD_User_OrgManageInfo::staticEntity(), &CD_User_UserCreateInfo::staticEntity(),
    &CD_User_ConfigInfo::staticEntity()};

// The rows the store wrote, read back as column values, for the plain baseline.
struct Rows {
    std::vector<std::vector<QVariant>> byEntity[kRowsPerUser];
};
Rows g_rows;
// The store file's own tables and indexes (tables first): the plain side keeps up every index
// the store's inserts keep up, the to-one keys' included.
std::vector<QByteArray> g_schema;

struct Figures {
    double fillAndSaveMs = 0, saveMs = 0, rawInsertMs = 0, rawFillMs = 0, loadMs = 0, rawLoadMs = 0;
    double coldFillAndSaveMs = 0, coldSaveMs = 0;  // the first run, on a heap not yet grown
} g_fig;

void resetStore() {
    store::ObjectStore::cleanUp();
    const QString dir = store::ObjectStore::storeDirectory();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dir + "/PN_CoreData_1.sqlite" + suffix);
    CoreDataModelManagerBase::setupStoreForUid("1");
}

void captureRows() {
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    g_schema.clear();
    {
        sqlite3_stmt* st = nullptr;
        QByteArray tables;
        for (const auto* info : kEntities) tables += (tables.isEmpty() ? "'" : ",'") + info->name.toUtf8() + "'";
        const QByteArray sql = "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND tbl_name IN (" + tables +
                               ") ORDER BY type = 'index'";
        benchsupport::requireOk(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr));
        while (sqlite3_step(st) == SQLITE_ROW) g_schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    for (int e = 0; e < kRowsPerUser; ++e) {
        auto& rows = g_rows.byEntity[e];
        rows.clear();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT * FROM \"" + kEntities[e]->name.toUtf8() + "\"";
        benchsupport::requireOk(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr));
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)))); break;
                default: row.emplace_back(); break;
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
}

// One store round on a new store file: every person created, filled and saved in one save.
// Answers the whole round's nanoseconds (negative when the save failed) and the save's in `saveNs`.
qint64 storeRound(qint64* saveNs) {
    resetStore();
    QElapsedTimer all;
    all.start();
    for (const QVariantMap& r : records()) CD_UserManager::createNoProtectWithDictionary(r);
    QElapsedTimer save;
    save.start();
    if (!store::saveAndWait()) return -1;
    *saveNs = save.nsecsElapsed();
    return all.nsecsElapsed();
}

QString plainPath() { return store::ObjectStore::storeDirectory() + "/plain.sqlite"; }

// A new plain file with the store file's tables and indexes and its journal settings.
sqlite3* newPlainFile() {
    const QString path = plainPath();
    store::ObjectStore::cleanUp();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open(QFile::encodeName(path).constData(), &db));
    benchsupport::requireOk(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
    for (const QByteArray& sql : g_schema) benchsupport::requireOk(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr));
    return db;
}

// One plain round on a new file with the store file's tables and indexes: the rows the store
// wrote, by prepared inserts in one transaction. Answers the nanoseconds of the inserts.
qint64 plainRound() {
    sqlite3* db = newPlainFile();
    std::vector<sqlite3_stmt*> inserts;
    for (int e = 0; e < kRowsPerUser; ++e) {
        const auto& info = *kEntities[e];
        QByteArray cols = "\"_pk\"", marks = "?";
        for (int f = 0; f < int(info.fields.size()); ++f) {
            if (!info.isStored(f)) continue;
            cols += ",\"" + info.fieldNames[f].toUtf8() + "\"";
            marks += ",?";
        }
        sqlite3_stmt* st = nullptr;
        benchsupport::requireOk(sqlite3_prepare_v2(db, "INSERT INTO \"" + info.name.toUtf8() + "\" (" + cols + ") VALUES (" + marks + ")", -1, &st, nullptr));
        inserts.push_back(st);
    }
    QElapsedTimer t;
    t.start();
    benchsupport::requireOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    for (int e = 0; e < kRowsPerUser; ++e) {
        sqlite3_stmt* st = inserts[size_t(e)];
        for (const auto& row : g_rows.byEntity[e]) {
            for (int c = 0; c < int(row.size()); ++c) {
                const QVariant& v = row[size_t(c)];
                if (!v.isValid()) sqlite3_bind_null(st, c + 1);
                else if (v.typeId() == QMetaType::LongLong) sqlite3_bind_int64(st, c + 1, v.toLongLong());
                else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, c + 1, v.toDouble());
                else {
                    const QByteArray text = v.toString().toUtf8();
                    sqlite3_bind_text(st, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    benchsupport::requireOk(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    const qint64 ns = t.nsecsElapsed();
    for (auto* st : inserts) sqlite3_finalize(st);
    sqlite3_close(db);
    return ns;
}

// The sub-dictionary each part of a person is filled from, in the order of kEntities.
const char* const kPartKeys[kRowsPerUser] = {nullptr, "authrize_manage_info", "manage_authority", "map_info",
                                             "org_manage_info", "user_create_info", "user_config_info"};

// Binds a value from a server dictionary as a column of that kind keeps it: text as UTF-8 text,
// numbers as numbers, lists and dictionaries as JSON text; nothing as NULL.
void bindFromDictionary(sqlite3_stmt* st, int place, store::Kind kind, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, place);
        return;
    }
    QByteArray text;
    switch (kind) {
    case store::Kind::Text: text = v.toString().toUtf8(); break;
    case store::Kind::List: text = QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact); break;
    case store::Kind::Map: text = QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact); break;
    default:
        if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, place, v.toDouble());
        else if (v.typeId() == QMetaType::QString) sqlite3_bind_double(st, place, v.toString().toDouble());
        else sqlite3_bind_int64(st, place, v.toLongLong());
        return;
    }
    sqlite3_bind_text(st, place, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// One plain round on a new file with the store file's tables and indexes, from the server
// dictionaries: for each person its six part rows, each from its sub-dictionary and pointing back
// at the person (the map's position from its "gps" pair), then the person's row from the record
// with its keys of the parts; prepared inserts in one transaction. Answers the nanoseconds.
qint64 plainFillRound() {
    sqlite3* db = newPlainFile();
    struct Insert {
        sqlite3_stmt* st = nullptr;
        std::vector<int> fields;  // the stored fields, in column order after "_pk"
    };
    std::vector<Insert> inserts;
    for (int e = 0; e < kRowsPerUser; ++e) {
        const auto& info = *kEntities[e];
        Insert in;
        QByteArray cols = "\"_pk\"", marks = "?";
        for (int f = 0; f < int(info.fields.size()); ++f) {
            if (!info.isStored(f)) continue;
            in.fields.push_back(f);
            cols += ",\"" + info.fieldNames[f].toUtf8() + "\"";
            marks += ",?";
        }
        benchsupport::requireOk(sqlite3_prepare_v2(db, "INSERT INTO \"" + info.name.toUtf8() + "\" (" + cols + ") VALUES (" + marks + ")", -1, &in.st, nullptr));
        inserts.push_back(std::move(in));
    }
    const QString lat = QStringLiteral("lat"), lng = QStringLiteral("lng"), gps = QStringLiteral("gps");
    QElapsedTimer t;
    t.start();
    benchsupport::requireOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    qint64 pk = 0;  // each table numbers its rows from 1, as the store's do
    for (const QVariantMap& r : records()) {
        const qint64 person = ++pk;
        qint64 partPk[kRowsPerUser] = {};
        for (int e = 1; e < kRowsPerUser; ++e) {
            const auto& info = *kEntities[e];
            const Insert& in = inserts[size_t(e)];
            const QVariantMap d = r.value(QLatin1String(kPartKeys[e])).toMap();
            const QVariantList pair = d.value(gps).toList();
            partPk[e] = pk;
            sqlite3_bind_int64(in.st, 1, partPk[e]);
            for (size_t c = 0; c < in.fields.size(); ++c) {
                const int f = in.fields[c];
                const QString& name = info.fieldNames[f];
                const store::Kind kind = info.fields[size_t(f)].kind;
                if (kind == store::Kind::ToOne) sqlite3_bind_int64(in.st, int(c) + 2, person);
                else if (!pair.isEmpty() && (name == lat || name == lng))
                    bindFromDictionary(in.st, int(c) + 2, kind, pair.value(name == lat ? 0 : 1));
                else bindFromDictionary(in.st, int(c) + 2, kind, d.value(name));
            }
            benchsupport::requireOk(sqlite3_step(in.st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR);
            sqlite3_reset(in.st);
        }
        const auto& info = *kEntities[0];
        const Insert& in = inserts[0];
        sqlite3_bind_int64(in.st, 1, person);
        int part = 1;
        for (size_t c = 0; c < in.fields.size(); ++c) {
            const int f = in.fields[c];
            if (info.fields[size_t(f)].kind == store::Kind::ToOne) sqlite3_bind_int64(in.st, int(c) + 2, partPk[part++]);
            else bindFromDictionary(in.st, int(c) + 2, info.fields[size_t(f)].kind, r.value(info.fieldNames[f]));
        }
        benchsupport::requireOk(sqlite3_step(in.st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR);
        sqlite3_reset(in.st);
    }
    benchsupport::requireOk(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    const qint64 ns = t.nsecsElapsed();
    for (auto& in : inserts) sqlite3_finalize(in.st);
    sqlite3_close(db);
    return ns;
}

// The cells of the plain fill's file that differ from the rows the store wrote (both sides must
// make the same rows for the ratio to mean anything).
qint64 plainFillDifferences() {
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open(QFile::encodeName(plainPath()).constData(), &db));
    qint64 differ = 0;
    for (int e = 0; e < kRowsPerUser; ++e) {
        const auto& rows = g_rows.byEntity[e];
        sqlite3_stmt* st = nullptr;
        benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT * FROM \"" + kEntities[e]->name.toUtf8() + "\" ORDER BY \"_pk\"", -1, &st, nullptr));
        size_t row = 0;
        for (; sqlite3_step(st) == SQLITE_ROW; ++row) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                QVariant v;
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: v = qint64(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: v = sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); break;
                default: break;
                }
                const bool same = row < rows.size() && size_t(c) < rows[row].size() && rows[row][size_t(c)] == v &&
                                  rows[row][size_t(c)].typeId() == v.typeId();
                if (!same && differ++ < 12)
                    std::fprintf(stderr, "plain fill differs: %s row %zu column %s: %s\n", qPrintable(kEntities[e]->name), row,
                                 sqlite3_column_name(st, c), qPrintable(v.toString()));
            }
        }
        differ += qint64(rows.size() > row ? rows.size() - row : row - rows.size());
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return differ;
}

void BM_StoreCreateFillSave(benchmark::State& state) {
    for (auto _ : state) {
        qint64 saveNs = 0;
        const qint64 allNs = storeRound(&saveNs);
        if (allNs < 0) return state.SkipWithError("the save failed");
        state.SetIterationTime(double(allNs) / 1e9);
        const double saveMs = double(saveNs) / 1e6, allMs = double(allNs) / 1e6;
        if (g_fig.coldFillAndSaveMs == 0) {
            g_fig.coldFillAndSaveMs = allMs;
            g_fig.coldSaveMs = saveMs;
        }
        if (g_fig.fillAndSaveMs == 0 || allMs < g_fig.fillAndSaveMs) {
            g_fig.fillAndSaveMs = allMs;
            g_fig.saveMs = saveMs;
        }
    }
    captureRows();
    state.counters["rows/s"] = benchmark::Counter(double(kUsers) * kRowsPerUser * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// Times a plain round per iteration, keeping the best in `bestMs`.
void timePlainRounds(benchmark::State& state, qint64 (*round)(), double& bestMs) {
    for (auto _ : state) {
        const qint64 ns = round();
        state.SetIterationTime(double(ns) / 1e9);
        const double ms = double(ns) / 1e6;
        if (bestMs == 0 || ms < bestMs) bestMs = ms;
    }
    state.counters["rows/s"] = benchmark::Counter(double(kUsers) * kRowsPerUser * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_PlainPreparedInserts(benchmark::State& state) { timePlainRounds(state, plainRound, g_fig.rawInsertMs); }
void BM_PlainFillAndInserts(benchmark::State& state) { timePlainRounds(state, plainFillRound, g_fig.rawFillMs); }

// Loads every person by uid from a freshly opened store and reads each of its six parts.
void BM_StoreLoadByKey(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        store::ObjectStore::cleanUp();
        CoreDataModelManagerBase::setupStoreForUid("1");
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        qint64 seen = 0;
        {
            QList<CD_User::Ptr> keep;
            keep.reserve(kUsers);
            for (const QVariantMap& r : records()) {
                auto u = CD_UserManager::getUserByUid(r.value("uid").toString());
                seen += u->authrizeManagInfo() && u->manageAuthority() && u->mapInfo() && u->orgManageInfo() &&
                        u->userCreateInfo() && u->userConfigInfo();
                keep.append(std::move(u));
            }
        }
        g_fig.loadMs = t.nsecsElapsed() / 1e6;
        if (seen != kUsers) state.SkipWithError("missing rows");
    }
    state.counters["rows/s"] = benchmark::Counter(double(kUsers) * kRowsPerUser * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

void BM_PlainPreparedLoadByKey(benchmark::State& state) {
    store::ObjectStore::cleanUp();
    const QString path = store::ObjectStore::storeDirectory() + "/PN_CoreData_1.sqlite";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        benchsupport::requireOk(sqlite3_open(QFile::encodeName(path).constData(), &db));
        QElapsedTimer t;
        t.start();
        sqlite3_stmt* byUid = nullptr;
        benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT * FROM \"CD_User\" WHERE \"uid\" = ?", -1, &byUid, nullptr));
        std::vector<sqlite3_stmt*> parts;
        const char* refs[] = {"authrizeManagInfo", "manageAuthority", "mapInfo", "orgManageInfo", "userCreateInfo", "userConfigInfo"};
        for (int e = 1; e < kRowsPerUser; ++e) {
            sqlite3_stmt* st = nullptr;
            benchsupport::requireOk(sqlite3_prepare_v2(db, "SELECT * FROM \"" + kEntities[e]->name.toUtf8() + "\" WHERE \"_pk\" = ?", -1, &st, nullptr));
            parts.push_back(st);
        }
        const int userCols = sqlite3_column_count(byUid);
        int refCol[6] = {};
        for (int c = 0; c < userCols; ++c)
            for (int p = 0; p < 6; ++p)
                if (qstrcmp(sqlite3_column_name(byUid, c), refs[p]) == 0) refCol[p] = c;
        qint64 seen = 0;
        std::vector<std::vector<QVariant>> kept;
        kept.reserve(size_t(kUsers) * kRowsPerUser);
        auto readRow = [&](sqlite3_stmt* st) {
            std::vector<QVariant> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c))); break;
                default: row.emplace_back(); break;
                }
            }
            kept.push_back(std::move(row));
        };
        for (const QVariantMap& r : records()) {
            const QByteArray uid = r.value("uid").toString().toUtf8();
            sqlite3_bind_text(byUid, 1, uid.constData(), int(uid.size()), SQLITE_STATIC);
            if (sqlite3_step(byUid) != SQLITE_ROW) break;
            readRow(byUid);
            qint64 keys[6];
            for (int p = 0; p < 6; ++p) keys[p] = sqlite3_column_int64(byUid, refCol[p]);
            sqlite3_reset(byUid);
            int found = 0;
            for (int p = 0; p < 6; ++p) {
                sqlite3_bind_int64(parts[size_t(p)], 1, keys[p]);
                if (sqlite3_step(parts[size_t(p)]) == SQLITE_ROW) {
                    readRow(parts[size_t(p)]);
                    ++found;
                }
                sqlite3_reset(parts[size_t(p)]);
            }
            seen += found == 6;
        }
        g_fig.rawLoadMs = t.nsecsElapsed() / 1e6;
        sqlite3_finalize(byUid);
        for (auto* st : parts) sqlite3_finalize(st);
        sqlite3_close(db);
        if (seen != kUsers) state.SkipWithError("missing rows");
    }
    state.counters["rows/s"] = benchmark::Counter(double(kUsers) * kRowsPerUser * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_StoreCreateFillSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPreparedInserts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFillAndInserts)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreLoadByKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPreparedLoadByKey)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    records();
    benchsupport::runBenchmarks(argc, argv);
    store::ObjectStore::cleanUp();
    const double rows = double(kUsers) * kRowsPerUser;
    std::printf("\n%d persons, %.0f rows (person + six parts)\n", kUsers, rows);
    std::printf("first run (cold heap): create+fill+save %.1f ms (save %.1f ms), %.2fx plain fill and inserts\n",
                g_fig.coldFillAndSaveMs, g_fig.coldSaveMs, g_fig.coldFillAndSaveMs / g_fig.rawFillMs);
    std::printf("best of three runs:\n");
    std::printf("store create+fill+save: %8.1f ms  %10.0f rows/s\n", g_fig.fillAndSaveMs, rows / g_fig.fillAndSaveMs * 1e3);
    std::printf("  of which the save:    %8.1f ms  %10.0f rows/s\n", g_fig.saveMs, rows / g_fig.saveMs * 1e3);
    std::printf("plain prepared inserts: %8.1f ms  %10.0f rows/s\n", g_fig.rawInsertMs, rows / g_fig.rawInsertMs * 1e3);
    std::printf("ratio save / plain:              %.2fx\n", g_fig.saveMs / g_fig.rawInsertMs);
    std::printf("plain fill and inserts: %8.1f ms  %10.0f rows/s\n", g_fig.rawFillMs, rows / g_fig.rawFillMs * 1e3);
    std::printf("ratio create+fill+save / plain fill and inserts:  %.2fx\n", g_fig.fillAndSaveMs / g_fig.rawFillMs);
    std::printf("store load by key:      %8.1f ms  %10.0f rows/s\n", g_fig.loadMs, rows / g_fig.loadMs * 1e3);
    std::printf("plain prepared loads:   %8.1f ms  %10.0f rows/s\n", g_fig.rawLoadMs, rows / g_fig.rawLoadMs * 1e3);
    std::printf("ratio load / plain:              %.2fx\n", g_fig.loadMs / g_fig.rawLoadMs);
    // The goal's figures: the two sides in turns, so that a busy moment falls on both alike.
    if (g_schema.empty()) {
        qint64 unused = 0;
        if (storeRound(&unused) < 0) return 1;
        captureRows();
    }
    // The three in turns: the store, plain inserts of its rows, plain rows from the dictionaries.
    qint64 made = -1, bestSaveNs = -1, plain = -1, plainFill = -1;
    for (int i = 0; i < kGoalRounds; ++i) {
        qint64 saveNs = 0;
        const qint64 ns = storeRound(&saveNs);
        if (ns < 0) {
            std::printf("a store save failed\n");
            return 1;
        }
        keepBest(made, ns);
        keepBest(bestSaveNs, saveNs);
        keepBest(plain, plainRound());
        keepBest(plainFill, plainFillRound());
    }
    const qint64 differ = plainFillDifferences();
    store::ObjectStore::cleanUp();
    if (differ != 0) {
        std::printf("the plain fill made other rows than the store (%lld values differ)\n", static_cast<long long>(differ));
        return 1;
    }
    std::printf("in turns, best of %d: create+fill+save %.1f ms / plain fill and inserts %.1f ms: %.2fx; "
                "save alone %.1f ms / plain inserts %.1f ms: %.2fx; the first save of the process %.2fx "
                "(goal 2x each; against plain inserts of ready rows: create+fill+save %.2fx, first save %.2fx), load %s\n",
                kGoalRounds, double(made) / 1e6, double(plainFill) / 1e6, double(made) / double(plainFill),
                double(bestSaveNs) / 1e6, double(plain) / 1e6, double(bestSaveNs) / double(plain),
                g_fig.coldFillAndSaveMs * 1e6 / double(plainFill), double(made) / double(plain),
                g_fig.coldFillAndSaveMs * 1e6 / double(plain), qPrintable(machineLoad()));
    return 0;
}
