/*
 * Draws the small pictures of the announcement screens with QPainter and hands them to
 * platform::Images under file names. Two factories return painters that carry their own colour,
 * the rest are plain functions. One table in registerImages joins a name, a size and a painter,
 * and a loop registers its rows. Painters take their coordinates from the size constants in the
 * header, so a table row must name the same constant its painter reads.
 */
#include "features/Announcement/AnnouncementImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <mutex>

#include "features/Chat/ChatBubbleImages.h"
#include "features/Picture/PictureImages.h"
#include "ui/Images.h"

namespace {

// A round mark in `fill` with a letter-like sign drawn by `sign`.
std::function<void(QPainter&)> annRoundMark(QColor fill, std::function<void(QPainter&, const QRectF&)> sign) {
    // Both captures are copies because the returned painter outlives this call and its arguments.
    return [fill, sign](QPainter& p) {
        const QRectF r(QPointF(0, 0), AnnouncementImages::kMarkSize);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The half pixel inset turns the 16 by 16 area into a 15 by 15 box, which keeps the
        // smoothed edge inside the picture.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        // White strokes and no fill are the starting state for the sign; a sign that needs
        // something else sets it itself.
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        sign(p, r);
    };
}

// A slanted stamp with a ring, for the read and the expired corner marks.
std::function<void(QPainter&)> annStamp(QColor ink) {
    return [ink](QPainter& p) {
        const QSizeF s = AnnouncementImages::kCornerMarkSize;
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre, (30, 21.5), before the rotation; in the other order the
        // stamp would turn about the corner and leave the picture.
        p.translate(s.width() / 2, s.height() / 2);
        p.rotate(-20);
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 18, 14);
        p.drawEllipse(QPointF(0, 0), 14, 10);
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(-7, 0), QPointF(7, 0));
    };
}

void paintVideoCover(QPainter& p) {
    const QSizeF s = AnnouncementImages::kVideoCoverSize;
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(0x3b, 0x44, 0x52));
    g.setColorAt(1, QColor(0x1d, 0x22, 0x2a));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // Six boxes at a step of 50 start at 12 and end at 292 of 320. The row below starts at 180 -
    // 18 = 162, so it leaves the same margin of 8 as the top one.
    for (int i = 0; i < 6; ++i) p.drawRect(QRectF(12 + i * 50, 8, 30, 10));
    for (int i = 0; i < 6; ++i) p.drawRect(QRectF(12 + i * 50, s.height() - 18, 30, 10));
}

void paintPlayMark(QPainter& p) {
    const QSizeF s = AnnouncementImages::kPlayMarkSize;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(QColor(0, 0, 0, 110));
    // The circle spans 2 to 48 of 50, and the pen reaches 1.25 further out, so the ring is not cut
    // at the edge.
    p.drawEllipse(QRectF(QPointF(2, 2), s - QSizeF(4, 4)));
    QPainterPath play;
    // With a size of 50 the corners are (20, 15), (36, 25) and (20, 35), a triangle pointing
    // right.
    play.moveTo(s.width() * 0.4, s.height() * 0.3);
    play.lineTo(s.width() * 0.72, s.height() * 0.5);
    play.lineTo(s.width() * 0.4, s.height() * 0.7);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void paintHandle(QPainter& p) {
    const QSizeF s = AnnouncementImages::kHandleSize;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The box starts 6 above the picture, as much as the corner radius, so the upper corners fall
    // outside and only the lower ones look round.
    p.drawRoundedRect(QRectF(QPointF(0, 0), s).adjusted(0, -6, 0, 0), 6, 6);
}

void paintEnterArrow(QPainter& p) {
    const QSizeF s = AnnouncementImages::kEnterArrowSize;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(s.width() - 1.5, s.height() / 2), QPointF(1.5, s.height() - 1.5)}));
}

}  // namespace

// Concurrent first callers wait in call_once until the table is registered, so each returns with
// the pictures in place.
void AnnouncementImages::registerImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        PictureImages::registerImages();
        ChatBubbleImages::registerImages();
        const auto letter = [](const char* text) {
            // The pointer is kept, not the text; this holds for string literals, which live as
            // long as the program.
            return [text](QPainter& p, const QRectF& r) {
                QFont f = p.font();
                f.setPixelSize(11);
                f.setBold(true);
                p.setFont(f);
                p.setPen(Qt::white);
                p.drawText(r, Qt::AlignCenter, QString::fromUtf8(text));
            };
        };
        const struct {
            const char* name;
            QSizeF size;
            std::function<void(QPainter&)> paint;
        } images[] = {
            {"sms-massage.png", kMarkSize, annRoundMark(QColor(0x2e, 0xa7, 0xe0), letter("信"))},
            {"selfOrganization.png", kMarkSize, annRoundMark(QColor(0x4c, 0xaf, 0x50), letter("本"))},
            {"OtherOrganization.png", kMarkSize, annRoundMark(QColor(0xff, 0x98, 0x00), letter("上"))},
            {"directly.png", kMarkSize, annRoundMark(QColor(0x9c, 0x27, 0xb0), letter("下"))},
            {"ann_read.png", kCornerMarkSize, annStamp(QColor(0x4c, 0xaf, 0x50, 200))},
            {"ann_overdue.png", kCornerMarkSize, annStamp(QColor(0x9e, 0x9e, 0x9e, 200))},
            {"video_Zelta.png", kVideoCoverSize, paintVideoCover},
            {"video_link_pic.png", kPlayMarkSize, paintPlayMark},
            {"notice_board_up.png", kHandleSize, paintHandle},
            {"arrow_enter_pic.png", kEnterArrowSize, paintEnterArrow},
        };
        for (const auto& image : images)
            platform::Images::registerPainted(QString::fromLatin1(image.name), image.size, image.paint);
    });
}
