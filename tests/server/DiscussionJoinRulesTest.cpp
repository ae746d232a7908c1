// Joining a discussion group: a full group is refused before the user leaves his old one, only
// tags the user carries himself lead into a group, and an industry map with no tag chosen leads
// into the city's group of the whole industry.
#include <gtest/gtest.h>


#include <QtCore/QDir>

#include "ServerProcess.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

class DiscussionJoinRules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        carrier = signInDemoUser(server.httpPort(), server.wsPort(), 2);   // 1002: hobbies 篮球 (t1-1), 摄影 (t1-2)
        stranger = signInDemoUser(server.httpPort(), server.wsPort(), 3);  // 1003: no hobby
        ASSERT_FALSE(carrier.uid.isEmpty());
        ASSERT_FALSE(stranger.uid.isEmpty());
    }
    static QVariantMap ask(SignedInUser& u, const QString& route, QVariantMap body) {
        body.insert("my_uid", u.uid);
        return u.link->request(route, body).value_or(QVariantMap());
    }
    static QVariantMap enter(SignedInUser& u, const QString& tag) {
        return ask(u, "api.tagGroupHandler.enterDiscussionGroup",
                   {{"tag_ids", QVariantList{tag}}, {"city_id", "310100"}, {"city_name", "上海"}});
    }
    static QString groupOf(const QVariantMap& reply) {
        return reply.value("data").toMap().value("tag_group_info").toMap().value("_id").toString();
    }
    // Changes the server's store as many other users would: runs SQL on it.
    bool sql(const QString& statement) { return server.sql(statement).has_value(); }

    testsupport::ServerProcess server;
    SignedInUser carrier, stranger;
};

TEST_F(DiscussionJoinRules, AFullGroupIsRefusedAndTheUserStaysInHisOwn) {
    // The 摄影 group is made, then the user moves on to the 篮球 group.
    const QString photo = groupOf(enter(carrier, "t1-2"));
    ASSERT_FALSE(photo.isEmpty());
    const QString ball = groupOf(enter(carrier, "t1-1"));
    ASSERT_FALSE(ball.isEmpty());
    // 500 others fill the 摄影 group.
    ASSERT_TRUE(sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                   "INSERT INTO tag_group_members SELECT '%1', 'x' || i, 1, '', 0 FROM n")
                        .arg(photo)));
    const int exitsBefore = [&] {
        int n = 0;
        for (const auto& p : carrier.link->pushes()) n += p.value("type") == "notify_exit_discussion_group";
        return n;
    }();
    EXPECT_EQ(enter(carrier, "t1-2").value("code").toInt(), codeValue(ReplyCode::Refused));
    // Still in the 篮球 group, and not told he left it.
    QStringList uids;
    for (const QVariant& v : ask(carrier, "api.tagGroupHandler.getDiscussionGroupUserList", {{"tag_group_id", ball}})
                                 .value("data").toList())
        uids << v.toMap().value("tag_group_user_info").toMap().value("uid").toString();
    EXPECT_TRUE(uids.contains(carrier.uid)) << uids.join(',').toStdString();
    int exitsAfter = 0;
    for (const auto& p : carrier.link->pushes()) exitsAfter += p.value("type") == "notify_exit_discussion_group";
    EXPECT_EQ(exitsAfter, exitsBefore);
}

TEST_F(DiscussionJoinRules, OnlyTagsTheUserCarriesLeadIntoAGroup) {
    const QString ball = groupOf(enter(carrier, "t1-1"));
    ASSERT_FALSE(ball.isEmpty());
    EXPECT_EQ(enter(stranger, "t1-1").value("code").toInt(), codeValue(ReplyCode::Refused));
    ASSERT_EQ(ask(stranger, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", "篮球"}}).value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(groupOf(enter(stranger, "t1-1")), ball);
    // An industry group likewise: 1002 carries 合同审查 of industry 1, 1003 does not.
    const QVariantMap industry{{"tag_ids", QVariantList{"t8-1"}}, {"city_id", "310100"}, {"city_name", "上海"},
                               {"industry_id", "1"}};
    EXPECT_EQ(ask(carrier, "api.tagGroupHandler.enterDiscussionGroup", industry).value("code").toInt(), codeValue(ReplyCode::Ok));
    EXPECT_EQ(ask(stranger, "api.tagGroupHandler.enterDiscussionGroup", industry).value("code").toInt(), codeValue(ReplyCode::Refused));
}

TEST_F(DiscussionJoinRules, AnIndustryMapWithNoTagChosenEntersTheCitysGroupOfTheIndustry) {
    const auto enterIndustry = [&](SignedInUser& u, const QString& industry, const QString& city) {
        return ask(u, "api.tagGroupHandler.enterDiscussionGroup",
                   {{"tag_ids", QVariantList{}}, {"city_id", city}, {"city_name", "上海"}, {"industry_id", industry}});
    };
    // 1002 carries tags of industry 1: he enters its Shanghai group, which has no tags.
    const QVariantMap entered = enterIndustry(carrier, "1", "310100");
    ASSERT_EQ(entered.value("code").toInt(), codeValue(ReplyCode::Ok)) << entered.value("error_string").toString().toStdString();
    const QVariantMap info = entered.value("data").toMap().value("tag_group_info").toMap();
    EXPECT_EQ(info.value("industry_id").toString(), "1");
    EXPECT_EQ(info.value("city_id").toString(), "310100");
    EXPECT_TRUE(info.value("tag_industry_infos").toList().isEmpty());
    // Entered again, it is the same group; another city's is another.
    EXPECT_EQ(groupOf(enterIndustry(carrier, "1", "310100")), groupOf(entered));
    EXPECT_NE(groupOf(enterIndustry(carrier, "1", "110100")), groupOf(entered));
    // Somebody with no tag of the industry is refused; a hobby map still needs a tag.
    EXPECT_EQ(enterIndustry(stranger, "1", "310100").value("code").toInt(), codeValue(ReplyCode::Refused));
    EXPECT_EQ(ask(carrier, "api.tagGroupHandler.enterDiscussionGroup",
                  {{"tag_ids", QVariantList{}}, {"city_id", "310100"}, {"city_name", "上海"}})
                  .value("code").toInt(),
              codeValue(ReplyCode::BadRequest));
}

}  // namespace
