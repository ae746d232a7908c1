#pragma once
// What was written to the conversation table, for a list that keeps its rows in memory: every
// write of MessageManage_New notes the row (by mid) or the conversation (by id and category) it
// touched, under a rising stamp. A reader keeps the stamp of its last read and asks what changed
// since: the rows to read again, or "everything" when a write touched the whole table or the
// journal no longer reaches back that far. Any thread.
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <utility>

class ConversationChanges {
public:
    struct Since {
        bool everything = false;
        QSet<int> mids;
        QSet<std::pair<QString, int>> conversations;
        bool isEmpty() const { return !everything && mids.isEmpty() && conversations.isEmpty(); }
    };
    // The journal keeps this many notes; a reader further behind reads everything.
    static constexpr int kKept = 4096;

    static quint64 stamp();
    static void noteRow(int mid);
    static void noteConversation(const QString& optId, int categoryId);
    static void noteEverything();
    static Since since(quint64 stamp);
};

// The object of a conversation-list reload notice ("kNotificationConversationReload") that
// names the conversation whose rows were just written through the conversation store: the list
// then reads again what the journal holds since its last read, not the whole table. A change
// outside the table (a conversation hidden or shown again) posts the notice without it.
QVariant conversationReloadNaming(const QString& optId, int categoryId);
