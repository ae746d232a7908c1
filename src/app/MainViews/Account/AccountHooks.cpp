#include "AccountHooks.h"

#include "AppCore/BaseViewController.h"
#include "MainViews/Home/Gengduo_VC.h"
#include "NewRgisterUserSettingViewController.h"
#include "Storage/DBDataAccess_New.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "Widgets/AlertView_Alert.h"

namespace AccountHooks {

void confirmLogout() {
    auto* confirm = AlertView_Alert::alertYesAndNoWithTitle(QString(), QString::fromUtf8(kLogoutConfirmText));
    confirm->setCallback([](const QString& value, AlertView_Base*) {
        if (value != QStringLiteral("确定")) return;
        GetData::data().userLogoutFromServer([](const QVariant&) {
            GetData::data().setIsLogined(false);
            DBDataAccess_New::shareInstance()->close();
        });
    });
}

void install() {
    Gengduo_VC::setLogoutAction(confirmLogout);
    GetDataHooks::update([](GetDataHooks& h) {
        h.pushRegisterProfile = [](const QString& phone, std::function<void()> done) {
            auto* screen = new NewRgisterUserSettingViewController;
            screen->setPhone(phone);
            screen->setCb([done](const QVariant&) {
                if (done) done();
            });
            BaseViewController::pushViewController(screen, true);
        };
    });
}

}  // namespace AccountHooks
