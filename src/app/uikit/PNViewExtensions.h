#pragma once
// Small view services on any widget: tags, sizing, removing subviews, thin separator lines in
// the theme's line colour, and pictures of a view.
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QImage>

class QWidget;

// Tags of the top and bottom separator lines.
inline constexpr qint64 kPNTopLineTag = 102902011;
inline constexpr qint64 kPNBottomLineTag = 102902012;

namespace PNView {

// A number that finds a view again (0 when none was set).
// TODO(seam): the screen layer's view tags, once it has them.
qint64 tag(const QWidget* view);
void setTag(QWidget* view, qint64 tag);
// The view itself when it carries the tag, else the first descendant that does, depth first.
QWidget* viewWithTag(QWidget* view, qint64 tag);

// Gives the view the frame (0, 0, width, height) and answers it.
QWidget* initWithSize(QWidget* view, const QSizeF& size);
// Deletes every child widget of the view.
void removeAllSubviews(QWidget* view);
// Deletes the first view of the view's tree with the tag, unless none or the view itself.
void removeSubviewByTag(QWidget* view, qint64 tag);
// A new plain view with the frame, filled with the colour, on top of the view's subviews.
QWidget* attachLine(QWidget* view, const QRectF& frame, const QColor& color);
// A half-point line whose lower edge lies on the point's y.
QWidget* attachTableViewLine(QWidget* view, const QPointF& point, double width, const QColor& color);
// The same in the theme's line colour (pn_cell_line).
QWidget* attachTableViewLine(QWidget* view, const QPointF& point, double width);
// The view's top or bottom line, added once; it follows the view's width, and the bottom one
// its bottom edge.
QWidget* attachTopLine(QWidget* view);
QWidget* attachBottomLine(QWidget* view);

}  // namespace PNView

namespace PNView {

// Image orientations as the platform numbers them.
enum ImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3 };

// A picture of the view at the screen's scale.
QImage screenImage(QWidget* view);
// The part of screenImage inside the rectangle (in the view's points).
QImage screenImageWithRect(QWidget* view, const QRectF& rect);
// The desktop window is always upright.
ImageOrientation imageOrientationWithScreenOrientation();

}  // namespace PNView
