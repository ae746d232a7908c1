// A pull at the trade records' footer, as the screen and the wallet logic do it: the stored
// list read with one page more, the server's page of ten stored into the wallet, and the list
// read back from the store; the first pull (10 trades shown) against the 50th (500 shown).
// Beside it, plain SQLite doing the same in the same process: ten rows inserted by a prepared
// statement in one transaction and two prepared SELECTs of the newest n with LIMIT. Taken in
// turns, best of each; prints both ratios of the 50th pull to the first (goal: the app within
// 1.5x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <tuple>

#include "BestInTurns.h"
#include "MainViews/Wallet/Logic/WalletLogic.h"
#include "Storage/CD_WalletAccountManager.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/StorageSession.h"
#include "store/ObjectStore.h"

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

class RecordsPlain {
public:
    explicit RecordsPlain(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        QStringList defs, places;
        for (const QString& c : columns()) {
            defs << QStringLiteral("\"%1\"").arg(c);
            places << QStringLiteral("?");
        }
        sqlite3_exec(db_, QStringLiteral("CREATE TABLE trade (pk INTEGER PRIMARY KEY, %1)").arg(defs.join(", ")).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "CREATE INDEX trade_page ON trade (relation_account_id, modify_time)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_,
                           QStringLiteral("INSERT INTO trade (%1) VALUES (%2)").arg(defs.join(", "), places.join(", ")).toUtf8().constData(),
                           -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT * FROM trade WHERE relation_account_id = ? ORDER BY modify_time DESC LIMIT ?", -1,
                           &newest_, nullptr);
    }
    ~RecordsPlain() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(newest_);
        sqlite3_close_v2(db_);
    }
    bool store(const QVariantList& records) {
        bool ok = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QVariant& v : records) {
            const QVariantMap r = v.toMap();
            std::vector<QByteArray> texts;
            texts.reserve(size_t(columns().size()));
            int place = 1;
            for (const QString& c : columns()) {
                const QVariant value = r.value(c);
                if (value.typeId() == QMetaType::QString) {
                    texts.push_back(value.toString().toUtf8());
                    sqlite3_bind_text(insert_, place, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
                } else {
                    sqlite3_bind_double(insert_, place, value.toDouble());
                }
                ++place;
            }
            ok &= sqlite3_step(insert_) == SQLITE_DONE;
            sqlite3_reset(insert_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    int newest(int count) {
        const QByteArray id = kRecordsAccount.toUtf8();
        sqlite3_bind_text(newest_, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(newest_, 2, count);
        int rows = 0;
        while (sqlite3_step(newest_) == SQLITE_ROW) ++rows;
        sqlite3_reset(newest_);
        return rows;
    }

private:
    static const QStringList& columns() {
        static const QStringList c = recordsTrade(0).keys();
        return c;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* newest_ = nullptr;
};

qint64 recordsTimed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

// One pull of the app: what the screen shows at once, the page stored, the list read back.
bool recordsAppPull(int pull) {
    const qint64 shown = qint64(pull) * kRecordsPage;
    const auto local = WalletLogic::getUserTradeListBySeqFromLocal(kRecordsMe, shown + kRecordsPage);
    WalletLogic::storeTradeRecords(1, kRecordsMe, recordsPage(pull));
    return local.size() == shown &&
           WalletLogic::getUserTradeListBySeqFromLocal(kRecordsMe, shown + kRecordsPage).size() == shown + kRecordsPage;
}

bool recordsPlainPull(RecordsPlain& plain, int pull) {
    const int shown = pull * kRecordsPage;
    return plain.newest(shown + kRecordsPage) == shown && plain.store(recordsPage(pull)) &&
           plain.newest(shown + kRecordsPage) == shown + kRecordsPage;
}

void BM_TradeRecordPulls(benchmark::State& state) {
    qint64 firstApp = -1, lastApp = -1, firstPlain = -1, lastPlain = -1;
    for (auto _ : state) {
        QTemporaryDir dir;
        qputenv("PELLION_HOME", dir.path().toUtf8());
        StorageSession::setMyUidProvider([] { return kRecordsMe; });
        if (!CoreDataModelManagerBase::setupStoreForUid(kRecordsMe)) return state.SkipWithError("no store");
        CD_WalletAccountManager::saveWithDictionary(
            {{"_id", kRecordsAccount}, {"relation_id", kRecordsMe}, {"account_type", 1}, {"account_balance", 100.0}});
        RecordsPlain plain(dir.filePath("plain.sqlite"));
        for (int pull = 0; pull < kRecordsPulls; ++pull) {
            const auto [app, bare] = bestInTurns(1, [&] { return recordsTimed([&] { return recordsAppPull(pull); }); },
                                                 [&] { return recordsTimed([&] { return recordsPlainPull(plain, pull); }); });
            if (app < 0) return state.SkipWithError("a pull went wrong");
            if (pull == 0) {
                firstApp = firstApp < 0 ? app : std::min(firstApp, app);
                firstPlain = firstPlain < 0 ? bare : std::min(firstPlain, bare);
            }
            if (pull == kRecordsPulls - 1) {
                lastApp = lastApp < 0 ? app : std::min(lastApp, app);
                lastPlain = lastPlain < 0 ? bare : std::min(lastPlain, bare);
                state.SetIterationTime(double(app) / 1e9);
            }
        }
        platform::store::ObjectStore::cleanUp();
        StorageSession::setMyUidProvider({});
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
