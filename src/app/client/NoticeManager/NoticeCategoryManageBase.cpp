#include "NoticeCategoryManageBase.h"

#include "client/GetData/PushCommitBatch.h"
#include "stores/ConversationCategory.h"
#include "foundation/PNUserDefaults.h"
#include "stores/MessageManage_New.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"

namespace {

enum NoticeConversationCategory {
    kNoticeListCategory = categoryValue(ConversationCategory::NoticeList),
    kUserCategory = categoryValue(ConversationCategory::User),
    kOrganizationCategory = categoryValue(ConversationCategory::Organization),
    kQunCategory = categoryValue(ConversationCategory::Qun),
    kActivityCategory = categoryValue(ConversationCategory::Activity),
    kAnnouncementCategory = categoryValue(ConversationCategory::Announcement),
    kDiscussionGroupCategory = categoryValue(ConversationCategory::Discussion),
};

// A row without an opt id never matches; an empty one matches a screen that shows none.
bool showsConversation(const NoticeScreenFacts& screens, const MessageModel_New& model) {
    return !model.opt_id.isNull() && model.opt_id == screens.currentId;
}

void postConversationOnMain(const QString& name, const MessageModel_New& model) {
    platform::runOnMain([name, model] {
        platform::NotificationCenter::defaultCenter().post(name, QVariant::fromValue(model));
    });
}

}  // namespace

void NoticeCategoryManageBase::applyUnreadRule(MessageModel_New& model, int noticeType, bool own,
                                               const NoticeScreenFacts& screens) {
    const int category = model.categoryId;
    const bool online = noticeType == NoticeCategory_New::Online;
    const bool offline = noticeType == NoticeCategory_New::Offline;

    if (!own && (online || (offline && category == kNoticeListCategory))) {
        bool count = true;
        switch (category) {
        case kNoticeListCategory:
            count = !screens.topIsNotificationList;
            break;
        case kUserCategory:
        case kQunCategory:
        case kActivityCategory:
            count = !((screens.topIsChat || screens.topIsUserChat) &&
                      showsConversation(screens, model));
            break;
        case kDiscussionGroupCategory:
            count = !screens.topIsDiscussionChat;
            break;
        case kOrganizationCategory:
        case kAnnouncementCategory:
            count = false;  // decided below, online only
            break;
        default:
            break;
        }
        if (count) {
            if (category == kNoticeListCategory &&
                model.reserved == MessageModel_New::kReservedMsgIsUnread && model.unreadCount != 0) {
                model.reserved = QStringLiteral("");
            } else {
                model.unreadCount += 1;
            }
        }
    }

    if (!own && online &&
        (category == kOrganizationCategory || category == kAnnouncementCategory)) {
        // The organisation chat shows the organisation's messages on its chat page and its
        // announcements on the other one.
        const bool pageMatches = category == kOrganizationCategory
                                     ? screens.orgChatShowsChatPage
                                     : !screens.orgChatShowsChatPage;
        const bool seen = screens.orgChatInStack && showsConversation(screens, model) && pageMatches;
        if (!seen) model.unreadCount += 1;
    }

    // The marker describes the row before this one notice; left in the table it would keep a
    // later notice from counting.
    if (category == kNoticeListCategory && model.reserved == MessageModel_New::kReservedMsgIsUnread) {
        model.reserved = QStringLiteral("");
    }
}

void NoticeCategoryManageBase::notificationConversation(bool isUpdate, MessageModel_New& model,
                                                        const NoticeCategory_New& category,
                                                        bool own, const QString& rowKey) {
    applyUnreadRule(model, category.noticeType, own, NoticeScreenFacts::readRoot());
    if (!isUpdate) {
        // A row that was not stored has no mid: listing it would show a conversation that
        // later updates can never reach.
        if (pushbatch::writeConversationRow(rowKey, model, [&model] { return MessageManage_New::insertModel(model); }))
            postConversationOnMain(kNotificationConversationAdd, model);
        return;
    }
    if (!pushbatch::writeConversationRow(rowKey, model, [&model] { return MessageManage_New::updateModel(model); }))
        return;
    const bool notLive = category.noticeType == NoticeCategory_New::Offline ||
                         category.noticeType == NoticeCategory_New::Replayed;
    if ((notLive || own) &&
        (model.categoryId == kAnnouncementCategory || model.categoryId == kOrganizationCategory)) {
        // After the write: only the posted row carries it, telling the list not to count.
        model.reserved = MessageModel_New::kReservedNoCount;
    }
    postConversationOnMain(kNotificationConversationUpdate, model);
}

double NoticeCategoryManageBase::getLastQueryOfflineMessageTime() {
    return PNUserDefaults::doubleForKey(kLastOfflineQueryTimeKey, 0);
}
