/*
 * Keeps an in-memory journal of conversation-table writes, so that a list can reread only what
 * changed. The note functions append under one mutex, which also numbers the notes, so the deque
 * stays in rising stamp order. since() walks it backwards from the newest note. A reader should
 * take its stamp before it reads the table: taken afterwards, it could cover a write the read
 * missed.
 */
#include "ConversationChanges.h"

#include "MessageModel_New.h"

#include <QtCore/QMutex>

#include <deque>
#include <utility>

namespace {

struct ConversationNote {
    quint64 stamp = 0;
    bool everything = false;
    int mid = 0;
    QString optId;
    int categoryId = 0;
};

struct ConversationJournal {
    QMutex mutex;
    quint64 stamp = 0;
    // Notes after `floor`; a reader at or past it can be told exactly what changed.
    quint64 floor = 0;
    std::deque<ConversationNote> notes;

    void add(ConversationNote note) {
        QMutexLocker lock(&mutex);
        note.stamp = ++stamp;
        notes.push_back(std::move(note));
        // With 4096 kept, the 4097th note drops stamp 1 and sets floor to 1: a reader at 1 still
        // gets an exact answer, one at 0 rereads everything.
        while (notes.size() > size_t(ConversationChanges::kKept)) {
            floor = notes.front().stamp;
            notes.pop_front();
        }
    }
};

ConversationJournal& journal() {
    // Kept to the very end of the process: a store closed among the static destructors (the
    // last user's file at exit) still notes its closing here.
    static auto* j = new ConversationJournal;
    return *j;
}

}  // namespace

quint64 ConversationChanges::stamp() {
    QMutexLocker lock(&journal().mutex);
    return journal().stamp;
}

void ConversationChanges::noteRow(int mid) {
    ConversationNote note;
    note.mid = mid;
    journal().add(std::move(note));
}

void ConversationChanges::noteConversation(const QString& optId, int categoryId) {
    ConversationNote note;
    note.optId = optId;
    note.categoryId = categoryId;
    journal().add(std::move(note));
}

void ConversationChanges::noteEverything() {
    ConversationNote note;
    note.everything = true;
    journal().add(std::move(note));
}

ConversationChanges::Since ConversationChanges::since(quint64 stamp) {
    ConversationJournal& j = journal();
    QMutexLocker lock(&j.mutex);
    Since out;
    // A stamp above the journal's own was never handed out by it, so nothing exact can be said.
    if (stamp < j.floor || stamp > j.stamp) {
        out.everything = true;
        return out;
    }
    // Stops at the first note already seen; the sets merge repeated writes.
    for (auto it = j.notes.rbegin(); it != j.notes.rend() && it->stamp > stamp; ++it) {
        if (it->everything) {
            out.everything = true;
            return out;
        }
        if (it->mid > 0) out.mids.insert(it->mid);
        else out.conversations.insert({it->optId, it->categoryId});
    }
    return out;
}

QVariant conversationReloadNaming(const QString& optId, int categoryId) {
    MessageModel_New named;
    named.opt_id = optId;
    named.categoryId = categoryId;
    return QVariant::fromValue(named);
}
