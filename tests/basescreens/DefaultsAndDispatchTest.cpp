// Typed user-default reads, main-thread posting and delayed blocks.
#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>

#include "foundation/PNNotificationCenter.h"
#include "foundation/PNPerformBlock.h"
#include "foundation/PNUserDefaults.h"
#include "TestHelpers.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

// Stores one value of each kind under its own key and reads it back through the typed readers,
// with defaults that mostly differ from the expected conversion, so a result shows whether the
// stored value or the default won. The store is the shared one, so "never" has to stay a key that
// nothing sets.
TEST(PNUserDefaults, TypedReadsWithDefault) {
    auto& ud = PNUserDefaults::shared();
    EXPECT_EQ(&ud, &platform::UserDefaults::standard());
    ud.setObject(5, "num");
    ud.setObject("5", "text5");
    ud.setObject("abc", "abc");
    ud.setObject("", "empty");
    ud.setObject(false, "no");
    ud.setObject(QVariantList{1}, "list");
    ud.setObject(QVariantMap{{"a", 1}}, "map");

    EXPECT_EQ(PNUserDefaults::integerForKey("never", 9), 9);
    EXPECT_EQ(PNUserDefaults::integerForKey("num", 9), 5);
    EXPECT_EQ(PNUserDefaults::integerForKey("text5", 9), 5);
    // Text with no leading digits converts to 0, and that 0 is returned instead of 9.
    EXPECT_EQ(PNUserDefaults::integerForKey("abc", 9), 0);
    EXPECT_EQ(PNUserDefaults::integerForKey("empty", 9), 0);  // a stored text beats the default
    // A list has no number form, so the reader falls back to 9 just as for a missing key.
    EXPECT_EQ(PNUserDefaults::integerForKey("list", 9), 9);
    EXPECT_TRUE(PNUserDefaults::boolForKey("never", true));
    // A stored false must win over the default true; testing the value instead of its presence
    // would break this.
    EXPECT_FALSE(PNUserDefaults::boolForKey("no", true));
    EXPECT_DOUBLE_EQ(PNUserDefaults::doubleForKey("text5", 1.5), 5.0);
    EXPECT_FLOAT_EQ(PNUserDefaults::floatForKey("never", 1.5f), 1.5f);
    EXPECT_EQ(PNUserDefaults::stringForKey("list", "d"), "d");
    // A number is turned into its text, while the list one line earlier is refused and yields "d".
    EXPECT_EQ(PNUserDefaults::stringForKey("num", "d"), "5");
    EXPECT_EQ(PNUserDefaults::arrayForKey("map", {2}), QVariantList{2});
    EXPECT_EQ(PNUserDefaults::arrayForKey("list", {2}), QVariantList{1});
    EXPECT_EQ(PNUserDefaults::dictionaryForKey("list", {}), QVariantMap());
    EXPECT_EQ(PNUserDefaults::dictionaryForKey("map", {}).value("a"), 1);
    EXPECT_EQ(PNUserDefaults::objectForKey("never", "x"), QVariant("x"));

    // An invalid QVariant leaves the stored 5 in place instead of clearing the key.
    PNUserDefaults::setObjectNotNil(QVariant(), "num");
    EXPECT_EQ(ud.integerForKey("num"), 5);
    PNUserDefaults::setObjectNotNil(6, "num");
    EXPECT_EQ(ud.integerForKey("num"), 6);
}

TEST(PNNotificationCenter, PostsOnTheMainThreadFromAnyThread) {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Atomic because the worker thread reads the count that the observer raises on the main
    // thread.
    std::atomic<int> runs{0};
    std::atomic<bool> onMain{false};
    // Only its address matters: it identifies the observer when it is removed.
    int token = 0;
    center.addObserver(&token, "kTestMainPost", [&](const platform::Notification& n) {
        onMain = platform::isMainThread();
        EXPECT_EQ(n.object, QVariant(7));
        ++runs;
    });

    PNNotificationCenter::postNotificationInMainName("kTestMainPost", 7);
    EXPECT_EQ(runs, 1);  // ran inside the call

    std::atomic<bool> returned{false};
    QThread* t = QThread::create([&] {
        PNNotificationCenter::postNotificationInMainName("kTestMainPost", 7);
        returned = true;
        EXPECT_EQ(runs, 1);  // the main thread cannot have run it: it is waiting on us
    });
    t->start();
    // Blocks the main thread without running its event loop, so the worker's post can only be
    // queued. If that post waited for delivery, both threads would hang here.
    t->wait();
    EXPECT_TRUE(returned);
    EXPECT_EQ(runs, 1);
    // Lets the main thread handle the queued post, which takes the count from 1 to 2.
    EXPECT_TRUE(testsupport::waitUntil([&] { return runs == 2; }));
    EXPECT_TRUE(onMain);
    delete t;
    // The observer captures locals by reference, so it has to go before they leave scope.
    center.removeObserver(&token);
}

TEST(PNNotificationCenter, DelayedPostWaitsWholeSeconds) {
    // Time moves only through advance(), so the delays need no real waiting.
    testsupport::VirtualClock clock;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<QVariant> got;
    int token = 0;
    center.addObserver(&token, "kTestDelayed",
                       [&](const platform::Notification& n) { got.push_back(n.object); });

    // Delays are cut to whole seconds: 0.5 becomes 0, -3.0 also counts as 0, and 2.7 becomes 2.
    // The first two are due at once and arrive in posting order.
    PNNotificationCenter::postNotificationInMainName("kTestDelayed", "half", 0.5);
    PNNotificationCenter::postNotificationInMainName("kTestDelayed", "neg", -3.0);
    PNNotificationCenter::postNotificationInMainName("kTestDelayed", "later", 2.7);
    EXPECT_TRUE(got.empty());  // never inside the call
    clock.advance(0);
    EXPECT_EQ(got, (std::vector<QVariant>{"half", "neg"}));
    // One millisecond short of the 2000 that 2.7 was cut to; the next advance(1) delivers it.
    clock.advance(1999);
    EXPECT_EQ(got.size(), 2u);
    clock.advance(1);
    EXPECT_EQ(got.size(), 3u);
    center.removeObserver(&token);
}

TEST(PNPerformBlock, RunsAfterDelayUnlessCancelled) {
    testsupport::VirtualClock clock;
    int plain = 0;
    QVariant seen;
    // Block delays keep their fraction, unlike delayed posts: 1.5 is due at 1500 ms.
    auto a = PNObject::performBlock([&] { ++plain; }, 1.5);
    auto b = PNObject::performBlock([&](const QVariant& v) { seen = v; }, QVariant("obj"), 1.0);
    // Adds 100 so that a run despite the cancel could not be mistaken for the single increment of
    // the first block.
    auto c = PNObject::performBlock([&] { plain += 100; }, 1.0);
    PNObject::cancelBlock(c);
    clock.advance(1000);
    EXPECT_EQ(seen, QVariant("obj"));
    EXPECT_EQ(plain, 0);
    clock.advance(500);
    EXPECT_EQ(plain, 1);
    PNObject::cancelBlock(a);  // after the run: no effect
    clock.advance(5000);
    EXPECT_EQ(plain, 1);

    // An empty function yields a null handle, and cancelling a null handle is accepted.
    EXPECT_EQ(PNObject::performBlock(std::function<void()>(), 1.0), nullptr);
    PNObject::cancelBlock(nullptr);
}
