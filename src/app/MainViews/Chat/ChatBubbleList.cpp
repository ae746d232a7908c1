#include "MainViews/Chat/ChatBubbleList.h"

#include <QtCore/QSet>

#include <algorithm>

namespace {

bool sameChatMessage(const Message& shown, const Message& incoming) {
    if (&shown == &incoming) return true;
    const QString& id = incoming.messageId;
    if (id.isEmpty() && incoming.succeedMessageId.isEmpty()) {
        // A record without any id has only its time to go by.
        return shown.messageId.isEmpty() && shown.msgTimestamp == incoming.msgTimestamp;
    }
    const auto matches = [&shown](const QString& candidate) {
        return !candidate.isEmpty() && (candidate == shown.messageId || candidate == shown.succeedMessageId);
    };
    return matches(id) || matches(incoming.succeedMessageId);
}

// The keys of the shown messages by the same rule, read once for a page of messages: the
// records themselves, every id a record answers to, and the times of records without an id.
class ShownMessageKeys {
public:
    explicit ShownMessageKeys(const std::vector<MsgBubbleDataPtr>& shown) {
        records_.reserve(qsizetype(shown.size()));
        ids_.reserve(qsizetype(shown.size()));
        for (const MsgBubbleDataPtr& b : shown)
            if (const Message* m = b->nowMessageRecord()) add(*m);
    }
    void add(const Message& m) {
        records_.insert(&m);
        if (!m.messageId.isEmpty()) ids_.insert(m.messageId);
        if (!m.succeedMessageId.isEmpty()) ids_.insert(m.succeedMessageId);
        if (m.messageId.isEmpty()) bareTimes_.insert(m.msgTimestamp);
    }
    bool contains(const Message& incoming) const {
        if (records_.contains(&incoming)) return true;
        if (incoming.messageId.isEmpty() && incoming.succeedMessageId.isEmpty())
            return bareTimes_.contains(incoming.msgTimestamp);
        const auto known = [this](const QString& id) { return !id.isEmpty() && ids_.contains(id); };
        return known(incoming.messageId) || known(incoming.succeedMessageId);
    }

private:
    QSet<const Message*> records_;
    QSet<QString> ids_;
    QSet<double> bareTimes_;
};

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
    if (data->nowMessage() && containsMessage(*data->nowMessage())) return false;
    bubbles_.push_back(data);
    return true;
}

std::vector<MsgBubbleDataPtr> ChatBubbleList::addMessages(const QList<MessagePtr>& messages) {
    std::vector<MsgBubbleDataPtr> added;
    if (messages.isEmpty()) return added;
    ShownMessageKeys shown(bubbles_);
    for (const MessagePtr& message : messages) {
        if (!message || shown.contains(*message)) continue;
        MsgBubbleDataPtr data = MsgBubbleData::initWithMessage(message);
        if (!data) continue;
        bubbles_.push_back(data);
        added.push_back(data);
        shown.add(*message);
    }
    return added;
}

std::vector<MsgBubbleDataPtr> ChatBubbleList::addMessagesData(const QList<MsgBubbleDataPtr>& page) {
    std::vector<MsgBubbleDataPtr> added;
    if (page.isEmpty()) return added;
    ShownMessageKeys shown(bubbles_);
    for (const MsgBubbleDataPtr& data : page) {
        if (!data) continue;
        const MessagePtr message = data->nowMessage();
        if (message && shown.contains(*message)) continue;
        bubbles_.push_back(data);
        added.push_back(data);
        if (message) shown.add(*message);
    }
    return added;
}

MsgBubbleDataPtr ChatBubbleList::bubbleForMessageId(const QString& messageId) const {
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
    return *std::max_element(bubbles_.begin(), bubbles_.end(), [](const MsgBubbleDataPtr& a, const MsgBubbleDataPtr& b) {
        return a->dateMs() < b->dateMs();
    });
}

MsgBubbleDataPtr ChatBubbleList::bubbleTableViewDataForRow(MsgBubbleTableView*, int row) {
    if (row < 0 || row >= count()) return nullptr;
    return bubbles_[size_t(row)];
}
