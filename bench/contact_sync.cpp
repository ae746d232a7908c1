// The contact download as the app takes it: a store holding the last download has the nine
// tables of the contacts emptied and is rebuilt from the new reply (5,000 organisation members,
// 200 quns of 25, 100 friends), against plain SQLite doing the same work on a file holding the
// same rows: the deletes of the nine tables and of the people's part rows, and the inserts of
// the same rows (the store file's tables and indexes, one person with its parts per uid, one
// member row per entry, prepared statements in one transaction with the store's journal
// settings). The goal (within 2x of plain SQLite) is
// read from the two sides taken in turns, best of each, and both files are checked to hold the
// same rows afterwards. Beside it, the rebuild alone into an empty file and the object store's
// bare create-and-save of the same records, which shows what the store alone costs.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include "support/BenchProgram.h"
#include "support/ContactsReply.h"
#include "support/BestInTurns.h"
#include "support/MeanTimeReporter.h"
#include "support/PlainRecords.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_User.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/RecordManagerSupport.h"
#include "client/GetData/GetData.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using RecordManagerSupport::dictionaryEntries;

namespace {

constexpr int kOrgs = 10;
constexpr int kMembersPerOrg = 500;  // 5,000 organisation members
constexpr int kQuns = 200;
constexpr int kMembersPerQun = 25;
constexpr int kFriends = 100;
const QString kMe = QStringLiteral("1");
constexpr int kGoalRounds = 7;

QVariantMap makeReply(int round) {
    return benchsupport::contactsReply({kOrgs, kMembersPerOrg, kQuns, kMembersPerQun, kFriends}, kMe, round);
}

QVariantMap nextReply() {
    static int round = 0;
    return makeReply(++round);
}

void resetStore() {
    store::ObjectStore::cleanUp();
    const QString dir = store::ObjectStore::storeDirectory();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dir + "/PN_CoreData_" + kMe + ".sqlite" + suffix);
    CoreDataModelManagerBase::setupStoreForUid(kMe);
}

// The same records with nothing but the store's own create, fill, link and one save.
template <class Parent, class Row>
void bareContainers(const QVariant& list, QHash<QString, std::shared_ptr<CD_User>>& people) {
    for (const QVariantMap& dic : dictionaryEntries(list)) {
        auto parent = store::create<Parent>();
        parent->setCoreDataValueWithDictionary(dic);
        for (const QVariantMap& entry : dictionaryEntries(dic.value("user_list"))) {
            const QString uid = entry.value("uid").toString();
            std::shared_ptr<CD_User>& person = people[uid];
            if (!person) {
                person = store::create<CD_User>();
                person->setCoreDataValueWithDictionary(entry);
            }
            auto row = store::create<Row>();
            row->setCoreDataValueWithDictionary(entry);
            row->setUser(person);
            parent->addUsersObject(row);
        }
    }
}

std::unique_ptr<plainbench::PlainStore>& plainStore() {
    static std::unique_ptr<plainbench::PlainStore> db;
    return db;
}

// The rows the rebuild stores for one kind of container, by prepared inserts: the container,
// then each entry's person (once per uid) and member row with its sort key.
bool plainContainers(plainbench::PlainStore& db, const QVariant& list, const QString& parentTable,
                     const QString& idKey, const QString& nameKey, const QString& rowTable,
                     const QString& parentLink, QHash<QString, qint64>& people) {
    for (const QVariantMap& dic : dictionaryEntries(list)) {
        const qint64 parentPk =
            parentTable == QLatin1String("CD_Organization")
                ? plainbench::putOrganisation(db, dic, false)
                : db.put(parentTable, {}, dic,
                         {{"pinyin", CoreDataModelManagerBase::pinyinOf(dic.value(nameKey).toString())}});
        if (parentPk < 0) return false;
        const QVariant parentId = dic.value(idKey);
        for (const QVariantMap& entry : dictionaryEntries(dic.value("user_list"))) {
            qint64& person = people[entry.value("uid").toString()];
            if (person <= 0) person = plainbench::putPerson(db, entry, false);
            if (person < 0) return false;
            const plainbench::PlainStore::Extras links{
                {idKey, parentId},
                {parentLink, parentPk},
                {"user", person},
                {"pinyin", CoreDataModelManagerBase::pinyinOf(entry.value("nickname").toString())}};
            if (db.put(rowTable, {}, entry, links) < 0) return false;
        }
    }
    return true;
}

// The tables a download empties before its rebuild, and the parts of the people it deletes
// (every person goes, and with him his six part rows).
const QStringList kContactTables = [] {
    QStringList tables{"CD_FriendGroup", "CD_FriendGroupUser", "CD_Organization", "CD_OrganizationUser", "CD_Qun",
                       "CD_QunUser",     "CD_Activity",        "CD_ActivityUser", "CD_User"};
    for (const auto& [table, column] : plainbench::personParts()) tables << table;
    return tables;
}();

// The plain side's job: every row of the reply in one transaction, after emptying the
// contacts' tables when `clearFirst` (those the file has: a table of a kind the replies never
// bring is not in the store file either).
bool plainRebuild(plainbench::PlainStore& db, const QVariantMap& reply, bool clearFirst = false) {
    QHash<QString, qint64> people;
    bool ok = db.begin();
    if (clearFirst)
        for (const QString& table : kContactTables)
            ok = ok && (db.count(table) < 0 || db.deleteAll(table));
    return ok &&
           plainContainers(db, reply.value("group_list"), "CD_FriendGroup", "gid", "group_name",
                           "CD_FriendGroupUser", "friendGroup", people) &&
           plainContainers(db, reply.value("org_list"), "CD_Organization", "org_id", "org_name",
                           "CD_OrganizationUser", "organization", people) &&
           plainContainers(db, reply.value("qun_list"), "CD_Qun", "qid", "qun_name", "CD_QunUser", "qun", people) &&
           db.commit();
}

// The app's job: the rebuild of a reply into an emptied store.
void prepareRebuild() {
    GetData& session = GetData::data();
    session.setMyUid(kMe);
    resetStore();
    session.setDownContactListFlag(0);
}

void BM_PlainSqlite(benchmark::State& state) {
    plainbench::PlainStore& db = *plainStore();
    for (auto _ : state) {
        state.PauseTiming();
        if (!db.reset()) return state.SkipWithError("no plain file");
        const QVariantMap reply = nextReply();
        state.ResumeTiming();
        if (!plainRebuild(db, reply)) return state.SkipWithError("a plain insert failed");
    }
}

void BM_ContactRebuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        prepareRebuild();
        const QVariantMap reply = nextReply();
        state.ResumeTiming();
        const bool done = GetData::data().rebuildContacts(reply);
        benchmark::DoNotOptimize(done);
    }
}

// One round of each side for the goal, in nanoseconds (negative when it failed).
qint64 timeRebuild() {
    prepareRebuild();
    const QVariantMap reply = nextReply();
    QElapsedTimer t;
    t.start();
    return GetData::data().rebuildContacts(reply) ? t.nsecsElapsed() : -1;
}

qint64 timePlain() {
    plainbench::PlainStore& db = *plainStore();
    if (!db.reset()) return -1;
    const QVariantMap reply = nextReply();
    QElapsedTimer t;
    t.start();
    return plainRebuild(db, reply) ? t.nsecsElapsed() : -1;
}

std::unique_ptr<plainbench::PlainStore>& plainDownloadStore() {
    static std::unique_ptr<plainbench::PlainStore> db;
    return db;
}

// The whole download on each side, onto the rows of the download before.
qint64 timeDownload() {
    GetData& session = GetData::data();
    session.setDownContactListFlag(0);
    const QVariantMap reply = nextReply();
    QElapsedTimer t;
    t.start();
    session.clearContactTables();
    return session.rebuildContacts(reply) ? t.nsecsElapsed() : -1;
}

qint64 timePlainDownload() {
    const QVariantMap reply = nextReply();
    QElapsedTimer t;
    t.start();
    return plainRebuild(*plainDownloadStore(), reply, true) ? t.nsecsElapsed() : -1;
}

// Rows of a table as the file holds them (what a save wrote, not what a context keeps).
qint64 rowsInFile(const QString& path, const QString& table) {
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

void BM_BareCreateAndSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        resetStore();
        const QVariantMap reply = nextReply();
        state.ResumeTiming();
        QHash<QString, std::shared_ptr<CD_User>> people;
        bareContainers<CD_FriendGroup, CD_FriendGroupUser>(reply.value("group_list"), people);
        bareContainers<CD_Organization, CD_OrganizationUser>(reply.value("org_list"), people);
        bareContainers<CD_Qun, CD_QunUser>(reply.value("qun_list"), people);
        store::ObjectStore::defaultContext()->saveToPersistentStoreAndWait();
    }
}

}  // namespace

// Alternating rounds, so that neither side always runs on a colder heap.
BENCHMARK(BM_ContactRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCreateAndSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactRebuild)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCreateAndSave)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::TemporaryHome home;
    platform::UserDefaults::standard().setObject(kMe, QStringLiteral("k_my_uid"));
    // One rebuild first, so that the store file holds every table the plain side copies.
    GetData::data().setMyUid(kMe);
    resetStore();
    GetData::data().setDownContactListFlag(0);
    if (!GetData::data().rebuildContacts(nextReply())) return 1;
    plainStore() = std::make_unique<plainbench::PlainStore>(home.filePath("plain.sqlite"),
                                                            store::ObjectStore::defaultContext()->filePath());
    if (!plainStore()->ok()) return 1;
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    // The later round of each pair, measured side by side.
    const char* rebuild = "BM_ContactRebuild";
    const char* plain = "BM_PlainSqlite";
    const char* bare = "BM_BareCreateAndSave";
    if (summary.timePerRun.count(rebuild) && summary.timePerRun.count(plain)) {
        std::printf("\nmeans of the rounds above, one side after the other: rebuild / plain SQLite wall %.2fx, "
                    "CPU %.2fx\n",
                    summary.timePerRun.at(rebuild) / summary.timePerRun.at(plain),
                    summary.cpuPerRun.at(rebuild) / summary.cpuPerRun.at(plain));
    }
    // The goal's figure: the two sides in turns, so that a busy moment falls on both alike.
    const auto [rebuilt, plainly] = bestInTurns(kGoalRounds, timeRebuild, timePlain);
    if (rebuilt < 0 || plainly < 0)
        std::printf("a rebuild or a plain insert failed\n");
    else
        std::printf("rebuild alone into an empty file, in turns, best of %d: rebuild %.1f ms / plain SQLite of the same rows %.1f ms: %.2fx (goal 2x)\n",
                    kGoalRounds, double(rebuilt) / 1e6, double(plainly) / 1e6, double(rebuilt) / double(plainly));
    // The whole download: a store holding one download takes the next.
    prepareRebuild();
    if (!GetData::data().rebuildContacts(nextReply())) return 1;
    plainDownloadStore() = std::make_unique<plainbench::PlainStore>(
        home.filePath("plain-download.sqlite"), store::ObjectStore::defaultContext()->filePath(), true);
    if (!plainDownloadStore()->ok()) return 1;
    const auto [downloaded, plainDownload] = bestInTurns(kGoalRounds, timeDownload, timePlainDownload);
    bool sameRows = downloaded >= 0 && plainDownload >= 0;
    for (const QString& table : {QStringLiteral("CD_User"), QStringLiteral("CD_User_MapInfo"),
                                 QStringLiteral("CD_User_ConfigInfo"), QStringLiteral("CD_OrganizationUser"),
                                 QStringLiteral("CD_QunUser"), QStringLiteral("CD_Organization")}) {
        const qint64 stored = rowsInFile(store::ObjectStore::defaultContext()->filePath(), table);
        const qint64 plainRows = plainDownloadStore()->count(table);
        if (stored != plainRows || stored <= 0) {
            std::printf("%s: the store file holds %lld rows, the plain file %lld\n", qPrintable(table),
                        static_cast<long long>(stored), static_cast<long long>(plainRows));
            sameRows = false;
        }
    }
    if (!sameRows)
        std::printf("the download failed or the two files differ\n");
    else
        std::printf("whole download (nine tables emptied, then the rebuild), in turns, best of %d: app %.1f ms / "
                    "plain SQLite %.1f ms: %.2fx (goal 2x), load %s\n",
                    kGoalRounds, double(downloaded) / 1e6, double(plainDownload) / 1e6,
                    double(downloaded) / double(plainDownload), qPrintable(machineLoad()));
    if (summary.timePerRun.count(bare) && summary.timePerRun.count(plain)) {
        std::printf("the store's bare create-and-save / plain SQLite: wall %.2fx\n",
                    summary.timePerRun.at(bare) / summary.timePerRun.at(plain));
    }
    plainStore().reset();
    plainDownloadStore().reset();
    store::ObjectStore::cleanUp();
    return rebuilt < 0 || plainly < 0 || !sameRows ? 1 : 0;
}
