/*
 * Shows one picture that can be zoomed, dragged and tapped. Without a URL it displays the given
 * image inside its frame; with one it covers the window, grows from the given frame to the fitted
 * size and swaps in the downloaded image when that arrives. zoom_ holds the base frame and the
 * current zoom, and the mouse handlers change it and then repaint.
 */
#include "features/Picture/MRZoomScrollView.h"

#include <QtCore/QUrl>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNImageCache.h"
#include "ui/Window.h"

namespace {

constexpr double kPlaceholderSideInset = 16;
constexpr double kPlaceholderTopInset = 14;
constexpr double kPlaceholderDrop = 3;
constexpr double kZoomWheelStep = 1.25;

}  // namespace

// The longer side fills the frame less its inset and the other follows the proportions. An image
// of 200 by 100 in a frame of 316 by 214 becomes 300 by 150 at x 8, y 35, the 3 of the drop
// included. An empty image gives an empty rectangle at the centre, which avoids dividing by zero.
QRectF MRZoomScrollView::placeholderFrame(QSizeF image, QSizeF size) {
    if (image.isEmpty()) return QRectF(QPointF(size.width() / 2, size.height() / 2), QSizeF());
    const double w = image.width(), h = image.height();
    QSizeF fitted;
    if (w > h) fitted = QSizeF(size.width() - kPlaceholderSideInset, (size.width() - kPlaceholderSideInset) * h / w);
    else fitted = QSizeF((size.height() - kPlaceholderTopInset) * w / h, size.height() - kPlaceholderTopInset);
    return QRectF(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2 + kPlaceholderDrop),
                  fitted);
}

QRectF MRZoomScrollView::windowFrame(QSizeF image, QSizeF window) {
    if (image.isEmpty()) return QRectF(QPointF(window.width() / 2, window.height() / 2), QSizeF());
    const double w = image.width(), h = image.height();
    // Fitting the longer side can overshoot the other, so a second step shrinks the result. An
    // image of 300 by 400 in a window of 375 by 667 first becomes 500.25 by 667 and then 375 by
    // 500, placed at y 83.5.
    QSizeF fitted = w >= h ? QSizeF(window.width(), window.width() * h / w) : QSizeF(window.height() * w / h, window.height());
    if (fitted.width() > window.width()) fitted *= window.width() / fitted.width();
    else if (fitted.height() > window.height()) fitted *= window.height() / fitted.height();
    return QRectF(QPointF((window.width() - fitted.width()) / 2, (window.height() - fitted.height()) / 2), fitted);
}

MRZoomScrollView::MRZoomScrollView(const QRectF& frame, const QString& picUrl, const QImage& placeholder,
                                   QWidget* parent)
    : QWidget(parent), image_(placeholder) {
    setObjectName(QStringLiteral("MRZoomScrollView"));
    QSizeF windowSize(375, 667);
    if (platform::Window* w = platform::Window::mainWindow()) windowSize = QSizeF(w->size());
    const QRectF own = picUrl.isEmpty() ? frame : QRectF(QPointF(0, 0), windowSize);
    setGeometry(own.toRect());
    zoom_.bounds = own.size();
    zoom_.maxZoom = double(kMaxZoom);
    if (picUrl.isEmpty()) {
        zoom_.baseFrame = placeholderFrame(QSizeF(placeholder.size()), frame.size());
        return;
    }
    zoom_.baseFrame = frame;
    const QImage cached = PNImageCache::shared().imageFromCache(picUrl);
    if (!cached.isNull()) image_ = cached;
    const QRectF to = windowFrame(QSizeF(image_.size()), windowSize);
    const QRectF from = frame;
    animation_ = platform::Animation::start(this, kGrowMs, platform::guard(this, [this, from, to](double t) {
        zoom_.baseFrame = QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                                       from.width() + (to.width() - from.width()) * t,
                                       from.height() + (to.height() - from.height()) * t);
        update();
    }));
    if (cached.isNull()) {
        PNImageDownloader::shared().downloadImageForView(this, QUrl(picUrl), platform::guard(this, [this, windowSize](const QImage& image,
                                                                                               const QString& error) {
            if (!error.isEmpty() || image.isNull()) return;
            image_ = image;
            // The growth aims at a frame worked out from the placeholder's shape, so it is ended
            // before the new frame is set; a later step would overwrite it.
            if (animation_) animation_->finish();
            zoom_.baseFrame = windowFrame(QSizeF(image.size()), windowSize);
            update();
        }));
    }
}

MRZoomScrollView::~MRZoomScrollView() {
    if (singleTapTimer_) singleTapTimer_->invalidate();
    if (animation_) animation_->stop();
    PNImageDownloader::shared().cancelForView(this);
}

void MRZoomScrollView::handleSingleTap() {
    if (zoom_.zoom > 1) zoom_.reset();
    update();
    if (touchDelegate_) touchDelegate_->touchTheImageViewInScrollView(this);
}

void MRZoomScrollView::handleDoubleTap(QPointF at) {
    // Any zoom below the maximum jumps to the maximum; at the maximum it returns to 1.
    zoom_.zoomAround(at, zoom_.zoom < double(kMaxZoom) ? double(kMaxZoom) : 1.0);
    update();
}

void MRZoomScrollView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageFrame(), image_);
}

void MRZoomScrollView::mousePressEvent(QMouseEvent* e) {
    pressAt_ = lastDrag_ = e->position();
    dragged_ = false;
}

void MRZoomScrollView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Small movements still count as a tap. With a drag distance of 10, a move of 6 across and 5
    // down sums to 11 and becomes a drag, and stays one until the next press.
    if ((e->position() - pressAt_).manhattanLength() > QApplication::startDragDistance()) dragged_ = true;
    if (dragged_) {
        zoom_.panBy(e->position() - lastDrag_);
        update();
    }
    // Updated before the drag begins too, so the first pan covers only the latest step and the
    // picture does not jump.
    lastDrag_ = e->position();
}

void MRZoomScrollView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || dragged_) return;
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    // The tap waits for the double-click interval so that a second click can still cancel it.
    singleTapTimer_ = platform::runOnMainAfter(QApplication::doubleClickInterval(), platform::guard(this, [this] {
        handleSingleTap();
    }));
}

void MRZoomScrollView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (singleTapTimer_) singleTapTimer_->invalidate();
    // A double click ends with a release of its own, which would otherwise start another single
    // tap and undo the zoom.
    swallowRelease_ = true;
    handleDoubleTap(e->position());
}

void MRZoomScrollView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch is 120, so one notch up multiplies the zoom by 1.25 and one down by
        // 0.8; smaller steps scale in proportion.
        zoom_.zoomAround(e->position(), zoom_.zoom * std::pow(kZoomWheelStep, e->angleDelta().y() / 120.0));
    } else {
        zoom_.panBy(QPointF(e->angleDelta()) / 4);
    }
    update();
}
