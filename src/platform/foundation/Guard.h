#pragma once
// A callback tied to the life of a QObject: platform::guard(owner, f) gives a callable that
// runs f with the arguments it is given while owner lives and does nothing once owner is gone.
// It replaces the hand-written "QPointer self(this); ... if (self) self->..." pair in deferred
// work (server answers, timers, queued runs) that captures a screen.
//
// Only callables that return nothing may be guarded: a caller waiting for a value would get
// none when the owner is gone, so such a callback must decide its own answer by hand.
// Copies of a guarded callable share one guard and each carry a copy of the callable, as copies
// of the lambda would. The guard is checked on the thread that calls it, which must be the
// owner's thread (as with QPointer).
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

template <typename F>
class Guarded {
public:
    Guarded(const QObject* owner, F f)
        : owner_(std::make_shared<const QPointer<const QObject>>(owner)), f_(std::move(f)) {}

    // Constrained, so that callers that probe which arguments a callable takes (a signal
    // connection does) see the same as with the callable itself.
    template <typename... Args>
        requires std::invocable<F&, Args...>
    void operator()(Args&&... args) const {
        static_assert(std::is_void_v<std::invoke_result_t<F&, Args&&...>>,
                      "a guarded callable returns nothing: it may never run");
        if (!*owner_) return;
        std::invoke(f_, std::forward<Args>(args)...);
    }

    // Whether the owner still lives (a call would run the callable).
    bool alive() const { return !owner_->isNull(); }

private:
    std::shared_ptr<const QPointer<const QObject>> owner_;
    // Each copy holds its own callable, as a copied lambda does; a mutable one keeps its state.
    mutable F f_;
};

template <typename F>
Guarded<std::decay_t<F>> guard(const QObject* owner, F&& f) {
    return Guarded<std::decay_t<F>>(owner, std::forward<F>(f));
}

}  // namespace platform
