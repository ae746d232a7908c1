// A pull at the trade records' footer, as the screen and the wallet logic do it: the stored
// list read with one page more, the server's page of ten stored into the wallet, and the list
// read back from the store; the first pull (10 trades shown) against the 50th (500 shown).
// Beside it, plain SQLite doing the same in the same process: ten rows inserted by a prepared
// statement in one transaction and two prepared SELECTs of the newest n with LIMIT. Taken in
// turns, best of each; prints both ratios of the 50th pull to the first (goal: the app within
// 1.5x).
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <tuple>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "support/WalletTradeBench.h"

namespace {

const QString kRecordsMe = QStringLiteral("10001");
const QString kRecordsAccount = QStringLiteral("wa-records");
constexpr int kRecordsPage = 10;
constexpr int kRecordsPulls = 50;
constexpr qint64 kRecordsFirstTime = 1'700'000'000'000LL;

QVariantMap recordsTrade(int n) {
    return {{"_id", QStringLiteral("t%1").arg(n)},
            {"order_type", 7},
            {"order_status", 5},
            {"order_name", "转账"},
            {"order_description", "您向[李明]转账12.50元"},
            {"money", 12.5},
            {"my_uid", kRecordsMe},
            {"relation_account_id", kRecordsAccount},
            {"payment_mode", "pellion"},
            {"remarks", "午饭"},
            {"create_time", kRecordsFirstTime - n},
            {"modify_time", kRecordsFirstTime - n}};
}

// Page `pull` (from 0) as the server sends it: the next ten, older than those before.
QVariantList recordsPage(int pull) {
    QVariantList out;
    for (int i = 0; i < kRecordsPage; ++i) out << recordsTrade(pull * kRecordsPage + i);
    return out;
}

// One pull of the app as the screen makes it: the stored list shown at once, the page stored,
// the list read back and shown. `shown` is the screen's list, held from one pull to the next.
bool recordsAppPull(int pull, QList<WalletLogic::TradePtr>& shown) {
    const qint64 count = qint64(pull) * kRecordsPage;
    shown = WalletLogic::getUserTradeListBySeqFromLocal(kRecordsMe, count + kRecordsPage);
    if (shown.size() != count) return false;
    WalletLogic::storeTradeRecords(1, kRecordsMe, recordsPage(pull));
    shown = WalletLogic::getUserTradeListBySeqFromLocal(kRecordsMe, count + kRecordsPage);
    return shown.size() == count + kRecordsPage;
}

bool recordsPlainPull(walletbench::PlainTrades& plain, int pull) {
    const int shown = pull * kRecordsPage;
    return plain.newest(shown + kRecordsPage) == shown && plain.store(recordsPage(pull)) &&
           plain.newest(shown + kRecordsPage) == shown + kRecordsPage;
}

void BM_TradeRecordPulls(benchmark::State& state) {
    qint64 firstApp = -1, lastApp = -1, firstPlain = -1, lastPlain = -1;
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!walletbench::openStore(dir.path(), kRecordsMe, kRecordsAccount)) return state.SkipWithError("no store");
        walletbench::PlainTrades plain(dir.filePath("plain.sqlite"), recordsTrade(0).keys(), kRecordsAccount);
        QList<WalletLogic::TradePtr> shown;
        for (int pull = 0; pull < kRecordsPulls; ++pull) {
            const auto [app, bare] = bestInTurns(1, [&] { return timed([&] { return recordsAppPull(pull, shown); }); },
                                                 [&] { return timed([&] { return recordsPlainPull(plain, pull); }); });
            if (app < 0) return state.SkipWithError("a pull went wrong");
            if (pull == 0) {
                keepBest(firstApp, app);
                keepBest(firstPlain, bare);
            }
            if (pull == kRecordsPulls - 1) {
                keepBest(lastApp, app);
                keepBest(lastPlain, bare);
                state.SetIterationTime(double(app) / 1e9);
            }
        }
        shown.clear();
        walletbench::closeStore();
    }
    std::printf("trade record pulls: app first %.3f ms, 50th %.3f ms, ratio %.2fx (goal 1.5x); plain SQLite first "
                "%.3f ms, 50th %.3f ms, ratio %.2fx; app/plain at the 50th %.2fx\n",
                double(firstApp) / 1e6, double(lastApp) / 1e6, firstApp > 0 ? double(lastApp) / double(firstApp) : 0.0,
                double(firstPlain) / 1e6, double(lastPlain) / 1e6,
                firstPlain > 0 ? double(lastPlain) / double(firstPlain) : 0.0,
                lastPlain > 0 ? double(lastApp) / double(lastPlain) : 0.0);
}
BENCHMARK(BM_TradeRecordPulls)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
