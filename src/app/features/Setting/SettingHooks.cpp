/*
 * Sets the callback that pushes a newly created personal settings screen each time it is invoked.
 */
#include "SettingHooks.h"

#include "basescreens/BaseViewController.h"
#include "features/Contacts/UserDetailSeams.h"
#include "PersonalSetting_VC.h"

namespace SettingHooks {

void install() {
    UserDetailSeams::shared().openPersonalSetting = [] {
        BaseViewController::pushViewController(new PersonalSetting_VC, true);
    };
}

}  // namespace SettingHooks
