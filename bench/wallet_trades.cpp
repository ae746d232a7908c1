// A trade-list reply of 200 trades stored into a personal wallet that already holds 20,000,
// then the newest 20 read back, as the wallet logic does after every trade-list reply; beside
// plain SQLite doing the same job in the same process: the 200 records inserted by a prepared
// statement in one transaction (every field of the record in a column) and a prepared SELECT
// of the newest 20 by account and time with LIMIT. Taken in turns, best of each; prints the
// ratio (goal: within 3x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <tuple>

#include "BestInTurns.h"
#include "MainViews/Wallet/Logic/WalletLogic.h"
#include "Storage/CD_WalletAccount.h"
#include "Storage/CD_WalletAccountManager.h"
#include "Storage/CD_WalletTrade.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "Storage/StorageSession.h"
#include "store/ObjectStore.h"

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

class PlainTrades {
public:
    explicit PlainTrades(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        QStringList defs, places;
        for (const QString& c : columns()) {
            defs << QStringLiteral("\"%1\"").arg(c);
            places << QStringLiteral("?");
        }
        exec(QStringLiteral("CREATE TABLE trade (pk INTEGER PRIMARY KEY, %1)").arg(defs.join(", ")));
        exec(QStringLiteral("CREATE INDEX trade_page ON trade (relation_account_id, modify_time)"));
        sqlite3_prepare_v2(db_,
                           QStringLiteral("INSERT INTO trade (%1) VALUES (%2)").arg(defs.join(", "), places.join(", ")).toUtf8().constData(),
                           -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT * FROM trade WHERE relation_account_id = ? ORDER BY modify_time DESC LIMIT ?", -1,
                           &page_, nullptr);
    }
    ~PlainTrades() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(page_);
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
    int newest() {
        const QByteArray id = kAccountId.toUtf8();
        sqlite3_bind_text(page_, 1, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_int(page_, 2, kPage);
        int rows = 0;
        while (sqlite3_step(page_) == SQLITE_ROW) ++rows;
        sqlite3_reset(page_);
        return rows;
    }

private:
    static const QStringList& columns() {
        static const QStringList c = tradeRecord(QStringLiteral("x"), 0).keys();
        return c;
    }
    void exec(const QString& sql) { sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
};

qint64 timed(const std::function<bool()>& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

void BM_WalletTradeReply(benchmark::State& state) {
    QTemporaryDir dir;
    qputenv("PELLION_HOME", dir.path().toUtf8());
    StorageSession::setMyUidProvider([] { return kBenchMe; });
    if (!CoreDataModelManagerBase::setupStoreForUid(kBenchMe)) return state.SkipWithError("no store");
    CD_WalletAccountManager::saveWithDictionary(
        {{"_id", kAccountId}, {"relation_id", kBenchMe}, {"account_type", 1}, {"account_balance", 100.0}});
    PlainTrades plain(dir.filePath("plain.sqlite"));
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
        std::tie(app, bare) = bestInTurns(
            1,
            [&] {
                return timed([&] {
                    WalletLogic::storeTradeRecords(1, kBenchMe, replyOf(prefix, from));
                    return WalletLogic::getUserTradeListBySeqFromLocal(kBenchMe, kPage).size() == kPage;
                });
            },
            [&] { return timed([&] { return plain.store(replyOf(prefix, from)) && plain.newest() == kPage; }); });
        state.SetIterationTime(double(app) / 1e9);
    }
    std::printf("wallet trade reply (200 into 20,000, newest 20): app %.2f ms, plain SQLite %.2f ms, ratio %.2fx (goal 3x)\n",
                double(app) / 1e6, double(bare) / 1e6, bare > 0 ? double(app) / double(bare) : 0.0);
    platform::store::ObjectStore::cleanUp();
    StorageSession::setMyUidProvider({});
}
BENCHMARK(BM_WalletTradeReply)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
