#pragma once
// Gesture recognisers attached to any widget: tap (with a tap count), long press, pan and
// swipe. A recogniser watches the mouse events that reach its widget (presses on children that
// ignore them propagate to it) and calls its action as its state changes:
//   tap, swipe:   Ended once recognised
//   long press:   Began when the press has lasted minimumPressDuration, Changed on moves,
//                 Ended on release
//   pan:          Began after the pointer moved 10 points, Changed on moves, Ended on release
// Timing (long press, multi-tap interval) runs on the platform clock.
//
//   auto* tap = new TapGestureRecognizer(cardView, [](GestureRecognizer& g) { open(); });
//   tap->setNumberOfTapsRequired(2);
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "foundation/Dispatch.h"

class QWidget;
class QMouseEvent;

namespace platform {

class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    // Attaches to `view` (and is deleted with it).
    GestureRecognizer(QWidget* view, Action action);
    ~GestureRecognizer() override;

    QWidget* view() const { return view_; }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Asked before the gesture begins (or is recognised); false makes it fail.
    void setShouldBegin(std::function<bool(GestureRecognizer&)> f) { shouldBegin_ = std::move(f); }
    // Where the pointer is, in `in`'s coordinates (the view's when null).
    QPointF locationIn(QWidget* in = nullptr) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    virtual void pressed(const QPointF& global) = 0;
    virtual void moved(const QPointF& global) {}
    virtual void released(const QPointF& global) = 0;
    virtual void reset() {}
    // Moves to `s` and runs the action (for Began, Changed, Ended); answers false when
    // shouldBegin refused a Began or Ended-from-Possible.
    bool transition(State s);
    // Takes the press that is down now away from the widgets under it: they see it cancelled
    // (a row is not selected, a button not tapped) and only this recogniser hears the rest.
    void cancelTouchesInView();

    QPointF lastGlobal_;

private:
    class Claim;
    std::unique_ptr<Claim> claim_;
    QPointer<QWidget> view_;
    Action action_;
    std::function<bool(GestureRecognizer&)> shouldBegin_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool down_ = false;
    quint64 lastStamp_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    void setNumberOfTapsRequired(int n) { tapsRequired_ = std::max(1, n); }
    int numberOfTapsRequired() const { return tapsRequired_; }
    // A press that moves farther than this is not a tap.
    static constexpr int kSlop = 10;
    // The longest pause between the taps of a multi-tap.
    static constexpr int kTapIntervalMs = 350;

protected:
    void pressed(const QPointF& global) override;
    void moved(const QPointF& global) override;
    void released(const QPointF& global) override;
    void reset() override;

private:
    int tapsRequired_ = 1;
    int taps_ = 0;
    qint64 lastTapMs_ = 0;
    QPointF start_;
    bool failed_ = false;
};

class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    void setMinimumPressDuration(int ms) { durationMs_ = ms; }
    int minimumPressDuration() const { return durationMs_; }

protected:
    void pressed(const QPointF& global) override;
    void moved(const QPointF& global) override;
    void released(const QPointF& global) override;
    void reset() override;

private:
    int durationMs_ = 500;
    TimerPtr timer_;
    QPointF start_;
};

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    // Movement since the pan began, in points.
    QPointF translation() const { return lastGlobal_ - start_; }
    void setTranslation(const QPointF& t) { start_ = lastGlobal_ - t; }
    // Points per second over the last moves.
    QPointF velocity() const { return velocity_; }

protected:
    void pressed(const QPointF& global) override;
    void moved(const QPointF& global) override;
    void released(const QPointF& global) override;

private:
    QPointF start_;
    QPointF velocity_;
    qint64 lastMs_ = 0;
    QPointF prev_;
    bool began_ = false;
};

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    // Any combination of Direction values; Right by default.
    void setDirection(int directions) { directions_ = directions; }
    int direction() const { return directions_; }
    // The direction the last recognised swipe went.
    Direction recognizedDirection() const { return recognized_; }

protected:
    void pressed(const QPointF& global) override;
    void released(const QPointF& global) override;

private:
    int directions_ = Right;
    Direction recognized_ = Right;
    QPointF start_;
    qint64 startMs_ = 0;
};

}  // namespace platform
