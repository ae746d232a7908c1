#pragma once
// The machinery of every chat that shows one conversation above the chat input bar, for a
// whole screen (BaseChat_ViewController) and for a view placed inside another screen
// (UIChat_View): the bubble table over the given area, a transparent cover that closes the
// keyboard or face panel on a tap elsewhere, the bar along the bottom, the bubbles (a message
// shows once, see ChatBubbleList), the bar's buttons opening their composers, and the table
// moving with the bar.
//
// The owner hears the pager's calls (LoadMoreDelegate) and the send hooks
// (ChatToolbarSendHooks); the composers' callbacks hold the owner weakly, so nothing is sent
// once it is gone.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "basescreens/ChatToolbarSeam.h"
#include "features/Chat/ChatBubbleList.h"

namespace platform {
class Button;
}

class ChatMessagePane : public QObject, public UIChatToolbarDelegate, public LoadMoreDelegate {
    Q_OBJECT
public:
    // `owner` is the screen or view the composers' callbacks check is still there.
    ChatMessagePane(QObject* owner, LoadMoreDelegate* pager, ChatToolbarSendHooks* hooks);
    ~ChatMessagePane() override;

    // Builds the table over `frame` of `parent`, the cover over it, and (when `withBar`) the
    // bar with its bottom at `bottomY`, the table ending where the bar begins.
    void build(QWidget* parent, const QRectF& frame, double bottomY, bool withBar);

    ChatBubbleList& bubbles() { return bubbles_; }
    const std::vector<MsgBubbleDataPtr>& messageData() const { return bubbles_.messageData(); }
    MsgBubbleTableView* messageView() const { return messageView_; }
    UIChatToolbarBase* messageBar() const { return bar_; }
    platform::Button* messageBgBtn() const;
    float messageViewFrameY() const { return messageViewFrameY_; }
    ChatTableBarLayout& layout() { return layout_; }
    // Options the bar's buttons run with (asked at each tap).
    void setOptions(std::function<ChatToolbarActions::Options()> options) { options_ = std::move(options); }
    // Who the bar reports to (set before build; this pane when unset). A screen that answers
    // the bar itself passes the reports on to the pane.
    void setBarDelegate(UIChatToolbarDelegate* d) { barDelegate_ = d; }

    void addMessage(const MessagePtr& message) { bubbles_.addMessage(message); }
    void addMessages(const QList<MessagePtr>& messages);
    void addMessageData(const MsgBubbleDataPtr& data) { bubbles_.addMessageData(data); }
    void reload(bool allLoaded);
    void scrollToBottomWithAnimated(bool animated);
    // The table fills the lowest h points of the area (`bottomY` given to build) less the bar.
    void modifyMessageViewHeight(float h);
    // Raises the cover and then the bar over anything added since.
    void raiseCoverAndBar();
    // Whether the newest bubble's row is on screen.
    bool isNewestRowVisible() const;

    // LoadMoreDelegate (the table's pager), passed to the owner's pager.
    void loadMoreData() override;
    void bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView* table, MsgBubbleTableViewCell* cell) override;
    // UIChatToolbarDelegate
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text, PNRange range) override;
    void chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text, PNRange range) override;
    // Passed on from the bar (the host keeps its mention list with them).
    std::function<void(UIChatToolbarBase*, const QString&, PNRange)> insertText;
    std::function<void(UIChatToolbarBase*, const QString&, PNRange)> deleteText;

private:
    QPointer<QObject> owner_;
    LoadMoreDelegate* pager_;
    ChatToolbarSendHooks* hooks_;
    UIChatToolbarDelegate* barDelegate_ = nullptr;
    std::function<ChatToolbarActions::Options()> options_;
    ChatBubbleList bubbles_;
    QPointer<MsgBubbleTableView> messageView_;
    QPointer<UIChatToolbarBase> bar_;
    QPointer<platform::Button> bgBtn_;
    double bottomY_ = 0;
    float messageViewFrameY_ = 0;
    ChatTableBarLayout layout_;
};
