/*
 * Joins the bubble list, its table, a touch cover and an optional input bar into one chat area,
 * and passes their callbacks on to the pager, the toolbar actions or the function members. build
 * creates the views; before it, or without a bar, the calls that need them do nothing. New
 * messages go through addMessages into bubbles_, then reload makes the table read them, and only
 * after that does scrolling to the bottom have the right content height.
 */
#include "features/Chat/ChatMessagePane.h"

#include "uikit/PNFrameTransform.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "ui/Button.h"

ChatMessagePane::ChatMessagePane(QObject* owner, LoadMoreDelegate* pager, ChatToolbarSendHooks* hooks)
    : owner_(owner), pager_(pager), hooks_(hooks) {}

// The views belong to the parent widget and can outlive the pane, so their pointers back to it are
// cleared. The bar's delegate is cleared only if it is still the one build set; one installed
// since by someone else stays.
ChatMessagePane::~ChatMessagePane() {
    if (bar_ && (bar_->delegate() == this || bar_->delegate() == barDelegate_)) bar_->setDelegate(nullptr);
    if (messageView_) {
        messageView_->setBubbleDataSource(nullptr);
        messageView_->setLoadMoreDelegate(nullptr);
    }
}

platform::Button* ChatMessagePane::messageBgBtn() const { return bgBtn_; }

void ChatMessagePane::build(QWidget* parent, const QRectF& frame, double bottomY, bool withBar) {
    bottomY_ = bottomY;
    bubbles_.clear();
    messageView_ = new MsgBubbleTableView(frame, parent);
    messageView_->setBubbleDataSource(&bubbles_);
    messageView_->setLoadMoreDelegate(this);
    messageView_->setShowUsersName(true);
    messageView_->setBackgroundColor(Qt::transparent);
    messageView_->show();

    bgBtn_ = new platform::Button(platform::Button::Type::Custom, parent);
    bgBtn_->setGeometry(frame.toRect());
    bgBtn_->hide();
    // A tap on the cover closes the bar. The cover starts hidden, so at first touches reach the
    // table.
    bgBtn_->onTouchUpInside([this] {
        if (bar_) bar_->close();
    });
    bgBtn_->raise();

    if (!withBar) return;
    bar_ = UIChatToolbarBase::make();
    // Without a bar the pane goes on as if withBar were false.
    if (!bar_) return;
    // barDelegate_ is read only here, so one set after build does not reach the bar by this path.
    bar_->setDelegate(barDelegate_ ? barDelegate_ : this);
    bar_->setParent(parent);
    bar_->setBottomY(bottomY);
    bar_->show();
    bar_->raise();
    ChatTableBarLayout::fitTableAboveBar(messageView_, bar_, bottomY);
    // With the pane as context object, the connection ends when the pane is destroyed. Example: a
    // bar top at 500 and a table top at 64 give a table height of 436.
    connect(bar_, &UIChatToolbarBase::defaultHeightChanged, this, [this] {
        // A grown text keeps the table ending where the bar begins.
        if (messageView_ && bar_)
            PNView::setHeight(messageView_, PNView::topSide(bar_) - PNView::topSide(messageView_));
    });
}

void ChatMessagePane::addMessages(const QList<MessagePtr>& messages) {
    // addMessage skips null messages and doubles, so overlapping pages may be passed in.
    for (const MessagePtr& m : messages) bubbles_.addMessage(m);
}

void ChatMessagePane::reload(bool allLoaded) {
    if (messageView_) messageView_->reloadData(allLoaded);
}

void ChatMessagePane::scrollToBottomWithAnimated(bool animated) {
    if (!messageView_) return;
    const double contentH = messageView_->contentSize().height();
    const double tableH = messageView_->height();
    // Content that fits in the table has no lower position to scroll to.
    if (contentH <= tableH) return;
    const QPointF bottom(0, contentH - tableH);
    if (!animated) return messageView_->setContentOffset(bottom, false);
    // Bubbles that come faster than the glide would pile up below the edge, each waiting for
    // the glides of those before it: the glide starts no lower than where the newest bubble's
    // top meets the table's bottom, everything before it shown at once, and takes its first step
    // as it starts, so that the paint after the bubble was added shows it coming in.
    if (const auto newest = messageView_->indexPathForBubbleData(messageView_->lastBubbleData());
        newest && !messageView_->isDecelerating()) {
        // Example: content 1500 and table 600 put the bottom at 900. With the newest row's top at
        // 1450, from is 850, so an offset of 700 jumps to 850 and only the last 50 glide. An
        // offset already past 850 is left alone.
        const double from = messageView_->rectForRow(*newest).top() - tableH;
        if (messageView_->contentOffset().y() < from) messageView_->setContentOffset(QPointF(0, from), false);
    }
    messageView_->setContentOffset(bottom, true);
    messageView_->stepScrollAnimationAhead();
}

// h is measured up from bottomY_ and includes the bar. With bottomY_ 800, h 500 and a bar of 50,
// the table starts at 300, is 450 high and ends at 750.
void ChatMessagePane::modifyMessageViewHeight(float h) {
    if (!messageView_) return;
    messageViewFrameY_ = float(bottomY_) - h;
    const float barH = bar_ ? float(bar_->defaultHeight()) : 0.f;
    PNView::setFrame(messageView_, QRectF(PNView::leftSide(messageView_), messageViewFrameY_, messageView_->width(),
                                          double(h - barH)));
}

void ChatMessagePane::raiseCoverAndBar() {
    // The bar is raised last, or the cover would lie over it and take its touches.
    if (bgBtn_) bgBtn_->raise();
    if (bar_) bar_->raise();
}

bool ChatMessagePane::isNewestRowVisible() const {
    if (!messageView_) return false;
    const auto ip = messageView_->indexPathForBubbleData(messageView_->lastBubbleData());
    if (!ip) return false;
    return messageView_->indexPathsForVisibleRows().contains(*ip);
}

// The pane is itself the table's load-more delegate, set in build, and hands the calls on; without
// a pager they are dropped.
void ChatMessagePane::loadMoreData() {
    if (pager_) pager_->loadMoreData();
}

void ChatMessagePane::bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView* table, MsgBubbleTableViewCell* cell) {
    if (pager_) pager_->bubbleTableViewLongtouchAvatarForCell(table, cell);
}

void ChatMessagePane::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    if (!owner_) return;
    // options_ is asked at each click, so the actions see the state of that moment.
    ChatToolbarActions::didClickedType(owner_, hooks_, bar, type, options_ ? options_() : ChatToolbarActions::Options());
}

void ChatMessagePane::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    layout_.didHeight(messageView_, bar, bgBtn_, height);
}

void ChatMessagePane::chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text, PNRange range) {
    if (insertText) insertText(bar, text, range);
}

void ChatMessagePane::chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text, PNRange range) {
    if (deleteText) deleteText(bar, text, range);
}
