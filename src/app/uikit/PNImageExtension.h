#pragma once
// Images filled with one colour (button backgrounds per state), thumbnails, rotation, tinting,
// rounded corners, the average colour, drawn word fields, and image views from resources or
// files.
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

class QUrl;

namespace platform {
class ImageView;
}

// Image orientations as the platform numbers them.
enum class PNImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3 };

// An image that stretches between its caps (the middle row and column repeat).
struct PNStretchableImage {
    QImage image;
    int leftCapWidth = 0;
    int topCapHeight = 0;
};

namespace PNImage {

// An image of the size (scale 1) filled with the colour.
QImage imageWithColor(const QColor& color, const QSizeF& size);
// An image of the rectangle's size (scale 1) in which the rectangle, at its own origin, is
// filled with the colour; the rest stays clear.
QImage imageWithColor(const QColor& color, const QRectF& rect);
// The image drawn stretched into the size (scale 1); a null image for a null image.
QImage thumbnailWithImage(const QImage& image, const QSizeF& size);
// The image fitted into the size keeping its aspect ratio, centred on a clear canvas (scale 1);
// a null image for a null image.
QImage thumbnailWithImageWithoutScale(const QImage& image, const QSizeF& size);
// The colour of the image drawn into one pixel.
QColor averageColor(const QImage& image);
// The picture turned about its centre on a canvas of the same size (scale 1); corners that
// leave the canvas are cut.
QImage imageRotatedByDegrees(const QImage& image, double degrees);
QImage imageRotatedByRadians(const QImage& image, double radians);
// The image's shape in one colour.
QImage imageWithColor(const QImage& image, const QColor& color);
// The image clipped to a rounded rectangle of its size, at the screen's scale.
QImage imageWithCornerRadius(const QImage& image, double radius);
// Caps of half the width and half the height, cut to whole numbers.
PNStretchableImage stretchableImage(const QImage& image);
// The picture redrawn upright for an orientation; any other orientation leaves it unchanged.
QImage imageRotation(const QImage& image, PNImageOrientation orientation);
// Our own drawing of a picture the screens name by file, at the scale dpr: a field of `fill`
// with corners of `radius` over the whole size and `word` centred on it in `ink` and `font`
// (no word: the field alone).
QPixmap wordField(qreal dpr, const QSize& size, const QColor& fill, double radius, const QString& word = {},
                  const QColor& ink = {}, const QFont& font = {});

}  // namespace PNImage

namespace PNImageView {

// An image view holding the app's image of that resource name, sized to it.
platform::ImageView* imageViewWithNamed(const QString& name);
// An image view with the image read from the file address, corners rounded by the radius and
// clipped, and a border of that width and colour.
platform::ImageView* imageViewWithURL(const QUrl& url, double cornerRadius, double borderWidth,
                                      const QColor& borderColor);

}  // namespace PNImageView
