// The tag routes as a plain client meets them: the demo users' tags, adding up to the limit,
// the Q&A kinds' certified names only, removal by the owner only, hobby changes pushed to
// related users, recommendations that leave out what is given and held, the settings of the
// caller only, and volunteers.
#include <gtest/gtest.h>

#include "ServerLimits.h"
#include "ServerProcess.h"
#include "client/GetData/FieldLimits.h"
#include "ServerTestClient.h"
#include "ReplyCode.h"
#include "ServerTagKind.h"
#include "foundation/TagKind.h"

using pserver::codeValue;
using pserver::ReplyCode;

using namespace servertest;

namespace {

// The server keeps its own list of the tag kinds: a kind numbered differently on the two sides
// would land in another kind's routes and tables.
TEST(TagKinds, TheServerAndTheAppNumberEveryKindAlike) {
    using pserver::TagKind;
    // The pairs are written by hand, so a new kind is compared only once it has a row here.
    const std::pair<TagKind, TagType> kinds[] = {
        {TagKind::Hobby, TagType::Hobby},
        {TagKind::Need, TagType::Need},
        {TagKind::Adept, TagType::Adept},
        {TagKind::TutorDemand, TagType::TutorDemand},
        {TagKind::TutorSupply, TagType::TutorSupply},
        {TagKind::ZeltaProblem, TagType::ZeltaProblem},
        {TagKind::ZeltaAnswer, TagType::ZeltaAnswer},
        {TagKind::Industry, TagType::Industry},
    };
    for (const auto& [server, app] : kinds) {
        EXPECT_EQ(pserver::kindValue(server), tagTypeValue(app));
        EXPECT_TRUE(pserver::isTagKind(pserver::kindValue(server)));
        // The leading "::" is needed: the using-declaration above makes plain TagKind mean the
        // server's enum, while this check is about the app's type.
        EXPECT_TRUE(::TagKind::isValid(tagTypeValue(app)));
    }
    // The two numbers just outside the range: kinds count from 1 up to kTagKindCount, so 0 and
    // kTagKindCount + 1 must be refused.
    EXPECT_FALSE(pserver::isTagKind(0));
    EXPECT_FALSE(pserver::isTagKind(pserver::kTagKindCount + 1));
}

// No reply gives -1, while a reply without a code gives 0, so a lost answer does not look like a
// success.
int code(const std::optional<QVariantMap>& reply) { return reply ? reply->value("code").toInt() : -1; }
// Without a reply the map is empty, and lookups in it give empty values. A failed request
// therefore shows as a failed expectation and not as a crash.
QVariantMap data(const std::optional<QVariantMap>& reply) { return reply ? reply->value("data").toMap() : QVariantMap(); }

// Each test gets a fresh server process with users 1001 (me) and 1002 (other) signed in, so tags
// added in one test are not there in the next.
class TagRoutes : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        me = signInDemoUser(server.httpPort(), server.wsPort(), 1);
        other = signInDemoUser(server.httpPort(), server.wsPort(), 2);
        ASSERT_FALSE(me.uid.isEmpty());
        ASSERT_FALSE(other.uid.isEmpty());
    }
    // "my_uid" is put in last and replaces one in the body. A test that wants to send a foreign
    // "my_uid" has to call link->request() itself.
    std::optional<QVariantMap> ask(SignedInUser& u, const QString& route, QVariantMap body) {
        body.insert("my_uid", u.uid);
        return u.link->request(route, body);
    }
    // The question is asked by me, whoever the uid belongs to, and the names keep the order of the
    // reply, so a comparison with a list also checks the order.
    QStringList hobbyNames(const QString& uid) {
        QStringList out;
        const auto reply = ask(me, "api.hobbyHandler.get_hobby_info_list_by_uid", {{"opt_uid", uid}});
        for (const QVariant& e : data(reply).value("user_hobby_relation").toList())
            out << e.toMap().value("hobby_info").toMap().value("hobby_name").toString();
        return out;
    }
    // Stands before the signed-in users so that their links are destroyed first and the server
    // process last.
    testsupport::ServerProcess server;
    SignedInUser me, other;
};

TEST_F(TagRoutes, DemoTagsAndTheListsShape) {
    EXPECT_EQ(hobbyNames("1002"), QStringList({"篮球", "摄影"}));
    const auto need = ask(me, "api.needHandler.get_need_info_list_by_uid", {{"opt_uid", "1003"}});
    ASSERT_EQ(code(need), codeValue(ReplyCode::Ok));
    // value(0) on an empty list gives an invalid value and so an empty map; the checks below then
    // fail without reading past the end.
    const QVariantMap entry = data(need).value("user_need_relation").toList().value(0).toMap();
    EXPECT_EQ(entry.value("need_info").toMap().value("need_name"), "英语");
    EXPECT_EQ(entry.value("uid"), "1003");
    EXPECT_TRUE(entry.contains("modefy_time"));
    EXPECT_EQ(data(need).value("uid"), "1003");
    EXPECT_TRUE(data(need).value("user_tag_info").toMap().contains("user_need_donot_disturb"));
    const auto industry = ask(me, "api.tagIndustryHandler.get_tag_industry_info_list_by_uid",
                              {{"opt_uid", "1002"}, {"industry_id", 1}});  // a number names the same industry
    ASSERT_EQ(code(industry), codeValue(ReplyCode::Ok));
    // 1002 holds three industry tags, two in industry 1 and one in industry 2. A size of 2 shows
    // that the list was narrowed to the industry asked for.
    EXPECT_EQ(data(industry).value("user_tag_industry_relation").toList().size(), 2);
    // An industry list needs its industry: without "industry_id" the answer is a refusal and not
    // the tags of all industries.
    EXPECT_EQ(code(ask(me, "api.tagIndustryHandler.get_tag_industry_info_list_by_uid", {{"opt_uid", "1002"}})), codeValue(ReplyCode::NoSuchIndustry));
}

TEST_F(TagRoutes, AddingUpToTheLimitAndCertifiedQandANamesOnly) {
    // Fills the hobby list exactly: 爱好0 to 爱好9 are ten entries, and every one of them must still
    // be accepted.
    for (int i = 0; i < 10; ++i) {
        const auto reply = ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", QString("爱好%1").arg(i)}});
        ASSERT_EQ(code(reply), codeValue(ReplyCode::Ok)) << i;
        EXPECT_EQ(data(reply).value("uid"), me.uid);
    }
    // The same name again is the same entry, not an eleventh.
    EXPECT_EQ(code(ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", "爱好3"}})), codeValue(ReplyCode::Ok));
    EXPECT_EQ(code(ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", "足球"}})), codeValue(ReplyCode::TagLimitReached));
    // Still ten: neither the repeated 爱好3 nor the refused 足球 added an entry.
    EXPECT_EQ(hobbyNames(me.uid).size(), 10);
    // The app's tag input holds the same bound.
    EXPECT_EQ(pserver::ServerLimits::kMaxTagName, FieldLimits::kTagName);
    // The user already holds ten hobbies here, yet the answers are TooLarge and BadRequest and not
    // TagLimitReached. The name is thus checked before the entries are counted.
    EXPECT_EQ(code(ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", QString(21, 'x')}})), codeValue(ReplyCode::TooLarge));
    EXPECT_EQ(code(ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", 5}})), codeValue(ReplyCode::BadRequest));
    // 自编 is not a certified name and is refused, while 法律咨询 is one and passes. That it passes with
    // ten hobbies held also shows that the limit is counted for each kind on its own.
    EXPECT_EQ(code(ask(me, "api.tagZvocProblemHandler.add_tag_zvoc_problem_by_uid", {{"tag_zvoc_problem_name", "自编"}})),
              codeValue(ReplyCode::NotZeltaManager));
    EXPECT_EQ(code(ask(me, "api.tagZvocProblemHandler.add_tag_zvoc_problem_by_uid",
                       {{"tag_zvoc_problem_name", "法律咨询"}})),
              200);
    // Someone else's uid as "my_uid" is refused by the route table.
    EXPECT_NE(code(me.link->request("api.hobbyHandler.add_hobby_by_uid", {{"my_uid", "1003"}, {"hobby_name", "x"}})),
              200);
}

TEST_F(TagRoutes, RemovalByTheOwnerAndHobbyChangesPushedToRelatedUsers) {
    const auto added = ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", "足球"}});
    ASSERT_EQ(code(added), codeValue(ReplyCode::Ok));
    const QString id = data(added).value("_id").toString();
    // The other user did nothing himself: the push reaches him because he is related to the one
    // who added the hobby.
    ASSERT_TRUE(other.link->waitForPushes(1));
    const QVariantMap pushed = other.link->pushes().last();
    EXPECT_EQ(pushed.value("type"), "notify_user_hobby_relation");
    EXPECT_EQ(pushed.value("content").toMap().value("_id"), id);
    // Additions and removals come under the same push type. The presence of "is_delete" tells them
    // apart, so an addition must not carry the key at all.
    EXPECT_FALSE(pushed.value("content").toMap().contains("is_delete"));

    // Both requests of the other user name an existing entry, so NoRight is about who asks and not
    // about the id.
    EXPECT_EQ(code(ask(other, "api.hobbyHandler.remove_hobby_by_user_hobby_id", {{"user_hobby_id", id}})), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(code(ask(other, "api.hobbyHandler.modify_user_hobby_relation",
                       {{"user_hobby_id", id}, {"is_forbid_comment", 1}})),
              codeValue(ReplyCode::NoRight));
    const auto forbid = ask(me, "api.hobbyHandler.modify_user_hobby_relation", {{"user_hobby_id", id}, {"is_forbid_comment", 1}});
    ASSERT_EQ(code(forbid), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(forbid).value("is_forbid_comment").toInt(), 1);
    const auto removed = ask(me, "api.hobbyHandler.remove_hobby_by_user_hobby_id", {{"user_hobby_id", id}});
    ASSERT_EQ(code(removed), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(removed).value("_id"), id);
    // Three pushes in all: the addition, the change of "is_forbid_comment" and the removal. The
    // two refused requests add none to the count.
    ASSERT_TRUE(other.link->waitForPushes(3));
    EXPECT_TRUE(other.link->pushes().last().value("content").toMap().contains("is_delete"));
    // The entry is gone by now, so even its former owner gets NoSuchTagEntry.
    EXPECT_EQ(code(ask(me, "api.hobbyHandler.remove_hobby_by_user_hobby_id", {{"user_hobby_id", id}})), codeValue(ReplyCode::NoSuchTagEntry));
}

// One who chose to be hidden on the friend map is on no map: a tag search leaves him out
// until he shows himself again.
TEST_F(TagRoutes, TagSearchesLeaveOutUsersHiddenOnTheMap) {
    // Runs a new search on each call. The server picks at random, so 30 users are asked for: with
    // that much room, 1002 missing from the list means he was left out and not merely not drawn.
    const auto found = [&] {
        QStringList uids;
        const auto reply = ask(me, "api.hobbyHandler.get_user_list_by_hobby_name_random",
                               {{"tagNames", QVariantList{"篮球"}}, {"city_id", "310100"}, {"user_count", 30}});
        EXPECT_EQ(code(reply), codeValue(ReplyCode::Ok));
        for (const QVariant& p : data(reply).value("random_hobby_user_list").toList()) uids << p.toMap().value("uid").toString();
        return uids;
    };
    // The starting point has to hold first; otherwise his absence after hiding would prove
    // nothing.
    ASSERT_TRUE(found().contains(other.uid)) << "1002 holds 篮球 and stands in 上海";
    ASSERT_EQ(code(ask(other, "api.mapHandler.hide_user", {{"opt_uid", other.uid}})), codeValue(ReplyCode::Ok));
    EXPECT_FALSE(found().contains(other.uid));
    ASSERT_EQ(code(ask(other, "api.mapHandler.show_user", {{"opt_uid", other.uid}})), codeValue(ReplyCode::Ok));
    EXPECT_TRUE(found().contains(other.uid));
}

TEST_F(TagRoutes, RecommendationsCertifiedNamesSettingsAndVolunteers) {
    // Makes 篮球 a hobby the caller holds, which the recommendations below must leave out.
    ask(me, "api.hobbyHandler.add_hobby_by_uid", {{"hobby_name", "篮球"}});
    // A count of -1 asks for everything that is left: of five hobbies, the held 篮球 and the given
    // "t1-2" drop out and three remain.
    const auto all = ask(me, "api.hobbyHandler.get_recommend_hobby_info_list",
                         {{"hobby_count", -1}, {"exists_hobby_ids_already", QVariantList{"t1-2"}}});
    ASSERT_EQ(code(all), codeValue(ReplyCode::Ok));
    QStringList names;
    for (const QVariant& e : data(all).value("random_hobby_info_list").toList()) names << e.toMap().value("hobby_name").toString();
    // The order of the recommendations is random, so both lists are sorted before they are
    // compared.
    names.sort();
    QStringList expected{"羽毛球", "读书", "足球"};  // neither the held 篮球 nor the given 摄影
    expected.sort();
    EXPECT_EQ(names, expected);
    // Nothing is given as known this time, so four hobbies could come; the count cuts them to two.
    const auto two = ask(me, "api.hobbyHandler.get_recommend_hobby_info_list",
                         {{"hobby_count", 2}, {"exists_hobby_ids_already", QVariantList()}});
    EXPECT_EQ(data(two).value("random_hobby_info_list").toList().size(), 2);

    const auto certified = ask(me, "api.tagZvocAnswerHandler.get_tag_zvoc_answer_names_by_auth", {});
    EXPECT_EQ(data(certified).value("tag_zvoc_answer_names").toList(), QVariantList({"法律咨询", "医疗咨询"}));

    const QString settings = "api.userTagHandler.modify_user_tag_info";
    // Two different refusals: a foreign "opt_uid" is a matter of right, while 7 for one's own
    // switch is a bad value.
    EXPECT_EQ(code(ask(me, settings, {{"opt_uid", "1003"}, {"user_hobby_donot_disturb", 1}})), codeValue(ReplyCode::NoRight));
    EXPECT_EQ(code(ask(me, settings, {{"opt_uid", me.uid}, {"user_hobby_donot_disturb", 7}})), codeValue(ReplyCode::BadRequest));
    const auto changed = ask(me, settings, {{"opt_uid", me.uid}, {"user_need_donot_disturb", 1},
                                            {"user_interest_donot_disturb", 1}});
    ASSERT_EQ(code(changed), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(changed).value("user_need_donot_disturb").toInt(), 1);
    const auto industry = ask(me, settings, {{"opt_uid", me.uid}, {"user_tag_industry_donot_disturb", 1},
                                             {"industry_id", "2"}});
    // This setting is kept per industry, as a map from the industry's id to a flag, where the
    // other switches are plain numbers.
    EXPECT_EQ(data(industry).value("user_tag_industry_donot_disturb").toMap().value("2"), true);
    // Set by the call before. It must still be 1, since a change touches the keys it names and
    // leaves the others.
    EXPECT_EQ(data(industry).value("user_interest_donot_disturb").toInt(), 1);

    // A user can make nobody but himself a volunteer; the same request with his own uid passes
    // just below.
    EXPECT_EQ(code(ask(me, "api.userHandler.join_volunteer", {{"opt_uid", "1003"}})), codeValue(ReplyCode::NoRight));
    const auto joined = ask(me, "api.userHandler.join_volunteer", {{"opt_uid", me.uid}});
    ASSERT_EQ(code(joined), codeValue(ReplyCode::Ok));
    EXPECT_EQ(data(joined).value("is_volunteer").toInt(), 1);
    EXPECT_EQ(data(joined).value("uid"), me.uid);
}

}  // namespace
