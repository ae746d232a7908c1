#pragma once

#include <QtCore/QtGlobal>

#include <algorithm>
#include <utility>

// Keeps the better of the best time so far (negative: none yet) and a new one.
inline void keepBest(qint64& best, qint64 time) { best = best < 0 ? time : std::min(best, time); }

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
