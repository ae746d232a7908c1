// The conversation list of a receiving app against the local server: the unread counts that
// one-to-one, qun and organisation texts sent while it was away bring at its next login, the
// count going back to nought when the chat is opened, the counts kept over a logout and the
// next login, and a hidden conversation that stays out of the list until shown again.
#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::logOutAndInByHand;
using e2e::phoneOf;
using e2e::uidOf;

using EndToEndConversationTest = e2e::EndToEndFixture;

constexpr int kConvTestOneToOne = 2;
constexpr int kConvTestOrganization = 4;
constexpr int kConvTestQun = 8;

// The listed rows of one conversation in a conv_* event.
QVariantList conversationRowsOf(const QVariantMap& event, const QString& optId) {
    QVariantList out;
    for (const QVariant& row : event.value(QStringLiteral("rows")).toList()) {
        if (row.toMap().value(QStringLiteral("opt_id")).toString() == optId) out.append(row);
    }
    return out;
}

auto conversationNotice(const QString& notice, const QString& optId = {}) {
    return [notice, optId](const QVariantMap& e) {
        return e.value(QStringLiteral("notice")).toString() == notice &&
               (optId.isEmpty() || e.value(QStringLiteral("opt_id")).toString() == optId);
    };
}

auto listsConversation(const QString& optId, bool listed = true) {
    return [optId, listed](const QVariantMap& e) { return conversationRowsOf(e, optId).isEmpty() != listed; };
}

// A driver of demo user n with the conversation list shown (as the home tabs are there when a
// login's offline counts arrive), its login under way; loginDone waits for it.
std::unique_ptr<DriverProcess> withConversationListLoggingIn(const QString& home, int port, int n) {
    auto driver = std::make_unique<DriverProcess>(home);
    EXPECT_TRUE(driver->start(port));
    driver->command(QStringLiteral("conv-show"));
    EXPECT_TRUE(driver->waitFor(QStringLiteral("conv_list")));
    driver->command(QStringLiteral("login %1 123456").arg(phoneOf(n)));
    return driver;
}

bool conversationLoginDone(DriverProcess& d) {
    return testsupport::waitUntil([&] { return d.count(QStringLiteral("connected")) > 0; }, 15000);
}

// Whether the stored one-to-one row of uid comes to count this many unread.
e2e::Waited storedUnreadBecomes(DriverProcess& d, const QString& uid, int unread) {
    return d.ask(QStringLiteral("conv-stored ") + uid, QStringLiteral("conv_stored"),
                 [unread](const QVariantMap& e) { return e.value(QStringLiteral("unread")).toInt() == unread; });
}

// Whether the listed row of the conversation comes to show this badge ("" for none).
e2e::Waited badgeBecomes(DriverProcess& d, const QString& optId, const QString& badge) {
    return d.ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), [optId, badge](const QVariantMap& e) {
        const QVariantList rows = conversationRowsOf(e, optId);
        return rows.size() == 1 && rows.first().toMap().value(QStringLiteral("badge")).toString() == badge;
    });
}

bool topScreenBecomes(DriverProcess& d, const QString& command, const QString& screen) {
    const int before = d.count(QStringLiteral("conv_top"));
    d.command(command);
    const auto top = d.waitForNth(QStringLiteral("conv_top"), before);
    return top && top->value(QStringLiteral("screen")).toString() == screen;
}

TEST_F(EndToEndConversationTest, TextsSentWhileAwayShowAsOneCountedRowUntilTheChatIsOpened) {
    const QString a1 = uidOf(1);
    // B has been here before, so its next login asks the push box from its sync tag; C logs in
    // for the first time and asks for every conversation.
    struct Receiver {
        int n;
        bool seenBefore;
        int qunUnread;  // -1: not in the qun
        std::unique_ptr<DriverProcess> driver;
    };
    Receiver receivers[] = {{2, true, 2, nullptr}, {3, false, -1, nullptr}};
    auto homeOf = [&](int n) { return homes.path() + QStringLiteral("/user%1").arg(n); };
    // B's first visit; the logins of one round run side by side.
    auto b0 = withConversationListLoggingIn(homeOf(receivers[0].n), server.httpPort(), receivers[0].n);
    auto a = loggedIn(1);
    ASSERT_TRUE(conversationLoginDone(*b0));
    b0.reset();

    for (const Receiver& r : receivers) {
        for (const char* text : {"第一条", "第二条", "第三条"})
            ASSERT_TRUE(send(*a, uidOf(r.n), QString::fromUtf8(text)).isValid());
    }
    // Qun 1 holds B but not C; organisation 1 holds everyone.
    for (const char* post : {"group-post 3 1 群一", "group-post 3 1 群二", "group-post 2 1 全员"}) {
        const int before = a->count(QStringLiteral("group_posted"));
        a->command(QString::fromUtf8(post));
        const auto posted = a->waitForNth(QStringLiteral("group_posted"), before);
        ASSERT_TRUE(posted);
        ASSERT_EQ(posted->value(QStringLiteral("code")).toInt(), 200);
    }
    for (Receiver& r : receivers) r.driver = withConversationListLoggingIn(homeOf(r.n), server.httpPort(), r.n);

    const QString collection = QStringLiteral("kNotificationConversationOfflineUnreadCollection");
    for (Receiver& r : receivers) {
        SCOPED_TRACE(r.seenBefore ? "with a sync tag" : "first login");
        DriverProcess& d = *r.driver;
        ASSERT_TRUE(conversationLoginDone(d));
        const auto counted = d.waitFor(QStringLiteral("conv_notice"), conversationNotice(collection));
        ASSERT_TRUE(counted);
        const QVariantList rows = conversationRowsOf(*counted, a1);
        ASSERT_EQ(rows.size(), 1);
        const QVariantMap row = rows.first().toMap();
        EXPECT_EQ(row.value(QStringLiteral("category")).toInt(), kConvTestOneToOne);
        EXPECT_TRUE(row.value(QStringLiteral("text")).toString().endsWith(QStringLiteral("第三条")));
        EXPECT_EQ(row.value(QStringLiteral("unread")).toInt(), 3);
        EXPECT_EQ(row.value(QStringLiteral("badge")).toString(), QStringLiteral("3"));
        EXPECT_TRUE(storedUnreadBecomes(d, a1, 3));
        auto unreadIn = [&](int category) {
            for (const QVariant& listed : conversationRowsOf(*counted, QStringLiteral("1"))) {
                if (listed.toMap().value(QStringLiteral("category")).toInt() == category)
                    return listed.toMap().value(QStringLiteral("unread")).toInt();
            }
            return -1;
        };
        EXPECT_EQ(unreadIn(kConvTestQun), r.qunUnread);
        EXPECT_EQ(unreadIn(kConvTestOrganization), 1);
        EXPECT_EQ(counted->value(QStringLiteral("badge")).toLongLong(), 3 + std::max(r.qunUnread, 0) + 1);
        // Every offline text went in once, nothing is left for a later login to count again.
        EXPECT_EQ(d.count(QStringLiteral("push"), [](const QVariantMap& e) { return e.value(QStringLiteral("offline")).toBool(); }),
                  3 + std::max(r.qunUnread, 0) + 1);
        EXPECT_EQ(d.pending(), 0);
    }

    DriverProcess& b = *receivers[0].driver;
    const int listsBefore = b.count(QStringLiteral("conv_list"));
    ASSERT_TRUE(topScreenBecomes(b, QStringLiteral("conv-open 王建国"), QStringLiteral("UserChatEx_VC")));
    EXPECT_TRUE(storedUnreadBecomes(b, a1, 0));
    // The list reloads from the store behind the chat.
    const auto reloaded = b.waitFrom(QStringLiteral("conv_list"), listsBefore);
    ASSERT_TRUE(reloaded);
    // What is left is the qun's and the organisation's.
    EXPECT_EQ(reloaded->value(QStringLiteral("badge")).toLongLong(), 3);
    ASSERT_EQ(conversationRowsOf(*reloaded, a1).size(), 1);
    EXPECT_EQ(conversationRowsOf(*reloaded, a1).first().toMap().value(QStringLiteral("unread")).toInt(), 0);
}

TEST_F(EndToEndConversationTest, UnreadCountsOutlastALogoutAndTheNextLoginUntilTheChatIsOpened) {
    const QString sender = uidOf(2);
    auto one = withConversationListLoggingIn(homes.path() + QStringLiteral("/user1"), server.httpPort(), 1);
    auto two = loggedIn(2);
    ASSERT_TRUE(conversationLoginDone(*one));

    // Read live by the app, so the server has nothing left to count for the next login.
    for (const char* text : {"先一条", "再一条"})
        ASSERT_TRUE(send(*two, uidOf(1), QString::fromUtf8(text)).isValid());
    ASSERT_TRUE(badgeBecomes(*one, sender, QStringLiteral("2")));

    ASSERT_TRUE(logOutAndInByHand(*one, 1));
    EXPECT_TRUE(badgeBecomes(*one, sender, QStringLiteral("2")));
    EXPECT_TRUE(storedUnreadBecomes(*one, sender, 2));

    // Opened, the chat is read; it stays read over the next logout and login.
    one->command(QStringLiteral("conv-open 李明"));
    EXPECT_TRUE(storedUnreadBecomes(*one, sender, 0));
    EXPECT_TRUE(badgeBecomes(*one, sender, QString()));

    ASSERT_TRUE(logOutAndInByHand(*one, 1));
    const auto listed = one->ask(QStringLiteral("conv-rows"), QStringLiteral("conv_rows"), listsConversation(sender));
    ASSERT_TRUE(listed);
    const QVariantMap row = conversationRowsOf(*listed, sender).first().toMap();
    EXPECT_EQ(row.value(QStringLiteral("unread")).toInt(), 0);
    EXPECT_EQ(row.value(QStringLiteral("badge")).toString(), QString());
    EXPECT_TRUE(storedUnreadBecomes(*one, sender, 0));
}

TEST_F(EndToEndConversationTest, AHiddenConversationStaysOutOfTheListUntilShownAgain) {
    const QString a1 = uidOf(1);
    auto b = withConversationListLoggingIn(homes.path() + QStringLiteral("/user2"), server.httpPort(), 2);
    auto a = loggedIn(1);
    ASSERT_TRUE(conversationLoginDone(*b));
    const QString added = QStringLiteral("kNotificationConversationAdd");
    const QString updated = QStringLiteral("kNotificationConversationUpdate");

    ASSERT_TRUE(send(*a, uidOf(2), QStringLiteral("先看见")).isValid());
    ASSERT_TRUE(b->waitFor(QStringLiteral("conv_list"), listsConversation(a1)));

    ASSERT_TRUE(topScreenBecomes(*b, QStringLiteral("conv-open 王建国"), QStringLiteral("UserChatEx_VC")));
    b->command(QStringLiteral("conv-hide"));
    ASSERT_TRUE(b->waitFor(QStringLiteral("conv_hidden")));
    ASSERT_TRUE(b->waitFor(QStringLiteral("conv_notice"), [&](const QVariantMap& e) {
        return e.value(QStringLiteral("notice")) == QStringLiteral("kNotificationConversationRemove") &&
               listsConversation(a1, false)(e);
    }));
    ASSERT_TRUE(topScreenBecomes(*b, QStringLiteral("conv-back"), QStringLiteral("Conversation_VC")));

    // New texts reach the list, which leaves the hidden conversation out and uncounted.
    auto rowOfA = [&](const QVariantMap& e) {
        return conversationNotice(added, a1)(e) || conversationNotice(updated, a1)(e);
    };
    const int noticesBefore = b->count(QStringLiteral("conv_notice"), rowOfA);
    for (const char* text : {"隐藏中一", "隐藏中二"})
        ASSERT_TRUE(send(*a, uidOf(2), QString::fromUtf8(text)).isValid());
    ASSERT_TRUE(testsupport::waitUntil([&] { return b->count(QStringLiteral("conv_notice"), rowOfA) >= noticesBefore + 2; },
                                       e2e::kStepMs));
    int checked = 0;
    for (const QVariantMap& e : b->events) {
        if (e.value(QStringLiteral("event")) != QStringLiteral("conv_notice") || !rowOfA(e)) continue;
        if (checked++ < noticesBefore) continue;
        EXPECT_TRUE(conversationRowsOf(e, a1).isEmpty());
        EXPECT_EQ(e.value(QStringLiteral("badge")).toLongLong(), 0);
    }

    // Shown again from the chat, the conversation is listed with its newest text.
    ASSERT_TRUE(topScreenBecomes(*b, QStringLiteral("conv-chat 王建国"), QStringLiteral("UserChatEx_VC")));
    const int listsBefore = b->count(QStringLiteral("conv_list"));
    b->command(QStringLiteral("conv-unhide"));
    ASSERT_TRUE(b->waitFor(QStringLiteral("conv_unhidden")));
    const auto shown = b->waitFrom(QStringLiteral("conv_list"), listsBefore, listsConversation(a1));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(conversationRowsOf(*shown, a1).first().toMap().value(QStringLiteral("text")).toString().endsWith(
        QStringLiteral("隐藏中二")));
}

}  // namespace
