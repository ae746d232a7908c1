#include "Images.h"

#include "foundation/Paths.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QCoreApplication>
#include <QtGui/QFontDatabase>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <future>

#include "Window.h"

namespace platform {

namespace {
QHash<QString, Images::Drawer>& drawers() {
    static QHash<QString, Images::Drawer> d;
    return d;
}
QHash<QString, QPixmap>& cache() {
    static QHash<QString, QPixmap> c;
    return c;
}
// What the painted images are painted from (registerPainted), and those being painted on a
// worker (paintInBackground) with the scale they are painted at.
struct PaintedSource {
    QSizeF size;
    Images::Painter paint;
};
QHash<QString, PaintedSource>& paintedSources() {
    static QHash<QString, PaintedSource> s;
    return s;
}
struct BeingPainted {
    qreal dpr;
    std::shared_future<QImage> picture;
};
QHash<QString, BeingPainted>& beingPainted() {
    static QHash<QString, BeingPainted> b;
    return b;
}

// The painting of Images::painted, on an image so that any thread can do it.
QImage paintedImage(const QSizeF& size, qreal dpr, const Images::Painter& paint) {
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    return image;
}

// The picture painted on a worker for `name`, once it is done; null when none was asked for
// or it was painted at another scale than `dpr` (the window's came meanwhile).
QPixmap takeBeingPainted(const QString& name, qreal dpr) {
    const auto painting = beingPainted().constFind(name);
    if (painting == beingPainted().constEnd()) return {};
    const BeingPainted taken = *painting;
    beingPainted().erase(painting);
    return taken.dpr == dpr ? QPixmap::fromImage(taken.picture.get(), Qt::NoFormatConversion) : QPixmap();
}
}  // namespace

qreal Images::scale() { return ScreenMetrics::scale(); }

void Images::registerDrawn(const QString& name, Drawer drawer) {
    drawers().insert(name, std::move(drawer));
    cache().remove(name);
    paintedSources().remove(name);
    beingPainted().remove(name);
}

QPixmap Images::painted(const QSizeF& size, qreal dpr, const Painter& paint) {
    return QPixmap::fromImage(paintedImage(size, dpr, paint), Qt::NoFormatConversion);
}

void Images::registerPainted(const QString& name, const QSizeF& size, Painter paint) {
    if (!named(name).isNull()) return;  // a shipped file wins
    registerDrawn(name, [size, paint](qreal dpr) { return painted(size, dpr, paint); });
    paintedSources().insert(name, {size, std::move(paint)});
}

void Images::paintInBackground(const QString& name) {
    const auto source = paintedSources().constFind(name);
    if (source == paintedSources().constEnd() || cache().contains(name) || beingPainted().contains(name)) return;
    // A painting no screen took is waited for as the app quits, while what it uses still
    // exists (dropping its last future waits for its thread).
    static const bool joinedAtQuit = QCoreApplication::instance() &&
                                     QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                                      [] { beingPainted().clear(); });
    Q_UNUSED(joinedAtQuit);
    const qreal dpr = scale();
    // A thread of its own: on the shared pool the painting made the app's end about 2 ms
    // slower, more than it saved.
    auto picture = std::async(std::launch::async, [size = source->size, paint = source->paint, dpr] {
        return paintedImage(size, dpr, paint);
    });
    beingPainted().insert(name, {dpr, picture.share()});
}

QPixmap Images::named(const QString& name) {
    if (name.isEmpty()) return {};
    auto it = cache().constFind(name);
    if (it != cache().constEnd()) return *it;
    const qreal dpr = scale();
    QPixmap p = takeBeingPainted(name, dpr);
    if (!p.isNull()) {
        // painted on a worker
    } else if (auto d = drawers().constFind(name); d != drawers().constEnd()) {
        p = (*d)(dpr);
    } else {
        const QString dir = platform::Paths::resources() + QStringLiteral("/images/");
        const QFileInfo fi(name);
        // Only a plain file name inside our images folder.
        if (fi.fileName() == name && !name.startsWith(u'.')) {
            // A file that is not there is not read: Qt would try every image format it has on
            // the missing name, loading all of their plugins.
            const auto load = [&p](const QString& path) { return QFileInfo::exists(path) && p.load(path); };
            const QString hi = dir + fi.completeBaseName() + QStringLiteral("@2x.") + fi.suffix();
            if (dpr > 1.5 && load(hi)) p.setDevicePixelRatio(2);
            else if (load(dir + name)) p.setDevicePixelRatio(1);
        }
    }
    if (!p.isNull()) cache().insert(name, p);
    return p;
}

QString Images::registerFont(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return {};
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

QPixmap Images::glyph(char32_t codePoint, const QColor& color, qreal size, const QString& family) {
    const qreal dpr = scale();
    QPixmap p(QSize(qCeil(size * dpr), qCeil(size * dpr)));
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    QFont f(family);
    f.setPixelSize(qRound(size * 0.86));
    g.setFont(f);
    g.setPen(color);
    g.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    return p;
}

QPixmap Images::withColor(const QColor& color, const QSizeF& size) {
    const qreal dpr = scale();
    QPixmap p(QSize(std::max(1, qCeil(size.width() * dpr)), std::max(1, qCeil(size.height() * dpr))));
    p.setDevicePixelRatio(dpr);
    p.fill(color);
    return p;
}

QImage Images::scaled(const QImage& image, const QSize& size, Qt::AspectRatioMode mode) {
    if (image.isNull() || size.isEmpty()) return image;
    return image.scaled(size, mode, Qt::SmoothTransformation);
}

QByteArray Images::jpegData(const QImage& image, double quality) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    const int q = int(std::clamp(quality, 0.0, 1.0) * 100);
    // A picture already in the opaque 32-bit form (as a decoded or camera photo comes) is what
    // the flattening below would make of it again, pixel for pixel: written as it is, a large
    // photo is not filled and drawn once more.
    if (image.format() == QImage::Format_RGB32) {
        image.save(&buf, "JPEG", q);
        return out;
    }
    // JPEG has no alpha: flatten onto white as the platform does.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    flat.save(&buf, "JPEG", q);
    return out;
}

QByteArray Images::pngData(const QImage& image) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return out;
}

QImage Images::fromData(const QByteArray& data) {
    const char* format = nullptr;
    if (data.startsWith("\x89PNG\r\n\x1a\n")) format = "PNG";
    else if (data.startsWith("\xff\xd8\xff")) format = "JPEG";
    if (format) {
        // Not left to find the format itself: asked for a format, a reader still loads every
        // plugin to ask whether one of them reads it before its own.
        QByteArray bytes = data;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        QImage image;
        if (reader.read(&image)) return image;
    }
    return QImage::fromData(data);
}

}  // namespace platform
