// The local server's side of the tag map and the Q&A service: a search by names or ids lists
// users of the city with the named tags of the kind, never the asker nor one who hides the
// kind, volunteers only when asked, the given uids left out and at most the count, in the order
// of the seed; the entrance's page, the ban switch, the members who never signed in, and the
// seeded experts' creation type, told in their records and in searches.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "TestHelpers.h"
#include "server/ServerTestClient.h"

namespace {

using servertest::signInDemoUser;

class TagMapServer : public testing::Test {
protected:
    testsupport::ServerProcess server;

    void SetUp() override {
        ASSERT_TRUE(server.start({"--zvoc-banned", "1003", "--tag-search-seed", "7"})) << server.output().toStdString();
    }
    servertest::SignedInUser user(int n) { return signInDemoUser(server.httpPort(), server.wsPort(), n); }
    static QStringList uidsOf(const QVariantMap& reply, const QString& listKey) {
        QStringList out;
        for (const QVariant& p : reply.value("data").toMap().value(listKey).toList()) out << p.toMap().value("uid").toString();
        return out;
    }
};

TEST_F(TagMapServer, SearchesFindTheCitysCarriersExceptTheAskerAndThoseWhoHide) {
    auto one = user(1);
    auto two = user(2);
    ASSERT_FALSE(one.uid.isEmpty());
    const QString byNames = "api.hobbyHandler.get_user_list_by_hobby_name_random";
    QVariantMap body{{"my_uid", one.uid},           {"tagNames", QVariantList{"篮球"}}, {"city_id", "310100"},
                     {"user_count", 30},            {"exists_uids_already", QVariantList{}},
                     {"only_show_volunteer", 0}};
    auto reply = one.link->request(byNames, body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("code").toInt(), 200);
    EXPECT_EQ(reply->value("data").toMap().value("uid"), one.uid) << "the data is the asker";
    EXPECT_EQ(uidsOf(*reply, "random_hobby_user_list"), QStringList{"1002"});
    const QVariantMap found = reply->value("data").toMap().value("random_hobby_user_list").toList().value(0).toMap();
    EXPECT_TRUE(found.contains("map_info"));
    EXPECT_EQ(found.value("user_hobby_relation").toList().size(), 2);

    // The asker himself never, another city nobody, volunteers only none, left out none.
    auto asTwo = body;
    asTwo["my_uid"] = two.uid;
    EXPECT_TRUE(uidsOf(*two.link->request(byNames, asTwo), "random_hobby_user_list").isEmpty());
    auto beijing = body;
    beijing["city_id"] = "110100";
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, beijing), "random_hobby_user_list").isEmpty());
    auto volunteers = body;
    volunteers["only_show_volunteer"] = 1;
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, volunteers), "random_hobby_user_list").isEmpty());
    auto leftOut = body;
    leftOut["exists_uids_already"] = QVariantList{"1002"};
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, leftOut), "random_hobby_user_list").isEmpty());
    auto none = body;
    none["user_count"] = 0;
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, none), "random_hobby_user_list").isEmpty());

    // By ids, with the count as text.
    auto ids = one.link->request("api.hobbyHandler.get_user_list_by_hobby_random",
                                 {{"my_uid", one.uid}, {"hobby_ids", QVariantList{"t1-1"}}, {"city_id", "310100"},
                                  {"user_count", "30"}, {"exists_uids_already", QVariantList{}}});
    EXPECT_EQ(uidsOf(*ids, "random_hobby_user_list"), QStringList{"1002"});

    // 2 hides his hobbies from searches: gone.
    auto hidden = two.link->request("api.userTagHandler.modify_user_tag_info",
                                    {{"my_uid", two.uid}, {"opt_uid", two.uid}, {"user_hobby_donot_disturb", 1}});
    ASSERT_EQ(hidden->value("code").toInt(), 200);
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, body), "random_hobby_user_list").isEmpty());

    // Bad input: names that are no list, an overlong list, a city that is no number.
    auto bad = body;
    bad["tagNames"] = "篮球";
    EXPECT_EQ(one.link->request(byNames, bad)->value("code").toInt(), 400);
    bad = body;
    bad["city_id"] = "上海";
    EXPECT_EQ(one.link->request(byNames, bad)->value("code").toInt(), 400);
    bad = body;
    bad["tagNames"] = QVariantList{QString(500, QChar(u'长'))};
    EXPECT_TRUE(uidsOf(*one.link->request(byNames, bad), "random_hobby_user_list").isEmpty());
}

TEST_F(TagMapServer, TheQAndAServiceEntranceBanExpertAndNeverSignedInMembers) {
    auto one = user(1);
    auto three = user(3);
    auto five = user(5);
    auto entrance = one.link->request("api.zvocUserHandler.zvocUserAuth", {{"my_uid", one.uid}});
    ASSERT_EQ(entrance->value("code").toInt(), 200);
    const QString url = entrance->value("data").toMap().value("url").toString();
    EXPECT_TRUE(url.startsWith(QString("http://127.0.0.1:%1/").arg(server.httpPort()))) << url.toStdString();
    EXPECT_FALSE(entrance->value("data").toMap().value("accessToken").toString().isEmpty());
    servertest::HttpClient http(server.httpPort());
    const auto page = http.get(QUrl(url).path().mid(1));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("ZeltaVoice"));

    const QVariantMap banBody{{"my_uid", three.uid}, {"opt_uid", three.uid}};
    EXPECT_EQ(three.link->request("api.zvocUserHandler.checkUserIsBanned", banBody)->value("data"), true);
    EXPECT_EQ(one.link->request("api.zvocUserHandler.checkUserIsBanned", {{"my_uid", one.uid}, {"opt_uid", one.uid}})
                  ->value("data"),
              false);

    const auto detail = five.link->request("api.systemHandler.getUserDetail", {{"my_uid", five.uid}});
    const QVariantMap created = detail->value("data").toMap().value("user_info").toMap().value("user_create_info").toMap();
    EXPECT_EQ(created.value("create_types").toList(), QVariantList{12});
    const auto oneDetail = one.link->request("api.systemHandler.getUserDetail", {{"my_uid", one.uid}});
    EXPECT_FALSE(oneDetail->value("data").toMap().value("user_info").toMap().contains("user_create_info"));
    // Another user's record and a search of answers tell the experts (3 and 5) as such.
    const auto threeInfo = one.link->request("api.userHandler.get_user_info", {{"my_uid", one.uid}, {"opt_uid", three.uid}});
    EXPECT_EQ(threeInfo->value("data").toMap().value("user_create_info").toMap().value("create_types").toList(),
              QVariantList{12});
    const auto twoInfo = one.link->request("api.userHandler.get_user_info", {{"my_uid", one.uid}, {"opt_uid", "1002"}});
    EXPECT_FALSE(twoInfo->value("data").toMap().contains("user_create_info"));
    const auto answerers = one.link->request(
        "api.tagZvocAnswerHandler.get_user_list_by_tag_zvoc_answer_name_random",
        {{"my_uid", one.uid}, {"tagNames", QVariantList{"法律咨询"}}, {"city_id", "310100"}, {"user_count", 30},
         {"exists_uids_already", QVariantList{}}, {"only_show_volunteer", 0}});
    const QVariantList found = answerers->value("data").toMap().value("random_tag_zvoc_answer_user_list").toList();
    ASSERT_EQ(found.size(), 2);
    for (const QVariant& p : found)
        EXPECT_EQ(p.toMap().value("user_create_info").toMap().value("create_types").toList(), QVariantList{12});

    // Members of the head organisation who never signed in: not 1, 3 or 5.
    const QString route = "api.orgManageHandler.get_org_members_for_never_login_to_mobile";
    const auto never = one.link->request(route, {{"my_uid", one.uid}, {"org_id", "1"}});
    ASSERT_EQ(never->value("code").toInt(), 200) << never->value("error_string").toString().toStdString();
    QStringList uids;
    for (const QVariant& m : never->value("data").toList()) uids << m.toMap().value("uid").toString();
    EXPECT_FALSE(uids.contains(one.uid));
    EXPECT_FALSE(uids.contains(three.uid));
    EXPECT_FALSE(uids.isEmpty());
    // Not for a plain member.
    auto twenty = user(20);
    EXPECT_EQ(twenty.link->request(route, {{"my_uid", twenty.uid}, {"org_id", "1"}})->value("code").toInt(), 556);
}

}  // namespace
