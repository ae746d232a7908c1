// The look-ups of organisation names and people, and the one-request-per-uid rule.
#include "ChatTestSupport.h"
#include "Storage/CD_User.h"
#include "Storage/CD_UserManager.h"

using namespace chattest;
using testsupport::spin;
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
    ASSERT_TRUE(waitUntil([&] { return !names.isEmpty(); }));
    spin(50);
    EXPECT_EQ(names, QStringList{"Org A"});
    const auto frame = server.frames("org2.orgHandler.get_org_info").last();
    EXPECT_EQ(frame.body.value("my_org_id"), "o1");
}

TEST_F(LookupTest, OneUserInfoRequestPerUidUntilAnswerOrTimeOut) {
    int calls = 0;
    GetDataHooks::update([&](GetDataHooks& h) {
        h.showIncomingCallAlert = [&](const QVariantMap& caller) -> QWidget* {
            ++calls;
            EXPECT_EQ(caller.value("nickname"), "Caller");
            return nullptr;
        };
    });
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    session.getUserInfoFromServerBy("55", "receiveCall");
    session.getUserInfoFromServerBy("55", "receiveCall");
    ASSERT_TRUE(server.waitForFrame("api.userHandler.get_user_info"));
    spin(50);
    EXPECT_EQ(server.frames("api.userHandler.get_user_info").size(), 1);
    EXPECT_TRUE(session.isUserInfoRequestInFlight("55"));

    // No answer: the mark goes with the time-out and the next look-up is sent.
    clock.advance(GetData::kMessageTimeoutMs + 1000);
    spin(10);
    EXPECT_FALSE(session.isUserInfoRequestInFlight("55"));
    server.replyTo("api.userHandler.get_user_info",
                   {{"code", 200}, {"data", QVariantMap{{"uid", "55"}, {"nickname", "Caller"}}}});
    session.getUserInfoFromServerBy("55", "receiveCall");
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(session.isUserInfoRequestInFlight("55"));
    const auto user = CD_UserManager::getUserByUid("55");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nickname(), "Caller");
}

TEST_F(LookupTest, UserByUidNeedsAUid) {
    int calls = 0;
    session.getUserNameByUid("", [&](std::shared_ptr<CD_User>) { ++calls; });
    spin(50);
    EXPECT_TRUE(server.frames("api.userHandler.get_user_info").isEmpty());
    EXPECT_EQ(calls, 0);
}
