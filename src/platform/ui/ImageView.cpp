/*
 * Draws a single pixmap by fitting two rectangles, a source in image pixels and a target in widget
 * coordinates, which the content mode adjusts before one draw call. Setters store a value and
 * request a repaint, and mouse events pass through to whatever lies beneath.
 */
#include "ImageView.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

ImageView::ImageView(const QPixmap& image, QWidget* parent) : ImageView(parent) {
    image_ = image;
    sizeToFit();
}

void ImageView::setImage(const QPixmap& p) {
    image_ = p;
    update();
}

QSize ImageView::sizeHint() const { return image_.isNull() ? QSize() : image_.deviceIndependentSize().toSize(); }

void ImageView::sizeToFit() { resize(sizeHint()); }

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        // Set before the background is filled, so the colour is rounded along with the image.
        p.setClipPath(path);
    }
    if (background_.isValid()) p.fillRect(rect(), background_);
    const QPixmap& img = highlighted_ && !highlightedImage_.isNull() ? highlightedImage_ : image_;
    if (img.isNull()) return;
    const QSizeF is = img.deviceIndependentSize();
    QRectF target = rect();
    QRectF source(QPointF(0, 0), QSizeF(img.size()));
    switch (mode_) {
    case ContentMode::ScaleToFill: break;
    case ContentMode::AspectFit: {
        // A 400x200 image in a 100x100 view becomes 100x50, placed 25 down.
        const QSizeF s = is.scaled(target.size(), Qt::KeepAspectRatio);
        target = QRectF(target.center() - QPointF(s.width() / 2, s.height() / 2), s);
        break;
    }
    // The target stays whole: for a 400x200 image in a square view, the middle 200x200 pixels are
    // used, starting at x 100.
    case ContentMode::AspectFill: {
        // Crop the source to the target's aspect.
        const QSizeF s = target.size().scaled(QSizeF(img.size()), Qt::KeepAspectRatio);
        source = QRectF(QPointF((img.width() - s.width()) / 2, (img.height() - s.height()) / 2), s);
        break;
    }
    case ContentMode::Center:
        target = QRectF(target.center() - QPointF(is.width() / 2, is.height() / 2), is);
        break;
    }
    p.drawPixmap(target, img, source);
}

}  // namespace platform
