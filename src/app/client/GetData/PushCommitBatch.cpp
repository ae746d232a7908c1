#include "PushCommitBatch.h"

#include <QtCore/QLoggingCategory>

#include <QtCore/QHash>

#include <utility>
#include <vector>

#include "foundation/Dispatch.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace pushbatch {
namespace {

// Pushes committed together at most: a burst of thousands is acknowledged as it goes.
constexpr int kMaxPushes = 100;

struct Batch {
    int holders = 0;
    bool triedBegin = false;
    // The connections whose transaction the batch began (null: none, or it could not begin).
    std::shared_ptr<DBConnection> chat;
    std::shared_ptr<DBConnection> conversations;
    int pushes = 0;
    std::vector<std::function<void()>> afterCommit;
    // The conversation rows written in the batch, by the look-up that finds them, and the user's
    // file's count of changed rows once the last of them was written.
    QHash<QString, MessageModel_New> rows;
    qint64 rowsChangesAt = -1;
    // Between batches: the connection the kept rows were committed on and the file's data
    // version then (it moves when another connection commits to the file).
    std::weak_ptr<DBConnection> rowsConnection;
    qint64 rowsDataVersion = -1;
};

Batch& batch() {
    static Batch kept;
    return kept;
}

Batch* openBatch() {
    Batch& b = batch();
    return b.holders > 0 && platform::isMainThread() ? &b : nullptr;
}

// Immediate: the write lock is taken at once, so that no other writer comes between the
// batch's look-ups and its writes.
std::shared_ptr<DBConnection> begun(std::shared_ptr<DBConnection> db) {
    if (!db || db->ownsTransaction() || !db->executeUpdate(QStringLiteral("BEGIN IMMEDIATE"))) return nullptr;
    return db;
}

// The file's data version as the connection sees it; -1 when it cannot be read.
qint64 dataVersion(DBConnection& db) {
    bool ok = false;
    const QVariant v = db.executeScalar(QStringLiteral("PRAGMA data_version"), {}, &ok);
    return ok && v.isValid() ? v.toLongLong() : -1;
}

void forgetRows(Batch& b) {
    b.rows.clear();
    b.rowsChangesAt = -1;
    b.rowsConnection.reset();
    b.rowsDataVersion = -1;
}

// Commits (or, with keep false, rolls back) the batch's transaction; false when it did not land.
bool end(DBConnection& db, bool keep) {
    if (keep && db.commit()) return true;
    if (db.ownsTransaction() && !db.rollback())
        qCWarning(lcGetData) << "a batch of pushes could not be rolled back on" << db.path();
    return false;
}

void release() {
    Batch& b = batch();
    if (--b.holders == 0) commit();
}

struct Hold {
    Hold() { ++batch().holders; }
    ~Hold() { release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

}  // namespace

std::shared_ptr<void> open() {
    if (!platform::isMainThread()) return nullptr;
    return std::make_shared<Hold>();
}

void beginWrites() {
    Batch* b = openBatch();
    if (!b || b->triedBegin) return;
    b->triedBegin = true;
    b->chat = begun(DBDataAccess::shareInstance()->database());
    b->conversations = begun(DBDataAccess_New::shareInstance()->database());
    // The rows the last batch kept are what the file holds only when nothing was written to it
    // since: not on this connection (its count of changes) nor on another (the data version).
    if (!b->rows.isEmpty() &&
        !(b->conversations && b->conversations == b->rowsConnection.lock() &&
          b->conversations->totalChanges() == b->rowsChangesAt && b->rowsDataVersion >= 0 &&
          dataVersion(*b->conversations) == b->rowsDataVersion))
        forgetRows(*b);
    b->rowsConnection.reset();
    b->rowsDataVersion = -1;
}

bool holdsWrites() {
    const Batch* b = openBatch();
    return b && (b->chat || b->conversations);
}

void whenCommitted(std::function<void()> task) {
    Batch* b = openBatch();
    if (b && (b->chat || b->conversations)) {
        b->afterCommit.push_back(std::move(task));
        return;
    }
    task();
}

void counted() {
    Batch* b = openBatch();
    if (b && ++b->pushes >= kMaxPushes) commit();
}

void commit() {
    if (!platform::isMainThread()) return;
    Batch& b = batch();
    const std::shared_ptr<DBConnection> chat = std::exchange(b.chat, nullptr);
    const std::shared_ptr<DBConnection> conversations = std::exchange(b.conversations, nullptr);
    const std::vector<std::function<void()>> tasks = std::exchange(b.afterCommit, {});
    b.triedBegin = false;
    b.pushes = 0;
    // The rows kept stay for the next batch only when they are what this commit puts in the
    // file. The data version is read while the batch still holds the write lock: no other
    // connection can have committed since the batch began.
    const bool rowsCurrent = conversations && !b.rows.isEmpty() && conversations->ownsTransaction() &&
                             b.rowsChangesAt == conversations->totalChanges();
    const qint64 version = rowsCurrent ? dataVersion(*conversations) : -1;
    // The messages first: a conversation row must never count a message that is not stored (it
    // would count it again when the push comes again).
    const bool stored = !chat || end(*chat, true);
    const bool rowsCommitted = conversations && end(*conversations, stored);
    if (conversations && !rowsCommitted)
        qCWarning(lcGetData) << "conversation rows of a batch of pushes not committed";
    if (rowsCurrent && rowsCommitted && version >= 0) {
        b.rowsConnection = conversations;
        b.rowsDataVersion = version;
    } else {
        forgetRows(b);
    }
    if (!stored) {
        qCWarning(lcGetData) << "a batch of pushed messages not stored; left for the server to resend";
        return;
    }
    for (const auto& task : tasks) task();
}

std::optional<MessageModel_New> writtenConversationRow(const QString& key) {
    Batch* b = openBatch();
    if (!b || !b->conversations || b->rows.isEmpty()) return std::nullopt;
    // Outside the batch's transaction (SQLite ends it itself after some failures) another
    // connection may write the file.
    if (b->rowsChangesAt != b->conversations->totalChanges() || !b->conversations->ownsTransaction()) {
        b->rows.clear();
        return std::nullopt;
    }
    const auto kept = b->rows.constFind(key);
    if (kept == b->rows.constEnd()) return std::nullopt;
    return *kept;
}

bool writeConversationRow(const QString& key, MessageModel_New& row, const std::function<bool()>& write) {
    Batch* b = openBatch();
    if (!b || !b->conversations || key.isEmpty()) return write();
    const qint64 before = b->conversations->totalChanges();
    const bool written = write();
    const qint64 after = b->conversations->totalChanges();
    // Rows kept before stay only when nothing else was written since they were.
    if (b->rowsChangesAt != before) b->rows.clear();
    // A row of the same conversation kept under another look-up may be this one, as it was.
    for (auto it = b->rows.begin(); it != b->rows.end();) {
        const bool same = it->mid == row.mid || (it->opt_id == row.opt_id && it->categoryId == row.categoryId);
        it = same ? b->rows.erase(it) : std::next(it);
    }
    if (!written || after != before + 1 || row.mid == 0 || !b->conversations->ownsTransaction()) {
        b->rows.clear();
        b->rowsChangesAt = -1;
        return written;
    }
    b->rows.insert(key, row);
    b->rowsChangesAt = after;
    return written;
}

}  // namespace pushbatch
