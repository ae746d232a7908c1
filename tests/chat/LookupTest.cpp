// The look-ups of organisation names and people, and the one-request-per-uid rule.
#include "ChatTestSupport.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"

using namespace chattest;
using testsupport::waitUntil;

namespace {
class LookupTest : public ChatTest {};
}  // namespace

TEST_F(LookupTest, OrganisationNameOnlyOnSuccess) {
    QStringList names;
    server.onRoute("org2.orgHandler.get_org_info",
                   [](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
                       if (f.body.value("opt_org_id") == "bad") return QVariantMap{{"code", 500}};
                       return QVariantMap{{"code", 200}, {"data", QVariantMap{{"org_name", "Org A"}}}};
                   });
    session.getOrgNameByOrgID("bad", [&](const QString& n) { names << n; });
    session.getOrgNameByOrgID("o1", [&](const QString& n) { names << n; });
    // Answers come in order: the refused look-up was answered before the good one.
    ASSERT_TRUE(waitUntil([&] { return !names.isEmpty(); }));
    EXPECT_EQ(names, QStringList{"Org A"});
    const auto frame = server.frames("org2.orgHandler.get_org_info").last();
    EXPECT_EQ(frame.body.value("my_org_id"), "o1");
}

TEST_F(LookupTest, OneUserInfoRequestPerUidUntilAnswerOrTimeOut) {
    int calls = 0;
    const auto stored = [&](const QVariantMap& person) {
        ++calls;
        EXPECT_EQ(person.value("nickname"), "Caller");
    };
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    session.getUserInfoFromServerBy("55", stored);
    session.getUserInfoFromServerBy("55", stored);
    // Another uid's look-up, sent after both, arrives after anything they sent.
    session.getUserInfoFromServerBy("56", stored);
    ASSERT_TRUE(waitUntil([&] { return server.frames("api.userHandler.get_user_info").size() >= 2; }));
    const auto frames = server.frames("api.userHandler.get_user_info");
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.first().body.value("opt_uid"), "55");
    EXPECT_EQ(frames.last().body.value("opt_uid"), "56");
    EXPECT_TRUE(session.isUserInfoRequestInFlight("55"));

    // No answer: the mark goes with the time-out and the next look-up is sent.
    clock.advance(GetData::kMessageTimeoutMs + 1000);
    EXPECT_FALSE(session.isUserInfoRequestInFlight("55"));
    server.clearFrames();
    session.getUserInfoFromServerBy("55", stored);
    // Asked again while that one is out: both hear its one answer.
    session.getUserInfoFromServerBy("55", stored);
    const auto asked = server.waitForFrame("api.userHandler.get_user_info");
    ASSERT_TRUE(asked);
    server.reply(asked->id, {{"code", 200}, {"data", QVariantMap{{"uid", "55"}, {"nickname", "Caller"}}}});
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(server.frames("api.userHandler.get_user_info").size(), 1);
    EXPECT_FALSE(session.isUserInfoRequestInFlight("55"));
    const auto user = CD_UserManager::getUserByUid("55");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nickname(), "Caller");
}

TEST_F(LookupTest, UserByUidNeedsAUid) {
    int calls = 0;
    session.getUserNameByUid("", [&](std::shared_ptr<CD_User>) { ++calls; });
    // A look-up with a uid, asked next, is the first the server sees.
    session.getUserNameByUid("58", [](std::shared_ptr<CD_User>) {});
    ASSERT_TRUE(server.waitForFrame("api.userHandler.get_user_info"));
    const auto frames = server.frames("api.userHandler.get_user_info");
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().body.value("opt_uid"), "58");
    EXPECT_EQ(calls, 0);
}

// However a person's look-up ends without him (refused, a reply of the wrong shape, no reply in
// time), its mark goes with its one answer and nobody waiting is told of a person; the next
// look-up of the uid is sent.
TEST_F(LookupTest, AFailedUserInfoLookUpClearsItsMarkOnce) {
    const QString route = QStringLiteral("api.userHandler.get_user_info");
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // nothing: no reply
    };
    const Case cases[] = {
        {"refused", QVariantMap{{"code", 500}, {"error_string", "拒绝"}}},
        {"malformed reply", QVariantMap{{"data", QVariantMap{{"uid", "57"}}}}},
        {"unanswered", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.onRoute(route, [&c](const testsupport::WsFrame&) { return c.reply; });
        server.clearFrames();
        int told = 0;
        session.getUserInfoFromServerBy("57", [&told](const QVariantMap&) { ++told; });
        ASSERT_TRUE(server.waitForFrame(route));
        if (!c.reply) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        ASSERT_TRUE(waitUntil([&] { return !session.isUserInfoRequestInFlight("57"); }));
        testsupport::spin(20);
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(CD_UserManager::getUserByUid("57"));
    }
}
