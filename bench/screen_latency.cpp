// What a user waits for, through two app drivers (end-to-end driver processes, offscreen) against
// the local server:
// - sent -> shown: user 1 types a text into his chat with user 2 and presses send; the time until
//   the bubble is laid out in user 2's open chat. Beside it, the server's own delivery: a plain
//   client (Qt's websocket and JSON) sends the same text route and another plain client receives
//   the push, and the sender's reply round trip. Goal: within 1.5x the delivery plus one frame
//   (16.7 ms). The same for a discussion group (同城热聊) both entered from the hobby map, whose
//   goal is 300 ms, beside the plain delivery of a text taken in turns.
// - tap -> settled: from the tap that opens a screen until its last paint (nothing painted for a
//   second after it), for a one-to-one chat (its row tapped in the conversation list), the 公告
//   page of the organisation chat, an announcement's detail, and the vote, score and text
//   composers. Goal: settled within 600 ms of the tap, what users were promised; a pushed screen
//   spends 300 ms of that in the navigation's slide, so beside it the bare slide of an empty
//   screen on the same navigation, what the screen itself adds beyond it (for reading the figure,
//   not the goal), and the plain client's round trips of the requests the screen makes.
// Rounds are taken in turns with the plain baselines; medians and bests are printed, with the
// machine's load.
#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "DriverProcess.h"
#include "support/BestInTurns.h"
#include "support/ServerBench.h"
#include "support/Samples.h"
#include "ServerTestClient.h"

namespace {

constexpr int kRounds = 7;
constexpr int kQuietMs = 1000;
constexpr double kFrameMs = 1000.0 / 60;
constexpr double kSlideMs = 300;
constexpr double kSettledGoalMs = 600;

using e2e::DriverProcess;

using benchsupport::best;
using benchsupport::median;

// The driver's answer to a command, or an empty map.
QVariantMap latencyAnswer(DriverProcess& d, const QString& line, const QString& event, int ms = 30000) {
    const int before = d.count(event);
    d.command(line);
    const auto found = d.waitForNth(event, before, ms);
    return found ? *found : QVariantMap();
}

// Milliseconds from the tap to the screen's last paint, or -1. A tap the driver could not make
// (it reports an error) is a failed round, not the time of whatever painted after it.
double settle(DriverProcess& d, const QString& tap) {
    const int errors = d.count(QStringLiteral("error"));
    const QVariantMap s = latencyAnswer(d, QStringLiteral("lat-settle %1 %2").arg(kQuietMs).arg(tap), QStringLiteral("lat_settled"));
    if (d.count(QStringLiteral("error")) != errors) {
        QString why;
        for (const QVariantMap& e : d.events)
            if (e.value(QStringLiteral("event")) == QLatin1String("error")) why = e.value(QStringLiteral("text")).toString();
        std::printf("  the tap \"%s\" failed: %s\n", qPrintable(tap), qPrintable(why));
        return -1;
    }
    if (s.isEmpty() || s.value(QStringLiteral("timed_out")).toBool()) return -1;
    return s.value(QStringLiteral("ms")).toDouble();
}

void home(DriverProcess& d) { latencyAnswer(d, QStringLiteral("lat-home"), QStringLiteral("lat_opened")); }

// Milliseconds of one plain request's round trip, or -1.
double plainRoundTrip(servertest::LinkClient& link, const QString& route, const QVariantMap& body) {
    QElapsedTimer t;
    t.start();
    const auto reply = link.request(route, body);
    if (!reply || reply->value(QStringLiteral("code")).toInt() != 200) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

// Rounds of sent -> shown: the sender's driver types a text with `sendVerb` (lat-send in a
// one-to-one chat, lat-discuss-send in a discussion group) and the receiver's driver waits for
// its bubble; in turns, the plain clients' delivery of a text and the sender's reply round trip.
struct Delivery {
    std::vector<double> shown;      // typed -> laid out in the receiver's open chat
    std::vector<double> pushed;     // typed -> the receiver's link took the push
    std::vector<double> drawn;      // the receiver's push -> laid out
    std::vector<double> delivered;  // plain: sent -> pushed to the other plain client
    std::vector<double> replied;    // plain: the sender's reply round trip
};

Delivery typedToShown(DriverProcess& sender, DriverProcess& receiver, const QString& sendVerb, const QString& textPrefix,
                      servertest::SignedInUser& plainFrom, servertest::SignedInUser& plainTo) {
    Delivery d;
    for (int i = 0; i < kRounds; ++i) {
        const QString text = textPrefix + QString::number(i);
        const int sentBefore = sender.count(QStringLiteral("lat_sent"));
        const int shownBefore = receiver.count(QStringLiteral("lat_shown"));
        receiver.command(QStringLiteral("lat-await ") + text);
        sender.command(sendVerb + QLatin1Char(' ') + text);
        const auto sent = sender.waitForNth(QStringLiteral("lat_sent"), sentBefore, 20000);
        const auto seen = receiver.waitForNth(QStringLiteral("lat_shown"), shownBefore, 20000);
        if (!sent || !seen) break;
        const double typedAt = sent->value(QStringLiteral("at")).toDouble();
        const double shownAt = seen->value(QStringLiteral("at")).toDouble();
        const double pushedAt = seen->value(QStringLiteral("pushed_at")).toDouble();
        d.shown.push_back(shownAt - typedAt);
        d.pushed.push_back(pushedAt - typedAt);
        d.drawn.push_back(shownAt - pushedAt);

        const int pushesBefore = int(plainTo.link->pushes().size());
        QElapsedTimer t;
        t.start();
        const QString now = QString::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 6);
        const auto reply = plainFrom.link->request(QStringLiteral("api.msgHandler.send_msg_by_text"),
                                                   {{"my_uid", plainFrom.uid}, {"opt_uid", plainTo.uid}, {"text", text},
                                                    {"create_time", now}, {"modify_time", now}});
        const double replyMs = double(t.nsecsElapsed()) / 1e6;
        if (!reply || reply->value(QStringLiteral("code")).toInt() != 200) break;
        d.replied.push_back(replyMs);
        if (!testsupport::waitUntil([&] { return plainTo.link->pushes().size() > pushesBefore; }, 5000)) break;
        d.delivered.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return d;
}

struct ScreenCase {
    const char* name;
    bool slides;  // the screen is pushed with the navigation's slide
    std::function<bool()> before;  // puts up what the tap starts from
    QString tap;
    std::function<double()> plain;  // the same requests without the screen; none: -1
    std::function<void()> after = {};  // back to where the next round starts, beside the home screen
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testsupport::ServerProcess server;
    if (!benchsupport::startLocalServer(server)) return 1;
    QTemporaryDir homes;
    // User 1 (uid 1001, the head of organisation 1) taps the screens and sends; user 2 receives.
    DriverProcess sender(homes.path() + QStringLiteral("/user1"));
    DriverProcess receiver(homes.path() + QStringLiteral("/user2"));
    for (DriverProcess* d : {&receiver, &sender}) {
        if (!d->start(server.httpPort())) {
            std::printf("a driver did not start (build pellion-e2e-driver first)\n");
            return 1;
        }
    }
    if (!sender.login(QStringLiteral("13800000001"), QStringLiteral("123456"), 60000) ||
        !receiver.login(QStringLiteral("13800000002"), QStringLiteral("123456"), 60000)) {
        std::printf("a driver did not log in\n");
        return 1;
    }
    servertest::SignedInUser plainFrom = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 3);
    servertest::SignedInUser plainTo = servertest::signInDemoUser(server.httpPort(), server.wsPort(), 4);
    if (plainFrom.uid.isEmpty() || plainTo.uid.isEmpty()) {
        std::printf("the plain clients did not log in\n");
        return 1;
    }
    servertest::LinkClient& plain = *plainFrom.link;

    // An announcement of user 1's to open.
    const QVariantMap published =
        latencyAnswer(sender, QStringLiteral("annd-publish 1 0 季度工作会议"), QStringLiteral("annd_published"));
    const QString annId = published.value(QStringLiteral("id")).toString();
    if (annId.isEmpty()) {
        std::printf("the announcement was not published\n");
        return 1;
    }

    // A conversation with user 2 in user 1's list, whose row the chat case taps.
    latencyAnswer(sender, QStringLiteral("chat-open 李明"), QStringLiteral("chat_opened"));
    latencyAnswer(sender, QStringLiteral("lat-send 你好"), QStringLiteral("lat_sent"));
    latencyAnswer(sender, QStringLiteral("conv-show"), QStringLiteral("conv_list"));
    const bool listed = testsupport::waitUntil(
        [&] {
            const QVariantMap rows = latencyAnswer(sender, QStringLiteral("conv-rows"), QStringLiteral("conv_rows"));
            for (const QVariant& row : rows.value(QStringLiteral("rows")).toList())
                if (row.toMap().value(QStringLiteral("opt_id")) == QLatin1String("1002")) return true;
            return false;
        },
        20000);
    if (!listed) {
        std::printf("the conversation with user 2 was not listed\n");
        return 1;
    }
    home(sender);

    const QVariantMap chatPage{{"my_uid", plainFrom.uid}, {"opt_uid", "1002"}, {"page_index", 0}, {"page_size", 10}};
    const QVariantMap listPage{{"my_uid", plainFrom.uid}, {"org_id", "1"}, {"page_index", "0"}, {"page_size", "20"}};
    const QVariantMap detail{{"my_uid", plainFrom.uid}, {"org_id", "1"}, {"org_notice_board_id", annId}};
    const std::vector<ScreenCase> cases = {
        {"empty screen (the slide)", true, [] { return true; }, QStringLiteral("lat-push-empty"), [] { return -1.0; }},
        {"one-to-one chat (row tapped)", true, [] { return true; }, QStringLiteral("conv-open 李明"),
         [&] { return plainRoundTrip(plain, QStringLiteral("api.msgHandler.get_o2o_msg_list_by_page"), chatPage); },
         [&] { latencyAnswer(sender, QStringLiteral("conv-back"), QStringLiteral("conv_top")); }},
        {"organisation chat's 公告 page", false,
         [&] { return !latencyAnswer(sender, QStringLiteral("annlist-open 1"), QStringLiteral("annlist_opened")).isEmpty(); },
         QStringLiteral("annlist-tab 1"),
         [&] {
             return plainRoundTrip(plain, QStringLiteral("api.noticeBoardHandler.get_org_notice_board_list_by_org_id_40"), listPage);
         }},
        {"announcement detail", false, [] { return true; }, QStringLiteral("annd-open 1 %1").arg(annId),
         [&] { return plainRoundTrip(plain, QStringLiteral("api.noticeBoardHandler.get_org_notice_board_detail_40"), detail); }},
        {"vote composer", true,
         [&] { return latencyAnswer(sender, QStringLiteral("lat-chooser 1"), QStringLiteral("lat_opened")).value("ok").toBool(); },
         QStringLiteral("lat-tile 投票"), [] { return -1.0; }},
        {"score composer", true,
         [&] { return latencyAnswer(sender, QStringLiteral("lat-chooser 1"), QStringLiteral("lat_opened")).value("ok").toBool(); },
         QStringLiteral("lat-tile 评分"), [] { return -1.0; }},
        {"text composer", true,
         [&] { return latencyAnswer(sender, QStringLiteral("lat-chooser 1"), QStringLiteral("lat_opened")).value("ok").toBool(); },
         QStringLiteral("lat-tile 文本"), [] { return -1.0; }},
    };

    std::printf("tap -> settled (ms; median / best of %d; goal: settled within %.0f ms of the tap, the slide's %.0f ms "
                "included), load %s\n",
                kRounds, kSettledGoalMs, kSlideMs, qPrintable(machineLoad()));
    double slide = kSlideMs;
    for (const ScreenCase& c : cases) {
        std::vector<double> screen, bare;
        for (int i = 0; i < kRounds; ++i) {
            if (!c.before()) break;
            const double ms = settle(sender, c.tap);
            if (c.after) c.after();
            home(sender);
            if (ms < 0) break;
            screen.push_back(ms);
            if (const double p = c.plain(); p >= 0) bare.push_back(p);
        }
        if (screen.empty()) {
            std::printf("  %-32s failed\n", c.name);
            continue;
        }
        if (c.tap == QLatin1String("lat-push-empty")) slide = median(screen);
        // What the screen adds beyond the navigation's own slide, to read the figure by.
        const double own = c.slides ? median(screen) - slide : median(screen);
        std::printf("  %-30s %7.1f / %7.1f   beyond the slide %7.1f", c.name, median(screen), best(screen), own);
        if (!bare.empty()) std::printf("   plain requests %6.1f", median(bare));
        if (c.tap != QLatin1String("lat-push-empty"))
            std::printf("   goal %s", median(screen) <= kSettledGoalMs ? "met" : "missed");
        std::printf("\n");
    }

    // Sent -> shown, in turns with the plain delivery.
    latencyAnswer(receiver, QStringLiteral("chat-open 王建国"), QStringLiteral("chat_opened"));
    latencyAnswer(sender, QStringLiteral("chat-open 李明"), QStringLiteral("chat_opened"));
    const Delivery chat = typedToShown(sender, receiver, QStringLiteral("lat-send"), QStringLiteral("时延"), plainFrom, plainTo);
    if (chat.shown.empty() || chat.delivered.empty()) {
        std::printf("sent -> shown failed\n");
        return 1;
    }
    const double goal = 1.5 * median(chat.delivered) + kFrameMs;
    std::printf("sent -> shown (ms; median / best of %d), load %s\n", int(chat.shown.size()), qPrintable(machineLoad()));
    std::printf("  app, typed to shown              %7.1f / %7.1f\n", median(chat.shown), best(chat.shown));
    std::printf("    of which typed to the receiver's push %.1f, push to drawn %.1f\n", median(chat.pushed),
                median(chat.drawn));
    std::printf("  plain client, sent to pushed     %7.1f / %7.1f   (reply round trip %.1f)\n", median(chat.delivered),
                best(chat.delivered), median(chat.replied));
    std::printf("  goal 1.5x delivery + one frame   %7.1f   %s (ratio to delivery %.2f)\n", goal,
                median(chat.shown) <= goal ? "met" : "missed", median(chat.shown) / median(chat.delivered));

    // The same for a discussion group (同城热聊) of both: user 1 adds 篮球 on the hobby map, user 2
    // keeps only his 篮球 chosen, and both enter 上海's group through the hot-chat button.
    const QString nmea = homes.path() + QStringLiteral("/shanghai.nmea");
    {
        QFile file(nmea);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write("$GPGGA,120000.00,3113.9440,N,12128.1580,E,1,08,1.0,10.0,M,0.0,M,,*6A\r\n"
                       "$GPRMC,120000.00,A,3113.9440,N,12128.1580,E,0.0,0.0,141226,,,A*52\r\n") < 0) {
            std::printf("the position log was not written\n");
            return 1;
        }
    }
    const auto mapShows = [](DriverProcess& d, const std::function<bool(const QVariantMap&)>& done) {
        return testsupport::waitUntil([&] { return done(latencyAnswer(d, QStringLiteral("tagmap-report"), QStringLiteral("tagmap"))); },
                                      20000);
    };
    const auto chips = [](const QVariantMap& m) { return m.value(QStringLiteral("chips")).toStringList(); };
    for (DriverProcess* d : {&sender, &receiver}) {
        home(*d);
        d->command(QStringLiteral("tagmap-discover %1 爱好地图").arg(nmea));
        if (!mapShows(*d, [](const QVariantMap& m) { return m.value(QStringLiteral("loaded")).toBool(); })) {
            std::printf("the hobby map did not load\n");
            return 1;
        }
    }
    sender.command(QStringLiteral("tagmap-newtag"));
    sender.command(QStringLiteral("tagmap-addtag 篮球"));
    QVariantMap receiverMap;
    if (!mapShows(sender, [&](const QVariantMap& m) { return chips(m) == QStringList{QStringLiteral("篮球*")}; }) ||
        !mapShows(receiver, [&](const QVariantMap& m) {
            receiverMap = m;
            return !chips(m).isEmpty();
        })) {
        std::printf("the hobby chips did not show\n");
        return 1;
    }
    for (const QString& chip : chips(receiverMap)) {
        const bool checked = chip.endsWith(QLatin1Char('*'));
        const QString name = checked ? chip.chopped(1) : chip;
        if (checked != (name == QStringLiteral("篮球"))) receiver.command(QStringLiteral("tagmap-chip ") + name);
    }
    if (!mapShows(receiver, [&](const QVariantMap& m) { return chips(m).filter(QStringLiteral("*")) == QStringList{QStringLiteral("篮球*")}; })) {
        std::printf("the receiver's 篮球 was not chosen alone\n");
        return 1;
    }
    for (DriverProcess* d : {&receiver, &sender}) {
        if (!latencyAnswer(*d, QStringLiteral("tagmap-discuss"), QStringLiteral("tagmap_discuss")).value(QStringLiteral("ok")).toBool()) {
            std::printf("the discussion group was not entered\n");
            return 1;
        }
    }
    const Delivery group =
        typedToShown(sender, receiver, QStringLiteral("lat-discuss-send"), QStringLiteral("热聊时延"), plainFrom, plainTo);
    if (group.shown.empty() || group.delivered.empty()) {
        std::printf("discussion group sent -> shown failed\n");
        return 1;
    }
    constexpr double kGroupGoalMs = 300;
    std::printf("discussion group sent -> shown (ms; median / best of %d; goal %.0f ms), load %s\n", int(group.shown.size()),
                kGroupGoalMs, qPrintable(machineLoad()));
    std::printf("  app, typed to shown              %7.1f / %7.1f   goal %s\n", median(group.shown), best(group.shown),
                median(group.shown) <= kGroupGoalMs ? "met" : "missed");
    std::printf("    of which typed to the receiver's push %.1f, push to drawn %.1f\n", median(group.pushed),
                median(group.drawn));
    std::printf("  plain client, sent to pushed     %7.1f / %7.1f\n", median(group.delivered), best(group.delivered));
    return 0;
}
