// The HTTP calls against the test server: content types and compression at the threshold,
// session headers, callback threads, failures and time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <QtNetwork/QTcpServer>

#include "NetTestSupport.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "foundation/Dispatch.h"
#include "foundation/Json.h"

using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

// What a callback saw, and on which thread.
struct Result {
    // Written on whichever thread the callback runs and read by the test thread, hence the
    // atomics; value has the mutex instead.
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    std::mutex mutex;
    QVariant value;
    // The returned callback keeps a pointer to this object, so a Result has to live until its call
    // has been answered.
    VelaroCallback callback() {
        return [this](const QVariant& v) {
            {
                std::lock_guard lock(mutex);
                value = v;
            }
            onMain = platform::isMainThread();
            // Counted last on purpose: wait() looks at calls alone, so once it returns true, value
            // and onMain are already set. Counting first would let a test read an empty value.
            ++calls;
        };
    }
    QVariant get() {
        std::lock_guard lock(mutex);
        return value;
    }
    bool wait() {
        return waitUntil([this] { return calls.load() > 0; });
    }
};

// Params whose pretty-printed JSON text is exactly length UTF-16 units, padded with fill.
QVariantMap paramsOfPrettyLength(qsizetype length, QChar fill = u'a') {
    auto textLength = [](const QVariantMap& p) {
        return QString::fromUtf8(platform::Json::serialize(p, platform::Json::Format::Pretty))
            .size();
    };
    const QVariantMap empty{{QStringLiteral("pad"), QString()}};
    return {{QStringLiteral("pad"), QString(length - textLength(empty), fill)}};
}

// Lets the system pick a free port and gives it up again, so that a connect to it is refused
// instead of running into a time-out.
int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), since a server that no longer listens reports port 0.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// The calls under test are static, so the fixture holds only their surroundings. The virtual clock
// is built before the server and outlives it.
class VelaroHttpTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    testsupport::TestServer server;
    const QVariantMap ok{{QStringLiteral("code"), 200}, {QStringLiteral("data"), "fine"}};
};

// Sends one body on each side of the limit and one that only a byte count would put over it: 240
// units, mostly a character of three UTF-8 bytes, come to well over 250 bytes and must still go
// plain.
TEST_F(VelaroHttpTest, BodyIsCompressedFrom250CharactersWithMatchingContentType) {
    server.onHttp(QStringLiteral("login_safe"), ok);
    struct Case {
        QVariantMap params;
        bool gzipped;
        const char* why;
    };
    const Case cases[] = {
        {paramsOfPrettyLength(249), false, "249 characters go plain"},
        {paramsOfPrettyLength(250), true, "250 characters go gzipped"},
        {paramsOfPrettyLength(240, QChar(0x4E2D)), false, "characters count, not UTF-8 bytes"},
    };
    for (const Case& c : cases) {
        Result result;
        Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("login_safe"),
                                c.params, result.callback());
        const auto req = server.waitForHttp(QStringLiteral("login_safe"));
        ASSERT_TRUE(req) << c.why;
        ASSERT_TRUE(result.wait()) << c.why;
        EXPECT_EQ(req->method, "POST");
        EXPECT_EQ(req->gzipped, c.gzipped) << c.why;
        EXPECT_EQ(req->contentType(),
                  c.gzipped ? "application/pn-gzip-json" : "application/pn-json")
            << c.why;
        if (c.gzipped) {
            EXPECT_EQ(quint8(req->rawBody[0]), 0x1f) << "gzip wrapper";
        }
        EXPECT_EQ(req->params(), c.params) << c.why;
        EXPECT_TRUE(req->body.contains("\n    \"pad\"")) << "pretty-printed, one member a line";
        EXPECT_EQ(result.get().toMap(), ok);
        EXPECT_FALSE(result.onMain) << "the main form answers on a pool thread";
    }
}

// The same call is made before and after a session exists: the first must carry neither header,
// not even an empty one, and the second shows that the values are looked up when the call is made.
TEST_F(VelaroHttpTest, SessionHeadersOnlyWhenSet) {
    server.onHttp(QStringLiteral("r"), ok);
    auto send = [&] {
        Result result;
        Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("r"), {},
                                result.callback());
        EXPECT_TRUE(result.wait());
        EXPECT_EQ(result.get().toMap(), ok);
        return server.waitForHttp(QStringLiteral("r")).value();
    };
    const auto beforeLogin = send();
    EXPECT_FALSE(beforeLogin.hasHeader("x-access-token"));
    EXPECT_FALSE(beforeLogin.hasHeader("my_uid"));

    rec.setSession(QStringLiteral("1001"), QStringLiteral("tok-abc"));
    const auto afterLogin = send();
    EXPECT_EQ(afterLogin.header("x-access-token"), "tok-abc");
    EXPECT_EQ(afterLogin.header("my_uid"), "1001");
}

// What decides is whether the body is JSON, not the status: an error map with status 500 arrives
// whole, while HTML with status 200 arrives as an invalid QVariant. The time-out form must agree;
// its own failure map is for calls that got no answer.
TEST_F(VelaroHttpTest, AnyParsableBodyIsHandedOverWhateverTheStatus) {
    struct Case {
        HttpReply reply;
        QVariant expected;
    };
    const QVariantMap error{{QStringLiteral("code"), 500}, {QStringLiteral("error_string"), "x"}};
    const Case cases[] = {
        {HttpReply::json(error, 500), error},
        {HttpReply::raw("<html><body>Bad gateway</body></html>", "text/html", 502), QVariant()},
        {HttpReply::raw("<html>ok</html>", "text/html", 200), QVariant()},
        {HttpReply::raw("", "application/json", 200), QVariant()},
        {HttpReply::json(QVariantList{1, 2}), QVariantList{1, 2}},
    };
    for (const Case& c : cases) {
        // The handler refers to the case of this turn; all three calls are answered before the
        // next turn replaces it.
        server.onHttp(QStringLiteral("r"), [&](const auto&) { return c.reply; });
        Result main, generic, timed;
        Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("r"), {},
                                main.callback());
        Velaro::requestHttpNonePNWithHost(server.host(), server.httpPort(), QStringLiteral("r"), {},
                                          generic.callback());
        Velaro::requestWithHttpAndTimeout(server.host(), server.httpPort(), QStringLiteral("r"), {},
                                          60, timed.callback());
        ASSERT_TRUE(main.wait() && generic.wait() && timed.wait());
        EXPECT_EQ(main.get(), c.expected) << c.reply.body.toStdString();
        EXPECT_EQ(generic.get(), c.expected);
        EXPECT_EQ(timed.get(), c.expected);
    }
}

// Same limit of 250 and same session headers as the main form, but content types without the pn-
// part, and the answer comes on the main thread.
TEST_F(VelaroHttpTest, GenericFormUsesPlainJsonTypesAndAnswersOnMain) {
    server.onHttp(QStringLiteral("activity.list"), ok);
    rec.setSession(QStringLiteral("7"), QStringLiteral("t"));
    for (const qsizetype length : {249, 250}) {
        Result result;
        Velaro::requestHttpNonePNWithHost(server.host(), server.httpPort(),
                                          QStringLiteral("activity.list"),
                                          paramsOfPrettyLength(length), result.callback());
        ASSERT_TRUE(result.wait());
        const auto req = server.waitForHttp(QStringLiteral("activity.list")).value();
        EXPECT_EQ(req.contentType(), length < 250 ? "application/json" : "application/gzip-json");
        EXPECT_EQ(req.header("my_uid"), "7");
        EXPECT_EQ(req.header("x-access-token"), "t");
        EXPECT_TRUE(result.onMain);
        EXPECT_EQ(result.get().toMap(), ok);
    }
}

// The session is set and the body is eight times the limit, so that the missing headers and the
// plain body can only come from this form's own rules.
TEST_F(VelaroHttpTest, TimeoutFormNeverCompressesAndSendsNoSessionHeaders) {
    server.onHttp(QStringLiteral("send_sms_safe"), ok);
    rec.setSession(QStringLiteral("7"), QStringLiteral("t"));
    Result result;
    const QVariantMap params = paramsOfPrettyLength(2000);
    Velaro::requestWithHttpAndTimeout(server.host(), server.httpPort(),
                                      QStringLiteral("send_sms_safe"), params, 60,
                                      result.callback());
    ASSERT_TRUE(result.wait());
    const auto req = server.waitForHttp(QStringLiteral("send_sms_safe")).value();
    EXPECT_EQ(req.contentType(), "application/json");
    EXPECT_FALSE(req.gzipped);
    EXPECT_EQ(req.params(), params);
    EXPECT_FALSE(req.hasHeader("x-access-token"));
    EXPECT_FALSE(req.hasHeader("my_uid"));
    EXPECT_FALSE(result.onMain);
    EXPECT_EQ(result.get().toMap(), ok);
}

// The server records both requests and never replies, so only the clock can end them: after
// kHttpTimeoutSeconds for the main form, after the given 60 s for the other.
TEST_F(VelaroHttpTest, TimeOutsRunOnThePlatformClock) {
    server.onHttp(QStringLiteral("slow"), [](const auto&) { return HttpReply::none(); });
    Result main, timed;
    Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("slow"), {},
                            main.callback());
    Velaro::requestWithHttpAndTimeout(server.host(), server.httpPort(), QStringLiteral("slow"), {},
                                      60, timed.callback());
    // One wait for each of the two requests: both must be under way before the clock moves, or a
    // deadline would be counted from a later start.
    ASSERT_TRUE(server.waitForHttp(QStringLiteral("slow")));
    ASSERT_TRUE(server.waitForHttp(QStringLiteral("slow")));
    clock.advance(Velaro::kHttpTimeoutSeconds * 1000 - 1);
    // The main form answers on another thread, so a callback that fired too early needs a moment
    // of real time to show up.
    testsupport::spin(50);
    EXPECT_EQ(main.calls, 0);
    clock.advance(1);
    ASSERT_TRUE(main.wait());
    EXPECT_FALSE(main.get().isValid()) << "the main form gets nothing on a time-out";
    EXPECT_EQ(timed.calls, 0) << "the caller's 60 s still run";
    // The clock then stands at kHttpTimeoutSeconds + 50 s. With a constant of 15, say, that is 65
    // s and past the caller's 60; a constant under 10 would leave the call waiting here.
    clock.advanceSeconds(50);
    ASSERT_TRUE(timed.wait());
    const QVariantMap failure = timed.get().toMap();
    // The code is a text here, while the server's replies carry it as a number; a caller that
    // looks for this failure has to compare with "-1001".
    EXPECT_EQ(failure.value("code").typeId(), QMetaType::QString);
    EXPECT_EQ(failure.value("code"), "-1001");
    EXPECT_FALSE(failure.value("error_string").toString().isEmpty());
}

// With nobody listening, the main and generic forms give an invalid QVariant, the time-out form
// gives a map with the same code as for a time-out, and the progress form ends its progress before
// the result.
TEST_F(VelaroHttpTest, TransportFailureResultsByForm) {
    const int port = closedPort();
    Result main, generic, timed, progressed;
    // Needs no lock, because the progress form runs its three callbacks on the main thread, where
    // the test itself runs.
    QStringList order;
    Velaro::requestWithHttp(server.host(), port, QStringLiteral("r"), {}, main.callback());
    Velaro::requestHttpNonePNWithHost(server.host(), port, QStringLiteral("r"), {},
                                      generic.callback());
    Velaro::requestWithHttpAndTimeout(server.host(), port, QStringLiteral("r"), {}, 60,
                                      timed.callback());
    Velaro::requestWithHttp(
        server.host(), port, QStringLiteral("r"), {},
        [&](const QVariant& v) {
            order.append(QStringLiteral("result:%1").arg(v.isValid()));
            progressed.callback()(v);
        },
        [&](double f) { order.append(QStringLiteral("up:%1").arg(f)); },
        [&](double f) { order.append(QStringLiteral("down:%1").arg(f)); });
    ASSERT_TRUE(main.wait() && generic.wait() && timed.wait() && progressed.wait());
    EXPECT_FALSE(main.get().isValid());
    EXPECT_FALSE(generic.get().isValid());
    EXPECT_TRUE(generic.onMain);
    EXPECT_EQ(timed.get().toMap().value("code"), "-1001");
    EXPECT_FALSE(timed.get().toMap().value("error_string").toString().isEmpty());
    // Both fractions are brought to 1 although the transfer failed, and the result still comes
    // last. arg() prints 1.0 as 1 and false as 0.
    EXPECT_EQ(order, (QStringList{"up:1", "down:1", "result:0"}));
    EXPECT_TRUE(progressed.onMain);
}

// How many fractions are reported depends on how the data is split up, so only their range, the
// last values and the order are checked.
TEST_F(VelaroHttpTest, ProgressFormReportsFractionsThenOneOneAndResultOnMain) {
    const QVariantMap big{{QStringLiteral("blob"), QString(300000, 'z')}};
    server.onHttp(QStringLiteral("api2.upload"), [&](const auto&) { return HttpReply::json(big); });
    QStringList order;
    QList<double> ups, downs;
    bool allOnMain = true;
    Result result;
    Velaro::requestWithHttp(
        server.host(), server.httpPort(), QStringLiteral("api2.upload"), big,
        [&](const QVariant& v) {
            allOnMain &= platform::isMainThread();
            order.append(QStringLiteral("result"));
            result.callback()(v);
        },
        [&](double f) {
            allOnMain &= platform::isMainThread();
            ups.append(f);
        },
        [&](double f) {
            allOnMain &= platform::isMainThread();
            downs.append(f);
            order.append(QStringLiteral("down"));
        });
    ASSERT_TRUE(result.wait());
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(result.get().toMap(), big);
    ASSERT_FALSE(ups.isEmpty());
    ASSERT_FALSE(downs.isEmpty());
    EXPECT_EQ(ups.last(), 1.0);
    EXPECT_EQ(downs.last(), 1.0);
    EXPECT_EQ(order.last(), "result");
    for (double f : ups + downs) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
}

// A text that begins with U+FEFF goes out and comes back byte for byte, plain and gzipped: Qt's
// own conversions take the character for a byte-order mark and drop it.
TEST_F(VelaroHttpTest, TextsKeepALeadingByteOrderMarkBothWays) {
    const QChar mark(0xFEFF);
    const QStringList texts{mark + QStringLiteral("开头"), QStringLiteral("中") + mark + QStringLiteral("间"),
                            QStringLiteral("plain")};
    for (const QString& text : texts) {
        // Without padding the body stays under 250 characters and goes plain; 300 characters of
        // padding alone push it over the limit.
        for (const qsizetype pad : {qsizetype(0), qsizetype(300)}) {
            const QByteArray utf8 = text.toUtf8();
            // Holds its own copy of the bytes, as the handler stays with the server after this
            // turn. The reply is put together by hand, so that no serializer can drop the mark on
            // the way out.
            server.onHttp(QStringLiteral("r"), [utf8](const testsupport::HttpRequestRecord&) {
                return HttpReply::raw("{\"code\":200,\"text\":\"" + utf8 + "\"}", "application/json");
            });
            Result result;
            Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("r"),
                                    {{"text", text}, {"pad", QString(pad, u'x')}}, result.callback());
            const auto req = server.waitForHttp(QStringLiteral("r"));
            ASSERT_TRUE(req);
            ASSERT_TRUE(result.wait());
            EXPECT_EQ(req->gzipped, pad > 0);
            EXPECT_TRUE(req->body.contains("\"" + utf8 + "\"")) << req->body.toHex(' ').toStdString();
            EXPECT_EQ(result.get().toMap().value("text").toString().toUtf8().toHex(' ').toStdString(),
                      utf8.toHex(' ').toStdString());
        }
    }
}

// Each call sends its own number and the server echoes it. A reply handed to the wrong caller
// would not match, the count would stay below 8 and the wait would run out.
TEST_F(VelaroHttpTest, CallsFromPoolThreadsAreCarried) {
    server.onHttp(QStringLiteral("r"),
                  [](const testsupport::HttpRequestRecord& r) { return HttpReply::json(r.json); });
    constexpr int kCount = 8;
    std::atomic<int> matched{0};
    for (int i = 0; i < kCount; ++i) {
        platform::runInPool([&, i] {
            Velaro::requestWithHttp(server.host(), server.httpPort(), QStringLiteral("r"),
                                    {{"n", i}}, [&, i](const QVariant& v) {
                                        if (v.toMap().value("n").toInt() == i) ++matched;
                                    });
        });
    }
    EXPECT_TRUE(waitUntil([&] { return matched.load() == kCount; }, 10000));
}

}  // namespace
