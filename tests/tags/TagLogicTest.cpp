// The tag logics against the test server: the two answers of a fetch and the merge between
// them, what adding, removing and the review switch send and store, refusals shown per kind
// with nothing stored, recommended and certified names, the suggestions' filter, the settings
// setters, and the registry's words, pairs and current industry.
#include <QtCore/QDateTime>

#include "features/Discover/Logic/IndustryManager.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "stores/UserTagInfoManager.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "foundation/TagKind.h"

using testsupport::waitUntil;

namespace {

QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }

QVariantMap hobbyEntry(const QString& id, const QString& tagId, const QString& name, const QString& uid,
                       int likes = 0) {
    return {{"_id", id},       {"hobby_id", tagId},      {"uid", uid},
            {"create_time", 1500}, {"eulogize_count", likes}, {"hobby_info", QVariantMap{{"hobby_name", name}}}};
}

class TagLogic : public chattest::ChatTest {
protected:
    QStringList toasts;
    TagManagerHandler& tags = TagManagerHandler::shared();

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        UINotify::setRecorder({});
        ChatTest::TearDown();
    }
    static QStringList namesOf(const QList<HobbyAndInterestModelBase>& list) {
        QStringList out;
        for (const auto& r : list) out << r.strTagName;
        out.sort();
        return out;
    }
};

TEST_F(TagLogic, AFetchAnswersFromTheTableThenAfterTheMerge) {
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(
        *HobbyTagModel::initWithDictionaryFromNet(hobbyEntry("old", "t9", "旧爱好", "1002"))));
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(
        *HobbyTagModel::initWithDictionaryFromNet(hobbyEntry("mine", "t1", "别人的", kMe))));
    answer("api.hobbyHandler.get_hobby_info_list_by_uid",
           ok(QVariantMap{{"user_hobby_relation",
                           QVariantList{hobbyEntry("e1", "t1", "篮球", "1002", 3), hobbyEntry("e2", "t2", "摄影", "1002", 4),
                                        hobbyEntry("", "t3", "无编号", "1002"), hobbyEntry("e4", "t4", "别人", "1003"),
                                        QString("not an entry")}},
                          {"user_tag_info", QVariantMap{{"user_hobby_donot_disturb", 1}}},
                          {"uid", "1002"}}));
    QList<QStringList> reports;
    bool settingsSeenAtSecond = true;
    tags.hobbyLogic().getTagListBy("1002", [&](const QList<HobbyAndInterestModelBase>& list) {
        reports << namesOf(list);
        if (reports.size() == 2) settingsSeenAtSecond = UserTagInfoManager::shareInstance().getModelByUid("1002").has_value();
    });
    ASSERT_EQ(reports.size(), 1);  // at once, from the table
    EXPECT_EQ(reports.first(), QStringList({"旧爱好"}));
    const auto frame = server.waitForFrame("api.hobbyHandler.get_hobby_info_list_by_uid");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, (QVariantMap{{"my_uid", kMe}, {"opt_uid", "1002"}}));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.last(), QStringList({"摄影", "篮球"}));  // no id, other owner, not a dictionary: skipped
    EXPECT_FALSE(settingsSeenAtSecond);                      // the settings row comes after
    ASSERT_TRUE(waitUntil([] { return UserTagInfoManager::shareInstance().getModelByUid("1002").has_value(); }));
    EXPECT_TRUE(UserTagInfoManager::shareInstance().getModelByUid("1002")->bIsHobbyDontDisturb);
    EXPECT_EQ(tags.hobbyLogic().getBeGoodCountByUid("1002"), 7);
    EXPECT_EQ(namesOf(tags.hobbyLogic().getTagListFromDbBy(kMe)), QStringList({"别人的"}));  // others' rows untouched
}

TEST_F(TagLogic, AddingStoresAndMarksRemovingDeletesTheReviewSwitchWritesTheFlag) {
    answer("api.needHandler.add_need_by_uid", ok(QVariantMap{{"_id", "n1"}, {"need_id", "t2-1"}, {"uid", kMe},
                                                             {"need_info", QVariantMap{{"need_name", "英语"}}}}));
    std::optional<HobbyAndInterestModelBase> added;
    tags.needLogic().addTagBy("英语", [&](const auto& r) { added = r; });
    const auto addFrame = server.waitForFrame("api.needHandler.add_need_by_uid");
    ASSERT_TRUE(addFrame);
    EXPECT_EQ(addFrame->body, (QVariantMap{{"my_uid", kMe}, {"need_name", "英语"}}));
    ASSERT_TRUE(waitUntil([&] { return added.has_value(); }));
    auto stored = NeedTagManager::shareInstance().getModelByOwnerTagId("n1");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bIsSearched);
    EXPECT_EQ(stored->tagType, tagTypeValue(TagType::Need));

    answer("api.needHandler.modify_user_need_relation", ok());
    std::optional<HobbyAndInterestModelBase> switched;
    bool called = false;
    tags.needLogic().setTagReviewAbleBy("n1", false, [&](const auto& r) {
        switched = r;
        called = true;
    });
    const auto switchFrame = server.waitForFrame("api.needHandler.modify_user_need_relation");
    ASSERT_TRUE(switchFrame);
    EXPECT_EQ(switchFrame->body.value("is_forbid_comment"), 1);
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_FALSE(NeedTagManager::shareInstance().getModelByOwnerTagId("n1")->bIsReviewAble);
    called = false;
    tags.needLogic().setTagReviewAbleBy("absent", true, [&](const auto& r) {
        switched = r;
        called = true;
    });
    ASSERT_TRUE(waitUntil([&] { return called; }));
    EXPECT_FALSE(switched.has_value());

    answer("api.needHandler.remove_need_by_user_need_id", ok(QVariantMap{{"_id", "n1"}, {"need_id", "t2-1"}}));
    std::optional<HobbyAndInterestModelBase> removed;
    tags.needLogic().removeTagBy("n1", [&](const auto& r) { removed = r; });
    ASSERT_TRUE(waitUntil([&] { return removed.has_value(); }));
    EXPECT_FALSE(NeedTagManager::shareInstance().getModelByOwnerTagId("n1"));
    EXPECT_TRUE(toasts.isEmpty());
}

// A refused add shows the code's own text or the kind's, stores nothing, calls no callback
// and reports the failure; no reply within the link's time-out shows nothing.
TEST_F(TagLogic, RefusedAddsShowTheirTextPerKindAndStoreNothing) {
    struct Case {
        TagType type;
        int code;
        QString toast;
    };
    const QList<Case> cases{{TagType::Hobby, 80903, "您已添加的标签数量已达到上限"},
                            {TagType::Hobby, 500, "您的标签数量已达到上限"},
                            {TagType::TutorSupply, 500, "您的标签数量已达到上限"},
                            {TagType::ZeltaProblem, 66702, "您不是ZeltaVoice管理员，不能添加自定义标签"},
                            {TagType::ZeltaAnswer, 500, "添加标签失败"},
                            {TagType::Industry, 0, "添加标签失败"}};
    for (const Case& c : cases) {
        const qint64 type = tagTypeValue(c.type);
        SCOPED_TRACE(type);
        toasts.clear();
        answer(TagKinds::route(type, TagOperation::Add), {{"code", c.code}, {"data", QVariantMap{{"_id", "x"}}}});
        bool succeeded = false, failed = false;
        tags.tagLogic(type)->addTagBy("名字", [&](const auto&) { succeeded = true; }, [&] { failed = true; });
        ASSERT_TRUE(waitUntil([&] { return failed; }));
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(toasts, QStringList({c.toast}));
        EXPECT_FALSE(HobbyAndInterestManagerBase::storeFor(type)->getModelByOwnerTagId("x"));
    }
    // A name past the shared bound is not sent at all.
    toasts.clear();
    server.clearFrames();
    bool refusedHere = false;
    tags.hobbyLogic().addTagBy(QString(21, QLatin1Char('x')), nullptr, [&] { refusedHere = true; });
    EXPECT_TRUE(refusedHere);
    EXPECT_EQ(toasts, QStringList({"内容过长"}));
    EXPECT_FALSE(server.waitForFrame("api.hobbyHandler.add_hobby_by_uid", 300));

    toasts.clear();
    server.onRoute("api.hobbyHandler.add_hobby_by_uid", [](const testsupport::WsFrame&) { return std::nullopt; });
    bool failed = false;
    tags.hobbyLogic().addTagBy("足球", nullptr, [&] { failed = true; });
    ASSERT_TRUE(server.waitForFrame("api.hobbyHandler.add_hobby_by_uid"));
    clock.advance((Velaro::kRequestTimeoutSeconds + 1) * 1000);
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TagLogic, RecommendedAndCertifiedNames) {
    answer("api.interestHandler.get_recommend_interest_info_list",
           ok(QVariantMap{{"random_interest_info_list",
                           QVariantList{QVariantMap{{"interest_name", "钢琴"}}, QVariantMap{{"_id", "x"}},
                                        QVariantMap{{"interest_name", "英语"}}}}}));
    QStringList recommended{"not yet"};
    tags.adeptLogic().getRecommendTagListBy(10, {"t3-9"}, [&](const QStringList& n) { recommended = n; });
    const auto frame = server.waitForFrame("api.interestHandler.get_recommend_interest_info_list");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, (QVariantMap{{"my_uid", kMe}, {"interest_count", 10},
                                        {"exists_interest_ids_already", QVariantList{"t3-9"}}}));
    ASSERT_TRUE(waitUntil([&] { return recommended != QStringList{"not yet"}; }));
    EXPECT_EQ(recommended, QStringList({"钢琴", "英语"}));

    // Fresh for 7200 s: 7199 s later the store answers at once, 7200 s later it asks again.
    platform::UserDefaults::standard().removeObjectForKey("hobbySysRecommedTimeKey");
    answer("api.hobbyHandler.get_hobby_names_by_auth", ok(QVariantMap{{"hobby_names", QVariantList{"Abc", "xaB", "b a"}}}));
    std::optional<QStringList> names;
    tags.hobbyLogic().getSysRecommendTags([&](const auto& n) { names = n; });
    ASSERT_TRUE(waitUntil([&] { return names.has_value(); }));
    server.clearFrames();
    clock.advanceSeconds(7199);
    names.reset();
    tags.hobbyLogic().getSysRecommendTags([&](const auto& n) { names = n; });
    ASSERT_TRUE(names);  // synchronously, from the store
    EXPECT_EQ(*names, QStringList({"Abc", "xaB", "b a"}));
    clock.advanceSeconds(1);
    tags.hobbyLogic().getSysRecommendTags(nullptr);
    EXPECT_TRUE(server.waitForFrame("api.hobbyHandler.get_hobby_names_by_auth"));
    // A stored time ahead of the clock counts as fresh.
    platform::UserDefaults::standard().setDouble(platform::nowSeconds() + 5000, "hobbySysRecommedTimeKey");
    names.reset();
    tags.hobbyLogic().getSysRecommendTags([&](const auto& n) { names = n; });
    EXPECT_TRUE(names);

    std::optional<QStringList> kept;
    tags.hobbyLogic().filterTagsByKey("ab", [&](const auto& n) { kept = n; });
    ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }));
    EXPECT_EQ(*kept, QStringList({"Abc", "xaB"}));
    EXPECT_TRUE(HobbyAndIntrestBaseLogic::filterNames({"Abc"}, "").isEmpty());
    EXPECT_EQ(HobbyAndIntrestBaseLogic::filterNames({"a.c", "abc"}, "."), QStringList({"a.c"}));  // no wildcards
}

TEST_F(TagLogic, SettersChangeThePairedFlagsOfTheStoredRow) {
    ASSERT_TRUE(UserTagInfoManager::shareInstance().insertModel(UserTagInfoModel::initWithDictionaryFromNet(
        {{"user_tag_industry_donot_disturb", QVariantMap{{"3", true}}}}, kMe)));
    answer(GetData::kModifyUserTagInfoRoute, ok());
    std::optional<UserTagInfoModel> row;
    tags.needLogic().setNeedAndAdeptDisturb(kMe, true, [&](const auto& r) { row = r; });
    const auto frame = server.waitForFrame(GetData::kModifyUserTagInfoRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, (QVariantMap{{"my_uid", kMe}, {"opt_uid", kMe}, {"user_need_donot_disturb", 1},
                                        {"user_interest_donot_disturb", 1}}));
    ASSERT_TRUE(waitUntil([&] { return row.has_value(); }));
    auto stored = UserTagInfoManager::shareInstance().getModelByUid(kMe);
    EXPECT_TRUE(stored->bIsNeedDontDisturb);
    EXPECT_TRUE(stored->bIsAdeptDontDisturb);
    EXPECT_FALSE(stored->bIsHobbyDontDisturb);

    tags.industryLogic().setIndustry_id("7");
    row.reset();
    tags.industryLogic().setIndustryDisturb(kMe, true, [&](const auto& r) { row = r; });
    ASSERT_TRUE(waitUntil([&] { return row.has_value(); }));
    stored = UserTagInfoManager::shareInstance().getModelByUid(kMe);
    EXPECT_TRUE(stored->IndustryIsDontDiturb("3"));
    EXPECT_TRUE(stored->IndustryIsDontDiturb("7"));

    answer(GetData::kModifyUserTagInfoRoute, {{"code", 500}});
    bool failed = false;
    tags.hobbyLogic().setTagOnlyShowVolunteer(kMe, true, nullptr, [&] { failed = true; });
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_EQ(toasts, QStringList({"修改是否只显示志愿者设置失败"}));
    EXPECT_FALSE(UserTagInfoManager::shareInstance().getModelByUid(kMe)->bIsOnlyShowVolunteer);
}

TEST_F(TagLogic, TheIndustryOfACallIsTheOneItsAnswerLandsIn) {
    tags.industryLogic().setIndustry_id("1");
    server.onRoute("api.tagIndustryHandler.add_tag_industry_by_uid", [](const testsupport::WsFrame&) { return std::nullopt; });
    bool added = false;
    tags.industryLogic().addTagBy("合同审查", [&](const auto&) { added = true; });
    const auto frame = server.waitForFrame("api.tagIndustryHandler.add_tag_industry_by_uid");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("industry_id"), "1");
    tags.industryLogic().setIndustry_id("2");
    server.reply(frame->id, ok(QVariantMap{{"_id", "i1"}, {"tag_industry_id", "t8-1"}, {"uid", kMe},
                                           {"tag_industry_info", QVariantMap{{"tag_industry_name", "合同审查"}}}}));
    ASSERT_TRUE(waitUntil([&] { return added; }));
    EXPECT_TRUE(IndustryTagManager::shareInstance().getModelByOwnerTagId("i1", "1"));
    EXPECT_FALSE(IndustryTagManager::shareInstance().getModelByOwnerTagId("i1", "2"));
}

TEST_F(TagLogic, TheRegistrysWordsPairsAndCurrentIndustry) {
    EXPECT_EQ(tags.tagLogic(0), nullptr);
    EXPECT_EQ(tags.tagLogic(9), nullptr);
    EXPECT_EQ(tags.tagLogic(tagTypeValue(TagType::Adept)), tags.tagLogic(tagTypeValue(TagType::Adept)));
    EXPECT_EQ(tags.tagStringByAppendPrefixWithTagType(tagTypeValue(TagType::ZeltaProblem)), "我要提问");
    EXPECT_EQ(tags.tagStringByAppendPrefixWithTagType(tagTypeValue(TagType::TutorSupply)), "我擅长");
    EXPECT_EQ(tags.tagStringByAppendPrefixWithTagType(tagTypeValue(TagType::ZeltaAnswer)), "专家特长");
    EXPECT_TRUE(tags.tagStringByAppendPrefixWithTagType(0).isNull());
    EXPECT_EQ(tags.tagColorWithTagType(tagTypeValue(TagType::ZeltaProblem), true), tags.tagColorWithTagType(tagTypeValue(TagType::Need), true));
    EXPECT_EQ(tags.tagColorWithTagType(tagTypeValue(TagType::TutorSupply), false), tags.tagColorWithTagType(tagTypeValue(TagType::Adept), false));
    EXPECT_EQ(tags.tagColorWithTagType(tagTypeValue(TagType::Industry), true), tags.tagColorWithTagType(tagTypeValue(TagType::Hobby), true));
    EXPECT_EQ(tags.tagColorWithTagType(9, true), QColor(0, 0, 0));
    EXPECT_EQ(TagManagerHandler::tagTypeWithTagString("需要", tagTypeValue(TagType::TutorSupply)), tagTypeValue(TagType::TutorDemand));
    EXPECT_EQ(TagManagerHandler::tagTypeWithTagString("爱好", tagTypeValue(TagType::Adept)), tagTypeValue(TagType::Adept));
    EXPECT_EQ(TagManagerHandler::tagTypeWithTagString("提问", 0), tagTypeValue(TagType::ZeltaProblem));
    EXPECT_EQ(TagManagerHandler::tagTypeWithTagString("爱好", 9), 0);
    EXPECT_EQ(TagManagerHandler::oppositeTagTypeWithTagType(9), 9);
    EXPECT_EQ(TagManagerHandler::oppositeTagTypeWithTagType(tagTypeValue(TagType::ZeltaProblem)), tagTypeValue(TagType::ZeltaAnswer));
    EXPECT_EQ(tags.enterInfoWithTagType(tagTypeValue(TagType::Need), false)->enterType(), 0u);
    EXPECT_EQ(tags.enterInfoWithTagType(tagTypeValue(TagType::Need), true)->enterType(), 8u);

    QString discussionIndustry = "unset";
    TagManagerHandler::discussionIndustryHook() = [&](const QString& id) { discussionIndustry = id; };
    IndustryModel law;
    law.x_id = "1";
    law.name = "法律服务";
    law.uid = kMe;
    ASSERT_TRUE(IndustryManager::shareInstance().insertModel(law));
    tags.setIndustryId("1", kMe);
    EXPECT_EQ(tags.tagStringWithTagType(tagTypeValue(TagType::Industry)), "法律服务");
    EXPECT_EQ(tags.industryLogic().industry_id(), "1");
    tags.setIndustryId("99", kMe);  // no such record: the industry stays, the discussion learns the id
    EXPECT_EQ(tags.industryLogic().industry_id(), "1");
    EXPECT_EQ(discussionIndustry, "99");
    tags.setIndustryModel(std::nullopt);
    EXPECT_EQ(tags.industryModel()->x_id, "1");
    EXPECT_EQ(tags.enterInfoWithTagType(tagTypeValue(TagType::Industry), false)->enterId(), "1");
    // Another user signed in: the industry was not his.
    session.setMyUid("1002");
    EXPECT_FALSE(tags.industryModel());
    EXPECT_TRUE(tags.industryLogic().industry_id().isEmpty());
    EXPECT_TRUE(tags.tagStringWithTagType(tagTypeValue(TagType::Industry)).isNull());
    session.setMyUid(kMe);
    TagManagerHandler::discussionIndustryHook() = nullptr;
}

}  // namespace
