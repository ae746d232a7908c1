/*
 * Installs the session's hook for profile set-up, which creates the screen, hands it the phone
 * number and pushes it.
 */
#include "AccountHooks.h"

#include "AppCore/BaseViewController.h"
#include "NewRgisterUserSettingViewController.h"
#include "Storage/DBDataAccess_New.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "Widgets/AlertView_Alert.h"

namespace AccountHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.pushRegisterProfile = [](const QString& phone, std::function<void()> done) {
            auto* screen = new NewRgisterUserSettingViewController;
            screen->setPhone(phone);
            // The screen's result value is dropped; the caller learns only that the callback ran,
            // and may pass an empty done.
            screen->setCb([done](const QVariant&) {
                if (done) done();
            });
            BaseViewController::pushViewController(screen, true);
        };
    });
}

}  // namespace AccountHooks
