/*
 * Registers the chat's entry points, then gives the "more" tab an action that makes a new settings
 * screen at each tap; setting it is also what lets the row appear.
 */
#include "OrganizationChatHooks.h"

#include "AppCore/BaseViewController.h"
#include "MainViews/Home/Gengduo_VC.h"
#include "OrganizationChat_VC.h"
#include "OrganizationSetting_ViewController.h"

namespace OrganizationChatHooks {

void install() {
    OrganizationChat_VC::installEntryPoints();
    Gengduo_VC::setOrganizationSettingsAction(
        [] { BaseViewController::pushViewController(new OrganizationSetting_ViewController, true); });
}

}  // namespace OrganizationChatHooks
