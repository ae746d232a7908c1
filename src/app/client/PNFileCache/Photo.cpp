#include "client/PNFileCache/Photo.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

#include "client/GetData/PNServerHelper.h"
#include "foundation/Digest.h"

namespace {

constexpr double kUploadMaxWidth = 900;
constexpr double kUploadMaxHeight = 1200;
constexpr double kWifiJpegQuality = 0.8;
constexpr double kMobileJpegQuality = 0.5;
constexpr qreal kRoundedCornerRadius = 10;

QByteArray jpegBytes(const QImage& image, double quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(int(std::lround(quality * 100)));
    // JPEG has no alpha: draw on white so transparent parts do not turn black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        writer.write(flat);
    } else {
        writer.write(image);
    }
    return out;
}

// Draws the picture into a canvas of the given size (scale 1).
QImage redraw(const QImage& image, int width, int height) {
    return image.scaled(qMax(1, width), qMax(1, height), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage readFrom(QImageReader& reader) {
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Refuse before decoding: the header's size is enough to know a picture is too big.
    if (size.isValid() &&
        qint64(size.width()) * size.height() * 4 > qint64(Photo::kAllocationLimitMb) * 1024 * 1024)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

QSizeF Photo::uploadSizeFor(QSizeF size) {
    const double w = size.width(), h = size.height();
    if (w <= kUploadMaxWidth && h <= kUploadMaxHeight) return size;
    if (h > 0 && w / h > kUploadMaxWidth / kUploadMaxHeight) return {kUploadMaxWidth, h * kUploadMaxWidth / w};
    return {w * kUploadMaxHeight / h, kUploadMaxHeight};
}

QString Photo::image2String(const QImage& image) {
    return image2StringWithQuality(image, PNServerReachability::isReachableViaWiFi()
                                              ? kWifiJpegQuality
                                              : kMobileJpegQuality);
}

QString Photo::image2StringWithQuality(const QImage& image, double quality) {
    if (image.isNull()) return {};
    const QSizeF target = uploadSizeFor(QSizeF(image.size()));
    // A canvas of a fractional size holds the whole picture: its pixel size is rounded up.
    const QImage drawn = target == QSizeF(image.size())
                             ? image
                             : redraw(image, int(std::ceil(target.width())),
                                      int(std::ceil(target.height())));
    return QString::fromLatin1(platform::Digest::base64Encode(jpegBytes(drawn, quality)));
}

QImage Photo::string2Image(const QString& text) {
    const auto data = platform::Digest::base64Decode(text.toLatin1());
    if (!data || data->isEmpty()) return {};
    return readImageData(*data);
}

QImage Photo::scaleImage(const QImage& image, int W, int H) {
    const int w = image.width(), h = image.height();
    if (image.isNull() || W <= 0 || H <= 0 || (w <= W && h <= H)) return image;
    // Widen a narrow picture, else heighten a low one, else fit the width, else the height.
    const bool byWidth = w < W || (h >= H && w > W);
    const int dw = byWidth ? W : int(double(w) * H / h);
    const int dh = byWidth ? int(double(h) * W / w) : H;
    const int x = byWidth ? 0 : (dw - W) / 2;
    const int y = byWidth ? (dh - H) / 2 : 0;
    const QImage drawn = redraw(image, dw, dh);
    // The cut is clipped to the drawn bitmap: a negative offset or a short side yields less.
    const QRect cut = QRect(x, y, W, H).intersected(drawn.rect());
    // A cut of the whole bitmap is the bitmap: not copied again.
    return cut == drawn.rect() ? drawn : drawn.copy(cut);
}

QByteArray Photo::scaleData(const QByteArray& data, int W, int H) {
    const QImage image = readImageData(data);
    if (image.isNull()) return data;
    if (image.width() < W && image.height() < H) return data;
    return jpegBytes(scaleImage(image, W, H), 1.0);
}

QImage Photo::createRoundedRectImage(const QImage& image, QSizeF size) {
    const int w = int(size.width()), h = int(size.height());
    if (w <= 0 || h <= 0) return {};
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), kRoundedCornerRadius, kRoundedCornerRadius);
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, w, h), image);
    p.end();
    return canvas;
}

QImage Photo::rotateImage(const QImage& image) {
    return image.transformed(QTransform().rotate(90));
}

QImage Photo::changeImageOrientationToRightOrientation(const QImage& image, int exifOrientation) {
    // The oriented size: a quarter-turned picture shows with its sides swapped.
    const bool sideways = exifOrientation == 6 || exifOrientation == 8;
    const int w = sideways ? image.height() : image.width();
    const int h = sideways ? image.width() : image.height();
    switch (exifOrientation) {
    case 6:  // right
        return w < h ? rotateImage(image) : image;
    case 8:  // left
        return w < h ? rotateImage(rotateImage(rotateImage(image))) : image;
    case 3:  // down
        return w > h ? rotateImage(rotateImage(image)) : image;
    default:
        return image;
    }
}

QImage Photo::readImage(const QString& path) {
    QImageReader reader(path);
    return readFrom(reader);
}

QImage Photo::readImageData(const QByteArray& data) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader);
}
