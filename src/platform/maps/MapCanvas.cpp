/*
 * Paints a simple vector map on the Web Mercator plane and lets the user drag, zoom and click it.
 * The view is held in two values, the centre and the longitude span; the scale, the conversions
 * between coordinates and widget points, and the hit test are derived from them on demand.
 * setRegion(), dragging and the wheel change them and announce it with a signal before and one
 * after. The setters store their data and ask for a repaint, and the screen and render() share one
 * painting routine, which draws from the background up to the scale bar.
 */
#include "MapCanvas.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform {
namespace {

constexpr double kPi = 3.141592653589793;
// The latitude where the projected y reaches 0, or 1 in the south, which makes the world a square.
// Closer to a pole y would grow without bound.
constexpr double kMaxLatitude = 85.05112878;
constexpr double kEarthCircumference = 40075016.686;  // metres at the equator

double clampLatitude(double latitude)
{
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

// The projected plane: x and y each in 0..1, y growing southward.
QPointF project(double latitude, double longitude)
{
    // Latitude 0 and longitude 0 land at (0.5, 0.5). Latitude 45 gives ln(1 + 1.4142) = 0.8814, so
    // y is (1 - 0.2806) / 2, about 0.36.
    const double phi = clampLatitude(latitude) * kPi / 180.0;
    return {(longitude + 180.0) / 360.0, (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0};
}

// The exact inverse of project() within the clamped latitudes; the two must change together, or
// clicks and drags no longer match what is drawn.
QGeoCoordinate unproject(QPointF p)
{
    const double longitude = p.x() * 360.0 - 180.0;
    const double latitude = std::atan(std::sinh(kPi * (1.0 - 2.0 * p.y()))) * 180.0 / kPi;
    return QGeoCoordinate(latitude, longitude);
}

bool usable(const QGeoCoordinate& c)
{
    return c.isValid() && std::isfinite(c.latitude()) && std::isfinite(c.longitude());
}

} // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent)
{
    // Keeps the width away from 0, where the scale would be 0 and coordinateForPoint() would
    // divide by it.
    setMinimumSize(100, 100);
    resize(375, 600);
}

void MapCanvas::setRegion(const QGeoCoordinate& center, double latitudeSpan, double longitudeSpan)
{
    // An unusable centre leaves the view as it was and sends no signal.
    if (!usable(center))
        return;
    // A span that is not finite asks for the whole world; the lower bound keeps later divisions by
    // the span finite.
    latitudeSpan = std::isfinite(latitudeSpan) ? std::clamp(latitudeSpan, 1e-6, 180.0) : 180.0;
    longitudeSpan = std::isfinite(longitudeSpan) ? std::clamp(longitudeSpan, 1e-6, 360.0) : 360.0;
    emit regionWillChange();
    m_center = QGeoCoordinate(clampLatitude(center.latitude()), center.longitude());
    // The span that shows the asked latitude range in the widget's height, as a longitude span.
    const double top = project(center.latitude() + latitudeSpan / 2, 0).y();
    // project() clamps, so a range reaching past a pole is cut at the edge of the plane.
    const double bottom = project(center.latitude() - latitudeSpan / 2, 0).y();
    // In a widget of 375 by 600, a range 0.1 of the plane high needs 0.1 * 360 * 375 / 600 = 22.5
    // degrees of longitude across the width.
    const double neededForLatitude = std::abs(bottom - top) * 360.0 * width() / std::max(1, height());
    // The larger span wins so that both asked ranges fit: 10 degrees asked against 22.5 needed
    // gives 22.5.
    m_longitudeSpan = std::clamp(std::max(longitudeSpan, neededForLatitude), 1e-6, 360.0);
    update();
    emit regionDidChange();
}

// Read back from the top and bottom edges, so it can exceed the span given to setRegion() when the
// width decided the scale.
double MapCanvas::latitudeSpan() const
{
    return coordinateForPoint({0, 0}).latitude() - coordinateForPoint({0, double(height())}).latitude();
}

// The whole world across the width is level 0, and each halving of the span adds one: 90 degrees
// is level 2.
double MapCanvas::zoomLevel() const
{
    return std::log2(360.0 / m_longitudeSpan);
}

// Widget points for the plane's full width: 375 points showing 90 degrees give 1500. The same
// factor serves y, since the projection scales both axes alike.
double MapCanvas::pixelsPerUnit() const
{
    return width() * 360.0 / m_longitudeSpan;
}

QPointF MapCanvas::projectedCenter() const
{
    return project(m_center.latitude(), m_center.longitude());
}

QPointF MapCanvas::pointForCoordinate(const QGeoCoordinate& coordinate) const
{
    const QPointF p = project(coordinate.latitude(), coordinate.longitude());
    const QPointF c = projectedCenter();
    const double scale = pixelsPerUnit();
    return {width() / 2.0 + (p.x() - c.x()) * scale, height() / 2.0 + (p.y() - c.y()) * scale};
}

QGeoCoordinate MapCanvas::coordinateForPoint(QPointF point) const
{
    const QPointF c = projectedCenter();
    const double scale = pixelsPerUnit();
    return unproject({c.x() + (point.x() - width() / 2.0) / scale, c.y() + (point.y() - height() / 2.0) / scale});
}

// The returned index names the mark in selectAnnotation() and annotationSelected; it holds until
// the marks are removed.
int MapCanvas::addAnnotation(const Annotation& annotation)
{
    m_annotations.append(annotation);
    update();
    return int(m_annotations.size()) - 1;
}

void MapCanvas::removeAllAnnotations()
{
    m_annotations.clear();
    // A kept index would select whichever mark is added at that place next.
    m_selected = -1;
    update();
}

// Shared by painting and hit testing, so a click matches what is seen. The offset is in widget
// points and does not grow with the zoom; a mark without an image takes 20 by 20.
QRectF MapCanvas::annotationRect(const Annotation& annotation) const
{
    const QSizeF size = annotation.image.isNull() ? QSizeF(20, 20) : QSizeF(annotation.image.deviceIndependentSize());
    const QPointF centre = pointForCoordinate(annotation.coordinate) + annotation.centerOffset;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

// Must agree with the stable sort in paintMap(): of overlapping marks with z 1, 2 and 2, the third
// is drawn last and is the one found.
int MapCanvas::annotationAt(QPointF point) const
{
    int best = -1;
    for (int i = 0; i < m_annotations.size(); ++i) {
        if (!usable(m_annotations[i].coordinate) || !annotationRect(m_annotations[i]).contains(point))
            continue;
        // Later marks of the same height lie above earlier ones.
        if (best < 0 || m_annotations[i].z >= m_annotations[best].z)
            best = i;
    }
    return best;
}

// An index out of range clears the selection without a signal; selecting the same mark again
// signals again.
void MapCanvas::selectAnnotation(int index)
{
    m_selected = (index >= 0 && index < m_annotations.size()) ? index : -1;
    update();
    if (m_selected >= 0)
        emit annotationSelected(m_selected);
}

void MapCanvas::addPolyline(const QList<QGeoCoordinate>& path, const QColor& color, double width)
{
    m_polylines.append({path, color, width});
    update();
}

void MapCanvas::removeAllPolylines()
{
    m_polylines.clear();
    update();
}

void MapCanvas::setPlaces(const QList<Place>& places)
{
    m_places = places;
    update();
}

void MapCanvas::setUserHeading(const std::optional<double>& degrees)
{
    // A heading that is not finite counts as none, so the painter is never rotated by NaN.
    m_heading = degrees && std::isfinite(*degrees) ? degrees : std::nullopt;
    update();
}

void MapCanvas::setUserLocation(const std::optional<QGeoCoordinate>& coordinate)
{
    m_user = coordinate && usable(*coordinate) ? coordinate : std::nullopt;
    update();
}

QImage MapCanvas::render()
{
    // One image pixel for each widget point, whatever the screen's pixel ratio.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMap(painter);
    return image;
}

void MapCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMap(painter);
}

void MapCanvas::paintMap(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xF2, 0xEF, 0xE9));

    // Grid lines at a round number of degrees, about 4 to 10 across the width.
    const QGeoCoordinate topLeft = coordinateForPoint({0, 0});
    const QGeoCoordinate bottomRight = coordinateForPoint({double(width()), double(height())});
    // A span of 90 degrees gives 90 / 4 = 22.5, rounded down to the power of ten 10, so nine steps
    // cross the width.
    double step = std::pow(10.0, std::floor(std::log10(m_longitudeSpan / 4)));
    if (m_longitudeSpan / step > 10)
        step *= 2;
    painter.setPen(QPen(QColor(0xD8, 0xD4, 0xCC), 1));
    // Starting at a multiple of the step at or before the edge ties the lines to the globe, so
    // they move with the map during a drag.
    for (double lon = std::floor(topLeft.longitude() / step) * step; lon <= bottomRight.longitude(); lon += step) {
        const double x = pointForCoordinate(QGeoCoordinate(m_center.latitude(), lon)).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double lat = std::floor(bottomRight.latitude() / step) * step; lat <= topLeft.latitude(); lat += step) {
        const double y = pointForCoordinate(QGeoCoordinate(lat, m_center.longitude())).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }

    painter.setPen(QColor(0x66, 0x66, 0x66));
    for (const Place& place : m_places) {
        if (!usable(place.coordinate))
            continue;
        const QPointF p = pointForCoordinate(place.coordinate);
        // The margin keeps a place just outside the view whose name still reaches into it.
        if (!rect().adjusted(-50, -20, 50, 20).contains(p.toPoint()))
            continue;
        painter.drawEllipse(p, 2, 2);
        painter.drawText(p + QPointF(4, -4), place.name);
    }

    // Long lines: the centre and the scale are worked out once, not for every point.
    const QPointF centre = projectedCenter();
    const double scale = pixelsPerUnit();
    const QPointF middle(width() / 2.0, height() / 2.0);
    for (const Polyline& line : m_polylines) {
        QPolygonF polygon;
        polygon.reserve(line.path.size());
        // An unusable point is left out, and its neighbours are joined directly.
        for (const QGeoCoordinate& c : line.path)
            if (usable(c))
                polygon.append(middle + (project(c.latitude(), c.longitude()) - centre) * scale);
        painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(polygon);
    }

    // setUserLocation() has already refused unusable coordinates, so no test is needed here.
    if (m_user) {
        const QPointF p = pointForCoordinate(*m_user);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor(0x1E, 0x88, 0xE5));
        painter.drawEllipse(p, 7, 7);
        if (m_heading) {
            // An arrowhead beyond the point, turned to the heading.
            painter.save();
            painter.translate(p);
            // Turns clockwise with 0 pointing up: a heading of 90 points right. The save and
            // restore around it keep the turn from the marks drawn later.
            painter.rotate(*m_heading);
            QPainterPath head;
            head.moveTo(0, -17);
            head.lineTo(6, -8);
            head.lineTo(-6, -8);
            head.closeSubpath();
            // Only the pen changes; the arrowhead is filled with the brush set for the point.
            painter.setPen(QPen(Qt::white, 1));
            painter.drawPath(head);
            painter.restore();
        }
    }

    // Indices are sorted instead of the marks, because m_selected and the callers' indices refer
    // to the list's own order.
    QList<int> order(m_annotations.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return m_annotations[a].z < m_annotations[b].z; });
    for (int i : order) {
        const Annotation& a = m_annotations[i];
        if (!usable(a.coordinate))
            continue;
        const QRectF r = annotationRect(a);
        // A mark wholly outside the widget is skipped together with its popup.
        if (!r.intersects(QRectF(rect())))
            continue;
        if (a.image.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xE5, 0x39, 0x35));
            painter.drawEllipse(r);
        } else {
            painter.drawImage(r, a.image);
        }
        // The popup is drawn in the mark's own turn, so marks higher in the order can cover it.
        if (i == m_selected && !a.popupTitle.isEmpty()) {
            const QRectF text = painter.fontMetrics().boundingRect(a.popupTitle).adjusted(-8, -4, 8, 4);
            QRectF bubble(r.center().x() - text.width() / 2, r.top() - text.height() - 6, text.width(), text.height());
            painter.setPen(QColor(0xCC, 0xCC, 0xCC));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(bubble, 4, 4);
            painter.setPen(Qt::black);
            painter.drawText(bubble, Qt::AlignCenter, a.popupTitle);
        }
    }

    // Scale bar: the longest round distance that fits in 100 points at the centre's latitude.
    const double metresPerPoint =
        kEarthCircumference * std::cos(m_center.latitude() * kPi / 180.0) / pixelsPerUnit();
    if (metresPerPoint > 0 && std::isfinite(metresPerPoint)) {
        // At 30 metres a point the limit is 3000: the power of ten is 1000, five times that is too
        // long, twice fits, so the bar reads 2 km and is about 67 points long.
        const double maxMetres = metresPerPoint * 100;
        double metres = std::pow(10.0, std::floor(std::log10(maxMetres)));
        if (metres * 5 <= maxMetres)
            metres *= 5;
        else if (metres * 2 <= maxMetres)
            metres *= 2;
        const double length = metres / metresPerPoint;
        const QPointF origin(10, height() - 12);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(origin, origin + QPointF(length, 0));
        painter.drawText(origin + QPointF(0, -4),
                         metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000) : QStringLiteral("%1 m").arg(metres));
    }
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    m_dragFrom = event->position();
    m_dragged = false;
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return;
    const QPointF delta = event->position() - *m_dragFrom;
    // Moves under 3 points still count as a click. The start point stays put until then, so slow
    // small moves add up to a drag.
    if (!m_dragged && delta.manhattanLength() < 3)
        return;
    // Sent once for each drag; the release sends its counterpart.
    if (!m_dragged)
        emit regionWillChange();
    m_dragged = true;
    // The centre moves against the pointer: a drag of 10 to the right brings what lay 10 left of
    // the middle into the middle.
    const QGeoCoordinate c = coordinateForPoint(QPointF(width() / 2.0, height() / 2.0) - delta);
    m_center = QGeoCoordinate(clampLatitude(c.latitude()), c.longitude());
    // The map has moved under the pointer, so the next delta is counted from here.
    m_dragFrom = event->position();
    update();
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Copied before the reset, since it decides whether this release ends a drag or is a click. A
    // click beside the marks clears the selection.
    const bool dragged = m_dragged;
    m_dragFrom.reset();
    m_dragged = false;
    if (dragged) {
        emit regionDidChange();
        return;
    }
    const int hit = annotationAt(event->position());
    if (hit >= 0)
        selectAnnotation(hit);
    else if (m_selected >= 0) {
        m_selected = -1;
        update();
    }
}

void MapCanvas::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120, so 240 makes two steps and a span of 90 becomes 22.5; negative
    // steps widen it. The centre stays where it is, wherever the pointer is.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    emit regionWillChange();
    m_longitudeSpan = std::clamp(m_longitudeSpan / std::pow(2.0, steps), 1e-6, 360.0);
    update();
    emit regionDidChange();
}

} // namespace platform
