#pragma once
// Short screen animations (slides, fades, deceleration) driven by the platform clock, so that
// a test moves them forward with VirtualClock::advance instead of waiting in real time.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "foundation/Dispatch.h"

class QObject;

namespace platform {

class Animation : public std::enable_shared_from_this<Animation> {
public:
    enum class Curve { Linear, EaseInOut, EaseOut };
    // Receives the eased progress, from just above 0 to exactly 1 on the last step.
    using Step = std::function<void(double progress)>;

    // Starts an animation of durationMs. While `owner` lives the steps run on the main thread
    // about every 16 ms; once it is gone the animation stops silently. A duration of 0 (or
    // less) runs step(1) and `finished` inside the call. Keep the answer to stop or finish it
    // early; dropping it does not stop the animation.
    static std::shared_ptr<Animation> start(QObject* owner, int durationMs, Step step,
                                            std::function<void()> finished = {},
                                            Curve curve = Curve::EaseInOut);

    // Stops without the last step and without `finished`.
    void stop();
    // Jumps to the end now: step(1), then `finished`.
    void finish();
    // Takes the next frame's step now and runs a frame ahead from then on (its end comes a
    // frame sooner): called as it starts, the first paint after the change that started it
    // already shows it moving.
    void stepAhead();
    bool isRunning() const { return running_; }

    Animation(QObject* owner, int durationMs, Step step, std::function<void()> finished, Curve curve);

private:
    void tick();
    double ease(double t) const;

    QPointer<QObject> owner_;
    int durationMs_;
    Step step_;
    std::function<void()> finished_;
    Curve curve_;
    qint64 startMs_ = 0;
    bool running_ = false;
    TimerPtr timer_;
};

using AnimationPtr = std::shared_ptr<Animation>;

}  // namespace platform
