#pragma once
// Images for screens: by resource name (our own files under resources/images, or images drawn
// in code and registered by name), tinted glyphs of an icon font, one-colour fills, scaling,
// and JPEG/PNG encoding. Pixmaps come at the window's scale (device pixel ratio) and report
// their size in points.
#include <QtCore/QByteArray>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <functional>

class QPainter;

namespace platform {

class Images {
public:
    using Drawer = std::function<QPixmap(qreal dpr)>;

    // The image called `name` ("avatar_pic.png"): a drawn image registered under the name, else
    // resources/images/<name> (its "@2x" variant at scale 2), else a null pixmap. Results are
    // cached by name.
    static QPixmap named(const QString& name);
    // Makes `name` a drawn image (replacing any cached one).
    static void registerDrawn(const QString& name, Drawer drawer);
    using Painter = std::function<void(QPainter&)>;
    // A transparent picture of `size` points at the scale dpr, painted antialiased by `paint`.
    static QPixmap painted(const QSizeF& size, qreal dpr, const Painter& paint);
    // Makes `name` such a painted image, unless a shipped file of that name exists.
    static void registerPainted(const QString& name, const QSizeF& size, Painter paint);
    // Starts painting the painted image `name` on a worker, for a screen about to show it:
    // named() takes that picture, waiting for what is left of the painting. Qt's raster engine
    // hands the spans of a large antialiased fill to a pool of threads and waits for them batch
    // by batch; on the main thread of a starting app that waiting took longer than the painting.
    // The painter must then touch nothing but its own values and the picture.
    static void paintInBackground(const QString& name);

    // Loads a font file for the process; answers its family name (empty on failure).
    static QString registerFont(const QString& path);
    // The glyph at `codePoint` of `family`, drawn in `color` on a square of `size` points.
    static QPixmap glyph(char32_t codePoint, const QColor& color, qreal size,
                         const QString& family = QStringLiteral("FontAwesome"));
    // A `size` fill of one colour (bar backgrounds, button backgrounds).
    static QPixmap withColor(const QColor& color, const QSizeF& size = QSizeF(1, 1));

    // Scaled to fit inside (KeepAspectRatio) or to fill (KeepAspectRatioByExpanding) `size`.
    static QImage scaled(const QImage& image, const QSize& size, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // Quality from 0 (smallest) to 1 (best), as the platform's JPEG representation takes it.
    static QByteArray jpegData(const QImage& image, double quality);
    static QByteArray pngData(const QImage& image);
    // The picture the bytes hold. PNG and JPEG are told by their first bytes: decoding them
    // loads at most their own reader, where a format found by asking every reader loaded each
    // of the image plugins and their libraries.
    static QImage fromData(const QByteArray& data);

    static qreal scale();
};

}  // namespace platform
