// The request bases of the session against the test server: the one push-link request that
// answers every request once with what happened, on the session's current link, the failure
// policies of its callers, the one-shot request panel, and the session token of HTTP requests.
#include <gtest/gtest.h>

#include "GetDataTestSupport.h"
#include "TestServer.h"
#include "AlertChecks.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"

using namespace getdatatest;
using testsupport::HttpRequestRecord;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Each test starts with one open connection to the test server, already set as the session's link.
// Time is virtual, so a request runs out of its wait only when a test advances the clock, not by
// waiting for real.
class RequestBaseTest : public SessionTest {
protected:
    testsupport::VirtualClock clock;
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;

    void SetUp() override {
        SessionTest::SetUp();
        link = connectNewLink();
        session.setVelaroInstance(link);
    }
    void TearDown() override {
        // Gives up the fixture's own reference first, so that it does not keep the link alive
        // while the base class tears down.
        link.reset();
        SessionTest::TearDown();
    }
    // Opens a further connection but does not hand it to the session; the caller does that with
    // setVelaroInstance.
    std::shared_ptr<Velaro> connectNewLink() {
        auto velaro = session.newVelaroInstance();
        // Must be read before connecting. Otherwise the new connection could already be counted
        // and the wait below would never see the number grow.
        const int before = server.connectionCount();
        velaro->connectToHost(server.host(), server.wsPort());
        // Waits for both ends, since the client may report an open socket before the server has
        // counted it. This is EXPECT and not ASSERT because the function returns a value, and a
        // fatal gtest assertion needs a void one.
        EXPECT_TRUE(waitUntil([&] {
            return velaro->getSocketStatus() == Velaro::Open && server.connectionCount() > before;
        }));
        return velaro;
    }
};

}  // namespace

TEST_F(RequestBaseTest, RequestPanelShowsOnceAroundTheCallback) {
    // The handler writes into the same log as the panel and the callback, so the order of entries
    // shows what was on screen when the frame arrived. The null test is needed because the panel
    // does not exist until a request first asks for it.
    server.onRoute("api.test.echo", [this](const testsupport::WsFrame& f) {
        // The panel is up by the time the frame reaches the server.
        ui.add(QStringLiteral("server:%1").arg(session.loadingViewForAsk() &&
                                                       session.loadingViewForAsk()->isShowing()
                                                   ? "panel up"
                                                   : "no panel"));
        return std::optional(QVariantMap{{"code", 200}, {"data", f.body.value("n")}});
    });
    QVariantList bodies;
    // The number is both the value sent and the count of answers waited for, so calls must use 1,
    // 2, 3 in turn. The short spin afterwards lets the hiding of the panel, which follows the
    // callback, reach the log.
    auto send = [&](int n) {
        // RequestOptions{true} alone shows nothing. A panel appears only when the session's flag
        // was also set before the call, as the first and second sends show.
        session.request("api.test.echo", {{"n", n}}, RequestOptions{true}, [&](const RequestAnswer& answer) {
            bodies << answer.body;
            ui.add(QStringLiteral("callback"));
        });
        ASSERT_TRUE(waitUntil([&] { return bodies.size() == n; }));
        spin(10);
    };

    send(1);
    EXPECT_EQ(ui.entries(), QStringList({"server:no panel", "callback"}))
        << "without the flag nothing is shown or hidden";

    ui.log.clear();
    session.setShowLoadingViewForNetAsk(true);
    send(2);
    // The three "other" entries come from making the panel. They are absent from the later panel
    // request, which uses the existing one.
    EXPECT_EQ(ui.entries(),
              QStringList({"panel:other:hidden", "panel:other:hidden", "panel:other:shown",
                           "panel:ask:shown", "server:panel up", "callback", "panel:ask:hidden"}))
        << "made once (clear, grey, in the window), shown, then hidden after the callback";
    // Kept to the end of the test, where it is compared with the panel of the later request.
    const GetDataPanelPtr panel = session.loadingViewForAsk();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->clearContentBackground());
    EXPECT_EQ(panel->indicatorStyle(), GetDataPanel::Gray);
    EXPECT_TRUE(panel->title().isEmpty());
    EXPECT_FALSE(session.showLoadingViewForNetAsk()) << "the flag is used up";

    ui.log.clear();
    send(3);
    EXPECT_EQ(ui.entries(), QStringList({"server:no panel", "callback"}));
    EXPECT_EQ(bodies.last().toMap().value("data"), 3);

    // The split form goes through the same panel.
    ui.log.clear();
    session.setShowLoadingViewForNetAsk(true);
    session.request("api.test.echo", {{"n", 4}}, RequestOptions{true}, [&](const QVariantMap& reply) {
        bodies << reply;
        ui.add(QStringLiteral("callback"));
    }, FailurePolicy::silent());
    ASSERT_TRUE(waitUntil([&] { return bodies.size() == 4; }));
    EXPECT_EQ(ui.entries(), QStringList({"panel:ask:shown", "server:panel up", "callback",
                                         "panel:ask:hidden"}));
    EXPECT_EQ(panel, session.loadingViewForAsk()) << "the panel is made only once";
}

// The panel request is the same request: a failure is answered once (no value) and the panel
// comes down.
TEST_F(RequestBaseTest, PanelRequestAnswersAFailureOnceAndTakesThePanelDown) {
    QVariantList answers;
    session.setShowLoadingViewForNetAsk(true);
    session.request("api.test.silent", {}, RequestOptions{true}, [&](const RequestAnswer& answer) { answers << answer.body; });
    // The clock may be advanced only after the frame has arrived, so that the wait being run out
    // is that of a request already sent.
    ASSERT_TRUE(server.waitForFrame("api.test.silent"));
    EXPECT_TRUE(session.loadingViewForAsk()->isShowing());
    // Goes one second past the request's wait, so the result does not hang on the exact limit.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    spin(20);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().isValid());
    EXPECT_FALSE(session.loadingViewForAsk()->isShowing());

    // Without a link the panel never stays up, and the failure is told after the call.
    answers.clear();
    session.setVelaroInstance(nullptr);
    session.setShowLoadingViewForNetAsk(true);
    session.request("api.test.echo", {}, RequestOptions{true}, [&](const RequestAnswer& answer) { answers << answer.body; });
    EXPECT_FALSE(session.loadingViewForAsk()->isShowing());
    // The flag is used up even when there is no link, so it cannot put up a panel for some later
    // request.
    EXPECT_FALSE(session.showLoadingViewForNetAsk());
    EXPECT_TRUE(answers.isEmpty()) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    // Runs past the wait once more to show that a request that failed for want of a link left no
    // timer behind to answer a second time.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    spin(20);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().isValid());
}

// Every request ends in exactly one answer that says what happened; a reply after the wait is
// dropped.
TEST_F(RequestBaseTest, RequestAnswersOnceWithWhatHappened) {
    using Outcome = RequestAnswer::Outcome;
    const QString route = QStringLiteral("api.test.held");  // no handler: the test answers by hand
    struct Case {
        const char* name;
        // What the server does with the frame (nothing: no reply).
        std::function<void(const testsupport::WsFrame&)> serve;
        // Tells apart what the code alone cannot: a malformed reply, a timeout and a request
        // without a link all give code 0.
        Outcome outcome;
        qint64 code;
        QString serverText;
        bool noLink = false;
    };
    // A code that can be read as a number makes a refusal, so the text "500" is a ServerError with
    // code 500. A code that is absent or reads "ok" makes the reply Malformed. The row with a body
    // that is no object sends the whole frame itself, because reply() is given a map as its body.
    const Case cases[] = {
        {"accepted", [&](const testsupport::WsFrame& f) { server.reply(f.id, {{"code", 200}, {"data", QVariantMap{{"n", 1}}}}); },
         Outcome::Success, 200, {}},
        {"refused", [&](const testsupport::WsFrame& f) { server.reply(f.id, {{"code", 556}, {"error_string", "权限不够"}}); },
         Outcome::ServerError, 556, "权限不够"},
        {"refused, code as text", [&](const testsupport::WsFrame& f) { server.reply(f.id, {{"code", "500"}}); },
         Outcome::ServerError, 500, {}},
        {"no code", [&](const testsupport::WsFrame& f) { server.reply(f.id, {{"data", 1}}); }, Outcome::Malformed, 0, {}},
        {"code not a number", [&](const testsupport::WsFrame& f) { server.reply(f.id, {{"code", "ok"}}); },
         Outcome::Malformed, 0, {}},
        {"body not an object", [&](const testsupport::WsFrame& f) { server.sendFrame({{"id", f.id}, {"body", "oops"}}); },
         Outcome::Malformed, 0, {}},
        {"no reply", {}, Outcome::TimedOut, 0, {}},
        {"no link", {}, Outcome::NoLink, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, because the session looks at its link when a request is made.
        session.setVelaroInstance(c.noLink ? nullptr : link);
        QList<RequestAnswer> answers;
        session.request(route, {{"case", c.name}}, RequestOptions{}, [&](const RequestAnswer& a) { answers << a; });
        EXPECT_TRUE(answers.isEmpty()) << "never inside the call";
        std::optional<testsupport::WsFrame> frame;
        // Without a link nothing reaches the server, so there is no frame to wait for and the
        // optional stays empty.
        if (!c.noLink) {
            frame = server.waitForFrame(route);
            ASSERT_TRUE(frame);
            // A row without a serve function gets no reply; moving the clock past the wait is what
            // ends that request.
            if (c.serve) c.serve(*frame);
            else clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        }
        ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
        // Whatever comes next (the wait running out, a late reply) is not a second answer.
        clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        // Only the timed-out row gets this late reply. It carries code 200, so if it were not
        // dropped it would show up as a second, successful answer.
        if (frame && !c.serve) server.reply(frame->id, {{"code", 200}});
        spin(30);
        ASSERT_EQ(answers.size(), 1);
        const RequestAnswer& a = answers.first();
        EXPECT_EQ(a.outcome, c.outcome);
        EXPECT_EQ(a.ok(), c.outcome == Outcome::Success);
        EXPECT_EQ(a.code(), c.code);
        EXPECT_EQ(a.serverText(), c.serverText);
        const RtData result = a.rtData();
        EXPECT_EQ(result.status(), a.ok());
        // Both cases carry the same network text in the RtData, so a caller who needs to know
        // which one happened has to look at the outcome.
        if (c.outcome == Outcome::NoLink || c.outcome == Outcome::TimedOut) {
            EXPECT_EQ(result.msg(), GetData::kNetFailText);
        }
    }
}

// What each failure policy does with a refusal or a request without a link: only what it says,
// and never the success handler.
TEST_F(RequestBaseTest, FailurePolicies) {
    // The route refuses each request, so the success handler must stay unused in all rows, with or
    // without a link.
    server.replyTo("api.test.refused", {{"code", 556}, {"error_string", "权限不够"}});
    QStringList toasts;
    UINotify::setRecorder([&](const UINotifyRecord& r) { toasts << r.text; });
    QStringList told;
    const auto tell = [&told](const RequestAnswer& a) { told << a.reasonName(); };
    struct Case {
        const char* name;
        FailurePolicy policy;
        bool noLink;
        QStringList alerts, toasts, told;
    };
    // Alerts and toasts prefer the server's text and fall back on their own when there is none, as
    // happens without a link. fixedText() turns that preference off, so "设置失败" is shown although
    // the server sent "权限不够". The lists left empty matter too: they prove that a policy does
    // nothing beyond its own action.
    const Case cases[] = {
        {"alert with the server's text", FailurePolicy::alert("提示", "设置失败"), false, {"权限不够"}, {}, {}},
        {"alert with its own text", FailurePolicy::alert("提示", "设置失败").fixedText(), false, {"设置失败"}, {}, {}},
        {"alert without a link", FailurePolicy::alert("提示", "设置失败"), true, {"设置失败"}, {}, {}},
        {"toast with the server's text", FailurePolicy::toast("操作失败"), false, {}, {"权限不够"}, {}},
        {"toast without a link", FailurePolicy::toast("操作失败"), true, {}, {"操作失败"}, {}},
        {"silent", FailurePolicy::silent(), false, {}, {}, {}},
        {"the caller's", FailurePolicy::caller(tell), false, {}, {}, {"refused with code 556"}},
        {"the caller's, no link", FailurePolicy::caller(tell), true, {}, {}, {"no link"}},
        {"alert, then the caller", FailurePolicy::alert("提示", "设置失败").then(tell), false, {"权限不够"}, {},
         {"refused with code 556"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts and recorded texts would otherwise pile up from row to row and break the
        // comparisons below.
        AlertView_Manager::shared().removeAllAlertViews();
        toasts.clear();
        told.clear();
        session.setVelaroInstance(c.noLink ? nullptr : link);
        int successes = 0;
        int failures = 0;
        // The rows are const and then() is called on a moved policy, so each request needs its own
        // copy.
        FailurePolicy policy = c.policy;
        // then() adds a handler to the policy and does not replace one it already has. In the last
        // row both tell and this counter run, each once, after the alert.
        session.request(
            "api.test.refused", {}, RequestOptions{}, [&](const QVariantMap&) { ++successes; },
            std::move(policy).then([&](const RequestAnswer&) { ++failures; }));
        // The added counter is the only sign that works for each policy, since the silent one
        // leaves nothing else to wait for.
        ASSERT_TRUE(waitUntil([&] { return failures > 0; }));
        spin(10);
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(testsupport::shownAlertMessages(), c.alerts);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(told, c.told);
    }
    AlertView_Manager::shared().removeAllAlertViews();
    // The recorder refers to the local list of toasts, so it must be removed before the test
    // returns.
    UINotify::setRecorder({});
}

TEST_F(RequestBaseTest, HttpRequestsCarryTheSessionToken) {
    session.setStrHttpHost(server.host());
    session.setStrHttpPort(QString::number(server.httpPort()));
    server.onHttp("api.test.http", QVariantMap{{"code", 200}, {"data", "ok"}});

    struct Case {
        const char* name;
        QString token;  // null: no session token
        QVariantMap params;
    };
    // The session's token has the last word: it replaces "stale" from the caller, is added when
    // the caller gave none, and when it is null the caller's key is taken out and not sent on.
    const Case cases[] = {
        {"token replaces the caller's", "tok-1", {{"token", "stale"}, {"a", 1}}},
        {"token added", "tok-2", {{"a", 2}}},
        {"no token removes the key", QString(), {{"token", "stale"}, {"a", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.setStrHttpToken(c.token);
        // Set after the answer is stored, so once it reads true the answer can be read here even
        // if the callback ran on another thread.
        std::atomic<bool> done{false};
        QVariant answer;
        session.accessApiHttpBase("api.test.http", c.params, [&](const QVariant& reply) {
            answer = reply;
            done = true;
        });
        const auto sent = server.waitForHttp("api.test.http");
        ASSERT_TRUE(sent);
        ASSERT_TRUE(waitUntil([&] { return done.load(); }));
        const QVariantMap body = sent->params();
        EXPECT_EQ(body.value("a"), c.params.value("a"));
        if (c.token.isNull()) {
            EXPECT_FALSE(body.contains("token"));
        } else {
            EXPECT_EQ(body.value("token"), c.token);
            EXPECT_EQ(sent->header("x-access-token"), c.token.toUtf8());
        }
        // The uid header does not depend on the token; it is expected in the row without one too.
        EXPECT_EQ(sent->header("my_uid"), "1001");
        EXPECT_EQ(answer.toMap().value("data"), "ok");
    }
}

// A request goes on the link the session holds when it is made: a new login's link, not the
// one held before.
TEST_F(RequestBaseTest, RequestGoesOnTheSessionsCurrentLink) {
    // Replies with the number of the connection the frame came in on, which makes the link used
    // visible in the answer.
    server.onRoute("api.test.echo", [](const testsupport::WsFrame& f) {
        return std::optional(QVariantMap{{"code", 200}, {"data", f.connection}});
    });
    // The first link stays open, held by the fixture. A request wrongly sent on it would still be
    // answered, but with 0, as connections are counted from 0.
    const std::shared_ptr<Velaro> relogin = connectNewLink();
    session.setVelaroInstance(relogin);
    QVariant answer;
    session.request("api.test.echo", {{"x", 1}}, RequestOptions{},
                    [&](const RequestAnswer& a) { answer = a.reply().value("data"); });
    ASSERT_TRUE(waitUntil([&] { return answer.isValid(); }));
    EXPECT_EQ(answer, 1) << "sent on the second connection";
}

TEST_F(RequestBaseTest, SessionDefaults) {
    EXPECT_EQ(session.audioOrPictureText(), QStringLiteral(""));
    // Needed besides the comparison above, which a null string would also pass: the default is
    // empty but not null.
    EXPECT_FALSE(session.audioOrPictureText().isNull());
    EXPECT_FALSE(session.audioOrPictureColor().isNull());
    session.setAudioOrPictureText(QStringLiteral("说明"));
    EXPECT_EQ(session.audioOrPictureText(), QStringLiteral("说明"));
    session.setAudioOrPictureText(QString());
    EXPECT_EQ(session.downContactListFlag(), 2);
    EXPECT_EQ(session.loadingView()->title(), QStringLiteral("加载中..."));
    EXPECT_EQ(session.contactListProgressView()->title(), QStringLiteral("用户数据初始化中..."));
    // The two must be separate objects, or the title of one would overwrite that of the other.
    EXPECT_NE(session.loadingView(), session.contactListProgressView());
}
