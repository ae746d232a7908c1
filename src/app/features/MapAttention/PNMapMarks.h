#pragma once
// The marks the maps put on the canvas: the marker of a footprint position (what it stands for
// and which position), the user-location object through which a screen hands the map a
// location of its own choosing, and the polyline with the same kind of mark.
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtPositioning/QGeoCoordinate>
#include <QtPositioning/QGeoPositionInfo>
#include <optional>

#include "stores/MapAttentionLocationInfoModel.h"

class PNPointAnnotation {
public:
    // A plain marker of the viewer's arrow; the screen sets its mark ("user") and coordinate.
    PNPointAnnotation() = default;
    // The marker of a position: at its coordinate, marked "1", with an empty title.
    static PNPointAnnotation initWithModel(const MapAttentionLocationInfoModel& model);

    QGeoCoordinate coordinate;
    QString title;
    QString subtitle;
    // "1" a position, "start", "finish", "walking", "stand", or "user" the viewer's arrow.
    QString userMark;
    std::optional<MapAttentionLocationInfoModel> model;
    float degrees = 0;  // the arrow's direction, 0 up the screen, clockwise
};

class PNPolyline {
public:
    QList<QGeoCoordinate> path;
    QString userMark;
};

// Answers the location and heading the app set, whatever the device reports.
class PNGeoUserLocation {
public:
    QGeoPositionInfo location() const { return myLoc_; }
    double heading() const { return myHeading_; }
    QGeoPositionInfo myLoc() const { return myLoc_; }
    void setMyLoc(const QGeoPositionInfo& location) { myLoc_ = location; }
    double myHeading() const { return myHeading_; }
    void setMyHeading(double heading) { myHeading_ = heading; }

private:
    QGeoPositionInfo myLoc_;
    double myHeading_ = 0;
};
