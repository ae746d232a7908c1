// Tag records of the tag and question-and-answer services: the server's "_id" kept as x_id,
// keyed updates and round trips across a close.
#include "stores/CD_HobbyTagInfo.h"
#include "stores/CD_HobbyTagInfoManager.h"
#include "stores/CD_ZeltaVoiceAnswer_Relation.h"
#include "stores/CD_ZeltaVoiceAnswer_TagInfo.h"
#include "stores/CD_ZeltaVoiceProblem_Relation.h"
#include "stores/CD_ZeltaVoiceProblem_TagInfo.h"
#include "stores/CD_ZeltaVoiceProblem_TagInfoManager.h"
#include "foundation/Json.h"
#include "records_support.h"

namespace store = platform::store;

namespace {

using TagInfoTest = RecordsTest;

TEST_F(TagInfoTest, HobbyTagKeepsTheServerIdAndUpdatesInPlace) {
    // The nested object has an "_id" of its own, which must not replace the outer one: x_id has to
    // be "5f1a", not "nested". The type and creator are sent as numbers and kept as text.
    const auto record = platform::Json::parseObject(R"({
        "_id": "5f1a", "hobby_name": "摄影", "hobby_introduction": "拍照爱好者",
        "is_invalide": 0, "is_auth": "1", "create_type": 2, "create_uid": 1001,
        "create_time": 1700000000, "is_delete": null, "modelName": "HobbyTag",
        "extra": {"_id": "nested"}})");
    ASSERT_TRUE(record);
    auto tag = CD_HobbyTagInfoManager::saveWithDictionary(*record);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->x_id(), "5f1a");
    EXPECT_TRUE(tag->is_auth());
    EXPECT_EQ(tag->create_type(), "2");
    EXPECT_EQ(tag->create_uid(), "1001");
    // The second save finds the stored tag through "_id" and changes the name. The introduction is
    // not sent again and must survive.
    CD_HobbyTagInfoManager::saveWithDictionary({{"_id", "5f1a"}, {"hobby_name", "风光摄影"}});
    EXPECT_EQ(store::countOf<CD_HobbyTagInfo>(), 1);
    reopen();
    // Lookups use the stored field name x_id, since "_id" is only the key in the server's record.
    tag = store::findFirstByAttribute<CD_HobbyTagInfo>("x_id", "5f1a");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->hobby_name(), "风光摄影");
    EXPECT_EQ(tag->hobby_introduction(), "拍照爱好者");
    EXPECT_EQ(tag->modelName(), "HobbyTag");
    EXPECT_EQ(tag->create_time(), 1700000000);
    EXPECT_FALSE(CD_HobbyTagInfoManager::saveWithDictionary({}));
}

TEST_F(TagInfoTest, ProblemTagAndTheEntitiesWithoutOperations) {
    // A numeric id is stored as text, so the lookup after the reopen asks for "42".
    auto tag = CD_ZeltaVoiceProblem_TagInfoManager::saveWithDictionary(
        {{"_id", 42}, {"tag_zvoc_problem_name", "法律咨询"}, {"is_invalide", true}});
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->x_id(), "42");
    // Keyless records never take over a stored one.
    CD_ZeltaVoiceProblem_TagInfoManager::saveWithDictionary({{"tag_zvoc_problem_name", "无编号"}});
    EXPECT_EQ(store::countOf<CD_ZeltaVoiceProblem_TagInfo>(), 2);

    // The relation entities are part of the model: a user's entry links to its tag.
    auto relation = store::create<CD_ZeltaVoiceProblem_Relation>();
    relation->setCoreDataValueWithDictionary(
        {{"x_id", "r1"}, {"uid", "1001"}, {"self_assessment", "擅长劳动法"}, {"eulogize_count", "5"}});
    // The link is set from the relation's side only. After the reopen it is followed from the tag
    // first, which shows that the opposite direction is maintained as well.
    relation->setTagInfo(tag);
    auto answer = store::create<CD_ZeltaVoiceAnswer_TagInfo>();
    answer->setCoreDataValueWithDictionary({{"x_id", "a1"}, {"tag_zvoc_answer_name", "律师"}});
    auto answerRelation = store::create<CD_ZeltaVoiceAnswer_Relation>();
    answerRelation->setCoreDataValueWithDictionary({{"x_id", "ar1"}, {"tag_zvoc_answer_id", "a1"},
                                                    {"is_forbid_comment", 1}});
    ASSERT_TRUE(store::saveAndWait());
    reopen();
    tag = store::findFirstByAttribute<CD_ZeltaVoiceProblem_TagInfo>("x_id", "42");
    // Checks the tag before following its link, and stops the test if either is missing, because
    // the next lines dereference both.
    ASSERT_TRUE(tag && tag->relation());
    EXPECT_EQ(tag->relation()->self_assessment(), "擅长劳动法");
    EXPECT_EQ(tag->relation()->eulogize_count(), 5);
    // Going from the tag to its relation and back must end at the tag that the lookup returned.
    EXPECT_EQ(tag->relation()->tagInfo(), tag);
    EXPECT_EQ(store::findFirstByAttribute<CD_ZeltaVoiceAnswer_TagInfo>("x_id", "a1")->tag_zvoc_answer_name(), "律师");
    EXPECT_TRUE(store::findFirstByAttribute<CD_ZeltaVoiceAnswer_Relation>("x_id", "ar1")->is_forbid_comment());
}

}  // namespace
