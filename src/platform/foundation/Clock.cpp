// The platform clock, the dispatch functions and the timer scheduler live together: a
// timer's due time is a reading of the clock, and the virtual clock fires the timers.
#include "Clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <map>
#include <unordered_map>

#include "Dispatch.h"

namespace platform {
namespace {

std::atomic<quint64> gNextTimerId{1};

// The scheduler for real time: one QTimer per platform timer, owned by the main thread.
class RealScheduler {
public:
    // A timer added from another thread reaches the scheduler later, so it may already have been
    // invalidated and is then never given a QTimer.
    void add(const TimerPtr& t) {
        runOnMainOrNow([this, t] {
            if (!t->isValid()) return;
            auto* qt = new QTimer(QCoreApplication::instance());
            qt->setSingleShot(!t->repeats());
            // Qt's coarse timers may be off by about 5 percent, so intervals under two seconds ask
            // for millisecond precision.
            qt->setTimerType(t->interval() < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
            const quint64 id = t->id();
            // The map entry is the owning reference; a strong one here would hold the timer and
            // its task until the QTimer is really deleted, after remove() has dropped them.
            std::weak_ptr<Timer> weak = t;
            QObject::connect(qt, &QTimer::timeout, qt, [this, weak, id] {
                auto timer = weak.lock();
                if (!timer || !timer->isValid()) {
                    remove(id);
                    return;
                }
                // A one-shot timer leaves the map before its task runs; the local strong pointer
                // carries it through the call.
                if (!timer->repeats()) remove(id);
                fireTimer(timer);
            });
            timers_[id] = {qt, t};
            qt->start(int(std::min<qint64>(t->interval(), INT_MAX)));
        });
    }
    void cancel(quint64 id) {
        runOnMainOrNow([this, id] { remove(id); });
    }
    static void fireTimer(const TimerPtr& t) {
        if (t->onPool()) {
            QThreadPool::globalInstance()->start([t] { t->fire(); });
        } else {
            t->fire();
        }
    }

private:
    void remove(quint64 id) {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second.first->stop();
        // remove() can be running inside this QTimer's own timeout signal, where deleting it
        // directly would destroy the lambda being executed.
        it->second.first->deleteLater();
        timers_.erase(it);
    }
    // Main-thread only. The QTimer keeps its platform timer alive while it waits, as the
    // platform's run loop retains a scheduled timer.
    std::unordered_map<quint64, std::pair<QTimer*, TimerPtr>> timers_;
};

RealScheduler& realScheduler() {
    static RealScheduler s;
    return s;
}

// The virtual clock's state: the current reading and the waiting timers in due order.
struct VirtualState {
    mutable std::mutex mutex;
    qint64 now = 0;
    quint64 seq = 0;
    // The key is due time, then sequence number, so timers due at the same millisecond fire in the
    // order they were queued.
    std::map<std::pair<qint64, quint64>, TimerPtr> queue;
};

std::atomic<VirtualClock*> gActiveClock{nullptr};
VirtualState* gVirtual = nullptr;

}  // namespace

// --- clock ---

qint64 nowMs() {
    if (gActiveClock.load()) {
        std::lock_guard lock(gVirtual->mutex);
        return gVirtual->now;
    }
    return QDateTime::currentMSecsSinceEpoch();
}

double nowSeconds() { return double(nowMs()) / 1000.0; }

QDateTime now() { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

VirtualClock::VirtualClock(qint64 startMs) {
    Q_ASSERT(!gActiveClock.load());
    gVirtual = new VirtualState;
    gVirtual->now = startMs;
    // Published last: a thread that sees an active clock goes on to use gVirtual without a null
    // check.
    gActiveClock.store(this);
}

VirtualClock::~VirtualClock() {
    gActiveClock.store(nullptr);
    delete gVirtual;
    gVirtual = nullptr;
}

VirtualClock* VirtualClock::active() { return gActiveClock.load(); }

qint64 VirtualClock::nowMs() const {
    std::lock_guard lock(gVirtual->mutex);
    return gVirtual->now;
}

void VirtualClock::setNowMs(qint64 ms) {
    std::lock_guard lock(gVirtual->mutex);
    gVirtual->now = ms;
}

int VirtualClock::pendingTimers() const {
    std::lock_guard lock(gVirtual->mutex);
    int n = 0;
    for (auto& [key, t] : gVirtual->queue) n += t->isValid() ? 1 : 0;
    return n;
}

// Steps from one due timer to the next rather than jumping. With the clock at 0 and a timer
// repeating every 300 ms, advance(1000) fires it at 300, 600 and 900, leaves the next run queued
// for 1200 and ends at 1000.
void VirtualClock::advance(qint64 ms) {
    Q_ASSERT(isMainThread());
    qint64 target;
    {
        std::lock_guard lock(gVirtual->mutex);
        target = gVirtual->now + std::max<qint64>(ms, 0);
    }
    // Deliver what was posted before the advance, so that its timers are scheduled.
    QCoreApplication::sendPostedEvents();
    for (;;) {
        TimerPtr due;
        {
            // The lock covers only the choice of the timer: its task may read the clock or
            // schedule another timer, and both take this non-recursive mutex.
            std::lock_guard lock(gVirtual->mutex);
            auto it = gVirtual->queue.begin();
            while (it != gVirtual->queue.end() && !it->second->isValid()) {
                it = gVirtual->queue.erase(it);
            }
            if (it == gVirtual->queue.end() || it->first.first > target) break;
            gVirtual->now = it->first.first;
            due = it->second;
            gVirtual->queue.erase(it);
            if (due->repeats()) {
                // Queued again before the task runs, so a task can invalidate its own repetition.
                // The minimum of 1 ms keeps a zero interval from falling due at the same instant
                // forever.
                const qint64 next = gVirtual->now + std::max<qint64>(due->interval(), 1);
                gVirtual->queue.emplace(std::make_pair(next, gVirtual->seq++), due);
            }
        }
        RealScheduler::fireTimer(due);
        QCoreApplication::sendPostedEvents();
    }
    std::lock_guard lock(gVirtual->mutex);
    gVirtual->now = target;
}

// --- dispatch ---

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runOnMain(Task task) {
    auto* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, and the task is dropped;
    // runOnMainOrNow() ends here too in that case.
    if (!app || !task) return;
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void runOnMainOrNow(Task task) {
    if (!task) return;
    if (isMainThread()) {
        task();
    } else {
        runOnMain(std::move(task));
    }
}

void runInPool(Task task) {
    if (!task) return;
    QThreadPool::globalInstance()->start(std::move(task));
}

Timer::Timer(qint64 intervalMs, bool repeats, bool onPool, Task task)
    : id_(gNextTimerId++),
      intervalMs_(std::max<qint64>(intervalMs, 0)),
      repeats_(repeats),
      onPool_(onPool),
      task_(std::move(task)) {}

void Timer::fire() {
    if (!valid_.load()) return;
    Task task;
    {
        std::lock_guard lock(taskMutex_);
        // Running a copy lets a repeating task invalidate its own timer, which clears task_,
        // without destroying the function under execution; the lock is free by then as well.
        task = task_;
    }
    if (!repeats_) valid_.store(false);
    if (task) task();
}

void Timer::invalidate() {
    if (!valid_.exchange(false)) return;
    // Under a virtual clock the entry stays queued, and advance() discards it once it is at the
    // front.
    if (!gActiveClock.load()) realScheduler().cancel(id_);
    std::lock_guard lock(taskMutex_);
    task_ = nullptr;  // release what the task holds, as the platform does on invalidate
}

namespace {
TimerPtr scheduleTimer(qint64 ms, bool repeats, bool onPool, Task task) {
    auto t = std::make_shared<Timer>(ms, repeats, onPool, std::move(task));
    // The clock active at this moment decides where the timer waits; one queued on a virtual clock
    // is dropped unfired when that clock is destroyed.
    if (gActiveClock.load()) {
        std::lock_guard lock(gVirtual->mutex);
        gVirtual->queue.emplace(std::make_pair(gVirtual->now + t->interval(), gVirtual->seq++), t);
    } else {
        realScheduler().add(t);
    }
    return t;
}
}  // namespace

TimerPtr Timer::schedule(qint64 intervalMs, bool repeats, Task task) {
    return scheduleTimer(intervalMs, repeats, false, std::move(task));
}

TimerPtr runOnMainAfter(qint64 ms, Task task) { return scheduleTimer(ms, false, false, std::move(task)); }

TimerPtr runInPoolAfter(qint64 ms, Task task) { return scheduleTimer(ms, false, true, std::move(task)); }

}  // namespace platform
