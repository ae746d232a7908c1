#pragma once
// Dispatch queues and timers: the main queue, the global pool, delayed runs and repeating
// timers. All delays run on the platform clock (see Clock.h), so that tests can run them in
// virtual time.
#include <QtCore/QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

using Task = std::function<void()>;

bool isMainThread();

// Queues the task onto the main thread's event loop; never runs it inside the call.
void runOnMain(Task task);
// Runs the task inside the call when already on the main thread, otherwise queues it.
void runOnMainOrNow(Task task);
// Runs the task on a thread of the global pool.
void runInPool(Task task);

// A timer on the platform clock. Its task runs on the main thread (or on the pool, for
// runInPoolAfter) when it falls due; a repeating timer runs every interval until it is
// invalidated. Invalidating from any thread prevents every run that has not started.
class Timer {
public:
    static std::shared_ptr<Timer> schedule(qint64 intervalMs, bool repeats, Task task);

    void invalidate();
    bool isValid() const { return valid_.load(); }
    qint64 interval() const { return intervalMs_; }
    bool repeats() const { return repeats_; }

    // Implementation details, public for the scheduler.
    Timer(qint64 intervalMs, bool repeats, bool onPool, Task task);
    void fire();
    bool onPool() const { return onPool_; }
    quint64 id() const { return id_; }

private:
    quint64 id_;
    qint64 intervalMs_;
    bool repeats_;
    bool onPool_;
    Task task_;
    std::atomic<bool> valid_{true};
    std::mutex taskMutex_;
    friend std::shared_ptr<Timer> runInPoolAfter(qint64, Task);
};

using TimerPtr = std::shared_ptr<Timer>;

// A one-shot run on the main thread after ms milliseconds; invalidate the answer to cancel.
TimerPtr runOnMainAfter(qint64 ms, Task task);
// A one-shot run on the global pool after ms milliseconds.
TimerPtr runInPoolAfter(qint64 ms, Task task);

// Once-only initialisation, as the platform's dispatch_once.
template <typename F>
void dispatchOnce(std::once_flag& flag, F&& f) {
    std::call_once(flag, std::forward<F>(f));
}

}  // namespace platform
