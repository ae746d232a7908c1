#pragma once
// Conversions between the three coordinate systems positions pass through: WGS-84 (what the
// position source reports), GCJ-02 (the national grid) and BD-09 (what the maps draw in).
// Each answers a new position carrying the converted latitude and longitude; altitude,
// accuracies, course, speed and timestamp are kept as they were. Pure functions, any thread.
#include <QtPositioning/QGeoPositionInfo>

namespace GeoConversion {

// WGS-84 -> GCJ-02. Outside the national box (edges included in the box) the coordinate
// comes back unchanged.
QGeoPositionInfo marsFromEarth(const QGeoPositionInfo& source);
// GCJ-02 -> BD-09, everywhere.
QGeoPositionInfo geoFromMars(const QGeoPositionInfo& source);
// BD-09 -> GCJ-02, everywhere.
QGeoPositionInfo marsFromGeo(const QGeoPositionInfo& source);
// WGS-84 -> BD-09: the chain every collected or one-shot position goes through.
QGeoPositionInfo geoFromEarth(const QGeoPositionInfo& source);

// Whether a WGS-84 coordinate lies in the box where the national grid applies.
bool insideNationalBox(double latitude, double longitude);

} // namespace GeoConversion
