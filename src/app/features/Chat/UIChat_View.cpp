/*
 * Connects a host screen to a ChatMessagePane that does the drawing and input. Messages travel
 * down: the add and reload calls go straight to the pane. Events travel up: the pane is given this
 * view as its callback target, and each override passes the event to whatever delegate() returns
 * at that moment, or drops it when that is null.
 */
#include "features/Chat/UIChat_View.h"

#include "uikit/PNFrameTransform.h"

UIChat_View::UIChat_View(const QRectF& frame, QWidget* parent)
    : QWidget(parent), pane_(std::make_unique<ChatMessagePane>(this, this, this)) {
    PNView::setFrame(this, frame);
    pane_->build(this, QRectF(0, 0, frame.width(), frame.height()), frame.height(), true);
    // The delegate is looked up when the text changes, not here, so a host set or replaced after
    // construction still gets these calls. Capturing this works because the view owns the pane
    // that holds the lambdas.
    pane_->insertText = [this](UIChatToolbarBase* bar, const QString& text, PNRange range) {
        if (UIChat_ViewDelegate* d = delegate()) d->chatToolbarInsertText(bar, text, range);
    };
    pane_->deleteText = [this](UIChatToolbarBase* bar, const QString& text, PNRange range) {
        if (UIChat_ViewDelegate* d = delegate()) d->chatToolbarDeleteText(bar, text, range);
    };
}

UIChat_View::~UIChat_View() = default;

UIChat_ViewDelegate* UIChat_View::delegate() const {
    // A host that is a QObject and has gone is not called.
    if (delegateIsObject_ && delegateObject_.isNull()) return nullptr;
    return delegate_;
}

// A null d clears the host: the cast gives null, the flag becomes false and delegate() returns the
// null delegate_. Nothing tracks the lifetime of a host that is no QObject, so it must be cleared
// here before it is destroyed.
void UIChat_View::setDelegate(UIChat_ViewDelegate* d) {
    delegate_ = d;
    delegateObject_ = dynamic_cast<QObject*>(d);
    delegateIsObject_ = delegateObject_ != nullptr;
}

void UIChat_View::addMessage(const MessagePtr& message, bool reloadWithAllLoaded) {
    pane_->addMessage(message);
    pane_->reload(reloadWithAllLoaded);
}

void UIChat_View::addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded) {
    pane_->addMessages(messages);
    pane_->reload(reloadWithAllLoaded);
}

void UIChat_View::reloadMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded) {
    pane_->bubbles().clear();
    // An empty list still reloads, so the table is redrawn without bubbles.
    addMessages(messages, reloadWithAllLoaded);
}

void UIChat_View::loadMoreData() {
    if (UIChat_ViewDelegate* d = delegate()) d->loadMoreData();
}

void UIChat_View::bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView*, MsgBubbleTableViewCell* cell) {
    if (UIChat_ViewDelegate* d = delegate()) d->chatViewLongtouchAvatarForCell(this, cell);
}

void UIChat_View::sendTextWithContent(const QString& text) {
    if (UIChat_ViewDelegate* d = delegate()) d->sendTextWithContent(text);
}

void UIChat_View::sendImageWithFileName(const QString& fileName, const QString& description) {
    if (UIChat_ViewDelegate* d = delegate()) d->sendImageWithFileName(fileName, description);
}

void UIChat_View::sendAudioWithFileName(const QString& fileName, const QString& description) {
    if (UIChat_ViewDelegate* d = delegate()) d->sendAudioWithFileName(fileName, description);
}

void UIChat_View::sendVideoWithVideoName(const QString& videoName, const QString& description) {
    if (UIChat_ViewDelegate* d = delegate()) d->sendVideoWithVideoName(videoName, description);
}

void UIChat_View::sendFileWithFileName(const QString& filePath, const QString& description) {
    if (UIChat_ViewDelegate* d = delegate()) d->sendFileWithFileName(filePath, description);
}

void UIChat_View::sendCallPhone() {
    if (UIChat_ViewDelegate* d = delegate()) d->sendCallPhone();
}
