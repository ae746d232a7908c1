#pragma once
// The one clock of the program. Everything that asks for "now" or waits goes through
// here, so that tests can replace real time by a virtual clock and advance it.
#include <QtCore/QDateTime>
#include <QtCore/QtGlobal>

namespace platform {

// Milliseconds since 1970 on the current clock (real or virtual).
qint64 nowMs();
// Seconds since 1970 as a double, the way the app stores times as numbers.
double nowSeconds();
// The current time as a local QDateTime.
QDateTime now();

// While an instance lives, time is virtual: now() stands still until advance() moves it,
// and timers scheduled through Dispatch fire during advance() in due order, on the
// calling (main) thread, without real waiting. Only one may exist at a time; it must be
// created and advanced on the main thread.
class VirtualClock {
public:
    explicit VirtualClock(qint64 startMs = 1'700'000'000'000);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // Moves time forward by ms, firing every timer that falls due on the way, each at its
    // own due time. Tasks that fired timers post to the main thread are delivered after
    // each timer, so a chain of timer -> posted task -> new timer runs in order.
    void advance(qint64 ms);
    void advanceSeconds(double seconds) { advance(qint64(seconds * 1000.0)); }
    // Sets the current time without firing anything (time may go backwards).
    void setNowMs(qint64 ms);
    qint64 nowMs() const;
    // Number of timers still waiting.
    int pendingTimers() const;

    static VirtualClock* active();
};

}  // namespace platform
