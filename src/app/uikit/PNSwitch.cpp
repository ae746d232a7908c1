/*
 * Draws and animates a two-state switch entirely from rectangles, with no child widgets.
 * layoutSubviews derives the faces, labels and knob from the size and on_, and paintEvent draws
 * them as they stand. Taps and finished drags go through setOn, which changes on_ at once and lets
 * the knob catch up by animation. The geometry relies on sizes that have passed through roundRect.
 */
#include "uikit/PNSwitch.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/Animation.h"
#include "ui/Gesture.h"

PNSwitch::PNSwitch(const QRectF& frame, QWidget* parent) : platform::Control(parent) {
    contentOffTintColor_ = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
    textOnFont_ = textOffFont_ = PNFont::fontWithSize(13);
    // Leaves the corners outside the rounded track see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    PNView::setFrame(this, QRectF(frame.topLeft(), roundRect(frame.size())));
    auto* tap = new platform::TapGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Ended) handleTap();
    });
    Q_UNUSED(tap);
    auto* pan = new platform::PanGestureRecognizer(this, [this](platform::GestureRecognizer& g) {
        using S = platform::GestureRecognizer::State;
        switch (g.state()) {
        case S::Began: handlePan(PanPhase::Began); break;
        case S::Ended: handlePan(PanPhase::Ended); break;
        case S::Cancelled: handlePan(PanPhase::Cancelled); break;
        case S::Failed: handlePan(PanPhase::Failed); break;
        // Movement during a drag is ignored, so the knob does not follow the finger; only the
        // start and the end matter.
        default: break;
        }
    });
    Q_UNUSED(pan);
    // Laid out directly, because Qt delays the resize event of a widget that is not shown yet.
    layoutSubviews();
}

PNSwitch::~PNSwitch() {
    // The animation's callbacks use this object, so they must not run after it is gone.
    if (animation_) animation_->stop();
}

// The switch has no parent, so the caller must place or delete it. Only the on face gets skin
// colours; the off face keeps its grey.
PNSwitch* PNSwitch::switchDefalutWithFrame(const QRectF& frame) {
    auto* s = new PNSwitch(frame);
    const auto theme = PNColor::c();
    s->setContentOnBorderWidth(1);
    s->setContentOnBorderColor(PNString::color(theme->pn_common_p()));
    s->setContentOnTintColor(PNString::color(theme->pn_common()));
    return s;
}

PNSwitch* PNSwitch::switchCustomWithFrame(const QRectF& frame) {
    auto* s = new PNSwitch(frame);
    s->setContentOffBorderWidth(1);
    s->setContentOffBorderColor(PNString::color(QStringLiteral("#1a65c0")));
    s->setContentOffTintColor(PNString::color(QStringLiteral("#2b7ee5")));
    s->setContentOnBorderWidth(1);
    s->setContentOnBorderColor(PNString::color(QStringLiteral("#e23b5e")));
    s->setContentOnTintColor(PNString::color(QStringLiteral("#f85577")));
    return s;
}

// Height ends up between 31 and 35, and width has no upper limit: 100 x 50 becomes 100 x 35, and
// 40 x 20 becomes 51 x 31.
QSizeF PNSwitch::roundRect(const QSizeF& size) {
    double w = size.width(), h = size.height();
    if (h > 35) h = 35;
    if (w < 51) w = 51;
    if (h < 31) h = 31;
    return {w, h};
}

void PNSwitch::setFrame(const QRectF& frame) {
    const QRectF now = PNView::frame(this);
    // Compares the requested size before rounding, so asking a 51 x 31 switch for 40 x 20 takes
    // the long way and ends at 51 x 31 again.
    if (frame.size() == now.size()) {
        PNView::setPosition(this, frame.topLeft());
        return;
    }
    PNView::setFrame(this, QRectF(frame.topLeft(), roundRect(frame.size())));
    layoutSubviews();
}

void PNSwitch::setBounds(const QSizeF& size) {
    PNView::setSize(this, roundRect(size));
    layoutSubviews();
}

// The knob keeps the same margin at the end as above and below. At 51 x 31 the margin is 1.5, so x
// is 1.5 when off and 21.5 when on.
QRectF PNSwitch::restingKnob(bool on) const {
    const QSizeF s = PNView::size(this);
    const double m = (s.height() - kKnobSize) / 2;
    return on ? QRectF(s.width() - m - kKnobSize, m, kKnobSize, kKnobSize)
              : QRectF(m, m, kKnobSize, kKnobSize);
}

void PNSwitch::placeContents(bool on) {
    const QSizeF s = PNView::size(this);
    const double w = s.width(), hc = s.height();
    if (on) {
        onContent_ = QRectF(0, 0, w, hc);
        offContent_ = QRectF(w, 0, w, hc);
    } else {
        onContent_ = QRectF(-w, 0, w, hc);
        offContent_ = QRectF(0, 0, w, hc);
    }
    update();
}

void PNSwitch::layoutSubviews() {
    const QSizeF s = PNView::size(this);
    const double w = s.width(), h = s.height();
    const double r = h / 2, m = (h - kKnobSize) / 2;
    placeContents(on_);
    knob_ = restingKnob(on_);
    // How far from the end a 20-point text line fits inside the rounded end.
    const float e = float(m) + (float(r) - std::sqrt(float(r) * float(r) - 100.0f));
    // What remains beside the knob: about 14.84 at 51 x 31. The on label starts at e and the off
    // label after the knob, at 31, so the two mirror each other.
    const double labelWidth = w - e - kKnobSize - 2 * m;
    onLabel_ = QRectF(e, r - 10, labelWidth, 20);
    offLabel_ = QRectF(2 * m + kKnobSize, r - 10, labelWidth, 20);
    update();
}

void PNSwitch::resizeEvent(QResizeEvent* e) {
    platform::Control::resizeEvent(e);
    layoutSubviews();
}

void PNSwitch::animateKnob(const QRectF& to, std::function<void()> done) {
    if (animation_) animation_->stop();
    // Starts from where the knob is now, so interrupting a movement causes no jump. Width is
    // blended too, which lets a knob stretched by a drag shrink while it slides.
    const QRectF from = knob_;
    animation_ = platform::Animation::start(
        this, kAnimationMs,
        [this, from, to](double t) {
            knob_ = QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                           from.width() + (to.width() - from.width()) * t,
                           from.height() + (to.height() - from.height()) * t);
            update();
        },
        std::move(done));
}

// Setting the present state does nothing and sends no event, even when one is asked for. Otherwise
// isOn() gives the new value at once, and ValueChanged goes out without waiting for the animation
// to end.
void PNSwitch::setOn(bool on, bool animated, bool event) {
    if (on == on_) return;
    on_ = on;
    if (animated) {
        // The faces swap when the knob arrives; they do not slide.
        animateKnob(restingKnob(on), [this, on] { placeContents(on); });
    } else {
        // A running animation would go on moving the knob away from the place set here.
        if (animation_) animation_->stop();
        placeContents(on);
        knob_ = restingKnob(on);
        update();
    }
    if (event) sendActions(platform::ControlEventFlag::ValueChanged);
}

void PNSwitch::handleTap() { setOn(!on_, true, true); }

void PNSwitch::handlePan(PanPhase phase) {
    const QSizeF s = PNView::size(this);
    const double m = (s.height() - kKnobSize) / 2;
    switch (phase) {
    case PanPhase::Began:
        // Stretches the knob towards the middle while its outer edge stays put: when on at 51 x
        // 31, x goes from 21.5 to 15.5 and the right edge stays at 49.5.
        animateKnob(on_ ? QRectF(s.width() - m - kKnobDragWidth, m, kKnobDragWidth, kKnobSize)
                        : QRectF(m, m, kKnobDragWidth, kKnobSize));
        break;
    // A finished drag toggles whatever its direction or length; a cancelled or failed one just
    // returns the knob.
    case PanPhase::Ended: setOn(!on_, true, true); break;
    case PanPhase::Cancelled:
    case PanPhase::Failed: animateKnob(restingKnob(on_)); break;
    }
}

void PNSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = PNView::size(this);
    const double r = s.height() / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(QPointF(0, 0), s), r, r);
    // The clip hides the face that lies beside the track.
    p.setClipPath(track);
    auto face = [&](const QRectF& f, const QColor& fill, double bw, const QColor& bc,
                    const QRectF& label, const QString& text, const QColor& tc, const QFont& font) {
        QPainterPath path;
        // A pen is centred on its path, so insetting by half the border width keeps the whole
        // border inside the face: a width of 1 insets by 0.5.
        path.addRoundedRect(f.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), r, r);
        p.fillPath(path, fill);
        if (bw > 0) p.strokePath(path, QPen(bc, bw));
        if (!text.isEmpty()) {
            p.setPen(tc);
            p.setFont(font);
            // Labels are stored relative to their face and move with it.
            p.drawText(label.translated(f.topLeft()), Qt::AlignCenter, text);
        }
    };
    face(onContent_, contentOnTintColor_, contentOnBorderWidth_, contentOnBorderColor_, onLabel_,
         textOn_, textOnColor_, textOnFont_);
    face(offContent_, contentOffTintColor_, contentOffBorderWidth_, contentOffBorderColor_,
         offLabel_, textOff_, textOffColor_, textOffFont_);
    if (thumbShadowColor_.alpha() > 0) {
        QColor sc = thumbShadowColor_;
        // The opacity multiplies the colour's own alpha: 0.5 with the default 0.8 gives 0.4.
        sc.setAlphaF(sc.alphaF() * thumbShadowOpacity_);
        p.setPen(Qt::NoPen);
        p.setBrush(sc);
        // The shadow is a flat copy of the knob, grown on each side by the radius: 28 becomes 30
        // at radius 1, with corners of 15 to stay round.
        p.drawRoundedRect(knob_.translated(thumbShadowOffset_.width(), thumbShadowOffset_.height())
                              .adjusted(-thumbShadowRadius_, -thumbShadowRadius_, thumbShadowRadius_,
                                        thumbShadowRadius_),
                          14 + thumbShadowRadius_, 14 + thumbShadowRadius_);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(thumbTintColor_);
    // Drawn last, to lie over faces, texts and shadow. A corner radius of 14 makes the 28-point
    // knob a circle and the stretched one a capsule.
    p.drawRoundedRect(knob_, 14, 14);
}
