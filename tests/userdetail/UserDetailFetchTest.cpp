// The detailed person look-up against the test server: the person, his tag lists by kind and
// his industries reach their stores, and the caller hears once; the industry table itself.
#include <gtest/gtest.h>

#include "features/Discover/Logic/IndustryHooks.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "TestServer.h"
#include "client/Data/Velaro/Velaro.h"
#include "contacts/ContactsTestSupport.h"

using namespace contactstest;
using testsupport::waitUntil;

namespace {

// Builds one entry of the industry tag list. With an empty info the nested map is left out, so the
// entry names an industry but brings no record for it.
QVariantMap industryTag(const QString& tagId, const QString& industryId, const QVariantMap& info) {
    QVariantMap tag{{"tag_id", tagId}, {"industry_id", industryId}};
    if (!info.isEmpty()) tag.insert("tag_industry_info", QVariantMap{{"industry_info", info}});
    return tag;
}

// Sends real requests over a link to a local test server. Tag lists are caught by a hook and
// written to filed as text, while persons and industries go to their stores, where the tests read
// them back.
class UserDetailFetchTest : public SignedInTest {
protected:
    testsupport::TestServer server;
    std::shared_ptr<Velaro> link;
    // The session is shared by the process and outlives the fixture, so whatever SetUp() puts into
    // it must be taken out in TearDown().
    GetData& session = GetData::data();
    QStringList filed;  // "<kind>/<industry>/<uid>: <tag ids>"

    void SetUp() override {
        SignedInTest::SetUp();
        IndustryHooks::install();
        GetDataHooks::update([this](GetDataHooks& h) {
            h.saveUserTagList = [this](const QString& kind, const QString& industryId,
                                       const QVariantList& tags, const QString& uid) {
                QStringList ids;
                for (const QVariant& t : tags) ids << t.toMap().value("tag_id").toString();
                // Hobby and similar lists have no industry, which leaves the middle part empty, as
                // in "hobby//2002: h1".
                filed << QStringLiteral("%1/%2/%3: %4").arg(kind, industryId, uid, ids.join(','));
            };
        });
        link = session.newVelaroInstance();
        link->connectToHost(server.host(), server.wsPort());
        // The session gets the link once it is open, so the first request of a test already has a
        // working connection.
        ASSERT_TRUE(waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
    }
    void TearDown() override {
        // The session lets go of the link before the fixture does, and both happen before the
        // sign-in is undone.
        session.setVelaroInstance(nullptr);
        link.reset();
        SignedInTest::TearDown();
    }
    // The reply is copied into the handler, because it is used later, when a frame arrives, and
    // again for further requests on the same route.
    void answer(const QString& route, const QVariantMap& reply) {
        server.onRoute(route, [reply](const testsupport::WsFrame&) { return std::optional(reply); });
    }
};

TEST_F(UserDetailFetchTest, TwoIndustriesGiveTwoListsAndTwoRecordsAndOneCallback) {
    // The id is a number here and a string in the next record; both must match the string ids of
    // the tags. The limit of 5 sits in the nested map, and the empty logo must give way to the
    // default one.
    const QVariantMap law{{"_id", 7}, {"name", "法律"}, {"logo", ""},
                          {"user_industry_manage_info", QVariantMap{{"max_org_count", 5}}}};
    const QVariantMap health{{"_id", "8"}, {"name", "医疗"}, {"logo", "http://127.0.0.1/h.png"}};
    const QVariantMap data{
        {"uid", "2002"},
        {"nickname", "李四"},
        {"user_hobby_relation", QVariantList{QVariantMap{{"tag_id", "h1"}}}},
        {"user_tag_tutor_supply_relation", QVariantList{}},
        {"user_tag_zvoc_answer_relation", QVariantList{QVariantMap{{"tag_id", "a1"}}}},
        {"user_tag_industry_relation",
         QVariantList{industryTag("t1", "7", law), industryTag("t2", "8", health),
                      industryTag("t3", "7", law)}}};
    answer("api.userHandler.get_user_most_detail", {{"code", 200}, {"data", data}});

    for (int round = 0; round < 2; ++round) {
        // The hook appends, so without this the second round would also see the lists of the
        // first.
        filed.clear();
        int calls = 0;
        QString name;
        session.getUserInfoInDetailFromServerByUid("2002", [&](std::shared_ptr<CD_User> user) {
            ++calls;
            name = user ? user->nickname() : QString();
        }, FailurePolicy::silent());
        const auto sent = server.waitForFrame("api.userHandler.get_user_most_detail");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->body.value("opt_uid"), "2002");
        EXPECT_EQ(sent->body.value("my_uid"), kMe);
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        // Gives a second callback time to arrive, so that the count of 1 means something.
        testsupport::spin(20);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(name, "李四");
        // The empty tutor list is not filed. t1 and t3 are joined under industry 7 although t2 for
        // industry 8 stands between them.
        EXPECT_EQ(filed, QStringList({"hobby//2002: h1", "zvoc_answer//2002: a1",
                                      "industry/7/2002: t1,t3", "industry/8/2002: t2"}));
        // A second fetch updates the rows in place: still one per industry and person.
        const auto rows = IndustryLogic::getIndustryListFromDBByUid("2002");
        ASSERT_EQ(rows.size(), 2) << "round " << round;
        const auto lawRow = IndustryManager::shareInstance().getIndustryModelById("7", "2002");
        ASSERT_TRUE(lawRow);
        EXPECT_EQ(lawRow->name, "法律");
        EXPECT_EQ(lawRow->logo, IndustryModel::kDefaultLogo);
        EXPECT_EQ(lawRow->max_org_count, 5);
        EXPECT_EQ(IndustryManager::shareInstance().getIndustryModelById("8", "2002")->logo,
                  "http://127.0.0.1/h.png");
    }
    // The records belong to the person looked up, not to the signed-in user who asked.
    EXPECT_TRUE(IndustryLogic::getIndustryListFromDBByUid(kMe).isEmpty());
}

TEST_F(UserDetailFetchTest, BadTagInputIsSkippedPlainly) {
    QVariantList many;
    // A long list must still arrive as a single filing and must not hold up the callback.
    for (int i = 0; i < 10000; ++i) many << QVariantMap{{"tag_id", QString::number(i)}};
    const QVariantMap data{
        {"uid", "2003"},
        {"nickname", "王五"},
        {"user_hobby_relation", many},
        {"user_tag_industry_relation",
         QVariantList{industryTag("t1", "9", {}), QVariant("not an entry"),
                      QVariantMap{{"tag_id", "t2"}}, industryTag("t3", "10", {{"name", "无编号"}})}}};
    answer("api.userHandler.get_user_most_detail", {{"code", 200}, {"data", data}});
    int calls = 0;
    session.getUserInfoInDetailFromServerByUid("2003", [&](std::shared_ptr<CD_User>) { ++calls; },
                                               FailurePolicy::silent());
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // One hobby list and two lists from the four industry entries: bad entries are dropped without
    // stopping the rest. Industry 9 still gets its tag although no record came with it.
    ASSERT_EQ(filed.size(), 3);
    EXPECT_TRUE(filed[1].startsWith("industry/9/2003: t1"));
    // Neither industry came with a usable record ("_id" missing in the second).
    EXPECT_TRUE(IndustryLogic::getIndustryListFromDBByUid("2003").isEmpty());
}

TEST_F(UserDetailFetchTest, FailuresAndForeignQunsCallNothing) {
    answer("api.userHandler.get_user_most_detail", {{"code", 500}});
    // The reply lists q1 while q9 is asked for below, so the request succeeds but has nothing for
    // its caller.
    answer("api.qunHandler.list_qun",
           {{"code", 200}, {"data", QVariantMap{{"qun_list", QVariantList{QVariantMap{{"qid", "q1"}}}}}}});
    int calls = 0;
    QList<RequestAnswer::Outcome> failures;
    // Collects the outcome of each failure, so the test can tell how often and why the caller was
    // told.
    const auto told = FailurePolicy::caller([&](const RequestAnswer& a) { failures << a.outcome; });
    session.getUserInfoInDetailFromServerByUid("2004", [&](std::shared_ptr<CD_User>) { ++calls; }, told);
    session.getQunInfoFromServerBy("q9", [&](std::shared_ptr<CD_Qun>) { ++calls; }, FailurePolicy::silent());
    ASSERT_TRUE(server.waitForFrame("api.userHandler.get_user_most_detail"));
    ASSERT_TRUE(server.waitForFrame("api.qunHandler.list_qun"));
    // Seeing the frames proves just that the requests left; this wait lets the replies arrive
    // before the test checks that nothing was called.
    testsupport::spin(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CD_UserManager::getUserByUid("2004"), nullptr);
    EXPECT_TRUE(filed.isEmpty());
    // The refused fetch is told to its caller once.
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QList<RequestAnswer::Outcome>{RequestAnswer::Outcome::ServerError});
    // Nothing is sent for an empty uid, and the caller hears it was not asked.
    failures.clear();
    session.getUserInfoInDetailFromServerByUid("", [&](std::shared_ptr<CD_User>) { ++calls; }, told);
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    testsupport::spin(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(failures, QList<RequestAnswer::Outcome>{RequestAnswer::Outcome::NoLink});
    // Still the one request for 2004: the call with the empty uid failed before anything was sent.
    EXPECT_EQ(server.frames("api.userHandler.get_user_most_detail").size(), 1);
}

TEST(IndustryRecord, FromServerDictionary) {
    // Values in the nested map win over the outer ones, so max_org_count goes from 0 to 5, while
    // the null org_count leaves 3 in place. The numeric id 42 becomes text, and the missing logo
    // is replaced by the default.
    const IndustryModel m = IndustryModel::initModelWithDictionaryFromNet(
        {{"_id", 42}, {"max_org_count", 0}, {"org_count", 3}, {"has_web", true},
         {"user_industry_manage_info", QVariantMap{{"max_org_count", 5}, {"org_count", QVariant()}}}});
    EXPECT_EQ(m.x_id, "42");
    EXPECT_EQ(m.max_org_count, 5);
    EXPECT_EQ(m.org_count, 3) << "a null nested value leaves the outer one";
    EXPECT_TRUE(m.has_web);
    EXPECT_EQ(m.logo, IndustryModel::kDefaultLogo);
}

}  // namespace
