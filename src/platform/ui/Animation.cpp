/*
 * Runs a timed progress from a repeating timer: each tick turns elapsed clock time into a
 * fraction, eases it and passes it to the step. Reaching the end goes through finish(), which
 * stops the timer before the last callbacks.
 */
#include "Animation.h"

#include <QtCore/QObject>

#include <cmath>

#include "foundation/Clock.h"

namespace platform {

namespace {
constexpr int kFrameMs = 16;
}

Animation::Animation(QObject* owner, int durationMs, Step step, std::function<void()> finished, Curve curve)
    : owner_(owner), durationMs_(durationMs), step_(std::move(step)), finished_(std::move(finished)), curve_(curve) {}

std::shared_ptr<Animation> Animation::start(QObject* owner, int durationMs, Step step,
                                            std::function<void()> finished, Curve curve) {
    auto a = std::make_shared<Animation>(owner, durationMs, std::move(step), std::move(finished), curve);
    a->running_ = true;
    if (durationMs <= 0) {
        a->finish();
        return a;
    }
    a->startMs_ = nowMs();
    std::weak_ptr<Animation> weak = a;
    // The timer holds the animation alive until it ends, so callers may drop the answer.
    auto self = a;
    a->timer_ = Timer::schedule(kFrameMs, true, [self]() { self->tick(); });
    return a;
}

double Animation::ease(double t) const {
    switch (curve_) {
    case Curve::Linear: return t;
    case Curve::EaseOut: return 1.0 - (1.0 - t) * (1.0 - t);
    // Two parabolas meeting at one half: 0.25 gives 0.125 and 0.75 gives 0.875.
    case Curve::EaseInOut: return t < 0.5 ? 2 * t * t : 1.0 - std::pow(-2 * t + 2, 2) / 2;
    }
    return t;
}

void Animation::tick() {
    if (!running_) return;
    if (!owner_) {
        stop();
        return;
    }
    const double t = std::min(1.0, double(nowMs() - startMs_) / durationMs_);
    if (t >= 1.0) {
        finish();
        return;
    }
    // The step may call stop(), which drops the timer's reference; this one keeps the object alive
    // until the step returns.
    auto keep = shared_from_this();
    if (step_) step_(ease(t));
}

void Animation::stepAhead() {
    if (!running_) return;
    // Counts one frame as already elapsed: at the start of a 160 ms run, progress becomes 0.1.
    startMs_ -= kFrameMs;
    tick();
}

void Animation::stop() {
    running_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();  // breaks the timer -> animation cycle
}

void Animation::finish() {
    if (!running_) return;
    auto keep = shared_from_this();
    stop();
    // The owner is tested again for the second callback because the last step may delete it.
    if (owner_ && step_) step_(1.0);
    if (owner_ && finished_) finished_();
    step_ = nullptr;
    finished_ = nullptr;
}

}  // namespace platform
