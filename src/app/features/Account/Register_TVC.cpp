/*
 * Builds the registration screen's tab bar once the view loads. Two integer switches in the user
 * defaults decide the pages: a value of 0 adds the tab, another value leaves it out and its view
 * pointer null. Callers of normalView and quickView must therefore expect null, also before
 * loading.
 */
#include "Register_TVC.h"

#include "uikit/PNFrameTransform.h"
#include "RegisterNormal_View.h"
#include "RegisterQuick_View.h"
#include "uikit/PNPageTabBar.h"
#include "foundation/UserDefaults.h"

PNPageTabBar* Register_TVC::pageTab() const { return pageTab_; }

RegisterNormal_View* Register_TVC::normalView() const { return normalView_; }

RegisterQuick_View* Register_TVC::quickView() const { return quickView_; }


Register_TVC::Register_TVC(QObject* parent) : BaseViewController(parent) {}

void Register_TVC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    _initTabPageBarComponents();
}

void Register_TVC::_initTabPageBarComponents() {
    pageTab_ = new PNPageTabBar(QRectF(0, 0, viewWidth(), kTabBarHeight), view());
    // The pages get the height left under the bar: a view 600 high leaves 560.
    const QRectF content(0, 0, viewWidth(), viewHeight() - kTabBarHeight);
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (defaults.integerForKey(QStringLiteral("disable_sms_validate_reg_status")) == 0) {
        normalView_ = new RegisterNormal_View(content);
        // The page is given the callback as it stands now, so setNormalRegisterCB has to run
        // before the view loads.
        normalView_->setNormalRegisterCB(normalRegisterCB_);
        auto* item = new PNPageTabBarItem(QStringLiteral("普通注册"));
        item->setContentView(normalView_);
        pageTab_->addItem(item);
    }
    if (defaults.integerForKey(QStringLiteral("disable_sms_fast_reg_status")) == 0) {
        quickView_ = new RegisterQuick_View(content);
        auto* item = new PNPageTabBarItem(QStringLiteral("快速注册"));
        item->setContentView(quickView_);
        pageTab_->addItem(item);
    }
    pageTab_->relayout();
    pageTab_->show();
}
