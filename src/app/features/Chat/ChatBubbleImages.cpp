/*
 * Draws the chat's bubbles and small signs in code for names that have no image yet, and paints
 * bubble backgrounds stretched to any size. registerImages goes once through the table of names,
 * sizes and paint functions and registers a painter for each name that is still free.
 * ChatBubbleImages::pixmap triggers that registration itself, so BubbleImageView and other callers
 * need no set-up call first.
 */
#include "features/Chat/ChatBubbleImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/qdrawutil.h>

#include <functional>
#include <mutex>

#include "foundation/PNSkinImages.h"
#include "ui/Images.h"

namespace {

// size is in device-independent points and paint draws in the same units; the scaling to the
// screen is done in registerImages.
struct ChatDrawnImage {
    const char* name;
    QSizeF size;
    std::function<void(QPainter&, const QSizeF&)> paint;
};

// A rounded bubble with its tail on the left (someone else's) or right (own), 12 points from
// the top, as the skins' own bubbles have it.
void paintChatBubble(QPainter& p, const QSizeF& s, const QColor& fill, bool tailRight) {
    const double tail = 6;
    QPainterPath path;
    // The half point insets put the 1 point outline inside the image. At a width of 73 an own
    // bubble's body spans 0.5 to 66.5, while its tail runs from 65 to 72.5, so the two overlap and
    // can be merged.
    const double left = tailRight ? 0.5 : tail + 0.5;
    path.addRoundedRect(QRectF(left, 0.5, s.width() - tail - 1, s.height() - 1), 6, 6);
    QPainterPath arrow;
    if (tailRight) {
        arrow.moveTo(s.width() - tail - 2, 12);
        arrow.lineTo(s.width() - 0.5, 17);
        arrow.lineTo(s.width() - tail - 2, 22);
    } else {
        arrow.moveTo(tail + 2, 12);
        arrow.lineTo(0.5, 17);
        arrow.lineTo(tail + 2, 22);
    }
    arrow.closeSubpath();
    // United into one shape, so no outline is drawn between the body and its tail.
    path = path.united(arrow);
    p.setPen(QPen(fill.darker(115), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void paintDefaultPicture(QPainter& p, const QSizeF& s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0xe6, 0xe6, 0xe6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xbf, 0xbf, 0xbf));
    // A sun and a hill: the usual "picture" sign.
    p.drawEllipse(QRectF(s.width() * 0.62, s.height() * 0.2, s.width() * 0.16, s.width() * 0.16));
    QPainterPath hill;
    hill.moveTo(0, s.height());
    hill.lineTo(s.width() * 0.35, s.height() * 0.45);
    hill.lineTo(s.width() * 0.6, s.height() * 0.75);
    hill.lineTo(s.width() * 0.75, s.height() * 0.6);
    hill.lineTo(s.width(), s.height());
    hill.closeSubpath();
    p.drawPath(hill);
}

void paintVideoPicture(QPainter& p, const QSizeF& s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0x33, 0x33, 0x33));
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    const QPointF c(s.width() / 2, s.height() / 2);
    // Taken from the shorter side so the ring fits either way: at 120 by 90 the radius is 25.2
    // around (60, 45). The triangle reaches further right than left of the centre, from 51.18 to
    // 73.86, which makes it look centred.
    const double r = std::min(s.width(), s.height()) * 0.28;
    p.drawEllipse(c, r, r);
    QPainterPath play;
    play.moveTo(c.x() - r * 0.35, c.y() - r * 0.5);
    play.lineTo(c.x() + r * 0.55, c.y());
    play.lineTo(c.x() - r * 0.35, c.y() + r * 0.5);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void paintFailedButton(QPainter& p, const QSizeF& s) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0x00, 0x12));
    p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s.width() / 2, s.height() * 0.25), QPointF(s.width() / 2, s.height() * 0.58));
    // With the round cap the single point becomes a dot as wide as the pen, the foot of the
    // exclamation mark.
    p.drawPoint(QPointF(s.width() / 2, s.height() * 0.74));
}

void paintTyping(QPainter& p, const QSizeF& s, bool mine) {
    paintChatBubble(p, s, mine ? QColor(0xd2, 0xec, 0xfa) : Qt::white, mine);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x99, 0x99, 0x99));
    const double mid = s.width() / 2;
    // Three dots 12 points apart around the middle: at a width of 73 they stand at 24.5, 36.5 and
    // 48.5.
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(mid + i * 12, s.height() / 2), 3.5, 3.5);
}

const QList<ChatDrawnImage>& chatDrawnImages() {
    static const QList<ChatDrawnImage> images{
        {"bubbleSomeone.png", PNSkinImages::kBubbleSize,
         [](QPainter& p, const QSizeF& s) { paintChatBubble(p, s, Qt::white, false); }},
        {"bubbleSomeoneAudio.png", PNSkinImages::kBubbleSize,
         [](QPainter& p, const QSizeF& s) { paintChatBubble(p, s, Qt::white, false); }},
        {"bubbleSomeoneSMS.png", PNSkinImages::kBubbleSize,
         [](QPainter& p, const QSizeF& s) { paintChatBubble(p, s, QColor(0xff, 0xf4, 0xd6), false); }},
        {"bubbleMineSMS.png", PNSkinImages::kBubbleSize,
         [](QPainter& p, const QSizeF& s) { paintChatBubble(p, s, QColor(0xff, 0xf4, 0xd6), true); }},
        {"default_pic.png", QSizeF(100, 100), paintDefaultPicture},
        {"video_link.png", QSizeF(120, 90), paintVideoPicture},
        {"send_failed.png", QSizeF(22, 22), paintFailedButton},
        {"typingMine.png", QSizeF(73, 31), [](QPainter& p, const QSizeF& s) { paintTyping(p, s, true); }},
        {"typingSomeone.png", QSizeF(73, 31), [](QPainter& p, const QSizeF& s) { paintTyping(p, s, false); }},
    };
    return images;
}

}  // namespace

namespace ChatBubbleImages {

void registerImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs before the loop, so that a name it makes available is already found by the test
        // there and is not registered a second time.
        PNSkinImages::registerImages();
        for (const ChatDrawnImage& image : chatDrawnImages()) {
            const QString name = QString::fromUtf8(image.name);
            if (!platform::Images::named(name).isNull()) continue;  // a shipped file wins
            // Size and painter are captured by value, so the registered function does not depend
            // on the loop's reference.
            platform::Images::registerDrawn(name, [size = image.size, paint = image.paint](qreal dpr) {
                QPixmap pm((size * dpr).toSize());
                // Set before the painter opens, so the paint functions work in points: 73 by 31 at
                // a ratio of 2 is a pixmap of 146 by 62 pixels. A new pixmap's content is
                // undefined, hence the transparent fill.
                pm.setDevicePixelRatio(dpr);
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                paint(p, size);
                return pm;
            });
        }
    });
}

QPixmap pixmap(const QString& name) {
    registerImages();
    return platform::Images::named(name);
}

QImage image(const QString& name) { return pixmap(name).toImage(); }

}  // namespace ChatBubbleImages

BubbleImageView::BubbleImageView(QWidget* parent) : QWidget(parent) {}

void BubbleImageView::setImage(const QString& name, int leftCap, int topCap) {
    name_ = name;
    leftCap_ = leftCap;
    topCap_ = topCap;
    // A name without an image gives a null pixmap, and paintEvent then draws nothing.
    pixmap_ = ChatBubbleImages::pixmap(name);
    update();
}

void BubbleImageView::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull()) return;
    QPainter p(this);
    const QSizeF s = pixmap_.deviceIndependentSize();
    // The phone keeps everything but one column and one row at the caps.
    const QMargins caps(leftCap_, topCap_, std::max(0, int(s.width()) - leftCap_ - 1),
                        std::max(0, int(s.height()) - topCap_ - 1));
    qDrawBorderPixmap(&p, rect(), caps, pixmap_);
}
