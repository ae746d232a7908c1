#pragma once
// The projection a bare map would use, the map benches' baseline: Web-Mercator onto a widget of
// `size` at a longitude span, around a centre.
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtPositioning/QGeoCoordinate>

#include <cmath>

namespace benchsupport {

struct BareProjection {
    static constexpr double kPi = 3.141592653589793;

    QSizeF size;
    double scale;  // points per unit of the 0..1 plane
    QPointF centre;
    static QPointF unit(double lat, double lng) {
        const double phi = lat * kPi / 180.0;
        return {(lng + 180.0) / 360.0, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0};
    }
    BareProjection(QSizeF s, double lonSpan, QGeoCoordinate c)
        : size(s), scale(s.width() * 360.0 / lonSpan), centre(unit(c.latitude(), c.longitude())) {}
    QPointF operator()(double lat, double lng) const {
        const QPointF p = unit(lat, lng);
        return {size.width() / 2 + (p.x() - centre.x()) * scale, size.height() / 2 + (p.y() - centre.y()) * scale};
    }
};

}  // namespace benchsupport
