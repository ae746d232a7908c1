// Storing the answer of a search by tags, best of turns: 30 people with 50 hobby entries each
// (1,500 rows) into a hobby table of 20,000 rows, each person's earlier rows replaced, and the
// asker's marks set to the names searched (all cleared, then 3 names marked), through the tag
// logic (the answer's dictionaries parsed, the people saved in one save of the object store, the
// entries in one transaction, the marks in another) against bare prepared statements of the
// same rows in one transaction: 30 person rows into a plain table, 30 owner deletes, 1,500
// inserts, the clearing and the 3 marks, the values already at hand. Each round stores fresh
// people. Prints the ratio; the aim is within 2x.
#include <cstdio>

#include "support/BestInTurns.h"
#include "support/TagBench.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "foundation/TagKind.h"

namespace {

const QString kSearchMe = QStringLiteral("10001");
constexpr int kStoredOwners = 400;
constexpr int kPeople = 30;
constexpr int kTagsEach = 50;
const QStringList kSearched{QStringLiteral("爱好1"), QStringLiteral("爱好2"), QStringLiteral("爱好3")};

QString searchOwner(int n) { return QStringLiteral("p%1").arg(n); }
QString searchEntry(int o, int n) { return QStringLiteral("s-%1-%2").arg(o).arg(n); }

// The answer naming people first..first+29.
QVariantMap answerOf(int first) {
    QVariantList people;
    for (int o = first; o < first + kPeople; ++o) {
        QVariantList entries;
        for (int n = 0; n < kTagsEach; ++n) entries << tagbench::serverEntry(searchEntry(o, n), searchOwner(o), n, QString());
        people << QVariantMap{{"uid", searchOwner(o)},
                              {"nickname", QStringLiteral("用户%1").arg(o)},
                              {"map_info", QVariantMap{{"gps", QVariantList{31.2 + o * 1e-4, 121.4}}, {"cid", "310100"}}},
                              {"user_hobby_relation", entries}};
    }
    return {{"uid", kSearchMe}, {"nickname", QStringLiteral("我")}, {"random_hobby_user_list", people}};
}

bool fillSearchTable() {
    QList<tagbench::StoredRow> rows;
    for (int o = 0; o < kStoredOwners; ++o)
        for (int n = 0; n < kTagsEach; ++n) rows << tagbench::StoredRow{searchOwner(o), searchEntry(o, n), n};
    for (int n = 0; n < 5; ++n) rows << tagbench::StoredRow{kSearchMe, QStringLiteral("mine%1").arg(n), n};
    return tagbench::fillHobbyTable(rows);
}

struct BareSearch : tagbench::BareTags {
    struct Person {
        QByteArray uid, nickname;
        double lat, lng;
    };
    sqlite3_stmt *person = nullptr, *delOwner = nullptr, *clear = nullptr, *mark = nullptr;

    bool open(const QString& path) {
        return BareTags::open(path) &&
               sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS bare_people(uid TEXT PRIMARY KEY, nickname TEXT, lat REAL, lng REAL)",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               prepare("INSERT OR REPLACE INTO bare_people VALUES(?,?,?,?)", person) &&
               prepare("DELETE FROM HobbyTagInformation WHERE uid = ?", delOwner) &&
               prepare("UPDATE HobbyTagInformation SET IsSearched = 0", clear) &&
               prepare("UPDATE HobbyTagInformation SET IsSearched = 1 WHERE TagName = ? AND uid = ?", mark);
    }
    bool store(const QList<Person>& people, const QList<Row>& rows, const QList<QByteArray>& names, const QByteArray& me) {
        return transaction([&] {
            bool ok = true;
            for (const Person& p : people) {
                text(person, 1, p.uid);
                text(person, 2, p.nickname);
                sqlite3_bind_double(person, 3, p.lat);
                sqlite3_bind_double(person, 4, p.lng);
                ok = ok && step(person);
                text(delOwner, 1, p.uid);
                ok = ok && step(delOwner);
            }
            for (const Row& r : rows) ok = ok && insert(r);
            ok = ok && step(clear);
            for (const QByteArray& n : names) {
                text(mark, 1, n);
                text(mark, 2, me);
                ok = ok && step(mark);
            }
            return ok;
        });
    }
};

void BM_TagSearchStore(benchmark::State& state) {
    if (!fillSearchTable()) return state.SkipWithError("the table could not be filled");
    BareSearch bare;
    if (!bare.open(DBDataAccess_New::shareInstance()->destDataBaseFilePath()))
        return state.SkipWithError("the bare connection did not open");
    HobbyTagLogic& logic = TagManagerHandler::shared().hobbyLogic();
    int next = 0;
    const auto viaLogic = [&] {
        const int first = next;
        next += kPeople;
        const QVariantMap answer = answerOf(first);
        return timed([&] {
            HobbyAndIntrestBaseLogic::UserListResult result;
            logic.storeFoundUsers(tagTypeValue(TagType::Hobby), answer, QString(), true, result);
            return result.opt_users.size() == kPeople && HobbyTagManager::shareInstance().markSearched(kSearched, true, {}, HobbyTagManager::shareInstance().beginSearch());
        });
    };
    const auto viaBare = [&] {
        const int first = next;
        next += kPeople;
        QList<BareSearch::Person> people;
        QList<BareSearch::Row> rows;
        for (int o = first; o < first + kPeople; ++o) {
            people << BareSearch::Person{searchOwner(o).toUtf8(), QStringLiteral("用户%1").arg(o).toUtf8(), 31.2 + o * 1e-4, 121.4};
            for (int n = 0; n < kTagsEach; ++n)
                rows << BareSearch::rowOf(searchEntry(o, n), searchOwner(o), n, QString());
        }
        QList<QByteArray> names;
        for (const QString& n : kSearched) names << n.toUtf8();
        return timed([&] { return bare.store(people, rows, names, kSearchMe.toUtf8()); });
    };
    for (auto _ : state) {
        const auto [logicNs, bareNs] = bestInTurns(5, viaLogic, viaBare);
        if (logicNs < 0) return state.SkipWithError("a store failed");
        state.counters["ratio"] = double(logicNs) / double(bareNs);
        std::printf("search answer of %d people x %d tags and the marks: logic %.1f ms vs bare statements %.1f ms: "
                    "%.2fx (aim 2x)\n",
                    kPeople, kTagsEach, logicNs / 1e6, bareNs / 1e6, double(logicNs) / double(bareNs));
    }
}
BENCHMARK(BM_TagSearchStore)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tagbench::run(argc, argv, kSearchMe, true); }
