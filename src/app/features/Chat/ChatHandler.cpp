/*
 * Opens chat screens: the one-to-one chat directly, the others through callbacks in
 * ChatHandlerHooks. The person overloads all end in the one taking a PNEnterInfo, which alone runs
 * the no-disturb check and pushes the screen. Openers that take an organisation or activity id
 * look the record up first and show a toast when it is absent, while the qun, notice and
 * call-record openers call their hook at once. installHooks works the other way round and lets
 * code that knows only the hooks reach this class.
 */
#include "features/Chat/ChatHandler.h"

#include "basescreens/BaseViewController.h"
#include "foundation/ChatHandlerHooks.h"
#include "basescreens/ShareMethods.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "features/Chat/Group/GroupChatRules.h"
#include "features/Chat/UserChatEx_VC.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/UINotify.h"
#include "ui/NavigationController.h"

void ChatHandler::GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user) {
    // Has to come before the entry info is built, since that reads *user.
    if (!user) return;
    GoUserChatWithUser(user, std::make_shared<PNEnterInfo>(*user));
}

void ChatHandler::GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user, quint64 enterType,
                                     const QString& enterId) {
    GoUserChatWithUser(user, std::make_shared<PNEnterInfo>(enterType, enterId));
}

void ChatHandler::GoUserChatWithUser(const std::shared_ptr<CD_User_Protocol>& user,
                                     const std::shared_ptr<PNEnterInfo>& enterInfo) {
    if (!user) return;
    // Without entry info a default one goes both to the check and to the screen, so the two agree
    // on the context.
    const PNEnterInfo entry = enterInfo ? *enterInfo : PNEnterInfo();
    // Asked before the screen is created, so a refusal leaves nothing to clean up.
    if (!ShareMethods::canContactForOrgNoDisturbByUid(user->uid(), entry)) return;
    auto* chat = new UserChatEx_VC;
    chat->setUser(user);
    chat->setEnterInfo(enterInfo ? enterInfo : std::make_shared<PNEnterInfo>());
    BaseViewController::pushViewController(chat, true);
}

void ChatHandler::GoOrganizationChatWithObj(const std::shared_ptr<CD_Organization>& organization) {
    if (!organization) {
        UINotify::notifyCenterWithText(kMissingOrganization);
        return;
    }
    // Goes straight to the hook, not through gotoOrgChatVC: the caller already holds the
    // organisation, so the store is not searched and only a null pointer brings the toast.
    ChatHandlerHooks::current().gotoOrgChatVC(organization->org_id());
}

void ChatHandler::gotoNoticeListVC() { ChatHandlerHooks::current().gotoNoticeListVC(); }

void ChatHandler::gotoCallRecordListVC() { ChatHandlerHooks::current().gotoCallRecordListVC(); }

void ChatHandler::gotoOrgChatVC(const QString& orgId) {
    // Only an id that the store can resolve reaches the hook; an unknown or empty result ends in
    // the toast.
    if (!CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
        UINotify::notifyCenterWithText(kMissingOrganization);
        return;
    }
    ChatHandlerHooks::current().gotoOrgChatVC(orgId);
}

void ChatHandler::gotoAnnChatVC(const QString& orgId) {
    if (!CD_OrganizationManager::getOrganizationByOrgId(orgId)) {
        UINotify::notifyCenterWithText(kMissingOrganization);
        return;
    }
    ChatHandlerHooks::current().gotoAnnChatVC(orgId);
}

// Every entry to a qun chat (contacts, the qun menu, the conversation list, a notification, a
// forward) ends in the chat screen's one opener, which also tells of a qun that is gone.
void ChatHandler::gotoQunChatVC(const QString& qid) { ChatHandlerHooks::current().gotoQunChatVC(qid); }

void ChatHandler::gotoActivityChatVC(const QString& activityId) {
    // The same order as for organisations: look up first, then call the hook, so the opener runs
    // only for an activity found in the store.
    if (!CD_ActivityManager::getActivityByActivityId(activityId)) {
        UINotify::notifyCenterWithText(kMissingActivity);
        return;
    }
    ChatHandlerHooks::current().gotoActivityChatVC(activityId);
}

void ChatHandler::reloadOpenChat() {
    platform::NavigationController* nav = BaseViewController::rootNavController();
    platform::ViewController* top = nav ? nav->topViewController() : nullptr;
    // qobject_cast answers null for a null pointer, so without a root navigation or a top screen
    // both branches fail and nothing happens. It also accepts subclasses of UserChat_VC. A group
    // chat that has no model yet is passed over.
    if (auto* userChat = qobject_cast<UserChat_VC*>(top)) {
        userChat->fromBackground();
    } else if (auto* groupChat = qobject_cast<ChatViewController*>(top); groupChat && groupChat->model()) {
        // Quns and organisations ask for page 0 like the one-to-one chat; an activity chat
        // reads its stored page and asks the server for it again.
        GroupChatModel* model = groupChat->model();
        if (model->communicateType() == GroupChatRules::kKindActivity)
            model->loadActivityData();
        else
            model->fromBackground();
    }
}

// The lambdas capture nothing, so they depend on no screen or object and can be installed before
// any chat exists.
void ChatHandler::installHooks() {
    GetDataHooks::update([](GetDataHooks& hooks) { hooks.reloadOpenChat = [] { ChatHandler::reloadOpenChat(); }; });
    ChatHandlerHooks::update([](ChatHandlerHooks& hooks) {
        hooks.GoUserChatWithUser = [](const std::shared_ptr<CD_User_Protocol>& user, int enterType,
                                      const QString& enterId) {
            // The toast is raised here because GoUserChatWithUser returns silently on a null user.
            if (!user) {
                UINotify::notifyCenterWithText(kMissingUser);
                return;
            }
            ChatHandler::GoUserChatWithUser(user, quint64(enterType), enterId);
        };
    });
}
