// Forwarding a chat or announcement message: the chooser, the target's chat, the history
// record and the share request.
#include "basescreens/BaseViewController.h"
#include "Logic/UserHelper.h"
#include "features/Chat/ChatHandler.h"
#include "RadioContact_VC.h"
#include "stores/CD_Common_TranspondHostoryManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_Qun.h"
#include "stores/Message.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Dispatch.h"
#include "ui/NavigationController.h"

#include <QtCore/QPointer>

namespace {

const QString kRelayHomeClass = QStringLiteral("HomeViewController");

void openTargetChat(const ForwardTarget& target) {
    switch (target.targetType) {
        case 1:
            ChatHandler::GoUserChatWithUser(target.person);
            break;
        case 2:
            ChatHandler::GoOrganizationChatWithObj(target.organization);
            break;
        default:
            if (target.qun) ChatHandler::gotoQunChatVC(target.qun->qid());
            break;
    }
}

}  // namespace

void UserHelper::removeViewControllerToHome() {
    platform::NavigationController* nav = BaseViewController::rootNavController();
    if (!nav) return;
    const QList<platform::ViewController*> stack = nav->viewControllers();
    QList<platform::ViewController*> kept;
    for (platform::ViewController* vc : stack) {
        kept << vc;
        if (GetDataNavigation::isKindOfClass(vc, kRelayHomeClass)) break;
    }
    // Without a home screen the whole stack stays.
    if (kept.size() == stack.size()) return;
    if (platform::ViewController* top = nav->topViewController(); top && !kept.contains(top)) kept << top;
    nav->setViewControllers(kept, false);
}

RadioContact_VC* UserHelper::relayMessage(const std::shared_ptr<Message>& message) {
    if (!message) return nullptr;
    auto* chooser = new RadioContact_VC;
    chooser->chosenCallback = [message](RadioContact_VC* vc) {
        const ForwardTarget target = vc->target();
        if (target.isEmpty()) {
            AlertView_Alert::alertWithTitle(kRelayAlertTitle, kRelayNoTarget);
            return;
        }
        QPointer<RadioContact_VC> chooserRef(vc);
        removeViewControllerToHome();
        openTargetChat(target);
        // The chooser is gone by then: the delayed work carries the target itself.
        platform::runOnMainAfter(kRelayDelayMs, [message, target] {
            CD_Common_TranspondHostoryManager::saveWithId(target.targetId, target.targetType,
                                                          target.person);
            GetData::data().shareMsgToPellion(message, target.targetId, target.targetType);
        });
        removeViewControllerToHome();
        // A target whose chat cannot open here (an organisation chat not available) still
        // ends the choosing: the chooser does not stay behind on the stack.
        platform::NavigationController* nav = BaseViewController::rootNavController();
        if (nav && chooserRef && nav->viewControllers().contains(chooserRef.data())) {
            QList<platform::ViewController*> stack = nav->viewControllers();
            stack.removeAll(chooserRef.data());
            nav->setViewControllers(stack, false);
        }
    };
    BaseViewController::pushViewController(chooser, true);
    return chooser;
}
