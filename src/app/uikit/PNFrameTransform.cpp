/*
 * Gives widgets frames with fractional coordinates, although Qt keeps their geometry in whole
 * pixels. Changes of a frame end in the plain setFrame, which remembers the exact rectangle and
 * hands Qt the whole-pixel one around it. Reads go through frame, which trusts the remembered
 * rectangle only while it still matches the widget's geometry. The sides, centres and anchor
 * points are computed from these two, so repeated moves don't pile up pixel rounding.
 */
#include "uikit/PNFrameTransform.h"

#include <QtCore/QHash>
#include <QtGui/QPalette>

#include <QtWidgets/QWidget>

namespace {

// The exact frame last set on each widget, kept beside it rather than as a property of the
// widget: a property is looked up by name through every property of the widget's class, and
// tables ask for their rows' frames on every layout. Widgets live on the main thread only; an
// entry goes with its widget.
QHash<const QWidget*, QRectF>& exactFrames() {
    static auto* frames = new QHash<const QWidget*, QRectF>;  // outlives widgets destroyed at exit
    return *frames;
}

void rememberFrame(QWidget* view, const QRectF& f) {
    QHash<const QWidget*, QRectF>& frames = exactFrames();
    const auto it = frames.find(view);
    if (it != frames.end()) {
        *it = f;
        // Leaving here for a known widget keeps it to one destroyed connection, however often its
        // frame is set.
        return;
    }
    frames.insert(view, f);
    // The pointer serves only as a key and is never dereferenced, so it may be used while the
    // widget is being destroyed. Removing the entry also keeps a later widget at the same address
    // from inheriting the old frame.
    const QWidget* key = view;
    QObject::connect(view, &QObject::destroyed, [key] { exactFrames().remove(key); });
}

// A coordinate as a 32-bit float, widened again: anchored placement rounds like this.
double f32(double v) { return double(float(v)); }

}  // namespace

namespace PNView {

// A frame of (10.5, 0, 20.2, 10) is shown as (10, 0, 21, 10). While the geometry is still that,
// the fractional frame is returned; once a layout or a direct setGeometry has changed it, the
// whole-pixel geometry is the answer.
QRectF frame(const QWidget* view) {
    const QHash<const QWidget*, QRectF>& frames = exactFrames();
    const auto it = frames.constFind(view);
    // Still ours only while the widget sits where that frame put it.
    if (it != frames.constEnd() && it->toAlignedRect() == view->geometry()) return *it;
    return QRectF(view->geometry());
}

void setFrame(QWidget* view, const QRectF& f) {
    // Negative sizes become 0, with the origin left where it was.
    const QRectF normal(f.x(), f.y(), std::max(0.0, f.width()), std::max(0.0, f.height()));
    // Remembered before setGeometry, because that can send move and resize events at once, and
    // handlers asking for frame should get the new exact one.
    rememberFrame(view, normal);
    view->setGeometry(normal.toAlignedRect());
}

// The origin of f is where the anchor point goes, with the anchor given as fractions of the size.
// For (100, 50, 40, 20) and anchor (1, 0.5) the frame becomes (60, 40, 40, 20).
void setFrame(QWidget* view, const QRectF& f, const QPointF& anchor) {
    const QRectF target(f32(f.x() - anchor.x() * f.width()), f32(f.y() - anchor.y() * f.height()),
                        f.width(), f.height());
    if (frame(view) == target) return;
    setFrame(view, target);
}

QPointF position(const QWidget* view) { return frame(view).topLeft(); }
void setPosition(QWidget* view, const QPointF& origin) {
    setFrame(view, QRectF(origin, frame(view).size()));
}

// Moves without resizing: a 16 x 20 view anchored at (1, 0.5) to the point (120, 76) gets the
// origin (104, 66).
void setPosition(QWidget* view, const QPointF& point, const QPointF& anchor) {
    const QRectF f = frame(view);
    const double nx = f32(point.x() - anchor.x() * f.width());
    const double ny = f32(point.y() - anchor.y() * f.height());
    // The stored origin went through the same rounding, so placing a view again at the same point
    // compares equal and does nothing.
    if (nx == f.x() && ny == f.y()) return;
    setFrame(view, QRectF(nx, ny, f.width(), f.height()));
}

double positionx(const QWidget* view) { return frame(view).x(); }
void setPositionx(QWidget* view, double x) {
    QRectF f = frame(view);
    // moveLeft keeps the width; setLeft would hold the right edge and stretch the frame.
    f.moveLeft(x);
    setFrame(view, f);
}
double positiony(const QWidget* view) { return frame(view).y(); }
void setPositiony(QWidget* view, double y) {
    QRectF f = frame(view);
    f.moveTop(y);
    setFrame(view, f);
}
QSizeF size(const QWidget* view) { return frame(view).size(); }
void setSize(QWidget* view, const QSizeF& s) { setFrame(view, QRectF(frame(view).topLeft(), s)); }
double width(const QWidget* view) { return frame(view).width(); }
void setWidth(QWidget* view, double w) {
    QRectF f = frame(view);
    // The left edge stays and the right one moves.
    f.setWidth(w);
    setFrame(view, f);
}
double height(const QWidget* view) { return frame(view).height(); }
void setHeight(QWidget* view, double h) {
    QRectF f = frame(view);
    f.setHeight(h);
    setFrame(view, f);
}
double widthHalf(const QWidget* view) { return width(view) * 0.5; }
double heightHalf(const QWidget* view) { return height(view) * 0.5; }
double leftSide(const QWidget* view) { return positionx(view); }
void setLeftSide(QWidget* view, double x) { setPositionx(view, x); }
double rightSide(const QWidget* view) { return frame(view).x() + frame(view).width(); }
// Moves the view so that its right edge lands there; the width is unchanged.
void setRightSide(QWidget* view, double right) { setPositionx(view, right - width(view)); }
double topSide(const QWidget* view) { return positiony(view); }
void setTopSide(QWidget* view, double y) { setPositiony(view, y); }
double bottomSide(const QWidget* view) { return frame(view).y() + frame(view).height(); }
void setBottomSide(QWidget* view, double bottom) { setPositiony(view, bottom - height(view)); }

QPointF center(const QWidget* view) {
    const QRectF f = frame(view);
    return QPointF(f.x() + f.width() * 0.5, f.y() + f.height() * 0.5);
}
// Unlike the anchored placements, this neither rounds to 32-bit floats nor skips an unchanged
// frame.
void setCenter(QWidget* view, const QPointF& c) {
    const QRectF f = frame(view);
    setFrame(view, QRectF(c.x() - f.width() * 0.5, c.y() - f.height() * 0.5, f.width(), f.height()));
}

// These read nine points of the frame, horizontal place first. For a frame of (10, 20, 100, 40),
// position_1_m is (110, 40) and position_m_1 is (60, 60).
QPointF position_0_0(const QWidget* v) { return position(v); }
QPointF position_0_m(const QWidget* v) { return QPointF(leftSide(v), center(v).y()); }
QPointF position_0_1(const QWidget* v) { return QPointF(leftSide(v), bottomSide(v)); }
QPointF position_1_0(const QWidget* v) { return QPointF(rightSide(v), topSide(v)); }
QPointF position_1_m(const QWidget* v) { return QPointF(rightSide(v), center(v).y()); }
QPointF position_1_1(const QWidget* v) { return QPointF(rightSide(v), bottomSide(v)); }
QPointF position_m_0(const QWidget* v) { return QPointF(center(v).x(), topSide(v)); }
QPointF position_m_m(const QWidget* v) { return center(v); }
QPointF position_m_1(const QWidget* v) { return QPointF(center(v).x(), bottomSide(v)); }

void setPosition_0_0(QWidget* v, const QPointF& p) { setPosition(v, p); }
// The anchor fractions match the point the getter of the same suffix reads, so setting a point and
// reading it back agree up to the float rounding.
void setPosition_0_m(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(0, 0.5)); }
void setPosition_0_1(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(0, 1)); }
void setPosition_1_0(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(1, 0)); }
void setPosition_1_m(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(1, 0.5)); }
void setPosition_1_1(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(1, 1)); }
void setPosition_m_0(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(0.5, 0)); }
void setPosition_m_m(QWidget* v, const QPointF& p) { setCenter(v, p); }
void setPosition_m_1(QWidget* v, const QPointF& p) { setPosition(v, p, QPointF(0.5, 1)); }

void setBackgroundColor(QWidget* view, const QColor& color) {
    if (!view) return;
    // A plain child widget does not paint its Window colour unless auto-fill is on. The palette is
    // copied and changed in one role, so the text and other colours stay.
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, color);
    view->setPalette(p);
}

}  // namespace PNView
