// The kind table, the tag record, the tag tables and the settings table: what the server's
// entries become, what each statement keeps and changes, the merge of a server list, and
// writes that happen whole or not at all.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "foundation/TagKind.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "stores/StorageSession.h"
#include "stores/UserTagInfoManager.h"
#include "TestHelpers.h"

namespace {

// Follows tag data from the map a server sends to the rows in the local tables. The kind and
// record tests compare computed routes, texts and fields without a store; the TagTables tests
// write through the manager singletons and read the rows back. The signed-in user comes from a
// provider that answers kMe, and marking a tag depends on it. The singletons outlive a test, so
// the teardown deletes the database files to give the next one empty tables. Where a state or a
// failure can't be reached through the managers, raw SQL on the same connection brings it about.
const QString kMe = QStringLiteral("1001");

class TagTables : public testing::Test {
protected:
    void SetUp() override { StorageSession::setMyUidProvider([] { return kMe; }); }
    // The connection is closed before its files are deleted, because an open handle can keep a
    // file locked or alive. Clearing the provider keeps this fixture's user out of later tests.
    void TearDown() override {
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess_New::deleteAllDBFiles();
        StorageSession::setMyUidProvider({});
    }
    // Builds a full record whose fixed counts and times a test overrides where it needs to. The
    // kind is left unset on purpose of the checks: a row read back with a kind got it from the
    // manager. Industry stays a null string for kinds that have none.
    static HobbyAndInterestModelBase entry(const QString& ownerTagId, const QString& tagId, const QString& name,
                                           const QString& uid, const QString& industry = {}) {
        HobbyAndInterestModelBase r;
        r.strOwnerTagId = ownerTagId;
        r.strTagId = tagId;
        r.strMyEvaluate = QStringLiteral("好");
        r.fCreateTime = 1.5;
        r.fModifyTime = 2.5;
        r.strTagName = name;
        r.iBeGood = 3;
        r.iBeBad = 1;
        r.iReviewCount = 2;
        r.strUid = uid;
        r.bIsReviewAble = true;
        r.industry_id = industry;
        return r;
    }
    // Writes a row as "ownerTagId:tagName" with "*" when it is marked, for example "e3:摄影*".
    // Sorting makes the comparison independent of the order in which the query returns rows.
    static QStringList names(const QList<HobbyAndInterestModelBase>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.strOwnerTagId + ":" + r.strTagName + (r.bIsSearched ? "*" : "");
        out.sort();
        return out;
    }
    HobbyAndInterestManagerBase& hobby = HobbyTagManager::shareInstance();
};

TEST(TagKindTable, SixteenRoutesOfEightKindsAreAllDistinctWithTheirTexts) {
    QSet<QString> routes;
    // Counts through the kinds by number, which needs their values to be consecutive from Hobby to
    // Industry. Operations are numbered from 1.
    for (qint64 type = tagTypeValue(TagType::Hobby); type <= tagTypeValue(TagType::Industry); ++type) {
        for (int op = 1; op <= kTagOperationCount; ++op) {
            const QString route = TagKinds::route(type, TagOperation(op));
            EXPECT_TRUE(route.startsWith(QString::fromLatin1(TagKind::of(type)->handler) + "."));
            routes.insert(route);
        }
    }
    // 8 kinds times 16 operations make 128. The set merges equal strings, so a lower count means
    // that two operations share a route.
    EXPECT_EQ(routes.size(), 128);
    // 0 and 9 lie just outside the kinds' range and must give an empty route.
    EXPECT_TRUE(TagKinds::route(0, TagOperation::Add).isEmpty());
    EXPECT_TRUE(TagKinds::route(9, TagOperation::Add).isEmpty());

    struct Case {
        qint64 type;
        TagOperation op;
        QString route;
        QString text;
    };
    // A sample of literal routes and texts, chosen across kinds and operations, because the
    // wording does not follow one pattern. Spellings such as "juadge" belong to the route and have
    // to match to the letter. Add shows the spread in texts: TutorSupply speaks of a limit,
    // ZeltaProblem and Industry of a plain failure.
    const QList<Case> cases{
        {tagTypeValue(TagType::Hobby), TagOperation::GetList, "api.hobbyHandler.get_hobby_info_list_by_uid", "获取爱好列表失败"},
        {tagTypeValue(TagType::Adept), TagOperation::GetRecommendList, "api.interestHandler.get_recommend_interest_info_list", "获取推荐擅长列表失败"},
        {tagTypeValue(TagType::TutorSupply), TagOperation::Remove,
         "api.tagTutorSupplyHandler.remove_tag_tutor_supply_by_user_tag_tutor_supply_id", "通过用户家教擅长ID移除家教擅长失败"},
        {tagTypeValue(TagType::Hobby), TagOperation::GetUserListByIds, "api.hobbyHandler.get_user_list_by_hobby_random",
         "通过爱好ID列表获取指定数量用户列表失败"},
        {tagTypeValue(TagType::Need), TagOperation::GetUserListByIds, "api.needHandler.get_user_list_by_need_random",
         "通过需要ID列表随机获取指定数量用户列表失败"},
        {tagTypeValue(TagType::ZeltaAnswer), TagOperation::GetList, "api.tagZvocAnswerHandler.get_tag_zvoc_answer_info_list_by_uid",
         "获取ZeltaVoice提问列表失败"},
        {tagTypeValue(TagType::ZeltaAnswer), TagOperation::GetUserListByTagName, "api.tagZvocAnswerHandler.get_user_list_by_tag_zvoc_answer_name_random",
         "通过ZeltaVoice回答标签名获取用户列表失败"},
        {tagTypeValue(TagType::TutorSupply), TagOperation::GetUserListByTagName, "api.tagTutorSupplyHandler.get_user_list_by_tag_tutor_supply_name_random",
         "通过家教提供标签名获取用户列表失败"},
        {tagTypeValue(TagType::Industry), TagOperation::UpdateMyEvaluate,
         "api.tagIndustryHandler.modify_self_assessment_by_user_tag_industry_id", "通过用户行业爱好ID=修改自我评价失败"},
        {tagTypeValue(TagType::Industry), TagOperation::GetUserListByTagName, "api.tagIndustryHandler.get_user_list_by_tag_industry_name_random",
         "通过行业标签名获取用户列表失败"},
        {tagTypeValue(TagType::Hobby), TagOperation::SendVoiceEvaluate, "api.hobbyHandler.launch_hobby_voice_comment_by_user_hobby_id",
         "发起评论失败，请稍后再试"},
        {tagTypeValue(TagType::TutorDemand), TagOperation::JudgeUserReview, "api.tagTutorDemandHandler.juadge_user_tag_tutor_demand_self_assessment",
         "不能重复执行该操作"},
        {tagTypeValue(TagType::ZeltaProblem), TagOperation::SetReviewAble, "api.tagZvocProblemHandler.modify_user_tag_zvoc_problem_relation",
         "通过用户ZeltaVoice提问ID设置是否允许评论失败"},
        {tagTypeValue(TagType::Need), TagOperation::GetSysRecommendTags, "api.needHandler.get_need_names_by_auth",
         "获取所有系统认证需要推荐标签名称失败"},
        {tagTypeValue(TagType::TutorSupply), TagOperation::Add, "api.tagTutorSupplyHandler.add_tag_tutor_supply_by_uid", "您的标签数量已达到上限"},
        {tagTypeValue(TagType::ZeltaProblem), TagOperation::Add, "api.tagZvocProblemHandler.add_tag_zvoc_problem_by_uid", "添加标签失败"},
        {tagTypeValue(TagType::Industry), TagOperation::Add, "api.tagIndustryHandler.add_tag_industry_by_uid", "添加标签失败"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagKinds::route(c.type, c.op), c.route);
        EXPECT_EQ(TagKinds::failureText(c.type, c.op), c.text) << c.route.toStdString();
    }
    // One kind goes by several spellings: ZeltaAnswer is "zvoc_answer" in routes but
    // "ZeltaVoiceAnswer" in this settings key, and Adept is "interest" in the server's field
    // names. The keys are compared as literals, since a changed key would no longer find values
    // saved under the old one.
    EXPECT_EQ(TagKind::of(TagType::Hobby).sysRecommendTimeKey(), "hobbySysRecommedTimeKey");
    EXPECT_EQ(TagKind::of(TagType::ZeltaAnswer).sysRecommendTagsKey(), "ZeltaVoiceAnswerSysRecommedTagsKey");
    EXPECT_EQ(TagKind::of(TagType::Adept).existsIdsKey(), "exists_interest_ids_already");
    EXPECT_EQ(TagKind::of(TagType::TutorDemand).ownerTagIdKey(), "user_tag_tutor_demand_id");
}

TEST(TagRecord, ServerEntriesBecomeRecordsOfTheirKind) {
    // Times arrive in milliseconds and are kept in seconds, so 1500 becomes 1.5. The name sits in
    // a nested map, and "is_forbid_comment" is stored inverted: 1 makes the record not reviewable.
    const auto hobby = HobbyTagModel::initWithDictionaryFromNet(
        {{"_id", "e1"}, {"hobby_id", "t1"}, {"create_time", 1500}, {"modefy_time", 2500}, {"eulogize_count", 4},
         {"is_forbid_comment", 1}, {"uid", "1002"}, {"hobby_info", QVariantMap{{"hobby_name", "篮球"}}}});
    ASSERT_TRUE(hobby);
    EXPECT_EQ(hobby->tagType, tagTypeValue(TagType::Hobby));
    EXPECT_DOUBLE_EQ(hobby->fCreateTime, 1.5);
    EXPECT_DOUBLE_EQ(hobby->fModifyTime, 2.5);
    EXPECT_EQ(hobby->strTagName, "篮球");
    EXPECT_EQ(hobby->iBeGood, 4);
    EXPECT_FALSE(hobby->bIsReviewAble);
    // A null string, not just an empty one, marks a kind without industries.
    EXPECT_TRUE(hobby->industry_id.isNull());

    const auto plain = NeedTagModel::initWithDictionaryFromNet({{"_id", "e2"}});
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->bIsReviewAble);  // no "is_forbid_comment": reviewable
    EXPECT_TRUE(plain->strTagName.isNull());

    // The industry id lies in the nested info map beside the name, and the number 12 is kept as
    // the text "12".
    const auto industry = IndustryTagModel::initWithDictionaryFromNet(
        {{"_id", "e3"}, {"tag_industry_info", QVariantMap{{"tag_industry_name", "合同审查"}, {"industry_id", 12}}}});
    ASSERT_TRUE(industry);
    EXPECT_EQ(industry->industry_id, "12");
    // Kind 0 is unknown, so no record is made even though the entry has an id.
    EXPECT_FALSE(HobbyAndInterestModelBase::initWithDictionaryFromNet(0, {{"_id", "e4"}}));
    EXPECT_EQ(HobbyAndInterestModelBase().tagType, 0);
}

TEST_F(TagTables, InsertReplacesTheRowUpdateKeepsNameAndMark) {
    ASSERT_TRUE(hobby.insertModel(entry("e1", "t1", "篮球", kMe)));
    // Marks by tag id "t1", while the row itself is looked up by its entry id "e1".
    ASSERT_TRUE(hobby.setModelSelectedByTagId("t1", true));
    // Differs from the stored row in name and count, to show that an update writes the count and
    // leaves the name alone.
    auto changed = entry("e1", "t1", "改名", kMe);
    changed.iBeGood = 9;
    ASSERT_TRUE(hobby.updateModel(changed));
    auto row = hobby.getModelByOwnerTagId("e1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->tagType, tagTypeValue(TagType::Hobby));
    EXPECT_EQ(row->strTagName, "篮球");
    EXPECT_TRUE(row->bIsSearched);
    EXPECT_EQ(row->iBeGood, 9);
    EXPECT_TRUE(hobby.updateModel(entry("none", "t9", "x", kMe)));  // no row: nothing, still true

    // Unlike the update, an insert under an existing key takes the new name and drops the mark.
    ASSERT_TRUE(hobby.insertModel(entry("e1", "t1", "新名", kMe)));
    EXPECT_EQ(names(hobby.getModelsByUid(kMe)), QStringList({"e1:新名"}));  // mark back to the default
    EXPECT_TRUE(hobby.getModelsByUid("nobody").isEmpty());
}

TEST_F(TagTables, MarksTouchOnlyTheSignedInUsersRowsAndClearingTouchesAll) {
    ASSERT_TRUE(hobby.insertModel(entry("e1", "t1", "篮球", kMe)));
    ASSERT_TRUE(hobby.insertModel(entry("e2", "t1", "篮球", "1002")));
    ASSERT_TRUE(hobby.insertModel(entry("e3", "t2", "摄影", kMe)));
    // "e1" and "e2" share the tag "t1" but belong to different users. The call names no user, so
    // the one to mark is taken from the provider.
    ASSERT_TRUE(hobby.setModelSelectedByTagId("t1", true));
    ASSERT_TRUE(hobby.setModelSelectedByName("摄影", true));
    EXPECT_EQ(names(hobby.getModelsByUid(kMe)), QStringList({"e1:篮球*", "e3:摄影*"}));
    EXPECT_EQ(names(hobby.getModelsByUid("1002")), QStringList({"e2:篮球"}));
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(entry("e4", "t1", "篮球", "1002")));
    // Marking through the manager reaches just the signed-in user's rows, so the other user's rows
    // are marked by SQL. Without this the clearing below would have nothing to prove on them.
    ASSERT_TRUE(DBDataAccess_New::shareInstance()->database()->executeUpdate("UPDATE HobbyTagInformation SET IsSearched = 1"));
    ASSERT_TRUE(hobby.setModelAllUnselected());
    EXPECT_EQ(names(hobby.getModelsByUid("1002")), QStringList({"e2:篮球", "e4:篮球"}));
}

TEST_F(TagTables, IndustryRowsAreToldApartByIndustry) {
    IndustryTagManager& industry = IndustryTagManager::shareInstance();
    // The same entry id is stored under industries 1 and 2. Both rows must stand, so the industry
    // is part of a row's identity, and lookups, marks and deletes take it too.
    ASSERT_TRUE(industry.insertModel(entry("e1", "t1", "合同审查", kMe, "1")));
    ASSERT_TRUE(industry.insertModel(entry("e1", "t1", "合同审查", kMe, "2")));
    EXPECT_EQ(industry.getModelsByUid(kMe, "1").size(), 1);
    ASSERT_TRUE(industry.deleteModel(entry("e1", "t1", "", kMe, "2")));
    EXPECT_TRUE(industry.getModelsByUid(kMe, "2").isEmpty());
    EXPECT_EQ(industry.getModelsByUid(kMe, "1").first().industry_id, "1");
    ASSERT_TRUE(industry.insertModel(entry("e2", "t2", "劳动仲裁", kMe, "1")));
    ASSERT_TRUE(industry.setModelSelectedByTagId("t2", "1", true));
    EXPECT_TRUE(industry.getModelByOwnerTagId("e2", "1")->bIsSearched);
    // The id is bound, never written into the statement.
    EXPECT_TRUE(industry.deleteAllByIndustryId("1 OR 1=1"));
    // The two rows are "e1" and the "e2" added above.
    EXPECT_EQ(industry.getModelsByUid(kMe, "1").size(), 2);
    EXPECT_TRUE(industry.deleteAllByIndustryId("1"));
    EXPECT_TRUE(industry.getModelsByUid(kMe, "1").isEmpty());
}

TEST_F(TagTables, ARefusedInsertKeepsTheOldRow) {
    ASSERT_TRUE(hobby.insertModel(entry("e1", "t1", "篮球", kMe)));
    // The trigger makes SQLite refuse a row by its name, which fails an insert midway. ABORT
    // undoes the current statement but not earlier ones in the transaction, so the old row
    // survives only if the whole replacement is rolled back.
    ASSERT_TRUE(DBDataAccess_New::shareInstance()->database()->executeScript(
        "CREATE TRIGGER refuse BEFORE INSERT ON HobbyTagInformation WHEN NEW.TagName = '坏' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_FALSE(hobby.insertModel(entry("e1", "t1", "坏", kMe)));
    EXPECT_EQ(names(hobby.getModelsByUid(kMe)), QStringList({"e1:篮球"}));
    // A merge with one refused row changes nothing at all.
    EXPECT_FALSE(hobby.mergeModelsOfOwner(kMe, {entry("e2", "t2", "好", kMe), entry("e3", "t3", "坏", kMe)}));
    EXPECT_EQ(names(hobby.getModelsByUid(kMe)), QStringList({"e1:篮球"}));
}

TEST_F(TagTables, TheMergeMakesTheOwnersRowsTheListsAndKeepsOthers) {
    ASSERT_TRUE(hobby.insertModel(entry("a", "t1", "篮球", kMe)));
    ASSERT_TRUE(hobby.insertModel(entry("b", "t2", "摄影", kMe)));
    ASSERT_TRUE(hobby.insertModel(entry("c", "t3", "足球", "1002")));
    ASSERT_TRUE(hobby.setModelSelectedByTagId("t2", true));
    // "b" comes back from the server with another name and count. The merge treats it like an
    // update: the count becomes 7, while the stored name and the mark stay.
    auto b = entry("b", "t2", "别名", kMe);
    b.iBeGood = 7;
    // "a" is not in the list and goes, "b" is updated and "d" is added. "c" belongs to user 1002
    // and is left out of the comparison with the list.
    ASSERT_TRUE(hobby.mergeModelsOfOwner(kMe, {b, entry("d", "t4", "读书", kMe)}));
    EXPECT_EQ(names(hobby.getModelsByUid(kMe)), QStringList({"b:摄影*", "d:读书"}));
    EXPECT_EQ(hobby.getModelByOwnerTagId("b")->iBeGood, 7);
    EXPECT_EQ(names(hobby.getModelsByUid("1002")), QStringList({"c:足球"}));
    // An empty list is a valid answer and removes all the owner's rows, so a failed fetch must not
    // be passed on as one.
    ASSERT_TRUE(hobby.mergeModelsOfOwner(kMe, {}));
    EXPECT_TRUE(hobby.getModelsByUid(kMe).isEmpty());
}

TEST_F(TagTables, SettingsRowsAndTheIndustrySwitches) {
    UserTagInfoManager& settings = UserTagInfoManager::shareInstance();
    // The map holds no user id, so the owner is given as a separate argument.
    auto fetched = UserTagInfoModel::initWithDictionaryFromNet(
        {{"user_need_donot_disturb", 1}, {"modify_time", 2500}, {"my_hobby_comments_count", 3}}, kMe);
    EXPECT_EQ(fetched.industryDontDisturbInfo, "");  // no key: empty text, not "null"
    EXPECT_FALSE(fetched.IndustryIsDontDiturb("3"));
    ASSERT_TRUE(settings.insertModel(fetched));
    // A second insert for the same user replaces the row, as the count of 1 shows.
    ASSERT_TRUE(settings.insertModel(fetched));
    EXPECT_EQ(DBDataAccess_New::shareInstance()->database()->executeScalar("SELECT COUNT(*) FROM UserTagInfo").toInt(), 1);
    auto row = settings.getModelByUid(kMe);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->bIsNeedDontDisturb);
    EXPECT_DOUBLE_EQ(row->fModifyTime, 2.5);
    EXPECT_EQ(row->iHobbyReviewCount, 3);
    EXPECT_FALSE(settings.getModelByUid("nobody"));

    row->industryDontDisturbInfo = R"({"3":true})";
    // The switches are kept as JSON text. Setting "7" rewrites that text and must keep the entry
    // for "3". The change is made on the record in memory; this test doesn't store it again.
    row->setIndustryDontDisturb("7", false);
    EXPECT_TRUE(row->IndustryIsDontDiturb("3"));
    EXPECT_FALSE(row->IndustryIsDontDiturb("7"));
    row->industryDontDisturbInfo = "not json";
    // Text that can't be parsed reads as no switch set, so the answer is false.
    EXPECT_FALSE(row->IndustryIsDontDiturb("3"));
    // Setting a switch on unreadable text starts from an empty object, so the result holds just
    // the new entry.
    row->setIndustryDontDisturb("7", true);
    EXPECT_EQ(row->industryDontDisturbInfo, R"({"7":true})");
}

}  // namespace
