// The poll result views at size: 5,000 signed-up members split into the four tabs of the
// sign-up lists and grouped by organisation, against a plain partition of the same list by
// state; and the vote block rebuilt for a vote of 50 options against one of 2, which should
// grow about linearly.
#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <array>
#include <cstdio>

#include "support/BenchProgram.h"
#include "features/SignUp/SignUpListRules.h"
#include "features/Vote/AnnmentDetail_VoteView.h"
#include "support/MeanTimeReporter.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "store/ObjectStore.h"

namespace {

constexpr int kMembers = 5000;
// The members' ids start at 100000, so none of them is the signed-in user.
const QString kBenchMe = QStringLiteral("1");

// Filled once by main and then read by both partition benchmarks, so they work on the same list.
// The list is built on the first call.
QList<SignUpUserModel>& members() {
    static QList<SignUpUserModel> list;
    return list;
}

// Each call appends, so it must run just once. The states 0 to 4 get 1000 members each and the 40
// organisations 125 each. As 5 divides 40, all members of one organisation share a state: 组织7
// holds only state 2.
void fillMembers() {
    for (int i = 0; i < kMembers; ++i)
        members() << SignUpUserModel(QVariantMap{{"my_uid", QString::number(100000 + i)},
                                                 {"reconfirm_status", i % 5},
                                                 {"org_name", QStringLiteral("组织%1").arg(i % 40)},
                                                 {"org_remark", QStringLiteral("成员%1").arg(i)}});
}

// Needs the open store. The option ids begin with the vote's id, so the two votes' options stay
// apart.
std::shared_ptr<CD_Vote> storedVote(const QString& id, int options) {
    QVariantList items;
    for (int i = 0; i < options; ++i)
        items << QVariantMap{{"id", QStringLiteral("%1-%2").arg(id).arg(i)}, {"seq", i + 1},
                             {"t_text", QStringLiteral("选项文字%1").arg(i)}, {"nanovotcount", (i * 7) % 11},
                             {"nanovotusercount", (i * 7) % 11}};
    return CD_VoteManager::saveWithDictionary({{"vote_id", id}, {"vote_type", 1}, {"max_multiselect", 1},
                                               {"max_vote_count", 1}, {"vote_result_visible_type", 2},
                                               {"anonymous_type", 1}, {"vote_item_list", items}});
}

void BM_SplitAndGroupFourTabs(benchmark::State& state) {
    for (auto _ : state) {
        auto pages = signuplists::separateUsers(members());
        // The group counts are summed and handed to DoNotOptimize so that the compiler can't drop
        // the grouping as unused.
        int groups = 0;
        for (const auto& page : pages) groups += int(signuplists::groupsOf(page).size());
        benchmark::DoNotOptimize(groups);
        benchmark::DoNotOptimize(pages.data());
    }
}

// The same members copied into four lists by state with nothing else done.
void BM_PlainPartition(benchmark::State& state) {
    for (auto _ : state) {
        std::array<QList<SignUpUserModel>, 4> pages;
        for (const SignUpUserModel& m : members()) {
            pages[0] << m;
            // State 4 goes into the first list only, so the lists end with 5000, 1000, 2000 and
            // 1000 members.
            const int s = m.reconfirm_status;
            if (s == 2) pages[1] << m;
            else if (s == 0 || s == 1) pages[2] << m;
            else if (s == 3) pages[3] << m;
        }
        benchmark::DoNotOptimize(pages.data());
    }
}

void voteBlock(benchmark::State& state, const std::shared_ptr<CD_Vote>& vote) {
    // The view is made outside the loop, so its construction is not timed. Each pass sets the same
    // vote on the same view again.
    AnnmentDetail_VoteView block(375);
    for (auto _ : state) {
        block.setVote(vote);
        benchmark::DoNotOptimize(block.height());
    }
}

void BM_VoteBlock50(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count. The
    // static saves the vote once, on the first call, when the store is already open, and outside
    // the timed loop.
    static const auto vote = storedVote(QStringLiteral("v50"), 50);
    voteBlock(state, vote);
}

void BM_VoteBlock2(benchmark::State& state) {
    static const auto vote = storedVote(QStringLiteral("v2"), 2);
    voteBlock(state, vote);
}

BENCHMARK(BM_SplitAndGroupFourTabs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPartition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoteBlock50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoteBlock2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, since Qt picks its platform plugin while that is constructed.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kBenchMe);
    if (!home.openStore()) return 1;
    fillMembers();
    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);
    const auto& t = summary.timePerRun;
    // A filter on the command line can leave a benchmark out, and at() would throw for its missing
    // name, so each ratio is printed only when both halves ran.
    if (t.count("BM_SplitAndGroupFourTabs") && t.count("BM_PlainPartition"))
        std::printf("\nsplit and grouping of %d members into four tabs / plain partition: %.2fx (within 3x)\n", kMembers,
                    t.at("BM_SplitAndGroupFourTabs") / t.at("BM_PlainPartition"));
    // 50 options are 25 times 2, so linear growth gives at most about 25x, and the limit of 30x
    // leaves a little room.
    if (t.count("BM_VoteBlock50") && t.count("BM_VoteBlock2"))
        std::printf("vote block rebuild with 50 options / with 2: %.2fx (within 30x)\n",
                    t.at("BM_VoteBlock50") / t.at("BM_VoteBlock2"));
    return 0;
}
