/*
 * Builds a chat screen from three stacked layers, the bubble table, a hidden cover button and the
 * optional input bar, and keeps their frames in step. Messages go into bubbles_, which the table
 * reads by row, and appear after a reload. Bar taps go on to ChatToolbarActions and bar height
 * changes to layout_. The layers exist only from viewDidLoad() on, so the methods check their weak
 * pointers first.
 */
#include "MainViews/Chat/BaseChat_ViewController.h"

#include "AppCore/PNFrameTransform.h"
#include "AppCore/PNStringExtension.h"
#include "Widgets/PNColor.h"
#include "ui/Button.h"

BaseChat_ViewController::BaseChat_ViewController(QObject* parent) : BaseViewController(parent) {}

// The table and the bar belong to the view and may outlive this object, while they point back to
// it and to bubbles_. The bar's delegate is cleared only if it is still this screen, so that a
// delegate set by someone else stays.
BaseChat_ViewController::~BaseChat_ViewController() {
    if (messageToolbar_ && messageToolbar_->delegate() == this) messageToolbar_->setDelegate(nullptr);
    if (messageView_) {
        messageView_->setBubbleDataSource(nullptr);
        messageView_->setLoadMoreDelegate(nullptr);
    }
}

platform::Button* BaseChat_ViewController::messageBgBtn() const { return messageBgBtn_; }

void BaseChat_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    root->setAutoFillBackground(true);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_chat_bg()));
    root->setPalette(pal);
    setPopInteractive(true);
    attachLeftBackButton();

    // Messages added before the view loads are dropped here; subclasses add theirs after this
    // method has run.
    bubbles_.clear();
    messageView_ = new MsgBubbleTableView(viewFrame(), root);
    messageView_->setBubbleDataSource(&bubbles_);
    messageView_->setLoadMoreDelegate(this);
    messageView_->setShowUsersName(true);
    messageView_->setBackgroundColor(Qt::transparent);
    messageView_->show();

    messageBgBtn_ = new platform::Button(platform::Button::Type::Custom, root);
    messageBgBtn_->setGeometry(viewFrame().toRect());
    messageBgBtn_->hide();
    messageBgBtn_->onTouchUpInside([this] { _handleBgBtnTouch(); });
    messageBgBtn_->raise();

    // Without a bar messageToolbar_ stays null and the table keeps the full view frame.
    if (loadToolbar_) {
        messageToolbar_ = UIChatToolbarBase::make();
        if (messageToolbar_) {
            messageToolbar_->setDelegate(this);
            messageToolbar_->setParent(root);
            messageToolbar_->setBottomY(viewHeight());
            // QWidget::setParent() hides the widget, so show() has to come after it.
            messageToolbar_->show();
            messageToolbar_->raise();
            ChatTableBarLayout::fitTableAboveBar(messageView_, messageToolbar_, viewHeight());
            QPointer<BaseChat_ViewController> self(this);
            connect(messageToolbar_, &UIChatToolbarBase::defaultHeightChanged, this, [self] {
                // A grown text keeps the table ending where the bar begins.
                if (self && self->messageView_ && self->messageToolbar_)
                    PNView::setHeight(self->messageView_,
                                      PNView::topSide(self->messageToolbar_) - PNView::topSide(self->messageView_));
            });
        }
    }
}

// Raising the cover first and the bar last is what leaves the bar on top.
void BaseChat_ViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // The bar stays above the cover and the cover above any panel a subclass added.
    if (messageBgBtn_) messageBgBtn_->raise();
    if (messageToolbar_) messageToolbar_->raise();
}

void BaseChat_ViewController::_handleBgBtnTouch() {
    if (messageToolbar_) messageToolbar_->close();
}

void BaseChat_ViewController::addMessage(const MessagePtr& message) { bubbles_.addMessage(message); }

void BaseChat_ViewController::addMessages(const QList<MessagePtr>& messages) {
    for (const MessagePtr& m : messages) bubbles_.addMessage(m);
}

void BaseChat_ViewController::addMessageData(const MsgBubbleDataPtr& data) { bubbles_.addMessageData(data); }

// The reload runs even if the message was dropped as a double, so the flag still reaches the
// table.
void BaseChat_ViewController::addMessage(const MessagePtr& message, bool reloadWithAllLoaded) {
    addMessage(message);
    if (messageView_) messageView_->reloadData(reloadWithAllLoaded);
}

void BaseChat_ViewController::addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded) {
    addMessages(messages);
    if (messageView_) messageView_->reloadData(reloadWithAllLoaded);
}

// Content 1500 high in a table of 600 scrolls to offset 900. Shorter content stays put, since the
// difference would be negative.
void BaseChat_ViewController::scrollToBottomWithAnimated(bool animated) {
    if (!messageView_) return;
    const double contentH = messageView_->contentSize().height();
    const double tableH = messageView_->height();
    if (contentH > tableH) messageView_->setContentOffset(QPointF(0, contentH - tableH), animated);
}

// With a view height of 800, h = 500 and a bar of 50, the table starts at 300 and is 450 high,
// ending at 750 where the bar begins. Without a bar it takes all of h.
void BaseChat_ViewController::modifyMessageViewHeight(float h) {
    if (!messageView_) return;
    messageViewFrameY_ = float(viewHeight()) - h;
    const double barH = messageToolbar_ ? messageToolbar_->defaultHeight() : 0;
    PNView::setFrame(messageView_,
                     QRectF(PNView::leftSide(messageView_), messageViewFrameY_, messageView_->width(), h - barH));
}

// The options are asked for at every tap, so an override may answer by the subclass's current
// state.
void BaseChat_ViewController::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    ChatToolbarActions::didClickedType(this, this, bar, type, toolbarOptions());
}

void BaseChat_ViewController::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    layout_.didHeight(messageView_, bar, messageBgBtn_, height);
}
