/*
 * Works out where a picture lies in an area while it is fitted, zoomed and scrolled. Zooming and
 * panning change just the scale and the offset, held within the picture's edges; displayRect turns
 * them into a rectangle on demand.
 */
#include "features/Picture/PictureZoomState.h"

#include <algorithm>

QRectF PictureZoomState::fittedFrame(QSizeF image, QSizeF area) {
    if (image.isEmpty() || area.isEmpty()) return QRectF(QPointF(area.width() / 2, area.height() / 2), QSizeF());
    // The tighter side sets the ratio: 800x400 in 400x400 gives r = 2, so a 400x200 frame at (0,
    // 100).
    const double r = std::max(image.width() / area.width(), image.height() / area.height());
    const QSizeF size = r > 1 ? QSizeF(image.width() / r, image.height() / r) : image;
    return QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

QRectF PictureZoomState::displayRect() const {
    if (zoom == 1) return baseFrame;
    const QSizeF size = baseFrame.size() * zoom;
    const double x = size.width() < bounds.width() ? (bounds.width() - size.width()) / 2 : -offset.x();
    const double y = size.height() < bounds.height() ? (bounds.height() - size.height()) / 2 : -offset.y();
    return QRectF(QPointF(x, y), size);
}

void PictureZoomState::clampOffset() {
    const QSizeF size = baseFrame.size() * zoom;
    offset.setX(std::clamp(offset.x(), 0.0, std::max(0.0, size.width() - bounds.width())));
    offset.setY(std::clamp(offset.y(), 0.0, std::max(0.0, size.height() - bounds.height())));
}

void PictureZoomState::zoomAround(QPointF at, double scale) {
    const QRectF before = displayRect();
    // The point of the unzoomed picture under `at`.
    const QPointF q = before.isEmpty() ? QPointF() : (at - before.topLeft()) / zoom;
    zoom = std::clamp(scale, minZoom, maxZoom);
    if (zoom == 1) {
        offset = QPointF();
        return;
    }
    // The offset that puts q back under `at`: with a base 300 wide at x 50, bounds 400, zoom 2 and
    // `at` 200, q is 150 and the offset 100.
    offset = q * zoom - at;
    clampOffset();
}

void PictureZoomState::panBy(QPointF delta) {
    if (zoom == 1) return;
    offset -= delta;
    clampOffset();
}

void PictureZoomState::reset() {
    zoom = 1;
    offset = QPointF();
}
