#pragma once
// Inside the object store: the per-entity table state and the context's SQLite work. Only
// the store's own sources include this.
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <memory>
#include <unordered_map>
#include <vector>

#include "Entity.h"
#include "ObjectStore.h"
#include "Predicate.h"
#include "foundation/Dispatch.h"

struct sqlite3;
struct sqlite3_stmt;

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace platform::store {

class Context;

// Whether the calling thread is the store's own (the main thread). A call from any other
// thread is refused before it reaches the connection, and logged; with strict thread checks
// (builds with assertions, or PELLION_STRICT_THREADS set, as in the tests) it stops the
// program, so that the wrong call is found where it is made.
bool storeThreadOk(const char* what);

// Closes a store still open when the program exits without closing it (see ~EntityInfo).
void closeStoreAtExit();
// Makes the running application's quit cancel the hops of other threads still waiting; called
// on the main thread when the store opens, so that it is in place before any other thread's
// first call (one made while the application is already being destroyed would otherwise find
// nobody to cancel it and hold up the pool's shutdown for ever).
void cancelHopsAtQuit();

// A value that stands for nothing: never set, or a JSON null from the server.
inline bool isNullValue(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }
// A value as a text attribute reads it: numbers as their text, arrays and dictionaries as JSON.
QString textOf(const QVariant& v);

// What a managed object holds of its context: it lives exactly as long as the context, so an
// object that outlives a tear-down sees an expired handle and does nothing.
struct ContextHandle {
    Context* context = nullptr;
};

struct TableState {
    const EntityInfo* info = nullptr;
    QByteArray table;           // quoted table name
    std::vector<int> stored;    // attributes and to-ones, in field order: the columns
    bool ensured = false;
    // The last look-up of the entity could not read: until one can, nothing is created,
    // since a manager would take "not readable" for "not stored" and add a duplicate.
    bool readFailed = false;
    qint64 nextPk = 1;
    bool sequenceDirty = false;
    // Open addressing, no allocation per entry: every record made or read is entered here.
    QHash<qint64, std::weak_ptr<ManagedObject>> live;
    size_t sweepAt = 4096;
    std::vector<ObjectPtr> inserted;
    std::vector<ObjectPtr> updated;
    std::vector<qint64> deleted;
    // Every row the file holds is in `deleted` (a delete of all rows, with no flush since): the
    // next flush empties the table in one statement before it writes its new rows.
    bool clearAll = false;
    sqlite3_stmt* insertStmt = nullptr;
    sqlite3_stmt* updateStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    QByteArray selectList;      // t0."_pk", t0."a", ... for fetches
    std::unique_ptr<FlagIndex> flags;  // see Context::flagIndex; null until asked for
};

struct LinkOp {
    const EntityInfo* owner;
    int field;
    qint64 ownerPk;
    qint64 targetPk;
    bool add;
};

class ContextPrivate {
public:
    ContextPrivate(sqlite3* db, QString path);
    ~ContextPrivate();

    sqlite3* db = nullptr;
    QString path;
    Context* q = nullptr;
    std::shared_ptr<ContextHandle> handle;

    TableState* table(const EntityInfo& info);  // created and migrated on first use
    void noteUpdated(const ObjectPtr& object);
    // Counts a change a look-up could answer differently after (ObjectStore::changeCount).
    static void noteChange();
    void noteLink(const LinkOp& op);
    ObjectPtr objectWithId(TableState& t, qint64 pk, bool* ok = nullptr);
    QList<qint64> linkTargets(const EntityInfo& owner, int field, qint64 ownerPk);

    // Writes the pending changes into the open transaction. On failure the transaction is
    // rolled back; a change set that failed for good (a constraint, a damaged page, a column
    // the model does not know) is dropped with a warning, one that only met another
    // writer's lock stays pending for the next try.
    bool flush();
    // Commits the change set; inside a group (see SaveGroup.h) only writes it into the open
    // transaction, which the group's end commits.
    bool save();
    void beginGroup() { ++groupDepth_; }
    // Ends a group; the outermost commits. True when nothing saved inside was dropped or is
    // still waiting to be written.
    bool endGroup();
    // The last try before the store closes (quit, sign-out): a save, and when the disk is
    // full, another once the room set aside for this moment is given back.
    bool finalSave();
    bool hasPending() const { return pending_; }
    // The last failed save kept its change set for a later one (a full disk, another
    // writer's lock) rather than dropping it.
    bool keptAfterFailure() const;
    bool inTransaction() const { return inTxn_; }
    // What the last failed write met: the entity (or step) and SQLite's message.
    const QString& lastError() const { return lastError_; }

    QList<ObjectPtr> fetch(const EntityInfo& info, const Predicate& where, const SortOrder& order,
                           int limit, bool* ok = nullptr);
    // The same with the values of `keys` for each object, in the same query.
    // With `objects` false, only the values are read: no object is built and none is
    // answered. With `flat`, the values go there one record after another instead; with
    // `ids`, the records' keys go there in the same order.
    QList<ObjectPtr> fetch(const EntityInfo& info, const Predicate& where, const SortOrder& order, int limit,
                           bool* ok, const QStringList& keys, QList<QVariantList>* values, bool objects = true,
                           QVariantList* flat = nullptr, QList<qint64>* ids = nullptr);
    QList<ObjectPtr> objectsWithIds(const EntityInfo& info, const QList<qint64>& ids, bool* ok);
    bool stepKeysInto(sqlite3_stmt* st, const EntityInfo& info, TableState* t, QSet<qint64>& out);
    QSet<qint64> idsHoldingValues(const EntityInfo& info, const QList<qint64>& ids, const ManagedObject& values,
                                  bool* ok);
    bool eachStoredRow(const EntityInfo& info, const Predicate& where, const std::vector<int>& fields,
                       const std::vector<Context::LinkRead>& links, const std::function<void(const StoredRow&)>& each);
    qint64 count(const EntityInfo& info, const Predicate& where, bool* ok = nullptr);
    QHash<QString, Context::GroupCount> countsBy(const EntityInfo& info, const QString& key, const Predicate& where,
                                                 const Predicate& among, bool* ok);
    int deleteAll(const EntityInfo& info, const Predicate& where);
    void deleteObject(const ObjectPtr& object);
    // Deletes the rows of those keys (every row the file holds when `wholeTable`) with the
    // parts they own; saved with the next save. The file must hold every change (flushed).
    void deleteRows(TableState& t, const std::vector<qint64>& pks, bool wholeTable);
    ObjectPtr create(const EntityInfo& info);
    const FlagIndex* flagIndex(const EntityInfo& info, const QStringList& keys);
    // A flagged attribute of a live object changed: its bit follows at once, saved or not.
    void noteFlag(const ManagedObject& object, quint8 bit, bool on);

    // Helpers for the SQL builder.
    sqlite3_stmt* prepare(const QByteArray& sql);  // cached; reset before being handed out
    bool exec(const QByteArray& sql);
    bool ensureLinkTable(const EntityInfo& owner, int field);
    static QByteArray quoted(const QString& name);
    static QByteArray linkTableName(const EntityInfo& owner, int field);

private:
    bool begin();
    bool ensureTable(TableState& t);
    bool bindRow(sqlite3_stmt* st, TableState& t, const ManagedObject& o, int first,
                 std::vector<QByteArray>& scratch);
    static void bindField(sqlite3_stmt* st, int i, Kind kind, const ManagedObject& o, int f,
                          std::vector<QByteArray>& scratch);
    static void bindValue(sqlite3_stmt* st, int i, Kind kind, const QVariant& v, std::vector<QByteArray>& scratch);
    bool stepDone(sqlite3_stmt* st, const char* what, const QString& entity = {});
    void noteFailure(int rc, const QString& where, const char* message);
    // Ends a failed transaction: back to pending when only a lock or the disk's trouble was
    // met, else dropped.
    void recoverFromFailure();
    void restorePending();
    void dropChangeSet();
    // The parts (owned to-ones) of those rows that no row staying links: deleted with them.
    void deleteOwnedParts(TableState& t, const std::vector<qint64>& pks, bool wholeTable);
    // Reads the stored row back into a live object (its unsaved values are dropped).
    void reload(TableState& t, const ObjectPtr& o);
    // Fetches wait for no flush that only met a lock: false when changes are still pending.
    bool flushForRead();
    ObjectPtr materialize(TableState& t, sqlite3_stmt* st);
    void registerLive(TableState& t, const ObjectPtr& o);
    bool writeSequences();
    // Forgets the entity's flag index (it is read again when next asked for).
    void dropFlags(TableState& t);
    // The disk's trouble began or ended: while it lasts the pages of the kept change set stay
    // in memory (the file answers reads with them) and a timer tries the save again.
    void setDiskTrouble(bool on);

    std::unordered_map<const EntityInfo*, std::unique_ptr<TableState>> tables_;
    std::vector<TableState*> order_;
    std::vector<LinkOp> links_;
    QHash<QByteArray, bool> ensuredLinks_;
    QHash<QByteArray, sqlite3_stmt*> cache_;
    bool commit();

    bool pending_ = false;
    bool inTxn_ = false;
    int groupDepth_ = 0;
    bool groupDropped_ = false;  // a change set was dropped while the group was open
    int lastCode_ = 0;  // SQLite's primary result code of the last failure
    bool diskFull_ = false;  // a write met a full or failing disk and no save got through since
    TimerPtr retry_;         // runs while diskFull_
    QString lastError_;
    // What this transaction wrote, to put back as pending when it fails.
    // The bound texts of a flush, kept between flushes: a page saves record by record, and a
    // fresh buffer each time cost a large allocation (which sweeps the allocator's free lists).
    std::vector<QByteArray> flushScratch_;
    std::vector<ObjectPtr> jInserted_;
    std::vector<ObjectPtr> jUpdated_;
    std::vector<std::pair<TableState*, qint64>> jDeleted_;
    std::vector<TableState*> jCleared_;  // tables emptied whole (see TableState::clearAll)
    std::vector<LinkOp> jLinks_;

    // Reads several tables in one statement, after the same flush a fetch makes.
    friend ObjectPtr findFirstAmong(const QList<Candidates>& places, bool* ok);
};

}  // namespace platform::store
