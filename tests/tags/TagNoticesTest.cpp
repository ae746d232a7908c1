// The system, hobby-relation and newspaper-channel notices: what each leaves in the notice
// list, the hobby table and the conversation table.
#include <QtCore/QSet>

#include "client/NoticeManager/NoticeCategoryFactory.h"
#include "client/NoticeManager/NoticeCategoryManage_Notice.h"
#include "client/NoticeManager/NoticeCategoryManage_Paper.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "stores/MessageManage_New.h"
#include "chat/ChatTestSupport.h"
#include "stores/ConversationCategory.h"

namespace {

// Hands ready-made content maps to the notice handlers and then reads the local stores back, since
// the handlers' effect is judged by what they leave in the tables. A category row comes from the
// factory, by route for system and hobby notices and by type number for the channel, and goes into
// the handler together with the content. The tests call the same handler several times in a row,
// so the order of calls matters: a later call meets the row that an earlier one stored.
class TagNotices : public chattest::ChatTest {
protected:
    // Dereferences the lookup result unchecked, so the route has to be one the factory knows.
    static const NoticeCategory_New& row(const QString& route) {
        return *NoticeCategoryFactory::shareInstance().getNoticeCategoryByRouting(route);
    }
    NoticeCategoryManage_Notice notice;
};

TEST_F(TagNotices, SystemNoticesEachMakeAnEntry) {
    const QVariantMap content{{"title", ""}, {"text_content", "维护通知"}, {"modify_time", 1000},
                              {"url_title", "详情"}, {"url_content", "https://example.invalid/a"}};
    notice.handleSysTextMsg(content, row("notify_system_text_msg"));
    notice.handleSysTextMsg(content, row("notify_system_text_msg"));
    notice.handleSysUrlTextMsg(content, row("notify_system_url_text_msg"));
    const auto entries = CD_NoticeManager::getAllNotice();
    ASSERT_EQ(entries.size(), 3);  // the same notice twice in one instant: two entries
    QSet<QString> ids;
    int withLink = 0;
    for (const auto& e : entries) {
        // Equal ids would collapse in the set, so a final size of 3 shows that identical content
        // with the same modify_time still gets distinct ids.
        ids.insert(e->msg_id());
        EXPECT_EQ(e->title(), "系统消息");
        EXPECT_EQ(e->content(), "维护通知");
        EXPECT_EQ(e->opt_id(), kMe);
        // All three calls pass the same map, url keys included. Just the url handler's entry may
        // carry the link; the plain text handler has to leave those keys out.
        if (e->msg_type() == 118) {
            ++withLink;
            EXPECT_EQ(e->url_title(), "详情");
            EXPECT_EQ(e->url_content(), "https://example.invalid/a");
        } else {
            EXPECT_TRUE(e->url_title().isEmpty());
            EXPECT_TRUE(e->url_content().isEmpty());
        }
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(withLink, 1);
}

TEST_F(TagNotices, HobbyRelationKeepsTheTableInStep) {
    HobbyAndInterestManagerBase& hobby = HobbyTagManager::shareInstance();
    // Entry id and tag id are fixed, so calls differing in uid or name still address the one row
    // "e1".
    const auto entry = [](const QString& uid, const QString& name) {
        return QVariantMap{{"_id", "e1"}, {"hobby_id", "t1"}, {"uid", uid}, {"eulogize_count", 5},
                           {"hobby_info", QVariantMap{{"hobby_name", name}}}};
    };
    const auto& category = row("notify_user_hobby_relation");
    notice.handleHobbyRelationChanged(entry(kMe, "篮球"), category);  // my own: nothing
    EXPECT_FALSE(hobby.getModelByOwnerTagId("e1"));
    notice.handleHobbyRelationChanged(entry("1002", "篮球"), category);
    ASSERT_TRUE(hobby.getModelByOwnerTagId("e1"));
    // The row exists by now, so this call updates it instead of adding a second one.
    notice.handleHobbyRelationChanged(entry("1002", "新名字"), category);  // stored name stays
    EXPECT_EQ(hobby.getModelByOwnerTagId("e1")->strTagName, "篮球");
    EXPECT_EQ(hobby.getModelByOwnerTagId("e1")->iBeGood, 5);
    QVariantMap gone = entry("1002", "篮球");
    gone.insert("is_delete", 0);  // the key's presence decides
    notice.handleHobbyRelationChanged(gone, category);
    EXPECT_FALSE(hobby.getModelByOwnerTagId("e1"));
    // Without "_id" there is no key to store under. The check by uid works because "e1" was
    // removed just before.
    notice.handleHobbyRelationChanged({{"uid", "1002"}, {"hobby_info", QVariantMap{{"hobby_name", "无编号"}}}}, category);
    EXPECT_TRUE(hobby.getModelsByUid("1002").isEmpty());
}

TEST_F(TagNotices, TheChannelRowIsMadeOnceThenMovedInTime) {
    NoticeCategoryManage_Paper paper;
    const NoticeCategory_New& category = *NoticeCategoryFactory::shareInstance().getNoticeCategoryByType(100);
    // No row exists yet, so this call makes one and takes its time from "subscribe_time", here
    // 500.
    paper.handleLastRecordMessage({{"subscribe_time", 500}, {"aplication_id", "7"}}, category);
    auto channel = MessageManage_New::getModelByType(100);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->title, "Tarvel移动频道");
    EXPECT_EQ(channel->categoryId, categoryValue(ConversationCategory::Channel));
    EXPECT_EQ(channel->opt_id, "7");
    EXPECT_DOUBLE_EQ(channel->time, 500);
    // This map has "time" but no "aplication_id": the time moves from 500 to 900, while the stored
    // opt_id "7" must survive the missing key.
    paper.handleLastRecordMessage({{"time", 900}}, category);
    channel = MessageManage_New::getModelByType(100);
    EXPECT_DOUBLE_EQ(channel->time, 900);
    EXPECT_EQ(channel->opt_id, "7");
    EXPECT_EQ(channel->unreadCount, 0);
}

}  // namespace
