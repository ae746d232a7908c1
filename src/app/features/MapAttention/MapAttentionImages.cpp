/*
 * Supplies small marker and button pictures by name, each described as a size and a painting
 * function. install() runs once per process and hands each description to footprintIcon(), which
 * registers it only when the name has no picture yet. Pictures that differ just in colour, letter
 * or dot count share a drawing routine or a factory that returns the painting function. The
 * screens look the pictures up by name, so install() has to run before the first lookup.
 */
#include "MapAttentionImages.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <mutex>

#include "foundation/PNSkinImages.h"
#include "ui/Images.h"

namespace {

// A round mark with a letter: the start, end and state markers.
void footprintDisc(QPainter& p, const QColor& fill, const QString& letter) {
    // The circle has its centre at (14, 13) and ends at y 25; the triangle starts inside it at y
    // 21 and carries the tip down to y 33, within the 34 high picture.
    QPainterPath pin;
    pin.addEllipse(QRectF(2, 1, 24, 24));
    pin.moveTo(9, 21);
    pin.lineTo(14, 33);
    pin.lineTo(19, 21);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(fill);
    // simplified() merges circle and triangle into one outline. Without it the white pen would
    // also cross the inside of the disc, and the overlap would stay unfilled under the path's
    // default odd-even rule.
    p.drawPath(pin.simplified());
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 1, 24, 24), Qt::AlignCenter, letter);
}

void footprintIcon(const char* name, const QSizeF& size, const platform::Images::Painter& paint) {
    const QString n = QString::fromLatin1(name);
    if (!platform::Images::named(n).isNull()) return;  // registered or shipped already
    platform::Images::registerPainted(n, size, paint);
}

}  // namespace

namespace MapAttentionImages {

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        PNSkinImages::registerImages();  // the check marks
        const QSizeF pin(28, 34);
        footprintIcon("mapAttentionStartPoint.png", pin, [](QPainter& p) { footprintDisc(p, QColor(25, 190, 107), QStringLiteral("起")); });
        footprintIcon("mapAttentionEndPoint.png", pin, [](QPainter& p) { footprintDisc(p, QColor(237, 64, 20), QStringLiteral("终")); });
        footprintIcon("mapAttentionStandPoint.png", pin, [](QPainter& p) { footprintDisc(p, QColor(45, 140, 240), QStringLiteral("停")); });
        footprintIcon("mapAttentionWalkPoint.png", pin, [](QPainter& p) { footprintDisc(p, QColor(255, 153, 0), QStringLiteral("行")); });
        footprintIcon("mapAttentionDrawPoint.png", QSizeF(10, 10), [](QPainter& p) {
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(QColor(45, 140, 240));
            // The 1.5 wide pen reaches 0.75 beyond the circle, so the dot covers 0.25 to 9.75 and
            // is not cut off by the 10 by 10 picture.
            p.drawEllipse(QRectF(1, 1, 8, 8));
        });
        footprintIcon("map_icon_arrow.png", QSizeF(24, 24), [](QPainter& p) {
            QPainterPath arrow;
            // The tip is at the top and the notch at (12, 17), so the arrow points straight up
            // when it is drawn without rotation.
            arrow.moveTo(12, 1);
            arrow.lineTo(21, 22);
            arrow.lineTo(12, 17);
            arrow.lineTo(3, 22);
            arrow.closeSubpath();
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(QColor(45, 140, 240));
            p.drawPath(arrow);
        });
        const auto squareButton = [](const QColor& fill, bool target) {
            // Captures by value because the returned function outlives the parameters of this
            // call.
            return [fill, target](QPainter& p) {
                p.setPen(QPen(QColor(160, 160, 160), 1));
                p.setBrush(fill);
                // The half-unit inset puts the 1 wide pen on whole pixels: the border runs from 0
                // to 33 and fills the picture exactly.
                p.drawRoundedRect(QRectF(0.5, 0.5, 32, 32), 4, 4);
                p.setPen(QPen(QColor(80, 80, 80), 2));
                p.setBrush(Qt::NoBrush);
                if (target) {
                    // Crosshair: the ring spans 9.5 to 23.5, and the four ticks run from 5 to 10
                    // and from 23 to 28, so each one just meets the ring.
                    p.drawEllipse(QPointF(16.5, 16.5), 7, 7);
                    p.drawLine(QPointF(16.5, 5), QPointF(16.5, 10));
                    p.drawLine(QPointF(16.5, 23), QPointF(16.5, 28));
                    p.drawLine(QPointF(5, 16.5), QPointF(10, 16.5));
                    p.drawLine(QPointF(23, 16.5), QPointF(28, 16.5));
                } else {
                    // Pin: the ring ends at y 20, where its stem begins.
                    p.drawEllipse(QPointF(16.5, 14), 6, 6);
                    p.drawLine(QPointF(16.5, 20), QPointF(16.5, 28));
                }
            };
        };
        footprintIcon("mapAttentionLastLocation.png", QSizeF(33, 33), squareButton(Qt::white, false));
        footprintIcon("mapAttentionLastLocation_on.png", QSizeF(33, 33), squareButton(QColor(220, 220, 220), false));
        footprintIcon("mapAttentionLocation.png", QSizeF(33, 33), squareButton(Qt::white, true));
        footprintIcon("mapAttentionLocation_on.png", QSizeF(33, 33), squareButton(QColor(220, 220, 220), true));
        footprintIcon("mapAttentionDayArrow.png", QSizeF(9, 6), [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 120, 120));
            // Drawn without a pen, so the downward triangle stays inside its 9 by 6 picture.
            p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 6)}));
        });
        // The settings screen: kinds of points, locating modes.
        const auto optionIcon = [](const QColor& colour, int dots) {
            return [colour, dots](QPainter& p) {
                p.setPen(QPen(colour, 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(2, 2, 26, 26));
                p.setBrush(colour);
                // The dots sit at x 9, 15 and 21. Three of them are centred on the ring, whose
                // middle is at 15; fewer dots fill up from the left.
                for (int i = 0; i < dots; ++i) p.drawEllipse(QPointF(9 + 6 * i, 15), 2, 2);
            };
        };
        footprintIcon("mapAttentionDrawAllPoints.png", QSizeF(30, 30), optionIcon(QColor(45, 140, 240), 3));
        footprintIcon("mapAttentionDrawGPSPoints.png", QSizeF(30, 30), optionIcon(QColor(25, 190, 107), 2));
        footprintIcon("mapAttentionDrawNetPoints.png", QSizeF(30, 30), optionIcon(QColor(255, 153, 0), 1));
        footprintIcon("mapAttentionAccurateMode.png", QSizeF(37, 37), optionIcon(QColor(237, 64, 20), 3));
        footprintIcon("mapAttentionStandardMode.png", QSizeF(37, 37), optionIcon(QColor(45, 140, 240), 2));
        footprintIcon("mapAttentionConserveMode.png", QSizeF(37, 37), optionIcon(QColor(25, 190, 107), 1));
    });
}

}  // namespace MapAttentionImages
