#pragma once
// The geometry vocabulary of hand-made layout, on any widget: read or change one edge, one
// dimension or one anchor point of a view's frame in one call, and place a view so that a
// chosen point of it lies at a given point. Geometry is in points in the superview's space.
//
// Frames may be fractional (a 0.5-point line at y 43.5). The widget itself sits on whole
// pixels covering the frame; the exact frame is kept beside it and read back for as long as
// nobody moved the widget by other means.
//
//   using namespace PNView;
//   setPosition_m_1(badge, QPointF(widthHalf(cell), height(cell) - 5));
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

class QColor;
class QWidget;

namespace PNView {

QRectF frame(const QWidget* view);
// Sets the frame; the widget covers it on whole pixels.
void setFrame(QWidget* view, const QRectF& frame);
// Sets the frame so that its anchor (fractions of its size) lies at the rectangle's origin;
// nothing when the view already has exactly that frame.
void setFrame(QWidget* view, const QRectF& frame, const QPointF& anchorPoint);

QPointF position(const QWidget* view);
void setPosition(QWidget* view, const QPointF& origin);
// Moves the view, size kept, so that its anchor lies at the point; nothing when it already does.
void setPosition(QWidget* view, const QPointF& point, const QPointF& anchorPoint);
double positionx(const QWidget* view);
void setPositionx(QWidget* view, double x);
double positiony(const QWidget* view);
void setPositiony(QWidget* view, double y);
QSizeF size(const QWidget* view);
void setSize(QWidget* view, const QSizeF& size);
double width(const QWidget* view);
void setWidth(QWidget* view, double width);
double height(const QWidget* view);
void setHeight(QWidget* view, double height);
double widthHalf(const QWidget* view);
double heightHalf(const QWidget* view);
double leftSide(const QWidget* view);
void setLeftSide(QWidget* view, double x);
double rightSide(const QWidget* view);
void setRightSide(QWidget* view, double right);
double topSide(const QWidget* view);
void setTopSide(QWidget* view, double y);
double bottomSide(const QWidget* view);
void setBottomSide(QWidget* view, double bottom);
// The frame's mid-point.
QPointF center(const QWidget* view);
void setCenter(QWidget* view, const QPointF& center);

// Anchored readers and writers: first mark horizontal (0 left, m middle, 1 right), second
// vertical (0 top, m middle, 1 bottom). Writers move the view, size kept.
QPointF position_0_0(const QWidget* view);
QPointF position_0_m(const QWidget* view);
QPointF position_0_1(const QWidget* view);
QPointF position_1_0(const QWidget* view);
QPointF position_1_m(const QWidget* view);
QPointF position_1_1(const QWidget* view);
QPointF position_m_0(const QWidget* view);
QPointF position_m_m(const QWidget* view);
QPointF position_m_1(const QWidget* view);
void setPosition_0_0(QWidget* view, const QPointF& p);
void setPosition_0_m(QWidget* view, const QPointF& p);
void setPosition_0_1(QWidget* view, const QPointF& p);
void setPosition_1_0(QWidget* view, const QPointF& p);
void setPosition_1_m(QWidget* view, const QPointF& p);
void setPosition_1_1(QWidget* view, const QPointF& p);
void setPosition_m_0(QWidget* view, const QPointF& p);
void setPosition_m_m(QWidget* view, const QPointF& p);
void setPosition_m_1(QWidget* view, const QPointF& p);

// Fills the view's own background with the colour. A style sheet's "background-color" would
// paint every label and line inside it too (a square behind a picture, a hidden selection line).
void setBackgroundColor(QWidget* view, const QColor& color);

}  // namespace PNView
