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
#include <QtCore/QThread>

#include <atomic>
#include <cstdio>

#include "support/BestInTurns.h"
#include "support/TagBench.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "foundation/UserDefaults.h"
#include "foundation/TagKind.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
constexpr int kOwners = 200;
constexpr int kPerOwner = 100;
constexpr int kReply = 1000;
constexpr int kKept = 50;
constexpr int kNames = 50000;

QString owner(int n) { return QStringLiteral("u%1").arg(n); }
QString entryId(int o, int n) { return QStringLiteral("e-%1-%2").arg(o).arg(n); }
QString evaluation(int n) { return QStringLiteral("自我评价%1").arg(n); }

// The owner's reply: 50 of his 100 stored entries, then 950 new ones.
QVariantList replyOf(int o) {
    QVariantList list;
    for (int n = 0; n < kKept; ++n) list << tagbench::serverEntry(entryId(o, n), owner(o), n, evaluation(n));
    for (int n = kPerOwner; n < kPerOwner + kReply - kKept; ++n)
        list << tagbench::serverEntry(entryId(o, n), owner(o), n, evaluation(n));
    return list;
}

bool fillTable() {
    QList<tagbench::StoredRow> rows;
    for (int o = 0; o < kOwners; ++o)
        for (int n = 0; n < kPerOwner; ++n) rows << tagbench::StoredRow{owner(o), entryId(o, n), n};
    return tagbench::fillHobbyTable(rows);
}

using Row = tagbench::BareTags::Row;

struct Bare : tagbench::BareTags {
    sqlite3_stmt *del = nullptr, *upd = nullptr;
    bool open(const QString& path) {
        return BareTags::open(path) && prepare("DELETE FROM HobbyTagInformation WHERE OwnerTagId = ?", del) &&
               prepare("UPDATE HobbyTagInformation SET TagId = ?, MyEvaluate = ?, CreateTime = ?, ModifyTime = ?, "
                       "BeGood = ?, BeBad = ?, ReviewCount = ?, uid = ?, IsReviewAble = ? WHERE OwnerTagId = ?",
                       upd);
    }
    // The same changes as the merge of owner o, values prepared beforehand.
    bool merge(const QList<QByteArray>& deletes, const QList<Row>& updates, const QList<Row>& inserts) {
        return transaction([&] {
            bool ok = true;
            for (const QByteArray& id : deletes) {
                text(del, 1, id);
                ok = ok && step(del);
            }
            for (const Row& r : updates) {
                bind(upd, {r.tagId, r.evaluate, r.time, r.time, r.good, r.bad, r.reviews, r.uid, 1, r.id});
                ok = ok && step(upd);
            }
            for (const Row& r : inserts) ok = ok && insert(r);
            return ok;
        });
    }
};

Row rowOf(int o, int n) { return tagbench::BareTags::rowOf(entryId(o, n), owner(o), n, evaluation(n)); }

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
    platform::UserDefaults::standard().setObject(QVariant(names), TagKind::of(TagType::Hobby).sysRecommendTagsKey());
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
                TagKind::of(TagType::Hobby).sysRecommendTagsKey()).value_or(QVariantList());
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

int main(int argc, char** argv) { return tagbench::run(argc, argv, kBenchMe, false); }
