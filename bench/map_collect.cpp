// The position collector's path as a user without network meets it, against a plain baseline of
// the same work, best of turns: 2,500 fixes (a minute and 150 m apart, all kept), each taken as
// the device delivers it (conversion to the map's system, the filter, the point, the pending
// table in a transaction of its own) and followed by the upload's read of the points it would
// send (the first pending ones, as many as one upload carries) into their upload texts; the
// sends themselves fail, so the points pile up. Beside it, in turns: the bare conversion of each
// fix, a prepared insert committed alone and a prepared SELECT of the same first pending rows
// into the same texts, on the per-user file with its journal and synchronous settings. Each
// turn starts from an empty table. Prints the ratio; the aim is within 2x.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtPositioning/QGeoPositionInfo>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/MapAttention/Logic/GeoConversion.h"
#include "features/MapAttention/Logic/MapAttentionUpload.h"
#include "client/GetData/FieldLimits.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MapAttentionLocationInfoManager.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
constexpr int kFixes = 2500;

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
    sqlite3_stmt* first = nullptr;
    bool open(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 5000);
        benchsupport::requireOk(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
        return sqlite3_prepare_v2(db,
                                  "INSERT OR IGNORE INTO attentionLocationInfoUnupload (ownerUid, gpsTime, longitude, "
                                  "latitude, locationType, pointRange) values (?, ?, ?, ?, ?, ?)",
                                  -1, &ins, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "SELECT gpsTime, latitude, longitude, locationType, pointRange FROM "
                                  "attentionLocationInfoUnupload WHERE ownerUid = ? ORDER BY rowid LIMIT ?",
                                  -1, &first, nullptr) == SQLITE_OK;
    }
    // Converts each fix, inserts it in a transaction of its own, and reads the first pending
    // points into their upload texts.
    bool store(const QList<QGeoPositionInfo>& fixes, qsizetype* lastRead) {
        const QByteArray owner = kBenchMe.toUtf8();
        for (const QGeoPositionInfo& fix : fixes) {
            const QGeoPositionInfo p = GeoConversion::geoFromEarth(fix);
            const double accuracy = p.attribute(QGeoPositionInfo::HorizontalAccuracy);
            sqlite3_bind_text(ins, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
            sqlite3_bind_double(ins, 2, double(p.timestamp().toSecsSinceEpoch()));
            sqlite3_bind_double(ins, 3, p.coordinate().longitude());
            sqlite3_bind_double(ins, 4, p.coordinate().latitude());
            sqlite3_bind_int(ins, 5, accuracy <= 50 ? 2 : 1);
            sqlite3_bind_int(ins, 6, int(accuracy));
            const bool inserted = sqlite3_step(ins) == SQLITE_DONE;
            sqlite3_reset(ins);
            if (!inserted) return false;
            sqlite3_bind_text(first, 1, owner.constData(), int(owner.size()), SQLITE_STATIC);
            sqlite3_bind_int(first, 2, FieldLimits::kMapPointsPerUpload);
            QStringList texts;
            while (sqlite3_step(first) == SQLITE_ROW)
                texts << QStringLiteral("%1;%2;%3;%4;%5")
                             .arg(qint64(sqlite3_column_double(first, 0)) * 1000)
                             .arg(sqlite3_column_double(first, 1), 0, 'f', 6)
                             .arg(sqlite3_column_double(first, 2), 0, 'f', 6)
                             .arg(sqlite3_column_int(first, 3))
                             .arg(sqlite3_column_int(first, 4));
            sqlite3_reset(first);
            *lastRead = texts.size();
        }
        return true;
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
            for (const QGeoPositionInfo& fix : fixes) {
                if (collector.createDataAndSave(GeoConversion::geoFromEarth(fix)).isEmpty()) return false;
                QStringList texts;
                for (const auto& p : MapAttentionUpload::pendingUpload(kBenchMe)) texts << p.uploadText();
                uploaded = texts.size();
            }
            return uploaded == std::min(kFixes, FieldLimits::kMapPointsPerUpload);
        });
    };
    qsizetype plainRead = 0;
    const auto viaBare = [&] {
        if (!emptyPending()) return qint64(-1);
        return timed([&] { return bare.store(fixes, &plainRead) && plainRead == uploaded; });
    };
    for (auto _ : state) {
        const auto [collected, plain] = bestInTurns(3, viaCollector, viaBare);
        if (collected < 0) return state.SkipWithError("a turn failed");
        state.counters["ratio"] = double(collected) / double(plain);
        std::printf("%d fixes, each: collector (convert, filter, store, the upload's texts) %.1f ms vs bare "
                    "conversion, insert and read of the same rows %.1f ms: %.2fx (aim 2x), load %s\n",
                    kFixes, collected / 1e6, plain / 1e6, double(collected) / double(plain),
                    qPrintable(machineLoad()));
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
