#pragma once
// The bubbles of one open conversation, in the order they were added, as the bubble table's
// data source. A message shows once: a message is a double of a shown one when both carry the
// same message id (a bubble answers to the server's id once its send succeeded, so the local
// and the server copy of one message meet), or when it is the very same record. Two different
// messages of one millisecond both show. Only a message without any id falls back to its time
// stamp as the key.
//
// Cost. A chat pulls older pages one after another, so the check for doubles and the key of
// the oldest message shown must not grow with what is shown: the list keeps the shown records
// indexed by their ids, their record and (without ids) their time. A shown record's ids and
// time change only while its message is in flight: the send and share paths set the server's
// id and time on the record in place, and the bubble takes the record posted after the answer
// (MsgBubbleData::handleRefresh). Those bubbles (one whose message was unsent or failed when
// it came, or that listens for the send refresh) are watched: each question first reads what
// they hold now and moves their index entries when it changed. Every other record is indexed
// once; its ids do not change after it came.
#include <QtCore/QHash>

#include <unordered_map>
#include <vector>

#include "features/Chat/MsgBubbleTableView.h"

class ChatBubbleList : public MsgBubbleTableViewDataSource {
public:
    ChatBubbleList() = default;
    ChatBubbleList(const ChatBubbleList&) = delete;
    ChatBubbleList& operator=(const ChatBubbleList&) = delete;

    const std::vector<MsgBubbleDataPtr>& messageData() const { return bubbles_; }
    int count() const { return int(bubbles_.size()); }
    bool isEmpty() const { return bubbles_.empty(); }
    void clear();

    // Whether a bubble already shows this message (by the rule above).
    bool containsMessage(const Message& message) const;
    // Appends a bubble for the message unless it is absent or a double; answers the new bubble.
    MsgBubbleDataPtr addMessage(const MessagePtr& message);
    // Appends a ready bubble unless its message is a double; answers whether it was added.
    bool addMessageData(const MsgBubbleDataPtr& data);
    // The bubble showing the message of that id (local or server id); null when none. Of two,
    // the one added first.
    MsgBubbleDataPtr bubbleForMessageId(const QString& messageId) const;
    // Drops the bubble of that id; answers whether one was dropped.
    bool removeMessageById(const QString& messageId);
    // The newest bubble by date; null when empty.
    MsgBubbleDataPtr newestBubble() const;
    // The page key of the oldest message shown (ChatPageKey::keepOlder over every shown
    // record); the null key when none shows.
    ChatPageKey oldestKey() const;

    int rowsForBubbleTable(MsgBubbleTableView*) override { return count(); }
    MsgBubbleDataPtr bubbleTableViewDataForRow(MsgBubbleTableView*, int row) override;
    quint64 bubbleTableRevision(MsgBubbleTableView*) override { return revision_; }

private:
    // What a bubble is indexed under, as its record read when it was indexed.
    struct Indexed {
        quint64 order = 0;  // when it was added: of two bubbles of one id, the first wins
        const Message* record = nullptr;
        QString messageId;
        QString succeedMessageId;
        double msgTimestamp = 0;
        bool watched = false;
    };
    using Bucket = std::vector<MsgBubbleData*>;

    void append(const MsgBubbleDataPtr& data);
    // Reads the bubble's record into the entry and files the bubble under it.
    void index(MsgBubbleData* bubble, Indexed& entry) const;
    void unindex(MsgBubbleData* bubble, const Indexed& entry) const;
    // Moves the entries of watched bubbles whose record changed since they were indexed.
    void syncWatched() const;
    MsgBubbleData* firstMatch(const Message& message) const;

    std::vector<MsgBubbleDataPtr> bubbles_;
    // Changes whenever a bubble leaves (the table then reads every row again); drawn from one
    // count for every list, so that no two lists answer the same revision.
    static quint64 nextRevision();
    quint64 revision_ = nextRevision();
    quint64 nextOrder_ = 0;
    // The index; mutable because a question first brings the watched entries up to date.
    mutable std::unordered_map<MsgBubbleData*, Indexed> indexed_;
    mutable QHash<QString, Bucket> byId_;
    mutable QHash<const Message*, Bucket> byRecord_;
    mutable QHash<double, Bucket> byTimeWithoutId_;
    mutable std::vector<MsgBubbleData*> watched_;
    // The oldest key among the records that are not watched; recomputed after a removal.
    mutable ChatPageKey oldestSettled_;
    mutable bool oldestSettledStale_ = false;
};
