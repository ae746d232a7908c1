// Two or three app processes against the local server: logins, texts online and offline,
// a receiver that dies before acknowledging, and a server restart under running clients.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::phoneOf;
using e2e::withMsgId;

using EndToEndTest = e2e::EndToEndFixture;

// The receiver is logged in before the send, so this takes the live path. Both sides are then
// checked: the receiver for a repeat, the sender for an echo of its own text.
TEST_F(EndToEndTest, BothLogInAndAnOnlineTextArrivesOnceWithNothingLeftPending) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    const QVariant msgId = send(*a, QStringLiteral("1002"), QStringLiteral("你好"));
    // Everything below looks the push up by this id, so the case stops here without one.
    ASSERT_TRUE(msgId.isValid());
    const auto push = b->waitFor(QStringLiteral("push"), withMsgId(msgId));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->value(QStringLiteral("text")).toString(), QStringLiteral("你好"));
    EXPECT_EQ(push->value(QStringLiteral("from")).toString(), QStringLiteral("1001"));
    EXPECT_FALSE(push->value(QStringLiteral("offline")).toBool());
    EXPECT_EQ(b->pending(), 0);
    // waitFor is satisfied by one matching push, so only this count would show a second copy that
    // has already come in.
    EXPECT_EQ(b->count(QStringLiteral("push"), withMsgId(msgId)), 1);
    EXPECT_EQ(a->count(QStringLiteral("push")), 0);
}

TEST_F(EndToEndTest, TextToAnOfflineUserArrivesOnceAtItsNextLogin) {
    auto a = loggedIn(1);
    const QVariant msgId = send(*a, QStringLiteral("1003"), QStringLiteral("稍后看"));
    ASSERT_TRUE(msgId.isValid());
    // User 3 logs in only after the send has given its id. Started any earlier, it could get the
    // text live and the offline flag below would be false.
    auto c = loggedIn(3);
    const auto push = c->waitFor(QStringLiteral("push"), withMsgId(msgId));
    ASSERT_TRUE(push);
    EXPECT_TRUE(push->value(QStringLiteral("offline")).toBool());
    EXPECT_EQ(c->pending(), 0);
    EXPECT_EQ(c->count(QStringLiteral("push"), withMsgId(msgId)), 1);
}

TEST_F(EndToEndTest, ReceiverThatExitsBeforeAcknowledgingGetsTheTextAgain) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    // This has to go out before the send, or the receiver could acknowledge the text first and
    // nothing would be left to deliver again.
    b->command(QStringLiteral("exit-before-ack"));
    const QVariant msgId = send(*a, QStringLiteral("1002"), QStringLiteral("再发一次"));
    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), withMsgId(msgId)));
    int exitCode = 0;
    ASSERT_TRUE(b->waitForExit(&exitCode));
    // Code 3 tells the exit asked for above from a crash or a normal quit.
    EXPECT_EQ(exitCode, 3);

    ASSERT_TRUE(b->start(server.httpPort()));
    ASSERT_TRUE(b->login(phoneOf(2)));
    const auto again = b->waitFor(QStringLiteral("push"), withMsgId(msgId));
    ASSERT_TRUE(again);
    // Both deliveries carry the same id. The flag marks this one as the delivery made at login,
    // since the first came while the receiver was online.
    EXPECT_TRUE(again->value(QStringLiteral("offline")).toBool());
    EXPECT_EQ(b->pending(), 0);
}

TEST_F(EndToEndTest, AfterAServerRestartBothReconnectWithTheirTokensAndTextsFlow) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    ASSERT_TRUE(stopServerFor({a.get(), b.get()}));
    // Counted before the restart: an app may find the server again by itself before it is asked.
    const int beforeA = a->count(QStringLiteral("connected"));
    const int beforeB = b->count(QStringLiteral("connected"));
    ASSERT_TRUE(server.restart());

    for (auto [d, before] : {std::pair{a.get(), beforeA}, std::pair{b.get(), beforeB}}) {
        d->command(QStringLiteral("foreground"));
        // The index counts from zero, so with one "connected" seen before the restart, before is 1
        // and this waits for the second. A reconnect that has already happened counts too.
        ASSERT_TRUE(d->waitForNth(QStringLiteral("connected"), before, e2e::kStepMs));
    }
    // No new login went out: the tokens held from before the restart were accepted.
    EXPECT_EQ(a->count(QStringLiteral("logged_in")), 1);
    const QVariant msgId = send(*a, QStringLiteral("1002"), QStringLiteral("重启之后"));
    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), withMsgId(msgId)));
}

TEST_F(EndToEndTest, WrongPasswordIsRefusedWithItsText) {
    DriverProcess d(homes.path() + QStringLiteral("/wrong"));
    ASSERT_TRUE(d.start(server.httpPort()));
    // The raw command is sent here, as a refusal is the expected outcome.
    d.command(QStringLiteral("login %1 not-the-password").arg(phoneOf(4)));
    const auto failed = d.waitFor(QStringLiteral("login_failed"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->value(QStringLiteral("text")).toString(), QStringLiteral("密码错误!"));
    EXPECT_EQ(d.count(QStringLiteral("connected")), 0);
}

// A server whose clock the case may move on, for the wrong passwords' window.
class EndToEndPasswordTest : public e2e::EndToEndFixture {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no case goes on without its
        // server.
        ASSERT_TRUE(server.start({QStringLiteral("--test-controls")})) << server.output().toStdString();
    }
};

TEST_F(EndToEndPasswordTest, WrongPasswordsPastTheLimitAreRefusedWithItsTextAndTheOwnerGetsInAfterTheWindow) {
    DriverProcess d(homes.path() + QStringLiteral("/guess"));
    ASSERT_TRUE(d.start(server.httpPort()));
    const auto tryLogin = [&d](const QString& password) {
        // Refusals pile up in the same process. Taking the count first makes the wait below return
        // this attempt's answer and not an earlier one.
        const int before = d.count(QStringLiteral("login_failed"));
        d.command(QStringLiteral("login %1 %2").arg(phoneOf(5), password));
        const auto failed = d.waitForNth(QStringLiteral("login_failed"), before);
        // If no refusal arrives the result is a null string, which matches neither expected text,
        // so the comparison fails.
        return failed ? failed->value(QStringLiteral("text")).toString() : QString();
    };
    QStringList texts;
    // The passwords run from guess0 to guess5: the first five are judged and called wrong, and the
    // sixth meets the limit.
    for (int i = 0; i < 6; ++i) texts << tryLogin(QStringLiteral("guess%1").arg(i));
    const QString wrong = QStringLiteral("密码错误!");
    const QString locked = QStringLiteral("输入密码错误次数过多，请稍候再试!");
    EXPECT_EQ(texts, (QStringList{wrong, wrong, wrong, wrong, wrong, locked}));
    // Within the window even the right password is not judged: a guesser learns nothing.
    EXPECT_EQ(tryLogin(QStringLiteral("123456")), locked);
    // Once the window has passed, the owner gets in.
    ASSERT_FALSE(server.get(QStringLiteral("test/advance-clock/%1").arg(5 * 60 * 1000 + 1000)).isEmpty());
    // Seven refusals are expected by now, six guesses and the right password tried too early. The
    // number must not grow after this login.
    const int before = d.count(QStringLiteral("login_failed"));
    d.command(QStringLiteral("login %1 123456").arg(phoneOf(5)));
    EXPECT_TRUE(d.waitFor(QStringLiteral("connected")));
    EXPECT_EQ(d.count(QStringLiteral("login_failed")), before);
}

// What the app itself keeps: one stored row per text, however often it arrives.
TEST_F(EndToEndTest, TheAppStoresEachTextOnceAcrossRedeliveries) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    ASSERT_TRUE(b->appLoginChain);
    b->command(QStringLiteral("exit-before-ack"));
    const QVariant msgId = send(*a, QStringLiteral("1002"), QStringLiteral("只存一次"));
    int exitCode = 0;
    ASSERT_TRUE(b->waitForExit(&exitCode));
    ASSERT_TRUE(b->start(server.httpPort()));
    ASSERT_TRUE(b->login(phoneOf(2)));
    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), withMsgId(msgId)));
    // The push is reported before the app has stored the text, so an answer with count 0 is passed
    // over. A count of 2 would end the wait as well, and the exact check below would catch it.
    const auto stored = b->ask(QStringLiteral("stored 1001"), QStringLiteral("stored"),
                               [](const QVariantMap& e) { return e.value(QStringLiteral("count")).toInt() > 0; });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("count")).toInt(), 1);
}

}  // namespace
