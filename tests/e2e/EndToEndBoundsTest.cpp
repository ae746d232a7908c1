// The bounds end to end: a receiver whose pending texts are far more than one push box reply
// holds (more than the app takes in one frame) still logs in, and the app takes in every text
// once.
#include <QtCore/QSet>

#include "E2eFixture.h"
#include "client/GetData/GetData.h"
#include "server/ServerTestClient.h"

namespace e2ebounds {

using e2e::phoneOf;

class EndToEndBoundsTest : public e2e::EndToEndFixture {};

TEST_F(EndToEndBoundsTest, ALoginWithPendingTextsBeyondOneReplyConnectsAndStoresEachTextOnce) {
    // The sender is a plain client; the receiver has never logged in, so all of it waits.
    const QVariantMap sender = servertest::login(server.httpPort(), phoneOf(1), QStringLiteral("123456"));
    servertest::LinkClient link;
    ASSERT_TRUE(link.open(server.wsPort()));
    ASSERT_EQ(link.request(QStringLiteral("connector.entryHandler.connect"),
                           {{QStringLiteral("token"), sender.value(QStringLiteral("access_token"))},
                            {QStringLiteral("uid"), e2e::uidOf(1)}})
                  ->value(QStringLiteral("code")).toInt(),
              200);
    // Texts at the bound: together past what the app reads in one message.
    constexpr int kTexts = 620;
    QSet<QString> sent;
    const QString longText(GetData::kMaxChatTextLength - 4, QChar(u'长'));
    for (int i = 0; i < kTexts; ++i) {
        const auto reply = link.request(QStringLiteral("api.msgHandler.send_msg_by_text"),
                                        {{QStringLiteral("my_uid"), e2e::uidOf(1)},
                                         {QStringLiteral("opt_uid"), e2e::uidOf(2)},
                                         {QStringLiteral("text"), QStringLiteral("%1").arg(i, 4) + longText}});
        ASSERT_TRUE(reply);
        sent.insert(reply->value(QStringLiteral("data")).toMap().value(QStringLiteral("msg_id")).toString());
    }
    ASSERT_EQ(sent.size(), kTexts);

    // "connected": the login went through its box, which takes a while with this much in it.
    auto b = loggedIn(2, 60000);
    auto received = [&] {
        QSet<QString> ids;
        for (const auto& e : b->events) {
            if (e.value(QStringLiteral("event")) == QLatin1String("push"))
                ids.insert(e.value(QStringLiteral("msg_id")).toString());
        }
        return ids;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return received() == sent; }, 30000));
    EXPECT_TRUE(b->ask(QStringLiteral("stored ") + e2e::uidOf(1), QStringLiteral("stored"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("count")).toInt() == kTexts;
    }));
    EXPECT_TRUE(b->ask(QStringLiteral("pending"), QStringLiteral("pending"), [](const QVariantMap& e) {
        return e.value(QStringLiteral("count")).toInt() == 0;
    }));
}

}  // namespace e2ebounds
