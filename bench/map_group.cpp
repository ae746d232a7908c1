// The maps' drawing paths against bare baselines, best of turns:
//   - the friend map after a zoom: 150 people of a city (stored records with positions) regrouped
//     by the screen for the new region and the map painted, against a bare projection of the
//     same coordinates, the same grouping by pairwise screen distances, and QPainter drawing
//     the same marker pictures on a picture of the same size. Each round zooms in or out.
//   - a 20,000-point line on the map canvas painted, against QPainter::drawPolyline of the same
//     points projected by hand, with the same pen.
// Prints the ratios and the machine's load; the aims are within 2x and within 1.5x.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cmath>
#include <numeric>
#include <cstdio>

#include "support/BareProjection.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "support/ScreenBench.h"
#include "basescreens/BaseViewController.h"
#include "features/FriendMap/FriendMapMarks.h"
#include "features/FriendMap/FriendMap_ViewController.h"
#include "features/MapAttention/Logic/MapGrouping.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "foundation/NotificationCenter.h"
#include "maps/MapCanvas.h"
#include "ui/Images.h"
#include "ui/NavigationController.h"

namespace {

const QString kBenchMe = QStringLiteral("10001");
// Also scales the spread of the people below, so changing it alters how tightly they stand but not
// how far out they reach.
constexpr int kPeople = 150;
constexpr int kLinePoints = 20000;
// Shared by both benchmarks, for the canvas region as well as for the bare projection; the two
// sides draw the same scene only while they are centred on the same point.
const QGeoCoordinate kCentre(31.2363, 121.4803);

// Sets up the friend map once with a city and its people, then times two paths in turns: the
// screen's own regroup and paint after a region change, and the same work done by hand from the
// raw coordinates. The hand-made path takes its picture size and longitude span from the canvas,
// so it depends on the screen's turn having run first. Differing marker counts end the run with an
// error instead of a ratio.
void BM_FriendMapZoom(benchmark::State& state) {
    benchsupport::NavigationWindow screens(QSize(375, 667));
    platform::NavigationController* nav = screens.nav;
    BaseViewController::setRootNavControllerSource([nav] { return nav; });
    auto* map = new FriendMap_ViewController;
    nav->pushViewController(map, false);
    nav->finishTransition();
    PNGeoUserLocation here;
    here.setMyLoc(QGeoPositionInfo(kCentre, QDateTime::currentDateTimeUtc()));
    map->updateMapViewWithCity(City{310100, QStringLiteral("上海"), kCentre.latitude(), kCentre.longitude()}, here);

    QList<std::shared_ptr<CD_User>> people;
    QList<QGeoCoordinate> coordinates;
    // Each person is turned 2.399 radians from the one before, at a distance that grows with the
    // square root of i, so equal areas hold about equally many people. Person 0 stands on the
    // centre, and person 75 is 0.06 * sqrt(0.5), about 0.042 degrees out.
    for (int i = 0; i < kPeople; ++i) {
        // A spread over the city, about 0.12 degrees across.
        const double lat = kCentre.latitude() + 0.06 * std::sin(i * 2.399) * std::sqrt(i / double(kPeople));
        const double lng = kCentre.longitude() + 0.06 * std::cos(i * 2.399) * std::sqrt(i / double(kPeople));
        coordinates << QGeoCoordinate(lat, lng);
        people << CD_UserManager::saveWithDictionary(
            {{QStringLiteral("uid"), QString::number(20000 + i)},
             {QStringLiteral("nickname"), QStringLiteral("用户%1").arg(i)},
             {QStringLiteral("is_org"), 0},
             {QStringLiteral("map_info"), QVariantMap{{QStringLiteral("gps"), QVariantList{lat, lng}}}}});
    }
    // The people reach the screen by notification and not by a call on map, which is why the post
    // comes after the screen has been created and given its city.
    platform::NotificationCenter::defaultCenter().post(GetData::kPostMapUsersListByLocation, QVariant::fromValue(people));
    platform::MapCanvas* canvas = map->mapView();
    const QSizeF size = canvas->size();
    // Both pictures are fetched before any timing, so the bare turns pay for drawing them but not
    // for loading them.
    const QImage many = FriendMapMarks::markerImage(QStringLiteral("map_number10.png"));
    const QImage single = FriendMapMarks::markerImage(QStringLiteral("map_stranger.png"));
    // List entries that yield no city are skipped. The list is built once here, outside the bare
    // path's time.
    QList<std::pair<QString, QGeoCoordinate>> places;
    for (const QVariant& entry : GetData::readArrayFromBundle())
        if (const auto city = GetData::cityFromListEntry(entry))
            places.append({city->name, QGeoCoordinate(city->lat, city->lng)});

    // Counts the screen's turns only. An odd round asks for 0.05 degrees and an even one for 0.2,
    // so each turn changes the region and the screen cannot reuse the last grouping.
    int round = 0;
    int screenMarkers = 0, bareMarkers = 0;
    const auto span = [&] { return (round % 2) ? 0.05 : 0.2; };
    const auto viaScreen = [&] {
        return timedUnchecked([&] {
            canvas->setRegion(kCentre, span(), span());
            const QImage picture = canvas->render();
            screenMarkers = int(map->locationsArray().size());
            benchmark::DoNotOptimize(picture.constBits());
        });
    };
    const auto viaBare = [&] {
        // Read before the clock starts, and anew in each turn, because the zoom changes between
        // rounds.
        const double lonSpan = canvas->longitudeSpan();  // the region the screen settled on
        return timedUnchecked([&] {
            const benchsupport::BareProjection project(size, lonSpan, kCentre);
            QList<QPointF> points;
            points.reserve(kPeople);
            for (const QGeoCoordinate& c : coordinates) points << project(c.latitude(), c.longitude());
            // Leaders from the end; each takes everyone left within 35 points.
            QList<int> left(kPeople);
            // Indexes into points, in ascending order. Filtering keeps that order, so the next
            // leader is the highest index still ungrouped, starting at 149. A leader is at
            // distance 0 from itself and so counts as its own member, which makes left shrink on
            // each pass and the loop end.
            std::iota(left.begin(), left.end(), 0);
            QList<std::pair<int, int>> groups;  // leader, size
            while (!left.isEmpty()) {
                const int leader = left.last();
                QList<int> rest;
                int members = 0;
                for (int i : left) {
                    const float dx = float(points[i].x() - points[leader].x());
                    const float dy = float(points[i].y() - points[leader].y());
                    // The distance is cut to a whole number before the comparison: with a limit of
                    // 35, a neighbour 35.9 points away still joins and one at 36 does not.
                    // Rounding differently here could change the number of groups and fail the
                    // comparison with the screen's count.
                    if (int(std::sqrt(dx * dx + dy * dy)) <= MapGrouping::kGroupDistance)
                        ++members;
                    else
                        rest << i;
                }
                groups.append({leader, members});
                left = rest;
            }
            QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(0xF2, 0xEF, 0xE9));
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // The same base map: grid lines at round degrees and the cities in sight.
            double step = std::pow(10.0, std::floor(std::log10(lonSpan / 4)));
            // Keeps the grid from getting too dense. A span of 0.2 gives a step of 0.01, which
            // would be 20 intervals, so the step becomes 0.02; a span of 0.05 also gives 0.01, but
            // with 5 intervals it stays.
            if (lonSpan / step > 10) step *= 2;
            painter.setPen(QPen(QColor(0xD8, 0xD4, 0xCC), 1));
            const double west = kCentre.longitude() - lonSpan / 2, east = kCentre.longitude() + lonSpan / 2;
            // Starts at the multiple of step at or west of the left edge, so the lines sit on
            // round degrees and not at offsets from the edge.
            for (double lon = std::floor(west / step) * step; lon <= east; lon += step) {
                const double x = project(kCentre.latitude(), lon).x();
                painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
            }
            // Reaches a whole longitude span to either side, twice the range used across, to cover
            // a picture taller than it is wide. Lines that land outside the picture are dropped by
            // the test on y.
            const double north = kCentre.latitude() + lonSpan, south = kCentre.latitude() - lonSpan;
            for (double lat = std::floor(south / step) * step; lat <= north; lat += step) {
                const double y = project(lat, kCentre.longitude()).y();
                if (y >= 0 && y <= size.height()) painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
            }
            painter.setPen(QColor(0x66, 0x66, 0x66));
            for (const auto& [name, at] : places) {
                const QPointF p = project(at.latitude(), at.longitude());
                // The margin of 50 points at the sides and 20 above and below keeps cities whose
                // dot is just outside the picture, since part of the name may still show.
                if (!QRectF(-50, -20, size.width() + 100, size.height() + 40).contains(p)) continue;
                painter.drawEllipse(p, 2, 2);
                painter.drawText(p + QPointF(4, -4), name);
            }
            for (const auto& [leader, members] : groups) {
                const QImage& image = members > 1 ? many : single;
                const QSizeF s = image.deviceIndependentSize();
                // The picture is centred 25 points above the leader's own position, not on the
                // middle of the group. One of 40 by 50 would start 20 to the left and 50 above,
                // with its bottom edge on the point.
                painter.drawImage(QRectF(points[leader] - QPointF(s.width() / 2, s.height() / 2 + 25), s), image);
            }
            bareMarkers = int(groups.size());
        });
    };
    for (auto _ : state) {
        // Only the screen's turn advances round; the bare turn after it repeats the same region.
        const auto [screen, bare] = bestInTurns(30, [&] {
            ++round;
            return viaScreen();
        }, [&] { return viaBare(); });
        if (screenMarkers != bareMarkers) return state.SkipWithError("the two groupings differ");
        state.counters["ratio"] = double(screen) / double(bare);
        std::printf("friend map zoom, %d people (%d markers): screen regroup+paint %.3f ms vs bare projection, "
                    "pairwise distances and QPainter %.3f ms: %.2fx (aim 2x); load %s\n",
                    kPeople, screenMarkers, screen / 1e6, bare / 1e6, double(screen) / double(bare),
                    qPrintable(machineLoad()));
    }
    BaseViewController::setRootNavControllerSource(nullptr);
}
// One iteration is enough because the function repeats its turns itself. The time the library
// reports covers all of them together; the result to read is the ratio counter and the printed
// line.
BENCHMARK(BM_FriendMapZoom)->Iterations(1)->Unit(benchmark::kMillisecond);

// Times a canvas render of one long line against projecting and drawing the same points by hand.
// The region is fixed, so the size and span are read once and hold for all turns.
void BM_Polyline(benchmark::State& state) {
    platform::MapCanvas canvas;
    canvas.resize(375, 603);
    canvas.setRegion(kCentre, 0.2, 0.2);
    QList<QGeoCoordinate> path;
    path.reserve(kLinePoints);
    // The distance from the centre grows with t, and the differing factors 40 and 37 make the line
    // cross itself instead of forming a plain spiral. It stays within 0.08 degrees of the centre,
    // inside the 0.1 on either side that the region asks for.
    for (int i = 0; i < kLinePoints; ++i) {
        const double t = i / double(kLinePoints);
        path << QGeoCoordinate(kCentre.latitude() + 0.08 * std::sin(t * 40) * t, kCentre.longitude() + 0.08 * std::cos(t * 37) * t);
    }
    const QColor colour(0x1E, 0x88, 0xE5);
    canvas.addPolyline(path, colour, 3);
    const QSizeF size = canvas.size();
    const double lonSpan = canvas.longitudeSpan();
    const auto viaCanvas = [&] {
        return timedUnchecked([&] {
            const QImage picture = canvas.render();
            benchmark::DoNotOptimize(picture.constBits());
        });
    };
    // Projects all the points again in each turn, so the projection is part of the measured time,
    // as are the creation and filling of the picture.
    const auto viaBare = [&] {
        return timedUnchecked([&] {
            const benchsupport::BareProjection project(size, lonSpan, kCentre);
            QPolygonF polygon;
            polygon.reserve(kLinePoints);
            for (const QGeoCoordinate& c : path) polygon << project(c.latitude(), c.longitude());
            QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(0xF2, 0xEF, 0xE9));
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(polygon);
        });
    };
    for (auto _ : state) {
        const auto [drawn, bare] = bestInTurns(10, viaCanvas, viaBare);
        state.counters["ratio"] = double(drawn) / double(bare);
        std::printf("polyline of %d points: canvas %.3f ms vs drawPolyline %.3f ms: %.2fx (aim 1.5x); load %s\n",
                    kLinePoints, drawn / 1e6, bare / 1e6, double(drawn) / double(bare), qPrintable(machineLoad()));
    }
}
BENCHMARK(BM_Polyline)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The order matters: the offscreen choice has to precede QApplication, which picks its platform
// when constructed, and the signed-in home and its store must be ready before the friend map
// benchmark saves its people. The marker pictures are installed before the benchmarks ask for
// them. A store that does not open ends the program with 1.
int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kBenchMe);
    if (!home.openStore()) return 1;
    FriendMapMarks::installImages();
    benchsupport::runBenchmarks(argc, argv);
    return 0;
}
