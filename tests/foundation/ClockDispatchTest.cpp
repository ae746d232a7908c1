/*
 * Checks when timers fire and on which thread queued work runs. While a VirtualClock exists, time
 * moves only through advance(), so due times can be asserted to the millisecond; the Dispatch
 * tests build no such clock and poll with waitUntil instead. Callbacks capture test locals by
 * reference, so they have to run or be cancelled before those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>

#include "TestHelpers.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"

using namespace platform;

TEST(VirtualTime, TimersFireInDueOrderAtTheirOwnTimes) {
    testsupport::VirtualClock clock(1'000'000);
    std::vector<std::pair<int, qint64>> fired;
    runOnMainAfter(3000, [&] { fired.push_back({3, nowMs()}); });
    runOnMainAfter(1000, [&] { fired.push_back({1, nowMs()}); });
    runOnMainAfter(2000, [&] { fired.push_back({2, nowMs()}); });
    // A tie keeps the order of scheduling.
    runOnMainAfter(2000, [&] { fired.push_back({22, nowMs()}); });

    // One millisecond short of the two 2000 ms timers, so only the 1000 ms one has run.
    clock.advance(1999);
    ASSERT_EQ(fired.size(), 1u);
    // This single step crosses three due times. Each callback must still read its own due time
    // from nowMs(), such as 1'000'000 + 2000 = 1'002'000, not the end of the step.
    clock.advance(10'000);
    const std::vector<std::pair<int, qint64>> expected{
        {1, 1'001'000}, {2, 1'002'000}, {22, 1'002'000}, {3, 1'003'000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(nowMs(), 1'011'999);
}

TEST(VirtualTime, RepeatingTimerRunsUntilInvalidatedAndChainsRunInOrder) {
    testsupport::VirtualClock clock;
    int ticks = 0;
    TimerPtr t = Timer::schedule(60'000, true, [&] { ++ticks; });
    // 180'000 / 60'000 gives 3 ticks, the last due exactly at the end of the step, so the end is
    // inclusive.
    clock.advance(180'000);
    EXPECT_EQ(ticks, 3);
    t->invalidate();
    clock.advance(600'000);
    EXPECT_EQ(ticks, 3);

    // A timer whose task posts to the main thread, which schedules another timer: all run
    // inside one advance, each at its time.
    std::vector<qint64> at;
    runOnMainAfter(1000, [&] {
        at.push_back(nowMs());
        runOnMain([&] { runOnMainAfter(500, [&] { at.push_back(nowMs()); }); });
    });
    const qint64 start = nowMs();
    clock.advance(2000);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0] - start, 1000);
    // 1000 + 500: the inner delay counts from the virtual time at which the posted task ran, not
    // from the end of the advance.
    EXPECT_EQ(at[1] - start, 1500);
}

TEST(VirtualTime, CancelledBeforeDueNeverRunsAndPoolTimersRunOffMain) {
    testsupport::VirtualClock clock;
    bool ran = false;
    auto t = runOnMainAfter(100, [&] { ran = true; });
    t->invalidate();
    clock.advance(1000);
    EXPECT_FALSE(ran);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Starts as true so that the false expected at the end can only come from the task itself.
    std::atomic<bool> onMain{true};
    std::atomic<bool> done{false};
    runInPoolAfter(5000, [&] {
        onMain = isMainThread();
        done = true;
    });
    clock.advance(4999);
    // A pool task runs on another thread, so one started too early needs some real time to show
    // itself before the check.
    testsupport::spin(20);
    EXPECT_FALSE(done.load());
    clock.advance(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain.load());
}

TEST(Dispatch, PoolWorkPostsBackToTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ranInPool{false};
    runInPool([&] {
        ranInPool = !isMainThread();
        runOnMain([&] { ranOnMain = isMainThread(); });
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return ranOnMain.load(); }));
    EXPECT_TRUE(ranInPool.load());
}

TEST(Dispatch, RealTimerFiresAndOneShotIsInvalidAfterwards) {
    int n = 0;
    auto t = runOnMainAfter(5, [&] { ++n; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return n == 1; }));
    EXPECT_FALSE(t->isValid());
    // Scheduled from a pool thread, it still fires on the main thread.
    std::atomic<bool> onMain{false};
    runInPool([&] { runOnMainAfter(1, [&] { onMain = isMainThread(); }); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return onMain.load(); }));
}
