/*
 * Puts a chat input bar at the bottom of a screen, with a full-size button beneath it that closes
 * the bar when tapped. Loading the view creates both, and the bar then reports to this object as
 * its delegate: height changes show or hide the button, and button clicks go on to
 * ChatToolbarActions.
 */
#include "basescreens/BaseBar_ViewController.h"

#include "ui/Button.h"

BaseBar_ViewController::BaseBar_ViewController(QObject* parent) : BaseViewController(parent) {}

BaseBar_ViewController::~BaseBar_ViewController() {
    // The bar holds a pointer to this object and may still exist while the base classes are torn
    // down, so it must let go first.
    if (messageToolbar_) messageToolbar_->setDelegate(nullptr);
}

platform::Button* BaseBar_ViewController::bgBtn() const { return bgBtn_; }

void BaseBar_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    BaseViewController::attachLeftBackButton();
    // Overwrites whatever was set before the view loaded; a screen that wants false sets it after
    // this call.
    animatedForSendViewBack_ = true;
    _initBarViewComponents();
}

void BaseBar_ViewController::_initBarViewComponents() {
    bgBtn_ = new platform::Button(platform::Button::Type::Custom, view());
    bgBtn_->setGeometry(viewFrame().toRect());
    bgBtn_->hide();
    bgBtn_->onTouchUpInside([this] { _onBgBtnClickEvent(); });

    messageToolbar_ = UIChatToolbarBase::make();
    // Without a bar the screen still works: the button stays hidden, and the other methods test
    // the pointer.
    if (!messageToolbar_) return;
    messageToolbar_->setDelegate(this);
    messageToolbar_->setParent(view());
    messageToolbar_->setBottomY(viewHeight());
    messageToolbar_->show();
    messageToolbar_->raise();
}

void BaseBar_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Content the screen added after loading lies below the background button and the bar.
    if (bgBtn_) bgBtn_->raise();
    // Raised after the button, so that the bar stays on top and its own buttons receive the taps.
    if (messageToolbar_) messageToolbar_->raise();
}

void BaseBar_ViewController::_onBgBtnClickEvent() {
    if (messageToolbar_) messageToolbar_->close();
}

void BaseBar_ViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double) {
    if (bgBtn_) bgBtn_->setVisible(bar->coversMessages());
}

void BaseBar_ViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    ChatToolbarActions::Options options;
    options.animatedForSendViewBack = animatedForSendViewBack_;
    // This object is passed twice, as the screen and as the receiver of the send hooks.
    ChatToolbarActions::didClickedType(this, this, bar, type, options);
}

void BaseBar_ViewController::_presentSendFileWithFileData(const QVariant& fileData) {
    ChatToolbarActions::presentSendFileWithFileData(this, this, messageToolbar_, fileData);
}
