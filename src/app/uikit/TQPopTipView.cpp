/*
 * Measures, places, animates and paints a bubble with a pointer. Presenting measures the text or
 * custom view, picks the side of the target, clamps the bubble into the container and stores the
 * bubble size, the direction and the target point. The rectangle helpers and the painting take
 * their geometry from those three values, so they mean something only after a presentation. Show
 * and dismiss animations share one handle, and a new one first stops the one before it. A
 * dismissal ends by detaching the tip without deleting it, so it can be presented again.
 */
#include "uikit/TQPopTipView.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"
#include "ui/Animation.h"
#include "ui/NavigationController.h"

Q_LOGGING_CATEGORY(lcPopTip, "pellion.widgets.poptip")

namespace {
constexpr int kPopGrowMs = 150;
constexpr int kPopSettleMs = 100;
}  // namespace

TQPopTipView::TQPopTipView(const QString& message, QWidget* parent) : QWidget(parent), message_(message) {
    setup();
}

TQPopTipView::TQPopTipView(QWidget* customView, QWidget* parent) : QWidget(parent), customView_(customView) {
    // The tip becomes the view's parent, so the view is destroyed together with it.
    if (customView) customView->setParent(this);
    setup();
}

TQPopTipView::~TQPopTipView() {
    // The animation steps capture this, so they must not run on after the tip is gone.
    if (anim_) anim_->stop();
}

void TQPopTipView::setup() {
    textFont_ = PNFont::font().pn_small();
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, 0, 0);
}

// A maximum of 0 means two thirds of the container: a width of 320 gives trunc(213.3) = 213. A set
// maximum counts only while it is below the container's width, so 400 in a container of 320 gives
// 310.
double TQPopTipView::contentWidthLimit(double w) const {
    // Phones only: the desktop window is a phone.
    if (maxWidth_ == 0) return std::trunc(2 * w / 3);
    if (maxWidth_ < w) return maxWidth_;
    return w - 10;
}

// Pointing up, the target point is at y 0 and the bubble starts 12 lower. Pointing down with a
// bubble 36 high, the point is at 56 and the bubble's top at 56 - 12 - 36 = 8.
QRectF TQPopTipView::bubbleRect() const {
    const double y = pointDirection_ == kPointUp ? targetPoint_.y() + kPointerSize
                                                 : targetPoint_.y() - kPointerSize - bubbleSize_.height();
    return QRectF(2, y, bubbleSize_.width(), bubbleSize_.height());
}

QRectF TQPopTipView::contentRect() const {
    return bubbleRect().adjusted(kCornerRadius, kCornerRadius, -kCornerRadius, -kCornerRadius);
}

void TQPopTipView::presentPointingAtView(QWidget* target, QWidget* container, bool animated) {
    if (!target || !container) return;
    // Filled only when empty, so a target set beforehand stays; finish() clears it for the next
    // presentation.
    if (!target_) target_ = target;
    // Qt hides a widget whose parent changes, which is why show() has to follow once the layout is
    // known.
    setParent(container);
    const double W = PNView::width(container);
    const double limit = contentWidthLimit(W);
    QSizeF content;
    if (customView_) {
        content = PNView::size(customView_);
    } else if (!message_.isEmpty()) {
        // The height is practically unlimited, so only the width limit wraps the text. The font
        // and wrap flag must match the drawText() call in paintEvent(), or the text would not fit
        // the bubble measured here.
        const QRectF r = QFontMetricsF(textFont_).boundingRect(
            QRectF(0, 0, limit, 99999), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, message_);
        content = QSizeF(std::ceil(r.width()), std::ceil(r.height()));
    }
    // The bubble is sized only here; a message, font or maximum width set later changes its size
    // at the next presentation.
    bubbleSize_ = QSizeF(content.width() + 2 * kCornerRadius, content.height() + 2 * kCornerRadius);

    // The target's place in the container.
    const QRect tr(target->mapTo(container->window(), QPoint(0, 0)), target->size());
    // Both origins are taken in window coordinates and subtracted, so the target need not lie
    // inside the container. The two must share a window, because mapTo() needs an ancestor.
    const QPoint containerOrigin = container->mapTo(container->window(), QPoint(0, 0));
    const double q = tr.y() - containerOrigin.y();
    const double th = PNView::height(target);
    const double ch = PNView::height(container);
    double pointerY;
    // A target wholly above the container puts the pointer at the top edge, one below it at the
    // bottom edge. Otherwise the room above and below the target's top decides: with ch 640, q 100
    // and th 44, 540 > 100, so the tip points up from y 144.
    if (q + th < 0) {
        pointDirection_ = kPointUp;
        pointerY = 0;
    } else if (q > ch) {
        pointDirection_ = kPointDown;
        pointerY = ch;
    } else if (ch - q > q) {
        pointDirection_ = kPointUp;
        pointerY = q + th;
    } else {
        pointDirection_ = kPointDown;
        pointerY = q;
    }

    double tx = tr.x() - containerOrigin.x() + PNView::width(target) / 2;
    // The bubble is centred on the target, then pushed inside, and the pointer is kept clear of
    // the rounded corners. With W 320, tx 300 and a bubble 120 wide, bx goes from 240 to 198 and
    // tx is held at 198 + 120 - 22 = 296.
    double bx = tx - std::round(bubbleSize_.width() / 2);
    if (bx < kSidePadding) bx = kSidePadding;
    if (bx + bubbleSize_.width() + kSidePadding > W) bx = W - bubbleSize_.width() - kSidePadding;
    if (tx < bx + kCornerRadius + kPointerSize) tx = bx + kCornerRadius + kPointerSize;
    if (tx > bx + bubbleSize_.width() - kCornerRadius - kPointerSize)
        tx = bx + bubbleSize_.width() - kCornerRadius - kPointerSize;

    const double H = bubbleSize_.height() + kPointerSize + 10;
    double y;
    if (pointDirection_ == kPointDown) {
        y = pointerY - H;
        targetPoint_ = QPointF(tx - bx, H - 2);
    } else {
        y = pointerY + kTopMargin;
        targetPoint_ = QPointF(tx - bx, 0);
    }
    const QRectF finalFrame(bx - kSidePadding, y, bubbleSize_.width() + 2 * kSidePadding, H);
    // contentRect() depends on the direction, target point and bubble size, so this has to come
    // after all three are set.
    if (customView_) PNView::setFrame(customView_, contentRect());
    show();
    raise();
    if (anim_) anim_->stop();
    setWindowOpacity(1);
    if (!animated) {
        update();
        PNView::setFrame(this, finalFrame);
        return;
    }
    if (animation_ == kPop) {
        // Grows from three quarters past full size, then settles.
        PNView::setFrame(this, finalFrame);
        const QPointF c = finalFrame.center();
        auto scaled = [c, finalFrame](double s) {
            return QRectF(c.x() - finalFrame.width() * s / 2, c.y() - finalFrame.height() * s / 2,
                          finalFrame.width() * s, finalFrame.height() * s);
        };
        // The scale runs from 0.75 to 1.1 about the centre, then back from 1.1 to 1. The last
        // callback sets the exact frame, so no rounding of the scale remains.
        anim_ = platform::Animation::start(
            this, kPopGrowMs, [this, scaled](double t) { PNView::setFrame(this, scaled(0.75 + 0.35 * t)); },
            platform::guard(this, [this, scaled, finalFrame] {
                anim_ = platform::Animation::start(
                    this, kPopSettleMs, [this, scaled](double t) { PNView::setFrame(this, scaled(1.1 - 0.1 * t)); },
                    [this, finalFrame] { PNView::setFrame(this, finalFrame); });
            }));
        return;
    }
    // Starts 10 points below the final place and rises into it.
    PNView::setFrame(this, finalFrame.translated(0, 10));
    update();
    anim_ = platform::Animation::start(this, kSlideMs, [this, finalFrame](double t) {
        PNView::setFrame(this, finalFrame.translated(0, 10 * (1 - t)));
    });
}

void TQPopTipView::presentPointingAtBarButtonItem(QWidget* itemView, bool animated) {
    QWidget* bar = itemView ? itemView->parentWidget() : nullptr;
    while (bar && !qobject_cast<platform::NavigationBar*>(bar)) bar = bar->parentWidget();
    QWidget* container = bar ? bar->parentWidget() : nullptr;
    if (!container) {
        qCWarning(lcPopTip).noquote() << QStringLiteral("Cannot determine container view from UIBarButtonItem: %1")
                                             .arg(itemView ? itemView->objectName() : QStringLiteral("(null)"));
        target_ = nullptr;
        return;
    }
    // Set before the call, because presentPointingAtView() keeps a target it already finds.
    target_ = itemView;
    presentPointingAtView(itemView, container, animated);
}

void TQPopTipView::dismissAnimated(bool animated) {
    if (anim_) anim_->stop();
    if (!animated) {
        finish();
        return;
    }
    // The slide starts from the present frame, so dismissing during a show animation causes no
    // jump.
    const QRectF from = PNView::frame(this);
    anim_ = platform::Animation::start(
        this, kSlideMs, [this, from](double t) { PNView::setFrame(this, from.translated(0, 10 * t)); },
        [this] { finish(); });
}

// Without a parent the tip has no owner in the widget tree, so whoever created it must keep or
// delete it. Clearing the highlight and target readies it for another presentation.
void TQPopTipView::finish() {
    hide();
    setParent(nullptr);
    highlight_ = false;
    target_ = nullptr;
}

void TQPopTipView::mousePressEvent(QMouseEvent* e) {
    if (disableTapToDismiss_) {
        QWidget::mousePressEvent(e);
        return;
    }
    e->accept();
    highlight_ = true;
    update();
    dismissAnimated(true);
    // The delegate is told once the dismissal is started, not from finish().
    if (delegate_) delegate_->popTipViewWasDismissedByUser(this);
}

void TQPopTipView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = bubbleRect();
    const double x = targetPoint_.x(), y = targetPoint_.y(), r = kCornerRadius, ps = kPointerSize;
    QPainterPath path;
    path.moveTo(targetPoint_);
    if (pointDirection_ == kPointDown) {
        path.lineTo(x - ps, y - ps);
        // The outline runs clockwise from the pointer's tip. Each arc sweeps -90 degrees and
        // arcTo() joins it to the previous point with a straight line, so the order of the corners
        // draws the sides as well.
        path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
        path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
        path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
        path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(x + ps, y - ps);
    } else {
        path.lineTo(x + ps, y + ps);
        path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
        path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.arcTo(QRectF(b.left(), b.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
        path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(x - ps, y + ps);
    }
    path.closeSubpath();

    // Drop shadow, then the shaded fill with a bright band across the bubble's middle.
    p.fillPath(path.translated(0, 3), QColor(0, 0, 0, int(0.9 * 255 * 0.35)));
    // The bubble's middle as a fraction of the widget's height: top 12, bubble 36 and height 58
    // give 30 / 58, about 0.52.
    const double m = height() > 0 ? (b.top() + b.height() / 2) / height() : 0.5;
    const double lift = highlight_ ? 0.25 : 0;
    // Channels are capped at 1, the top of the range fromRgbF() takes. The default blue of 154 at
    // factor 1.16 becomes about 0.70, or 0.95 while highlighted.
    auto shade = [&](double f) {
        QColor c = bubbleColor_;
        return QColor::fromRgbF(float(std::min(1.0, c.redF() * f + lift)),
                                float(std::min(1.0, c.greenF() * f + lift)),
                                float(std::min(1.0, c.blueF() * f + lift)), c.alphaF());
    };
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, shade(1.16));
    // The upper part is 1.16 times as bright and falls to the plain colour within 0.06 of the
    // height. The clamps matter because setColorAt() rejects positions outside 0 to 1.
    g.setColorAt(std::clamp(m - 0.03, 0.0, 1.0), shade(1.16));
    g.setColorAt(std::clamp(m, 0.0, 1.0), shade(1.08));
    g.setColorAt(std::clamp(m + 0.03, 0.0, 1.0), shade(1));
    g.setColorAt(1, shade(1));
    p.fillPath(path, g);
    p.strokePath(path, QPen(QColor::fromRgbF(0.4f, 0.4f, 0.4f), 1));
    if (!message_.isEmpty() && !customView_) {
        p.setPen(textColor_);
        p.setFont(textFont_);
        p.drawText(contentRect(), Qt::TextWrapAnywhere | Qt::AlignHCenter | Qt::AlignTop, message_);
    }
}
