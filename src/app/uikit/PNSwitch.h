#pragma once
// The app's on/off control: a rounded track with a 28-point round knob that slides from the
// left end (off) to the right end (on), with a short text on each face ("开启" / "关闭"). A tap
// or a completed drag toggles it and sends ValueChanged; setting it in code sends nothing
// unless asked.
//
// The track clips two faces as large as itself: the on face lies in the track while on and
// one width to the left while off, the off face in the track while off and one width to the
// right while on, so each face's text shows only in its own state.
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <memory>

#include "ui/Control.h"

namespace platform {
class Animation;
class GestureRecognizer;
}  // namespace platform

class PNSwitch : public platform::Control {
    Q_OBJECT
public:
    static constexpr double kKnobSize = 28;
    static constexpr double kKnobDragWidth = 34;
    static constexpr int kAnimationMs = 250;

    // The frame follows the size rule (roundRect).
    explicit PNSwitch(const QRectF& frame, QWidget* parent = nullptr);
    ~PNSwitch() override;

    // The accent look of the current skin (read now, kept after a skin change).
    static PNSwitch* switchDefalutWithFrame(const QRectF& frame);
    // The fixed blue (off) and pink (on) look.
    static PNSwitch* switchCustomWithFrame(const QRectF& frame);
    // A height above 35 becomes 35; then a width below 51 becomes 51, a height below 31 31.
    static QSizeF roundRect(const QSizeF& size);

    // Applies the size rule when the size changes; the same size only moves the switch.
    void setFrame(const QRectF& frame);
    void setBounds(const QSizeF& size);

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false, false); }
    void setOn(bool on, bool animated) { setOn(on, animated, false); }
    void setOn(bool on, bool animated, bool event);

    QVariant reserve() const { return reserve_; }
    void setReserve(const QVariant& v) { reserve_ = v; }

#define PN_SWITCH_PROP(Type, name, Name) \
    Type name() const { return name##_; } \
    void set##Name(const Type& v) { name##_ = v; update(); }
    PN_SWITCH_PROP(QColor, contentOnTintColor, ContentOnTintColor)
    PN_SWITCH_PROP(double, contentOnBorderWidth, ContentOnBorderWidth)
    PN_SWITCH_PROP(QColor, contentOnBorderColor, ContentOnBorderColor)
    PN_SWITCH_PROP(QColor, contentOffTintColor, ContentOffTintColor)
    PN_SWITCH_PROP(double, contentOffBorderWidth, ContentOffBorderWidth)
    PN_SWITCH_PROP(QColor, contentOffBorderColor, ContentOffBorderColor)
    PN_SWITCH_PROP(QColor, thumbTintColor, ThumbTintColor)
    PN_SWITCH_PROP(QColor, thumbShadowColor, ThumbShadowColor)
    PN_SWITCH_PROP(QSizeF, thumbShadowOffset, ThumbShadowOffset)
    PN_SWITCH_PROP(double, thumbShadowOpacity, ThumbShadowOpacity)
    PN_SWITCH_PROP(double, thumbShadowRadius, ThumbShadowRadius)
    PN_SWITCH_PROP(QColor, textOnColor, TextOnColor)
    PN_SWITCH_PROP(QColor, textOffColor, TextOffColor)
    PN_SWITCH_PROP(QFont, textOnFont, TextOnFont)
    PN_SWITCH_PROP(QFont, textOffFont, TextOffFont)
    PN_SWITCH_PROP(QString, textOn, TextOn)
    PN_SWITCH_PROP(QString, textOff, TextOff)
#undef PN_SWITCH_PROP

    // Geometry in the switch's own points.
    QRectF knobFrame() const { return knob_; }
    QRectF onContentFrame() const { return onContent_; }
    QRectF offContentFrame() const { return offContent_; }
    // Inside their faces.
    QRectF onLabelFrame() const { return onLabel_; }
    QRectF offLabelFrame() const { return offLabel_; }

    // The drag's phases as the pan recogniser reports them.
    enum class PanPhase { Began, Ended, Cancelled, Failed };
    void handlePan(PanPhase phase);
    void handleTap();

    void layoutSubviews();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QRectF restingKnob(bool on) const;
    void placeContents(bool on);
    void animateKnob(const QRectF& to, std::function<void()> done = {});

    bool on_ = false;
    QVariant reserve_;
    QColor contentOnTintColor_{130, 200, 90};
    double contentOnBorderWidth_ = 0;
    QColor contentOnBorderColor_{Qt::transparent};
    QColor contentOffTintColor_;
    double contentOffBorderWidth_ = 0;
    QColor contentOffBorderColor_{Qt::transparent};
    QColor thumbTintColor_{Qt::white};
    QColor thumbShadowColor_{Qt::transparent};
    QSizeF thumbShadowOffset_{0, 0};
    double thumbShadowOpacity_ = 0.8;
    double thumbShadowRadius_ = 1;
    QColor textOnColor_{Qt::white}, textOffColor_{Qt::white};
    QFont textOnFont_, textOffFont_;
    QString textOn_, textOff_;

    QRectF knob_, onContent_, offContent_, onLabel_, offLabel_;
    std::shared_ptr<platform::Animation> animation_;
};
