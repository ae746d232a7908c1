#pragma once
// The base of the full-screen chats that show one conversation in the bubble table with the
// chat input bar below it: the one-to-one chat, the discussion-group chat and the mass-message
// screen. The table, the bar, the cover and the bubbles are a ChatMessagePane over the
// screen's content area; this screen is the table's pager and the bar buttons' send hooks.
//
// What depends on the conversation is left to subclasses, through the send hooks of
// ChatToolbarSendHooks (empty here) and loadMoreData():
//
//   class MyChat : public BaseChat_ViewController {
//       void loadMoreData() override { askForPage(++page_); }
//       void sendTextWithContent(const QString& text) override { ... }
//   };
#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Chat/ChatMessagePane.h"

class BaseChat_ViewController : public BaseViewController,
                                public LoadMoreDelegate,
                                public UIChatToolbarDelegate,
                                public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit BaseChat_ViewController(QObject* parent = nullptr);
    ~BaseChat_ViewController() override;

    ChatMessagePane& pane() { return *pane_; }
    const std::vector<MsgBubbleDataPtr>& messageData() const { return pane_->messageData(); }
    ChatBubbleList& bubbles() { return pane_->bubbles(); }
    MsgBubbleTableView* messageView() const { return pane_->messageView(); }
    UIChatToolbarBase* messageToolbar() const { return pane_->messageBar(); }
    platform::Button* messageBgBtn() const { return pane_->messageBgBtn(); }
    bool loadToolbar() const { return loadToolbar_; }
    // Set before the view loads: false builds the screen without the bar.
    void setLoadToolbar(bool on) { loadToolbar_ = on; }
    float messageViewFrameY() const { return pane_->messageViewFrameY(); }
    double messageViewOffset() const { return pane_->layout().messageViewOffset; }
    void setMessageViewOffset(double v) { pane_->layout().messageViewOffset = v; }
    double messageViewInitOffset() const { return pane_->layout().messageViewInitOffset; }
    void setMessageViewInitOffset(double v) { pane_->layout().messageViewInitOffset = v; }

    // Appending, without redrawing the table. Doubles and absent messages are dropped.
    void addMessage(const MessagePtr& message) { pane_->addMessage(message); }
    void addMessages(const QList<MessagePtr>& messages) { pane_->addMessages(messages); }
    void addMessageData(const MsgBubbleDataPtr& data) { pane_->addMessageData(data); }
    // The same, then the table's reload with the all-loaded flag.
    void addMessage(const MessagePtr& message, bool reloadWithAllLoaded);
    void addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded);
    void scrollToBottomWithAnimated(bool animated) { pane_->scrollToBottomWithAnimated(animated); }
    // The table fills the lowest h points of the screen less the bar's height.
    void modifyMessageViewHeight(float h) { pane_->modifyMessageViewHeight(h); }

    // LoadMoreDelegate: subclasses load the next older page.
    void loadMoreData() override {}

    // UIChatToolbarDelegate: the buttons open their composers, the table follows the bar.
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The options the bar's buttons run with (the vote button, the pop animation).
    virtual ChatToolbarActions::Options toolbarOptions() const { return {}; }

private:
    std::unique_ptr<ChatMessagePane> pane_;
    bool loadToolbar_ = true;
};
