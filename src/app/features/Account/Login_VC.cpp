#include "Login_VC.h"

#include "LoginNew_View.h"
#include "LoginOld_View.h"
#include "uikit/AlertView_Manager.h"
#include "foundation/PNColor.h"
#include "store/ObjectStore.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"

Login_VC::Login_VC(QObject* parent) : BaseViewController(parent) { AlertView_Manager::shared(); }

LoginNew_View* Login_VC::styleView() const { return styleView_; }

LoginOld_View* Login_VC::oldView() const { return oldView_; }

LoginForm_View* Login_VC::form() const {
    if (oldView_) return oldView_;
    return styleView_;
}

void Login_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    navigationItem()->setHidesBackButton(true);
    setTitle(QStringLiteral("Pellion"));
    appStyleChanged(PNColor::c()->style());
}

void Login_VC::appStyleChanged(quint64 style) {
    BaseViewController::appStyleChanged(style);
    // The picture form's own switch to its skin must not rebuild it.
    if (PNColor::c()->isTempStyle()) return;
    delete styleView_;
    delete oldView_;
    platform::NavigationController* nav = navigationController();
    if (nav) nav->setNavigationBarHidden(style != 0, false);
    LoginForm_View* built = nullptr;
    if (style != 0) {
        styleView_ = new LoginNew_View(viewFrame(), view());
        built = styleView_;
    } else {
        oldView_ = new LoginOld_View(viewFrame(), view());
        built = oldView_;
    }
    built->setIsLogouted(isLogouted_);
    built->show();
}

void Login_VC::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    AlertView_Manager::shared().removeAllAlertViews();
    if (platform::NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(PNColor::c()->style() != 0, false);
    if (LoginForm_View* shown = form()) shown->viewWillAppear();
    setIsLogouted(false);
    // Nobody is signed in here: the window no longer names the last user.
    platform::Application::shared().setTitleName(QString());
}

void Login_VC::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Whoever signs in next opens a store of their own; what the last one's store kept back
    // from a full disk is saved first.
    platform::store::ObjectStore::saveAndCleanUp();
}

void Login_VC::setIsLogouted(bool on) {
    isLogouted_ = on;
    if (oldView_) oldView_->setIsLogouted(on);
    if (styleView_) styleView_->setIsLogouted(on);
}
