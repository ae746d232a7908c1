// The position collector's path against a bare baseline, best of turns: 10,000 replayed fixes
// (a minute and 150 m apart, all kept) through the collector's batch intake (conversion to the
// map's system, the filter, the point texts, the pending table in one transaction) and the upload
// texts read back from the pending table, against bare conversion of the same fixes and prepared
// inserts of the same rows in one transaction. Each turn starts from an empty table.
// Prints the ratio; the aim is within 2x.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoPositionInfo>

#include <cstdio>
#include <sqlite3.h>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/MapAttention/Logic/GeoConversion.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MapAttentionLocationInfoManager.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
constexpr int kFixes = 10000;

QList<QGeoPositionInfo> track() {
    QList<QGeoPositionInfo> out;
    const QGeoCoordinate start(31.2300, 121.4700);
    for (int i = 0; i < kFixes; ++i) {
        QGeoPositionInfo p(start.atDistanceAndAzimuth(150.0 * i, 0),
                           QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + qint64(i) * 60'000, Qt::UTC));
        p.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 10 + i % 80);
        out << p;
    }
    return out;
}

bool emptyPending() {
    const auto c = DBDataAccess_New::shareInstance()->database();
    return c && c->executeUpdate(QStringLiteral("DELETE FROM attentionLocationInfoUnupload"));
}

struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        return sqlite3_prepare_v2(db,
                                  "INSERT INTO attentionLocationInfoUnupload (ownerUid, gpsTime, longitude, latitude, "
                                  "locationType, pointRange) values (?, ?, ?, ?, ?, ?)",
                                  -1, &ins, nullptr) == SQLITE_OK;
    }
    // Converts every fix and inserts it, all in one transaction.
    bool store(const QList<QGeoPositionInfo>& fixes) {
        const QByteArray owner = kBenchMe.toUtf8();
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QGeoPositionInfo& fix : fixes) {
            const QGeoPositionInfo p = GeoConversion::geoFromEarth(fix);
            const double accuracy = p.attribute(QGeoPositionInfo::HorizontalAccuracy);
            sqlite3_bind_text(ins, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
            sqlite3_bind_double(ins, 2, double(p.timestamp().toSecsSinceEpoch()));
            sqlite3_bind_double(ins, 3, p.coordinate().longitude());
            sqlite3_bind_double(ins, 4, p.coordinate().latitude());
            sqlite3_bind_int(ins, 5, accuracy <= 50 ? 2 : 1);
            sqlite3_bind_int(ins, 6, int(accuracy));
            ok = ok && sqlite3_step(ins) == SQLITE_DONE;
            sqlite3_reset(ins);
        }
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
};

void BM_MapCollect(benchmark::State& state) {
    const QList<QGeoPositionInfo> fixes = track();
    Bare bare;
    if (!DBDataAccess_New::shareInstance()->database() ||
        !bare.open(DBDataAccess_New::shareInstance()->destDataBaseFilePath()))
        return state.SkipWithError("the per-user database did not open");
    MapAttentionUpload& collector = MapAttentionUpload::sharedInstance();
    collector.setFrequencyTime(60);
    qsizetype uploaded = 0;
    const auto viaCollector = [&] {
        if (!emptyPending()) return qint64(-1);
        collector.reset();
        return timed([&] {
            if (collector.takeFixes(fixes).size() != kFixes) return false;
            QStringList texts;
            for (const auto& p : MapAttentionLocationInfoManagerUnupload::shareInstance().getModelByOwner(kBenchMe))
                texts << p.uploadText();
            uploaded = texts.size();
            return uploaded == kFixes;
        });
    };
    const auto viaBare = [&] {
        if (!emptyPending()) return qint64(-1);
        return timed([&] { return bare.store(fixes); });
    };
    for (auto _ : state) {
        const auto [collected, plain] = bestInTurns(5, viaCollector, viaBare);
        if (collected < 0) return state.SkipWithError("a turn failed");
        state.counters["ratio"] = double(collected) / double(plain);
        std::printf("%d fixes: collector (convert, filter, store, upload texts) %.1f ms vs bare conversion and "
                    "inserts %.1f ms: %.2fx (aim 2x)\n",
                    kFixes, collected / 1e6, plain / 1e6, double(collected) / double(plain));
    }
}
BENCHMARK(BM_MapCollect)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchsupport::SignedInHome home(kBenchMe);
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
