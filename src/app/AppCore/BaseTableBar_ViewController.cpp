/*
 * Builds the input bar and a hidden full-size button over the table once the view has loaded, then
 * keeps the table's bottom edge at the bar's top. The bar reports back through the delegate calls:
 * height changes go to the layout helper together with the table and the button, and button clicks
 * go to the shared toolbar actions with this screen as both controller and send hooks. A tap on
 * the background button closes the bar.
 */
#include "AppCore/BaseTableBar_ViewController.h"

#include "ui/Button.h"

BaseTableBar_ViewController::BaseTableBar_ViewController(platform::TableView::Style style, QObject* parent)
    : BaseTable_ViewController(style, parent) {}

BaseTableBar_ViewController::~BaseTableBar_ViewController() {
    // The bar's parent is the view, not this object, so it may still exist here; without this it
    // could call a half-destroyed screen.
    if (messageToolbar_) messageToolbar_->setDelegate(nullptr);
}

void BaseTableBar_ViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    BaseViewController::attachLeftBackButton();
    _initChatTableViewComponents();
    // Overwrites a value set before the view loaded, so turn the animation off only after loading.
    animatedForSendViewBack_ = true;
}

void BaseTableBar_ViewController::_initChatTableViewComponents() {
    messageBgBtn_ = new platform::Button(platform::Button::Type::Custom, view());
    messageBgBtn_->setGeometry(viewFrame().toRect());
    messageBgBtn_->hide();
    messageBgBtn_->onTouchUpInside([this] { _onMessageBgBtnClickEvent(); });
    messageBgBtn_->stackUnder(tableView());
    tableView()->stackUnder(messageBgBtn_);  // directly above the table

    messageToolbar_ = UIChatToolbarBase::make();
    // Without a bar the button stays hidden and the table keeps its full height.
    if (!messageToolbar_) return;
    messageToolbar_->setDelegate(this);
    messageToolbar_->setParent(view());
    messageToolbar_->setBottomY(viewHeight());
    messageToolbar_->show();
    messageToolbar_->raise();

    // The table follows the bar's own height, now and whenever it changes.
    QPointer<BaseTableBar_ViewController> self(this);
    const auto fit = [self] {
        if (self) ChatTableBarLayout::fitTableAboveBar(self->tableView(), self->messageToolbar_, self->viewHeight());
    };
    fit();
    connect(messageToolbar_, &UIChatToolbarBase::defaultHeightChanged, this, fit);
}

void BaseTableBar_ViewController::_onMessageBgBtnClickEvent() {
    if (messageToolbar_) messageToolbar_->close();
}

// With a view height of 600, h = 400 and a bar of 50, the top lands at 200 and the height is 350,
// so the table ends at 550, where the bar begins.
void BaseTableBar_ViewController::modifyTableViewHeight(float h) {
    messageViewFrameY_ = float(viewHeight()) - h;
    const double barH = messageToolbar_ ? messageToolbar_->defaultHeight() : 0;
    const float tableH = h - float(barH);
    const QRect old = tableView()->geometry();
    tableView()->setGeometry(QRectF(old.x(), messageViewFrameY_, old.width(), tableH).toRect());
}

void BaseTableBar_ViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    layout_.didHeight(tableView(), bar, messageBgBtn_, height);
}

void BaseTableBar_ViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    ChatToolbarActions::Options options;
    options.animatedForSendViewBack = animatedForSendViewBack_;
    ChatToolbarActions::didClickedType(this, this, bar, type, options);
}

void BaseTableBar_ViewController::_presentSendFileWithFileData(const QVariant& fileData) {
    ChatToolbarActions::presentSendFileWithFileData(this, this, messageToolbar_, fileData);
}
