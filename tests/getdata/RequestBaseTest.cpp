// The request bases of the session against the test server: the one-shot request panel of
// push-link requests, the session token of HTTP requests, and the request object of feature
// managers that follows the session's current link.
#include <gtest/gtest.h>

#include "GetDataTestSupport.h"
#include "TestServer.h"
#include "client/GetData/NetDataAccess.h"

using namespace getdatatest;
using testsupport::HttpRequestRecord;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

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
        NetDataAccess::releaseInstance();
        link.reset();
        SessionTest::TearDown();
    }
    std::shared_ptr<Velaro> connectNewLink() {
        auto velaro = session.newVelaroInstance();
        const int before = server.connectionCount();
        velaro->connectToHost(server.host(), server.wsPort());
        EXPECT_TRUE(waitUntil([&] {
            return velaro->getSocketStatus() == Velaro::Open && server.connectionCount() > before;
        }));
        return velaro;
    }
};

}  // namespace

TEST_F(RequestBaseTest, RequestPanelShowsOnceAroundTheCallback) {
    server.onRoute("api.test.echo", [this](const testsupport::WsFrame& f) {
        // The panel is up by the time the frame reaches the server.
        ui.add(QStringLiteral("server:%1").arg(session.loadingViewForAsk() &&
                                                       session.loadingViewForAsk()->isShowing()
                                                   ? "panel up"
                                                   : "no panel"));
        return std::optional(QVariantMap{{"code", 200}, {"data", f.body.value("n")}});
    });
    QVariantList bodies;
    auto send = [&](int n) {
        session.accessApiNetBase("api.test.echo", {{"n", n}}, [&](const QVariant& body) {
            bodies << body;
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
    EXPECT_EQ(ui.entries(),
              QStringList({"panel:other:hidden", "panel:other:hidden", "panel:other:shown",
                           "panel:ask:shown", "server:panel up", "callback", "panel:ask:hidden"}))
        << "made once (clear, grey, in the window), shown, then hidden after the callback";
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

    // requestWithRoute is the same base.
    ui.log.clear();
    session.setShowLoadingViewForNetAsk(true);
    session.requestWithRoute("api.test.echo", {{"n", 4}}, [&](const QVariant& body) {
        bodies << body;
        ui.add(QStringLiteral("callback"));
    });
    ASSERT_TRUE(waitUntil([&] { return bodies.size() == 4; }));
    EXPECT_EQ(ui.entries(), QStringList({"panel:ask:shown", "server:panel up", "callback",
                                         "panel:ask:hidden"}));
    EXPECT_EQ(panel, session.loadingViewForAsk()) << "the panel is made only once";
}

TEST_F(RequestBaseTest, TimedOutRequestNeverCallsBack) {
    int calls = 0;
    session.setShowLoadingViewForNetAsk(true);
    session.accessApiNetBase("api.test.silent", {}, [&](const QVariant&) { ++calls; });
    ASSERT_TRUE(server.waitForFrame("api.test.silent"));
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    spin(20);
    EXPECT_EQ(calls, 0);
}

TEST_F(RequestBaseTest, NoLinkTakesThePanelDownAgain) {
    session.setVelaroInstance(nullptr);
    session.setShowLoadingViewForNetAsk(true);
    int calls = 0;
    session.accessApiNetBase("api.test.echo", {}, [&](const QVariant&) { ++calls; });
    EXPECT_FALSE(session.loadingViewForAsk()->isShowing());
    EXPECT_FALSE(session.showLoadingViewForNetAsk());
    EXPECT_EQ(calls, 0);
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
    const Case cases[] = {
        {"token replaces the caller's", "tok-1", {{"token", "stale"}, {"a", 1}}},
        {"token added", "tok-2", {{"a", 2}}},
        {"no token removes the key", QString(), {{"token", "stale"}, {"a", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.setStrHttpToken(c.token);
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
        EXPECT_EQ(sent->header("my_uid"), "1001");
        EXPECT_EQ(answer.toMap().value("data"), "ok");
    }
}

TEST_F(RequestBaseTest, NetDataAccessFollowsTheCurrentLink) {
    server.onRoute("api.test.echo", [](const testsupport::WsFrame& f) {
        return std::optional(QVariantMap{{"code", 200}, {"data", f.connection}});
    });
    const std::shared_ptr<NetDataAccess> access = NetDataAccess::shareInstance();
    EXPECT_EQ(access->velaroInstance(), link) << "takes the session's link when made";
    EXPECT_EQ(NetDataAccess::shareInstance(), access);

    // A new login replaces the session's link; the request object follows it.
    const std::shared_ptr<Velaro> relogin = connectNewLink();
    session.setVelaroInstance(relogin);
    QVariant answer;
    access->onRoute("api.test.echo", {{"x", 1}}, [&](const QVariant& body) { answer = body; });
    ASSERT_TRUE(waitUntil([&] { return answer.isValid(); }));
    EXPECT_EQ(answer.toMap().value("data"), 1) << "sent on the second connection";
    EXPECT_EQ(access->velaroInstance(), link) << "its own field is left as it was";

    QVariant bare;
    access->onRoute("api.test.echo", [&](const QVariant& body) { bare = body; });
    const auto frame = server.waitForFrame("api.test.echo");
    ASSERT_TRUE(frame);
    ASSERT_TRUE(waitUntil([&] { return bare.isValid(); }));

    NetDataAccess::releaseInstance();
    const std::shared_ptr<NetDataAccess> fresh = NetDataAccess::shareInstance();
    EXPECT_NE(fresh, access);
    EXPECT_EQ(fresh->velaroInstance(), relogin);
}

// The request object's calls end in exactly one answer: the reply; nothing when the link's
// time-out passes without one; nothing at once when there is no link.
TEST_F(RequestBaseTest, NetDataAccessAnswersEveryRequestOnce) {
    const std::shared_ptr<NetDataAccess> access = NetDataAccess::shareInstance();
    int calls = 0;
    QVariant answer = QStringLiteral("unset");
    access->onRoute("api.test.silent", {}, [&](const QVariant& body) {
        ++calls;
        answer = body;
    });
    ASSERT_TRUE(server.waitForFrame("api.test.silent"));
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    spin(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(answer.isValid());

    session.setVelaroInstance(nullptr);
    calls = 0;
    access->onRoute("api.test.echo", {}, [&](const QVariant& body) {
        ++calls;
        answer = body;
    });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
    spin(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(answer.isValid());
}

TEST_F(RequestBaseTest, SessionDefaults) {
    EXPECT_EQ(session.audioOrPictureText(), QStringLiteral(""));
    EXPECT_FALSE(session.audioOrPictureText().isNull());
    EXPECT_FALSE(session.audioOrPictureColor().isNull());
    session.setAudioOrPictureText(QStringLiteral("说明"));
    EXPECT_EQ(session.audioOrPictureText(), QStringLiteral("说明"));
    session.setAudioOrPictureText(QString());
    EXPECT_EQ(session.downContactListFlag(), 2);
    EXPECT_EQ(session.loadingView()->title(), QStringLiteral("加载中..."));
    EXPECT_EQ(session.contactListProgressView()->title(), QStringLiteral("用户数据初始化中..."));
    EXPECT_NE(session.loadingView(), session.contactListProgressView());
}
