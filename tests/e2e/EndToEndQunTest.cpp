// Quns across app processes: one user makes a qun and invites two others, one accepts and one
// refuses from the notice list, the members chat in it, the owner removes a member (whose qun,
// row, messages and open chat go), a removed member's own removal request is refused, and
// disbanding follows the server's wallet switch.

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;

using EndToEndQunTest = e2e::EndToEndFixture;

// Builds a waitFor predicate that is true once some notice line equals the given text in full. The
// match is on the whole line, not a part of it, so a line with an extra 群 at the end does not
// pass; the rename test relies on this. The text is captured by value, so the predicate does not
// depend on the argument's lifetime.
auto qunLines(const QString& part) {
    return [part](const QVariantMap& e) {
        for (const QString& line : e.value(QStringLiteral("lines")).toStringList())
            if (line == part) return true;
        return false;
    };
}

// A quns report where the qun has exactly these members (none: the qun is not there).
auto qunMembers(const QString& qid, QStringList members) {
    // Only the expected side is sorted, so callers may list members in any order. The reported
    // list is compared as it comes and must already be in the same string order.
    members.sort();
    return [qid, members](const QVariantMap& e) {
        for (const QVariant& q : e.value(QStringLiteral("quns")).toList()) {
            const QVariantMap qun = q.toMap();
            // The first qun with this qid decides the result. A missing or an extra member makes
            // the report fail, and a caller that keeps waiting then looks at a later one.
            if (qun.value(QStringLiteral("qid")) == qid) return qun.value(QStringLiteral("members")).toStringList() == members;
        }
        // The qid was not in the report, which is a match only when no members were expected. For
        // example, {uid1} fails here while {} passes.
        return members.isEmpty();
    };
}


// Makes a qun and returns its qid, or an empty string when no answer comes in time or the code is
// not 200. ASSERT macros need a void function, so failure is passed on as the empty string and
// each caller must assert on it before using the qid.
QString createWeekend(DriverProcess& owner, const QString& name = QStringLiteral("周末")) {
    owner.command(QStringLiteral("qun-create ") + name);
    const auto created = owner.waitFor(QStringLiteral("qun_created"), {}, 15000);
    if (!created || created->value(QStringLiteral("code")).toInt() != 200) return {};
    return created->value(QStringLiteral("qid")).toString();
}

// Takes one qun from creation to removal with three logged-in users. Each step waits for the
// previous one to show in the process that depends on it, because the processes run independently
// and a command sent too early would act on older state.
TEST_F(EndToEndQunTest, InviteAnswerChatRemove) {
    auto drivers = loggedInTogether({1, 2, 3});
    DriverProcess& one = *drivers[0];
    DriverProcess& two = *drivers[1];
    DriverProcess& three = *drivers[2];
    const QString uid1 = e2e::uidOf(1), uid2 = e2e::uidOf(2), uid3 = e2e::uidOf(3);
    for (DriverProcess* d : {&one, &two, &three}) {
        d->command(QStringLiteral("qun-list"));
        d->command(QStringLiteral("contacts-notices"));
    }

    const QString qid = createWeekend(one);
    ASSERT_FALSE(qid.isEmpty());
    one.command(QStringLiteral("qun-invite 周末 李明,张伟"));
    const auto invited = one.waitFor(QStringLiteral("qun_invited"), {}, 15000);
    ASSERT_TRUE(invited);
    EXPECT_EQ(invited->value(QStringLiteral("msg")), QStringLiteral("邀请成员成功！"));
    // Both invitations must be listed before either is answered, since qun-answer picks its notice
    // by the full text of the line.
    for (DriverProcess* d : {&two, &three}) {
        ASSERT_TRUE(d->waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("用户王建国邀请您加入周末群")), 15000));
    }

    two.command(QStringLiteral("qun-answer agree 用户王建国邀请您加入周末群"));
    three.command(QStringLiteral("qun-answer refuse 用户王建国邀请您加入周末群"));
    EXPECT_TRUE(one.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("用户李明同意加入周末群")), 15000));
    EXPECT_TRUE(one.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("用户张伟拒绝加入周末群")), 15000));
    EXPECT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("您已同意加入周末群")), 15000));
    // All three views are checked: owner and accepting user list exactly two members, while the
    // refusing user does not have the qun.
    EXPECT_TRUE(one.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {uid1, uid2})));
    EXPECT_TRUE(two.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {uid1, uid2})));
    EXPECT_TRUE(three.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {})));

    // 2 writes in the qun; 1 receives it in the open chat.
    for (DriverProcess* d : {&one, &two}) {
        // Both chats must report ok before anything is sent, as the next check looks for the
        // message in the owner's open chat.
        d->command(QStringLiteral("group-open 3 %1").arg(qid));
        ASSERT_TRUE(d->waitFor(QStringLiteral("group_opened"), [](const QVariantMap& e) { return e.value(QStringLiteral("ok")).toBool(); }, 15000));
    }
    two.command(QStringLiteral("group-send-text 周六爬山"));
    EXPECT_TRUE(one.waitFor(QStringLiteral("group_bubbles"), [&](const QVariantMap& e) {
        // Text and sender must match in the same bubble, so the right words under another user's
        // id do not count.
        for (const QVariant& b : e.value(QStringLiteral("bubbles")).toList())
            if (b.toMap().value(QStringLiteral("text")) == QStringLiteral("周六爬山") && b.toMap().value(QStringLiteral("from")) == uid2)
                return true;
        return false;
    }, 15000));

    // 1 removes 2: 2's qun, row and messages go and the open chat closes.
    one.command(QStringLiteral("qun-kick 周末 李明"));
    const auto kicked = one.waitFor(QStringLiteral("qun_kicked"), {}, 15000);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(kicked->value(QStringLiteral("code")).toInt(), 200);
    EXPECT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("您已被移出周末群")), 15000));
    // The removal's effects are asked again until they have all arrived (each answer is one
    // event, so a first look may come between them).
    const auto state = two.ask(QStringLiteral("qun-state %1").arg(qid), QStringLiteral("qun_state"), [](const QVariantMap& s) {
        return !s.value(QStringLiteral("qun")).toBool() && !s.value(QStringLiteral("row")).toBool() &&
               s.value(QStringLiteral("messages")).toInt() == 0 && !s.value(QStringLiteral("chat_open")).toBool();
    });
    // Stops here if the state never arrived, because the checks below dereference it. They repeat
    // the predicate's conditions one by one.
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->value(QStringLiteral("qun")).toBool());
    EXPECT_FALSE(state->value(QStringLiteral("row")).toBool());
    EXPECT_EQ(state->value(QStringLiteral("messages")).toInt(), 0);
    EXPECT_FALSE(state->value(QStringLiteral("chat_open")).toBool());
    EXPECT_TRUE(one.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {uid1})));

    // 2's hand-made removal of 1 is refused.
    two.command(QStringLiteral("qun-kick-hand %1 %2").arg(qid, uid1));
    // This is the first qun-kick of any kind sent by user 2, so the answer belongs to the
    // hand-made request; user 1's earlier kick was reported by user 1's own process.
    const auto refused = two.waitFor(QStringLiteral("qun_kicked"), {}, 15000);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->value(QStringLiteral("code")).toInt(), 200);
    // The refusal must also have changed nothing: the owner is still the one member left.
    EXPECT_TRUE(one.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {uid1})));
}

// The owner renames the qun from its chat's menu: the other member's stored qun, conversation
// row and open chat take the new name, so does the owner's row, the chat shows who renamed it,
// and a name that ends in 群 gets no second one.
TEST_F(EndToEndQunTest, TheOwnersRenameReachesEveryMember) {
    auto drivers = loggedInTogether({1, 2});
    DriverProcess& one = *drivers[0];
    DriverProcess& two = *drivers[1];
    const QString uid1 = e2e::uidOf(1), uid2 = e2e::uidOf(2);
    for (DriverProcess* d : {&one, &two}) {
        d->command(QStringLiteral("qun-list"));
        d->command(QStringLiteral("contacts-notices"));
    }
    const QString qid = createWeekend(one);
    ASSERT_FALSE(qid.isEmpty());
    one.command(QStringLiteral("qun-invite 周末 李明"));
    ASSERT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("用户王建国邀请您加入周末群")), 15000));
    two.command(QStringLiteral("qun-answer agree 用户王建国邀请您加入周末群"));
    // User 2 must hold the qun before its chat is opened below.
    ASSERT_TRUE(two.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {uid1, uid2})));
    for (DriverProcess* d : {&one, &two}) {
        d->command(QStringLiteral("group-open 3 %1").arg(qid));
        ASSERT_TRUE(d->waitFor(QStringLiteral("group_opened"), [](const QVariantMap& e) { return e.value(QStringLiteral("ok")).toBool(); }, 15000));
    }
    two.command(QStringLiteral("group-send-text 在吗"));
    // Takes a text and a sender id and returns a predicate for group_bubbles events. It is used
    // for the chat message and later for the line announcing the new name.
    const auto hasBubble = [](const QString& text, const QString& from) {
        return [text, from](const QVariantMap& e) {
            for (const QVariant& b : e.value(QStringLiteral("bubbles")).toList())
                if (b.toMap().value(QStringLiteral("text")) == text && b.toMap().value(QStringLiteral("from")) == from) return true;
            return false;
        };
    };
    ASSERT_TRUE(one.waitFor(QStringLiteral("group_bubbles"), hasBubble(QStringLiteral("在吗"), uid2), 15000));

    // Counted before the command is sent; an alert arriving between the command and a later count
    // would be taken for an old one.
    const int alertsBefore = one.count(QStringLiteral("alert"));
    one.command(QStringLiteral("qun-rename %1 三人测试群").arg(qid));
    ASSERT_TRUE(one.waitForNth(QStringLiteral("alert"), alertsBefore, 15000));
    // Exactly one success alert is allowed, so a rename reported twice fails.
    EXPECT_EQ(one.count(QStringLiteral("alert"), [](const QVariantMap& e) { return e.value(QStringLiteral("text")) == QStringLiteral("重命名成功"); }), 1);

    // Stored qun and conversation row must both carry the name. The chat's title is compared only
    // when chatOpen is true; with false it may hold anything.
    const auto named = [](const QString& name, bool chatOpen) {
        return [name, chatOpen](const QVariantMap& e) {
            return e.value(QStringLiteral("stored")) == name && e.value(QStringLiteral("row")) == name &&
                   (!chatOpen || e.value(QStringLiteral("chat")) == name);
        };
    };
    const QString renamed = QStringLiteral("三人测试群");
    // answerOf returns the event's map rather than a verdict, so the same predicate is applied
    // again to the result to turn it into a check.
    EXPECT_TRUE(named(renamed, true)(e2e::answerOf(two, QStringLiteral("qun-names %1").arg(qid), QStringLiteral("qun_names"), named(renamed, true))));
    EXPECT_TRUE(named(renamed, false)(e2e::answerOf(one, QStringLiteral("qun-names %1").arg(qid), QStringLiteral("qun_names"), named(renamed, false))));
    EXPECT_TRUE(two.waitFor(QStringLiteral("group_bubbles"), hasBubble(QStringLiteral("修改群名为“三人测试群”"), uid1), 15000));

    // The qun is now addressed by its new name. A removal notice for 周末 reads 周末群, whereas 三人测试群
    // must appear unchanged, not as 三人测试群群.
    one.command(QStringLiteral("qun-kick 三人测试群 李明"));
    EXPECT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("您已被移出三人测试群")), 15000))
        << "the name's own 群 is not doubled";
}

// Runs the same invite, accept and disband sequence twice, first with money in the wallet and then
// without. A failed ASSERT in the first round ends the whole test, so the second is then not run.
TEST_F(EndToEndQunTest, DisbandingFollowsTheWalletSwitch) {
    for (const bool money : {true, false}) {
        SCOPED_TRACE(money ? "money in the wallet" : "empty wallet");
        // The wallet option is given at server start, hence a restart in each round, followed by
        // new logins.
        ASSERT_TRUE(server.restart(money ? QStringList{QStringLiteral("--qun-wallet-money")} : QStringList{}))
            << server.output().toStdString();
        auto drivers = loggedInTogether({1, 2});
        DriverProcess& one = *drivers[0];
        DriverProcess& two = *drivers[1];
        two.command(QStringLiteral("contacts-notices"));
        // A name of its own each round: the first round's qun is still there in the second.
        const QString name = money ? QStringLiteral("周末") : QStringLiteral("周日");
        const QString qid = createWeekend(one, name);
        ASSERT_FALSE(qid.isEmpty());
        one.command(QStringLiteral("qun-invite %1 李明").arg(name));
        ASSERT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(QStringLiteral("用户王建国邀请您加入%1群").arg(name)), 15000));
        two.command(QStringLiteral("qun-answer agree 用户王建国邀请您加入%1群").arg(name));
        // Membership is confirmed before disbanding, so that the later checks on user 2 show the
        // effect of the disband and not an acceptance still on its way.
        ASSERT_TRUE(one.ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {e2e::uidOf(1), e2e::uidOf(2)})));

        one.command(QStringLiteral("qun-disband ") + name);
        if (money) {
            EXPECT_TRUE(one.waitFor(QStringLiteral("alert"), [](const QVariantMap& e) {
                return e.value(QStringLiteral("text")) == QStringLiteral("群钱包还有余额，不能解散");
            }, 15000));
            // Looked at after the owner's refusal alert has been awaited; the other member must
            // still see both members.
            EXPECT_TRUE(two.ask(QStringLiteral("qun-list"), QStringLiteral("quns"),
                                  qunMembers(qid, {e2e::uidOf(1), e2e::uidOf(2)})));
        } else {
            for (DriverProcess* d : {&one, &two}) {
                EXPECT_TRUE(d->ask(QStringLiteral("qun-list"), QStringLiteral("quns"), qunMembers(qid, {})));
            }
            // The qun is 周日 in this round, so the expected line is 周日群解散.
            EXPECT_TRUE(two.waitFor(QStringLiteral("notices"), qunLines(name + QStringLiteral("群解散")), 15000));
        }
    }
}

}  // namespace
