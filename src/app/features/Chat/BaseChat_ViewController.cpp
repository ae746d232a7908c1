/*
 * Connects a full-screen chat to its ChatMessagePane: the screen sets up its background and
 * navigation, and the pane does the message and toolbar work. The pane exists from construction,
 * but its widgets are built only in viewDidLoad, so the toolbar choice has to be made before then.
 * Toolbar events arrive here as the bar's delegate and are passed straight back to the pane.
 */
#include "features/Chat/BaseChat_ViewController.h"

#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"

BaseChat_ViewController::BaseChat_ViewController(QObject* parent)
    : BaseViewController(parent), pane_(std::make_unique<ChatMessagePane>(this, this, this)) {
    // Asked through a lambda because a virtual call made in this constructor would reach the base
    // toolbarOptions(), not a subclass's override.
    pane_->setOptions([this] { return toolbarOptions(); });
    pane_->setBarDelegate(this);
}

BaseChat_ViewController::~BaseChat_ViewController() = default;

void BaseChat_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_chat_bg()));
    root->setPalette(pal);
    setPopInteractive(true);
    attachLeftBackButton();
    pane_->build(root, viewFrame(), viewHeight(), loadToolbar_);
}

void BaseChat_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // The bar stays above the cover and the cover above any panel a subclass added.
    pane_->raiseCoverAndBar();
}

// The reload runs even when the pane drops the message, so the all-loaded flag still gets through.
void BaseChat_ViewController::addMessage(const MessagePtr& message, bool reloadWithAllLoaded) {
    pane_->addMessage(message);
    pane_->reload(reloadWithAllLoaded);
}

void BaseChat_ViewController::addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded) {
    pane_->addMessages(messages);
    pane_->reload(reloadWithAllLoaded);
}

void BaseChat_ViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    pane_->chatToolbarDidClickedType(bar, type);
}

void BaseChat_ViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    pane_->chatToolbarDidHeight(bar, height);
}
