// A trade-list reply of 200 trades stored into a personal wallet that already holds 20,000,
// then the newest 20 read back, as the wallet logic does after every trade-list reply; beside
// plain SQLite doing the same job in the same process: the 200 records inserted by a prepared
// statement in one transaction (every field of the record in a column) and a prepared SELECT
// of the newest 20 by account and time with LIMIT. Taken in turns, five rounds, best of each;
// prints the ratio (goal: within 3x).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <algorithm>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "support/WalletTradeBench.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
const QString kAccountId = QStringLiteral("wa-bench");
constexpr int kStored = 20000;
constexpr int kReply = 200;
constexpr int kPage = 20;
constexpr qint64 kFirstTime = 1'700'000'000'000LL;

QVariantMap tradeRecord(const QString& id, qint64 time) {
    return {{"_id", id},
            {"order_type", 1},
            {"order_status", 5},
            {"order_name", "钱包充值"},
            {"order_description", "充值50.00元"},
            {"money", 50.0},
            {"my_uid", kBenchMe},
            {"relation_account_id", kAccountId},
            {"payment_mode", "alipay"},
            {"create_time", time},
            {"modify_time", time}};
}

QVariantList replyOf(const QString& prefix, qint64 from) {
    QVariantList out;
    for (int i = 0; i < kReply; ++i) out << tradeRecord(QStringLiteral("%1-%2").arg(prefix).arg(i), from + i);
    return out;
}

void BM_WalletTradeReply(benchmark::State& state) {
    QTemporaryDir dir;
    if (!walletbench::openStore(dir.path(), kBenchMe, kAccountId)) return state.SkipWithError("no store");
    walletbench::PlainTrades plain(dir.filePath("plain.sqlite"), tradeRecord(QStringLiteral("x"), 0).keys(), kAccountId);
    // The 20,000 already there, on both sides.
    for (int chunk = 0; chunk < kStored / kReply; ++chunk) {
        const QVariantList records = replyOf(QStringLiteral("old%1").arg(chunk), kFirstTime + chunk * kReply);
        WalletLogic::storeTradeRecords(1, kBenchMe, records);
        plain.store(records);
    }
    int round = 0;
    qint64 app = -1, bare = -1;
    for (auto _ : state) {
        const qint64 from = kFirstTime + kStored + qint64(round) * kReply;
        const QString prefix = QStringLiteral("new%1").arg(round++);
        const auto [roundApp, roundBare] = bestInTurns(
            1,
            [&] {
                return timed([&] {
                    WalletLogic::storeTradeRecords(1, kBenchMe, replyOf(prefix, from));
                    return WalletLogic::getUserTradeListBySeqFromLocal(kBenchMe, kPage).size() == kPage;
                });
            },
            [&] { return timed([&] { return plain.store(replyOf(prefix, from)) && plain.newest(kPage) == kPage; }); });
        if (roundApp < 0) return state.SkipWithError("a round went wrong");
        // The best round of each side: the machine is shared, and a busy moment is not the code.
        keepBest(app, roundApp);
        keepBest(bare, roundBare);
        state.SetIterationTime(double(roundApp) / 1e9);
    }
    std::printf("wallet trade reply (200 into 20,000, newest 20): app %.2f ms, plain SQLite %.2f ms, ratio %.2fx (goal 3x)\n",
                double(app) / 1e6, double(bare) / 1e6, bare > 0 ? double(app) / double(bare) : 0.0);
    walletbench::closeStore();
}
BENCHMARK(BM_WalletTradeReply)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
