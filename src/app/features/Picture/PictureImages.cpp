/*
 * Draws a handful of icons with QPainter and hands each painter, with its name and size, to the
 * screen layer's images. Plain painter functions go into the table as they are; roundedIcon
 * instead builds a closure that lays down a coloured square and then calls a mark painter on top
 * of it. The painters take their measures from the size constants the table registers.
 */
#include "features/Picture/PictureImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <mutex>

#include "ui/Images.h"

namespace {

// The outline sits 2 in from each edge, half clear of the 2-wide pen, and cuts the top right
// corner: at 45 x 55 the cut runs from (31, 2) to (43, 14). The two lines after it draw the folded
// flap.
void paintFileIcon(QPainter& p) {
    const QSizeF s = PictureImages::kFileIconSize;
    const double fold = 12;
    QPainterPath page;
    page.moveTo(2, 2);
    page.lineTo(s.width() - 2 - fold, 2);
    page.lineTo(s.width() - 2, 2 + fold);
    page.lineTo(s.width() - 2, s.height() - 2);
    page.lineTo(2, s.height() - 2);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x4a, 0x90, 0xd9), 2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(s.width() - 2 - fold, 2), QPointF(s.width() - 2 - fold, 2 + fold));
    p.drawLine(QPointF(s.width() - 2 - fold, 2 + fold), QPointF(s.width() - 2, 2 + fold));
    p.setPen(QPen(QColor(0x9c, 0xc3, 0xee), 2));
    // Four rules at y 22, 29, 36 and 43: the first clears the fold, which ends at 14, and the last
    // stays above the page's lower edge at 53.
    for (int i = 0; i < 4; ++i) {
        const double y = 22 + i * 7;
        p.drawLine(QPointF(9, y), QPointF(s.width() - 9, y));
    }
}

void paintDefaultPicture(QPainter& p) {
    const QSizeF s = PictureImages::kDefaultPictureSize;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe4, 0xe4, 0xe4));
    p.drawRect(QRectF(QPointF(0, 0), s));
    p.setBrush(QColor(0xb8, 0xb8, 0xb8));
    p.drawEllipse(QRectF(s.width() * 0.65, s.height() * 0.18, 16, 16));
    QPainterPath hills;
    hills.moveTo(0, s.height());
    hills.lineTo(s.width() * 0.35, s.height() * 0.45);
    hills.lineTo(s.width() * 0.6, s.height() * 0.75);
    hills.lineTo(s.width() * 0.75, s.height() * 0.6);
    hills.lineTo(s.width(), s.height());
    hills.closeSubpath();
    p.drawPath(hills);
}

// A rounded square in `fill` with a mark drawn by `mark` on it.
std::function<void(QPainter&)> roundedIcon(QColor fill, std::function<void(QPainter&, const QRectF&)> mark) {
    // Both arguments are captured by value because the closure runs after this function has
    // returned. The pen is off when the mark is called, so marks that only fill needn't clear it.
    return [fill, mark](QPainter& p) {
        const QRectF r(QPointF(0, 0), PictureImages::kActivityIconSize);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 12, 12);
        mark(p, r);
    };
}

void paintBubbles(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(r.width() * 0.16, r.height() * 0.22, r.width() * 0.46, r.height() * 0.38));
    p.drawEllipse(QRectF(r.width() * 0.4, r.height() * 0.42, r.width() * 0.44, r.height() * 0.34));
}

// Needs its own pen, since roundedIcon switched it off, and no brush, so that the square's colour
// shows through the rings.
void paintAperture(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.center(), r.width() * 0.26, r.height() * 0.26);
    p.drawEllipse(r.center(), r.width() * 0.1, r.height() * 0.1);
}

void paintEye(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(r.width() * 0.18, r.height() * 0.3, r.width() * 0.64, r.height() * 0.42));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(r.center(), r.width() * 0.1, r.height() * 0.1);
}

// The second curve ends where the first began, at (18, 45) in a 60 x 60 icon, so the leaf is
// closed without a closing line.
void paintAppMark(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::white);
    QPainterPath leaf;
    leaf.moveTo(r.width() * 0.3, r.height() * 0.75);
    leaf.cubicTo(r.width() * 0.25, r.height() * 0.3, r.width() * 0.6, r.height() * 0.2, r.width() * 0.75, r.height() * 0.25);
    leaf.cubicTo(r.width() * 0.75, r.height() * 0.55, r.width() * 0.55, r.height() * 0.75, r.width() * 0.3, r.height() * 0.75);
    p.drawPath(leaf);
}

}  // namespace

// A thread that calls this while the first call is still registering waits until that is done, so
// the names are registered whenever it returns.
void PictureImages::registerImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        const struct {
            const char* name;
            QSizeF size;
            std::function<void(QPainter&)> paint;
        } images[] = {
            {"icon_file.png", kFileIconSize, paintFileIcon},
            {"default_pic@2x.png", kDefaultPictureSize, paintDefaultPicture},
            {"icon.png", kAppIconSize, roundedIcon(QColor(0x3a, 0x8e, 0xe6), paintAppMark)},
            {"icon_session.png", kActivityIconSize, roundedIcon(QColor(0x2d, 0xc1, 0x00), paintBubbles)},
            {"icon_timeline.png", kActivityIconSize, roundedIcon(QColor(0x55, 0x8c, 0x2f), paintAperture)},
            {"icon_weibo.png", kActivityIconSize, roundedIcon(QColor(0xe6, 0x16, 0x2d), paintEye)},
        };
        for (const auto& image : images)
            platform::Images::registerPainted(QString::fromLatin1(image.name), image.size, image.paint);
    });
}
