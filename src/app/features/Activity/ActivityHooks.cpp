/*
 * Connects the activity managers and the create screen to the hook tables that other parts of the
 * program call. install fills these tables with lambdas that mostly forward to the shared
 * managers, adapting arguments or results where the signatures differ. It also wraps the chat
 * screens' resend function and registers one way to open the create screen at two entry points.
 */
#include "ActivityHooks.h"

#include <QtCore/QLoggingCategory>

#include "ActivityAddViewController.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "Logic/ActivityChatManager.h"
#include "Logic/ActivityManager.h"
#include "Logic/ActivityMessageManager.h"
#include "Logic/ActivityNoticeHandlers.h"
#include "features/Contacts/ContactGroupPages.h"
#include "features/Organization/OrgDetailSeams.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"

// This only declares the category; its definition has to be linked in from elsewhere.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace ActivityHooks {

// Run this after the general resend handler is set: the wrapper below keeps whatever is there at
// this moment, and a later assignment would replace the wrapper.
void install() {
    NoticeCategoryManage_Activity::installNoticeHandlers();
    GetDataHooks::update([](GetDataHooks& h) {
        h.resolveActivityMessage = [](const QString& route, const QVariantMap& content, bool toUI) {
            return ActivityMessageManager::shareInstance().resolveMessage(route, content, false, toUI);
        };
        h.getActivityMsgByMsgId = [](const QString& msgId) {
            return ActivityChatManager::shareInstance().getActivityMsgByMsgId(msgId);
        };
        h.deleteActivityMessageById = [](const QString& msgId) {
            return ActivityChatManager::shareInstance().deleteByMessageId(msgId);
        };
        h.deleteActivityMessagesByActivityId = [](const QString& activityId) {
            return ActivityChatManager::shareInstance().deleteByActivityID(activityId);
        };
        h.restoreActivities = [](std::function<void()> done) {
            ActivityManager::shareInstance().restoreFromServer(std::move(done));
        };
    });
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.sendActivityMessage = [](const QString& activityId, quint64 contentType, const QString& text,
                                   const QString& color, const QString& textOrName, int communicateType) {
            ActivityChatManager::shareInstance().sendActivityMessage(activityId, contentType, text, color, textOrName,
                                                                     communicateType);
        };
        s.getActivityListByPage = [](const QVariantMap& params, std::function<void(const QList<MessagePtr>&)> done) {
            // The manager answers with its own row type, so each row is unpacked to its message in
            // the same order. An empty page gives an empty list, and done may be left unset.
            ActivityChatManager::shareInstance().getListByPage(params, [done](const QList<ActivityChatModel>& page) {
                QList<MessagePtr> messages;
                for (const ActivityChatModel& r : page) messages.append(r.message());
                if (done) done(messages);
            });
        };
        s.setActivityDataSync = [](bool sync) { ActivityChatManager::shareInstance().setIsDataSync(sync); };
        s.getTheActivityLastMessage = [](const QString& activityId) {
            return ActivityChatManager::shareInstance().getTheActivityLastMessage(activityId);
        };
        // The hook returns nothing, so a failed delete can only be logged.
        s.deleteActivityChatRows = [](const QString& activityId) {
            if (!ActivityChatManager::shareInstance().deleteByActivityID(activityId))
                qCWarning(lcDatabase) << "an activity's messages stay stored";
        };
        s.disbandActivity = [](const QString& activityId, std::function<void(bool)> done) {
            ActivityManager::shareInstance().deleteModel(activityId, std::move(done));
        };
        // The two deletions are independent: if the activity itself cannot be removed, its
        // conversation is still tried, and each failure gets its own warning.
        s.deleteActivity = [](const QString& activityId) {
            if (!ActivityManager::shareInstance().deleteActivity(activityId))
                qCWarning(lcDatabase) << "a deleted activity stays stored";
            if (!ActivityManager::shareInstance().deleteConversation(activityId))
                qCWarning(lcDatabase) << "a deleted activity's conversation stays stored";
        };
    });
    // A failed activity message goes again the way it went first; the other chats as before.
    ChatScreenServices& services = ChatScreenServices::shared();
    // The earlier function is copied before the slot is overwritten; reading the slot from inside
    // the new lambda would make it call itself.
    auto resendOthers = services.resendMessage;
    services.resendMessage = [resendOthers](const MessagePtr& message) {
        // A null message is not treated as an activity message and goes on to the earlier
        // function, if there is one.
        if (message && message->communicateType == ActivityChatManager::kCommunicateType) {
            ActivityChatManager::shareInstance().resendActivityMessage(message);
            return;
        }
        if (resendOthers) resendOthers(message);
    };
    // The id is set before the push because the screen asks for its statistics with it while
    // loading.
    const auto openAdd = [](const QString& orgId) {
        auto* add = new ActivityAddViewController;
        add->setOrg_id(orgId);
        BaseViewController::pushViewController(add, ActivityAddViewController::kTitle);
    };
    // Both entry points get the same function, so a change to openAdd affects the contacts view
    // and the organisation details alike.
    ContactORG_View::seams().openActivityAdd = openAdd;
    OrgDetailSeams::shared().openMeetingActivity = openAdd;
}

}  // namespace ActivityHooks
