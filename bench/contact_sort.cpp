// The people helpers at the size of a large organisation: the display order of 20,000 member
// rows (every criterion) against a bare std::stable_sort of the same keys worked out before,
// and one keystroke's local search over those rows against a bare scan of their folded pinyin
// and names. The goal figures at the end time each case in turns with its baseline.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "foundation/PNStringExtension.h"
#include "features/Contacts/Logic/LocalUserSearch.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "support/MeanTimeReporter.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_User.h"
#include "stores/CD_OrganizationUserManager.h"
#include "store/ObjectStore.h"

namespace {

// Row numbers run from 0 to 19,999, and every field a row gets in fillRows is worked out from its
// number, so each run builds the same data.
constexpr int kSortRows = 20000;
const QString kSortMe = QStringLiteral("1");
// The last digit of a row's number picks the first syllable and its tens digit the second, so the
// syllables repeat every 100 rows.
const char* const kSyllables[] = {"zhang", "wang", "li", "zhao", "chen", "liu", "yang", "huang", "zhou", "wu"};
// Upper case on purpose: the stored pinyin is lower case, so the match depends on folding. "zhou"
// is syllable 8, which 19 of every 100 row numbers carry as last or tens digit, making 3,800 of
// the 20,000 rows match by pinyin.
const QString kKeystroke = QStringLiteral("ZHOU");

// The rows in creation order, which no case may reorder: SortKey::index and the folded lists refer
// to positions in this list, so the sorting cases work on copies.
UserHelper::Rows& sortRows() {
    static UserHelper::Rows rows;
    return rows;
}

// Carries the row's position rather than the row itself, so sorting moves only keys and the rows
// are fetched afterwards.
struct SortKey {
    double weight;
    QString pinyin;
    qsizetype index;
};

std::vector<SortKey>& precomputedKeys() {
    static std::vector<SortKey> keys;
    return keys;
}

// Runs parallel to foldedNames(): entry i of both belongs to row i, and the bare scan reads the
// two with one index.
std::vector<QString>& foldedPinyin() {
    static std::vector<QString> folded;
    return folded;
}

std::vector<QString>& foldedNames() {
    static std::vector<QString> folded;
    return folded;
}

LocalUserSearch& search() {
    static LocalUserSearch s;
    return s;
}

// Appends to the shared lists without clearing them, so it must run exactly once, after the store
// is open and before any case.
void fillRows() {
    const int levels[] = {100, 200, 300, 400};
    for (int i = 0; i < kSortRows; ++i) {
        // Row 123 becomes "zhao li 123": 123 % 10 = 3 gives zhao, 12 % 10 = 2 gives li. The number
        // at the end keeps every pinyin distinct.
        const QString pinyin = QStringLiteral("%1 %2 %3")
                                   .arg(QLatin1String(kSyllables[i % 10]), QLatin1String(kSyllables[(i / 10) % 10]))
                                   .arg(i);
        // Varies the fields by different divisors so that they mix: row 123 gets status 0 (123 % 7
        // = 4), a connect time (123 % 3 = 0) and level 400 (123 % 4 = 3). Organisation "9" is the
        // one BM_DisplayOrderPresenceReadAlong reads back.
        auto row = CD_OrganizationUserManager::createWithDictionary(
            {{"uid", QString::number(100000 + i)},
             {"nickname", QStringLiteral("成员%1").arg(i)},
             {"status", i % 7 == 0 ? 1 : 0},
             {"connect_time", i % 3 == 0 ? 1700000000 : 0},
             {"org_user_level", levels[i % 4]}},
            QStringLiteral("9"));
        // The nickname is Chinese, so the syllables the sort and the search work on are set here,
        // before the save and before the keys are taken.
        row->setPinyin(pinyin);
        sortRows().append(row);
    }
    platform::store::saveAndWait();
    search().addSection(QStringLiteral("组织"));
    for (qsizetype i = 0; i < sortRows().size(); ++i) {
        const auto& row = sortRows()[i];
        // Uses the same weight function and criterion as the measured display order, so the
        // baseline leaves out only the cost of working the keys out.
        precomputedKeys().push_back({UserHelper::sortWeightForUser(*row, UserHelper::kSortAll),
                                     row->pinyin().toCaseFolded(), i});
        foldedPinyin().push_back(PNString::searchFold(row->pinyin()));
        foldedNames().push_back(PNString::searchFold(row->displayName()));
        search().addRow(row);
    }
}

// One run of each case, shared by the benchmark table and the timing in turns.
void displayOrderOnce() {
    // A fresh copy each time, since sorting the shared list would hand every later run an already
    // sorted input.
    UserHelper::Rows rows = sortRows();
    UserHelper::sortUsersWithUsers(rows, UserHelper::kSortAll);
    benchmark::DoNotOptimize(rows.constData());
}

void bareStableSortOnce() {
    // Copied for the same reason as the rows in displayOrderOnce; the copy is part of the measured
    // time on both sides.
    std::vector<SortKey> keys = precomputedKeys();
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        // Higher weights come first and ties go by pinyin as text, so "zhang zhang 1000" stands
        // before "zhang zhang 200".
        if (a.weight != b.weight) return a.weight > b.weight;
        return a.pinyin < b.pinyin;
    });
    UserHelper::Rows rows;
    rows.reserve(qsizetype(keys.size()));
    // Turns the sorted positions back into a list of rows, so that the baseline ends with the same
    // kind of result as the display order.
    for (const SortKey& k : keys) rows.append(sortRows()[k.index]);
    benchmark::DoNotOptimize(rows.constData());
}

void keystrokeSearchOnce() {
    const auto hits = search().search(kKeystroke);
    benchmark::DoNotOptimize(hits.constData());
}

// Both texts a row is matched on, scanned bare.
void bareScanOfBothTextsOnce() {
    // Folded inside the timed part and by the same function as the stored texts; an unfolded
    // "ZHOU" would not be found in lower-case pinyin.
    const QString needle = PNString::searchFold(kKeystroke);
    int found = 0;
    for (size_t i = 0; i < foldedPinyin().size(); ++i)
        found += foldedPinyin()[i].contains(needle) || foldedNames()[i].contains(needle) ? 1 : 0;
    benchmark::DoNotOptimize(found);
}

void BM_DisplayOrder(benchmark::State& state) {
    for (auto _ : state) displayOrderOnce();
}

// The same with the people's records in memory, as right after a page read them.
void BM_DisplayOrderPersonsInMemory(benchmark::State& state) {
    // Not read again, but it must live until the loop ends: its shared pointers keep the people's
    // records in memory during the sorts.
    std::vector<std::shared_ptr<CD_User>> held;
    held.reserve(size_t(sortRows().size()));
    for (const auto& row : sortRows()) held.push_back(row->user());
    for (auto _ : state) displayOrderOnce();
}

// The organisation page's order: the members read with their people's presence in one query
// (as the page holds them), then ordered with that presence.
void BM_DisplayOrderPresenceReadAlong(benchmark::State& state) {
    QList<UserPresence> presence;
    // Read before the loop, so the query is not part of the measured time; only the copy and the
    // ordering are.
    const auto members = CD_OrganizationUserManager::getOrganizationUsersByOrgId(QStringLiteral("9"), &presence);
    const UserHelper::Rows read(members.cbegin(), members.cend());
    for (auto _ : state) {
        UserHelper::Rows rows = read;
        UserHelper::sortUsersWithUsers(rows, UserHelper::kSortAll, presence);
        benchmark::DoNotOptimize(rows.constData());
    }
}

void BM_BareStableSortOfKeys(benchmark::State& state) {
    for (auto _ : state) bareStableSortOnce();
}

void BM_KeystrokeSearch(benchmark::State& state) {
    for (auto _ : state) keystrokeSearchOnce();
}

// Scans the pinyin alone, a smaller job than the search, which also covers names;
// BM_BareFoldedScanOfBothTexts is the closer baseline.
void BM_BareFoldedScan(benchmark::State& state) {
    for (auto _ : state) {
        const QString needle = PNString::searchFold(kKeystroke);
        int found = 0;
        for (const QString& p : foldedPinyin()) found += p.contains(needle) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

void BM_BareFoldedScanOfBothTexts(benchmark::State& state) {
    for (auto _ : state) bareScanOfBothTextsOnce();
}

// The function names are also the keys main looks up in the summary, so renaming a case here
// without changing main drops its ratio silently.
BENCHMARK(BM_DisplayOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayOrderPersonsInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayOrderPresenceReadAlong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStableSortOfKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFoldedScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFoldedScanOfBothTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(kSortMe);
    if (!home.openStore()) return 1;
    fillRows();
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    // A case left out of the run has no entry, and at() would throw for it, so each ratio is
    // printed only when both of its cases ran.
    if (t.count("BM_DisplayOrder") && t.count("BM_BareStableSortOfKeys"))
        std::printf("\ndisplay order of %d rows / bare stable sort of precomputed keys: %.2fx\n", kSortRows,
                    t.at("BM_DisplayOrder") / t.at("BM_BareStableSortOfKeys"));
    if (t.count("BM_DisplayOrderPersonsInMemory") && t.count("BM_BareStableSortOfKeys"))
        std::printf("the same, people's records in memory / bare stable sort: %.2fx\n",
                    t.at("BM_DisplayOrderPersonsInMemory") / t.at("BM_BareStableSortOfKeys"));
    if (t.count("BM_DisplayOrderPresenceReadAlong") && t.count("BM_BareStableSortOfKeys"))
        std::printf("the same, presence read along with the rows as the page does / bare stable sort: %.2fx\n",
                    t.at("BM_DisplayOrderPresenceReadAlong") / t.at("BM_BareStableSortOfKeys"));
    if (t.count("BM_KeystrokeSearch") && t.count("BM_BareFoldedScan"))
        std::printf("one keystroke's search of %d rows / bare folded scan of the pinyin: %.2fx\n", kSortRows,
                    t.at("BM_KeystrokeSearch") / t.at("BM_BareFoldedScan"));
    if (t.count("BM_KeystrokeSearch") && t.count("BM_BareFoldedScanOfBothTexts"))
        std::printf("one keystroke's search / bare folded scan of pinyin and name: %.2fx\n",
                    t.at("BM_KeystrokeSearch") / t.at("BM_BareFoldedScanOfBothTexts"));
    // The goals, each case timed in turns with its baseline, best of each.
    constexpr int kRounds = 15;
    // Timed here directly, independent of which cases ran above. The times are nanoseconds:
    // 2,500,000 prints as 2.50 ms.
    const auto [order, bareSort] = bestInTurns(kRounds, [] { return timedUnchecked(displayOrderOnce); },
                                               [] { return timedUnchecked(bareStableSortOnce); });
    const auto [keystroke, bareScan] = bestInTurns(kRounds, [] { return timedUnchecked(keystrokeSearchOnce); },
                                                   [] { return timedUnchecked(bareScanOfBothTextsOnce); });
    std::printf("in turns, best of %d: display order %.2f ms / bare stable sort %.2f ms: %.2fx\n", kRounds,
                order / 1e6, bareSort / 1e6, double(order) / double(bareSort));
    std::printf("in turns, best of %d: keystroke search %.0f us / bare folded scan of pinyin and name %.0f us: %.2fx\n",
                kRounds, keystroke / 1e3, bareScan / 1e3, double(keystroke) / double(bareScan));
    // The list is static and would otherwise hold its rows until after main returns, past the
    // store's cleanup on the next line.
    sortRows().clear();
    platform::store::ObjectStore::cleanUp();
    return 0;
}
