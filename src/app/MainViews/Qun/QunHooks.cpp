/*
 * Lends the group functions to the session, the group chat and the conversation list through their
 * hook tables. Requests are passed straight on to the session object, which is fetched at each
 * call. Opening the member list is the one hook with work of its own: a look-up, then a new
 * screen.
 */
#include "QunHooks.h"

#include "AppCore/BaseViewController.h"
#include "AppCore/GroupChatSeams.h"
#include "AppCore/ShareMethods.h"
#include "MainViews/Conversation/ConversationSeams.h"
#include "QunUsersManager_VC.h"
#include "Storage/CD_QunManager.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"

namespace QunHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.offerQunSmsInvitations = [](const QVariantMap& reply) {
            // The result of the SMS offer is handed back to the session as it is.
            return ShareMethods::sendSMS_addQunUserWithResult(reply);
        };
    });
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.quitOrRenamOrDeleteQun = [](const QVariantMap& postDic, int handleType) {
            GetData::data().quitOrRenamOrDeleteQunByPostDic(postDic, handleType);
        };
        s.openQunMembers = [](const QString& qid) {
            const auto qun = CD_QunManager::getQunByQid(qid);
            // A group that is no longer stored opens nothing, so the screen is not created without
            // its group.
            if (!qun) return;
            auto* manage = new QunUsersManager_VC;
            // The group is set before the push, so the screen already has it when it appears.
            manage->setQunObj(qun);
            BaseViewController::pushViewController(manage, true);
        };
    });
    ConversationSeams::update([](ConversationSeams& s) {
        s.agreeInviteAddToQun = [](const QString& qid, const QString& msgId) {
            GetData::data().agreeInviteAddToQunByQid(qid, msgId);
        };
        s.refuseInviteAddToQun = [](const QString& qid, const QString& msgId) {
            GetData::data().refuseInviteAddToQunByQid(qid, msgId);
        };
    });
}

}  // namespace QunHooks
