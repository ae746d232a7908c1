// Server selection, the bootstrap download against the test server (tries, the single
// report, maintenance and the stored keys), the gate route and the system configuration.
#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>

#include "GetDataTestSupport.h"
#include "TestServer.h"
#include "client/GetData/PNServerHelper.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Reachability.h"
#include "foundation/UserDefaults.h"
#include "ui/NavigationController.h"
#include "PhoneWindow.h"

using namespace getdatatest;
using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Points the selector at a bootstrap address for one test.
struct ServerOverride {
    // The variable is set before the type, because setServerType selects the addresses and has to
    // see the override when it does.
    explicit ServerOverride(const QString& address) {
        qputenv(PNServerHelper::kServerEnv, address.toUtf8());
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
    }
    // Unsetting the variable alone would leave the overridden address selected; choosing
    // Production again brings the configured one back.
    ~ServerOverride() {
        qunsetenv(PNServerHelper::kServerEnv);
        PNServerHelper::shared().setServerType(PNServerHelper::Production);
    }
};

// A port on which nothing listens.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port is read while the probe still listens, since serverPort() gives 0 after close().
    // Binding to port 0 lets the system choose a free one.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

TEST(ServerSelectionTest, ConfiguredSetsAndOverride) {
    // An override left in the environment would replace the configured addresses that the cases
    // below expect.
    qunsetenv(PNServerHelper::kServerEnv);
    PNServerHelper& helper = PNServerHelper::shared();
    struct Case {
        quint64 type;
        const char* description;
        const char* host;
        const char* address;
    };
    // Types 0 and 2 share a host and differ only in the path, so the full address is what tells
    // them apart.
    const Case cases[] = {
        {0, "开发版", "127.0.0.1", "http://127.0.0.1/get_bb_config"},
        {1, "测试版", "127.0.0.1:9252", "http://127.0.0.1:9252/get_bb_config"},
        {2, "正式版", "127.0.0.1", "http://127.0.0.1/get_bb_config.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        helper.setServerType(c.type);
        EXPECT_EQ(helper.serverType(), c.type);
        EXPECT_EQ(helper.serverDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(helper.serverHost(), QString::fromLatin1(c.host));
        EXPECT_EQ(helper.serverHostPort(), QString::fromLatin1(c.address));
        EXPECT_EQ(platform::UserDefaults::standard().integerForKey("kUserServerKey"),
                  qint64(c.type));
    }

    // An unknown type changes the type and the stored key, not the addresses.
    helper.setServerType(5);
    EXPECT_EQ(helper.serverType(), 5u);
    EXPECT_EQ(helper.serverDescription(), QStringLiteral("未知"));
    // The loop ended on type 2, so its address is the one that stays.
    EXPECT_EQ(helper.serverHostPort(), QStringLiteral("http://127.0.0.1/get_bb_config.json"));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("kUserServerKey"), 5);

    {
        ServerOverride env(QStringLiteral("http://127.0.0.1:9252/get_bb_config.json"));
        // The override wins over the chosen type: type 0 has its own configured address, yet host
        // and port are now taken from the override.
        helper.setServerType(0);
        EXPECT_EQ(helper.serverHost(), QStringLiteral("127.0.0.1:9252"));
        EXPECT_EQ(helper.serverHostPort(),
                  QStringLiteral("http://127.0.0.1:9252/get_bb_config.json"));
    }
    {
        // The constructor selects Production, so the address fallen back to is that of type 2.
        ServerOverride env(QStringLiteral("ftp://127.0.0.1/x"));
        EXPECT_EQ(helper.serverHostPort(), QStringLiteral("http://127.0.0.1/get_bb_config.json"))
            << "an override that is not an http address is ignored";
    }
}

TEST(ServerSelectionTest, ReachabilityTowardsTheServer) {
    auto& monitor = platform::Reachability::shared();
    const std::pair<platform::Reachability::NetworkStatus, int> cases[] = {
        {platform::Reachability::NotReachable, 0},
        {platform::Reachability::ReachableViaWWAN, 1},
        {platform::Reachability::ReachableViaWiFi, 2},
    };
    for (const auto& [status, want] : cases) {
        monitor.setStatusForTesting(status);
        EXPECT_EQ(PNServerReachability::currentReachabilityStatus(), want);
        EXPECT_EQ(PNServerReachability::isReachable(), want != 0);
        EXPECT_EQ(PNServerReachability::isReachableViaWWAN(), want == 1);
        EXPECT_EQ(PNServerReachability::isReachableViaWiFi(), want == 2);
    }
    // The forced status belongs to a shared monitor and would otherwise carry over into later
    // tests.
    monitor.clearStatusForTesting();
}

// --- Bootstrap download ---

class BootstrapTest : public SessionTest {
protected:
    // Retries and time-outs follow this virtual clock while the server answers over real sockets.
    // The helpers below therefore move the clock and run the event loop in turn.
    testsupport::VirtualClock clock;
    testsupport::TestServer server;
    std::unique_ptr<ServerOverride> env;
    QList<qint64> tryTimes;  // virtual time of each try, from the start
    qint64 startMs = 0;
    int callbacks = 0;
    bool callbackOnMain = false;
    int regBtnPosts = 0;
    const QString route = QStringLiteral("get_bb_config.json");

    void SetUp() override {
        SessionTest::SetUp();
        env = std::make_unique<ServerOverride>(server.bootstrapUrl());
        startMs = clock.nowMs();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, GetData::kChangeRegBtnStatus,
            [this](const platform::Notification&) { ++regBtnPosts; });
    }
    // The observer captures this, so it has to be removed before the fixture is destroyed. The
    // rest is undone in the reverse order of SetUp.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        env.reset();
        SessionTest::TearDown();
    }

    // Answers every try with the handler, recording when each came.
    void answerWith(std::function<HttpReply()> reply) {
        // The time is recorded before reply() runs, so a handler can take tryTimes.size() - 1 as
        // the index of the try it is answering.
        server.onHttp(route, [this, reply](const HttpRequestRecord&) {
            tryTimes << clock.nowMs() - startMs;
            return reply();
        });
    }
    // Puts the session into the state of a login under way, with the panel visible and the flag
    // set, so that a test can tell whether the download ended the login or left it running.
    void start() {
        session.loadingView()->addToWindow();
        session.loadingView()->setHidden(false);
        session.setIsLogin_ing(true);
        session.downloadBBConfigure([this](const QVariant&) {
            ++callbacks;
            callbackOnMain = platform::isMainThread();
        });
    }
    // Moves virtual time on in small steps, letting the network answer in between.
    void runFor(qint64 ms) {
        // Moves in whole steps of 500 ms, so a time that is not a multiple is rounded up. A retry
        // wait of 3000 ms takes six steps, about 180 ms of real time.
        for (qint64 done = 0; done < ms; done += 500) {
            clock.advance(500);
            spin(30);
        }
    }
    // Runs the three tries, holding virtual time at each try until the server has it (and,
    // for answers that come at once, a moment longer for the answer to be read).
    void runThreeTries(bool answersAtOnce) {
        for (int k = 0; k < GetData::kBootstrapTries; ++k) {
            if (k > 0) runFor(GetData::kBootstrapRetryMs);
            // A failed ASSERT leaves only this helper, not the test that called it; the caller
            // still goes on to its own checks.
            ASSERT_TRUE(waitUntil([this, k] { return tryTimes.size() == k + 1; }));
            if (answersAtOnce) spin(150);
        }
        // The third try starts at 6000 and times out at 11000. Running on to 20000 leaves room for
        // a surplus try or a second toast to show itself.
        runFor(14000);
    }
};

TEST_F(BootstrapTest, FastAnswerStoresTheDocumentAndCallsBackOnce) {
    // QVariantMap copies by value, so each nested map is changed on its own and then inserted back
    // into its parent, from the inside out. A change without that insert would never reach the
    // document.
    QVariantMap doc = server.bootstrap();
    QVariantMap data = doc.value("data").toMap();
    QVariantMap sys = data.value("systemConfig").toMap();
    int i = 1;
    // The six switches get 1, 0, 1, 0, 1, 0 in this order, so a value stored under its neighbour's
    // key would be noticed.
    for (const char* key : {"disable_person_reg_status", "disable_sms_fast_reg_status",
                            "disable_sms_validate_reg_status", "disable_reset_password_status",
                            "disable_sms_fast_reset_password_status",
                            "disable_sms_validate_reset_password_status"})
        sys.insert(key, i++ % 2);
    sys.insert("resourceHost", "127.0.0.1");
    sys.insert("resourcePort", "9300");
    sys.remove("indexActivityAPIProt");
    data.insert("systemConfig", sys);
    data.insert("fast_reg_no", "10690000");
    data.insert("reset_pwd_no", "10691111");
    QVariantMap server_ = data.value("server").toMap();
    // These become the host and port used before login. The port is given as text, to be read as
    // the number 9400.
    server_.insert("socket_io", QVariantMap{{"httpgatehost", "127.0.0.1"}, {"httpgateport", "9400"}});
    data.insert("server", server_);
    doc.insert("data", data);
    server.setBootstrap(doc);
    answerWith([doc] { return HttpReply::json(doc); });
    // Starts as true, so the false expected below shows that a good document clears an earlier
    // maintenance state.
    session.setServerIsRepaired(true);

    start();
    ASSERT_TRUE(waitUntil([this] { return callbacks == 1; }));
    EXPECT_TRUE(callbackOnMain);
    EXPECT_EQ(regBtnPosts, 1);
    EXPECT_FALSE(session.serverIsRepaired());
    EXPECT_EQ(session.strBeforeLoginHttpHost(), "127.0.0.1");
    EXPECT_EQ(session.iBeforeLoginHttpPort(), 9400) << "a numeric text port is read as a number";
    EXPECT_EQ(session.changePwdPhoneNum(), "10691111");
    EXPECT_EQ(session.resourceHttpHost(), "127.0.0.1");
    EXPECT_EQ(session.resourceHttpPort(), 9300);
    EXPECT_EQ(session.activityHttpHost(), "127.0.0.1");
    EXPECT_EQ(session.activityHttpPort(), 0) << "a missing activity port reads 0";
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey("FastRegisterNumber"), QString("10690000"));
    // The document calls this switch disable_person_reg_status; it is stored under a shorter key,
    // while the other five keep their names.
    EXPECT_EQ(defaults.integerForKey("disable_reg_status"), 1);
    EXPECT_EQ(defaults.integerForKey("disable_sms_fast_reg_status"), 0);
    EXPECT_EQ(defaults.integerForKey("disable_sms_validate_reg_status"), 1);
    EXPECT_EQ(defaults.integerForKey("disable_reset_password_status"), 0);
    EXPECT_EQ(defaults.integerForKey("disable_sms_fast_reset_password_status"), 1);
    EXPECT_EQ(defaults.integerForKey("disable_sms_validate_reset_password_status"), 0);

    // Passes both 3000 and 6000, the times at which the second and third try would have come.
    runFor(12000);
    EXPECT_EQ(tryTimes, QList<qint64>{0}) << "no further try after a document was read";
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(session.isLogin_ing()) << "a good download leaves the login running";
    EXPECT_TRUE(ui.entries().filter("toast:").isEmpty());
    EXPECT_TRUE(ui.entries().filter("alert:").isEmpty());
}

TEST_F(BootstrapTest, FailedTriesShowOneToast) {
    struct Case {
        const char* name;
        std::function<HttpReply()> reply;
        bool answersAtOnce;
    };
    const Case cases[] = {
        {"no answer within 5 s", [] { return HttpReply::none(); }, false},
        {"body not UTF-8", [] { return HttpReply::raw("\xff\xfe{\x80}", "application/json"); },
         true},
        {"an error page, not a document",
         [] { return HttpReply::raw("<html>502</html>", "text/html", 502); }, true},
        {"a document over the size limit",
         [] {
             // One byte over the limit, so the size alone is enough to have it refused.
             return HttpReply::raw(QByteArray(qsizetype(Velaro::kMaxIncomingMessageBytes) + 1, ' '),
                                   "application/json");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the records are emptied for each. The virtual clock
        // keeps running, which is why startMs is taken anew.
        tryTimes.clear();
        callbacks = 0;
        ui.log.clear();
        startMs = clock.nowMs();
        answerWith(c.reply);
        start();
        runThreeTries(c.answersAtOnce);
        // A retry does not wait for the try before it to end. With a silent server the tries begin
        // at 0, 3000 and 6000 and time out at 5000, 8000 and 11000, so two can be open at once.
        EXPECT_EQ(tryTimes, QList<qint64>({0, 3000, 6000}));
        EXPECT_EQ(ui.only("toast:"), QStringList{"toast:网络连接失败，请稍后重试"});
        EXPECT_TRUE(ui.only("alert:").isEmpty());
        EXPECT_EQ(callbacks, 0);
        EXPECT_FALSE(session.isLogin_ing());
        EXPECT_TRUE(session.loadingView()->isHidden());
        EXPECT_EQ(regBtnPosts, 0);
    }
}

// Whatever order the tries fail, answer or stay silent in, a download ends with exactly one
// outcome once its last outstanding try is over: one callback for a document, or one toast
// with the panel hidden and the login stopped. Each letter is one try: F fails at once, A
// answers with a document, S never answers (its 5 s time-out ends it).
TEST_F(BootstrapTest, EveryOrderOfTriesEndsInOneOutcome) {
    const QVariantMap doc = server.bootstrap();
    // Tries overlap, which is what makes the order matter. In SSF the third try fails at 6000
    // while the second stays open until 8000, so the download is not over with the last try sent.
    // In SA the document comes at 3000, and the first try's time-out at 5000 must add no toast.
    for (const char* pattern :
         {"FFS", "FFF", "SSS", "FSS", "SFS", "SSF", "FFA", "SSA", "SA", "FA", "A"}) {
        SCOPED_TRACE(pattern);
        const QByteArray tries(pattern);
        tryTimes.clear();
        callbacks = 0;
        ui.log.clear();
        startMs = clock.nowMs();
        answerWith([this, tries, doc] {
            // answerWith has already recorded the current try, so the last index of tryTimes is
            // this try's letter.
            switch (tries.at(tryTimes.size() - 1)) {
                case 'A':
                    return HttpReply::json(doc);
                case 'F':
                    return HttpReply::raw("<html>502</html>", "text/html", 502);
                default:
                    return HttpReply::none();
            }
        });
        start();
        // Runs as many tries as the pattern has letters, which may be fewer than the limit: a
        // document ends the download early.
        for (int k = 0; k < tries.size(); ++k) {
            if (k > 0) runFor(GetData::kBootstrapRetryMs);
            ASSERT_TRUE(waitUntil([this, k] { return tryTimes.size() == k + 1; }));
            // Lets an immediate answer be read before virtual time moves on. A silent try has
            // nothing to read.
            if (tries.at(k) != 'S') spin(150);
        }
        runFor(14000);

        const bool answered = tries.contains('A');
        // A surplus try after the document would make this larger than the pattern, for example 3
        // for SA.
        EXPECT_EQ(tryTimes.size(), tries.size()) << "no try after a document was read";
        EXPECT_EQ(callbacks, answered ? 1 : 0);
        EXPECT_EQ(ui.only("toast:"),
                  answered ? QStringList() : QStringList{"toast:网络连接失败，请稍后重试"});
        EXPECT_TRUE(ui.only("alert:").isEmpty());
        if (!answered) {
            EXPECT_FALSE(session.isLogin_ing());
            EXPECT_TRUE(session.loadingView()->isHidden());
        }
    }
}

TEST_F(BootstrapTest, UnreachableServerShowsOneToast) {
    env = std::make_unique<ServerOverride>(
        QStringLiteral("http://127.0.0.1:%1/get_bb_config.json").arg(closedPort()));
    start();
    runFor(20000);
    EXPECT_EQ(ui.only("toast:"), QStringList{"toast:网络连接失败，请稍后重试"});
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(session.isLogin_ing());
}

TEST_F(BootstrapTest, MaintenanceReturnsToTheLoginScreen) {
    struct Case {
        const char* name;
        // A function and not a ready list, so that the screens are created afresh in each round,
        // after the phone window exists.
        std::function<QList<platform::ViewController*>()> stack;
        int wantCount;  // screens left on the stack
    };
    // The stack is cut back to the lowest login screen. In the third case that is the second
    // screen of five, so two remain, although another login screen lies nearer the top. In the
    // second case PhoneLogin_VC counts as a login screen and is already on top, so nothing is
    // removed.
    const Case cases[] = {
        {"home tabs on top",
         [] { return QList<platform::ViewController*>{new Login_VC, new Home_VC, new Home_VC}; }, 1},
        {"login screen on top",
         [] { return QList<platform::ViewController*>{new Home_VC, new PhoneLogin_VC}; }, 2},
        {"login screen above the first one",
         [] { return QList<platform::ViewController*>{new Home_VC, new Login_VC, new Home_VC,
                                                     new Login_VC, new Home_VC}; }, 2},
    };
    QVariantMap doc = server.bootstrap();
    QVariantMap data = doc.value("data").toMap();
    QVariantMap sys = data.value("systemConfig").toMap();
    sys.insert("server_repair_status", "1");
    sys.insert("server_repair_des", "服务器维护中，请稍后再试");
    data.insert("systemConfig", sys);
    // Differs from the value set before each download, so storing any of a maintenance document's
    // numbers would show.
    data.insert("reset_pwd_no", "should not be stored");
    doc.insert("data", data);
    server.setBootstrap(doc);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PhoneWindow phone({.sessionRoot = true});
        auto* nav = phone.nav();
        nav->setViewControllers(c.stack(), false);

        tryTimes.clear();
        ui.log.clear();
        startMs = clock.nowMs();
        session.setChangePwdPhoneNum("kept");
        answerWith([doc] { return HttpReply::json(doc); });
        start();
        ASSERT_TRUE(waitUntil([this] { return !ui.only("alert:").isEmpty(); }));
        // The alert comes with the first answer; going on past the retry times shows that no
        // further try, toast or callback follows.
        runFor(12000);
        EXPECT_EQ(ui.only("alert:"), QStringList{"alert:服务器维护中，请稍后再试"});
        EXPECT_TRUE(ui.only("toast:").isEmpty());
        EXPECT_TRUE(session.serverIsRepaired());
        EXPECT_EQ(tryTimes, QList<qint64>{0}) << "the download ends after its current wait";
        EXPECT_EQ(callbacks, 0);
        EXPECT_EQ(session.changePwdPhoneNum(), "kept");
        EXPECT_FALSE(session.isLogin_ing());
        EXPECT_EQ(nav->count(), c.wantCount);
        EXPECT_TRUE(GetDataNavigation::isKindOfClass(nav->topViewController(), "Login_VC"));
        // The phone window ends with this round, so the hook must not keep a pointer to its
        // navigation controller.
        GetDataHooks::update([](GetDataHooks& h) { h.rootNavController = nullptr; });
    }
}

// --- Gate route ---

class GateTest : public SessionTest {
protected:
    testsupport::TestServer server;
    // These are atomic because the gate calls back away from the main thread, while the test polls
    // them on it. The flag starts as true, so the false expected later proves that the callback
    // set it.
    std::atomic<int> callbacks{0};
    std::atomic<bool> callbackOnMain{true};

    void SetUp() override {
        SessionTest::SetUp();
        // The gate is asked at the host used before login. It is set directly here, so these tests
        // need no bootstrap download.
        session.setStrBeforeLoginHttpHost(server.host());
        session.setIBeforeLoginHttpPort(server.httpPort());
        session.loadingView()->addToWindow();
        session.loadingView()->setHidden(false);
        session.setIsLogin_ing(true);
    }
    void dispatch() {
        session.dispatchIOSServer(QStringLiteral("张三"), [this](const QVariant&) {
            // The flag is stored before the count goes up, so a test that has seen the new count
            // also reads the flag of that call.
            callbackOnMain = platform::isMainThread();
            ++callbacks;
        });
    }
};

TEST_F(GateTest, SuccessGivesTheLoginHost) {
    server.onHttp(GetData::kGateRoute,
                  QVariantMap{{"code", 200},
                              {"data", QVariantMap{{"httphost", "127.0.0.1"}, {"httpport", "9600"}}}});
    dispatch();
    const auto sent = server.waitForHttp(GetData::kGateRoute);
    ASSERT_TRUE(sent);
    const QVariantMap p = sent->params();
    EXPECT_EQ(p.value("username"), "张三");
    EXPECT_EQ(p.value("version"), "");
    EXPECT_TRUE(p.value("unit_type").toString().startsWith("deviceName:"));
    EXPECT_TRUE(p.value("unit_type").toString().contains(", systemVersion:"));
    // The type is checked along with the value: the device type leaves as text and not as a
    // number.
    EXPECT_EQ(p.value("device_type").typeId(), QMetaType::QString);
    EXPECT_EQ(p.value("device_type"), "2");
    ASSERT_TRUE(waitUntil([this] { return callbacks == 1; }));
    EXPECT_FALSE(callbackOnMain) << "the gate calls back on the HTTP reply queue";
    EXPECT_EQ(session.loginServerHost(), "127.0.0.1");
    // The gate sent its port as the text 9600; the session keeps it as a number.
    EXPECT_EQ(session.loginServerPort(), 9600);
    // The gate is only one step of the login, so success leaves the login flag and the panel as
    // they were.
    EXPECT_TRUE(session.isLogin_ing());
    EXPECT_FALSE(session.loadingView()->isHidden());
    EXPECT_TRUE((ui.only("toast:") + ui.only("alert:") + ui.only("rtdata:")).isEmpty());
}

TEST_F(GateTest, FailuresShowToastOrAlert) {
    struct Case {
        const char* name;
        HttpReply reply;
        QStringList shown;
    };
    // Code 406 shows the server's own text as a toast, or nothing at all without one, and is
    // recognised as a number or as text. Other codes go to the rtdata report with the general
    // network text, even when the server sent its own. A reply that is no document reports code 0,
    // not its HTTP status 500.
    const Case cases[] = {
        {"406 with a text", HttpReply::json(QVariantMap{{"code", 406}, {"error_string", "版本过低，请升级"}}),
         {"toast:版本过低，请升级"}},
        {"406 without a text", HttpReply::json(QVariantMap{{"code", "406"}}), {}},
        {"other code", HttpReply::json(QVariantMap{{"code", 500}, {"error_string", "内部错误"}}),
         {"rtdata:500:网络连接失败，请稍后重试"}},
        {"code with its own text", HttpReply::json(QVariantMap{{"code", 556}}),
         {"rtdata:556:网络连接失败，请稍后重试"}},
        {"no reply", HttpReply::raw("oops", "text/plain", 500), {"rtdata:0:网络连接失败，请稍后重试"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        // Each failure takes the login flag and both panels down, so they are put up again for
        // every case; otherwise the checks below would pass from the second round on without
        // proving anything.
        session.setIsLogin_ing(true);
        session.loadingView()->setHidden(false);
        session.setShowLoadingViewForNetAsk(true);
        session._handleShowLoadingView();
        server.onHttp(GetData::kGateRoute, [reply = c.reply](const HttpRequestRecord&) { return reply; });
        dispatch();
        // A failure makes no callback, so the end of the login is the sign to wait for. The short
        // spin after it lets work still queued for the main thread finish.
        ASSERT_TRUE(waitUntil([this] { return !session.isLogin_ing(); }));
        spin(20);
        // The three kinds are joined, so a message of a second kind next to the expected one fails
        // the case too.
        EXPECT_EQ(ui.only("toast:") + ui.only("rtdata:") + ui.only("alert:"), c.shown);
        EXPECT_TRUE(session.loadingView()->isHidden());
        EXPECT_FALSE(session.showLoadingViewForNetAsk()) << "the request panel is taken down";
        EXPECT_FALSE(session.loadingViewForAsk()->isShowing());
        EXPECT_EQ(callbacks, 0);
    }
}

// --- System configuration ---

class SysConfigTest : public SessionTest {
protected:
    testsupport::TestServer server;
    QVariantMap reply;

    void SetUp() override {
        SessionTest::SetUp();
        auto link = session.newVelaroInstance();
        session.setVelaroInstance(link);
        link->connectToHost(server.host(), server.wsPort());
        ASSERT_TRUE(server.waitForClient());
        // waitForClient covers the server's side only; the client's own link must be open as well
        // before a request can be sent. An ASSERT that fails in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(waitUntil([link] { return link->getSocketStatus() == Velaro::Open; }));
        // The handler reads reply when a frame arrives, so fetch can change the answer between
        // requests without registering the route again.
        server.onRoute(GetData::kSysConfigRoute,
                       [this](const testsupport::WsFrame&) { return std::optional(reply); });
    }
    // Sends the request, waits for the frame and for the answer to be handled.
    QVariantMap fetch(const QVariantMap& answer) {
        reply = answer;
        session.getSysConfig();
        const auto frame = server.waitForFrame(GetData::kSysConfigRoute);
        EXPECT_TRUE(frame);
        // Switches that stay unchanged give no signal to wait for, so a fixed time is allowed for
        // the answer to be handled.
        spin(50);
        return frame ? frame->body : QVariantMap();
    }
    static QVariantMap ok(const QVariantMap& ios, const QVariant& syncTag = QVariant()) {
        QVariantMap r{{"code", 200}, {"data", QVariantMap{{"ios", ios}}}};
        // The tag is left out entirely when none is given, which lets a test tell a missing tag
        // from an empty one.
        if (syncTag.isValid()) r.insert("sync_tag", syncTag);
        return r;
    }
};

TEST_F(SysConfigTest, StoresTheSwitchesAndTheSyncTag) {
    auto& defaults = platform::UserDefaults::standard();
    // The switches arrive as numbers, booleans and text, as in true and "1" for the two map
    // switches, and both of those read as true.
    const QVariantMap first = fetch(ok(
        {{"send_file_max_size", 20},
         {"is_disable_recall_phone", 1},
         {"is_disable_zvoc", 0},
         {"is_disable_map_nearby_friend", true},
         {"is_disable_map_attention", "1"},
         {"is_disable_hobbies", 0},
         {"is_disable_tutor", 1},
         {"is_disable_volunteer", 1},
         {"video_live_autorefresh_timeinterval", 30},
         {"zvoc_sys_org_id", 8801},
         {"vote_close_default_timespace", 86400}},
        "tag-1"));
    EXPECT_EQ(first.value("my_uid"), "1001");
    EXPECT_EQ(first.value("sync_tag"), "") << "no stored tag yet";
    EXPECT_EQ(defaults.integerForKey("send_file_max_size"), 20);
    EXPECT_EQ(defaults.integerForKey("user_recall_disable_tag"), 1);
    EXPECT_EQ(defaults.integerForKey("zelta_voice_disable_tag"), 0);
    EXPECT_TRUE(defaults.boolForKey("map_nearby_friend_disable_tag"));
    EXPECT_TRUE(defaults.boolForKey("map_attention_disable_tag"));
    EXPECT_EQ(defaults.integerForKey("hobbies_disable_tag"), 0);
    EXPECT_EQ(defaults.integerForKey("tutor_disable_tag"), 1);
    EXPECT_EQ(defaults.integerForKey("volunteer_disable_tag"), 1);
    EXPECT_EQ(defaults.integerForKey("video_auto_refresh_timeinterval"), 30);
    EXPECT_EQ(defaults.stringForKey("zelta_voice_sys_org_id"), QString("8801"));
    EXPECT_EQ(defaults.stringForKey("vote_close_default_timespace"), QString("86400"));
    // The key ends with the user id that the request sent as my_uid, so each user has a tag of
    // their own.
    EXPECT_EQ(defaults.stringForKey("sys_config_sync_tag1001"), QString("tag-1"));

    // The next request sends the stored tag; keys absent from the answer keep their values,
    // except the file size, which goes with its key.
    const QVariantMap second = fetch(ok({{"is_disable_hobbies", 1}}));
    EXPECT_EQ(second.value("sync_tag"), "tag-1");
    EXPECT_FALSE(defaults.contains("send_file_max_size"));
    EXPECT_EQ(defaults.integerForKey("tutor_disable_tag"), 1);
    EXPECT_EQ(defaults.integerForKey("hobbies_disable_tag"), 1);
    EXPECT_EQ(defaults.stringForKey("zelta_voice_sys_org_id"), QString("8801"));
    // The second answer carried no tag, and that must not erase the stored one.
    EXPECT_EQ(defaults.stringForKey("sys_config_sync_tag1001"), QString("tag-1"));
}

TEST_F(SysConfigTest, RefreshIntervalDefaultsTo15) {
    auto& defaults = platform::UserDefaults::standard();
    // Zero, the text 0 and a missing key all give 15, while other values are taken as they are,
    // the text 45 included.
    const std::pair<QVariant, qint64> cases[] = {
        {0, 15}, {QVariant(), 15}, {30, 30}, {"45", 45}, {"0", 15}};
    for (const auto& [interval, want] : cases) {
        SCOPED_TRACE(interval.toString().toStdString());
        // The size keeps the map from being empty in the case that leaves the interval out.
        QVariantMap ios{{"send_file_max_size", 5}};
        if (interval.isValid()) ios.insert("video_live_autorefresh_timeinterval", interval);
        fetch(ok(ios));
        EXPECT_EQ(defaults.integerForKey("video_auto_refresh_timeinterval"), want);
    }
}

TEST_F(SysConfigTest, OtherAnswersChangeNothing) {
    auto& defaults = platform::UserDefaults::standard();
    fetch(ok({{"send_file_max_size", 7}, {"is_disable_tutor", 1}}, "tag-1"));
    // The whole store is compared and not single keys, so an unexpected new key would fail the
    // test too.
    const QVariantMap before = defaults.dictionaryRepresentation();
    // An answer counts only with code 200 and data together. The first has another code, the
    // second lacks data, so even its new tag is not stored, and the third has no code.
    for (const QVariantMap& answer :
         {QVariantMap{{"code", 500}, {"data", QVariantMap{{"ios", QVariantMap{{"is_disable_tutor", 0}}}}}},
          QVariantMap{{"code", 200}, {"sync_tag", "tag-2"}},
          QVariantMap{{"data", QVariantMap{{"ios", QVariantMap{{"is_disable_tutor", 0}}}}}}}) {
        fetch(answer);
        EXPECT_EQ(defaults.dictionaryRepresentation(), before);
    }
}

// --- A received body on its own ---

class BootstrapBodyTest : public SessionTest {};

TEST_F(BootstrapBodyTest, MaintenanceOnlyForAOneAndWhatIsNoDocumentKeepsTheSettings) {
    // The status is put in without quotes, so each case supplies raw JSON: 1 is a number there and
    // "1" with its quotes is text.
    const auto document = [](const QString& status) {
        return QStringLiteral(R"({"data":{"systemConfig":{"server_repair_status":%1,"server_repair_des":"维护中"},)"
                              R"("reset_pwd_no":"95000"}})")
            .arg(status)
            .toUtf8();
    };
    using Body = GetData::BootstrapBody;
    // Only a value equal to one means maintenance, whether written as 1, 1.0 or the text "1".
    // Cutting 1.5 to a whole number or reading just the leading digit of "1x" would also give 1,
    // and true could convert to it; those cases show that none of this happens.
    const struct {
        const char* status;
        Body want;
    } statuses[] = {
        {"1", Body::Maintenance},   {"\"1\"", Body::Maintenance}, {"1.0", Body::Maintenance},
        {"0", Body::Stored},        {"2", Body::Stored},          {"1.5", Body::Stored},
        {"\"1x\"", Body::Stored},   {"true", Body::Stored},       {"null", Body::Stored},
        {"[1]", Body::Stored},
    };
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.status);
        // Both values are set back in each round, since the case before may have stored 95000 or
        // switched maintenance on.
        session.setChangePwdPhoneNum("kept");
        session.setServerIsRepaired(false);
        QString text;
        EXPECT_EQ(session.takeBootstrapBody(document(QString::fromUtf8(c.status)), &text), c.want);
        const bool maintenance = c.want == Body::Maintenance;
        EXPECT_EQ(session.serverIsRepaired(), maintenance);
        EXPECT_EQ(text, maintenance ? "维护中" : "");
        // Maintenance stores nothing of the document.
        EXPECT_EQ(session.changePwdPhoneNum(), maintenance ? "kept" : "95000");
    }

    // A document needs a data object with something in it: an empty object, a list or a text under
    // data is refused. The last body would be complete but for one byte that is not UTF-8, and
    // that refuses all of it.
    const QByteArray notDocuments[] = {"", "<html>502</html>", "[1,2]", R"({"code":200})", R"({"data":[]})",
                                       R"({"data":{}})", R"({"data":"x"})", "{\"data\":{\"reset_pwd_no\":\"\xff\"}}"};
    for (const QByteArray& body : notDocuments) {
        SCOPED_TRACE(body.toStdString());
        // A good document goes first in every round, so the number checked afterwards is known to
        // have been stored and then left alone by the refused body.
        ASSERT_EQ(session.takeBootstrapBody(document("0")), Body::Stored);
        EXPECT_EQ(session.takeBootstrapBody(body), Body::NotADocument);
        EXPECT_EQ(session.changePwdPhoneNum(), "95000");
        EXPECT_FALSE(session.serverIsRepaired());
    }
}
