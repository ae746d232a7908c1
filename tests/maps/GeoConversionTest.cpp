// Coordinate conversions and the screen grouping of map marks.
#include "features/MapAttention/Logic/GeoConversion.h"
#include "features/MapAttention/Logic/MapGrouping.h"

#include <QtCore/QDateTime>
#include <QtPositioning/QGeoCoordinate>
#include <gtest/gtest.h>

namespace {

QGeoPositionInfo position(double latitude, double longitude)
{
    QGeoPositionInfo info(QGeoCoordinate(latitude, longitude, 12.5),
                          QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 8.0);
    info.setAttribute(QGeoPositionInfo::VerticalAccuracy, 15.0);
    info.setAttribute(QGeoPositionInfo::Direction, 270.0);
    info.setAttribute(QGeoPositionInfo::GroundSpeed, 3.25);
    return info;
}

void expectKeptAttributes(const QGeoPositionInfo& converted, const QGeoPositionInfo& source)
{
    EXPECT_EQ(converted.timestamp(), source.timestamp());
    EXPECT_DOUBLE_EQ(converted.coordinate().altitude(), source.coordinate().altitude());
    for (auto attribute : {QGeoPositionInfo::HorizontalAccuracy, QGeoPositionInfo::VerticalAccuracy,
                           QGeoPositionInfo::Direction, QGeoPositionInfo::GroundSpeed})
        EXPECT_DOUBLE_EQ(converted.attribute(attribute), source.attribute(attribute));
}

TEST(GeoConversion, OutsideTheBoxOnlyTheMapStepShifts)
{
    const QGeoPositionInfo tokyoArea = position(35.7, 139.7);
    const QGeoPositionInfo mars = GeoConversion::marsFromEarth(tokyoArea);
    EXPECT_DOUBLE_EQ(mars.coordinate().latitude(), 35.7);
    EXPECT_DOUBLE_EQ(mars.coordinate().longitude(), 139.7);
    const QGeoPositionInfo geo = GeoConversion::geoFromMars(mars);
    EXPECT_GT(std::abs(geo.coordinate().longitude() - 139.7), 0.005);
    EXPECT_GT(std::abs(geo.coordinate().latitude() - 35.7), 0.004);
    expectKeptAttributes(mars, tokyoArea);
    expectKeptAttributes(geo, tokyoArea);
}

TEST(GeoConversion, InsideTheBoxAndOnItsEdgesTheGridShifts)
{
    // The national grid moves a position in 上海 a few hundred metres east and a little south.
    const QGeoPositionInfo shanghai = position(31.2304, 121.4737);
    const QGeoCoordinate mars = GeoConversion::marsFromEarth(shanghai).coordinate();
    EXPECT_GT(mars.longitude() - 121.4737, 0.003);
    EXPECT_LT(mars.longitude() - 121.4737, 0.006);
    EXPECT_LT(mars.latitude() - 31.2304, -0.001);
    EXPECT_GT(mars.latitude() - 31.2304, -0.003);

    for (const auto& [latitude, longitude] : {std::pair{40.0, 72.004}, std::pair{55.8271, 110.0},
                                              std::pair{0.8293, 110.0}, std::pair{30.0, 137.8347}}) {
        const QGeoPositionInfo edge = position(latitude, longitude);
        const QGeoPositionInfo converted = GeoConversion::marsFromEarth(edge);
        EXPECT_NE(converted.coordinate(), edge.coordinate()) << latitude << "," << longitude;
        expectKeptAttributes(converted, edge);
    }
    // Just past an edge nothing moves.
    EXPECT_EQ(GeoConversion::marsFromEarth(position(55.8272, 110.0)).coordinate(),
              position(55.8272, 110.0).coordinate());
}

TEST(GeoConversion, TheMapStepAndItsReverseRoundTrip)
{
    for (const auto& [latitude, longitude] : {std::pair{31.2304, 121.4737}, std::pair{39.9042, 116.4074},
                                              std::pair{-33.86, 151.2}, std::pair{0.0, 0.0}}) {
        const QGeoPositionInfo source = position(latitude, longitude);
        const QGeoPositionInfo geo = GeoConversion::geoFromMars(source);
        const QGeoPositionInfo back = GeoConversion::marsFromGeo(geo);
        EXPECT_NEAR(back.coordinate().latitude(), latitude, 2e-5);
        EXPECT_NEAR(back.coordinate().longitude(), longitude, 2e-5);
        expectKeptAttributes(back, source);
    }
    // The whole chain leaves the source alone and keeps a missing altitude missing.
    QGeoPositionInfo flat(QGeoCoordinate(31.2, 121.4), QDateTime());
    const QGeoPositionInfo chained = GeoConversion::geoFromEarth(flat);
    EXPECT_TRUE(std::isnan(chained.coordinate().altitude()));
    EXPECT_EQ(flat.coordinate(), QGeoCoordinate(31.2, 121.4));
}

TEST(MapGrouping, DistanceIsTruncatedSinglePrecision)
{
    EXPECT_EQ(MapGrouping::screenDistance({0, 0}, {35.9, 0}), 35);
    EXPECT_EQ(MapGrouping::screenDistance({0, 0}, {36.0, 0}), 36);
    EXPECT_EQ(MapGrouping::screenDistance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(MapGrouping::screenDistance({0, 0}, {qQNaN(), 0}), std::numeric_limits<int>::max());
}

TEST(MapGrouping, LeadersComeFromTheEnd)
{
    struct Case {
        const char* name;
        QList<QPointF> points;
        QList<QList<int>> groups; // members of each group in order; the leader is the last index
    };
    const QList<Case> cases = {
        {"empty", {}, {}},
        {"0/30/60 on a line", {{0, 0}, {30, 0}, {60, 0}}, {{1, 2}, {0}}},
        {"35.9 apart share a mark", {{0, 0}, {35.9, 0}}, {{0, 1}}},
        {"36 apart do not", {{0, 0}, {36, 0}}, {{1}, {0}}},
        {"all on one point", QList<QPointF>(150, QPointF(5, 5)), {[] {
             QList<int> all;
             for (int i = 0; i < 150; ++i)
                 all.append(i);
             return all;
         }()}},
    };
    for (const Case& c : cases) {
        const QList<MapGrouping::Group> groups = MapGrouping::group(c.points);
        ASSERT_EQ(groups.size(), c.groups.size()) << c.name;
        for (int i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].members, c.groups[i]) << c.name << " group " << i;
            EXPECT_EQ(groups[i].leader, c.groups[i].isEmpty() ? -1 : c.groups[i].last()) << c.name;
        }
    }
}

} // namespace
