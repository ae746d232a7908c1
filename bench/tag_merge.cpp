// The tag logic's two hot paths against bare baselines, best of turns:
//   - merging a 1,000-entry tag list of one owner into a hobby table of 20,000 rows (200 owners
//     of 100 entries): the logic's merge (read the owner's rows, parse the entries, delete the
//     50 the list lacks, update the 50 it keeps, insert 950 new, in one transaction) against
//     bare prepared statements of the same 50 deletes, 50 updates and 950 inserts in one
//     transaction, the entries already at hand as values. Each round merges a fresh owner.
//   - the typed-ahead filter of 50,000 stored certified names (filterTagsByKey: read from the
//     user defaults on the pool, kept by case-ignoring containment) against a bare scan of the
//     same names, folded once, kept by containment of the folded key.
// Prints the ratios; the aims are within 2x and within 1.5x.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>
#include <cstdio>
#include <sqlite3.h>

#include "../bench/BestInTurns.h"
#include "MainViews/Tag/Logic/TagManagerHandler.h"
#include "Storage/DBConnection.h"
#include "Storage/DBDataAccess_New.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"
#include "foundation/UserDefaults.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
constexpr int kOwners = 200;
constexpr int kPerOwner = 100;
constexpr int kReply = 1000;
constexpr int kKept = 50;
constexpr int kNames = 50000;

QString owner(int n) { return QStringLiteral("u%1").arg(n); }
QString entryId(int o, int n) { return QStringLiteral("e-%1-%2").arg(o).arg(n); }

QVariantMap serverEntry(int o, int n) {
    return {{"_id", entryId(o, n)},
            {"hobby_id", QStringLiteral("t%1").arg(n)},
            {"uid", owner(o)},
            {"self_assessment", QStringLiteral("自我评价%1").arg(n)},
            {"create_time", 1'700'000'000'000.0 + n},
            {"modefy_time", 1'700'000'000'000.0 + n},
            {"eulogize_count", n % 9},
            {"trample_count", n % 3},
            {"comments_count", n % 5},
            {"is_forbid_comment", 0},
            {"hobby_info", QVariantMap{{"hobby_name", QStringLiteral("爱好%1").arg(n)}}}};
}

// The owner's reply: 50 of his 100 stored entries, then 950 new ones.
QVariantList replyOf(int o) {
    QVariantList list;
    for (int n = 0; n < kKept; ++n) list << serverEntry(o, n);
    for (int n = kPerOwner; n < kPerOwner + kReply - kKept; ++n) list << serverEntry(o, n);
    return list;
}

bool fillTable() {
    const auto c = DBDataAccess_New::shareInstance()->database();
    if (!c || !c->beginTransaction()) return false;
    const QString insert = QStringLiteral(
        "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, "
        "ReviewCount, OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)");
    for (int o = 0; o < kOwners; ++o) {
        for (int n = 0; n < kPerOwner; ++n) {
            if (!c->executeUpdate(insert, {QStringLiteral("t%1").arg(n), QStringLiteral(""), 1.0, 1.0,
                                           QStringLiteral("爱好%1").arg(n), 0, 0, 0, entryId(o, n), owner(o), 1}))
                return false;
        }
    }
    return c->commit();
}

qint64 timed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt *del = nullptr, *upd = nullptr, *ins = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return sqlite3_prepare_v2(db, "DELETE FROM HobbyTagInformation WHERE OwnerTagId = ?", -1, &del, nullptr) ==
                   SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "UPDATE HobbyTagInformation SET TagId = ?, MyEvaluate = ?, CreateTime = ?, "
                                  "ModifyTime = ?, BeGood = ?, BeBad = ?, ReviewCount = ?, uid = ?, IsReviewAble = ? "
                                  "WHERE OwnerTagId = ?",
                                  -1, &upd, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, "
                                  "TagName, BeGood, BeBad, ReviewCount, OwnerTagId, uid, IsReviewAble) values "
                                  "(?,?,?,?,?,?,?,?,?,?,?)",
                                  -1, &ins, nullptr) == SQLITE_OK;
    }
    static void text(sqlite3_stmt* s, int i, const QByteArray& b) {
        sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    static bool step(sqlite3_stmt* s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    // The same changes as the merge of owner o, values prepared beforehand.
    struct Row {
        QByteArray tagId, evaluate, name, id, uid;
        double time;
        int good, bad, reviews;
    };
    bool merge(const QList<QByteArray>& deletes, const QList<Row>& updates, const QList<Row>& inserts) {
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QByteArray& id : deletes) {
            text(del, 1, id);
            ok = ok && step(del);
        }
        for (const Row& r : updates) {
            text(upd, 1, r.tagId);
            text(upd, 2, r.evaluate);
            sqlite3_bind_double(upd, 3, r.time);
            sqlite3_bind_double(upd, 4, r.time);
            sqlite3_bind_int(upd, 5, r.good);
            sqlite3_bind_int(upd, 6, r.bad);
            sqlite3_bind_int(upd, 7, r.reviews);
            text(upd, 8, r.uid);
            sqlite3_bind_int(upd, 9, 1);
            text(upd, 10, r.id);
            ok = ok && step(upd);
        }
        for (const Row& r : inserts) {
            text(ins, 1, r.tagId);
            text(ins, 2, r.evaluate);
            sqlite3_bind_double(ins, 3, r.time);
            sqlite3_bind_double(ins, 4, r.time);
            text(ins, 5, r.name);
            sqlite3_bind_int(ins, 6, r.good);
            sqlite3_bind_int(ins, 7, r.bad);
            sqlite3_bind_int(ins, 8, r.reviews);
            text(ins, 9, r.id);
            text(ins, 10, r.uid);
            sqlite3_bind_int(ins, 11, 1);
            ok = ok && step(ins);
        }
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
};

Bare::Row rowOf(int o, int n) {
    return {QStringLiteral("t%1").arg(n).toUtf8(), QStringLiteral("自我评价%1").arg(n).toUtf8(),
            QStringLiteral("爱好%1").arg(n).toUtf8(), entryId(o, n).toUtf8(), owner(o).toUtf8(), 1'700'000'000.0 + n,
            n % 9, n % 3, n % 5};
}

void BM_TagMerge(benchmark::State& state) {
    if (!fillTable()) return state.SkipWithError("the table could not be filled");
    Bare bare;
    if (!bare.open(DBDataAccess_New::shareInstance()->destDataBaseFilePath()))
        return state.SkipWithError("the bare connection did not open");
    HobbyTagLogic& logic = TagManagerHandler::shared().hobbyLogic();
    int next = 0;
    const auto viaLogic = [&] {
        const int o = next++;
        const QVariantList reply = replyOf(o);
        return timed([&] {
            logic.savaTagListToDB(owner(o), reply);
            return true;
        });
    };
    const auto viaBare = [&] {
        const int o = next++;
        QList<QByteArray> deletes;
        QList<Bare::Row> updates, inserts;
        for (int n = kKept; n < kPerOwner; ++n) deletes << entryId(o, n).toUtf8();
        for (int n = 0; n < kKept; ++n) updates << rowOf(o, n);
        for (int n = kPerOwner; n < kPerOwner + kReply - kKept; ++n) inserts << rowOf(o, n);
        return timed([&] { return bare.merge(deletes, updates, inserts); });
    };
    for (auto _ : state) {
        const auto [merged, plain] = bestInTurns(5, viaLogic, viaBare);
        if (merged < 0) return state.SkipWithError("a merge failed");
        state.counters["ratio"] = double(merged) / double(plain);
        std::printf("merge of %d entries into %d rows: logic %.1f ms vs bare statements %.1f ms: %.2fx (aim 2x)\n",
                    kReply, kOwners * kPerOwner, merged / 1e6, plain / 1e6, double(merged) / double(plain));
    }
}
BENCHMARK(BM_TagMerge)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TagFilter(benchmark::State& state) {
    QStringList names;
    for (int n = 0; n < kNames; ++n) names << QStringLiteral("Tag名称%1-%2").arg(n).arg(n % 97 ? "abc" : "XaBq");
    platform::UserDefaults::standard().setObject(QVariant(names), TagKind::of(1)->sysRecommendTagsKey());
    HobbyTagLogic& logic = TagManagerHandler::shared().hobbyLogic();
    const QString key = QStringLiteral("aBq");
    qsizetype logicKept = 0, bareKept = 0;
    const auto viaLogic = [&] {
        return timed([&] {
            std::atomic<bool> done{false};
            logic.filterTagsByKey(key, [&](const std::optional<QStringList>& kept) {
                logicKept = kept ? kept->size() : -1;
                done = true;
            });
            while (!done) QThread::yieldCurrentThread();
            return true;
        });
    };
    const auto viaBare = [&] {
        return timed([&] {
            const QVariantList stored = platform::UserDefaults::standard().arrayForKey(
                TagKind::of(1)->sysRecommendTagsKey()).value_or(QVariantList());
            const QString folded = key.toCaseFolded();
            QStringList kept;
            for (const QVariant& v : stored) {
                const QString name = v.toString();
                if (name.toCaseFolded().contains(folded)) kept << name;
            }
            bareKept = kept.size();
            return true;
        });
    };
    for (auto _ : state) {
        const auto [filtered, plain] = bestInTurns(5, viaLogic, viaBare);
        if (logicKept != bareKept) return state.SkipWithError("the two scans kept different names");
        state.counters["ratio"] = double(filtered) / double(plain);
        std::printf("filter of %d names (%lld kept): logic %.2f ms vs bare folded scan %.2f ms: %.2fx (aim 1.5x)\n",
                    kNames, qlonglong(logicKept), filtered / 1e6, plain / 1e6, double(filtered) / double(plain));
    }
}
BENCHMARK(BM_TagFilter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return kBenchMe; });
    GetData::data().setMyUid(kBenchMe);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
