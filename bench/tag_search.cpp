// Storing the answer of a search by tags, best of turns: 30 people with 50 hobby entries each
// (1,500 rows) into a hobby table of 20,000 rows, each person's earlier rows replaced, and the
// asker's marks set to the names searched (all cleared, then 3 names marked), through the tag
// logic (the answer's dictionaries parsed, the people saved in one save of the object store, the
// entries in one transaction, the marks in another) against bare prepared statements of the
// same rows in one transaction: 30 person rows into a plain table, 30 owner deletes, 1,500
// inserts, the clearing and the 3 marks, the values already at hand. Each round stores fresh
// people. Prints the ratio; the aim is within 2x.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

#include "../bench/BestInTurns.h"
#include "MainViews/Tag/Logic/TagManagerHandler.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/DBConnection.h"
#include "Storage/DBDataAccess_New.h"
#include "Storage/HobbyAndInterestManagerBase.h"
#include "Storage/StorageSession.h"
#include "Tools/GetData/GetData.h"

namespace {

const QString kSearchMe = QStringLiteral("10001");
constexpr int kStoredOwners = 400;
constexpr int kPeople = 30;
constexpr int kTagsEach = 50;
const QStringList kSearched{QStringLiteral("爱好1"), QStringLiteral("爱好2"), QStringLiteral("爱好3")};

QString searchOwner(int n) { return QStringLiteral("p%1").arg(n); }
QString searchEntry(int o, int n) { return QStringLiteral("s-%1-%2").arg(o).arg(n); }

QVariantMap searchEntryOf(int o, int n) {
    return {{"_id", searchEntry(o, n)},
            {"hobby_id", QStringLiteral("t%1").arg(n)},
            {"uid", searchOwner(o)},
            {"self_assessment", QString()},
            {"create_time", 1'700'000'000'000.0 + n},
            {"modefy_time", 1'700'000'000'000.0 + n},
            {"eulogize_count", n % 9},
            {"trample_count", n % 3},
            {"comments_count", n % 5},
            {"is_forbid_comment", 0},
            {"hobby_info", QVariantMap{{"hobby_name", QStringLiteral("爱好%1").arg(n)}}}};
}

// The answer naming people first..first+29.
QVariantMap answerOf(int first) {
    QVariantList people;
    for (int o = first; o < first + kPeople; ++o) {
        QVariantList entries;
        for (int n = 0; n < kTagsEach; ++n) entries << searchEntryOf(o, n);
        people << QVariantMap{{"uid", searchOwner(o)},
                              {"nickname", QStringLiteral("用户%1").arg(o)},
                              {"map_info", QVariantMap{{"gps", QVariantList{31.2 + o * 1e-4, 121.4}}, {"cid", "310100"}}},
                              {"user_hobby_relation", entries}};
    }
    return {{"uid", kSearchMe}, {"nickname", QStringLiteral("我")}, {"random_hobby_user_list", people}};
}

bool fillSearchTable() {
    const auto c = DBDataAccess_New::shareInstance()->database();
    if (!c || !c->beginTransaction()) return false;
    const QString insert = QStringLiteral(
        "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, BeGood, BeBad, "
        "ReviewCount, OwnerTagId, uid, IsReviewAble) values (?,?,?,?,?,?,?,?,?,?,?)");
    for (int o = 0; o < kStoredOwners; ++o)
        for (int n = 0; n < kTagsEach; ++n)
            if (!c->executeUpdate(insert, {QStringLiteral("t%1").arg(n), QStringLiteral(""), 1.0, 1.0,
                                           QStringLiteral("爱好%1").arg(n), 0, 0, 0, searchEntry(o, n), searchOwner(o), 1}))
                return false;
    for (int n = 0; n < 5; ++n)
        if (!c->executeUpdate(insert, {QStringLiteral("t%1").arg(n), QStringLiteral(""), 1.0, 1.0,
                                       QStringLiteral("爱好%1").arg(n), 0, 0, 0, QStringLiteral("mine%1").arg(n), kSearchMe, 1}))
            return false;
    return c->commit();
}

qint64 searchTimed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

struct BareSearch {
    struct Row {
        QByteArray tagId, name, id, uid;
        double time;
        int good, bad, reviews;
    };
    struct Person {
        QByteArray uid, nickname;
        double lat, lng;
    };
    sqlite3* db = nullptr;
    sqlite3_stmt *person = nullptr, *delOwner = nullptr, *ins = nullptr, *clear = nullptr, *mark = nullptr;

    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS bare_people(uid TEXT PRIMARY KEY, nickname TEXT, lat REAL, lng REAL)",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO bare_people VALUES(?,?,?,?)", -1, &person, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "DELETE FROM HobbyTagInformation WHERE uid = ?", -1, &delOwner, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, "
                                  "TagName, BeGood, BeBad, ReviewCount, OwnerTagId, uid, IsReviewAble) values "
                                  "(?,?,?,?,?,?,?,?,?,?,?)",
                                  -1, &ins, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "UPDATE HobbyTagInformation SET IsSearched = 0", -1, &clear, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db, "UPDATE HobbyTagInformation SET IsSearched = 1 WHERE TagName = ? AND uid = ?", -1,
                                  &mark, nullptr) == SQLITE_OK;
    }
    static void text(sqlite3_stmt* s, int i, const QByteArray& b) {
        sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    static bool step(sqlite3_stmt* s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }
    bool store(const QList<Person>& people, const QList<Row>& rows, const QList<QByteArray>& names, const QByteArray& me) {
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const Person& p : people) {
            text(person, 1, p.uid);
            text(person, 2, p.nickname);
            sqlite3_bind_double(person, 3, p.lat);
            sqlite3_bind_double(person, 4, p.lng);
            ok = ok && step(person);
            text(delOwner, 1, p.uid);
            ok = ok && step(delOwner);
        }
        for (const Row& r : rows) {
            text(ins, 1, r.tagId);
            text(ins, 2, QByteArray());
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
        ok = ok && step(clear);
        for (const QByteArray& n : names) {
            text(mark, 1, n);
            text(mark, 2, me);
            ok = ok && step(mark);
        }
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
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
        return searchTimed([&] {
            HobbyAndIntrestBaseLogic::UserListResult result;
            logic.storeFoundUsers(1, answer, QString(), true, result);
            return result.opt_users.size() == kPeople && HobbyTagManager::shareInstance().markSearched(kSearched, true);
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
                rows << BareSearch::Row{QStringLiteral("t%1").arg(n).toUtf8(), QStringLiteral("爱好%1").arg(n).toUtf8(),
                                        searchEntry(o, n).toUtf8(), searchOwner(o).toUtf8(), 1'700'000'000.0 + n,
                                        n % 9, n % 3, n % 5};
        }
        QList<QByteArray> names;
        for (const QString& n : kSearched) names << n.toUtf8();
        return searchTimed([&] { return bare.store(people, rows, names, kSearchMe.toUtf8()); });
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("PELLION_HOME", home.path().toLocal8Bit());
    StorageSession::setMyUidProvider([] { return kSearchMe; });
    GetData::data().setMyUid(kSearchMe);
    if (!CoreDataModelManagerBase::setupStoreForUid(kSearchMe)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
