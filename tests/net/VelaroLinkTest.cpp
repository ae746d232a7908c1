// The push link against the test server: ids and replies, time-outs on the virtual clock,
// sends on a link that is not open, connect, close and failure, pushes and bad frames.
#include <gtest/gtest.h>

#include <QtCore/QThreadPool>
#include <future>

#include "NetTestSupport.h"
#include "TestHelpers.h"
#include "TestServer.h"
#include "client/Data/Velaro/VelaroFrameCodec.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Gzip.h"

using nettest::zlibCompress;
using testsupport::waitUntil;

namespace {

// Declaration order matters: link holds a pointer to rec and talks to server, so it is destroyed
// before both, and the clock goes last.
class VelaroLinkTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    nettest::Recorder rec;
    testsupport::TestServer server;
    std::unique_ptr<Velaro> link = std::make_unique<Velaro>(&rec);
    QVariantList connectResults;

    // Returns once both sides hold the connection, because tests close or reply from the server
    // straight afterwards and the client may count as open before the server has registered it. A
    // failed ASSERT here leaves only this helper, not the test.
    void connectLink() {
        link->connectToHost(server.host(), server.wsPort(), [this](const QVariant& v) {
            connectResults.append(v);
            rec.log.append(QStringLiteral("connectCallback"));
        });
        ASSERT_TRUE(waitUntil([this] { return link->getSocketStatus() == Velaro::Open; }));
        ASSERT_TRUE(server.waitForClient());
    }

    // Sends a request whose reply body (or "called" count) the test can read.
    struct Pending {
        int calls = 0;
        QVariant body;
    };
    // The callback shares ownership of the record, so a test may drop the returned pointer while
    // the request still waits. Plain members suffice because replies are called back on the main
    // thread.
    std::shared_ptr<Pending> request(const QString& route, const QVariantMap& params = {}) {
        auto p = std::make_shared<Pending>();
        link->requestWithRoute(route, params, [p](const QVariant& body) {
            ++p->calls;
            p->body = body;
        });
        return p;
    }
    // A reply to a request of our own, used to show that the link still works.
    void expectLinkStillWorks() {
        // The probe travels behind everything the server sent before it. As frames are handled in
        // order, its reply shows that the earlier ones have been dealt with, so a check that
        // nothing happened means something afterwards. It takes up one request id and one frame.
        server.replyTo(QStringLiteral("probe"), {{QStringLiteral("code"), 200}});
        auto p = request(QStringLiteral("probe"));
        ASSERT_TRUE(waitUntil([&] { return p->calls == 1; }));
        EXPECT_EQ(link->getSocketStatus(), Velaro::Open);
    }
};

TEST_F(VelaroLinkTest, StatusBeforeFirstConnectIsConnecting) {
    EXPECT_EQ(link->getSocketStatus(), 0);
    EXPECT_EQ(link->reqId(), 0);
    EXPECT_EQ(link->lastPingTime(), 0.0);
    EXPECT_EQ(link->lastPongTime(), 0.0);
}

TEST_F(VelaroLinkTest, ConnectTellsDelegateThenCallbackWithOne) {
    connectLink();
    EXPECT_EQ(connectResults, QVariantList{1});
    EXPECT_EQ(rec.log, (QStringList{"connect", "connectCallback"}));
}

// A notify sends id 0 and leaves the counter alone, which is why reqId() is still 2 after three
// frames. Ids travel as texts.
TEST_F(VelaroLinkTest, RequestIdsCountFromOneAndNotifyCarriesZero) {
    connectLink();
    request(QStringLiteral("a.b.first"), {{QStringLiteral("k"), 1}});
    request(QStringLiteral("a.b.second"));
    link->notifyWithRoute(QStringLiteral("a.b.note"), {{QStringLiteral("k"), 2}});
    ASSERT_TRUE(server.waitForFrameCount(3));
    const auto frames = server.frames();
    EXPECT_EQ(frames[0].id, QVariant(QStringLiteral("1")));
    EXPECT_EQ(frames[0].route, "a.b.first");
    EXPECT_EQ(frames[0].body.value("k"), 1);
    EXPECT_EQ(frames[1].id, QVariant(QStringLiteral("2")));
    EXPECT_FALSE(frames[1].hasBody) << "a frame without parameters has no body member";
    EXPECT_EQ(frames[2].id, QVariant(QStringLiteral("0")));
    EXPECT_EQ(link->reqId(), 2);
    // A notify arms no time-out: only the two requests time out.
    clock.advanceSeconds(Velaro::kRequestTimeoutSeconds);
    EXPECT_EQ(rec.timeouts, (QStringList{"a.b.first", "a.b.second"}));
}

// The replies come in reverse order and with both kinds of id, the number 2 and the text "1", so
// only the id can have matched them.
TEST_F(VelaroLinkTest, RepliesMatchByIdAsNumberOrText) {
    connectLink();
    auto first = request(QStringLiteral("r.one"));
    auto second = request(QStringLiteral("r.two"));
    ASSERT_TRUE(server.waitForFrameCount(2));
    server.reply(2, {{QStringLiteral("code"), 200}, {QStringLiteral("which"), "two"}});
    server.reply(QStringLiteral("1"), {{QStringLiteral("which"), "one"}});
    ASSERT_TRUE(waitUntil([&] { return first->calls && second->calls; }));
    EXPECT_EQ(first->body.toMap().value("which"), "one");
    EXPECT_EQ(second->body.toMap().value("which"), "two");
    EXPECT_EQ(second->body.toMap().value("code"), 200);

    // A second reply to the same id reaches no one.
    server.reply(2, {{QStringLiteral("which"), "again"}});
    expectLinkStillWorks();
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(second->body.toMap().value("which"), "two");
}

TEST_F(VelaroLinkTest, IdsOfOtherKindsReachNoOne) {
    connectLink();
    auto pending = request(QStringLiteral("r.one"));  // waits under id 1
    ASSERT_TRUE(server.waitForFrame(QStringLiteral("r.one")));
    // Converted loosely, several of these would hit the request waiting under 1: true counts as 1,
    // 1.5 is cut to 1, 18446744073709551617 is 2^64 + 1 and wraps to 1, and " 1" and "01" read as
    // 1. Only a whole number or its plain decimal text may match.
    const QStringList badIds = {
        "true",   "[1]",    "{\"n\":1}", "1.5",   "1e30", "18446744073709551617",
        "\" 1\"", "\"01\"", "0",         "\"0\"", "null", "\"\""};
    for (const QString& id : badIds) {
        server.sendText(QStringLiteral("{\"id\":%1,\"body\":{\"bad\":true}}").arg(id));
    }
    expectLinkStillWorks();
    EXPECT_EQ(pending->calls, 0);
    // The waiting request must have survived: had a bad id used it up, this reply would find no
    // one.
    server.sendText(QStringLiteral("{\"id\":1,\"body\":{\"good\":true}}"));
    ASSERT_TRUE(waitUntil([&] { return pending->calls == 1; }));
    EXPECT_EQ(pending->body.toMap().value("good"), true);
    EXPECT_TRUE(rec.log.filter("failed").isEmpty());
}

// A request that gets no reply is not told so itself; its route goes to the delegate. It no longer
// waits from then on, so the late reply finds no one.
TEST_F(VelaroLinkTest, TimeoutGoesToDelegateOnlyAndLateReplyIsDropped) {
    connectLink();
    auto pending = request(QStringLiteral("api.slow.call"));
    auto unnamed = request(QString());
    ASSERT_TRUE(server.waitForFrameCount(2));
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 - 1);
    // Read right after the advance, without a wait: due timers run while the clock is being moved.
    EXPECT_TRUE(rec.timeouts.isEmpty());
    clock.advance(1);
    EXPECT_EQ(rec.timeouts, (QStringList{"api.slow.call", ""}));
    clock.advanceSeconds(1);  // 31 s: the reply comes too late
    server.reply(QStringLiteral("1"), {{QStringLiteral("code"), 200}});
    expectLinkStillWorks();
    EXPECT_EQ(pending->calls, 0);
    EXPECT_EQ(unnamed->calls, 0);
    clock.advanceSeconds(60);
    EXPECT_EQ(rec.timeouts.size(), 2) << "a time-out is reported once";
}

// The clock passes the deadline of the answered request: nothing is reported, and no timer is left
// behind with nothing to watch.
TEST_F(VelaroLinkTest, AnsweredRequestDoesNotTimeOut) {
    connectLink();
    server.replyTo(QStringLiteral("fast"), {{QStringLiteral("code"), 200}});
    auto p = request(QStringLiteral("fast"));
    ASSERT_TRUE(waitUntil([&] { return p->calls == 1; }));
    clock.advanceSeconds(Velaro::kRequestTimeoutSeconds + 1);
    EXPECT_TRUE(rec.timeouts.isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// One timer watches all waiting requests: each unanswered one still times out at its own
// deadline and once, whatever order the others are answered in, also when the clock was set
// back so that a later request falls due before one already watched. A reply after the
// time-out reaches no one.
TEST_F(VelaroLinkTest, EveryUnansweredRequestTimesOutAtItsOwnDeadlineOnce) {
    connectLink();
    const qint64 t0 = clock.nowMs();
    const qint64 timeout = Velaro::kRequestTimeoutSeconds * 1000;
    QList<std::shared_ptr<Pending>> sent;
    QList<qint64> ids;
    const auto send = [&](int n) {
        for (int i = 0; i < n; ++i) {
            sent.append(request(QStringLiteral("r.%1").arg(sent.size())));
            // reqId() read straight after a send is the id of that request, as no other thread
            // sends here. ids[i], sent[i] and the route r.i belong together.
            ids.append(link->reqId());
        }
    };
    send(4);  // r.0-3 fall due at t0 + 30 s
    clock.advance(1000);
    send(4);  // r.4-7 at t0 + 31 s
    clock.advance(2500);
    send(4);  // r.8-11 at t0 + 33.5 s
    // Sets the time back by 4 s. Deadlines count from the clock at the moment of sending, so the
    // next request is due at t0 - 500 + 30000 ms, ahead of the twelve older ones, and the timer
    // that watches them has to be brought forward.
    clock.setNowMs(t0 - 500);
    send(1);  // r.12 at t0 + 29.5 s, before everything sent earlier
    clock.setNowMs(t0 + 1500);
    send(1);  // r.13 at t0 + 31.5 s, between two earlier groups
    ASSERT_TRUE(server.waitForFrameCount(14));
    const auto answer = [&](int i) {
        server.reply(ids[i], {{QStringLiteral("n"), i}});
        ASSERT_TRUE(waitUntil([&] { return sent[i]->calls == 1; })) << i;
    };
    for (int i : {9, 2, 13, 5}) answer(i);

    // Checks the routes and the moment each was reported, so a time-out that is noticed only at
    // some later deadline fails too.
    const auto expectTimeouts = [&](const QStringList& routes, const QList<qint64>& at) {
        EXPECT_EQ(rec.timeouts, routes);
        EXPECT_EQ(rec.timeoutTimes, at);
    };
    clock.setNowMs(t0 + 3500);
    // From t0 + 3500 this goes 25999 ms on, to t0 + 29499: one millisecond before r.12 is due.
    clock.advance(timeout - 4001);
    expectTimeouts({}, {});
    clock.advance(1);
    expectTimeouts({"r.12"}, {t0 + 29500});
    // Now t0 + 30000, when the first group falls due together; r.2 is absent because it was
    // answered.
    clock.advance(500);
    expectTimeouts({"r.12", "r.0", "r.1", "r.3"}, {t0 + 29500, t0 + 30000, t0 + 30000, t0 + 30000});
    answer(6);  // with a millisecond to spare
    clock.advance(999);
    // The clock stands at t0 + 30999. Clearing here hides nothing: a report that came too early
    // would be wiped and then be missing from the next check.
    rec.timeouts.clear();
    rec.timeoutTimes.clear();
    clock.advance(1);
    expectTimeouts({"r.4", "r.7"}, {t0 + 31000, t0 + 31000});
    server.reply(ids[0], {{QStringLiteral("late"), true}});
    clock.advance(2500);
    expectTimeouts({"r.4", "r.7", "r.8", "r.10", "r.11"}, {t0 + 31000, t0 + 31000, t0 + 33500, t0 + 33500, t0 + 33500});
    expectLinkStillWorks();
    clock.advanceSeconds(60);
    // Five since the lists were cleared and four before make nine: the 14 sent less the five
    // answered.
    EXPECT_EQ(rec.timeouts.size(), 5) << "every time-out is reported once";
    for (int i = 0; i < sent.size(); ++i) {
        const bool answered = QList<int>{2, 5, 6, 9, 13}.contains(i);
        EXPECT_EQ(sent[i]->calls, answered ? 1 : 0) << i;
        if (answered) {
            EXPECT_EQ(sent[i]->body.toMap().value("n"), i);
        }
    }
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// A link that drops answers none of its waiting requests: each is given up at its own deadline,
// reported once, and never called back.
TEST_F(VelaroLinkTest, RequestsWaitingWhenTheLinkDropsTimeOutOnceEach) {
    connectLink();
    const qint64 t0 = clock.nowMs();
    auto first = request(QStringLiteral("r.first"));
    clock.advance(2000);
    auto second = request(QStringLiteral("r.second"));
    ASSERT_TRUE(server.waitForFrameCount(2));
    server.drop();
    ASSERT_TRUE(waitUntil([&] { return !rec.disconnects.isEmpty(); }));
    EXPECT_TRUE(rec.timeouts.isEmpty());
    // 2000 ms have passed since the first request, so this lands on t0 + 30000 exactly, when the
    // second still has two seconds to go.
    clock.advance(Velaro::kRequestTimeoutSeconds * 1000 - 2000);
    EXPECT_EQ(rec.timeouts, QStringList{"r.first"});
    clock.advanceSeconds(Velaro::kRequestTimeoutSeconds);
    EXPECT_EQ(rec.timeouts, (QStringList{"r.first", "r.second"}));
    // The clock was moved 30 s in one go, yet the second report bears t0 + 32000: timers run at
    // their own moment along the way.
    EXPECT_EQ(rec.timeoutTimes, (QList<qint64>{t0 + 30000, t0 + 32000}));
    EXPECT_EQ(first->calls + second->calls, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// A frame for a link that is not open is not kept for later, but the request still takes an id and
// a deadline. Such a send also asks the delegate to repair the link, the connect route excepted.
TEST_F(VelaroLinkTest, SendOnLinkThatIsNotOpenIsDroppedAndAsksForRepair) {
    // Before any socket, and while the socket is still connecting.
    request(QStringLiteral("api.before.connect"));
    EXPECT_EQ(rec.ensureCalls.load(), 1);
    link->connectToHost(server.host(), server.wsPort());
    ASSERT_EQ(link->getSocketStatus(), Velaro::Connecting);
    auto whileConnecting = request(QStringLiteral("api.while.connecting"));
    EXPECT_EQ(rec.ensureCalls.load(), 2);
    // The connect route itself never asks for repair.
    request(Velaro::kConnectRoute);
    link->notifyWithRoute(Velaro::kConnectRoute, {});
    EXPECT_EQ(rec.ensureCalls.load(), 2);

    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(waitUntil([this] { return link->getSocketStatus() == Velaro::Open; }));
    expectLinkStillWorks();
    EXPECT_EQ(server.frames().size(), 1) << "only the probe reached the server";
    clock.advanceSeconds(Velaro::kRequestTimeoutSeconds);
    // None of the three requests went over the wire, yet all time out; the notify with the connect
    // route adds no fourth entry.
    EXPECT_EQ(rec.timeouts,
              (QStringList{"api.before.connect", "api.while.connecting", Velaro::kConnectRoute}));
    EXPECT_EQ(whileConnecting->calls, 0);
}

// The second connect drops the first socket; the first caller hears that its connect failed
// (a login waiting on it must not wait for good), the second that the link opened.
TEST_F(VelaroLinkTest, ConnectingTwiceKeepsOnlyTheSecondSocketAndAnswersBothCallers) {
    QStringList results;
    link->connectToHost(server.host(), server.wsPort(),
                        [&](const QVariant& v) { results.append("first:" + v.toString()); });
    link->connectToHost(server.host(), server.wsPort(),
                        [&](const QVariant& v) { results.append("second:" + v.toString()); });
    ASSERT_TRUE(waitUntil([this] { return link->getSocketStatus() == Velaro::Open; }));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    testsupport::spin(100);
    EXPECT_EQ(results, (QStringList{"first:0", "second:1"}));
    EXPECT_EQ(rec.log, QStringList{"connect"});
    // The first socket is gone without any report: no failure, no close, no toast.
    EXPECT_TRUE(rec.disconnects.isEmpty());
    EXPECT_TRUE(rec.toasts.isEmpty());
    expectLinkStillWorks();
    // The server may or may not have seen the first socket, so the last connection is found by the
    // count, not by a fixed number.
    EXPECT_EQ(server.frames().last().connection, server.connectionCount() - 1);
}

// Unlike a second connect with a callback, this one does not fail the first caller: its callback
// stays and hears 1 when the new socket opens.
TEST_F(VelaroLinkTest, ConnectWithoutCallbackKeepsThePendingOne) {
    QVariantList results;
    link->connectToHost(server.host(), server.wsPort(),
                        [&](const QVariant& v) { results.append(v); });
    link->connectToHost(server.host(), server.wsPort());
    ASSERT_TRUE(waitUntil([&] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QVariantList{1});
}

// When the client closes the link itself, its callback runs before the delegate hears of the close
// and gets an invalid QVariant, and no toast follows.
TEST_F(VelaroLinkTest, OwnDisconnectCallsBackFirstAndShowsNoToast) {
    connectLink();
    rec.log.clear();
    link->disconnectWithCallback([this](const QVariant& v) {
        EXPECT_FALSE(v.isValid());
        rec.log.append(QStringLiteral("disconnectCallback"));
    });
    ASSERT_TRUE(waitUntil([&] { return rec.log.contains("disconnect"); }));
    testsupport::spin(50);
    EXPECT_EQ(rec.log, (QStringList{"disconnectCallback", "disconnect", "logoutFailed:0"}));
    EXPECT_TRUE(rec.toasts.isEmpty());
    EXPECT_EQ(link->getSocketStatus(), Velaro::Closed);

    // The flag lasted for one close only: the next unasked close shows the toast.
    connectLink();
    server.close();
    ASSERT_TRUE(waitUntil([&] { return rec.toasts.size() == 1; }));
    EXPECT_EQ(rec.toasts, QStringList{Velaro::kDisconnectedToast});
}

// A close reason, if there is one, marks the logout as failed; with an empty reason the flag is
// false. Both turns use the same link, which shows that it can be opened again after a close.
TEST_F(VelaroLinkTest, ServerCloseReportsOneCloseWithToastAndReason) {
    struct Case {
        QString reason;
        bool logoutFailed;
    };
    for (const Case& c : {Case{QString(), false}, Case{QStringLiteral("kicked"), true}}) {
        rec.log.clear();
        connectLink();
        server.close(QWebSocketProtocol::CloseCodeNormal, c.reason);
        ASSERT_TRUE(waitUntil([&] { return !rec.toasts.isEmpty(); }));
        // Emptied for the next turn, whose wait would otherwise end at once. The log keeps its own
        // entry, so a second toast would still be noticed.
        rec.toasts.clear();
        testsupport::spin(50);
        EXPECT_EQ(rec.log, (QStringList{"connect", "connectCallback", "disconnect",
                                        QStringLiteral("logoutFailed:%1").arg(c.logoutFailed),
                                        "toast:" + Velaro::kDisconnectedToast}))
            << c.reason.toStdString();
        EXPECT_EQ(link->getSocketStatus(), Velaro::Closed);
    }
}

// A connection cut without a closing handshake shows up at the socket both as an error and as a
// disconnect. The delegate must hear one failure with a description and no ordinary close.
TEST_F(VelaroLinkTest, DroppedConnectionIsOneFailureWithoutToast) {
    connectLink();
    rec.log.clear();
    server.drop();
    ASSERT_TRUE(waitUntil([&] { return !rec.disconnects.isEmpty(); }));
    testsupport::spin(100);
    EXPECT_EQ(rec.log, QStringList{"failed"}) << "error and disconnect fold into one event";
    ASSERT_TRUE(rec.disconnects[0].has_value());
    EXPECT_FALSE(rec.disconnects[0]->description.isEmpty());
    EXPECT_TRUE(rec.toasts.isEmpty());

    // A new connect followed by an ordinary close brings the toast, so the failure left no mark
    // that would silence later closes.
    connectLink();
    server.close();
    ASSERT_TRUE(waitUntil([&] { return rec.toasts.size() == 1; }));
}

// The caller gets 0 before the delegate hears of the failure, and a connect that never opened is
// not reported as a close.
TEST_F(VelaroLinkTest, RefusedConnectCallsBackZeroAndReportsTheError) {
    server.stopListening();
    link->connectToHost(server.host(), server.wsPort(), [&](const QVariant& v) {
        connectResults.append(v);
        rec.log.append(QStringLiteral("connectCallback"));
    });
    ASSERT_TRUE(waitUntil([&] { return !rec.disconnects.isEmpty(); }));
    testsupport::spin(100);
    EXPECT_EQ(connectResults, QVariantList{0});
    EXPECT_EQ(rec.log, (QStringList{"connectCallback", "failed"}));
    ASSERT_TRUE(rec.disconnects[0].has_value());
    EXPECT_TRUE(rec.toasts.isEmpty());
    EXPECT_EQ(link->getSocketStatus(), Velaro::Closed);
}

// The delegate gets one map with the pushed name as type, the extra field at the top and the
// parameters under content, from which the null member is gone. The request waiting under id 1
// must not be touched.
TEST_F(VelaroLinkTest, PushReachesDelegateOnceAndNoCallback) {
    connectLink();
    auto pending = request(QStringLiteral("r.one"));
    ASSERT_TRUE(server.waitForFrame(QStringLiteral("r.one")));
    server.push(
        QStringLiteral("notify_text_msg"),
        {{QStringLiteral("my_uid"), "7"}, {QStringLiteral("gone"), QVariant::fromValue(nullptr)}},
        {{QStringLiteral("ack_id"), "a1"}});
    ASSERT_TRUE(waitUntil([&] { return rec.pushes.size() == 1; }));
    expectLinkStillWorks();
    EXPECT_EQ(rec.pushes.size(), 1);
    EXPECT_EQ(pending->calls, 0);
    const QVariantMap body = rec.pushes[0];
    EXPECT_EQ(body.value("type"), "notify_text_msg");
    EXPECT_EQ(body.value("ack_id"), "a1");
    EXPECT_EQ(body.value("content").toMap(), (QVariantMap{{"my_uid", "7"}}));
}

TEST_F(VelaroLinkTest, NullsAreRemovedAtEveryDepthBeforeTheCallback) {
    connectLink();
    request(QStringLiteral("r.1"));
    request(QStringLiteral("r.2"));
    auto third = request(QStringLiteral("r.3"));
    ASSERT_TRUE(server.waitForFrameCount(3));
    // A null member goes and so does a null element, which moves the later ones up: [null,1]
    // becomes [1]. A map left with nothing in it stays as an empty map.
    server.sendText(QStringLiteral(R"({"id":"3","body":{"a":null,"b":[null,1],"c":{"d":null}}})"));
    ASSERT_TRUE(waitUntil([&] { return third->calls == 1; }));
    const QVariantMap expected{{"b", QVariantList{1}}, {"c", QVariantMap{}}};
    EXPECT_EQ(third->body.toMap(), expected);
}

TEST_F(VelaroLinkTest, CompressedRepliesDecodeWhetherGzipOrZlib) {
    connectLink();
    auto viaGzip = request(QStringLiteral("r.gzip"));
    auto viaZlib = request(QStringLiteral("r.zlib"));
    ASSERT_TRUE(server.waitForFrameCount(2));
    const QByteArray big(400, 'x');
    server.sendBinary(platform::Gzip::compress(
        QStringLiteral(R"({"id":1,"body":{"text":"%1"}})").arg(QString::fromLatin1(big)).toUtf8()));
    // The zlib reply also bears a null and an id as text, so compressed replies go through the
    // same id matching and null removal as plain ones.
    server.sendBinary(zlibCompress(QStringLiteral(R"({"id":"2","body":{"text":"%1","n":null}})")
                                       .arg(QString::fromLatin1(big))
                                       .toUtf8()));
    ASSERT_TRUE(waitUntil([&] { return viaGzip->calls && viaZlib->calls; }));
    EXPECT_EQ(viaGzip->body.toMap().value("text").toString().size(), 400);
    EXPECT_EQ(viaZlib->body.toMap(), (QVariantMap{{"text", QString::fromLatin1(big)}}));
}

TEST_F(VelaroLinkTest, BadMessagesAreDroppedAndTheLinkStaysOpen) {
    connectLink();
    auto pending = request(QStringLiteral("r.one"));
    ASSERT_TRUE(server.waitForFrame(QStringLiteral("r.one")));
    const QByteArray reply = R"({"id":"1","body":{"ok":1}})";
    const QByteArray gz = platform::Gzip::compress(reply);
    // JSON allows blanks in front, so this text would be a good reply if it were inflated whole;
    // only the cap of kMaxInflatedBytes stops it.
    QByteArray bomb = zlibCompress(QByteArray(platform::Gzip::kMaxInflatedBytes + 1, ' ') + reply);
    // Well formed as JSON but for two bytes, ff and fe, that never occur in UTF-8.
    QByteArray badUtf8 = R"({"id":"1","body":{"t":")";
    badUtf8 += "\xff\xfe";
    badUtf8 += R"("}})";
    server.sendText(QStringLiteral("not json"));
    server.sendText(QStringLiteral(R"([{"id":"1"}])"));
    server.sendText(QStringLiteral(R"("text")"));
    server.sendText(QStringLiteral(R"({"id":"1","body":)"));
    // The gzip trailer has eight bytes. Cutting six leaves the compressed data whole but the check
    // sum and length incomplete, and that is enough to refuse the message.
    server.sendBinary(gz.left(gz.size() - 6));     // truncated gzip
    server.sendBinary(QByteArray("plain bytes"));  // not compressed at all
    server.sendBinary(bomb);                       // inflates beyond the cap
    server.sendBinary(platform::Gzip::compress(badUtf8));
    server.sendBinary(platform::Gzip::compress("[1,2]"));
    server.sendText(QStringLiteral(R"({"route":"someOther","body":{}})"));  // no id, no push
    expectLinkStillWorks();
    EXPECT_EQ(pending->calls, 0);
    EXPECT_TRUE(rec.pushes.isEmpty());
    EXPECT_TRUE(rec.disconnects.isEmpty());
}

TEST_F(VelaroLinkTest, FramesUseTheSizeRuleInUtf16Units) {
    connectLink();
    const QString route = QStringLiteral("r");
    // Size of a frame with an empty text, so 249 - bare characters make a frame of exactly 249. It
    // is measured with id 1, while the notifies carry 0: both are one digit, so the sizes agree.
    const qsizetype bare =
        QString::fromUtf8(VelaroFrameCodec::frameJson(1, route, {{"t", QString()}})).size();
    struct Case {
        QString text;
        bool binary;
        const char* why;
    };
    const QString chinese = QString(100, QChar(0x4E2D));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // The third case has 100 characters of three bytes each, so its 220 units take 420 bytes. The
    // emoji adds two units: 247 + 2 stays under the limit and 248 + 2 reaches it.
    const Case cases[] = {
        {QString(249 - bare, 'a'), false, "249 characters go as text"},
        {QString(250 - bare, 'a'), true, "250 characters go as gzip"},
        {chinese + QString(220 - bare - 100, 'a'), false, "220 characters, over 250 bytes"},
        {QString(247 - bare, 'a') + emoji, false, "249 units with a character outside the BMP"},
        {QString(248 - bare, 'a') + emoji, true, "a character outside the BMP counts two"},
    };
    for (const Case& c : cases) {
        // All cases share one route, so without this the wait could return the previous frame.
        server.clearFrames();
        link->notifyWithRoute(route, {{"t", c.text}});
        const auto f = server.waitForFrame(route);
        ASSERT_TRUE(f) << c.why;
        EXPECT_EQ(f->binary, c.binary) << c.why;
        EXPECT_EQ(f->body.value("t").toString(), c.text) << c.why;
        if (f->binary) {
            EXPECT_EQ(quint8(f->raw[0]), 0x1f) << "gzip, not zlib";
            // Without the cast a signed char would give -117 here and never equal 0x8b.
            EXPECT_EQ(quint8(f->raw[1]), 0x8b);
        }
    }
    // A long route is sent like any other.
    server.clearFrames();
    const QString longRoute(300, 'r');
    link->notifyWithRoute(longRoute, {});
    const auto f = server.waitForFrame(longRoute);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->binary);
}

TEST_F(VelaroLinkTest, RequestsFromManyThreadsGetDistinctIdsAndTheirOwnReplies) {
    connectLink();
    server.onRoute(QStringLiteral("echo"), [](const testsupport::WsFrame& f) {
        return std::optional<QVariantMap>(f.body);
    });
    constexpr int kCount = 64;
    std::atomic<int> matched{0};
    std::atomic<int> wrongThread{0};
    for (int i = 0; i < kCount; ++i) {
        platform::runInPool([&, i] {
            link->requestWithRoute(QStringLiteral("echo"), {{"n", i}},
                                   [&, i](const QVariant& body) {
                                       // The requests come from pool threads, but the replies must
                                       // be called back on the main thread.
                                       if (!platform::isMainThread()) ++wrongThread;
                                       if (body.toMap().value("n").toInt() == i) ++matched;
                                   });
        });
    }
    ASSERT_TRUE(waitUntil([&] { return matched.load() == kCount; }, 10000)) << matched.load();
    // The last reply can arrive while its task is still on the way out, so the tasks are let
    // finish before the counts are read and the locals go.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(wrongThread.load(), 0);
    // A counter raised without protection could lose a step or hand out an id twice; the total and
    // the set of ids rule out both.
    EXPECT_EQ(link->reqId(), kCount);
    QSet<QString> ids;
    for (const auto& f : server.frames()) ids.insert(f.id.toString());
    EXPECT_EQ(ids.size(), kCount);
}

// Short frames are coded on the main thread, long and binary ones on the pool: both ways, a
// mix of them still travels in the order it was sent.
TEST_F(VelaroLinkTest, ShortAndLongFramesKeepTheirOrderBothWays) {
    connectLink();
    const QString route = QStringLiteral("r.mix");
    QStringList sent;
    for (int i = 0; i < 40; ++i) {
        // The number in front makes each text distinct, and 600 characters force compression for
        // every third, the frames 0, 3 and so on up to 39: 14 of 40.
        const QString text = QString::number(i) + QString(i % 3 == 0 ? 600 : 3, 'x');
        sent.append(text);
        link->notifyWithRoute(route, {{"t", text}});
    }
    ASSERT_TRUE(server.waitForFrameCount(40));
    QStringList arrived;
    int binary = 0;
    for (const auto& f : server.frames()) {
        arrived.append(f.body.value("t").toString());
        binary += f.binary;
    }
    EXPECT_EQ(arrived, sent);
    EXPECT_EQ(binary, 14);

    // Every third comes compressed; one is a text too long to be parsed on the main thread.
    for (int i = 0; i < 40; ++i) {
        // 20 is not a multiple of three, so the long text goes uncompressed; its t alone is one
        // unit over the main thread's limit, whatever the rest of the frame adds.
        const int length = i == 20 ? int(Velaro::kMainThreadTextUnits) + 1 : i % 3 == 0 ? 600 : 3;
        const QByteArray push =
            QStringLiteral(R"({"route":"PushMsg","body":{"n":%1,"t":"%2"}})")
                .arg(i)
                .arg(QString(length, 'y'))
                .toUtf8();
        if (i % 3 == 0) server.sendBinary(platform::Gzip::compress(push));
        else server.sendText(QString::fromUtf8(push));
    }
    ASSERT_TRUE(waitUntil([&] { return rec.pushes.size() == 40; }));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(rec.pushes[i].value("n").toInt(), i);
}

// A short request and its text reply need no pool thread: they get through while every pool
// thread is busy elsewhere.
TEST_F(VelaroLinkTest, ShortRequestIsAnsweredWhileThePoolIsBusy) {
    connectLink();
    server.replyTo(QStringLiteral("r.short"), {{QStringLiteral("code"), 200}});
    QThreadPool* pool = QThreadPool::globalInstance();
    std::promise<void> release;
    // Each task has its own copy of the shared future, so a single set_value() frees all of them.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        platform::runInPool([released, &started] {
            ++started;
            released.wait();
        });
    }
    // The pool is only full once each task has started; before that the request could still get a
    // thread and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return started.load() == pool->maxThreadCount(); }));
    auto p = request(QStringLiteral("r.short"));
    // Kept in a variable instead of asserted: leaving here would keep the pool threads blocked, so
    // they are released first and the result is judged after.
    const bool answered = waitUntil([&] { return p->calls == 1; });
    release.set_value();
    pool->waitForDone();
    EXPECT_TRUE(answered);
    EXPECT_EQ(p->body.toMap().value("code").toInt(), 200);
}

TEST_F(VelaroLinkTest, PingAndPongTimesFollowThePlatformClock) {
    connectLink();
    link->sendPing();
    EXPECT_DOUBLE_EQ(link->lastPingTime(), platform::nowSeconds());
    // 0 means that no pong has come yet. The virtual clock stands still here, so ping and pong may
    // bear the same time, hence GE.
    ASSERT_TRUE(waitUntil([&] { return link->lastPongTime() > 0; }));
    EXPECT_GE(link->lastPongTime(), link->lastPingTime());
}

TEST_F(VelaroLinkTest, DestroyedClientHearsNothingMore) {
    connectLink();
    request(QStringLiteral("r.one"));
    ASSERT_TRUE(server.waitForFrame(QStringLiteral("r.one")));
    // Ends the client with a request waiting and the socket open. The reply and the deadline come
    // after that; rec and clock outlive link, so a timer left behind would show in the lists.
    link.reset();
    server.reply(QStringLiteral("1"), {});
    clock.advanceSeconds(Velaro::kRequestTimeoutSeconds);
    testsupport::spin(50);
    EXPECT_TRUE(rec.timeouts.isEmpty());
    EXPECT_TRUE(rec.toasts.isEmpty());
}

}  // namespace
