/*
 * Adds small services to plain widgets by keeping a tag and line margins as dynamic properties on
 * them, so no widget subclass is needed. The top and bottom lines go through edgeLine, which hands
 * back a line already tagged or builds one, tags it and gives it to keepEdgeLine. From then on an
 * event filter on the view finds the lines by their tags at each resize and lays them out from the
 * stored margins. Pictures are rendered at the primary screen's scale, and a partial picture is
 * cut from the whole one.
 */
#include "uikit/PNViewExtensions.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"

namespace {

constexpr const char* kTagProperty = "pn_tag";
constexpr double kLineThickness = 0.5;
constexpr double kMinimumScale = 0.00001;

// Keeps the top and bottom lines of a view along its edges as the view changes size: each
// keeps its right margin (a flexible width), and the bottom line its bottom margin (a flexible
// top margin). Margins are taken when the line is added.
constexpr const char* kRightMarginProperty = "pn_line_right_margin";
constexpr const char* kBottomMarginProperty = "pn_line_bottom_margin";

class EdgeLineKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    // Runs before the view's own resize handling; answering false lets that handling go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) follow(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void follow(QWidget* view) {
        const QSizeF size = PNView::size(view);
        for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const qint64 t = PNView::tag(child);
            if (t != kPNTopLineTag && t != kPNBottomLineTag) continue;
            QRectF f = PNView::frame(child);
            f.setWidth(size.width() - child->property(kRightMarginProperty).toDouble() - f.x());
            // With a bottom margin of 0 and a height of 0.5, a view 300 high puts the line's top
            // at 299.5. The top line skips this and keeps its y.
            if (t == kPNBottomLineTag)
                f.moveTop(size.height() - child->property(kBottomMarginProperty).toDouble() - f.height());
            PNView::setFrame(child, f);
        }
    }
};

void keepEdgeLine(QWidget* view, QWidget* line) {
    const QSizeF size = PNView::size(view);
    const QRectF f = PNView::frame(line);
    // Both margins are measured against the view's present size, so the line must already have its
    // final frame here.
    line->setProperty(kRightMarginProperty, size.width() - (f.x() + f.width()));
    line->setProperty(kBottomMarginProperty, size.height() - (f.y() + f.height()));
    static const QString kKeeperName = QStringLiteral("pn_edge_line_keeper");
    // One keeper serves both lines, so a second line just stores its margins. The keeper is the
    // view's child and goes away with it.
    if (view->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly)) return;
    auto* keeper = new EdgeLineKeeper(view);
    keeper->setObjectName(kKeeperName);
    view->installEventFilter(keeper);
}

QColor cellLineColor() { return PNString::color(PNColor::c()->pn_cell_line()); }

QWidget* edgeLine(QWidget* view, qint64 lineTag, const QPointF& point) {
    // viewWithTag answers the view itself when it carries the tag; that match is ruled out so that
    // a line asked for an edge line does not get itself back.
    if (QWidget* existing = PNView::viewWithTag(view, lineTag); existing && existing != view)
        return existing;
    QWidget* line = PNView::attachTableViewLine(view, point, PNView::width(view));
    PNView::setTag(line, lineTag);
    keepEdgeLine(view, line);
    return line;
}

double screenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

namespace PNView {

qint64 tag(const QWidget* view) { return view->property(kTagProperty).toLongLong(); }
void setTag(QWidget* view, qint64 t) { view->setProperty(kTagProperty, t); }

// An untagged view reads as 0, so a search for 0 stops at the first view without a tag, often the
// starting one.
QWidget* viewWithTag(QWidget* view, qint64 t) {
    if (!view) return nullptr;
    if (tag(view) == t) return view;
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (QWidget* found = viewWithTag(child, t)) return found;
    return nullptr;
}

QWidget* initWithSize(QWidget* view, const QSizeF& size) {
    PNView::setFrame(view, QRectF(QPointF(0, 0), size));
    return view;
}

void removeAllSubviews(QWidget* view) {
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detaching takes the child out of the tree at once, so later tag searches miss it. The
        // deletion waits for the event loop, so a child whose own handler is running is not
        // destroyed under it.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

void removeSubviewByTag(QWidget* view, qint64 t) {
    QWidget* found = viewWithTag(view, t);
    if (!found || found == view) return;
    found->hide();
    found->setParent(nullptr);
    found->deleteLater();
}

QWidget* attachLine(QWidget* view, const QRectF& frame, const QColor& color) {
    auto* line = new QWidget(view);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fill comes from the palette's Window colour, which spares the line a paint handler of
    // its own.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    PNView::setFrame(line, frame);
    line->raise();
    // A child added to a parent that is already visible stays hidden until it is shown.
    line->show();
    return line;
}

QWidget* attachTableViewLine(QWidget* view, const QPointF& point, double width, const QColor& color) {
    // The width is a 32-bit float on the platform.
    return attachLine(view, QRectF(point.x(), point.y() - kLineThickness, double(float(width)), kLineThickness), color);
}

QWidget* attachTableViewLine(QWidget* view, const QPointF& point, double width) {
    return attachTableViewLine(view, point, width, cellLineColor());
}

// The point gives the lower edge, so a y of 0.5 puts the line's top at 0.
QWidget* attachTopLine(QWidget* view) { return edgeLine(view, kPNTopLineTag, QPointF(0, kLineThickness)); }

QWidget* attachBottomLine(QWidget* view) {
    return edgeLine(view, kPNBottomLineTag, QPointF(0, PNView::height(view)));
}

}  // namespace PNView

namespace PNView {

QImage screenImage(QWidget* view) {
    const double scale = screenScale();
    // The image is sized in pixels: a view of 100 by 50 at scale 2 gives 200 by 100. Setting the
    // ratio before rendering lets the view paint in points.
    QImage image(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, and rendering without the window background leaves bare
    // areas untouched, so they are cleared first.
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage screenImageWithRect(QWidget* view, const QRectF& rect) {
    const QImage whole = screenImage(view);
    const double scale = screenScale();
    // At scale 2 the rectangle (10, 5, 20, 10) becomes the pixels (20, 10, 40, 20). For a scale
    // near 0 the null rectangle makes QImage::copy take the whole picture.
    const QRect pixels = scale < kMinimumScale
                             ? QRect()
                             : QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale,
                                      rect.height() * scale)
                                   .toRect();
    QImage part = whole.copy(pixels);
    part.setDevicePixelRatio(whole.devicePixelRatio());
    return part;
}

ImageOrientation imageOrientationWithScreenOrientation() { return Up; }

}  // namespace PNView
