// A text arrives as it was typed, byte for byte, and both apps keep it so: one that begins with
// U+FEFF (which Qt's own UTF-8 and JSON conversions take for a byte-order mark and drop), one
// with it inside, and a plain one; live between open chats and from the push box at a login.
#include <algorithm>

#include "E2eFixture.h"

namespace {

using e2e::DriverProcess;
using e2e::uidOf;
using e2e::withMsgId;

using EndToEndTextBytesTest = e2e::EndToEndFixture;

const QChar kMark(0xFEFF);

QStringList textsWithMarks() {
    return {kMark + QStringLiteral("开头有标记"), QStringLiteral("中间") + kMark + QStringLiteral("有标记"),
            QStringLiteral("没有标记")};
}

// The UTF-8 of a text, so that a failure shows the bytes that differ.
std::string bytesOf(const QVariant& text) { return text.toString().toUtf8().toHex(' ').toStdString(); }

// The texts the app stored of its conversation with uid, from its store, once there are as many
// as were sent (a push is reported as it comes in, before the app has stored it).
QStringList storedTexts(DriverProcess& d, const QString& uid) {
    const auto list = d.ask(QStringLiteral("media-list ") + uid, QStringLiteral("media_list"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("messages")).toList().size() >= textsWithMarks().size();
    });
    EXPECT_TRUE(list);
    QStringList texts;
    if (list) {
        for (const QVariant& m : list->value(QStringLiteral("messages")).toList())
            texts << m.toMap().value(QStringLiteral("text")).toString();
    }
    return texts;
}

void expectSameBytes(QStringList got, QStringList want) {
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(bytesOf(got[i]), bytesOf(want[i]));
}

// The newest report of b's chat that shows a bubble with exactly this text in this state.
bool chatShows(DriverProcess& d, const QString& text, const QString& state) {
    return testsupport::waitUntil([&] {
        for (auto it = d.events.crbegin(); it != d.events.crend(); ++it) {
            if (it->value(QStringLiteral("event")) != QLatin1String("bubbles")) continue;
            for (const QVariant& row : it->value(QStringLiteral("rows")).toList()) {
                const QVariantMap r = row.toMap();
                if (r.value(QStringLiteral("text")).toString() == text &&
                    (state.isEmpty() || r.value(QStringLiteral("state")) == state))
                    return true;
            }
            return false;
        }
        return false;
    }, e2e::kStepMs);
}

TEST_F(EndToEndTextBytesTest, TextsTypedInAnOpenChatArriveAndAreStoredByteForByte) {
    auto users = loggedInTogether({1, 2});
    DriverProcess& a = *users[0];
    DriverProcess& b = *users[1];
    for (auto [d, peer] : {std::pair{&a, QStringLiteral("李明")}, std::pair{&b, QStringLiteral("王建国")}}) {
        d->command(QStringLiteral("chat-open ") + peer);
        ASSERT_TRUE(d->waitFor(QStringLiteral("chat_opened")));
    }
    for (const QString& text : textsWithMarks()) {
        const int pushesBefore = b.count(QStringLiteral("push"));
        a.command(QStringLiteral("chat-type ") + text);
        EXPECT_TRUE(chatShows(a, text, QStringLiteral("sent"))) << bytesOf(text);
        const auto push = b.waitForNth(QStringLiteral("push"), pushesBefore);
        ASSERT_TRUE(push);
        EXPECT_EQ(bytesOf(push->value(QStringLiteral("text"))), bytesOf(text));
        EXPECT_TRUE(chatShows(b, text, {})) << bytesOf(text);
    }
    expectSameBytes(storedTexts(a, uidOf(2)), textsWithMarks());
    expectSameBytes(storedTexts(b, uidOf(1)), textsWithMarks());
}

TEST_F(EndToEndTextBytesTest, TextsWaitingInThePushBoxArriveAndAreStoredByteForByte) {
    auto a = loggedIn(1);
    QVariantList ids;
    for (const QString& text : textsWithMarks()) {
        const int before = a->count(QStringLiteral("media_sent"));
        a->command(QStringLiteral("media-text %1 %2").arg(uidOf(3), text));
        const auto sent = a->waitForNth(QStringLiteral("media_sent"), before);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->value(QStringLiteral("state")).toString(), QStringLiteral("sent"));
        EXPECT_EQ(bytesOf(sent->value(QStringLiteral("text"))), bytesOf(text));  // the sender's store
        ids << sent->value(QStringLiteral("msg_id"));
    }
    auto c = loggedIn(3);
    QStringList arrived;
    for (const QVariant& id : ids) {
        const auto push = c->waitFor(QStringLiteral("push"), withMsgId(id));
        ASSERT_TRUE(push);
        EXPECT_TRUE(push->value(QStringLiteral("offline")).toBool());
        arrived << push->value(QStringLiteral("text")).toString();
    }
    expectSameBytes(arrived, textsWithMarks());
    expectSameBytes(storedTexts(*c, uidOf(1)), textsWithMarks());
    expectSameBytes(storedTexts(*a, uidOf(3)), textsWithMarks());
}

}  // namespace
