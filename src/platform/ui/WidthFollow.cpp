/*
 * Moves and stretches child widgets when their window's width changes, through one event filter on
 * the application object that sees a resize before the widget handles it. The filter keeps its
 * state on the widgets themselves, as a property pairing widget width (x) with window width (y).
 * Only when both differ from that record does it place the children by followedGeometry. A child
 * resized this way can get a resize event of its own, which carries the change further down the
 * tree.
 */
#include "WidthFollow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

#include "ScrollView.h"
#include "Window.h"

namespace platform {

namespace {

// Per widget: the width it was last seen at and the window's width then.
constexpr const char* kFollowedProperty = "_platform_followed_width";

class WidthFollowFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Resize || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* window = qobject_cast<Window*>(widget->window());
        if (!window || widget->isWindow()) return false;
        const int width = static_cast<QResizeEvent*>(e)->size().width();
        const int windowWidth = window->width();
        const QVariant seen = widget->property(kFollowedProperty);
        const QPoint now(width, windowWidth);
        // Renewed before the checks below, so a width change that moves no children still becomes
        // the base for the next comparison.
        if (!seen.isValid() || seen.toPoint() != now) widget->setProperty(kFollowedProperty, now);
        if (!seen.isValid()) return false;  // its first size: what it was laid out for
        const QPoint was = seen.toPoint();
        if (was.x() == width || was.y() == windowWidth || widget->layout()) return false;
        // A scroll view places its own content; content as wide as the view stays as wide.
        if (auto* scroll = qobject_cast<ScrollView*>(widget)) {
            if (std::lround(scroll->contentSize().width()) == was.x())
                scroll->setContentSize(QSizeF(width, scroll->contentSize().height()));
            return false;
        }
        for (QObject* o : widget->children()) {
            if (!o->isWidgetType()) continue;
            auto* child = static_cast<QWidget*>(o);
            if (child->isWindow()) continue;
            const QRect to = WidthFollow::followedGeometry(child->geometry(), was.x(), width);
            if (to != child->geometry()) child->setGeometry(to);
        }
        // Never consumes the event, so the widget's own resize handling still runs, after the
        // children have moved.
        return false;
    }
};

}  // namespace

void WidthFollow::install() {
    static WidthFollowFilter* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new WidthFollowFilter;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

QRect WidthFollow::followedGeometry(const QRect& child, int oldWidth, int newWidth) {
    const int dw = newWidth - oldWidth;
    if (dw == 0 || oldWidth <= 0) return child;
    const int left = child.x();
    const int right = oldWidth - (child.x() + child.width());
    if (left < 0 || right < 0) return child;
    // Tested before centring, since a wide child with equal margins must stretch: x 15, width 345
    // in 375 becomes width 384 in 414.
    if (2 * child.width() > oldWidth) return QRect(left, child.y(), std::max(0, child.width() + dw), child.height());
    // One pixel of difference allows for odd leftovers: width 100 in 375 has margins 137 and 138,
    // and at 414 moves by 20 to x 157.
    if (std::abs(left - right) <= 1) return child.translated(int(std::lround(dw / 2.0)), 0);
    if (right < left) return child.translated(dw, 0);
    return child;
}

}  // namespace platform
