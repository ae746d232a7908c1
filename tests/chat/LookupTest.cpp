// The look-ups of organisation names and people, and the one-request-per-uid rule.
#include "ChatTestSupport.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetDataPanel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"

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
    session.getOrgNameByOrgID("bad", [&](const QString& n) { names << n; }, FailurePolicy::silent());
    session.getOrgNameByOrgID("o1", [&](const QString& n) { names << n; }, FailurePolicy::silent());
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
    const auto ask = [&](const QString& uid) { session.getUserInfoFromServerBy(uid, stored, FailurePolicy::silent()); };
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    ask("55");
    ask("55");
    // Another uid's look-up, sent after both, arrives after anything they sent.
    ask("56");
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
    ask("55");
    // Asked again while that one is out: both hear its one answer.
    ask("55");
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
    QList<RequestAnswer> failures;
    // Not asked: it fails as without a link, once.
    session.getUserNameByUid("", [&](std::shared_ptr<CD_User>) { ++calls; },
                             FailurePolicy::caller([&](const RequestAnswer& a) { failures << a; }));
    // A look-up with a uid, asked next, is the first the server sees.
    session.getUserNameByUid("58", [](std::shared_ptr<CD_User>) {}, FailurePolicy::silent());
    ASSERT_TRUE(server.waitForFrame("api.userHandler.get_user_info"));
    const auto frames = server.frames("api.userHandler.get_user_info");
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().body.value("opt_uid"), "58");
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().outcome, RequestAnswer::Outcome::NoLink);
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
        session.getUserInfoFromServerBy("57", [&told](const QVariantMap&) { ++told; }, FailurePolicy::silent());
        ASSERT_TRUE(server.waitForFrame(route));
        if (!c.reply) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
        ASSERT_TRUE(waitUntil([&] { return !session.isUserInfoRequestInFlight("57"); }));
        testsupport::spin(20);
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(CD_UserManager::getUserByUid("57"));
    }
}

// Every look-up answers its caller exactly once however it ends: the record to the callback, or
// the failure with its reason to the caller's policy.
TEST_F(LookupTest, EveryLookUpAnswersOnceHoweverItEnds) {
    using Outcome = RequestAnswer::Outcome;
    using Found = std::function<void(const QString& record)>;
    const auto ok = [](const QVariantMap& data) { return QVariantMap{{"code", 200}, {"data", data}}; };
    struct LookUp {
        const char* name;
        QString route;
        QVariantMap reply;  // the good reply, as the server sends it
        QString record;     // what the callback is handed of it
        bool needsRecord;   // a reply of code 200 without the record asked for is a failure
        std::function<void(GetData&, Found, FailurePolicy)> ask;
    };
    const QList<LookUp> lookUps{
        {"organisation name", "org2.orgHandler.get_org_info", ok({{"org_id", "o7"}, {"org_name", "七部"}}), "七部",
         false,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getOrgNameByOrgID("o7", [found](const QString& name) { found(name); }, std::move(f));
         }},
        {"person", "api.userHandler.get_user_info", ok({{"uid", "71"}, {"nickname", "七一"}}), "71", true,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getUserNameByUid("71", [found](std::shared_ptr<CD_User> u) { found(u->uid()); }, std::move(f));
         }},
        {"person with his data", "api.userHandler.get_user_info", ok({{"uid", "72"}, {"nickname", "七二"}}), "七二",
         true,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getUserInfoFromServerBy(
                 "72", [found](const QVariantMap& p) { found(p.value("nickname").toString()); }, std::move(f));
         }},
        {"organisation", "org2.orgHandler.get_org_info", ok({{"org_id", "o8"}, {"org_name", "八部"}}), "o8", true,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getOrgInfoFromServerBy("o8", [found](std::shared_ptr<CD_Organization> o) { found(o->org_id()); },
                                      std::move(f));
         }},
        {"qun", "api.qunHandler.list_qun",
         ok({{"qun_list", QVariantList{QVariantMap{{"qid", "q6"}}, QVariantMap{{"qid", "q7"}, {"qun_name", "七群"}}}}}),
         "q7", true,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getQunInfoFromServerBy("q7", [found](std::shared_ptr<CD_Qun> q) { found(q->qid()); }, std::move(f));
         }},
        {"latest messages", "api.initHandler.get_latest_msg_list_30",
         ok({{"msg_list", QVariantList{}}, {"time", 1700000001000.0}}), "", false,
         [](GetData& s, Found found, FailurePolicy f) {
             s.getMyOfflineMessage([found](const QVariant&) { found(QString()); }, std::move(f));
         }},
    };
    struct Case {
        const char* name;
        std::optional<QVariantMap> reply;  // nothing: no reply in time
        bool linked;
        std::optional<Outcome> failure;  // nothing: the look-up finds its record
    };
    const QList<Case> cases{
        {"reply", QVariantMap(), true, std::nullopt},
        {"refusal", QVariantMap{{"code", 404}, {"error_string", "不存在"}}, true, Outcome::ServerError},
        {"reply without the record", ok({}), true, Outcome::Malformed},
        {"no reply", std::nullopt, true, Outcome::TimedOut},
        {"no link", QVariantMap(), false, Outcome::NoLink},
    };
    for (const LookUp& l : lookUps) {
        for (const Case& c : cases) {
            if (!l.needsRecord && c.failure == Outcome::Malformed) continue;
            SCOPED_TRACE(std::string(l.name) + ": " + c.name);
            const std::optional<QVariantMap> reply = c.reply && c.reply->isEmpty() ? std::optional(l.reply) : c.reply;
            server.onRoute(l.route, [reply](const testsupport::WsFrame&) { return reply; });
            server.clearFrames();
            if (!c.linked) session.setVelaroInstance(nullptr);
            QStringList found;
            QList<RequestAnswer> failures;
            l.ask(session, [&found](const QString& record) { found << record; },
                  FailurePolicy::caller([&failures](const RequestAnswer& a) { failures << a; }));
            if (c.linked) {
                ASSERT_TRUE(server.waitForFrame(l.route));
            }
            if (!c.reply) clock.advance(Velaro::kRequestTimeoutSeconds * 1000 + 1000);
            ASSERT_TRUE(waitUntil([&] { return found.size() + failures.size() > 0; }));
            // A late second answer would come within these turns of the loop.
            testsupport::spin(20);
            session.setVelaroInstance(link);
            if (!c.failure) {
                EXPECT_EQ(found, QStringList{l.record});
                EXPECT_TRUE(failures.isEmpty());
                continue;
            }
            EXPECT_TRUE(found.isEmpty());
            ASSERT_EQ(failures.size(), 1);
            EXPECT_EQ(failures.first().outcome, *c.failure);
            if (c.failure == Outcome::ServerError) {
                EXPECT_EQ(failures.first().serverText(), "不存在");
            }
        }
    }
    // No reply without its record left a blank one behind.
    EXPECT_FALSE(CD_OrganizationManager::getOrganizationByOrgId(QString()));
    EXPECT_FALSE(CD_UserManager::getUserByUid(QString()));
}

// The login's last look-up opens the home screen once the user's record is in; one that fails
// ends the login with its alert and takes the panel away, instead of leaving it hanging.
TEST_F(LookupTest, TheLookUpBeforeTheHomeScreenEndsTheLoginEitherWay) {
    struct Case {
        const char* name;
        QVariantMap reply;
        int homes;
        QStringList alerts;
    };
    const Case cases[] = {
        {"answered", QVariantMap{{"code", 200}, {"data", QVariantMap{{"uid", "59"}, {"nickname", "五九"}}}}, 1,
         QStringList()},
        {"refused", QVariantMap{{"code", 404}, {"error_string", "用户不存在"}}, 0,
         QStringList{"alert:" + GetData::kUserDetailFailText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int homes = 0;
        GetDataHooks::update([&homes](GetDataHooks& h) { h.gotoMainVC = [&homes] { ++homes; }; });
        server.replyTo("api.userHandler.get_user_info", c.reply);
        alerts.clear();
        session.setIsLogin_ing(true);
        session.loadingView()->setHidden(false);
        session.getUserInfoFromServerBy("59", QStringLiteral("pushToMainView"));
        ASSERT_TRUE(waitUntil([&] { return !session.isLogin_ing(); }));
        testsupport::spin(20);
        EXPECT_EQ(homes, c.homes);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_TRUE(session.loadingView()->isHidden());
    }
}
