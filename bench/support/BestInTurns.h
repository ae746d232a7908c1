#pragma once
// The timing the benches share: one case timed, two cases taken in turns with the best time of
// each kept, and the machine's load to print beside the figures.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <algorithm>
#include <cstdio>
#include <concepts>
#include <type_traits>
#include <utility>

// The nanoseconds `work` took, or -1 when it answered false.
template <class Work>
    requires std::same_as<std::invoke_result_t<Work&>, bool>
qint64 timed(Work&& work) {
    QElapsedTimer t;
    t.start();
    return work() ? t.nsecsElapsed() : -1;
}

// The nanoseconds `work` took, whatever it answered.
template <class Work>
qint64 timedUnchecked(Work&& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed();
}

// The machine's load averages over 1, 5 and 15 minutes, printed beside a goal's figures: the
// machine is shared, and a busy moment shows there.
inline QString machineLoad() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Keeps the better of the best time so far (negative: none yet) and a new one.
inline void keepBest(qint64& best, qint64 time) { best = best < 0 ? time : std::min(best, time); }

// Prints a goal's figures: the time of each side (`first` and `second` say what was timed) and
// the first's ratio to the second, under the name `ratio`, beside the goal ("1.2 or less").
inline void printTimesAndRatio(const char* first, qint64 a, const char* second, qint64 b, const char* ratio,
                               const char* goal) {
    std::printf("%s: %.2f ms\n", first, double(a) / 1e6);
    std::printf("%s: %.2f ms\n", second, double(b) / 1e6);
    std::printf("%s: %.2f (goal %s)\n", ratio, double(a) / double(b), goal);
}

// Times two cases taken in turns, so that neither gets the warmer caches or the quieter machine,
// and keeps the best time of each. A case answers its time in nanoseconds, or a negative number
// when it failed; then both results are -1.
template <class First, class Second>
std::pair<qint64, qint64> bestInTurns(int rounds, First first, Second second) {
    qint64 a = -1, b = -1;
    for (int i = 0; i < rounds; ++i) {
        const qint64 x = first();
        const qint64 y = second();
        if (x < 0 || y < 0) return {-1, -1};
        keepBest(a, x);
        keepBest(b, y);
    }
    return {a, b};
}
