// The tag discussion groups: the group record from the server and the table, the store's
// replacement rules, the logic's join, pages, sends and leaving against the test server, the
// unread count of a group's own row, the notices of messages, joins and exits, and the groups
// the user's own detail names at login.
#include "features/Discussion/DiscussionHooks.h"
#include "features/Discussion/Logic/DiscussMessageManager.h"
#include "features/Discussion/Logic/DiscussionLogic.h"
#include "features/Discussion/Logic/DiscussionManager.h"
#include "features/Discussion/Logic/DiscussionNoticeHandlers.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/ShareMethodsClient.h"
#include "chat/ChatTestSupport.h"
#include "foundation/TagKind.h"
#include "stores/ConversationCategory.h"

using testsupport::waitUntil;

namespace {

// The two hobby_infos entries make this a hobby group, and their order is the order the tests
// expect in arrTagNames. There is no industry_id, so a group stored from it is found under the
// empty industry.
QVariantMap hobbyGroup(const QString& id, const QString& city = "310100") {
    return {{"_id", id},
            {"tag_group_name", "篮球"},
            {"current_user_count", 2},
            {"visit_quantity", 5},
            {"online_user_count", 1},
            {"create_time", 1425708300000.0},
            {"modify_time", 1425708300000.0},
            {"city_id", city},
            {"city_name", "上海"},
            {"hobby_infos", QVariantList{QVariantMap{{"hobby_name", "篮球"}}, QVariantMap{{"hobby_name", "摄影"}}}}};
}

// Without hobby_infos the industry id decides the kind. Tests that go through the industry logic
// pass "1", the id SetUp gives that logic.
QVariantMap industryGroup(const QString& id, const QString& industry) {
    return {{"_id", id},
            {"city_id", "310100"},
            {"city_name", "上海"},
            {"industry_id", industry},
            {"tag_industry_infos", QVariantList{QVariantMap{{"tag_industry_name", "合同审查"}}}}};
}

// The sender goes into both my_uid and my_user_info, so the two places agree. The time is in
// milliseconds and sent as a double, and pages are ordered by it.
QVariantMap groupMessage(const QString& id, const QString& group, qint64 time, const QString& sender = "1002",
                         const QString& text = "你好") {
    return {{"_id", id},         {"tag_group_id", group}, {"my_uid", sender},
            {"msg_type", 77},    {"text_content", text},  {"modify_time", double(time)},
            {"my_user_info", QVariantMap{{"uid", sender}, {"nickname", "小王"}}}};
}

// The three references reach shared objects that outlive a single test. The logic called general
// handles the group without an industry; tests that need the other one ask discussLogic for it by
// tag type.
class Discussion : public chattest::ChatTest {
protected:
    DiscussionManager& groups = DiscussionManager::shareInstance();
    DiscussMessageManager& messages = DiscussMessageManager::shareInstance();
    DiscussionLogic& general = DiscussionHandler::shared().discussionLogic();

    void SetUp() override {
        ChatTest::SetUp();
        // The industry logic is shared too, so its id is set again before each test. Leaving a
        // group through it sends this "1" as industry_id.
        DiscussionHandler::shared().industryDiscussLogic().setIndustry_id("1");
    }
};

// Parsing needs neither server nor store, so this test runs without the fixture. Hobby tags decide
// first, then an industry id, and a record with neither counts as a hobby group.
TEST(DiscussionRecord, TheGroupKindFollowsTheTagsItCarries) {
    struct Case {
        const char* name;
        QVariantMap dic;
        QString industry;
        qint64 tagType;
        QStringList names;
    };
    QVariantMap both = hobbyGroup("g1");
    // The record carries industry 7, yet the expected industry is empty: when hobbies win, the id
    // is dropped, so the group is later found as the general one.
    both.insert("industry_id", "7");
    // The id is the number 9 here and must come out as the string "9". An empty hobby_infos list
    // does not count as having hobbies, so the kind is still industry.
    QVariantMap bare{{"_id", "g3"}, {"industry_id", 9}, {"hobby_infos", QVariantList()}};
    QVariantMap none{{"_id", "g4"}};
    const Case cases[] = {
        {"hobbies win over an industry", both, "", tagTypeValue(TagType::Hobby), {"篮球", "摄影"}},
        {"industry", industryGroup("g2", "1"), "1", tagTypeValue(TagType::Industry), {"合同审查"}},
        {"an industry without tags", bare, "9", tagTypeValue(TagType::Industry), {}},
        {"nothing at all", none, "", tagTypeValue(TagType::Hobby), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DiscussionModel m = DiscussionModel::initWithDictionaryFromNet(c.dic);
        EXPECT_EQ(m.industry_id, c.industry);
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell them
        // apart. The record must give empty strings, not null ones, for fields the server leaves
        // out.
        EXPECT_FALSE(m.industry_id.isNull());
        EXPECT_FALSE(m.strCityName.isNull());
        EXPECT_EQ(m.tagType, c.tagType);
        EXPECT_EQ(m.arrTagNames, c.names);
    }
}

TEST_F(Discussion, TheStoreReplacesByIdAndReadsBackEveryField) {
    const DiscussionModel g = DiscussionModel::initWithDictionaryFromNet(hobbyGroup("g1"));
    ASSERT_TRUE(groups.insertModel(g));
    DiscussionModel changed = g;
    changed.iVisitUserCount = 9;
    // The same id with a different count must overwrite the first row, so the later read gives 9.
    ASSERT_TRUE(groups.insertModel(changed));
    const auto back = groups.getModelByDGId("g1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->iVisitUserCount, 9);
    EXPECT_EQ(back->arrTagNames, QStringList({"篮球", "摄影"}));
    EXPECT_EQ(back->fCreateTime, 1425708300000.0);
    EXPECT_EQ(back->strCityName, "上海");
    EXPECT_EQ(back->tagType, tagTypeValue(TagType::Hobby));
    // A group without a city id is refused whole: the row before stays.
    DiscussionModel noCity = changed;
    noCity.strCityId = QString();
    // The count of 1 marks the refused write. Reading 9 afterwards shows that the old row was
    // neither removed beforehand nor partly overwritten.
    noCity.iVisitUserCount = 1;
    EXPECT_FALSE(groups.insertModel(noCity));
    EXPECT_EQ(groups.getModelByDGId("g1")->iVisitUserCount, 9);
    // The general group is the one without an industry; deleting it keeps the industry group.
    ASSERT_TRUE(groups.insertModel(DiscussionModel::initWithDictionaryFromNet(industryGroup("g2", "1"))));
    // The parsed record holds an empty industry while this asks with a null one, so the lookup has
    // to treat the two alike.
    EXPECT_EQ(groups.getModelByIndustryId(QString())->strDGId, "g1");
    EXPECT_EQ(groups.getModelByIndustryId("1")->strDGId, "g2");
    EXPECT_TRUE(groups.deleteModelByIndustryId(QString()));
    EXPECT_FALSE(groups.getModelByDGId("g1"));
    EXPECT_TRUE(groups.getModelByDGId("g2"));
}

TEST_F(Discussion, JoiningReplacesOnlyTheGroupOfItsKindAndOpensItsRow) {
    ASSERT_TRUE(groups.insertModel(DiscussionModel::initWithDictionaryFromNet(hobbyGroup("old"))));
    ASSERT_TRUE(groups.insertModel(DiscussionModel::initWithDictionaryFromNet(industryGroup("ind", "1"))));
    // The answer is set up before the call, because the test server replies to the request when it
    // arrives. "new" is a hobby group, the same kind as "old".
    answer(DiscussionLogic::kEnterRoute, {{"code", 200}, {"data", QVariantMap{{"tag_group_info", hobbyGroup("new")}}}});
    std::optional<DiscussionModel> joined;
    general.joinDiscussionGroupByTagId({"t1-1"}, "310100", "上海", [&](const auto& g) { joined = g; });
    const auto frame = server.waitForFrame(DiscussionLogic::kEnterRoute);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->body.contains("industry_id"));  // the general logic never names one
    EXPECT_EQ(frame->body.value("tag_ids").toList(), QVariantList({"t1-1"}));
    // The frame proves just that the request arrived; the stores change after the reply, so the
    // test waits for the callback before it looks at them.
    ASSERT_TRUE(waitUntil([&] { return joined.has_value(); }));
    EXPECT_EQ(joined->strDGId, "new");
    // "old" has no industry, like the group just joined, so it gives way. "ind" belongs to
    // industry 1 and has to survive a join by the general logic.
    EXPECT_FALSE(groups.getModelByDGId("old"));
    EXPECT_TRUE(groups.getModelByDGId("ind"));
    // The conversation row is keyed by group id plus category, and joining gives it a placeholder
    // text until a message arrives.
    const auto row = MessageManage_New::getModelByOptId("new", DiscussionLogic::kCategory);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->content, "进入热聊");
    // The industry logic names its industry when it leaves.
    answer(DiscussionLogic::kExitRoute, {{"code", 200}});
    bool left = false;
    DiscussionHandler::discussLogic(tagTypeValue(TagType::Industry)).exitDiscussionGroupByDGId("ind", [&] { left = true; });
    const auto exit = server.waitForFrame(DiscussionLogic::kExitRoute);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->body.value("industry_id"), "1");
    ASSERT_TRUE(waitUntil([&] { return left; }));
    EXPECT_FALSE(groups.getModelByDGId("ind"));
}

TEST_F(Discussion, ARefusedLeaveKeepsTheGroupAndItsRow) {
    const DiscussionModel g = DiscussionModel::initWithDictionaryFromNet(hobbyGroup("g1"));
    ASSERT_TRUE(groups.insertModel(g));
    // Opens the conversation row by hand. Without it there would be nothing for the refused leave
    // to keep.
    ShareMethodsClient::addMsgToConversationByDiscussion(g);
    answer(DiscussionLogic::kExitRoute, {{"code", 500}});
    bool called = false;
    general.exitDiscussionGroupByDGId("g1", [&] { called = true; });
    ASSERT_TRUE(server.waitForFrame(DiscussionLogic::kExitRoute));
    // A callback that must not come cannot be waited for. The short spin gives the refusal time to
    // be handled, so that the checks below do not pass merely because it has not been read yet.
    testsupport::spin(20);
    EXPECT_FALSE(called);
    EXPECT_TRUE(groups.getModelByDGId("g1"));
    EXPECT_TRUE(MessageManage_New::getModelByOptId("g1", DiscussionLogic::kCategory));
}

TEST_F(Discussion, APageAnswersStoredThenFetchedAndKeepsReadMarks) {
    // m1 is stored as already read. The server sends it again further down, and that copy must not
    // turn it back to unread.
    auto played = NewMessage::initWithDictionaryFromNetByDiscuss(groupMessage("m1", "g1", 1000), true, true, false);
    ASSERT_TRUE(messages.insertModel(*played));
    answer(DiscussionLogic::kMessagesRoute,
           {{"code", 200}, {"data", QVariantList{groupMessage("m2", "g1", 2000), groupMessage("m1", "g1", 1000),
                                                 groupMessage("x", "other", 1500)}}});
    // The outer list counts the callbacks, and the optional inside tells a page from a failed
    // fetch: an empty list is a page without messages, no value is a refusal.
    QList<std::optional<QList<NewMessagePtr>>> reports;
    general.getMessagesByDGId("g1", {}, 20, [&](const auto& page) { reports << page; });
    // No events have run yet, so the stored page must be reported from inside the call itself. At
    // this point it holds m1 alone.
    ASSERT_EQ(reports.size(), 1);
    ASSERT_TRUE(reports[0]);
    EXPECT_EQ(reports[0]->size(), 1);
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    ASSERT_TRUE(reports[1]);
    ASSERT_EQ(reports[1]->size(), 2);  // another group's message is not this page's
    // Newest first: m2 at 2000 comes before m1 at 1000. Message "x" at 1500 would have landed
    // between them had it been let in.
    EXPECT_FALSE(reports[1]->at(0)->isRead);
    EXPECT_TRUE(reports[1]->at(1)->isRead);
    EXPECT_EQ(messages.getModelsByDGId("g1", 0, 20).size(), 2);
    // Five rows are skipped and two are stored, so the page is empty and not an error.
    EXPECT_TRUE(messages.getModelsByDGId("g1", 5, 20).isEmpty());
    // An older page is asked after the oldest message shown: the stored one and the server's.
    ASSERT_TRUE(server.waitForFrame(DiscussionLogic::kMessagesRoute));
    answer(DiscussionLogic::kMessagesRoute, {{"code", 200}, {"data", QVariantList{groupMessage("m1", "g1", 1000)}}});
    reports.clear();
    // The cursor is the id and time of the oldest message on screen. Of the two stored messages,
    // just m1 at 1000 lies before m2 at 2000.
    general.getMessagesByDGId("g1", {"m2", 2000}, 20, [&](const auto& page) { reports << page; });
    ASSERT_EQ(reports.size(), 1);
    ASSERT_TRUE(reports[0]);
    ASSERT_EQ(reports[0]->size(), 1);
    EXPECT_EQ(reports[0]->at(0)->messageId, "m1");
    const auto older = server.waitForFrame(DiscussionLogic::kMessagesRoute);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->body.value("before_id").toString(), "m2");
    EXPECT_EQ(older->body.value("before_time").toLongLong(), 2000);
    // Paging goes by cursor, so messages that arrive meanwhile cannot shift the page as a row
    // offset would.
    EXPECT_FALSE(older->body.contains("skip"));
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    // A refused page still answers first with what is stored.
    answer(DiscussionLogic::kMessagesRoute, {{"code", 500}});
    reports.clear();
    general.getMessagesByDGId("g1", {}, 20, [&](const auto& page) { reports << page; });
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    // Both messages kept by the earlier fetches are reported before the refusal arrives as a
    // second callback without a value.
    EXPECT_EQ(reports[0]->size(), 2);
    EXPECT_FALSE(reports[1].has_value());
}

TEST_F(Discussion, ASendIsAcceptedRefusedOrFailedAfterThirtySeconds) {
    struct Case {
        const char* name;
        // No value means the server stays silent, which leaves the ending of the send to the
        // timeout.
        std::optional<QVariantMap> reply;
        bool failed;
    };
    const Case cases[] = {
        {"accepted", QVariantMap{{"code", 200}, {"data", groupMessage("srv", "g1", 9000, kMe, "早")}}, false},
        {"refused", QVariantMap{{"code", 500}}, true},
        {"unanswered", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and frames of the case before would mislead this one: a stored "srv" or an old send
        // frame could satisfy a check by itself.
        ASSERT_TRUE(messages.deleteAll());
        server.clearFrames();
        // The handler keeps its own copy of the reply, since it stays registered after this pass
        // of the loop has ended.
        server.onRoute(DiscussionLogic::sendRoute(1),
                       [reply = c.reply](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return reply; });
        // The logic goes on changing the object it hands over, so the test can watch the outcome
        // through this pointer without a second callback.
        NewMessagePtr shown;
        general.sendTextMsgByDGId("g1", "早", [&](const NewMessagePtr& m) { shown = m; });
        ASSERT_TRUE(shown);  // at once
        EXPECT_TRUE(shown->messageId.startsWith("12_g1_"));
        // isSend turns true on failure as well: it says the send has ended, and isFailed says how.
        EXPECT_FALSE(shown->isSend);
        ASSERT_TRUE(messages.getMessageByMsgId(shown->messageId));
        const auto frame = server.waitForFrame(DiscussionLogic::sendRoute(1));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body.value("msg_content"), "早");
        EXPECT_EQ(frame->body.value("tag_group_id"), "g1");
        // Time moves after the frame has arrived, so the send is already waiting for its reply.
        // One second past the limit is enough to end it.
        if (!c.reply) clock.advance(DiscussionLogic::kSendTimeoutMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return shown->isSend; }));
        EXPECT_EQ(shown->isFailed, c.failed);
        // A failed message stays stored under its provisional id with the failure marked. An
        // accepted one is removed, so the conversation does not show it twice.
        const auto provisional = messages.getMessageByMsgId(shown->messageId);
        if (c.failed) {
            ASSERT_TRUE(provisional);
            EXPECT_TRUE(provisional->isFailed);
        } else {
            EXPECT_FALSE(provisional);  // replaced by the server's copy
            EXPECT_TRUE(messages.getMessageByMsgId("srv"));
        }
    }
}

TEST_F(Discussion, ClearingTheUnreadCountTouchesOnlyItsGroupsRow) {
    const DiscussionModel a = DiscussionModel::initWithDictionaryFromNet(hobbyGroup("ga"));
    const DiscussionModel b = DiscussionModel::initWithDictionaryFromNet(industryGroup("gb", "1"));
    ShareMethodsClient::addMsgToConversationByDiscussion(a);
    ShareMethodsClient::addMsgToConversationByDiscussion(b);
    // The counts differ, 3 and 4, so a mix-up of the rows would show. The true result also
    // confirms that each row was there to update.
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(3, "ga", DiscussionLogic::kCategory));
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(4, "gb", DiscussionLogic::kCategory));
    DiscussionHandler::discussLogic(tagTypeValue(TagType::Industry)).setAllDiscussMsgReaded("gb");
    EXPECT_EQ(MessageManage_New::getModelByOptId("ga", DiscussionLogic::kCategory)->unreadCount, 3);
    EXPECT_EQ(MessageManage_New::getModelByOptId("gb", DiscussionLogic::kCategory)->unreadCount, 0);
}

TEST_F(Discussion, NoticesStoreMessagesAndJoinAndLeaveGroups) {
    NoticeCategory_New online;
    online.categoryId = categoryValue(ConversationCategory::Discussion);
    online.noticeType = NoticeCategory_New::Online;
    NoticeCategoryManage_Discussion handler;
    // A join without a city id stores nothing and opens no row.
    QVariantMap noCity = hobbyGroup("gx");
    noCity.remove("city_id");
    handler.handleJoinDiscussionGroup({{"tag_group_info", noCity}}, online);
    EXPECT_FALSE(groups.getModelByDGId("gx"));
    EXPECT_FALSE(MessageManage_New::getModelByOptId("gx", DiscussionLogic::kCategory));
    handler.handleJoinDiscussionGroup({{"tag_group_info", hobbyGroup("g1")}}, online);
    ASSERT_TRUE(groups.getModelByDGId("g1"));
    ASSERT_TRUE(MessageManage_New::getModelByOptId("g1", DiscussionLogic::kCategory));
    // One second ahead of the clock dates the message after the row the join has just opened,
    // whose placeholder text it then replaces.
    const double now = double(platform::nowMs()) + 1000;
    handler.handleDiscussionGroupText(groupMessage("m1", "g1", qint64(now)), online);
    handler.handleDiscussionGroupText(groupMessage("m1", "g1", qint64(now)), online);  // again: one row
    EXPECT_EQ(messages.getModelsByDGId("g1", 0, 20).size(), 1);
    // The repeated notice must not raise the unread count either: one message, one unread.
    EXPECT_EQ(messages.getUnreadedModelsCount("g1"), 1);
    const auto row = MessageManage_New::getModelByOptId("g1", DiscussionLogic::kCategory);
    EXPECT_EQ(row->content, "小王:你好");
    handler.handleExitDiscussionGroup({{"tag_group_id", "g1"}}, online);
    EXPECT_FALSE(groups.getModelByDGId("g1"));
    // The group is gone as soon as the handler returns, but its conversation row may go later, so
    // this one is waited for.
    EXPECT_TRUE(waitUntil([] { return !MessageManage_New::getModelByOptId("g1", DiscussionLogic::kCategory); }));
}

TEST_F(Discussion, TheUsersDetailStoresItsOwnGroupAtOnceAndTheIndustryGroupsAfterTheIndustries) {
    const QString industries = QStringLiteral("api.industryHandler.get_user_industries");
    struct Case {
        const char* name;
        QVariant relation;
        bool stored;
    };
    // The case that stores a group comes last. Nothing clears the store between cases, so a group
    // stored earlier would make the empty cases fail.
    const Case cases[] = {
        {"no relation", QVariant(), false},
        {"an empty relation", QVariantMap(), false},
        {"a relation without its group", QVariantMap{{"tag_group_info", QVariantMap()}}, false},
        {"a group without an id", QVariantMap{{"tag_group_info", QVariantMap{{"city_id", "310100"}}}}, false},
        {"the user's group", QVariantMap{{"tag_group_info", hobbyGroup("own")}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap userInfo{{"uid", kMe}};
        // An invalid variant leaves the key out altogether, which is a different input from a key
        // holding an empty map.
        if (c.relation.isValid()) userInfo.insert("current_user_tag_group_relation", c.relation);
        DiscussionHooks::storeUserDetailGroups(userInfo);
        // The industries are asked for whether or not the detail names a group. Taking the frame
        // here also keeps it from being mistaken for the request of the last step.
        ASSERT_TRUE(server.waitForFrame(industries));
        EXPECT_EQ(groups.getModelByIndustryId(QString()).has_value(), c.stored);
        EXPECT_EQ(MessageManage_New::getModelByOptId("own", DiscussionLogic::kCategory).has_value(), c.stored);
    }
    // The industry groups wait for the user's industries; an empty entry adds nothing.
    DiscussionHooks::storeUserDetailGroups(
        {{"uid", kMe}, {"current_user_tag_industry_group_infos", QVariantList{industryGroup("ind", "1"), QVariantMap()}}});
    const auto asked = server.waitForFrame(industries);
    ASSERT_TRUE(asked);
    testsupport::spin(20);
    EXPECT_FALSE(groups.getModelByDGId("ind")) << "not before the industries are known";
    // Replies to that one request by its id. The list is empty, yet the group is stored: the
    // arrival of the answer releases it, not what the answer holds.
    server.reply(asked->id, {{"code", 200}, {"data", QVariantList()}});
    ASSERT_TRUE(waitUntil([&] { return groups.getModelByDGId("ind").has_value(); }));
    EXPECT_TRUE(MessageManage_New::getModelByOptId("ind", DiscussionLogic::kCategory));
    EXPECT_EQ(groups.getModelByIndustryId("1")->strDGId, "ind");
}

}  // namespace
