#include "LockWait.h"

#include <sqlite3.h>

#include <QtCore/QThread>

#include <algorithm>
#include <chrono>

#include "foundation/Dispatch.h"

namespace platform::store {
namespace {

// The pauses between tries, as SQLite's own busy time-out takes them: short first, so that a
// lock let go at once costs little.
constexpr int kPausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void LockWait::install(sqlite3* db) { sqlite3_busy_handler(db, &LockWait::onBusy, this); }

qint64 LockWait::startWait() {
    const qint64 now = steadyMs();
    const bool main = isMainThread();
    if (main && mainWaiting_) ranOutAtMs_ = -1;  // the last wait got the lock
    startMs_ = now;
    budgetMs_ = fullMs_ ? fullMs_() : 0;
    if (main && ranOutAtMs_ >= 0 && now - ranOutAtMs_ < kFullAgainMs)
        budgetMs_ = std::min(budgetMs_, kShortWaitMs);
    mainWaiting_ = main;
    return budgetMs_;
}

void LockWait::ranOut() {
    if (mainWaiting_) ranOutAtMs_ = steadyMs();
    mainWaiting_ = false;
}

int LockWait::onBusy(void* self, int count) {
    auto* w = static_cast<LockWait*>(self);
    if (count == 0) w->startWait();
    const qint64 left = w->budgetMs_ - (steadyMs() - w->startMs_);
    if (left <= 0) {
        w->ranOut();
        return 0;
    }
    const int pause = kPausesMs[std::min<size_t>(size_t(count), std::size(kPausesMs) - 1)];
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pause, left)));
    return 1;
}

}  // namespace platform::store
