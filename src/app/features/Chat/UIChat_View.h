#pragma once
// A whole chat, bubble table and input bar, packed into one view that another screen places in
// its own layout (the organisation screen shows its chat in it). It draws the messages its host
// hands it and hands every finished item back to the host through its delegate; it loads no
// pages, sends nothing and listens to no notifications itself. The machinery is the chat
// screens' own (ChatMessagePane).
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

#include "features/Chat/ChatMessagePane.h"

class UIChat_View;

// Every operation optional.
class UIChat_ViewDelegate : public ChatToolbarSendHooks {
public:
    virtual void loadMoreData() {}
    virtual void chatViewLongtouchAvatarForCell(UIChat_View* view, MsgBubbleTableViewCell* cell) {}
    virtual void chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text, PNRange range) {}
    virtual void chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text, PNRange range) {}
};

class UIChat_View : public QWidget, public LoadMoreDelegate, public ChatToolbarSendHooks {
    Q_OBJECT
public:
    explicit UIChat_View(const QRectF& frame, QWidget* parent = nullptr);
    ~UIChat_View() override;

    const std::vector<MsgBubbleDataPtr>& messageData() const { return pane_->messageData(); }
    MsgBubbleTableView* messageView() const { return pane_->messageView(); }
    UIChatToolbarBase* messageBar() const { return pane_->messageBar(); }
    platform::Button* messageBgBtn() const { return pane_->messageBgBtn(); }
    ChatMessagePane& pane() { return *pane_; }
    float messageViewFrameY() const { return pane_->messageViewFrameY(); }
    // The host; held weakly when it is a QObject (cleared by the host otherwise).
    UIChat_ViewDelegate* delegate() const;
    void setDelegate(UIChat_ViewDelegate* d);

    void addMessage(const MessagePtr& message) { pane_->addMessage(message); }
    void addMessages(const QList<MessagePtr>& messages) { pane_->addMessages(messages); }
    void addMessageData(const MsgBubbleDataPtr& data) { pane_->addMessageData(data); }
    void addMessage(const MessagePtr& message, bool reloadWithAllLoaded);
    void addMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded);
    // Empties the bubbles, then adds and reloads.
    void reloadMessages(const QList<MessagePtr>& messages, bool reloadWithAllLoaded);
    void scrollToBottomWithAnimated(bool animated) { pane_->scrollToBottomWithAnimated(animated); }
    void modifyMessageViewHeight(float h) { pane_->modifyMessageViewHeight(h); }

    // LoadMoreDelegate, passed to the host.
    void loadMoreData() override;
    void bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView* table, MsgBubbleTableViewCell* cell) override;
    // ChatToolbarSendHooks, passed to the host.
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    void sendFileWithFileName(const QString& filePath, const QString& description) override;
    void sendCallPhone() override;

private:
    std::unique_ptr<ChatMessagePane> pane_;
    UIChat_ViewDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateIsObject_ = false;
};
