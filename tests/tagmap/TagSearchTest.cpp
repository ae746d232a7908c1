// People by tags in the tag logics, against the test server: what a search by names sends and
// where the found entries and the marks go (the paired kind's table), the industry kind kept to
// the industry of the call, a search by ids that keeps rows and marks its own kind, the marks
// written after the callback, and a refusal that changes nothing.
#include "features/Tag/Logic/TagManagerHandler.h"
#include "stores/CD_User.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "client/GetData/FieldLimits.h"
#include "uikit/UINotify.h"
#include "chat/ChatTestSupport.h"
#include "foundation/TagKind.h"

using testsupport::waitUntil;

namespace {

QVariantMap okReply(const QVariant& data) { return {{"code", 200}, {"data", data}}; }

// An entry of a kind as the server sends it.
QVariantMap entryOf(const TagKind& k, const QString& id, const QString& tagId, const QString& name, const QString& uid,
                    const QString& industry = {}) {
    QVariantMap info{{k.nameKey(), name}};
    if (!industry.isEmpty()) info.insert("industry_id", industry);
    return {{"_id", id}, {k.tagIdKey(), tagId}, {"uid", uid}, {k.infoKey(), info}, {"eulogize_count", 2}};
}

HobbyAndInterestModelBase recordOf(qint64 kind, const QVariantMap& entry) {
    return *HobbyAndInterestModelBase::initWithDictionaryFromNet(kind, entry);
}

class TagSearch : public chattest::ChatTest {
protected:
    TagManagerHandler& tags = TagManagerHandler::shared();
    QStringList toasts;

    void SetUp() override {
        ChatTest::SetUp();
        UINotify::setRecorder([this](const UINotifyRecord& r) { toasts << r.text; });
    }
    void TearDown() override {
        UINotify::setRecorder({});
        tags.industryLogic().setIndustry_id(QString());
        ChatTest::TearDown();
    }
    static QStringList uidsOf(const HobbyAndIntrestBaseLogic::UserListResult& r) {
        QStringList out;
        for (const auto& u : r.opt_users) out << u->uid();
        return out;
    }
    static QStringList marked(const QList<HobbyAndInterestModelBase>& rows) {
        QStringList out;
        for (const auto& r : rows)
            if (r.bIsSearched) out << r.strTagName;
        out.sort();
        return out;
    }
};

TEST_F(TagSearch, TheNeedTabFindsAdeptsStoresTheirAdeptRowsAndMarksTheNeedRows) {
    const TagKind& adept = TagKind::of(TagType::Adept);
    const TagKind& need = TagKind::of(TagType::Need);
    // Mine: two needs, one marked by an earlier search. 1004's old adept row is gone from his list.
    ASSERT_TRUE(NeedTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Need), entryOf(need, "n1", "t2-1", "英语", kMe))));
    ASSERT_TRUE(NeedTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Need), entryOf(need, "n2", "t2-2", "钢琴", kMe))));
    ASSERT_TRUE(NeedTagManager::shareInstance().setModelSelectedByName("钢琴", true));
    ASSERT_TRUE(AdeptTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Adept), entryOf(adept, "old", "t3-9", "书法", "1004"))));
    answer("api.interestHandler.get_user_list_by_interest_name_random",
           okReply(QVariantMap{{"uid", kMe},
                               {"nickname", "我"},
                               {"random_interest_user_list",
                                QVariantList{QVariantMap{{"uid", "1004"},
                                                         {"nickname", "四"},
                                                         {"user_interest_relation",
                                                          QVariantList{entryOf(adept, "a1", "t3-1", "英语", "1004")}}},
                                             QVariantMap{{"nickname", "无名"}}}}}));
    std::optional<HobbyAndIntrestBaseLogic::UserListResult> result;
    QStringList marksSeenInCallback;
    tags.needLogic().getAdeptUserListByTagName({"英语"}, 30, "310100", {"1009"}, true, [&](const auto& r) {
        result = r;
        marksSeenInCallback = marked(NeedTagManager::shareInstance().getModelsByUid(kMe));
    });
    const auto frame = server.waitForFrame("api.interestHandler.get_user_list_by_interest_name_random");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, (QVariantMap{{"my_uid", kMe},
                                        {"tagNames", QVariantList{"英语"}},
                                        {"city_id", "310100"},
                                        {"user_count", 30},
                                        {"exists_uids_already", QVariantList{"1009"}},
                                        {"only_show_volunteer", 1}}));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->my_user);
    EXPECT_EQ(result->my_user->uid(), kMe);
    EXPECT_EQ(uidsOf(*result), QStringList{"1004"});  // a person without a uid is no record
    EXPECT_EQ(marksSeenInCallback, QStringList{"钢琴"}) << "the callback comes before the marks";
    EXPECT_EQ(marked(NeedTagManager::shareInstance().getModelsByUid(kMe)), QStringList{"英语"});
    const auto fourAdepts = AdeptTagManager::shareInstance().getModelsByUid("1004");
    ASSERT_EQ(fourAdepts.size(), 1) << "a found person's rows are replaced by his list";
    EXPECT_EQ(fourAdepts.first().strTagName, "英语");
    EXPECT_TRUE(NeedTagManager::shareInstance().getModelsByUid("1004").isEmpty()) << "his entries are adept ones";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TagSearch, HobbyWithoutNamesClearsEveryMarkAndARefusalChangesNothing) {
    const TagKind& hobby = TagKind::of(TagType::Hobby);
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h1", "t1-1", "篮球", kMe))));
    ASSERT_TRUE(HobbyTagManager::shareInstance().setModelSelectedByName("篮球", true));
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h2", "t1-1", "篮球", "1002"))));

    server.replyTo("api.hobbyHandler.get_user_list_by_hobby_name_random", {{"code", 500}});
    bool called = false, failed = false;
    tags.hobbyLogic().getHobbyUserListByTagName({}, 30, "310100", {}, false, [&](const auto&) { called = true; },
                                                [&] { failed = true; });
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(toasts, QStringList{"通过爱好标签名获取用户列表失败"});
    EXPECT_EQ(marked(HobbyTagManager::shareInstance().getModelsByUid(kMe)), QStringList{"篮球"});
    EXPECT_EQ(HobbyTagManager::shareInstance().getModelsByUid("1002").size(), 1);

    answer("api.hobbyHandler.get_user_list_by_hobby_name_random",
           okReply(QVariantMap{{"uid", kMe}, {"random_hobby_user_list", QVariantList{}}}));
    std::optional<HobbyAndIntrestBaseLogic::UserListResult> result;
    tags.hobbyLogic().getHobbyUserListByTagName({}, 30, "310100", {}, false, [&](const auto& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->opt_users.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return marked(HobbyTagManager::shareInstance().getModelsByUid(kMe)).isEmpty(); }));
}

TEST_F(TagSearch, TheIndustryKindKeepsToTheIndustryOfTheCall) {
    const TagKind& industry = TagKind::of(TagType::Industry);
    auto& store = IndustryTagManager::shareInstance();
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Industry), entryOf(industry, "i1", "t8-1", "合同审查", kMe, "1"))));
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Industry), entryOf(industry, "i2", "t8-3", "家庭医生", kMe, "2"))));
    ASSERT_TRUE(store.setModelSelectedByName("家庭医生", "2", true));
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Industry), entryOf(industry, "x1", "t8-9", "旧", "1002", "1"))));
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Industry), entryOf(industry, "x2", "t8-3", "家庭医生", "1002", "2"))));
    answer("api.tagIndustryHandler.get_user_list_by_tag_industry_name_random",
           okReply(QVariantMap{{"uid", kMe},
                               {"random_tag_industry_user_list",
                                QVariantList{QVariantMap{{"uid", "1002"},
                                                         {"user_tag_industry_relation",
                                                          QVariantList{entryOf(industry, "x3", "t8-1", "合同审查", "1002", "1"),
                                                                       entryOf(industry, "x4", "t8-3", "家庭医生", "1002", "2")}}}}}}));
    // A hobby logic has no industry to search in: nothing leaves.
    bool refused = false;
    tags.hobbyLogic().getUserListByTagName(tagTypeValue(TagType::Industry), {"合同审查"}, 30, "310100", {}, false, {}, [&] { refused = true; });
    EXPECT_TRUE(refused);

    tags.industryLogic().setIndustry_id("1");
    std::optional<HobbyAndIntrestBaseLogic::UserListResult> result;
    tags.industryLogic().getIndustryUserListByTagName({"合同审查"}, 30, "310100", {}, false,
                                                      [&](const auto& r) { result = r; });
    tags.industryLogic().setIndustry_id("2");  // chosen while the answer is on its way
    const auto frame = server.waitForFrame("api.tagIndustryHandler.get_user_list_by_tag_industry_name_random");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("industry_id"), "1");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    QStringList one;
    for (const auto& r : store.getModelsByUid("1002", "1")) one << r.strOwnerTagId;
    EXPECT_EQ(one, QStringList{"x3"}) << "industry 1's rows replaced; the entry of industry 2 not taken";
    ASSERT_EQ(store.getModelsByUid("1002", "2").size(), 1);
    EXPECT_EQ(store.getModelsByUid("1002", "2").first().strOwnerTagId, "x2") << "industry 2 untouched";
    ASSERT_TRUE(waitUntil([&] { return marked(store.getModelsByUid(kMe, "1")) == QStringList{"合同审查"}; }));
    EXPECT_EQ(marked(store.getModelsByUid(kMe, "2")), QStringList{"家庭医生"}) << "another industry keeps its marks";
}

TEST_F(TagSearch, ByIdsKeepsRowsSendsTheCountAsTextAndMarksItsOwnKind) {
    const TagKind& hobby = TagKind::of(TagType::Hobby);
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h1", "t1-1", "篮球", kMe))));
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "old", "t1-9", "旧", "1002"))));
    ASSERT_TRUE(HobbyTagManager::shareInstance().insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h3", "t1-1", "篮球", "1002"))));
    answer("api.hobbyHandler.get_user_list_by_hobby_random",
           okReply(QVariantMap{{"uid", kMe},
                               {"random_hobby_user_list",
                                QVariantList{QVariantMap{{"uid", "1002"},
                                                         {"user_hobby_relation",
                                                          QVariantList{entryOf(hobby, "h3", "t1-1", "篮球", "1002")}}}}}}));
    std::optional<HobbyAndIntrestBaseLogic::UserListResult> result;
    tags.hobbyLogic().getUserListByTagsId({"t1-1"}, 30, "310100", {}, [&](const auto& r) { result = r; });
    const auto frame = server.waitForFrame("api.hobbyHandler.get_user_list_by_hobby_random");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("user_count"), "30");
    EXPECT_EQ(frame->body.value("hobby_ids"), QVariantList{"t1-1"});
    EXPECT_FALSE(frame->body.contains("only_show_volunteer"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(HobbyTagManager::shareInstance().getModelsByUid("1002").size(), 2) << "by ids deletes nothing first";
    ASSERT_TRUE(waitUntil([&] { return marked(HobbyTagManager::shareInstance().getModelsByUid(kMe)) == QStringList{"篮球"}; }));
}

// The map searches again whenever its choice changes, and a busy server may answer out of
// order: the marks stay those of the newest search, and of a tag marked by hand (a tag just
// added) after a search went out.
TEST_F(TagSearch, OnlyTheNewestSearchMarksWhateverOrderTheAnswersComeIn) {
    const TagKind& hobby = TagKind::of(TagType::Hobby);
    auto& store = HobbyTagManager::shareInstance();
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h1", "t1-1", "篮球", kMe))));
    ASSERT_TRUE(store.insertModel(recordOf(tagTypeValue(TagType::Hobby), entryOf(hobby, "h2", "t1-2", "足球", kMe))));
    const QString route = "api.hobbyHandler.get_user_list_by_hobby_name_random";
    const QVariantMap none = okReply(QVariantMap{{"uid", kMe}, {"random_hobby_user_list", QVariantList{}}});
    int answered = 0;
    const auto search = [&](const QStringList& names) {
        tags.hobbyLogic().getHobbyUserListByTagName(names, 30, "310100", {}, false, [&](const auto&) { ++answered; });
        const auto frame = server.waitForFrame(route);
        EXPECT_TRUE(frame);
        return frame ? frame->id : QVariant();
    };
    const auto marks = [&] { return marked(store.getModelsByUid(kMe)); };

    // 篮球, then 足球; 足球's answer first, 篮球's late.
    const QVariant first = search({"篮球"});
    const QVariant second = search({"足球"});
    server.reply(second, none);
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
    server.reply(first, none);
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    EXPECT_EQ(marks(), QStringList{"足球"});

    // A search with nothing chosen, then 篮球 marked by hand before its answer comes.
    const QVariant empty = search({});
    ASSERT_TRUE(store.setModelSelectedByName("篮球", true));
    server.reply(empty, none);
    ASSERT_TRUE(waitUntil([&] { return answered == 3; }));
    EXPECT_EQ(marks(), (QStringList{"篮球", "足球"}));
}

TEST_F(TagSearch, AnAnswerOfAThousandPeopleIsTakenOnlyToTheBound) {
    QVariantList people;
    for (int i = 0; i < 1000; ++i) people << QVariantMap{{"uid", QString::number(5000 + i)}};
    answer("api.hobbyHandler.get_user_list_by_hobby_name_random",
           okReply(QVariantMap{{"uid", kMe}, {"random_hobby_user_list", people}}));
    std::optional<HobbyAndIntrestBaseLogic::UserListResult> result;
    tags.hobbyLogic().getHobbyUserListByTagName({}, 30, "310100", {}, false, [&](const auto& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->opt_users.size(), FieldLimits::kTagSearchUsers);
    EXPECT_EQ(result->opt_users.first()->uid(), "5000");
}

}  // namespace
