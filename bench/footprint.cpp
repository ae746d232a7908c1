// A day of footprint drawn: 17,280 positions (one every 5 s) through the filter, the morning and
// afternoon lines and the spread markers on the map canvas, against a bare pass over the same
// positions computing the same great-circle distances, noon split and Web-Mercator projections
// with plain arithmetic. Best of turns; prints the ratio and the machine's load (aim 2x).
#include <benchmark/benchmark.h>

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdio>

#include "support/BareProjection.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/MapAttention/Logic/MapAttentionFootprint.h"
#include "maps/MapCanvas.h"

namespace {

// One position every 5 s fills a day exactly: 17280 * 5 = 86400 s.
constexpr int kFootprintPoints = 17280;
constexpr double kFootprintPi = 3.141592653589793;

// Both sides read the same points and leave their marker count in a shared variable, so the ratio
// is reported only when the two counts agree.
void BM_FootprintDay(benchmark::State& state) {
    const QDate day(2024, 5, 20);
    const double start = double(day.startOfDay().toSecsSinceEpoch());
    QList<MapAttentionLocationInfoModel> points;  // newest first, a walk with pauses
    points.reserve(kFootprintPoints);
    for (int i = kFootprintPoints - 1; i >= 0; --i) {
        MapAttentionLocationInfoModel p;
        p.ownerUid = QStringLiteral("1002");
        p.gpsTime = start + i * 5.0;
        // Sixty positions make a block, and in every third block the walk's factor is held at the
        // block's first index: i = 200 is in block 3 and gives 180, while i = 70 is in block 1 and
        // stays 70.
        const int moving = (i / 60) % 3 ? i : (i / 60) * 60;  // every third minute stands still
        p.latitude = 31.20 + 0.00002 * moving * std::sin(i / 3000.0);
        p.longitude = 121.45 + 0.00002 * moving * std::cos(i / 2500.0) * 0.5;
        // Every eleventh position gets a range of 400, over the limit of 100 used below, so that
        // both sides have positions to drop.
        p.locationType = i % 11 ? 2 : 1;
        p.pointRange = i % 11 ? 20 : 400;
        points << p;
    }
    platform::MapCanvas canvas;
    canvas.resize(375, 603);
    canvas.setRegion(QGeoCoordinate(31.2, 121.45), 0.3, 0.3);
    int drawnMarkers = 0, bareMarkers = 0;
    const auto viaFootprint = [&] {
        return timedUnchecked([&] {
            const auto filtered = MapAttentionFootprint::filter(points, 1, 100);
            const auto lines = MapAttentionFootprint::lines(filtered);
            const auto markers = MapAttentionFootprint::markers(
                filtered, false, [&](const QGeoCoordinate& c) { return canvas.pointForCoordinate(c); });
            drawnMarkers = int(markers.size());
            benchmark::DoNotOptimize(lines.morning.size() + lines.afternoon.size());
        });
    };
    const auto viaBare = [&] {
        return timedUnchecked([&] {
            // Built inside the timed part, so its setup counts towards the bare time.
            const benchsupport::BareProjection project(canvas.size(), canvas.longitudeSpan(), canvas.center());
            const double noon = double(QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
            const double rad = kFootprintPi / 180.0;
            std::vector<const MapAttentionLocationInfoModel*> kept;
            kept.reserve(points.size());
            const MapAttentionLocationInfoModel* prev = nullptr;
            for (const auto& p : points) {
                if (prev) {
                    const double s = std::sin((p.latitude - prev->latitude) * rad / 2);
                    const double t = std::sin((p.longitude - prev->longitude) * rad / 2);
                    const double h = s * s + std::cos(p.latitude * rad) * std::cos(prev->latitude * rad) * t * t;
                    // The haversine distance in metres. The min keeps rounding from pushing asin
                    // out of its domain. A step under 1 m leaves prev alone, so small steps add up
                    // until they pass 1 m together.
                    if (2 * 6371008.8 * std::asin(std::sqrt(std::min(1.0, h))) < 1) continue;
                }
                // The first position is kept whatever its range. One dropped for its range still
                // becomes prev, so the next distance is measured from it.
                if (kept.empty() || p.pointRange <= 100) kept.push_back(&p);
                prev = &p;
            }
            // The last position to pass the distance test closes the track even when its range had
            // dropped it.
            if (prev && kept.back() != prev) kept.push_back(prev);
            QList<QGeoCoordinate> am, pm;
            for (const auto* p : kept) (p->gpsTime < noon ? am : pm) << QGeoCoordinate(p->latitude, p->longitude);
            int markers = 4;
            QPointF reference = project(kept.front()->latitude, kept.front()->longitude);
            // The first and last kept positions are left out of this loop. Another counts once it
            // is 30 pixels or more from the last one counted: dx = 18, dy = 24 gives 324 + 576 =
            // 900, which is not below 900, so it counts.
            for (size_t i = 1; i + 1 < kept.size(); ++i) {
                const QPointF at = project(kept[i]->latitude, kept[i]->longitude);
                const double dx = at.x() - reference.x(), dy = at.y() - reference.y();
                if (dx * dx + dy * dy < 900) continue;
                ++markers;
                reference = at;
            }
            bareMarkers = markers;
            benchmark::DoNotOptimize(am.size() + pm.size());
        });
    };
    for (auto _ : state) {
        const auto [drawn, bare] = bestInTurns(20, viaFootprint, viaBare);
        // Different counts mean that the two sides did different work, and their ratio would say
        // nothing.
        if (drawnMarkers != bareMarkers) return state.SkipWithError("the two marker counts differ");
        state.counters["ratio"] = double(drawn) / double(bare);
        std::printf("footprint day of %d positions (%d markers): filter, lines and markers %.3f ms vs bare distances "
                    "and projections %.3f ms: %.2fx (aim 2x); load %s\n",
                    kFootprintPoints, drawnMarkers, drawn / 1e6, bare / 1e6, double(drawn) / double(bare),
                    qPrintable(machineLoad()));
    }
}
// One iteration is enough, since bestInTurns repeats both sides itself.
BENCHMARK(BM_FootprintDay)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the QApplication, because Qt picks its platform plugin while that is
    // constructed.
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
