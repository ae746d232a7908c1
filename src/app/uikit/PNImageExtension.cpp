/*
 * Makes images by painting with QPainter onto a new clear canvas, so a source image handed in is
 * left as it was. Each drawing function works out its size in points, takes a canvas of that size
 * rounded up, sets the transform, clip or composition mode, and then draws. Most canvases are at
 * scale 1, so a dense source loses pixels there; tinting keeps the source's scale and rounding
 * corners uses the screen's. The view builders at the end wrap such pictures in image views, one
 * of them with a painted border. No state is kept between calls.
 */
#include "uikit/PNImageExtension.h"

#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>

#include <cmath>

#include "foundation/PNStyleImageHelper.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {

// A clear canvas measured in points: size 101x40 at scale 1.5 gives 152x60 pixels, and painters on
// it still draw in points. Each side is at least one pixel, because a zero side would make a null
// image that no painter can open. The fill is needed since a new QImage holds uninitialised
// memory.
QImage canvas(const QSize& size, double scale = 1.0) {
    QImage image(QSize(std::max(1, qCeil(size.width() * scale)), std::max(1, qCeil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Rounds up so that a fractional edge is not cut off: 10.2x5 becomes 11x5.
QSize whole(const QSizeF& s) { return QSize(qCeil(s.width()), qCeil(s.height())); }

// Falls back to 1.0 when there is no primary screen, so that canvas sizes stay valid.
double imageScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// An image view that draws a border over its picture.
class BorderedImageView : public platform::ImageView {
public:
    // The radius goes to the base view for its corners and is also kept here, so that the border
    // follows the same curve.
    BorderedImageView(double radius, double width, const QColor& color)
        : radius_(radius), width_(width), color_(color) {
        setCornerRadius(radius);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The picture must be painted first, otherwise it would cover the border.
        platform::ImageView::paintEvent(event);
        if (width_ <= 0 || !color_.isValid()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color_, width_));
        // A pen is centred on its path, so half of the stroke would fall outside the view. With
        // width 2 the rectangle shrinks by 1 on each side and the stroke covers points 0 to 2.
        const double inset = width_ / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
    }

private:
    double radius_, width_;
    QColor color_;
};

}  // namespace

namespace PNImage {

QImage imageWithColor(const QColor& color, const QSizeF& size) {
    QImage image = canvas(whole(size));
    image.fill(color);
    return image;
}

// The rectangle's origin is not taken off: for (10, 0, 30, 20) the canvas is 30x20, columns 10 to
// 29 are filled and the first ten stay clear.
QImage imageWithColor(const QColor& color, const QRectF& rect) {
    QImage image = canvas(whole(rect.size()));
    QPainter p(&image);
    p.fillRect(rect, color);
    return image;
}

QImage thumbnailWithImage(const QImage& image, const QSizeF& size) {
    if (image.isNull()) return QImage();
    QImage out = canvas(whole(size));
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), size), image);
    return out;
}

QImage thumbnailWithImageWithoutScale(const QImage& image, const QSizeF& size) {
    if (image.isNull()) return QImage();
    const QSizeF is = image.deviceIndependentSize();
    const double w = size.width(), h = size.height();
    QRectF target;
    // The side that limits the fit is found by comparing aspect ratios. A 200x100 image in a
    // 100x100 box takes the else branch: height 100 * 100 / 200 = 50, placed at y = 25. A 100x100
    // image in a 300x100 box takes the first: width 100, placed at x = 100.
    if (w / h > is.width() / is.height()) {
        const double tw = h * is.width() / is.height();
        target = QRectF((w - tw) / 2, 0, tw, h);
    } else {
        const double th = w * is.height() / is.width();
        target = QRectF(0, (h - th) / 2, w, th);
    }
    QImage out = canvas(whole(size));
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
    return out;
}

QColor averageColor(const QImage& image) {
    // Drawn into one premultiplied pixel; the channels are then multiplied by alpha once more.
    QImage pixel(1, 1, QImage::Format_RGBA8888_Premultiplied);
    pixel.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixel's bytes are read.
        QPainter p(&pixel);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 1, 1), image);
    }
    // This format stores its bytes as red, green, blue, alpha on any machine, so the indices do
    // not depend on byte order.
    const uchar* rgba = pixel.constBits();
    const double a = rgba[3];
    if (a > 0) {
        // One division by 255 scales the channel, the other applies alpha again. Half-clear white
        // is stored as 128 in all four bytes, so each colour channel becomes 128 * 128 / 65025,
        // about 0.25, with alpha about 0.5.
        const double f = (a / 255.0) / 255.0;
        return QColor::fromRgbF(float(rgba[0] * f), float(rgba[1] * f), float(rgba[2] * f), float(a / 255.0));
    }
    return QColor::fromRgbF(rgba[0] / 255.f, rgba[1] / 255.f, rgba[2] / 255.f, 0.f);
}

QImage imageRotatedByDegrees(const QImage& image, double degrees) {
    const QSizeF size = image.deviceIndependentSize();
    QImage out = canvas(whole(size));
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre before the turn, and the picture is then drawn around that
    // origin; without this it would swing about its top left corner. Positive degrees turn
    // clockwise, as y grows downwards.
    p.translate(size.width() / 2, size.height() / 2);
    p.rotate(degrees);
    p.drawImage(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()), image);
    return out;
}

QImage imageRotatedByRadians(const QImage& image, double radians) {
    return imageRotatedByDegrees(image, radians * 180.0 / M_PI);
}

QImage imageWithColor(const QImage& image, const QColor& color) {
    // The canvas keeps the source's scale. A 15x15 pixel image at scale 2 measures 7.5 points, is
    // rounded up to 8 and gets 16x16 pixels.
    QImage out = canvas(whole(image.deviceIndependentSize()), image.devicePixelRatio());
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), image);
    // SourceIn keeps the fill where the canvas already has alpha, weighted by it, so the picture
    // has to be drawn first and its soft edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
    return out;
}

QImage imageWithCornerRadius(const QImage& image, double radius) {
    const QSizeF size = image.deviceIndependentSize();
    QImage out = canvas(whole(size), imageScreenScale());
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    // The clip affects later drawing alone, so it is set before the picture is drawn.
    p.setClipPath(path);
    p.drawImage(QRectF(QPointF(0, 0), size), image);
    return out;
}

PNStretchableImage stretchableImage(const QImage& image) {
    const QSizeF size = image.deviceIndependentSize();
    // The caps are in points, not pixels: 25x10 gives 12 and 5.
    return {image, int(size.width() / 2), int(size.height() / 2)};
}

QPixmap wordField(qreal dpr, const QSize& size, const QColor& fill, double radius, const QString& word,
                  const QColor& ink, const QFont& font) {
    return platform::Images::painted(QSizeF(size), dpr, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        if (word.isEmpty()) return;
        // Text is drawn with the pen, which was switched off above so that the field has no
        // outline.
        p.setPen(ink);
        p.setFont(font);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, word);
    });
}

QImage imageRotation(const QImage& image, PNImageOrientation orientation) {
    const QSizeF size = image.deviceIndependentSize();
    const double w = size.width(), h = size.height();
    switch (orientation) {
    case PNImageOrientation::Down: {
        QImage out = canvas(whole(size));
        QPainter p(&out);
        // The half turn sends the picture to negative coordinates and this shift brings it back:
        // (0, 0) lands on (w, h).
        p.translate(w, h);
        p.rotate(180);
        p.drawImage(QRectF(0, 0, w, h), image);
        return out;
    }
    case PNImageOrientation::Left:
    case PNImageOrientation::Right: {
        // Width and height exchange; the picture is scaled to fill the turned canvas.
        QImage out = canvas(QSize(qCeil(h), qCeil(w)));
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (orientation == PNImageOrientation::Left) {
            // A point (x, y) lands on (h - y, x), so the top left corner goes to the top right.
            p.translate(h, 0);
            p.rotate(90);
        } else {
            // Here (x, y) lands on (y, w - x), so the top left corner goes to the bottom left.
            p.translate(0, w);
            p.rotate(270);
        }
        p.drawImage(QRectF(0, 0, w, h), image);
        return out;
    }
    default:
        // Returned with its own scale, whereas the turned results above are at scale 1.
        return image;
    }
}

}  // namespace PNImage

namespace PNImageView {

platform::ImageView* imageViewWithNamed(const QString& name) {
    // The view is created without a parent, so the caller has to give it one or delete it.
    auto* view = new platform::ImageView(QPixmap::fromImage(PNStyleImageHelper::imageNamed(name)));
    view->sizeToFit();
    return view;
}

platform::ImageView* imageViewWithURL(const QUrl& url, double cornerRadius, double borderWidth,
                                      const QColor& borderColor) {
    auto* view = new BorderedImageView(cornerRadius, borderWidth, borderColor);
    // An address that is not a local file gives an empty path and so a null pixmap; nothing is
    // fetched. The size of the view is left to the caller.
    view->setImage(QPixmap(url.toLocalFile()));
    return view;
}

}  // namespace PNImageView
