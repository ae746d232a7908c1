/*
 * Checks a wrapper that ties a callable to the life of a QObject: calls pass through while the
 * owner exists and do nothing once it is gone. The tests wrap lambdas that record into locals, end
 * the owner by a reset or a deferred delete, call again and compare the record. Copies, storage in
 * std::function, signal connections, move-only arguments and a null owner are covered as well.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Guard.h"

using platform::guard;

TEST(Guard, RunsWithItsArgumentsWhileTheOwnerLivesAndNeverAfter) {
    auto owner = std::make_unique<QObject>();
    std::vector<std::string> seen;
    std::function<void(const std::string&, int)> cb =
        guard(owner.get(), [&](const std::string& s, int n) { seen.push_back(s + std::to_string(n)); });

    cb("a", 1);
    cb("b", 2);
    owner.reset();
    cb("c", 3);

    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2"}));
}

TEST(Guard, CopiesShareTheGuard) {
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    auto g = guard(owner.get(), [&calls] { ++calls; });
    auto copy = g;
    std::function<void()> erased = copy;

    g();
    erased();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(copy.alive());

    owner.reset();
    g();
    copy();
    erased();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(g.alive());
    EXPECT_FALSE(copy.alive());
}

TEST(Guard, AMutableCallableKeepsItsStateInEachCopyAsALambdaDoes) {
    auto owner = std::make_unique<QObject>();
    std::vector<int> seen;
    // The counter n lives in the lambda, so copying the wrapper copies it. The first call pushes
    // 1, the copy is taken with n at 1, and then g and the copy each push 2.
    auto g = guard(owner.get(), [&seen, n = 0]() mutable { seen.push_back(++n); });
    g();
    auto copy = g;
    g();
    copy();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
}

TEST(Guard, MovesOnlyArgumentsThroughAndIgnoresANullOwner) {
    auto owner = std::make_unique<QObject>();
    std::unique_ptr<int> got;
    auto g = guard(owner.get(), [&](std::unique_ptr<int> p) { got = std::move(p); });
    g(std::make_unique<int>(7));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 7);

    bool ran = false;
    auto none = guard(nullptr, [&] { ran = true; });
    none();
    EXPECT_FALSE(ran);
}

TEST(Guard, AnOwnerDeletedByTheEventLoopStopsALaterCall) {
    // The usual life of a screen: deleteLater, then a late answer arrives.
    auto* owner = new QObject;
    bool ran = false;
    std::function<void()> late = guard(owner, [&] { ran = true; });
    owner->deleteLater();
    // deleteLater only posts an event and no loop runs here, so the deferred delete is delivered
    // by hand. Without this the owner would still be alive at the late call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    late();
    EXPECT_FALSE(ran);
}

TEST(Guard, ASignalConnectionPassesOnlyTheArgumentsTheCallableTakes) {
    QObject sender;
    auto owner = std::make_unique<QObject>();
    QString seenName;
    int bare = 0;
    QObject::connect(&sender, &QObject::objectNameChanged,
                     guard(owner.get(), [&](const QString& name) { seenName = name; }));
    QObject::connect(&sender, &QObject::objectNameChanged, guard(owner.get(), [&] { ++bare; }));

    sender.setObjectName(QStringLiteral("first"));
    owner.reset();
    sender.setObjectName(QStringLiteral("second"));

    EXPECT_EQ(seenName, QStringLiteral("first"));
    EXPECT_EQ(bare, 1);
}
