/*
 * Draws the pictures of the voice screens with QPainter and hands them to the shared image
 * registry under their file names. One table, built by voiceImages(), ties a name and a size to a
 * painting callback. Registration and the name list both walk that table, so a picture added there
 * turns up in both. The paint functions work in the picture's own coordinates, with the origin at
 * the top left and the sizes taken from the class constants.
 */
#include "features/Voice/VoiceImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <mutex>

#include "ui/Images.h"

namespace {

using VoicePainter = std::function<void(QPainter&)>;

// One row of the table. The callback carries what it needs by value, such as the frame number or
// the level, so it stays usable after the loop that created it has ended.
struct VoiceImage {
    QString name;
    QSizeF size;
    VoicePainter paint;
};

const QColor kVoiceAccent(0x2d, 0x8c, 0xf0);
const QColor kVoiceRed(0xe6, 0x3b, 0x2e);

// Someone else's voice icon: a speaker dot with waves opening to the right.
void paintSomeoneFrame(QPainter& p, int waves) {
    const QColor ink(0x40, 0x40, 0x40);
    const QSizeF s = VoiceImages::kBubbleFrameSize;
    const QPointF origin(4, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Qt measures these angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at -45 and spanning 90 gives a wedge centred on the right-hand direction, and the
    // waves use the same pair.
    p.drawPie(QRectF(origin.x() - 4, origin.y() - 4, 8, 8), -45 * 16, 90 * 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= waves; ++i) {
        // The radii are 7.2, 11.4 and 15.6 for three waves. With the centre at x = 4 the third one
        // ends at 19.6 in a frame 20 wide, so a fourth would fall outside.
        const double r = 3 + i * 4.2;
        p.drawArc(QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

// A round button with a symbol in its middle.
void paintRoundButton(QPainter& p, const QColor& fill, const std::function<void(QPainter&, QRectF)>& symbol) {
    // The inset leaves room for the outline: the circle runs from 2 to 78 and half of the 2-wide
    // pen adds 1 on either side, which stays within 80.
    const QRectF r(QPointF(2, 2), VoiceImages::kRecordButtonSize - QSizeF(4, 4));
    p.setPen(QPen(fill.darker(115), 2));
    p.setBrush(fill);
    p.drawEllipse(r);
    // Symbols start with no pen and a white brush. One that needs strokes, like the microphone,
    // sets its own pen.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    symbol(p, r);
}

void paintMicrophone(QPainter& p, QRectF r) {
    const QPointF c = r.center();
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 20, 16, 26), 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Half a turn counterclockwise from nine o'clock gives the lower half of the oval. It bottoms
    // out 12 below the centre, exactly where the stem begins.
    p.drawArc(QRectF(c.x() - 13, c.y() - 12, 26, 24), 180 * 16, 180 * 16);
    p.drawLine(QPointF(c.x(), c.y() + 12), QPointF(c.x(), c.y() + 19));
    p.drawLine(QPointF(c.x() - 7, c.y() + 19), QPointF(c.x() + 7, c.y() + 19));
}

void paintTriangle(QPainter& p, QRectF r) {
    const QPointF c = r.center();
    // The tip reaches 16 to the right but the back edge only 9 to the left, which keeps the
    // triangle's centre of mass close to the middle of the button.
    QPainterPath t(QPointF(c.x() - 9, c.y() - 15));
    t.lineTo(c.x() + 16, c.y());
    t.lineTo(c.x() - 9, c.y() + 15);
    t.closeSubpath();
    p.drawPath(t);
}

void paintPause(QPainter& p, QRectF r) {
    const QPointF c = r.center();
    p.drawRect(QRectF(c.x() - 11, c.y() - 14, 8, 28));
    p.drawRect(QRectF(c.x() + 3, c.y() - 14, 8, 28));
}

void paintScope(QPainter& p, int level) {
    const QSizeF s = VoiceImages::kScopeSize;
    const int bars = VoiceImages::kScopeLevels - 1;
    // Bars and gaps are equally wide: 5 bars and 4 gaps make 9 slots of about 7.1 in a width of
    // 64.
    const double w = s.width() / (bars * 2 - 1);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        const double h = s.height() * (i + 1) / bars;
        // Level 0 lights no bar and level 5 lights all five, hence one level more than there are
        // bars.
        p.setBrush(i < level ? kVoiceAccent : QColor(0xd0, 0xd0, 0xd0));
        p.drawRoundedRect(QRectF(i * 2 * w, s.height() - h, w, h), 2, 2);
    }
}

void paintRetake(QPainter& p, bool pressed) {
    const QSizeF s = VoiceImages::kRetakeSize;
    const QColor ink = pressed ? QColor(0xcc, 0xcc, 0xcc) : Qt::white;
    p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(4, 4, s.width() - 8, s.height() - 8);
    // The arc runs 300 degrees counterclockwise from 60, leaving a gap at the upper right where
    // the arrow head goes.
    p.drawArc(arc, 60 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath head(QPointF(s.width() - 5, 2));
    head.lineTo(s.width() - 3, 10);
    head.lineTo(s.width() - 11, 8);
    head.closeSubpath();
    p.drawPath(head);
}

void paintAudioButtonBackground(QPainter& p, bool playing) {
    const QSizeF s = VoiceImages::kAudioButtonSize;
    p.setPen(QPen(QColor(0xd6, 0xd6, 0xd6), 1));
    p.setBrush(QColor(0xf7, 0xf7, 0xf7));
    // The half-unit inset keeps the 1-wide outline inside the picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 8, 8);
    const QRectF knob(10, (s.height() - 40) / 2, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(playing ? kVoiceRed : kVoiceAccent);
    p.drawEllipse(knob);
    p.setBrush(Qt::white);
    const QPointF c = knob.center();
    if (playing) {
        p.drawRect(QRectF(c.x() - 7, c.y() - 7, 14, 14));
    } else {
        QPainterPath t(QPointF(c.x() - 5, c.y() - 9));
        t.lineTo(c.x() + 10, c.y());
        t.lineTo(c.x() - 5, c.y() + 9);
        t.closeSubpath();
        p.drawPath(t);
    }
}

QList<VoiceImage> voiceImages() {
    QList<VoiceImage> images;
    for (int frame = 1; frame <= 3; ++frame)
        images.append({QStringLiteral("audioPlaySomeone0%1.png").arg(frame), VoiceImages::kBubbleFrameSize,
                       [frame](QPainter& p) { paintSomeoneFrame(p, frame); }});
    const QSizeF button = VoiceImages::kRecordButtonSize;
    images.append({QStringLiteral("record_speak_btn.png"), button,
                   [](QPainter& p) { paintRoundButton(p, kVoiceAccent, paintMicrophone); }});
    images.append({QStringLiteral("record_stop_btn.png"), button, [](QPainter& p) {
                       paintRoundButton(p, kVoiceRed, [](QPainter& q, QRectF r) {
                           q.drawRoundedRect(QRectF(r.center() - QPointF(14, 14), QSizeF(28, 28)), 4, 4);
                       });
                   }});
    images.append({QStringLiteral("record_play_btn.png"), button,
                   [](QPainter& p) { paintRoundButton(p, kVoiceAccent, paintTriangle); }});
    images.append({QStringLiteral("record_play_btn_on.png"), button,
                   [](QPainter& p) { paintRoundButton(p, kVoiceAccent.darker(130), paintPause); }});
    for (int level = 0; level < VoiceImages::kScopeLevels; ++level)
        images.append({QStringLiteral("record_scope_%1.png").arg(level), VoiceImages::kScopeSize,
                       [level](QPainter& p) { paintScope(p, level); }});
    images.append({QStringLiteral("retake_btn.png"), VoiceImages::kRetakeSize,
                   [](QPainter& p) { paintRetake(p, false); }});
    images.append({QStringLiteral("retake_btn_on.png"), VoiceImages::kRetakeSize,
                   [](QPainter& p) { paintRetake(p, true); }});
    images.append({QStringLiteral("start.png"), VoiceImages::kAudioButtonSize,
                   [](QPainter& p) { paintAudioButtonBackground(p, false); }});
    images.append({QStringLiteral("stop_on.png"), VoiceImages::kAudioButtonSize,
                   [](QPainter& p) { paintAudioButtonBackground(p, true); }});
    return images;
}

}  // namespace

void VoiceImages::registerImages() {
    // Callers that arrive while the first registration is running wait for it to finish, so the
    // pictures are registered when this returns.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const VoiceImage& image : voiceImages()) platform::Images::registerPainted(image.name, image.size, image.paint);
    });
}

// Lists the names in table order without registering anything.
QStringList VoiceImages::imageNames() {
    QStringList names;
    for (const VoiceImage& image : voiceImages()) names << image.name;
    return names;
}
