/*
 * Checks a notification center that hands posts to observers chosen by name and sender. Observers
 * are lambdas that count into locals, and each test posts, removes or lets time pass and then
 * compares the counts. Delivery is covered inside the call, through the main thread's event loop
 * and after a delay on a virtual clock.
 */
#include <gtest/gtest.h>

#include <QtCore/QObject>
#include <QtCore/QThread>

#include <atomic>

#include "TestHelpers.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"

using namespace platform;

TEST(NotificationCenter, ObserversByNameAndSenderAndRemoval) {
    NotificationCenter center;
    int a = 0, b = 0, all = 0, fromX = 0;
    // Only the addresses of these ints matter: they identify an owner when its observers are
    // removed.
    int ownerA, ownerB;
    center.addObserver(&ownerA, "A", [&](const Notification& n) {
        ++a;
        EXPECT_EQ(n.userInfo.value("k").toInt(), 7);
    });
    center.addObserver(&ownerB, "B", [&](const Notification&) { ++b; });
    center.addObserver(&ownerB, "", [&](const Notification&) { ++all; });
    center.addObserver(&ownerB, "A", [&](const Notification&) { ++fromX; }, QStringLiteral("x"));

    center.post("A", QStringLiteral("y"), {{"k", 7}});
    center.post("A", QStringLiteral("x"), {{"k", 7}});
    center.post("B");
    // Of the three posts, both named A reach the first observer, the empty name receives all
    // three, and the one bound to sender x sees only the second.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(all, 3);
    EXPECT_EQ(fromX, 1);

    // Removing by name leaves the owner's other observers in place, so the next B still raises all
    // from 3 to 4.
    center.removeObserver(&ownerB, "B");
    center.post("B");
    EXPECT_EQ(b, 1);
    EXPECT_EQ(all, 4);
    center.removeObserver(&ownerB);
    center.post("A", {}, {{"k", 7}});
    EXPECT_EQ(all, 4);
    EXPECT_EQ(a, 3);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalledAndQObjectsDeregister) {
    NotificationCenter center;
    int first, second;
    int secondCalls = 0;
    // This observer is registered first and so runs first; it removes the second while the post is
    // still under way.
    center.addObserver(&first, "N", [&](const Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "N", [&](const Notification&) { ++secondCalls; });
    center.post("N");
    EXPECT_EQ(secondCalls, 0);

    int calls = 0;
    auto* obj = new QObject;
    center.addObserver(obj, "Q", [&](const Notification&) { ++calls; });
    center.post("Q");
    delete obj;
    center.post("Q");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount("Q"), 0);
}

TEST(NotificationCenter, PostOnMainIsInlineOnMainAndQueuedFromThePool) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    int owner;
    center.addObserver(&owner, "M", [&](const Notification&) {
        onMain = isMainThread();
        ++calls;
    });
    center.postOnMain("M");
    EXPECT_EQ(calls.load(), 1);  // ran inside the call

    // The main thread does not run its loop until the pool thread is done, so the post
    // must have returned without the observer having run.
    std::atomic<bool> posted{false};
    runInPool([&] {
        center.postOnMain("M");
        posted = true;
    });
    while (!posted.load()) QThread::msleep(1);
    EXPECT_EQ(calls.load(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls.load() == 2; }));
    EXPECT_TRUE(onMain.load());
}

TEST(NotificationCenter, PostAfterUsesThePlatformClock) {
    testsupport::VirtualClock clock;
    NotificationCenter center;
    int calls = 0;
    int owner;
    center.addObserver(&owner, "D", [&](const Notification&) { ++calls; });
    center.postAfter(2000, "D");
    // One millisecond short of the delay nothing may fire; the next step reaches 2000 exactly.
    clock.advance(1999);
    EXPECT_EQ(calls, 0);
    clock.advance(1);
    EXPECT_EQ(calls, 1);
}
