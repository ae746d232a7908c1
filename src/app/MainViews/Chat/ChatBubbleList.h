#pragma once
// The bubbles of one open conversation, in the order they were added, as the bubble table's
// data source. A message shows once: a message is a double of a shown one when both carry the
// same message id (a bubble answers to the server's id once its send succeeded, so the local
// and the server copy of one message meet), or when it is the very same record. Two different
// messages of one millisecond both show. Only a message without any id falls back to its time
// stamp as the key.
#include <vector>

#include "MainViews/Chat/MsgBubbleTableView.h"

class ChatBubbleList : public MsgBubbleTableViewDataSource {
public:
    const std::vector<MsgBubbleDataPtr>& messageData() const { return bubbles_; }
    int count() const { return int(bubbles_.size()); }
    bool isEmpty() const { return bubbles_.empty(); }
    void clear() { bubbles_.clear(); }

    // Whether a bubble already shows this message (by the rule above).
    bool containsMessage(const Message& message) const;
    // Appends a bubble for the message unless it is absent or a double; answers the new bubble.
    MsgBubbleDataPtr addMessage(const MessagePtr& message);
    // Appends a ready bubble unless its message is a double; answers whether it was added.
    bool addMessageData(const MsgBubbleDataPtr& data);
    // The bubble showing the message of that id (local or server id); null when none.
    MsgBubbleDataPtr bubbleForMessageId(const QString& messageId) const;
    // Drops the bubble of that id; answers whether one was dropped.
    bool removeMessageById(const QString& messageId);
    // The newest bubble by date; null when empty.
    MsgBubbleDataPtr newestBubble() const;

    int rowsForBubbleTable(MsgBubbleTableView*) override { return count(); }
    MsgBubbleDataPtr bubbleTableViewDataForRow(MsgBubbleTableView*, int row) override;

private:
    std::vector<MsgBubbleDataPtr> bubbles_;
};
