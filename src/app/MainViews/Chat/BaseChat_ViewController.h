#pragma once
// The base of the full-screen chats that show one conversation in the bubble table with the
// chat input bar below it. It builds and lays out the table, the bar and a transparent cover
// that closes the keyboard or face panel on a tap elsewhere; it keeps the bubbles (a message
// shows once, see ChatBubbleList), serves as the table's data source, opens the composers of
// the bar's buttons, and moves the table while the bar is raised.
//
// What depends on the conversation is left to subclasses, through the send hooks of
// ChatToolbarSendHooks (empty here) and loadMoreData():
//
//   class MyChat : public BaseChat_ViewController {
//       void loadMoreData() override { askForPage(++page_); }
//       void sendTextWithContent(const QString& text) override { ... }
//   };
//
// The composers' callbacks hold this screen weakly: nothing is sent once it is gone.
#include <QtCore/QPointer>

#include "AppCore/BaseViewController.h"
#include "AppCore/ChatToolbarSeam.h"
#include "MainViews/Chat/ChatBubbleList.h"

namespace platform {
class Button;
}

class BaseChat_ViewController : public BaseViewController,
                                public LoadMoreDelegate,
                                public UIChatToolbarDelegate,
                                public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseChat_ViewController(QObject* parent = nullptr);
    ~BaseChat_ViewController() override;

    const std::vector<MsgBubbleDataPtr>& messageData() const { return bubbles_.messageData(); }
    ChatBubbleList& bubbles() { return bubbles_; }
    MsgBubbleTableView* messageView() const { return messageView_; }
    UIChatToolbarBase* messageToolbar() const { return messageToolbar_; }
    platform::Button* messageBgBtn() const;
    bool loadToolbar() const { return loadToolbar_; }
    // Set before the view loads: false builds the screen without the bar.
    void setLoadToolbar(bool on) { loadToolbar_ = on; }
    float messageViewFrameY() const { return messageViewFrameY_; }
    double messageViewOffset() const { return layout_.messageViewOffset; }
    void setMessageViewOffset(double v) { layout_.messageViewOffset = v; }
    double messageViewInitOffset() const { return layout_.messageViewInitOffset; }
    void setMessageViewInitOffset(double v) { layout_.messageViewInitOffset = v; }

    // Appending, without redrawing the table. Doubles and absent messages are dropped.
    void addMessage(const MessagePtr& message);
    void addMessages(const QList<MessagePtr>& messages);
    void addMessageData(const MsgBubbleDataPtr& data);
    // The same, then the table's reload with the all-loaded flag.
    void addMessage(const MessagePtr& message, bool reloadWithAllLoaded);
    void addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded);

    // To the end of the content, when it is taller than the table.
    void scrollToBottomWithAnimated(bool animated);
    // The table fills the lowest h points of the screen less the bar's height.
    void modifyMessageViewHeight(float h);

    // LoadMoreDelegate: subclasses load the next older page.
    void loadMoreData() override {}

    // UIChatToolbarDelegate
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The options the bar's buttons run with (the vote button, the pop animation).
    virtual ChatToolbarActions::Options toolbarOptions() const { return {}; }
    void _handleBgBtnTouch();

private:
    ChatBubbleList bubbles_;
    QPointer<MsgBubbleTableView> messageView_;
    QPointer<UIChatToolbarBase> messageToolbar_;
    QPointer<platform::Button> messageBgBtn_;
    bool loadToolbar_ = true;
    float messageViewFrameY_ = 0;
    ChatTableBarLayout layout_;
};
