/*
 * Moves a position between the three coordinate systems by rewriting only its latitude and
 * longitude. The two elementary steps, marsFromEarth and geoFromMars, are chained by geoFromEarth,
 * and marsFromGeo undoes the second. Nothing is shared but constants.
 */
#include "GeoConversion.h"

#include <QtPositioning/QGeoCoordinate>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSemiMajor = 6378245.0;
// Equals kSemiMajor * (1 - kEe), worked out beforehand, so these three constants must change
// together.
constexpr double kSemiMajorTimesOneMinusEe = 6335552.717000426;
constexpr double kEe = 0.006693421622965943;
constexpr double kBdFactor = 52.35987755982988;

// A copy of the source with only latitude and longitude replaced; the altitude stays, and a
// source without one stays without one.
QGeoPositionInfo withCoordinate(const QGeoPositionInfo& source, double latitude, double longitude)
{
    QGeoPositionInfo result(source);
    const QGeoCoordinate old = source.coordinate();
    QGeoCoordinate coordinate = std::isnan(old.altitude()) ? QGeoCoordinate(latitude, longitude)
                                                           : QGeoCoordinate(latitude, longitude, old.altitude());
    result.setCoordinate(coordinate);
    return result;
}

// For longitude 116.4, x is 11.4 and the result is the root of 11, about 3.317, not 3.376.
double truncatedRoot(double x)
{
    // The magnitude is cut toward zero to a 32-bit integer before the root is taken.
    const double magnitude = std::fabs(x);
    const auto whole = magnitude >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(magnitude);
    return std::sqrt(static_cast<double>(whole));
}

} // namespace

namespace GeoConversion {

bool insideNationalBox(double latitude, double longitude)
{
    return !(longitude < 72.004 || longitude > 137.8347 || latitude < 0.8293 || latitude > 55.8271);
}

QGeoPositionInfo marsFromEarth(const QGeoPositionInfo& source)
{
    const double lat = source.coordinate().latitude();
    const double lon = source.coordinate().longitude();
    if (!insideNationalBox(lat, lon))
        return withCoordinate(source, lat, lon);
    const double x = lon - 105.0;
    const double y = lat - 35.0;
    const double k = truncatedRoot(x);
    const double commonWave = (20.0 * std::sin(6.0 * x * kPi) + 20.0 * std::sin(2.0 * x * kPi)) * 2.0 / 3.0;
    double dLat = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * k;
    dLat += commonWave;
    dLat += (20.0 * std::sin(y * kPi) + 40.0 * std::sin(y / 3.0 * kPi)) * 2.0 / 3.0;
    dLat += (160.0 * std::sin(y / 12.0 * kPi) + 320.0 * std::sin(y * kPi / 30.0)) * 2.0 / 3.0;
    double dLon = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * k;
    dLon += commonWave;
    dLon += (20.0 * std::sin(x * kPi) + 40.0 * std::sin(x / 3.0 * kPi)) * 2.0 / 3.0;
    dLon += (150.0 * std::sin(x / 12.0 * kPi) + 300.0 * std::sin(x / 30.0 * kPi)) * 2.0 / 3.0;
    const double r = lat / 180.0 * kPi;
    const double s = std::sin(r);
    const double m = 1.0 - kEe * s * s;
    const double q = std::sqrt(m);
    // The offsets are in metres and become degrees through the ellipsoid's radii: north-south
    // along the meridian, east-west along the parallel, hence the cosine. At latitude 35,
    // longitude 105 the offsets are -100 and 300, giving about 34.99910 and 105.00329.
    const double newLat = lat + dLat * 180.0 / ((kSemiMajorTimesOneMinusEe / (m * q)) * kPi);
    const double newLon = lon + dLon * 180.0 / ((kSemiMajor / q) * std::cos(r) * kPi);
    return withCoordinate(source, newLat, newLon);
}

QGeoPositionInfo geoFromMars(const QGeoPositionInfo& source)
{
    const double x = source.coordinate().longitude();
    const double y = source.coordinate().latitude();
    // Longitude and latitude are taken as plane x and y, nudged in radius and angle, then shifted
    // by a constant.
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * kBdFactor);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * kBdFactor);
    return withCoordinate(source, z * std::sin(theta) + 0.006, z * std::cos(theta) + 0.0065);
}

QGeoPositionInfo marsFromGeo(const QGeoPositionInfo& source)
{
    // The constant shift comes off first, the reverse of geoFromMars. The waves are then taken at
    // the shifted point, so a round trip is very close but not exact.
    const double x = source.coordinate().longitude() - 0.0065;
    const double y = source.coordinate().latitude() - 0.006;
    const double z = std::sqrt(x * x + y * y) - 0.00002 * std::sin(y * kBdFactor);
    const double theta = std::atan2(y, x) - 0.000003 * std::cos(x * kBdFactor);
    return withCoordinate(source, z * std::sin(theta), z * std::cos(theta));
}

QGeoPositionInfo geoFromEarth(const QGeoPositionInfo& source)
{
    // The order matters, as the second step expects GCJ-02. Outside the national box only the
    // second step moves the point.
    return geoFromMars(marsFromEarth(source));
}

} // namespace GeoConversion
