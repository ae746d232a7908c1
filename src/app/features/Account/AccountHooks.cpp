/*
 * Sets the session's pushRegisterProfile hook, so that code without knowledge of the screens can
 * open the profile set-up and be told when it calls back.
 */
#include "AccountHooks.h"

#include "basescreens/BaseViewController.h"
#include "NewRgisterUserSettingViewController.h"
#include "stores/DBDataAccess_New.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "uikit/AlertView_Alert.h"

namespace AccountHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.pushRegisterProfile = [](const QString& phone, std::function<void()> done) {
            auto* screen = new NewRgisterUserSettingViewController;
            screen->setPhone(phone);
            // Captures done by value, since the screen calls back after the hook has returned; an
            // empty done is allowed.
            screen->setCb([done](const QVariant&) {
                if (done) done();
            });
            BaseViewController::pushViewController(screen, true);
        };
    });
}

}  // namespace AccountHooks
