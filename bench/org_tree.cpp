// Organisations at size: the contacts tab's organisations page over 20,000 members in 50
// organisations (every header's members read, counted and put in display order, with the
// own-standing icons) against plain SELECTs of the same rows (for each organisation in display
// order, its members joined with their people, the values a row shows, in the page's order,
// into records, counted), beside a bare SELECT of fewer columns sorted by organisation and
// pinyin; and 5,000 members of a member-list reply stored in one batch against plain SQLite
// storing the same rows (each person with its parts and each member row looked up by key and
// inserted by prepared statements into the store file's tables, in one transaction), with the
// store's bare creation of the same records with one save beside them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "support/MeanTimeReporter.h"
#include "support/PlainRecords.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_User_AuthrizeManageInfo.h"
#include "stores/CD_User_ConfigInfo.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_MapInfo.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "stores/CD_User_UserCreateInfo.h"
#include "stores/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

namespace {

constexpr int kTreeOrgs = 50;
// Shared out evenly, 20,000 / 50 = 400 to an organisation. With the user's own row in each, the
// page has 50 × 401 = 20,050 rows.
constexpr int kTreeMembers = 20000;
constexpr int kStoredMembers = 5000;
// Seeded members' ids start at 100000, so none of them can be taken for the user.
const QString kTreeMe = QStringLiteral("1");
const char* const kTreeSyllables[] = {"zhang", "wang", "li", "zhao", "chen", "liu", "yang", "huang", "zhou", "wu"};

// One member as a reply gives it, derived from i alone so that each run stores the same data. i =
// 123 gives uid 100123, the syllables zhao (123 % 10 = 3) and li (12 % 10 = 2), and status 0;
// status is 1 only where i divides by 7.
QVariantMap memberDictionary(int i, int level) {
    return {{"uid", QString::number(100000 + i)},
            {"nickname", QStringLiteral("%1 %2 成员%3")
                             .arg(QLatin1String(kTreeSyllables[i % 10]), QLatin1String(kTreeSyllables[(i / 10) % 10]))
                             .arg(i)},
            {"status", i % 7 == 0 ? 1 : 0},
            {"org_user_level", level}};
}

// Fills the store the page benchmarks read. Each organisation is saved before its members, whose
// batch is given by its id. An empty result from a batch ends the filling, and main then exits
// with 1.
bool fillTree() {
    const int levels[] = {100, 200, 300, 100, 200};
    for (int o = 0; o < kTreeOrgs; ++o) {
        const QString orgId = QString::number(o + 1);
        CD_OrganizationManager::saveWithDictionary(
            {{"org_id", orgId}, {"org_name", QStringLiteral("组织%1").arg(o)}, {"count", kTreeMembers / kTreeOrgs}});
        QVariantList members;
        // The user joins every organisation. BM_PlainSameRows picks organisations by this
        // membership, so without the row it would find no organisation at all.
        members.append(QVariantMap{{"uid", kTreeMe}, {"nickname", "我"}, {"org_user_level", 400}});
        // Steps by the number of organisations, so member i lands in organisation i % 50: the
        // first takes 0, 50, 100 and so on to 19950, and no member is in two.
        for (int i = o; i < kTreeMembers; i += kTreeOrgs) members.append(memberDictionary(i, levels[i % 5]));
        if (CD_OrganizationUserManager::saveWithDictionaries(members, orgId).isEmpty()) return false;
    }
    return true;
}

// What the page does for a full rebuild: the organisations in display order, one header each
// with its members counted and sorted and the own standing.
void BM_OrganisationsPage(benchmark::State& state) {
    // Nothing is kept from one iteration to the next: the organisations are fetched and sorted
    // again and a new header is made for each.
    for (auto _ : state) {
        int rows = 0;
        for (const auto& org : UserHelper::sortedOrganizationsWithOrganizations(CD_OrganizationManager::getAllOrganizations())) {
            ContactHView_Org header(org);
            rows += int(header.users().size());
        }
        benchmark::DoNotOptimize(rows);
        // BM_PlainSameRows reports a counter of the same name. The two should agree, or the ratio
        // main prints compares different amounts of work.
        state.counters["rows"] = rows;
    }
}

// A lower mark for the page: one statement over all members, with no work per organisation.
// Opening and preparing come before the loop and are not timed; stepping, sorting and copying into
// records are.
void BM_BareSortedSelect(benchmark::State& state) {
    sqlite3* db = nullptr;
    // A read-only connection of its own on the store's file, so the benchmark can't change what
    // the store holds. The temporary path string lives until the call returns, which is as long as
    // SQLite needs it.
    benchsupport::requireOk(sqlite3_open_v2(platform::store::ObjectStore::defaultContext()->filePath().toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT m.uid, m.org_id, m.org_user_level, u.nickname, u.pinyin, u.status "
                       "FROM CD_OrganizationUser m JOIN CD_User u ON u._pk = m.user "
                       "ORDER BY m.org_id, m.org_user_level DESC, u.pinyin",
                       -1, &select, nullptr));
    struct Row {
        QString uid, orgId, name, pinyin;
        int level, status;
    };
    for (auto _ : state) {
        std::vector<Row> rows;
        // Room for all 20,050 rows at once, so that growing the vector doesn't add to the time.
        rows.reserve(kTreeMembers + kTreeOrgs);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Copies the text, because SQLite's pointer is good only until the next step or reset.
            // A NULL column gives a null pointer and length 0, which becomes a null QString.
            auto text = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                                         sqlite3_column_bytes(select, c));
            };
            // Filled in the order of Row's fields, not of the columns: the strings come first, so
            // column 2, the level, is read after column 4.
            rows.push_back({text(0), text(1), text(3), text(4), sqlite3_column_int(select, 2),
                            sqlite3_column_int(select, 5)});
        }
        // Rewinds the statement, so that the next iteration runs the query again from its first
        // row.
        sqlite3_reset(select);
        benchmark::DoNotOptimize(rows.data());
    }
    // The statement goes before the connection: sqlite3_close refuses to close while a statement
    // is still open.
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// The same, reading every column of both records as the store keeps them.
void BM_BareSortedSelectFullRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(platform::store::ObjectStore::defaultContext()->filePath().toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT m.*, u.* FROM CD_OrganizationUser m JOIN CD_User u ON u._pk = m.user "
                       "ORDER BY m.org_id, m.org_user_level DESC, u.pinyin",
                       -1, &select, nullptr));
    for (auto _ : state) {
        std::vector<QVariantList> rows;
        rows.reserve(kTreeMembers + kTreeOrgs);
        // Asked of the statement, since the two stars take whatever columns the tables have.
        const int columns = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                // SQLite keeps a type for each value, not just for the column, so it is looked up
                // cell by cell. A NULL still appends an empty QVariant, which keeps the later
                // values at their column's index. Whatever is not a number or NULL is read as
                // text.
                switch (sqlite3_column_type(select, c)) {
                case SQLITE_INTEGER: row.append(sqlite3_column_int64(select, c)); break;
                case SQLITE_FLOAT: row.append(sqlite3_column_double(select, c)); break;
                case SQLITE_NULL: row.append(QVariant()); break;
                default:
                    row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                                                 sqlite3_column_bytes(select, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// The page's job by plain SQLite on the store's file, with the store's page cache: the user's
// organisations in display order, then for each one its members joined with their people (the
// values a row shows), in the page's order (online, connected, role weight, then the sort key
// case-folded, ties in store order), into records, the online ones counted; and the user's own
// row for the header's icons.
void BM_PlainSameRows(benchmark::State& state) {
    sqlite3* db = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(platform::store::ObjectStore::defaultContext()->filePath().toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr));
    // A negative cache_size is counted in KiB, so this is 32 MiB. It holds for this connection
    // only.
    benchsupport::requireOk(sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr));
    sqlite3_stmt* orgs = nullptr;
    // EXISTS keeps an organisation once however many member rows match, and leaves out those the
    // user is not in.
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT o.org_id, o.org_name, o.pinyin, o.chat_mode FROM CD_Organization o WHERE EXISTS "
                       "(SELECT 1 FROM CD_OrganizationUser m WHERE m.organization = o._pk AND m.uid = ?) "
                       "ORDER BY o.pinyin",
                       -1, &orgs, nullptr));
    sqlite3_stmt* members = nullptr;
    // The weight puts the page's order into one number: an online, connected member at level 200
    // with org_user_visible 0 gets 10000 + 1000 + 500 = 11500. Level 200 counts as 500 and so
    // ranks above 400 and 300. With no person joined, the status and connection tests are NULL and
    // add 0. The final _pk makes the order of ties definite.
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT m.uid, m.org_remark, m.pinyin, m.org_user_level, m.org_user_visible, m.org_no_disturb, "
                       "u.uid, u.nickname, u.thumbnail_avatar_url, u.status, u.connect_time, u.is_org, "
                       "(CASE WHEN u.status != 0 AND NOT m.org_user_visible THEN 10000 ELSE 0 END) + "
                       "(CASE WHEN u.connect_time != 0 THEN 1000 ELSE 0 END) + "
                       "(CASE m.org_user_level WHEN 200 THEN 500 ELSE m.org_user_level END) AS weight "
                       "FROM CD_OrganizationUser m LEFT JOIN CD_User u ON u._pk = m.user "
                       "WHERE m.org_id = ? ORDER BY weight DESC, m.pinyin COLLATE NOCASE, m._pk",
                       -1, &members, nullptr));
    sqlite3_stmt* mine = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT org_user_level, org_user_visible, org_black_msg, org_no_disturb "
                       "FROM CD_OrganizationUser WHERE org_id = ? AND uid = ?",
                       -1, &mine, nullptr));
    if (!orgs || !members || !mine) state.SkipWithError(sqlite3_errmsg(db));
    struct Row {
        QString uid, remark, pinyin, nickname, avatar;
        qint64 level;
        bool stealth, noDisturb, hasPerson, online, connected, isOrg;
    };
    // One organisation of the page: its header values and its rows. ownLevel stays 0 when the user
    // has no row there.
    struct Section {
        QString orgId, name;
        std::vector<Row> rows;
        qsizetype online = 0;
        qint64 ownLevel = 0;
    };
    const auto text = [](sqlite3_stmt* st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    const QByteArray me = kTreeMe.toUtf8();
    for (auto _ : state) {
        // A statement that failed to prepare is null, so the loop is left before anything is bound
        // to it or stepped.
        if (!orgs || !members || !mine) break;
        std::vector<Section> page;
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so the bytes must outlive
        // the stepping; me lives for the whole function.
        sqlite3_bind_text(orgs, 1, me.constData(), int(me.size()), SQLITE_STATIC);
        while (sqlite3_step(orgs) == SQLITE_ROW) page.push_back({text(orgs, 0), text(orgs, 1), {}});
        sqlite3_reset(orgs);
        for (Section& section : page) {
            // Bound without a copy to both statements below, so it must stay alive until both have
            // been stepped. The binding left after the reset is replaced in the next round before
            // either is stepped again.
            const QByteArray o = section.orgId.toUtf8();
            sqlite3_bind_text(members, 1, o.constData(), int(o.size()), SQLITE_STATIC);
            while (sqlite3_step(members) == SQLITE_ROW) {
                // Again in the order of the fields, not the columns. Column 6 is the person's uid,
                // which is NULL when the left join found nobody, and that is how hasPerson is
                // told.
                Row r{text(members, 0), text(members, 1), text(members, 2), text(members, 7), text(members, 8),
                      sqlite3_column_int64(members, 3), sqlite3_column_int(members, 4) != 0,
                      sqlite3_column_int(members, 5) != 0, sqlite3_column_type(members, 6) != SQLITE_NULL,
                      sqlite3_column_int(members, 9) != 0, sqlite3_column_int(members, 10) != 0,
                      sqlite3_column_int(members, 11) != 0};
                // Uses the same test as the 10000 in the weight: a member with a non-zero status
                // but org_user_visible set is not counted.
                section.online += r.online && !r.stealth ? 1 : 0;
                section.rows.push_back(std::move(r));
            }
            sqlite3_reset(members);
            sqlite3_bind_text(mine, 1, o.constData(), int(o.size()), SQLITE_STATIC);
            sqlite3_bind_text(mine, 2, me.constData(), int(me.size()), SQLITE_STATIC);
            // Only the level is kept; the other three columns are fetched because a header needs
            // them read.
            if (sqlite3_step(mine) == SQLITE_ROW) section.ownLevel = sqlite3_column_int64(mine, 0);
            sqlite3_reset(mine);
        }
        benchmark::DoNotOptimize(page.data());
        qsizetype rows = 0;
        for (const Section& section : page) rows += qsizetype(section.rows.size());
        state.counters["rows"] = double(rows);
    }
    sqlite3_finalize(orgs);
    sqlite3_finalize(members);
    sqlite3_finalize(mine);
    sqlite3_close(db);
}

// One counter for all batch benchmarks, raised before each use, so the first round is 1. It gives
// each batch an organisation and people of its own; a number used twice would find its rows
// already stored and time updates instead of inserts.
int& batchRound() {
    static int round = 0;
    return round;
}

// Rounds are a million ids apart, far more than the largest batch, so they can't overlap. Round 1
// starts at uid 100000 + 2,000,000 = 2100000 and round 2 at 3100000, both clear of the tree's
// 100000 to 119999.
QVariantList replyMembers(int round, int count = kStoredMembers) {
    QVariantList members;
    for (int i = 0; i < count; ++i) members.append(memberDictionary(1'000'000 * (round + 1) + i, 100));
    return members;
}

// Times only the saving of the members. The organisation is stored and the reply built while the
// clock is paused, and plainSqliteBatch leaves the same two steps out.
void storeMemberBatch(benchmark::State& state, int count) {
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++batchRound();
        const QString orgId = QStringLiteral("batch%1").arg(round);
        CD_OrganizationManager::saveWithDictionary({{"org_id", orgId}, {"org_name", orgId}});
        const QVariantList members = replyMembers(round, count);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CD_OrganizationUserManager::saveWithDictionaries(members, orgId).size());
    }
}

void BM_StoreMemberBatch(benchmark::State& state) { storeMemberBatch(state, kStoredMembers); }

// The same records made field by field and saved once, without look-ups: the person with
// its six parts and the member with its sort key.
void BM_BareCreateAndSave(benchmark::State& state) {
    namespace store = platform::store;
    // Shows how much of a batch's cost is making and saving records, with no searching for
    // existing ones. The round's fresh ids are what make it right to create without looking.
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++batchRound();
        const QString orgId = QStringLiteral("batch%1").arg(round);
        const auto org = CD_OrganizationManager::saveWithDictionary({{"org_id", orgId}, {"org_name", orgId}});
        const QVariantList members = replyMembers(round);
        state.ResumeTiming();
        for (const QVariant& entry : members) {
            const QVariantMap d = entry.toMap();
            // A person is stored with its six parts, as every person record is.
            auto user = store::create<CD_User>();
            user->setUid(d.value("uid").toString());
            user->setNickname(d.value("nickname").toString());
            // The parts are made inside the timed loop because BM_PlainSqliteBatch, which this is
            // divided by, also writes each person with its parts.
            user->setAuthrizeManagInfo(store::create<CD_User_AuthrizeManageInfo>());
            user->setManageAuthority(store::create<CD_User_ManageAuthority>());
            user->setMapInfo(store::create<CD_User_MapInfo>());
            user->setOrgManageInfo(store::create<CD_User_OrgManageInfo>());
            user->setUserCreateInfo(store::create<CD_User_UserCreateInfo>());
            user->setUserConfigInfo(store::create<CD_User_ConfigInfo>());
            auto member = store::create<CD_OrganizationUser>();
            member->setUid(d.value("uid").toString());
            member->setOrg_id(orgId);
            member->setOrg_user_level(d.value("org_user_level").toInt());
            member->setUser(user);
            // The display order's key is part of the record.
            member->setPinyin(CoreDataModelManagerBase::pinyinOf(d.value("nickname").toString()));
            // Ties the member to the organisation object kept from the paused part; org_id above
            // holds only the id as a value.
            org->addUsersObject(member);
        }
        // One save for the whole batch, still on the clock, so that the writing is measured as
        // well as the creating.
        store::saveAndWait();
    }
}

// Empty until main fills it. plainSqliteBatch dereferences it without a check, so main has to do
// so before any benchmark runs.
std::unique_ptr<plainbench::PlainStore>& treePlain() {
    static std::unique_ptr<plainbench::PlainStore> db;
    return db;
}

// The rows the batch stores, by plain SQLite: each entry's person (with its parts) and member
// row looked up by key and written, the member with its sort key, in one transaction.
void plainSqliteBatch(benchmark::State& state, int count) {
    plainbench::PlainStore& db = *treePlain();
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++batchRound();
        const QString orgId = QStringLiteral("batch%1").arg(round);
        // The organisation gets a transaction of its own, committed while the clock is paused. A
        // failure is not reported here but carried into ok below.
        const bool orgStored = db.begin() &&
                               plainbench::putOrganisation(db, {{"org_id", orgId}, {"org_name", orgId}}, true) >= 0 &&
                               db.commit();
        // Member rows link to the organisation by this key; a negative one means it was not found
        // and fails the round.
        const qint64 orgPk = db.find("CD_Organization", {"org_id"}, {{"org_id", orgId}});
        const QVariantList members = replyMembers(round, count);
        state.ResumeTiming();
        // The timed part runs from this BEGIN to the COMMIT, so the cost of writing to the file is
        // included.
        bool ok = orgStored && orgPk >= 0 && db.begin();
        for (const QVariant& entry : members) {
            const QVariantMap row = entry.toMap();
            // The person comes first because the member row stores its key.
            const qint64 person = plainbench::putPerson(db, row, true);
            // Values the reply's entry does not carry: the organisation's id, the two links and
            // the sort key. Working out the key is timed here, as it is in BM_BareCreateAndSave.
            const plainbench::PlainStore::Extras links{
                {"org_id", orgId},
                {"organization", orgPk},
                {"user", person},
                {"pinyin", CoreDataModelManagerBase::pinyinOf(row.value("nickname").toString())}};
            // ok stands last, so the later entries are still written after a failure, while one
            // failure is enough to keep it false.
            ok = person >= 0 && db.put("CD_OrganizationUser", {"uid", "org_id"}, row, links) >= 0 && ok;
        }
        // The commit is tried first, even when a write failed, so that the transaction does not
        // stay open.
        if (!db.commit() || !ok) return state.SkipWithError("a plain write failed");
    }
}

void BM_PlainSqliteBatch(benchmark::State& state) { plainSqliteBatch(state, kStoredMembers); }

// The batch at a small and a large reply: the cost per member should not grow with the batch.
constexpr int kSmallBatch = 1250;
// Sixteen times the small batch. A steady cost per member gives a growth near 1; a cost that rose
// with the square of the batch would give about 16.
constexpr int kLargeBatch = 20000;
void BM_StoreMemberBatchSmall(benchmark::State& state) { storeMemberBatch(state, kSmallBatch); }
void BM_StoreMemberBatchLarge(benchmark::State& state) { storeMemberBatch(state, kLargeBatch); }
void BM_PlainSqliteBatchSmall(benchmark::State& state) { plainSqliteBatch(state, kSmallBatch); }
void BM_PlainSqliteBatchLarge(benchmark::State& state) { plainSqliteBatch(state, kLargeBatch); }

// Benchmarks run in the order registered. The reading ones come first because the batches add
// organisations and members to the same store, and the bare SELECTs, which have no filter, would
// read those too.
BENCHMARK(BM_OrganisationsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSameRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSortedSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSortedSelectFullRows)->Unit(benchmark::kMillisecond);
// The batches have fixed counts because each iteration leaves its rows behind; a count chosen by
// the library from the time taken would let the tables grow by a different amount each run. As
// set, the seven use 35 rounds in all.
BENCHMARK(BM_StoreMemberBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainSqliteBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCreateAndSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoreMemberBatchSmall)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PlainSqliteBatchSmall)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_StoreMemberBatchLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainSqliteBatchLarge)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kTreeMe);
    // The tree is filled only if the store opened, and before the plain file is made below, so
    // that the copy holds the tree too.
    if (!home.openStore() || !fillTree()) return 1;
    // The plain file starts as a copy of the store's, with the same organisations and members.
    treePlain() = std::make_unique<plainbench::PlainStore>(
        home.filePath("plain.sqlite"), platform::store::ObjectStore::defaultContext()->filePath(), true);
    if (!treePlain()->ok()) return 1;
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    // A benchmark filtered out on the command line leaves no entry, and at() would throw for it,
    // so each ratio is printed only when both sides ran. The keys are the functions' names:
    // renaming a benchmark drops its line without an error.
    if (t.count("BM_OrganisationsPage") && t.count("BM_PlainSameRows"))
        std::printf("\norganisations page of %d members in %d organisations / plain SELECTs of the same rows (each "
                    "organisation's members with their people, the values a row shows, in the page's order, "
                    "counted): %.2fx (goal 2x)\n",
                    kTreeMembers, kTreeOrgs, t.at("BM_OrganisationsPage") / t.at("BM_PlainSameRows"));
    if (t.count("BM_OrganisationsPage") && t.count("BM_BareSortedSelect"))
        std::printf("the same / bare sorted SELECT of six columns in one statement: %.2fx\n",
                    t.at("BM_OrganisationsPage") / t.at("BM_BareSortedSelect"));
    if (t.count("BM_OrganisationsPage") && t.count("BM_BareSortedSelectFullRows"))
        std::printf("the same / bare sorted SELECT of every column of both records: %.2fx\n",
                    t.at("BM_OrganisationsPage") / t.at("BM_BareSortedSelectFullRows"));
    if (t.count("BM_StoreMemberBatch") && t.count("BM_PlainSqliteBatch"))
        std::printf("storing %d members in one batch / plain SQLite of the same rows: %.2fx (goal 2x)\n",
                    kStoredMembers, t.at("BM_StoreMemberBatch") / t.at("BM_PlainSqliteBatch"));
    if (t.count("BM_BareCreateAndSave") && t.count("BM_PlainSqliteBatch"))
        std::printf("the store's bare create and save / plain SQLite: %.2fx\n",
                    t.at("BM_BareCreateAndSave") / t.at("BM_PlainSqliteBatch"));
    if (t.count("BM_StoreMemberBatchSmall") && t.count("BM_StoreMemberBatchLarge") &&
        t.count("BM_PlainSqliteBatchSmall") && t.count("BM_PlainSqliteBatchLarge")) {
        // Milliseconds per batch become microseconds per member: 25 ms for 1,250 members is 25 ×
        // 1000 / 1250 = 20 us.
        const double storeSmall = t.at("BM_StoreMemberBatchSmall") * 1000 / kSmallBatch;
        const double storeLarge = t.at("BM_StoreMemberBatchLarge") * 1000 / kLargeBatch;
        const double plainSmall = t.at("BM_PlainSqliteBatchSmall") * 1000 / kSmallBatch;
        const double plainLarge = t.at("BM_PlainSqliteBatchLarge") * 1000 / kLargeBatch;
        std::printf("batch per member: store %.1f us at %d, %.1f us at %d (growth %.2f); plain SQLite %.1f us, "
                    "%.1f us (growth %.2f); store / plain at %d: %.2fx (goal 2x)\n",
                    storeSmall, kSmallBatch, storeLarge, kLargeBatch, storeLarge / storeSmall, plainSmall,
                    plainLarge, plainLarge / plainSmall, kLargeBatch, storeLarge / plainLarge);
    }
    // Let go by hand, because the static holder would otherwise keep the plain store until after
    // home and app are destroyed at the end of main.
    treePlain().reset();
    platform::store::ObjectStore::cleanUp();
    return 0;
}
