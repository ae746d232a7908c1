/*
 * Fills callback slots in three shared hook tables, so that code elsewhere can reach the qun
 * features without including their screens. Each update call sets only the slots named in its
 * lambda, and the callbacks capture nothing, looking up the session or the qun when they are
 * called. Until install has run, these slots do not lead here.
 */
#include "QunHooks.h"

#include "basescreens/BaseViewController.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "features/Conversation/ConversationSeams.h"
#include "QunUsersManager_VC.h"
#include "stores/CD_QunManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"

namespace QunHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.offerQunSmsInvitations = [](const QVariantMap& reply) {
            return ShareMethods::sendSMS_addQunUserWithResult(reply);
        };
    });
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.quitOrRenamOrDeleteQun = [](const QVariantMap& postDic, int handleType) {
            GetData::data().quitOrRenamOrDeleteQunByPostDic(postDic, handleType);
        };
        s.openQunMembers = [](const QString& qid) {
            const auto qun = CD_QunManager::getQunByQid(qid);
            // An id with no stored qun opens nothing.
            if (!qun) return;
            auto* manage = new QunUsersManager_VC;
            // The qun is set before the push because the manager builds its member list from it
            // when it appears.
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
