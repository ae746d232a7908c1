#pragma once

#include <QtCore/QtGlobal>

#include <algorithm>
#include <utility>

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
        a = a < 0 ? x : std::min(a, x);
        b = b < 0 ? y : std::min(b, y);
    }
    return {a, b};
}
