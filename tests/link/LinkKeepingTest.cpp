// Link keeping against the test server on the virtual clock: when a check runs, the token
// margin, the ping and its 3 s pong wait, the backing-off checks while the link is down by
// accident,
// and the reconnection that resumes the session and reloads the open chat.
#include "LinkServerTest.h"
#include "stores/ChatTables.h"

using linktest::ok;
using linktest::textContent;
using testsupport::waitUntil;

namespace {

class LinkKeepingTest : public linktest::LinkServerTest {
protected:
    // Lets the pong of a ping arrive a little later on the virtual clock than the ping.
    bool answerPing() {
        clock.advance(10);
        return waitUntil([this] { return link->lastPongTime() > link->lastPingTime(); });
    }
};

TEST_F(LinkKeepingTest, WhenACheckRuns) {
    enum Top { Home, Login, LoginSubclass, Register };
    struct Case {
        const char* name;
        Top top;
        bool loggingIn, verifying, grabbed, repaired;
        bool runs;
        bool backToLogin;
    };
    const QList<Case> cases{
        {"home", Home, false, false, false, false, true, false},
        {"login screen", Login, false, false, false, false, false, false},
        {"login screen, maintenance", Login, false, false, false, true, true, false},
        {"registration screen", Register, false, false, false, false, false, false},
        {"registration screen, maintenance", Register, false, false, false, true, true, false},
        {"login running", Home, true, false, false, false, false, false},
        {"login running, maintenance", Home, true, false, false, true, true, false},
        {"verifying", Home, false, true, false, false, false, false},
        {"verifying, maintenance", Home, false, true, false, true, true, false},
        {"taken over by another device", Home, false, false, true, false, false, true},
        {"taken over, maintenance", Home, false, false, true, true, true, false},
        // A subclass of the login screen is not the login screen for the decision, but it is
        // one for the way back.
        {"taken over on a login subclass", LoginSubclass, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nav = std::make_unique<platform::NavigationController>(new linktest::Login_VC);
        switch (c.top) {
        case Home: nav->pushViewController(new linktest::Home_VC, false); break;
        case Login: break;
        case LoginSubclass: nav->pushViewController(new linktest::PhoneLogin_VC, false); break;
        case Register: nav->pushViewController(new linktest::Register_TVC, false); break;
        }
        session.setIsLogin_ing(c.loggingIn);
        session.setIsVerifying(c.verifying);
        session.setServerIsRepaired(c.repaired);
        platform::UserDefaults::standard().setBool(c.grabbed, "grabLoginByOther");
        clock.advance(10);
        const double pingBefore = link->lastPingTime();

        session.ensureSocketStatus();
        const bool ran = link->lastPingTime() > pingBefore;
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(linktest::isTopLogin(*nav), c.backToLogin || c.top == Login);
        if (ran) {
            ASSERT_TRUE(answerPing());
            clock.advance(GetData::kPongWaitMs);
            EXPECT_FALSE(session.isVerifying());
        }
        EXPECT_EQ(server.connectionCount(), 1);  // nothing reconnected
    }
}

TEST_F(LinkKeepingTest, TokenWithLessThanADayLeftLogsInAgain) {
    struct Case {
        double secondsLeft;
        bool relogin;
    };
    // The loading panel an earlier login put in the window.
    session.loadingView()->addToWindow();
    session.loadingView()->setHidden(true);
    for (const Case& c : {Case{86401, false}, Case{86399, true}}) {
        SCOPED_TRACE(c.secondsLeft);
        session.setLogin_username(QString());
        session.setAccessTokenLiveTime(platform::nowSeconds() + c.secondsLeft);
        clock.advance(10);
        const double pingBefore = link->lastPingTime();
        session.ensureSocketStatus();
        EXPECT_EQ(session.login_username() == kUser, c.relogin);
        EXPECT_EQ(link->lastPingTime() > pingBefore, !c.relogin);
        EXPECT_FALSE(session.loadingView()->isShowing()) << "a login away from the login screen covers nothing";
        if (!c.relogin) {
            ASSERT_TRUE(answerPing());
            clock.advance(GetData::kPongWaitMs);
        }
        EXPECT_FALSE(session.isVerifying());
        session.setIsLogin_ing(false);
    }
}

TEST_F(LinkKeepingTest, NoPongWithinThreeSecondsReconnectsAndResumes) {
    openChatScreen();
    session.ensureSocketStatus();
    EXPECT_TRUE(session.isVerifying());
    // A second request while the check waits does not start another.
    session.ensureSocketStatus();
    // The pong is not taken in before the wait ends.
    clock.advance(GetData::kPongWaitMs);
    ASSERT_TRUE(waitUntil([this] { return server.connectionCount() == 2; }));
    ASSERT_TRUE(server.waitForFrame(kConnect));
    ASSERT_TRUE(server.waitForFrame(kUserDetail));
    ASSERT_TRUE(waitUntil([this] { return reloads == 1; }));
    // Then the chain from the contacts: online users last.
    ASSERT_TRUE(server.waitForFrame(GetData::kOnlineRoute));
    EXPECT_FALSE(session.isVerifying());
    EXPECT_EQ(server.connectionCount(), 2);
}

// As at a launch with a remembered login: a link client not yet connected, the home tabs asking
// the server for something while the link check reopens it. The request starts no second
// connection (which cut the first off and sent the app through a full login besides): one
// connection, one connect, no login, the chain through to the online users, and the session no
// longer logging in at its end.
TEST_F(LinkKeepingTest, ARequestWhileTheLinkReopensStartsNoSecondConnectionNorALogin) {
    session.setVelaroInstance(session.newVelaroInstance());
    server.clearFrames();
    const int connections = server.connectionCount();
    const qsizetype httpBefore = server.httpRequests().size();

    session.ensureSocketStatus();
    ASSERT_TRUE(session.isLogin_ing()) << "the reconnection runs as a login";
    session.velaroInstance()->requestWithRoute(kUserInfo, {{"uid", "2002"}}, [](const QVariant&) {});

    ASSERT_TRUE(server.waitForFrame(GetData::kOnlineRoute));
    testsupport::spin(50);
    EXPECT_EQ(server.connectionCount(), connections + 1);
    EXPECT_EQ(server.frames(kConnect).size(), 1);
    EXPECT_EQ(server.httpRequests().size(), httpBefore) << "no login over HTTP";
    EXPECT_FALSE(session.isLogin_ing());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(',').toStdString();
}

TEST_F(LinkKeepingTest, AccidentalDropsKeepOneTimerAndTheAppsOwnCloseNone) {
    server.drop();
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() != nullptr; }));
    const auto timer = session.reloadTimer();
    EXPECT_EQ(timer->interval(), GetData::kReconnectFirstDelayMs);
    // A second drop report while down adds no timer.
    session.VelaroDidDisconnect(link.get(), std::nullopt);
    EXPECT_EQ(session.reloadTimer(), timer);
    EXPECT_FALSE(session.isLogin_ing());

    // The timer's check reconnects within a second; the connect report stops the checks.
    clock.advance(GetData::kReconnectFirstDelayMs);
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() == nullptr; }));
    EXPECT_FALSE(timer->isValid());
    ASSERT_TRUE(server.waitForFrame(kConnect));

    // The app's own close: no timer follows.
    bool closed = false;
    session.disconnectVelaro([&](const QVariant&) { closed = true; });
    EXPECT_TRUE(closed);
    ASSERT_TRUE(server.waitForNoClient());
    testsupport::spin(50);
    EXPECT_EQ(session.reloadTimer(), nullptr);
}

TEST_F(LinkKeepingTest, WhileTheServerStaysAwayTheChecksBackOffToAFewSeconds) {
    server.stopListening();
    server.drop();
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() != nullptr; }));
    QList<qint64> delays;
    for (int i = 0; i < 8; ++i) {
        const auto due = session.reloadTimer();
        ASSERT_TRUE(due);
        delays << due->interval();
        clock.advance(due->interval());
        ASSERT_TRUE(waitUntil([&] { return session.reloadTimer() != due; }));
        session.setIsLogin_ing(false);  // the failed login the check fell back on is over
    }
    EXPECT_EQ(delays, (QList<qint64>{1000, 2000, 3000, 3000, 3000, 3000, 3000, 3000}));
    // Back: the next check finds it, and the next drop starts again at a second.
    ASSERT_TRUE(server.resumeListening());
    clock.advance(GetData::kReloadIntervalMs);
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() == nullptr; }));
    ASSERT_TRUE(server.waitForFrame(kConnect));
    server.drop();
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() != nullptr; }));
    EXPECT_EQ(session.reloadTimer()->interval(), GetData::kReconnectFirstDelayMs);
}

TEST_F(LinkKeepingTest, ServerAwayAndBackTheTimerReconnectsAndReloadsTheOpenChat) {
    openChatScreen();
    server.stopListening();
    server.drop();
    ASSERT_TRUE(waitUntil([this] { return session.reloadTimer() != nullptr; }));
    ASSERT_TRUE(server.resumeListening());
    // The connect route is held: a push sent while it is under way is taken in after it.
    std::optional<testsupport::WsFrame> connect;
    server.onRoute(kConnect, [&](const testsupport::WsFrame& f) {
        connect = f;
        return std::nullopt;
    });
    clock.advance(GetData::kReloadIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return connect.has_value(); }));
    server.push("notify_text_msg", textContent("during", "2002"), {{"ack_id", "a-during"}});
    server.reply(connect->id, ok());
    ASSERT_TRUE(waitUntil([this] { return reloads == 1; }));
    ASSERT_TRUE(waitForAcks(1));
    EXPECT_TRUE(UserChat::getUserMessageByMessageId("during"));
    EXPECT_EQ(session.reloadTimer(), nullptr);
}

TEST_F(LinkKeepingTest, TimeOutsHidePanelsAndNameConnectAndLogout) {
    struct Case {
        QString route;
        QStringList shown;
    };
    for (const Case& c : {Case{kConnect, {"alert:登录超时!"}},
                          Case{"api.userHandler.logout_by_ios", {"alert:登出超时!"}},
                          Case{"api.other", {}}}) {
        SCOPED_TRACE(c.route.toStdString());
        shown.clear();
        session.loadingView()->setHidden(false);
        session.VelaroWithTimeout(link.get(), c.route);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(session.loadingView()->isHidden());
    }
}

}  // namespace
