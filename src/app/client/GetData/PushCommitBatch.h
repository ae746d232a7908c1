#pragma once
// Chat pushes read together (a burst on the link, a push box replay) are written in one
// transaction per file, the chat file and the user's own file whose conversation rows count
// them, instead of one commit per message in each: the commits, not the statements, were most
// of what a pushed message cost.
//
// Nothing is acknowledged before it is committed: what a push leaves to do once its message is
// stored (its acknowledgement and sync tags, telling the screens, the bell, noting its
// conversation row for lists that read on another connection) waits for the batch's commit, in
// the order of the pushes, and is dropped when the chat file's commit fails; the server then
// sends those pushes again. A kill before the commit leaves nothing acknowledged that is not
// stored. A push of another kind commits the batch before it is handled, so that its handlers
// never write inside the batch, and so does the end of the batch.
//
// Main thread only. While no batch is open (or off the main thread) every write commits and
// every task runs at once, as for a single push.
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

#include "stores/MessageModel_New.h"

namespace pushbatch {

// Opens a batch that lasts as long as the answer is held; an open while one is open shares it.
std::shared_ptr<void> open();
// Begins the batch's transactions on both files unless this batch tried already: the pushes'
// writes then join them. A file whose write lock cannot be had keeps writing push by push.
void beginWrites();
// Runs `task` once the writes of the batch so far are committed; at once when it holds none.
void whenCommitted(std::function<void()> task);
// Whether a task given to whenCommitted now waits for the batch's commit.
bool holdsWrites();
// Counts a push written in the batch; a batch that holds many commits them, so that their
// acknowledgements are not held back long and a transaction stays short.
void counted();
// Commits what the batch holds, then runs what waited for it.
void commit();

// The conversation rows the batch wrote, kept so that the next push of the same conversation
// need not read its row again. `key` names the look-up a handler makes (which rows it reads,
// the conversation, its category). The row kept under it is the one the look-up would read,
// as long as the user's own file took no write since but the batch's kept rows: otherwise (a
// write of another kind, another kept row's write that changed more than its row) nothing is
// kept. The rows a batch committed stay for the next batch (the next socket read of a burst
// names the same conversations) when the file took no write in between, on this connection or
// another (SQLite's data version).
std::optional<MessageModel_New> writtenConversationRow(const QString& key);
// Runs `write` (the insert or update of `row`, which it may give its mid) and, when it changed
// exactly that one row inside the batch, keeps the row as written under `key`. Answers what
// `write` answered.
bool writeConversationRow(const QString& key, MessageModel_New& row, const std::function<bool()>& write);

}  // namespace pushbatch
