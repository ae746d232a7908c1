/*
 * Connects the discussion groups to the hook tables of other parts, so that those parts can reach
 * them through plain functions. Group look-ups go to the stored groups by id, while paging,
 * sending and marking as read go to the logic that belongs to the group's tag type. Screens are
 * built on demand, given their group and then pushed. The lambdas keep no state of their own; they
 * read the shared managers when they run, so they follow later changes to the stored groups.
 */
#include "DiscussionHooks.h"

#include "AppCore/BaseViewController.h"
#include "AppCore/GroupChatSeams.h"
#include "DiscussionDetail_ViewController.h"
#include "Logic/DiscussMessageManager.h"
#include "Logic/DiscussionLogic.h"
#include "Logic/DiscussionManager.h"
#include "Logic/DiscussionNoticeHandlers.h"
#include "MainViews/Chat/Group/DiscussionChat_ViewController.h"
#include "MainViews/Conversation/ConversationSeams.h"
#include "MainViews/Tag/Logic/TagManagerHandler.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"

namespace DiscussionHooks {

void install() {
    NoticeCategoryManage_Discussion::installNoticeHandlers();
    // The industry logic is one shared object, so the id set here stays in force for its later
    // calls until the hook runs again.
    TagManagerHandler::discussionIndustryHook() = [](const QString& industryId) {
        DiscussionHandler::shared().industryDiscussLogic().setIndustry_id(industryId);
    };
    GetDataHooks::update([](GetDataHooks& h) {
        h.deleteDiscussionMessageById = [](const QString& msgId) {
            return DiscussMessageManager::shareInstance().deleteModelByMsgId(msgId);
        };
    });
    ConversationSeams::update([](ConversationSeams& s) {
        s.discussionGroupExists = [](const QString& groupId) {
            return DiscussionManager::shareInstance().getModelByDGId(groupId).has_value();
        };
        s.openDiscussionChat = [](const QString& groupId) {
            const auto group = DiscussionManager::shareInstance().getModelByDGId(groupId);
            // The group is looked up at the tap, not when the list was drawn; if it has been
            // deleted since, nothing opens.
            if (!group) return;
            auto* chat = new DiscussionChat_ViewController;
            // The screen gets its own heap copy, because the looked-up value ends with this
            // lambda. It is set before the push, so the screen has its group when it comes up.
            chat->setDiscussionModel(std::make_shared<DiscussionModel>(*group));
            BaseViewController::pushViewController(chat, true);
        };
    });
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.getDiscussionMessages = [](const DiscussionModel& group, int skip, int limit,
                                     std::function<void(const QList<NewMessagePtr>&)> report) {
            DiscussionHandler::discussLogic(group.tagType)
                .getMessagesByDGId(group.strDGId, skip, limit,
                                   [report](const std::optional<QList<NewMessagePtr>>& page) {
                                       // A missing page is reported as an empty one, so the chat
                                       // gets an answer either way but cannot tell a failed load
                                       // from the end of the history.
                                       if (report) report(page.value_or(QList<NewMessagePtr>()));
                                   });
        };
        // The meaning of textFileOrUrl depends on the kind: the message itself for Text, the file
        // or its URL for the others. Text ignores the description.
        s.sendDiscussionMessage = [](const DiscussionModel& group, GroupChatSeams::DiscussionSend kind,
                                     const QString& textFileOrUrl, const QString& description,
                                     std::function<void(const NewMessagePtr&)> shown) {
            DiscussionLogic& logic = DiscussionHandler::discussLogic(group.tagType);
            switch (kind) {
            case GroupChatSeams::DiscussionSend::Text:
                logic.sendTextMsgByDGId(group.strDGId, textFileOrUrl, shown);
                break;
            case GroupChatSeams::DiscussionSend::Picture:
                // Picture and voice take the description before the file, while video below takes
                // the file first. All of these are strings, so the compiler would not notice a
                // swap.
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
            // The tag registry is shared and holds one industry at a time, so this group's
            // industry must be set before its word is asked for. Other tag types need no such
            // step.
            if (group.tagType == DiscussionModel::kTagTypeIndustry)
                tags.setIndustryId(group.industry_id, GetData::data().myUid());
            return tags.tagStringWithTagType(group.tagType);
        };
        s.openDiscussionDetail = [](const DiscussionModel& group, const QString& title) {
            auto* detail = new DiscussionDetail_ViewController;
            detail->setDiscussionModel(group);
            BaseViewController::pushViewController(detail, title);
        };
    });
}

}  // namespace DiscussionHooks
