#pragma once
// The geometry of a zoomable picture inside an area: its frame at zoom 1, the zoom scale and
// how far a zoomed picture is scrolled. A picture smaller than the area in one direction stays
// centred in it; a bigger one scrolls within its own edges. Both zoom views use it.
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

struct PictureZoomState {
    QSizeF bounds;     // the area
    QRectF baseFrame;  // the picture's frame at zoom 1
    double zoom = 1;
    double minZoom = 1;
    double maxZoom = 1;
    QPointF offset;    // scroll position of a zoomed picture (its top-left corner off the area)

    // Where the picture shows now.
    QRectF displayRect() const;
    // Zooms to `scale` (held to the limits) keeping the picture point under `at` in place.
    void zoomAround(QPointF at, double scale);
    // Scrolls a zoomed picture by `delta`, within its edges.
    void panBy(QPointF delta);
    // Back to zoom 1 and the base frame.
    void reset();

    // A picture of `image` fitted into `area` (never enlarged), centred.
    static QRectF fittedFrame(QSizeF image, QSizeF area);

private:
    void clampOffset();
};
