/*
 * Paints the video pictures with QPainter and registers each painter under a picture name and a
 * size. Two helpers draw the shared shapes, a translucent disc with a white ring and a white
 * triangle, both placed by the rectangle they are given. The registered painters combine them, and
 * registration runs once per process.
 */
#include "features/Video/VideoImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <mutex>

#include "ui/Images.h"

namespace {

// The corners are fractions of the rectangle, so the mark scales with it. In a 60 by 60 square
// they are (22.8, 16.8), (44.4, 30) and (22.8, 43.2); their average is (30, 30), which makes the
// triangle look centred.
void videoImagesPlayTriangle(QPainter& p, const QRectF& r) {
    QPainterPath tri;
    tri.moveTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.28);
    tri.lineTo(r.left() + r.width() * 0.74, r.center().y());
    tri.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.72);
    tri.closeSubpath();
    p.fillPath(tri, Qt::white);
}

void videoImagesDisc(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0, 0, 0, 90));
    // The pen is 2 wide and straddles the outline, so without the inset the ring would be cut off
    // at the picture's edge.
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
}

}  // namespace

namespace VideoImages {

void registerImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QSizeF button(60, 60);
        platform::Images::registerPainted(QStringLiteral("video_play.png"), button, [button](QPainter& p) {
            const QRectF r(QPointF(0, 0), button);
            videoImagesDisc(p, r);
            videoImagesPlayTriangle(p, r);
        });
        platform::Images::registerPainted(QStringLiteral("video_pause.png"), button, [button](QPainter& p) {
            const QRectF r(QPointF(0, 0), button);
            videoImagesDisc(p, r);
            // The two bars mirror each other about the middle: at 60 wide they cover 21.6 to 27.6
            // and 32.4 to 38.4.
            p.fillRect(QRectF(r.width() * 0.36, r.height() * 0.3, r.width() * 0.1, r.height() * 0.4), Qt::white);
            p.fillRect(QRectF(r.width() * 0.54, r.height() * 0.3, r.width() * 0.1, r.height() * 0.4), Qt::white);
        });
        const QSizeF cover(320, 180);
        platform::Images::registerPainted(QStringLiteral("video_zelta.png"), cover, [cover](QPainter& p) {
            p.fillRect(QRectF(QPointF(0, 0), cover), QColor(0x3a, 0x3a, 0x3a));
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 3));
            // Centred in the cover: 96 by 72 at (112, 54) for 320 by 180. The triangle is then
            // scaled to this frame, not to the cover.
            const QRectF frame(cover.width() * 0.35, cover.height() * 0.3, cover.width() * 0.3, cover.height() * 0.4);
            p.drawRoundedRect(frame, 6, 6);
            videoImagesPlayTriangle(p, frame);
        });
        const QSizeF mark(50, 50);
        platform::Images::registerPainted(QStringLiteral("video_link_pic.png"), mark, [mark](QPainter& p) {
            const QRectF r(QPointF(0, 0), mark);
            videoImagesDisc(p, r);
            videoImagesPlayTriangle(p, r);
        });
    });
}

}  // namespace VideoImages
