#pragma once
// A map view drawn without tiles or network: stored (map-system) coordinates projected with
// Web-Mercator onto a grid, with a scale bar, labelled places, marks, lines and the user's own
// position. The shown region is a centre and a span in degrees; the zoom level follows from the
// span. Coordinates and points of the widget convert exactly both ways. Dragging pans, the
// wheel zooms; each change of region is announced before and after.
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtGui/QImage>
#include <QtPositioning/QGeoCoordinate>
#include <QtWidgets/QWidget>
#include <optional>

namespace platform {

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    struct Annotation {
        QGeoCoordinate coordinate;
        QImage image;
        QPointF centerOffset;  // the image's centre relative to the coordinate's point
        double z = 0;          // higher draws above and is hit first
        QString popupTitle;    // shown above the mark while it is selected; empty: none
        QVariant model;        // the caller's record, handed back on selection
    };
    struct Place {
        QGeoCoordinate coordinate;
        QString name;
    };

    explicit MapCanvas(QWidget* parent = nullptr);

    // The region: centre and span (latitude, longitude degrees). Invalid centres are ignored;
    // spans are kept within (1e-6, 180] x (1e-6, 360].
    void setRegion(const QGeoCoordinate& center, double latitudeSpan, double longitudeSpan);
    QGeoCoordinate center() const { return m_center; }
    double latitudeSpan() const;
    double longitudeSpan() const { return m_longitudeSpan; }
    // log2(360 / longitude span): one more level halves the span.
    double zoomLevel() const;

    // Exact inverse pair within the projection's latitude range (+-85.05).
    QPointF pointForCoordinate(const QGeoCoordinate& coordinate) const;
    QGeoCoordinate coordinateForPoint(QPointF point) const;

    // Marks: the index each call answers stays valid until removeAllAnnotations.
    int addAnnotation(const Annotation& annotation);
    void removeAllAnnotations();
    const QList<Annotation>& annotations() const { return m_annotations; }
    // The topmost mark whose image covers the point, or -1.
    int annotationAt(QPointF point) const;
    int selectedAnnotation() const { return m_selected; }
    void selectAnnotation(int index);

    void addPolyline(const QList<QGeoCoordinate>& path, const QColor& color, double width);
    void removeAllPolylines();
    void setPlaces(const QList<Place>& places);
    void setUserLocation(const std::optional<QGeoCoordinate>& coordinate);
    std::optional<QGeoCoordinate> userLocation() const { return m_user; }
    // A direction arrow on the user's point, in degrees (0 up the screen, clockwise); none
    // draws the plain point.
    void setUserHeading(const std::optional<double>& degrees);
    std::optional<double> userHeading() const { return m_heading; }

    // The picture the widget shows, drawn at its size; works offscreen.
    QImage render();

signals:
    void regionWillChange();
    void regionDidChange();
    void annotationSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Polyline {
        QList<QGeoCoordinate> path;
        QColor color;
        double width = 1;
    };
    void paintMap(QPainter& painter);
    double pixelsPerUnit() const;  // widget points per unit of the projected (0..1) plane
    QPointF projectedCenter() const;
    QRectF annotationRect(const Annotation& annotation) const;

    QGeoCoordinate m_center{0, 0};
    double m_longitudeSpan = 360;
    QList<Annotation> m_annotations;
    QList<Polyline> m_polylines;
    QList<Place> m_places;
    std::optional<QGeoCoordinate> m_user;
    std::optional<double> m_heading;
    int m_selected = -1;
    std::optional<QPointF> m_dragFrom;
    bool m_dragged = false;
};

} // namespace platform
