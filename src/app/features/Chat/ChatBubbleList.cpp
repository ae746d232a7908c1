/*
 * Keeps a chat's rows in the order they were added and answers lookups from hashes instead of
 * walking the rows. append files each bubble under the ids, record or time it holds at that moment
 * and remembers those values in indexed_. firstMatch and bubbleForMessageId first run syncWatched,
 * because records of watched bubbles may have changed since they were filed. Even the const
 * questions therefore write to the index. bubbles_ owns the bubbles; the hashes and watched_ hold
 * bare pointers, so a bubble has to leave all of them together.
 */
#include "features/Chat/ChatBubbleList.h"

#include <algorithm>

namespace {

// The comparison crosses the two id fields: a row with messageId "a" and succeedMessageId "b"
// matches an incoming record whose messageId is "b". Empty ids never match each other, or two
// records lacking the same field would pass for one message.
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

// A record whose ids and time no longer change: sent, not failed, and answering to one id.
bool bubbleListSettled(const Message& m) {
    return m.isSend && !m.isFailed && (m.succeedMessageId.isEmpty() || m.succeedMessageId == m.messageId);
}

template <typename Key>
void bubbleListFile(QHash<Key, std::vector<MsgBubbleData*>>& hash, const Key& key, MsgBubbleData* bubble) {
    hash[key].push_back(bubble);
}

template <typename Key>
void bubbleListUnfile(QHash<Key, std::vector<MsgBubbleData*>>& hash, const Key& key, MsgBubbleData* bubble) {
    // Drops a bucket with its last bubble, so that the hash keeps no key that no row answers to.
    const auto it = hash.find(key);
    if (it == hash.end()) return;
    std::vector<MsgBubbleData*>& bucket = *it;
    bucket.erase(std::remove(bucket.begin(), bucket.end(), bubble), bucket.end());
    if (bucket.empty()) hash.erase(it);
}

}  // namespace

quint64 ChatBubbleList::nextRevision() {
    static quint64 last = 0;  // main thread only, like the screens that own the lists
    return ++last;
}

// The hashes hold bare pointers into bubbles_, so all of them are emptied with it. nextOrder_ runs
// on, since only the relation between two orders counts.
void ChatBubbleList::clear() {
    bubbles_.clear();
    indexed_.clear();
    byId_.clear();
    byRecord_.clear();
    byTimeWithoutId_.clear();
    watched_.clear();
    oldestSettled_ = {};
    oldestSettledStale_ = false;
    revision_ = nextRevision();
}

// The entry is reset first, so a bubble without a record ends with a null record, which unindex
// reads as filed nowhere. Two equal ids are filed once, or the bubble would stand twice in one
// bucket. A record with an empty messageId is filed by time even when it has a succeedMessageId.
void ChatBubbleList::index(MsgBubbleData* bubble, Indexed& entry) const {
    const Message* m = bubble->nowMessageRecord();
    entry.record = m;
    entry.messageId.clear();
    entry.succeedMessageId.clear();
    entry.msgTimestamp = 0;
    if (!m) return;
    entry.messageId = m->messageId;
    entry.succeedMessageId = m->succeedMessageId;
    entry.msgTimestamp = m->msgTimestamp;
    bubbleListFile(byRecord_, m, bubble);
    if (!m->messageId.isEmpty()) bubbleListFile(byId_, m->messageId, bubble);
    if (!m->succeedMessageId.isEmpty() && m->succeedMessageId != m->messageId)
        bubbleListFile(byId_, m->succeedMessageId, bubble);
    if (m->messageId.isEmpty()) bubbleListFile(byTimeWithoutId_, m->msgTimestamp, bubble);
}

// Repeats the conditions of index on the remembered values, not on the record, which may already
// carry other ids. The old record pointer serves only as a key and is not dereferenced. A change
// to the conditions in one of the two methods needs the same change in the other.
void ChatBubbleList::unindex(MsgBubbleData* bubble, const Indexed& entry) const {
    if (!entry.record) return;
    bubbleListUnfile(byRecord_, entry.record, bubble);
    if (!entry.messageId.isEmpty()) bubbleListUnfile(byId_, entry.messageId, bubble);
    if (!entry.succeedMessageId.isEmpty() && entry.succeedMessageId != entry.messageId)
        bubbleListUnfile(byId_, entry.succeedMessageId, bubble);
    if (entry.messageId.isEmpty()) bubbleListUnfile(byTimeWithoutId_, entry.msgTimestamp, bubble);
}

void ChatBubbleList::syncWatched() const {
    for (MsgBubbleData* bubble : watched_) {
        Indexed& entry = indexed_[bubble];
        const Message* m = bubble->nowMessageRecord();
        // Time counts only while messageId is empty, as only then is it a key. Example: a row
        // filed under "7" whose record gains succeedMessageId "90" compares unequal, is taken out
        // of "7" and filed again under "7" and "90".
        const bool same = m == entry.record &&
                          (!m || (m->messageId == entry.messageId && m->succeedMessageId == entry.succeedMessageId &&
                                  (!m->messageId.isEmpty() || m->msgTimestamp == entry.msgTimestamp)));
        if (same) continue;
        unindex(bubble, entry);
        index(bubble, entry);
    }
}

void ChatBubbleList::append(const MsgBubbleDataPtr& data) {
    MsgBubbleData* bubble = data.get();
    bubbles_.push_back(data);
    Indexed& entry = indexed_[bubble];
    entry.order = nextOrder_++;
    index(bubble, entry);
    const Message* m = bubble->nowMessageRecord();
    // Decided once, here: a bubble that starts out watched stays so until it is removed or the
    // list is cleared, even after its send has succeeded.
    entry.watched = !m || bubble->isObservingRefresh() || !bubbleListSettled(*m);
    if (entry.watched) {
        // A watched record stays out of oldestSettled_, because its time may still change. While
        // the cached key is stale nothing is added to it either, as the next oldestKey rebuilds it
        // from all rows.
        watched_.push_back(bubble);
    } else if (!oldestSettledStale_) {
        oldestSettled_.keepOlder(*m);
    }
}

// Gathers candidates from the buckets the message could be filed in and keeps the one with the
// lowest order. Buckets may overlap, which does no harm, since the same bubble only meets its own
// order again. Each candidate must still pass sameChatMessage on what its record holds now.
MsgBubbleData* ChatBubbleList::firstMatch(const Message& message) const {
    syncWatched();
    MsgBubbleData* best = nullptr;
    quint64 bestOrder = 0;
    const auto consider = [&](const Bucket* bucket) {
        if (!bucket) return;
        for (MsgBubbleData* bubble : *bucket) {
            const Message* shown = bubble->nowMessageRecord();
            if (!shown || !sameChatMessage(*shown, message)) continue;
            const quint64 order = indexed_.at(bubble).order;
            if (!best || order < bestOrder) {
                best = bubble;
                bestOrder = order;
            }
        }
    };
    const auto find = [](const auto& hash, const auto& key) -> const Bucket* {
        const auto it = hash.constFind(key);
        return it == hash.constEnd() ? nullptr : &*it;
    };
    // Finds the very same record object, whatever its ids are.
    consider(find(byRecord_, &message));
    if (!message.messageId.isEmpty()) consider(find(byId_, message.messageId));
    if (!message.succeedMessageId.isEmpty() && message.succeedMessageId != message.messageId)
        consider(find(byId_, message.succeedMessageId));
    if (message.messageId.isEmpty() && message.succeedMessageId.isEmpty())
        consider(find(byTimeWithoutId_, message.msgTimestamp));
    return best;
}

bool ChatBubbleList::containsMessage(const Message& message) const { return firstMatch(message) != nullptr; }

MsgBubbleDataPtr ChatBubbleList::addMessage(const MessagePtr& message) {
    // Null answers an absent message, a double, and a message for which initWithMessage gives no
    // bubble.
    if (!message || containsMessage(*message)) return nullptr;
    MsgBubbleDataPtr data = MsgBubbleData::initWithMessage(message);
    if (data) append(data);
    return data;
}

bool ChatBubbleList::addMessageData(const MsgBubbleDataPtr& data) {
    if (!data) return false;
    // A bubble without a current message has nothing to compare and is appended unchecked.
    if (data->nowMessage() && containsMessage(*data->nowMessage())) return false;
    append(data);
    return true;
}

MsgBubbleDataPtr ChatBubbleList::bubbleForMessageId(const QString& messageId) const {
    if (messageId.isEmpty()) return nullptr;
    syncWatched();
    const auto it = byId_.constFind(messageId);
    if (it == byId_.constEnd()) return nullptr;
    MsgBubbleData* best = nullptr;
    quint64 bestOrder = 0;
    for (MsgBubbleData* bubble : *it) {
        const Message* m = bubble->nowMessageRecord();
        if (!m || (m->messageId != messageId && m->succeedMessageId != messageId)) continue;
        const quint64 order = indexed_.at(bubble).order;
        if (!best || order < bestOrder) {
            best = bubble;
            bestOrder = order;
        }
    }
    if (!best) return nullptr;
    // The index knows only bare pointers; shared_from_this joins the ownership that bubbles_
    // already has.
    return best->shared_from_this();
}

bool ChatBubbleList::removeMessageById(const QString& messageId) {
    // This shared pointer keeps the bubble alive until the end of the method, after bubbles_ has
    // let go of it. unindex must run before the entry is erased, because it reads the old keys
    // from it.
    const MsgBubbleDataPtr b = bubbleForMessageId(messageId);
    if (!b) return false;
    MsgBubbleData* bubble = b.get();
    const auto entry = indexed_.find(bubble);
    unindex(bubble, entry->second);
    if (entry->second.watched) watched_.erase(std::find(watched_.begin(), watched_.end(), bubble));
    else oldestSettledStale_ = true;
    indexed_.erase(entry);
    bubbles_.erase(std::find(bubbles_.begin(), bubbles_.end(), b));
    revision_ = nextRevision();
    return true;
}

MsgBubbleDataPtr ChatBubbleList::newestBubble() const {
    if (bubbles_.empty()) return nullptr;
    // Of several bubbles with the same latest date, max_element gives the one added first.
    return *std::max_element(bubbles_.begin(), bubbles_.end(), [](const MsgBubbleDataPtr& a, const MsgBubbleDataPtr& b) {
        return a->dateMs() < b->dateMs();
    });
}

ChatPageKey ChatBubbleList::oldestKey() const {
    if (oldestSettledStale_) {
        oldestSettled_ = {};
        for (const MsgBubbleDataPtr& b : bubbles_) {
            const auto it = indexed_.find(b.get());
            const Message* m = b->nowMessageRecord();
            if (m && it != indexed_.end() && !it->second.watched) oldestSettled_.keepOlder(*m);
        }
        oldestSettledStale_ = false;
    }
    // Works on a copy: watched records are merged in afresh at each call and never reach the
    // cache, where a time that changed later would stick.
    ChatPageKey key = oldestSettled_;
    for (MsgBubbleData* bubble : watched_)
        if (const Message* m = bubble->nowMessageRecord()) key.keepOlder(*m);
    return key;
}

MsgBubbleDataPtr ChatBubbleList::bubbleTableViewDataForRow(MsgBubbleTableView*, int row) {
    if (row < 0 || row >= count()) return nullptr;
    return bubbles_[size_t(row)];
}
