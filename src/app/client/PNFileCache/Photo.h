#pragma once
// Pictures as the server takes them: every picture upload passes through image2String, which
// bounds it to a JPEG of at most 900 x 1200 pixels and lowers the quality away from Wi-Fi.
#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>

class Photo {
public:
    // Base64 (no line breaks) of the shrunk JPEG; empty for a null picture.
    static QString image2String(const QImage& image);
    // The same with the JPEG quality given (0 to 1), for callers that already know the network.
    static QString image2StringWithQuality(const QImage& image, double quality);
    // A null picture when the text is not Base64 of a picture.
    static QImage string2Image(const QString& text);
    static QImage scaleImage(const QImage& image, int width, int height);
    static QByteArray scaleData(const QByteArray& data, int width, int height);
    static QImage createRoundedRectImage(const QImage& image, QSizeF size);
    // Upright picture for the camera's orientation flags (EXIF values 6 = right, 8 = left,
    // 3 = down); other values leave the picture as it is.
    static QImage changeImageOrientationToRightOrientation(const QImage& image, int exifOrientation);
    static QImage rotateImage(const QImage& image);

    // Reads a picture file or data safely: applies its orientation and refuses pictures whose
    // decoded size would exceed the allocation limit (a 30000 x 30000 PNG is refused, not
    // decoded). A null picture on any failure.
    static QImage readImage(const QString& path);
    static QImage readImageData(const QByteArray& data);

    // The size image2String redraws a picture of this size to (unchanged within 900 x 1200).
    static QSizeF uploadSizeFor(QSizeF size);
    static constexpr int kAllocationLimitMb = 256;
};
