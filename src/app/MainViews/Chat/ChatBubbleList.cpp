/*
 * Holds the bubbles in a vector whose index is the table's row. Both ways of appending pass
 * through containsMessage(), which compares by sameChatMessage(). Nothing here tells the table of
 * a change, so the caller reloads it after adding or removing.
 */
#include "MainViews/Chat/ChatBubbleList.h"

#include <algorithm>

namespace {

bool sameChatMessage(const Message& shown, const Message& incoming) {
    if (&shown == &incoming) return true;
    const QString& id = incoming.messageId;
    if (id.isEmpty() && incoming.succeedMessageId.isEmpty()) {
        // A record without any id has only its time to go by.
        return shown.messageId.isEmpty() && shown.msgTimestamp == incoming.msgTimestamp;
    }
    // An empty id never matches, or two unsent messages without a server id would count as one. A
    // shown message with ids "a" and "s" meets an incoming "s" through succeedMessageId.
    const auto matches = [&shown](const QString& candidate) {
        return !candidate.isEmpty() && (candidate == shown.messageId || candidate == shown.succeedMessageId);
    };
    return matches(id) || matches(incoming.succeedMessageId);
}

}  // namespace

bool ChatBubbleList::containsMessage(const Message& message) const {
    return std::any_of(bubbles_.begin(), bubbles_.end(), [&message](const MsgBubbleDataPtr& b) {
        const Message* shown = b->nowMessageRecord();
        return shown && sameChatMessage(*shown, message);
    });
}

MsgBubbleDataPtr ChatBubbleList::addMessage(const MessagePtr& message) {
    if (!message || containsMessage(*message)) return nullptr;
    MsgBubbleDataPtr data = MsgBubbleData::initWithMessage(message);
    if (data) bubbles_.push_back(data);
    return data;
}

bool ChatBubbleList::addMessageData(const MsgBubbleDataPtr& data) {
    if (!data) return false;
    // A bubble that carries no message is added without a check for doubles.
    if (data->nowMessage() && containsMessage(*data->nowMessage())) return false;
    bubbles_.push_back(data);
    return true;
}

MsgBubbleDataPtr ChatBubbleList::bubbleForMessageId(const QString& messageId) const {
    // Without this check an empty id would match a bubble whose succeedMessageId is still empty.
    if (messageId.isEmpty()) return nullptr;
    for (const MsgBubbleDataPtr& b : bubbles_) {
        const Message* m = b->nowMessageRecord();
        if (m && (m->messageId == messageId || m->succeedMessageId == messageId)) return b;
    }
    return nullptr;
}

bool ChatBubbleList::removeMessageById(const QString& messageId) {
    const MsgBubbleDataPtr b = bubbleForMessageId(messageId);
    if (!b) return false;
    bubbles_.erase(std::find(bubbles_.begin(), bubbles_.end(), b));
    return true;
}

MsgBubbleDataPtr ChatBubbleList::newestBubble() const {
    if (bubbles_.empty()) return nullptr;
    // The order is that of adding, so the newest need not be last. Of equal dates the first added
    // wins.
    return *std::max_element(bubbles_.begin(), bubbles_.end(), [](const MsgBubbleDataPtr& a, const MsgBubbleDataPtr& b) {
        return a->dateMs() < b->dateMs();
    });
}

MsgBubbleDataPtr ChatBubbleList::bubbleTableViewDataForRow(MsgBubbleTableView*, int row) {
    if (row < 0 || row >= count()) return nullptr;
    return bubbles_[size_t(row)];
}
