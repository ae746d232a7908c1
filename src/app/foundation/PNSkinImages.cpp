/*
 * Paints the skin pictures with QPainter and registers them by name. skinImages pairs each name
 * and size with a paint function; registerImages passes that list to platform::Images once, and
 * imageNames reads the names from the same list, so the two agree. Header colours are read while
 * the list is built, whereas previews and bubbles look up their theme when they are painted.
 */
#include "foundation/PNSkinImages.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>
#include <mutex>

#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "ui/Images.h"

namespace {

using SkinPainter = std::function<void(QPainter&, quint64 style)>;

QColor skinColor(const QString& hex) { return PNString::color(hex); }

// The header's two colours, read from the skin's theme where the images are registered: a
// theme listens to the notification centre, and the header is painted on a worker at launch
// (Images::paintInBackground), where it touches nothing but these values and its picture.
struct HeaderColours {
    QColor top, bottom;
};
HeaderColours headerColours(quint64 style) {
    const auto theme = PNColor::themeWithColorStyle(style);
    return {skinColor(theme->pn_navbar_bg()), skinColor(theme->pn_common())};
}

void paintHeader(QPainter& p, const HeaderColours& colours) {
    const QSizeF s = PNSkinImages::kHeaderSize;
    // The blend runs from the top left to 35% of the width at the bottom edge, so it is steep.
    // Beyond its end the gradient's default spread carries on with the second colour.
    QLinearGradient g(QPointF(0, 0), QPointF(s.width() * 0.35, s.height()));
    g.setColorAt(0, colours.top);
    g.setColorAt(1, colours.bottom);
    p.fillRect(QRectF(QPointF(), s), g);
    // Soft light circles, then a wave along the bottom, so that a header has some depth.
    p.setPen(Qt::NoPen);
    // These centres and radii are fixed numbers, while the wave follows the size. A change of
    // kHeaderSize moves the wave but leaves the circles where they are.
    const struct {
        double x, y, r, alpha;
    } circles[] = {{70, 25, 42, 0.10}, {300, 40, 80, 0.08}, {190, 150, 45, 0.12}, {350, 160, 30, 0.10}};
    for (const auto& c : circles) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, float(c.alpha)));
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    QPainterPath wave(QPointF(0, s.height() - 30));
    // The edge starts 30 above the bottom and ends 35 above it. The control points, 55 and 5
    // above, pull it up on the left and down on the right without lying on it.
    wave.cubicTo(QPointF(s.width() * 0.3, s.height() - 55), QPointF(s.width() * 0.6, s.height() - 5),
                 QPointF(s.width(), s.height() - 35));
    // Runs down and back along the bottom edge so that the area below the curve is closed and can
    // be filled.
    wave.lineTo(s.width(), s.height());
    wave.lineTo(0, s.height());
    wave.closeSubpath();
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.15f));
    p.drawPath(wave);
}

void paintPreview(QPainter& p, quint64 style) {
    const auto theme = PNColor::themeWithColorStyle(style);
    const QSizeF s = PNSkinImages::kPreviewSize;
    const double w = s.width(), h = s.height();
    p.fillRect(QRectF(0, 0, w, h), skinColor(theme->pn_page_light_bg()));
    // Bar with a title stroke, three rows with an accent icon, a button, the tab bar.
    p.fillRect(QRectF(0, 0, w, 22), skinColor(theme->pn_navbar_bg()));
    p.fillRect(QRectF(w / 2 - 14, 10, 28, 3), skinColor(theme->pn_navbar_title()));
    for (int row = 0; row < 3; ++row) {
        // A row takes 22 units, 21 of cell and 1 of line. The last one starts at 74 and ends at
        // 96, clear of the button at 106.
        const double y = 30 + row * 22;
        p.fillRect(QRectF(0, y, w, 21), skinColor(theme->pn_cell_bg_n()));
        p.fillRect(QRectF(0, y + 21, w, 1), skinColor(theme->pn_cell_line()));
        p.setPen(Qt::NoPen);
        p.setBrush(skinColor(theme->pn_common()));
        p.drawEllipse(QRectF(6, y + 5, 11, 11));
        // The title strokes shorten from 36 to 30 to 24, like texts of different lengths.
        p.fillRect(QRectF(22, y + 8, 36 - row * 6, 4), skinColor(theme->pn_cell_title()));
    }
    // The pen is still off from the rows, so the button gets no outline.
    p.setBrush(skinColor(theme->pn_common()));
    p.drawRoundedRect(QRectF(8, 106, w - 16, 16), 3, 3);
    p.fillRect(QRectF(0, h - 20, w, 20), skinColor(theme->pn_toolbar_bg()));
    p.fillRect(QRectF(0, h - 20, w, 1), skinColor(theme->pn_cell_line()));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(skinColor(i == 0 ? theme->pn_toolbar_icon_p() : theme->pn_toolbar_icon_n()));
        // Each dot is centred in its quarter of the width: for i = 1, w/8 + w/4 = 3w/8. Only the
        // first has the other icon colour.
        p.drawEllipse(QPointF(w / 8 + i * w / 4, h - 10), 4, 4);
    }
    // The frame comes last so that nothing covers it, and without a brush, which would fill over
    // the whole preview. The half-unit inset keeps the 1-wide pen inside the picture.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(skinColor(theme->pn_cell_line()), 1));
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

// The own bubble: a strong accent under style 2 (its text is white there), a light tint of
// the skin elsewhere (its text is dark grey).
QColor bubbleFill(quint64 style) {
    const auto theme = PNColor::themeWithColorStyle(style);
    return skinColor(style == 2 ? theme->pn_common() : theme->pn_vote_selected());
}

void paintBubble(QPainter& p, quint64 style) {
    const QSizeF s = PNSkinImages::kBubbleSize;
    const double tail = 6;
    QPainterPath path;
    // Leaves room on the right for the tail. The body ends at width - 6.5 and the arrow starts at
    // width - 8, so they overlap by 1.5 units.
    path.addRoundedRect(QRectF(0.5, 0.5, s.width() - tail - 1, s.height() - 1), 6, 6);
    QPainterPath arrow;
    arrow.moveTo(s.width() - tail - 2, 12);
    arrow.lineTo(s.width() - 0.5, 17);
    arrow.lineTo(s.width() - tail - 2, 22);
    arrow.closeSubpath();
    // Uniting the shapes gives one outline; drawn separately, the pen would leave a line where the
    // tail meets the body.
    path = path.united(arrow);
    const QColor fill = bubbleFill(style);
    p.setPen(QPen(fill.darker(115), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

// Speaker waves opening to the left (the own bubble stands on the right of the chat).
void paintAudioFrame(QPainter& p, int series, int frame) {
    const QColor ink = series == 0 ? QColor(0x40, 0x40, 0x40) : QColor(0x16, 0x3a, 0x5f);
    const QSizeF s = PNSkinImages::kAudioFrameSize;
    const QPointF origin(s.width() - 4, s.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Qt takes angles in sixteenths of a degree, counted anticlockwise from three o'clock. From
    // 135 degrees over 90 the wedge reaches 225, so it faces left; the arcs below use the same
    // angles.
    p.drawPie(QRectF(origin.x() - 4, origin.y() - 4, 8, 8), 135 * 16, 90 * 16);
    // Frame 0 shows all three waves, as frame 3 would; frames 1 and 2 show one and two.
    const int waves = frame == 0 ? 3 : std::min(frame, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= waves; ++i) {
        // The radii are 7.2, 11.4 and 15.6 around the same origin, so the waves are evenly spaced.
        const double r = 3 + i * 4.2;
        p.drawArc(QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r), 135 * 16, 90 * 16);
    }
}

void paintOrganizationAvatar(QPainter& p) {
    // Always style 0: this picture is registered once, not per skin.
    const auto theme = PNColor::themeWithColorStyle(0);
    const QSizeF s = PNSkinImages::kOrganizationAvatarSize;
    p.fillRect(QRectF(QPointF(), s), skinColor(theme->pn_common()));
    // A building: a tall block and a low one, with rows of windows and a door.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(30, 26, 40, 70));
    p.drawRect(QRectF(72, 50, 22, 46));
    p.fillRect(QRectF(22, 96, 80, 4), Qt::white);
    // The same colour as the background, so windows and door look cut out of the white blocks.
    const QColor window = skinColor(theme->pn_common());
    // Window rows start at 33, 46, 59 and 72 and the last ends at 80, just above the door at 82.
    // The columns end at 65, inside the block's right edge at 70.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) p.fillRect(QRectF(36 + col * 11, 33 + row * 13, 7, 8), window);
    for (int row = 0; row < 2; ++row) p.fillRect(QRectF(79, 57 + row * 13, 8, 8), window);
    p.fillRect(QRectF(44, 82, 12, 14), window);
}

// An industry organisation's placeholder: a factory with saw-tooth roofs and a chimney.
void paintIndustryIcon(QPainter& p) {
    const QSizeF s = PNSkinImages::kOrganizationAvatarSize;
    const QColor field(0x45, 0x9d, 0xf5);
    p.fillRect(QRectF(QPointF(), s), field);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The chimney reaches down to 62, below the roof slope at that place, so the two white shapes
    // join without a gap.
    p.drawRect(QRectF(78, 22, 12, 40));
    QPolygonF roof;
    roof << QPointF(24, 96) << QPointF(24, 58);
    // Each tooth rises from 58 to 44 over 24 units and then drops straight down. The first runs
    // from x = 24 to 48 and the third ends at 96, where the right wall goes down; drawPolygon
    // closes the base.
    for (int i = 0; i < 3; ++i) roof << QPointF(24 + i * 24, 58) << QPointF(48 + i * 24, 44) << QPointF(48 + i * 24, 58);
    roof << QPointF(96, 96);
    p.drawPolygon(roof);
    for (int i = 0; i < 3; ++i) p.fillRect(QRectF(31 + i * 22, 68, 12, 10), field);
    p.fillRect(QRectF(52, 82, 16, 14), field);
}

void paintGroupPicture(QPainter& p) {
    const QSizeF s = PNSkinImages::kGroupPictureSize;
    p.fillRect(QRectF(QPointF(), s), QColor(0x5b, 0x8f, 0xd6));
    p.setPen(Qt::NoPen);
    // Two people behind, one in front: head and shoulders each.
    const struct {
        // Order matters: the opaque front figure is last, so it covers the paler two where they
        // overlap.
        double cx, top, scale, alpha;
    } people[] = {{26, 22, 0.8, 0.75}, {62, 22, 0.8, 0.75}, {44, 28, 1.0, 1.0}};
    for (const auto& person : people) {
        p.setBrush(QColor::fromRgbF(1, 1, 1, float(person.alpha)));
        const double head = 18 * person.scale;
        p.drawEllipse(QRectF(person.cx - head / 2, person.top, head, head));
        const double body = 34 * person.scale;
        // The chord from 0 to 180 degrees keeps only the upper half of the ellipse, giving round
        // shoulders with a flat base. For the front figure the box starts at 48 and is 37.4 high,
        // so the shoulders end at 66.7.
        p.drawChord(QRectF(person.cx - body / 2, person.top + head + 2, body, body * 1.1), 0, 180 * 16);
    }
}

// The round choice marks of the SMS reminder choices (activity creation, sign-up notices) and
// of the footprint settings: a green disc with a tick when chosen, a grey ring when not.
void paintChoiceOn(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 190, 107));
    p.drawEllipse(QRectF(0.5, 0.5, 18, 18));
    p.setPen(QPen(Qt::white, 2));
    p.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(8.5, 13.5), QPointF(14, 6)}));
}

void paintChoiceOff(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(190, 190, 190), 1.5));
    p.setBrush(Qt::NoBrush);
    // Half of the 1.5 pen falls outside the rectangle, so the ring spans 0.25 to 18.75, nearly the
    // same as the disc's 0.5 to 18.5.
    p.drawEllipse(QRectF(1, 1, 17, 17));
}

struct SkinImage {
    QString name;
    QSizeF size;
    std::function<void(QPainter&)> paint;
};

QList<SkinImage> skinImages() {
    QList<SkinImage> images;
    for (quint64 style = 0; style < quint64(PNSkinImages::kStyleCount); ++style) {
        // The capture calls headerColours now, on the thread building the list; the painter later
        // carries just the two colours.
        images.append({QStringLiteral("ad_bg_%1.png").arg(style), PNSkinImages::kHeaderSize,
                       [colours = headerColours(style)](QPainter& p) { paintHeader(p, colours); }});
        images.append({QStringLiteral("skin_bg_%1.png").arg(style), PNSkinImages::kPreviewSize,
                       [style](QPainter& p) { paintPreview(p, style); }});
        images.append({QStringLiteral("bubbleMine_%1.png").arg(style), PNSkinImages::kBubbleSize,
                       [style](QPainter& p) { paintBubble(p, style); }});
        // The audio bubble is the same drawing under its own name.
        images.append({QStringLiteral("bubbleMineAudio_%1.png").arg(style), PNSkinImages::kBubbleSize,
                       [style](QPainter& p) { paintBubble(p, style); }});
    }
    // The two digits in a name are series and frame: audioPlayMine12.png is frame 2 of series 1.
    for (int series = 0; series < 2; ++series)
        for (int frame = 0; frame < PNSkinImages::kAudioFrameCount; ++frame)
            images.append({QStringLiteral("audioPlayMine%1%2.png").arg(series).arg(frame), PNSkinImages::kAudioFrameSize,
                           [series, frame](QPainter& p) { paintAudioFrame(p, series, frame); }});
    images.append({QStringLiteral("trv_pic.png"), PNSkinImages::kOrganizationAvatarSize, paintOrganizationAvatar});
    images.append({QStringLiteral("qun_pic.png"), PNSkinImages::kGroupPictureSize, paintGroupPicture});
    images.append({QStringLiteral("industry_icon.png"), PNSkinImages::kOrganizationAvatarSize, paintIndustryIcon});
    images.append({QString::fromLatin1(PNSkinImages::kChoiceOn), PNSkinImages::kChoiceSize, paintChoiceOn});
    images.append({QString::fromLatin1(PNSkinImages::kChoiceOff), PNSkinImages::kChoiceSize, paintChoiceOff});
    return images;
}

}  // namespace

void PNSkinImages::registerImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const SkinImage& image : skinImages()) platform::Images::registerPainted(image.name, image.size, image.paint);
    });
}

QStringList PNSkinImages::imageNames() {
    QStringList names;
    // Builds the full list, which also reads each style's theme for the header colours, so a call
    // needs the same thread as the registration.
    for (const SkinImage& image : skinImages()) names << image.name;
    return names;
}
