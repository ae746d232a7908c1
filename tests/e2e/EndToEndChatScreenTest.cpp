// The one-to-one chat screen of two app processes against the local server: texts typed in one
// chat appear in the other, a send while the link is down fails on its bubble and goes out on a
// resend once the link is back, and older pages come in above without moving what is read.
#include <QtCore/QJsonDocument>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::uidOf;

using EndToEndChatScreenTest = e2e::EndToEndFixture;

QVariantList chatScreenRows(const QVariantMap& report) { return report.value(QStringLiteral("rows")).toList(); }

QStringList chatScreenTexts(const QVariantMap& report) {
    QStringList out;
    for (const QVariant& row : chatScreenRows(report)) out << row.toMap().value(QStringLiteral("text")).toString();
    return out;
}

QVariantMap chatScreenRowWithText(const QVariantMap& report, const QString& text) {
    for (const QVariant& row : chatScreenRows(report))
        if (row.toMap().value(QStringLiteral("text")) == text) return row.toMap();
    return {};
}

QVariantMap chatScreenRowWithId(const QVariantMap& report, const QString& id) {
    for (const QVariant& row : chatScreenRows(report))
        if (row.toMap().value(QStringLiteral("id")) == id) return row.toMap();
    return {};
}

// The newest report of what the chat shows, once it passes `match`.
e2e::Waited chatScreenShows(DriverProcess& d, const DriverProcess::Match& match, int timeoutMs = e2e::kStepMs) {
    std::optional<QVariantMap> newest, found;
    testsupport::waitUntil(
        [&] {
            for (auto it = d.events.crbegin(); it != d.events.crend(); ++it) {
                if (it->value(QStringLiteral("event")) != QLatin1String("bubbles")) continue;
                newest = *it;
                if (match(*it)) found = *it;
                return found.has_value();
            }
            return false;
        },
        e2e::CaseDeadline::cap(timeoutMs));
    return {found, QStringLiteral("the chat to show what the test waits for (%1 ms); it shows %2")
                       .arg(timeoutMs)
                       .arg(QString::fromUtf8(QJsonDocument::fromVariant(newest.value_or(QVariantMap()))
                                                  .toJson(QJsonDocument::Compact)))};
}

// What the chat shows once everything asked of the server before now has been answered: the
// push box question goes out on the same link after them and its answer comes after theirs.
std::optional<QVariantMap> chatScreenSettled(DriverProcess& d) {
    if (d.pending() < 0) return std::nullopt;
    return d.ask(QStringLiteral("chat-report"), QStringLiteral("chat_report"));
}

bool openChatScreen(DriverProcess& d, const QString& name) {
    d.command(QStringLiteral("chat-open ") + name);
    return d.waitFor(QStringLiteral("chat_opened")).has_value();
}

TEST_F(EndToEndChatScreenTest, TextsTypedInOneChatAppearInTheOtherInOrder) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    ASSERT_TRUE(openChatScreen(*a, QStringLiteral("李明")));
    ASSERT_TRUE(openChatScreen(*b, QStringLiteral("王建国")));
    const QStringList texts{QStringLiteral("第一句"), QStringLiteral("第二句"), QStringLiteral("第三句 with spaces")};
    for (const QString& text : texts) {
        a->command(QStringLiteral("chat-type ") + text);
        // Each waits for its bubble to be confirmed, so the order typed is the order sent.
        ASSERT_TRUE(chatScreenShows(*a, [&](const QVariantMap& r) {
            return chatScreenRowWithText(r, text).value(QStringLiteral("state")) == QLatin1String("sent");
        })) << text.toStdString();
    }

    const auto shown = chatScreenShows(*b, [](const QVariantMap& r) { return r.value(QStringLiteral("count")).toInt() >= 3; });
    ASSERT_TRUE(shown);
    EXPECT_EQ(chatScreenTexts(*shown), texts);
    for (const QVariant& row : chatScreenRows(*shown)) {
        EXPECT_FALSE(row.toMap().value(QStringLiteral("mine")).toBool());
        EXPECT_GE(row.toMap().value(QStringLiteral("y")).toInt(), 0) << "the newest texts are on screen";
    }
    const QStringList sections = shown->value(QStringLiteral("sections")).toStringList();
    ASSERT_EQ(sections.size(), 1);
    // Today's time row as drawn: the day and a 24-hour time with two-digit minutes, no 上午/下午.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^今天 ([01]?\\d|2[0-3]):[0-5]\\d$")).match(sections.first()).hasMatch())
        << sections.first().toStdString();
    // The sender's own chat shows each text once, as sent.
    const auto own = chatScreenSettled(*a);
    ASSERT_TRUE(own);
    EXPECT_EQ(chatScreenTexts(*own), texts);
    for (const QVariant& row : chatScreenRows(*own)) {
        EXPECT_TRUE(row.toMap().value(QStringLiteral("mine")).toBool());
        EXPECT_EQ(row.toMap().value(QStringLiteral("state")).toString(), QStringLiteral("sent"));
    }
}

TEST_F(EndToEndChatScreenTest, ASendWhileTheLinkIsDownFailsOnItsBubbleAndAResendAfterReconnectGoesOut) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    ASSERT_TRUE(openChatScreen(*a, QStringLiteral("李明")));
    ASSERT_TRUE(stopServerFor({a.get(), b.get()}));

    const QString text = QStringLiteral("断线时发的");
    a->command(QStringLiteral("chat-type ") + text);
    const auto failed = chatScreenShows(*a, [&](const QVariantMap& r) {
        const QVariantMap row = chatScreenRowWithText(r, text);
        return row.value(QStringLiteral("state")) == QLatin1String("failed") &&
               row.value(QStringLiteral("failed_button")).toBool();
    });
    ASSERT_TRUE(failed) << "the bubble shows the failed button";
    const QString localId = chatScreenRowWithText(*failed, text).value(QStringLiteral("id")).toString();

    // Counted before the restart: an app may find the server again by itself before it is asked.
    const int beforeA = a->count(QStringLiteral("connected"));
    const int beforeB = b->count(QStringLiteral("connected"));
    ASSERT_TRUE(server.restart());
    for (auto [d, before] : {std::pair{a.get(), beforeA}, std::pair{b.get(), beforeB}}) {
        d->command(QStringLiteral("foreground"));
        ASSERT_TRUE(d->waitForNth(QStringLiteral("connected"), before, e2e::kStepMs));
    }
    // The reconnection reloaded the open chat: the failed bubble is still there, once.
    const auto reloaded = chatScreenShows(*a, [&](const QVariantMap& r) {
        return chatScreenRowWithId(r, localId).value(QStringLiteral("failed_button")).toBool();
    });
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(chatScreenTexts(*reloaded).count(text), 1);

    a->command(QStringLiteral("chat-resend ") + localId);
    const auto sent = chatScreenShows(*a, [&](const QVariantMap& r) {
        const QVariantMap row = chatScreenRowWithText(r, text);
        return row.value(QStringLiteral("state")) == QLatin1String("sent") && !row.value(QStringLiteral("failed_button")).toBool();
    });
    ASSERT_TRUE(sent);
    EXPECT_NE(chatScreenRowWithText(*sent, text).value(QStringLiteral("id")).toString(), localId)
        << "the bubble answers to the server's id";
    EXPECT_EQ(chatScreenTexts(*sent).count(text), 1);
    const auto push = b->waitFor(QStringLiteral("push"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == text;
    });
    ASSERT_TRUE(push);
    EXPECT_EQ(a->count(QStringLiteral("error")), 0);
}

// The conversation tab's header of the driver's home tabs, once it holds `done`.
e2e::Waited headerBecomes(DriverProcess& d, const std::function<bool(const QString&)>& done) {
    return d.ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"),
                 [done](const QVariantMap& e) { return done(e.value(QStringLiteral("header")).toString()); });
}

TEST_F(EndToEndChatScreenTest, AnIdleWindowSaysItIsOfflineFindsTheServerBackWithinSecondsAndItsChatShowsTheNewestThatCame) {
    auto a = std::make_unique<DriverProcess>(homes.path() + QStringLiteral("/user1"));
    ASSERT_TRUE(a->start(server.httpPort()));
    a->command(QStringLiteral("conv-show"));
    ASSERT_TRUE(a->login(e2e::phoneOf(1)));
    auto b = loggedIn(2);
    ASSERT_TRUE(openChatScreen(*a, QStringLiteral("李明")));
    ASSERT_TRUE(headerBecomes(*a, [](const QString& h) { return !h.isEmpty() && !h.contains(QStringLiteral("未连接")); }));

    ASSERT_TRUE(stopServerFor({a.get(), b.get()}));
    ASSERT_TRUE(headerBecomes(*a, [](const QString& h) { return h.endsWith(QStringLiteral("(未连接)")); }));
    // Away long enough for the checks to have spread out: a server that stays away for a while
    // must be found as soon as when it was away a moment.
    constexpr int kAwayMs = 17000;
    QTest::qWait(kAwayMs);

    const int beforeA = a->count(QStringLiteral("connected"));
    const int beforeB = b->count(QStringLiteral("connected"));
    ASSERT_TRUE(server.restart());
    QElapsedTimer back;
    back.start();
    b->command(QStringLiteral("foreground"));
    ASSERT_TRUE(b->waitForNth(QStringLiteral("connected"), beforeB, e2e::kStepMs));
    // Texts that reach the server while the idle window has not found it yet.
    QStringList texts;
    for (int i = 0; i < 15; ++i) {
        texts << QStringLiteral("回来后%1").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(send(*b, uidOf(1), texts.last()).isValid());
    }
    // The idle window is not asked: it finds the server by itself within a few seconds.
    ASSERT_TRUE(a->waitForNth(QStringLiteral("connected"), beforeA, 6000)) << "reconnected after " << back.elapsed() << " ms";
    // The open chat shows what it shows when opened anew: the newest page of what came, in
    // order, the older ones a pull away. On a busy machine the window may find the server while
    // the texts are still being sent; those that come after arrive live and are added as they
    // come, so then every text shows, in order. Either way none is missing below the newest.
    const QStringList newestPage = texts.mid(texts.size() - 10);
    const auto shown = chatScreenShows(*a, [&](const QVariantMap& r) {
        const QStringList onScreen = chatScreenTexts(r);
        return onScreen.mid(onScreen.size() - int(newestPage.size())) == newestPage &&
               (r.value(QStringLiteral("header")) == QStringLiteral("加载更多") || onScreen == texts);
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(headerBecomes(*a, [](const QString& h) { return !h.isEmpty() && !h.contains(QStringLiteral("未连接")); }));
    EXPECT_EQ(a->count(QStringLiteral("error")), 0);
}

TEST_F(EndToEndChatScreenTest, APullLoadsOlderPagesAboveWhatWasOnTopWithoutMovingIt) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    constexpr int kTexts = 25;
    for (int i = 0; i < kTexts; ++i) ASSERT_TRUE(send(*a, uidOf(2), QStringLiteral("消息%1").arg(i, 2, 10, QLatin1Char('0'))).isValid());
    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == QStringLiteral("消息24");
    }));
    ASSERT_TRUE(openChatScreen(*b, QStringLiteral("王建国")));

    const auto pageOf = [](int from, int to) {
        QStringList out;
        for (int i = from; i < to; ++i) out << QStringLiteral("消息%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    };
    const auto first = chatScreenShows(*b, [](const QVariantMap& r) { return r.value(QStringLiteral("count")).toInt() == 10; });
    ASSERT_TRUE(first);
    EXPECT_EQ(chatScreenTexts(*first), pageOf(15, 25));
    EXPECT_GE(chatScreenRowWithText(*first, QStringLiteral("消息24")).value(QStringLiteral("y")).toInt(), 0)
        << "the chat opens on its newest message";

    struct {
        int countAfter;
        int firstShown;
        QString header;
    } const pulls[] = {{20, 5, QStringLiteral("加载更多")}, {25, 0, QStringLiteral("已加载全部数据")}};
    for (const auto& pull : pulls) {
        const auto before = chatScreenShows(*b, [](const QVariantMap&) { return true; });
        const QString formerTop = chatScreenTexts(*before).first();
        b->command(QStringLiteral("chat-pull"));
        const auto after = chatScreenShows(*b, [&](const QVariantMap& r) {
            return r.value(QStringLiteral("count")).toInt() == pull.countAfter &&
                   r.value(QStringLiteral("header")) == pull.header;
        });
        ASSERT_TRUE(after) << pull.countAfter;
        EXPECT_EQ(chatScreenTexts(*after), pageOf(pull.firstShown, kTexts));
        // What was on top when the finger let go is at the top of the view, older texts above it.
        EXPECT_EQ(chatScreenRowWithText(*after, formerTop).value(QStringLiteral("y")).toInt(), 0) << formerTop.toStdString();
        // The server's copy of the page came after the stored one and moved nothing.
        const auto settled = chatScreenSettled(*b);
        ASSERT_TRUE(settled);
        EXPECT_EQ(chatScreenTexts(*settled), chatScreenTexts(*after));
        EXPECT_EQ(chatScreenRowWithText(*settled, formerTop).value(QStringLiteral("y")).toInt(), 0);
    }
}

}  // namespace

namespace {

TEST_F(EndToEndChatScreenTest, AChatOpenedWhileTheServerIsAwayShowsItsStoredHistoryAtOnce) {
    auto a = loggedIn(1);
    auto b = loggedIn(2);
    const QStringList texts{QStringLiteral("存着的一"), QStringLiteral("存着的二")};
    for (const QString& text : texts) ASSERT_TRUE(send(*a, uidOf(2), text).isValid());
    ASSERT_TRUE(b->waitFor(QStringLiteral("push"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("text")) == texts.last();
    }));
    ASSERT_TRUE(stopServerFor({a.get(), b.get()}));

    ASSERT_TRUE(openChatScreen(*b, QStringLiteral("王建国")));
    // Well within the link's 30 s request time-out: nothing waits for the server.
    const auto shown = chatScreenShows(*b, [](const QVariantMap& r) { return r.value(QStringLiteral("count")).toInt() == 2; }, 5000);
    ASSERT_TRUE(shown) << "the stored history did not show while the server was away";
    EXPECT_EQ(chatScreenTexts(*shown), texts);
}

}  // namespace
