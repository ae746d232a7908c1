// The forward-target chooser at the size of a large organisation: its organisations page
// (20,000 members in 50 organisations, 200 uids filtered out, a header per organisation): as it
// first shows, each header counting its members, against plain SELECTs of the same job on the
// store's file (the user's organisations in display order, and each one's members counted without
// the filtered uids, the quiet ones apart) and a counting SELECT of a narrow table of its own;
// and with every section opened (each organisation's members read with their people and
// put in display order), against a plain sorted SELECT of the same rows. Then resolving 2,000
// recent targets to their rows against one plain query of the same job on the store's file (the
// recent records, newest first, each joined with the member row it kept and that row's person).
// The narrow baselines are SQLite on a file of its own. The goal figures at the end time each case in turns with
// its baseline.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Contacts/RadioHistory_View.h"
#include "features/Contacts/RadioUser_View.h"
#include "support/MeanTimeReporter.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_User.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "store/ObjectStore.h"

namespace {

constexpr int kChooserOrgs = 50;
constexpr int kChooserMembers = 20000;
constexpr int kChooserFiltered = 200;
constexpr int kChooserRecent = 2000;
const QString kChooserMe = QStringLiteral("1");

QStringList& filtered() {
    static QStringList uids;
    return uids;
}

sqlite3*& bareDb() {
    static sqlite3* db = nullptr;
    return db;
}

QString memberUid(int i) { return QString::number(100000 + i); }
QString orgOf(int i) { return QStringLiteral("org%1").arg(i % kChooserOrgs); }

void exec(const char* sql) { benchsupport::requireOk(sqlite3_exec(bareDb(), sql, nullptr, nullptr, nullptr)); }

void fill() {
    const char* const syllables[] = {"zhang", "wang", "li", "zhao", "chen", "liu", "yang", "huang", "zhou", "wu"};
    for (int o = 0; o < kChooserOrgs; ++o) {
        CD_OrganizationManager::saveWithDictionary({{"org_id", QStringLiteral("org%1").arg(o)},
                                                    {"org_name", QStringLiteral("组织%1").arg(o)}});
        CD_OrganizationUserManager::saveWithDictionary({{"uid", kChooserMe}, {"org_user_level", 400}},
                                                       QStringLiteral("org%1").arg(o));
    }
    benchsupport::requireOk(sqlite3_open(
        QStringLiteral("%1/plain.sqlite").arg(qEnvironmentVariable("PELLION_HOME")).toUtf8().constData(), &bareDb()));
    exec("CREATE TABLE members(org_id TEXT, uid TEXT, pinyin TEXT, nickname TEXT, PRIMARY KEY(uid, org_id))");
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(bareDb(), "INSERT INTO members VALUES(?,?,?,?)", -1, &insert, nullptr));
    for (int i = 0; i < kChooserMembers; ++i) {
        const QString pinyin = QStringLiteral("%1 %2 %3")
                                   .arg(QLatin1String(syllables[i % 10]), QLatin1String(syllables[(i / 10) % 10]))
                                   .arg(i);
        auto row = CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", memberUid(i)}, {"nickname", QStringLiteral("成员%1").arg(i)}, {"org_user_level", 100}},
            orgOf(i));
        row->setPinyin(pinyin);
        const QByteArray o = orgOf(i).toUtf8(), u = memberUid(i).toUtf8(), p = pinyin.toUtf8();
        const QByteArray n = QStringLiteral("成员%1").arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, o.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, u.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, p.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, n.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
    platform::store::saveAndWait();
    for (int i = 0; i < kChooserFiltered; ++i) filtered() << memberUid(i * (kChooserMembers / kChooserFiltered));
    // Recent targets: members chosen from their organisations, newest last.
    for (int i = 0; i < kChooserRecent; ++i) {
        const auto row = CD_OrganizationUserManager::getOrganizationUserByUid(memberUid(i * 7), orgOf(i * 7));
        CD_Common_TranspondHostoryManager::saveWithId(memberUid(i * 7), 1, row);
    }
}

// One run of each case, shared by the benchmark table and the timing in turns.
void organisationsPageOnce() {
    RadioUserORG_View page(QRectF(0, 0, 375, 587));
    page.setFilterUids(filtered());
    page.loadIfNeeded();
    benchmark::DoNotOptimize(page.headerViews().size());
}

// The page with every section opened, as a user scrolling through all of them reads it.
void organisationsPageReadOnce() {
    RadioUserORG_View page(QRectF(0, 0, 375, 587));
    page.setFilterUids(filtered());
    page.loadIfNeeded();
    qsizetype n = 0;
    for (const ContactHeaderView* header : page.headerViews()) n += header->users().size();
    benchmark::DoNotOptimize(n);
}

void BM_OrganisationsPage(benchmark::State& state) {
    for (auto _ : state) organisationsPageOnce();
}

// The page's data alone: each organisation's member rows (the values of the members and their
// people that rows show), as the headers read them, unsorted.
void BM_OrganisationsPageData(benchmark::State& state) {
    for (auto _ : state) {
        qsizetype n = 0;
        for (const auto& org : CD_OrganizationManager::getAllOrganizationsBySorting())
            n += CD_OrganizationUserManager::getOrganizationUserRowsByOrgId(org->org_id()).size();
        benchmark::DoNotOptimize(n);
    }
}

// A plain statement over the members without the filtered uids ("%1" in `sql` stands for their
// places), prepared and bound; `keep` holds the bound texts while it runs.
sqlite3_stmt* unfilteredMembers(const QString& sql, QList<QByteArray>& keep) {
    QString placeholders;
    for (int i = 0; i < kChooserFiltered; ++i) placeholders += i ? QStringLiteral(",?") : QStringLiteral("?");
    sqlite3_stmt* stmt = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(bareDb(), sql.arg(placeholders).toUtf8().constData(), -1, &stmt, nullptr));
    for (int i = 0; i < kChooserFiltered; ++i) {
        keep << filtered()[i].toUtf8();
        sqlite3_bind_text(stmt, i + 1, keep.last().constData(), -1, SQLITE_STATIC);
    }
    return stmt;
}

void bareSortedSelectOnce() {
    QList<QByteArray> keep;
    sqlite3_stmt* stmt = unfilteredMembers(
        QStringLiteral("SELECT org_id, uid, pinyin, nickname FROM members WHERE uid NOT IN (%1) ORDER BY org_id, pinyin"),
        keep);
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(rows.size());
}

// The counts the page shows first: members per organisation without the filtered uids.
void bareCountSelectOnce() {
    QList<QByteArray> keep;
    sqlite3_stmt* stmt = unfilteredMembers(
        QStringLiteral("SELECT org_id, count(*) FROM members WHERE uid NOT IN (%1) GROUP BY org_id"), keep);
    qint64 total = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_int64(stmt, 1);
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(total);
}

void BM_BareSortedSelect(benchmark::State& state) {
    for (auto _ : state) bareSortedSelectOnce();
}

void resolveRecentTargetsOnce() {
    const auto rows = RadioHistory_View::loadHistoryModels();
    benchmark::DoNotOptimize(rows.size());
}

void BM_ResolveRecentTargets(benchmark::State& state) {
    for (auto _ : state) resolveRecentTargetsOnce();
}

sqlite3*& storeFileDb();
void plainSameRowsOnce();

// The recent targets by one plain query on the store's file: the records newest first, each with
// the member row it kept (while that row is still the person's in that organisation) and the
// row's person, the values a row shows, into records.
void plainRecentTargetsOnce() {
    static sqlite3_stmt* stmt = nullptr;
    if (!stmt) {
        plainSameRowsOnce();  // opens the store's file
        benchsupport::requireOk(sqlite3_prepare_v2(storeFileDb(),
                           "SELECT h.opt_id, h.historyType, h.belong_id, m.uid, m.org_remark, m.pinyin, "
                           "m.org_user_level, u.nickname, u.thumbnail_avatar_url, u.status FROM "
                           "CD_Common_TranspondHostory h LEFT JOIN CD_OrganizationUser m ON m._pk = h.row_key AND "
                           "m.uid = h.opt_id AND m.org_id = h.belong_id LEFT JOIN CD_User u ON u._pk = m.user "
                           "ORDER BY h.modify_time DESC",
                           -1, &stmt, nullptr));
    }
    struct Row {
        QString target, belong, uid, remark, pinyin, nickname, avatar;
        qint64 type, level;
        bool online;
    };
    const auto text = [](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    };
    std::vector<Row> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back({text(0), text(2), text(3), text(4), text(5), text(7), text(8), sqlite3_column_int64(stmt, 1),
                        sqlite3_column_int64(stmt, 6), sqlite3_column_int(stmt, 9) != 0});
    sqlite3_reset(stmt);
    if (rows.size() != size_t(kChooserRecent) || rows.front().uid.isEmpty()) std::abort();  // not the same job
    benchmark::DoNotOptimize(rows.data());
}

void BM_PlainRecentTargets(benchmark::State& state) {
    for (auto _ : state) plainRecentTargetsOnce();
}

// The same rows read by plain SQLite from the store's own file: for each organisation, its
// members joined with their people, the values a row shows, in sort order, into records; the
// filtered uids skipped. A connection of its own with the store's page cache.
sqlite3*& storeFileDb() {
    static sqlite3* db = nullptr;
    return db;
}

void plainSameRowsOnce() {
    static sqlite3_stmt* stmt = nullptr;
    static QStringList orgs;
    static QSet<QString> skip;
    if (!stmt) {
        benchsupport::requireOk(sqlite3_open_v2(platform::store::ObjectStore::defaultContext()->filePath().toUtf8().constData(),
                        &storeFileDb(), SQLITE_OPEN_READONLY, nullptr));
        benchsupport::requireOk(sqlite3_exec(storeFileDb(), "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr));
        benchsupport::requireOk(sqlite3_prepare_v2(storeFileDb(),
                           "SELECT m.uid, m.org_remark, m.pinyin, m.org_user_level, m.org_user_visible, "
                           "m.org_no_disturb, u.uid, u.nickname, u.thumbnail_avatar_url, u.status, "
                           "u.connect_time, u.is_org FROM CD_OrganizationUser m LEFT JOIN CD_User u ON u._pk = m.user "
                           "WHERE m.org_id = ? ORDER BY m.pinyin",
                           -1, &stmt, nullptr));
        for (int o = 0; o < kChooserOrgs; ++o) orgs << QStringLiteral("org%1").arg(o);
        skip = QSet<QString>(filtered().cbegin(), filtered().cend());
    }
    struct Row {
        QString uid, remark, pinyin, nickname, avatar;
        qint64 level;
        bool stealth, noDisturb, hasPerson, online, connected, isOrg;
    };
    const auto text = [](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    };
    qsizetype n = 0;
    for (const QString& org : orgs) {
        const QByteArray o = org.toUtf8();
        sqlite3_bind_text(stmt, 1, o.constData(), int(o.size()), SQLITE_STATIC);
        std::vector<Row> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            Row r{text(0), text(1), text(2), text(7), text(8), sqlite3_column_int64(stmt, 3),
                  sqlite3_column_int(stmt, 4) != 0, sqlite3_column_int(stmt, 5) != 0,
                  sqlite3_column_type(stmt, 6) != SQLITE_NULL, sqlite3_column_int(stmt, 9) != 0,
                  sqlite3_column_int(stmt, 10) != 0, sqlite3_column_int(stmt, 11) != 0};
            if (!skip.contains(r.uid)) rows.push_back(std::move(r));
        }
        sqlite3_reset(stmt);
        n += qsizetype(rows.size());
    }
    benchmark::DoNotOptimize(n);
}

void BM_PlainSameRows(benchmark::State& state) {
    for (auto _ : state) plainSameRowsOnce();
}

// The counts the page shows first, by plain SQLite on the store's file: the user's
// organisations in display order into records, and each one's members without the filtered
// uids counted, those asking for quiet apart (the header offers the others).
void plainSameCountsOnce() {
    static sqlite3_stmt* orgs = nullptr;
    static sqlite3_stmt* counts = nullptr;
    static QList<QByteArray> keep;
    if (!orgs) {
        plainSameRowsOnce();  // opens the store's file
        benchsupport::requireOk(sqlite3_prepare_v2(storeFileDb(),
                           "SELECT o.org_id, o.org_name, o.pinyin FROM CD_Organization o WHERE EXISTS (SELECT 1 FROM "
                           "CD_OrganizationUser m WHERE m.organization = o._pk AND m.uid = ?) ORDER BY o.pinyin",
                           -1, &orgs, nullptr));
        keep << kChooserMe.toUtf8();
        sqlite3_bind_text(orgs, 1, keep.last().constData(), -1, SQLITE_STATIC);
        QString placeholders;
        for (int i = 0; i < kChooserFiltered; ++i) placeholders += i ? QStringLiteral(",?") : QStringLiteral("?");
        benchsupport::requireOk(sqlite3_prepare_v2(storeFileDb(),
                           QStringLiteral("SELECT org_id, count(*), sum(org_no_disturb = 1) FROM CD_OrganizationUser "
                                          "WHERE uid NOT IN (%1) GROUP BY org_id")
                               .arg(placeholders)
                               .toUtf8()
                               .constData(),
                           -1, &counts, nullptr));
        for (int i = 0; i < kChooserFiltered; ++i) {
            keep << filtered()[i].toUtf8();
            sqlite3_bind_text(counts, i + 1, keep.last().constData(), -1, SQLITE_STATIC);
        }
    }
    struct Org {
        QString id, name, pinyin;
        qint64 offered = 0;
    };
    std::vector<Org> page;
    while (sqlite3_step(orgs) == SQLITE_ROW) {
        const auto text = [](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(orgs, c)),
                                     sqlite3_column_bytes(orgs, c));
        };
        page.push_back({text(0), text(1), text(2)});
    }
    sqlite3_reset(orgs);
    QHash<QString, qint64> offered;
    while (sqlite3_step(counts) == SQLITE_ROW)
        offered.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(counts, 0)),
                                         sqlite3_column_bytes(counts, 0)),
                       sqlite3_column_int64(counts, 1) - sqlite3_column_int64(counts, 2));
    sqlite3_reset(counts);
    qint64 total = 0;
    for (Org& org : page) total += org.offered = offered.value(org.id);
    benchmark::DoNotOptimize(total);
}

BENCHMARK(BM_OrganisationsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrganisationsPageData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSortedSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSameRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveRecentTargets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRecentTargets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kChooserMe);
    if (!home.openStore()) return 1;
    fill();
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    if (t.count("BM_OrganisationsPage") && t.count("BM_BareSortedSelect"))
        std::printf("\norganisations page of %d members in %d organisations, %d filtered / bare sorted SELECT: %.2fx\n",
                    kChooserMembers, kChooserOrgs, kChooserFiltered,
                    t.at("BM_OrganisationsPage") / t.at("BM_BareSortedSelect"));
    if (t.count("BM_OrganisationsPageData") && t.count("BM_PlainSameRows"))
        std::printf("the page's data alone (members and their people) / plain SELECTs of the same rows (each "
                    "organisation's members with their people, from the store's file): %.2fx (goal 2x)\n",
                    t.at("BM_OrganisationsPageData") / t.at("BM_PlainSameRows"));
    if (t.count("BM_OrganisationsPageData") && t.count("BM_BareSortedSelect"))
        std::printf("the page's data alone / bare sorted SELECT of a narrow table of four columns, no people "
                    "joined: %.2fx\n",
                    t.at("BM_OrganisationsPageData") / t.at("BM_BareSortedSelect"));
    if (t.count("BM_ResolveRecentTargets") && t.count("BM_PlainRecentTargets"))
        std::printf("resolving %d recent targets / one plain query of the same job: %.2fx\n", kChooserRecent,
                    t.at("BM_ResolveRecentTargets") / t.at("BM_PlainRecentTargets"));
    // The goals, each case timed in turns with its baseline, best of each.
    constexpr int kRounds = 15;
    const auto [page, counts] = bestInTurns(kRounds, [] { return timedUnchecked(organisationsPageOnce); },
                                            [] { return timedUnchecked(bareCountSelectOnce); });
    const auto [pageRead, select] = bestInTurns(kRounds, [] { return timedUnchecked(organisationsPageReadOnce); },
                                                [] { return timedUnchecked(bareSortedSelectOnce); });
    std::printf("in turns, best of %d: organisations page as it shows (counts) %.2f ms / plain counting SELECT of a "
                "narrow table of four columns %.2f ms: %.2fx\n",
                kRounds, page / 1e6, counts / 1e6, double(page) / double(counts));
    const auto [page2, sameCounts] = bestInTurns(kRounds, [] { return timedUnchecked(organisationsPageOnce); },
                                                 [] { return timedUnchecked(plainSameCountsOnce); });
    std::printf("in turns, best of %d: organisations page as it shows (counts) %.2f ms / plain SELECTs of the same "
                "job (the organisations in display order, each one's members counted, the quiet ones apart, from "
                "the store's file) %.2f ms: %.2fx (goal 2x)\n",
                kRounds, page2 / 1e6, sameCounts / 1e6, double(page2) / double(sameCounts));
    std::printf("in turns, best of %d: organisations page, every section read %.2f ms / plain sorted SELECT of a "
                "narrow table of four columns, no people joined %.2f ms: %.2fx\n",
                kRounds, pageRead / 1e6, select / 1e6, double(pageRead) / double(select));
    const auto [pageRead2, sameRows] = bestInTurns(kRounds, [] { return timedUnchecked(organisationsPageReadOnce); },
                                                   [] { return timedUnchecked(plainSameRowsOnce); });
    std::printf("in turns, best of %d: organisations page, every section read %.2f ms / plain SELECTs of the same "
                "rows (each organisation's members with their people, from the store's file) %.2f ms: %.2fx "
                "(goal 2x)\n",
                kRounds, pageRead2 / 1e6, sameRows / 1e6, double(pageRead2) / double(sameRows));
    const auto [resolve, lookups] = bestInTurns(kRounds, [] { return timedUnchecked(resolveRecentTargetsOnce); },
                                                [] { return timedUnchecked(plainRecentTargetsOnce); });
    std::printf("in turns, best of %d: resolving %d recent targets %.2f ms / one plain query of the same job on the "
                "store's file %.2f ms: %.2fx (goal 2x), load %s\n",
                kRounds, kChooserRecent, resolve / 1e6, lookups / 1e6, double(resolve) / double(lookups),
                qPrintable(machineLoad()));
    sqlite3_close(bareDb());
    // The statements kept by the plain side's functions end with their connection.
    sqlite3_close_v2(storeFileDb());
    platform::store::ObjectStore::cleanUp();
    return 0;
}
