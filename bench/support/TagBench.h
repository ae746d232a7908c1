#pragma once
// What the tag benches share: a server entry of a tag list, the hobby table filled beforehand,
// the bare SQLite statements of the baselines, and the program's start (a temporary home and a
// signed-in user).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantMap>

#include <functional>
#include <initializer_list>
#include <sqlite3.h>
#include <variant>

#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "BenchProgram.h"

namespace tagbench {

// Tag n's entry `id` of `owner`, as the server sends it.
inline QVariantMap serverEntry(const QString& id, const QString& owner, int n, const QString& evaluate) {
    return {{"_id", id},
            {"hobby_id", QStringLiteral("t%1").arg(n)},
            {"uid", owner},
            {"self_assessment", evaluate},
            {"create_time", 1'700'000'000'000.0 + n},
            {"modefy_time", 1'700'000'000'000.0 + n},
            {"eulogize_count", n % 9},
            {"trample_count", n % 3},
            {"comments_count", n % 5},
            {"is_forbid_comment", 0},
            {"hobby_info", QVariantMap{{"hobby_name", QStringLiteral("爱好%1").arg(n)}}}};
}

// A row stored before the bench: tag n's entry `id` of `owner`.
struct StoredRow {
    QString owner, id;
    int n;
};

// Fills the hobby table in one transaction.
inline bool fillHobbyTable(const QList<StoredRow>& rows) {
    const auto c = DBDataAccess_New::shareInstance()->database();
    if (!c || !c->beginTransaction()) return false;
    const QString insert = QStringLiteral(
        "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, "
        "ReviewCount, OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)");
    for (const StoredRow& r : rows) {
        if (!c->executeUpdate(insert, {QStringLiteral("t%1").arg(r.n), QStringLiteral(""), 1.0, 1.0,
                                       QStringLiteral("爱好%1").arg(r.n), 0, 0, 0, r.id, r.owner, 1}))
            return false;
    }
    return c->commit();
}

// The baseline: a plain connection to the same file and statements prepared once, the values
// already at hand as bytes.
struct BareTags {
    // One entry row, as the tag logic would store it.
    struct Row {
        QByteArray tagId, evaluate, name, id, uid;
        double time;
        int good, bad, reviews;
    };
    // Tag n's entry `id` of `owner`, as serverEntry() sends it.
    static Row rowOf(const QString& id, const QString& owner, int n, const QString& evaluate) {
        return {QStringLiteral("t%1").arg(n).toUtf8(), evaluate.toUtf8(), QStringLiteral("爱好%1").arg(n).toUtf8(),
                id.toUtf8(), owner.toUtf8(), 1'700'000'000.0 + n, n % 9, n % 3, n % 5};
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;

    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return prepare("INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, "
                       "BeBad, ReviewCount, OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)",
                       ins);
    }
    bool prepare(const char* sql, sqlite3_stmt*& stmt) {
        return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    }
    static void text(sqlite3_stmt* s, int i, const QByteArray& b) {
        sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    // Binds the values to places 1, 2, ... in turn.
    using Value = std::variant<QByteArray, double, int>;
    static void bind(sqlite3_stmt* s, std::initializer_list<Value> values) {
        int i = 0;
        for (const Value& v : values) {
            ++i;
            if (const auto* b = std::get_if<QByteArray>(&v)) text(s, i, *b);
            else if (const auto* d = std::get_if<double>(&v)) sqlite3_bind_double(s, i, *d);
            else sqlite3_bind_int(s, i, std::get<int>(v));
        }
    }
    static bool step(sqlite3_stmt* s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    bool insert(const Row& r) {
        bind(ins, {r.tagId, r.evaluate, r.time, r.time, r.name, r.good, r.bad, r.reviews, r.id, r.uid, 1});
        return step(ins);
    }
    // `work` in one transaction, committed when it succeeds.
    bool transaction(const std::function<bool()>& work) {
        const bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK && work();
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
};

// Runs the program's benchmarks with `me` signed in, in a temporary home; with `store` the
// user's object store is set up too.
inline int run(int argc, char** argv, const QString& me, bool store) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(me);
    if (store && !home.openStore()) return 1;
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}

}  // namespace tagbench
