/*
 * Connects the discussion groups to other features by filling those features' hook tables with
 * functions. install() does the filling, and the hooks do this work only once it has run. Where a
 * hook acts on a group, the tag type usually picks the logic object that handles it. Absent groups
 * and pages are turned into null or empty values before the caller gets them.
 * storeUserDetailGroups saves the groups named in a user's detail and is itself reached through
 * one of the hooks.
 */
#include "DiscussionHooks.h"

#include "basescreens/BaseViewController.h"
#include "basescreens/GroupChatSeams.h"
#include "DiscussionDetail_ViewController.h"
#include "Logic/DiscussMessageManager.h"
#include "Logic/DiscussionLogic.h"
#include "Logic/DiscussionManager.h"
#include "Logic/DiscussionNoticeHandlers.h"
#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Conversation/ConversationSeams.h"
#include "features/Discover/Logic/IndustryManager.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagMapSeams.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/ShareMethodsClient.h"
#include "foundation/TagKind.h"

namespace {

// Stores a group the user's detail names and puts it into the conversation list; a record
// without an id, or one the table refuses, adds no row.
void discussionHooksStoreGroup(const QVariant& info) {
    // Anything that is not a map converts to an empty one, so a missing entry in the server's
    // answer ends at the next test.
    const QVariantMap dictionary = info.toMap();
    if (dictionary.isEmpty()) return;
    const DiscussionModel group = DiscussionModel::initWithDictionaryFromNet(dictionary);
    // The table comes before the conversation list because openDiscussionChat looks the group up
    // there; a conversation without a stored group would open nothing.
    if (group.strDGId.isEmpty() || !DiscussionManager::shareInstance().insertModel(group)) return;
    ShareMethodsClient::addMsgToConversationByDiscussion(group);
}

}  // namespace

namespace DiscussionHooks {

void storeUserDetailGroups(const QVariantMap& userInfo) {
    // The industry groups once the user's industries are known (their rows show the
    // industry's name); the user's own tag group at once.
    const QVariantList industryGroups = userInfo.value(QStringLiteral("current_user_tag_industry_group_infos")).toList();
    // The callback ignores the industries it is given and waits only for their arrival. The group
    // list is captured by value, since userInfo belongs to the caller and may be gone by then.
    IndustryLogic::getIndustryListFromNetByUid(GetData::data().myUid(), [industryGroups](const QList<IndustryModel>&) {
        for (const QVariant& info : industryGroups) discussionHooksStoreGroup(info);
    });
    const QVariantMap relation = userInfo.value(QStringLiteral("current_user_tag_group_relation")).toMap();
    // When the relation is missing, both lookups give empty values and nothing is stored.
    discussionHooksStoreGroup(relation.value(QStringLiteral("tag_group_info")));
}

void install() {
    NoticeCategoryManage_Discussion::installNoticeHandlers();
    TagManagerHandler::discussionIndustryHook() = [](const QString& industryId) {
        DiscussionHandler::shared().industryDiscussLogic().setIndustry_id(industryId);
    };
    // The update functions change the table they are handed, and only the members assigned inside
    // are touched.
    GetDataHooks::update([](GetDataHooks& h) {
        h.deleteDiscussionMessageById = [](const QString& msgId) {
            return DiscussMessageManager::shareInstance().deleteModelByMsgId(msgId);
        };
        h.storeUserDetailDiscussionGroups = [](const QVariantMap& userInfo) { storeUserDetailGroups(userInfo); };
    });
    ConversationSeams::update([](ConversationSeams& s) {
        s.discussionGroupExists = [](const QString& groupId) {
            return DiscussionManager::shareInstance().getModelByDGId(groupId).has_value();
        };
        s.openDiscussionChat = [](const QString& groupId) {
            const auto group = DiscussionManager::shareInstance().getModelByDGId(groupId);
            // A group no longer in the table opens no screen.
            if (!group) return;
            auto* chat = new DiscussionChat_ViewController;
            // The chat gets its own copy of the stored record, so changes made to it there do not
            // reach the local one here.
            chat->setDiscussionModel(std::make_shared<DiscussionModel>(*group));
            BaseViewController::pushViewController(chat, true);
        };
    });
    // The tag map's hot-chat button: the group the user is in for the tab's kind, the join, and
    // the group's chat once joined.
    TagMapSeams& map = TagMapSeams::shared();
    // The return type is written out because the two returns have different types, which a lambda
    // could not deduce. Nothing is returned when the user is in no group of this kind.
    map.currentDiscussionGroup = [](qint64 tagType) -> std::optional<TagMapSeams::CurrentGroup> {
        const auto group = DiscussionHandler::discussLogic(int(tagType)).getCurDiscussionGroupModel();
        if (!group) return std::nullopt;
        return TagMapSeams::CurrentGroup{group->strCityId, group->arrTagNames};
    };
    map.joinDiscussionGroup = [](qint64 tagType, const QStringList& tagIds, const QString& cityId,
                                 const QString& cityName, std::function<void(const DiscussionModelPtr&)> done) {
        DiscussionHandler::discussLogic(int(tagType))
            .joinDiscussionGroupByTagId(tagIds, cityId, cityName,
                                        [done](const std::optional<DiscussionModel>& group) {
                                            // A join that brings no group reports a null pointer,
                                            // which openDiscussionChat below ignores, so a caller
                                            // may pass the result straight on.
                                            if (done) done(group ? std::make_shared<DiscussionModel>(*group) : nullptr);
                                        });
    };
    map.openDiscussionChat = [](const DiscussionModelPtr& group) {
        if (!group) return;
        auto* chat = new DiscussionChat_ViewController;
        // The pointer itself is handed over, so the chat and the caller share one model, unlike
        // the conversation hook above, which makes a copy.
        chat->setDiscussionModel(group);
        BaseViewController::pushViewController(chat, true);
    };
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.getDiscussionMessages = [](const DiscussionModel& group, const MessagePtr& before, int limit,
                                     std::function<void(const QList<NewMessagePtr>&)> report) {
            DiscussionLogic::PageKey key;
            // The key names the message to page from by its id and time. Without such a message it
            // keeps its default value.
            if (before) key = {before->messageId, before->msgTimestamp};
            DiscussionHandler::discussLogic(group.tagType)
                .getMessagesByDGId(group.strDGId, key, limit,
                                   [report](const std::optional<QList<NewMessagePtr>>& page) {
                                       // A missing page is reported as an empty list, so the
                                       // caller gets an answer either way but cannot tell a
                                       // failure from a group without messages.
                                       if (report) report(page.value_or(QList<NewMessagePtr>()));
                                   });
        };
        s.sendDiscussionMessage = [](const DiscussionModel& group, GroupChatSeams::DiscussionSend kind,
                                     const QString& textFileOrUrl, const QString& description,
                                     std::function<void(const NewMessagePtr&)> shown) {
            DiscussionLogic& logic = DiscussionHandler::discussLogic(group.tagType);
            // The argument order differs by kind: picture and voice take the description before
            // the file, video takes the file first, and text has no use for the description. All
            // of them are strings, so the compiler would not notice a swap.
            switch (kind) {
            case GroupChatSeams::DiscussionSend::Text:
                logic.sendTextMsgByDGId(group.strDGId, textFileOrUrl, shown);
                break;
            case GroupChatSeams::DiscussionSend::Picture:
                logic.sendPicMsgByDGId(group.strDGId, description, textFileOrUrl, shown);
                break;
            case GroupChatSeams::DiscussionSend::Voice:
                logic.sendVoiceMsgByDGId(group.strDGId, description, textFileOrUrl, shown);
                break;
            case GroupChatSeams::DiscussionSend::Video:
                logic.sendVideoMsgByDGId(group.strDGId, textFileOrUrl, description, shown);
                break;
            }
        };
        s.setAllDiscussMsgReaded = [](const DiscussionModel& group) {
            DiscussionHandler::discussLogic(group.tagType).setAllDiscussMsgReaded(group.strDGId);
        };
        s.discussionTagWord = [](const DiscussionModel& group) {
            TagManagerHandler& tags = TagManagerHandler::shared();
            // For an industry group the tag handler is first told which industry and whose,
            // because the word is asked for by tag type alone and the type does not say which
            // industry is meant.
            if (group.tagType == tagTypeValue(TagType::Industry))
                tags.setIndustryId(group.industry_id, GetData::data().myUid());
            return tags.tagStringWithTagType(group.tagType);
        };
        s.openDiscussionDetail = [](const DiscussionModel& group, const QString& title) {
            auto* detail = new DiscussionDetail_ViewController;
            // The model is set before the push, since the detail screen builds its first rows from
            // it when its view loads.
            detail->setDiscussionModel(group);
            BaseViewController::pushViewController(detail, title);
        };
    });
}

}  // namespace DiscussionHooks
