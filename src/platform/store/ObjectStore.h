#pragma once
// The object-graph store over SQLite: one store file per signed-in user, one context on the
// main thread, one table per entity (see Entity.h), an identity map (one live object per key)
// and a change set that reaches the file in one transaction when the context is saved.
//
// Changes stay in memory until a fetch needs them; then they are written into the open
// transaction, so that fetches see every unsaved insert, change and deletion. A save commits
// that transaction; a tear-down without a save rolls it back, as an unsaved context is lost.
// The schema migrates additively: a new entity creates its table, a new attribute adds a
// column; columns the model no longer has are left alone.
//
// Confinement: the store is used on the main thread only. Work from other threads is posted
// to the main thread (ObjectStore::performAndWait, or platform::runOnMain). Every way in (the
// context, its operations, a record's saves and link getters) checks the calling thread: a
// call from another thread is refused before it reaches the connection, and stops the
// program in builds with assertions and when PELLION_STRICT_THREADS is set (the tests).
//
// A full disk: a change set that meets one is kept, and tried again every 30 s and at every
// save until it is written. Meanwhile fetches answer from the file and the kept changes, and
// new records join them. The last save before the store closes (saveAndCleanUp) may use room
// set aside on the disk when the store opened.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "Entity.h"
#include "Predicate.h"
#include "foundation/WholeFile.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

class ContextPrivate;

// A stored row as Context::eachStoredRow hands it on, with the rows its to-one links name,
// read in the same statement; valid only for the call it is handed to.
class StoredRow {
public:
    qint64 key() const;
    // An attribute or link of the row, as fetchValues gives it.
    QVariant value(int field) const;
    // The key of the row a to-one of the row names; 0 for none.
    qint64 linkKey(int field) const;
    // Whether the row holds every value of `values` (the values a fill leaves), as
    // idsHoldingValues compares a record's.
    bool holds(const FieldValues& values) const;
    // The same for the row the to-one `link` names (one of the links read); false when it
    // names none.
    bool linkedHolds(int link, const FieldValues& values) const;

private:
    friend class ContextPrivate;
    struct Table {
        int link = -1;  // the to-one it is read through; -1 for the row's own table
        const EntityInfo* info = nullptr;
        int base = 0;              // the column of its key
        std::vector<int> columns;  // by field: the column after `base` it is read from; 0 for one not read
    };
    bool tableHolds(const Table& table, const FieldValues& values) const;
    sqlite3_stmt* st_ = nullptr;
    std::vector<Table> tables_;
};

// Which of a few integer attributes are non-zero, for every object of an entity, by key (see
// Context::flagIndex).
class FlagIndex {
public:
    // Bit i set when the i-th key asked for is non-zero; 0 for a key with no object, or a
    // deleted one.
    quint8 flags(qint64 key) const {
        return key > 0 && quint64(key) < flags_.size() ? flags_[size_t(key)] : quint8(0);
    }
    const QStringList& keys() const { return keys_; }

private:
    friend class ContextPrivate;
    void set(qint64 key, quint8 bits, bool on);
    QStringList keys_;
    std::vector<quint8> flags_;
};

class Context {
public:
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A new object of the entity, inserted into this context (saved with the next save).
    // nullptr while the entity's last look-up could not read (until a read or a save
    // succeeds): a record is never added because a look-up failed.
    ObjectPtr create(const EntityInfo& entity);

    // Fetches, with every unsaved change of the context visible. An invalid condition (an
    // unknown attribute, an operator that does not fit the field) matches nothing and is
    // logged. Unordered fetches come in insertion order; in a sorted fetch, equal rows come
    // in insertion order when the last sort key ascends and newest first when it descends.
    // `ok`, when given, tells a fetch that could not read (another writer's lock, a damaged
    // file: false, and the answer is empty) from one that found nothing: callers must not
    // take the first for the second.
    QList<ObjectPtr> fetch(const EntityInfo& entity, const Predicate& where = {},
                           const SortOrder& order = {}, int limit = -1, bool* ok = nullptr);
    ObjectPtr fetchFirst(const EntityInfo& entity, const Predicate& where = {},
                         const SortOrder& order = {}, bool* ok = nullptr);
    qint64 count(const EntityInfo& entity, const Predicate& where = {}, bool* ok = nullptr);
    // The matching rows counted per value of the attribute `key` (read as text), in one pass:
    // `all` counts them, `among` those that also match `among` (0 when it is empty).
    struct GroupCount {
        qint64 all = 0;
        qint64 among = 0;
    };
    QHash<QString, GroupCount> countsBy(const EntityInfo& entity, const QString& key, const Predicate& where = {},
                                        const Predicate& among = {}, bool* ok = nullptr);
    // The same (in key order) with, for each object, the named attributes in the order of
    // `keys`, read in the same query: for long lists that show a few attributes of linked
    // records without building those records. A key may hop through to-one links
    // ("user.status"). A text attribute comes as a QString, a number (or flag, or link) as a
    // qint64 or double, an empty one as an invalid QVariant.
    QList<ObjectPtr> fetchWithValues(const EntityInfo& entity, const Predicate& where, const QStringList& keys,
                                     QList<QVariantList>* values, bool* ok = nullptr);
    // Only the values, in the fetch's order, building no object: for lists that need a few
    // attributes of many records. The values of `keys` one record after another (as
    // fetchWithValues gives them); with `ids`, each record's key there, in the same order.
    QVariantList fetchValues(const EntityInfo& entity, const Predicate& where, const SortOrder& order,
                             const QStringList& keys, bool* ok = nullptr, QList<qint64>* ids = nullptr);
    // The objects of those keys, each once, in key order, read in a few queries rather than
    // one each (the live ones as they are). Keys with no object, or a deleted one, are left
    // out.
    QList<ObjectPtr> objectsWithIds(const EntityInfo& entity, const QList<qint64>& ids, bool* ok = nullptr);
    // Of the objects of those keys, the ones whose stored row already holds every attribute value
    // of `values` (an object of the entity in no context; its attributes never set are not
    // compared, one set to nothing must be empty in the row; a list or dictionary is never the
    // one stored), with every unsaved change of the context: for refills that would set what is stored, so that those records need not be
    // read. Keys with no row are left out.
    QSet<qint64> idsHoldingValues(const EntityInfo& entity, const QList<qint64>& ids, const ManagedObject& values,
                                  bool* ok = nullptr);
    // Runs `each` on every row of the entity matching `where`, in key order, with the rows its
    // to-one links name read in the same statement, building no object: for comparing many
    // records and their parts with what a list brings. Only the fields named are read: those of
    // the row in `fields`, and for each link its to-one field and the fields of the row it
    // names; a field not read reads as empty and is held by no row. `each` runs while the
    // statement steps: it must not call into the store. False when the store could not be read.
    struct LinkRead {
        int link;
        std::vector<int> fields;
    };
    bool eachStoredRow(const EntityInfo& entity, const Predicate& where, const std::vector<int>& fields,
                       const std::vector<LinkRead>& links, const std::function<void(const StoredRow&)>& each);
    // Whether a few integer attributes (at most eight) are non-zero, for every object of the
    // entity by key, as their getters read them and with every unsaved change of the
    // context: for long lists that test a flag or two of many linked records without
    // building those records. Read from the table when first asked for, then kept in step
    // with the context's changes. Valid
    // until the context drops its unsaved changes after a failed write or another index of
    // the entity is asked for: ask again rather than keep it. nullptr when the table cannot
    // be read or a key is not an integer attribute.
    const FlagIndex* flagIndex(const EntityInfo& entity, const QStringList& keys);
    // The live object of a key, or the stored one, or nullptr.
    ObjectPtr objectWithId(const EntityInfo& entity, qint64 id, bool* ok = nullptr);

    // Deletes every object matching (all of the entity when the condition is empty); answers
    // how many. Saved with the next save.
    int deleteAll(const EntityInfo& entity, const Predicate& where = {});
    void deleteObject(const ObjectPtr& object);

    // Writes the change set in one transaction and waits; false (and logged) on failure.
    // ManagedObject::saveOrKeep tells a kept change set from a dropped one.
    // A change set that only met another writer's lock, a full disk or an I/O error stays
    // pending for the next save; one that failed otherwise is dropped (its objects go back to
    // the stored rows), so that one bad record never blocks the saves and fetches after it.
    bool saveToPersistentStoreAndWait();
    // Saves later on the main thread and then calls the completion with the result.
    void saveOnlySelf(std::function<void(bool)> completion);
    bool hasChanges() const;
    // The entity or step and SQLite's message of the last failed write.
    QString lastError() const;

    QString filePath() const;
    sqlite3* database() const;

    ContextPrivate* d() const { return d_.get(); }

private:
    friend class ObjectStore;
    explicit Context(std::unique_ptr<ContextPrivate> d);
    std::unique_ptr<ContextPrivate> d_;
};

// The stack: set up for one store file, torn down, and the context of the calling thread.
class ObjectStore {
public:
    // Posted on the store's thread when a write first meets a full or failing disk (its
    // change set is kept for the next save); told again only after a save got through.
    // user-info "error": what failed.
    static inline const QString kDiskFullNotification = platform::kDiskFullNotification;
    // Posted on the store's thread when the store closes with changes it had kept for a later
    // save and could still not write: they are lost. user-info "error": what failed.
    static inline const QString kChangesLostNotification = QStringLiteral("ObjectStoreChangesLost");

    // Opens (creating it when missing) the store file of that name in storeDirectory(); does
    // nothing when a store is already open, whatever its name. False when the name is not a
    // plain file name or the file cannot be opened.
    static bool setupAutoMigratingStack(const QString& storeName);
    // Forgets the stack: unsaved changes are dropped, the file is closed. Safe when closed.
    static void cleanUp();
    // What the app does when it quits or the user signs out: saves what is unsaved or kept
    // one last time, with the room set aside at open given back when the disk is full, then
    // cleanUp(). False when the save failed; when it had changes kept for later, they are
    // lost, and kChangesLostNotification is posted before the store goes. True when closed.
    static bool saveAndCleanUp();
    static bool isOpen();
    // Grows at every change of the store's records (made, changed, deleted, linked, saved, put
    // back after a failed write) and when a store opens or closes: while it stays the same, a
    // look-up answers what it answered before, and a kept answer may stand for it.
    static quint64 changeCount();
    // The main thread's context, or nullptr when no store is open; refused (see above) on
    // any other thread.
    static Context* defaultContext();
    // The same: the calling thread's context.
    static Context* contextForCurrentThread();
    // Library/Application Support/Pellion under the data root.
    static QString storeDirectory();
    // How long a write waits for another connection's lock on the file before it fails
    // (5 s); applies to the open store and later ones.
    static void setBusyTimeout(int ms);
    // Runs the work on the main thread and waits for it (inline on the main thread): the one
    // way other threads reach the store. False when the work did not run because the app is
    // quitting: the hops still waiting then are cancelled, so that a pool thread never holds
    // up the pool's shutdown waiting for a main thread that has stopped serving it.
    static bool performAndWait(const std::function<void()>& work);
    // Runs the work on the store's thread and answers its result, or a default value when
    // it was cancelled by the quit.
    template <class F>
    static auto onStoreThread(F&& work) -> decltype(work()) {
        using R = decltype(work());
        if constexpr (std::is_void_v<R>) {
            performAndWait(std::forward<F>(work));
        } else {
            R result{};
            performAndWait([&] { result = work(); });
            return result;
        }
    }
};

// ---- Convenience operations on the calling thread's context ----
// They answer nothing (nullptr, empty, 0) when no store is open.

template <class T>
std::shared_ptr<T> create() {
    Context* c = ObjectStore::contextForCurrentThread();
    return c ? std::static_pointer_cast<T>(c->create(T::staticEntity())) : nullptr;
}

// `ok`, when given, is false when the store could not be read (or none is open): an empty
// answer then does not mean "not stored".

template <class T>
QList<std::shared_ptr<T>> findAll(const Predicate& where = {}, const SortOrder& order = {},
                                  int limit = -1, bool* ok = nullptr) {
    QList<std::shared_ptr<T>> out;
    if (Context* c = ObjectStore::contextForCurrentThread()) {
        const auto list = c->fetch(T::staticEntity(), where, order, limit, ok);
        out.reserve(list.size());
        for (const auto& o : list) out.append(std::static_pointer_cast<T>(o));
    } else if (ok) {
        *ok = false;
    }
    return out;
}

template <class T>
QList<std::shared_ptr<T>> findAllSortedBy(const QString& key, bool ascending,
                                          const Predicate& where = {}, bool* ok = nullptr) {
    return findAll<T>(where, {{key, ascending}}, -1, ok);
}

template <class T>
QList<std::shared_ptr<T>> findByAttribute(const QString& key, const QVariant& value,
                                          const SortOrder& order = {}, bool* ok = nullptr) {
    return findAll<T>(Attr(key) == value, order, -1, ok);
}

template <class T>
std::shared_ptr<T> findFirst(const Predicate& where = {}, const SortOrder& order = {},
                             bool* ok = nullptr) {
    Context* c = ObjectStore::contextForCurrentThread();
    if (!c && ok) *ok = false;
    return c ? std::static_pointer_cast<T>(c->fetchFirst(T::staticEntity(), where, order, ok))
             : nullptr;
}

template <class T>
std::shared_ptr<T> findFirstByAttribute(const QString& key, const QVariant& value,
                                        bool* ok = nullptr) {
    return findFirst<T>(Attr(key) == value, {}, ok);
}

template <class T>
QList<std::shared_ptr<T>> findAllWithValues(const Predicate& where, const QStringList& keys,
                                            QList<QVariantList>* values, bool* ok = nullptr) {
    QList<std::shared_ptr<T>> out;
    if (Context* c = ObjectStore::contextForCurrentThread()) {
        const auto list = c->fetchWithValues(T::staticEntity(), where, keys, values, ok);
        out.reserve(list.size());
        for (const auto& o : list) out.append(std::static_pointer_cast<T>(o));
    } else {
        if (ok) *ok = false;
        if (values) values->clear();
    }
    return out;
}

template <class T>
QVariantList findValues(const Predicate& where, const SortOrder& order, const QStringList& keys,
                        bool* ok = nullptr, QList<qint64>* ids = nullptr) {
    if (Context* c = ObjectStore::contextForCurrentThread())
        return c->fetchValues(T::staticEntity(), where, order, keys, ok, ids);
    if (ok) *ok = false;
    if (ids) ids->clear();
    return {};
}

template <class T>
QList<std::shared_ptr<T>> findByIds(const QList<qint64>& ids, bool* ok = nullptr) {
    QList<std::shared_ptr<T>> out;
    if (Context* c = ObjectStore::contextForCurrentThread()) {
        const auto list = c->objectsWithIds(T::staticEntity(), ids, ok);
        out.reserve(list.size());
        for (const auto& o : list) out.append(std::static_pointer_cast<T>(o));
    } else if (ok) {
        *ok = false;
    }
    return out;
}

template <class T>
QSet<qint64> idsHoldingValues(const QList<qint64>& ids, const T& values, bool* ok = nullptr) {
    if (Context* c = ObjectStore::contextForCurrentThread()) return c->idsHoldingValues(T::staticEntity(), ids, values, ok);
    if (ok) *ok = false;
    return {};
}

template <class T>
bool eachStoredRow(const Predicate& where, const std::vector<int>& fields, const std::vector<Context::LinkRead>& links,
                   const std::function<void(const StoredRow&)>& each) {
    Context* c = ObjectStore::contextForCurrentThread();
    return c && c->eachStoredRow(T::staticEntity(), where, fields, links, each);
}

template <class T>
qint64 countOf(const Predicate& where = {}, bool* ok = nullptr) {
    Context* c = ObjectStore::contextForCurrentThread();
    if (!c && ok) *ok = false;
    return c ? c->count(T::staticEntity(), where, ok) : 0;
}

template <class T>
QHash<QString, Context::GroupCount> countsBy(const QString& key, const Predicate& where = {},
                                             const Predicate& among = {}, bool* ok = nullptr) {
    Context* c = ObjectStore::contextForCurrentThread();
    if (!c && ok) *ok = false;
    return c ? c->countsBy(T::staticEntity(), key, where, among, ok) : QHash<QString, Context::GroupCount>();
}

template <class T>
int deleteAllMatching(const Predicate& where = {}) {
    Context* c = ObjectStore::contextForCurrentThread();
    return c ? c->deleteAll(T::staticEntity(), where) : 0;
}

// Saves the calling thread's context to the store and waits; false when closed or failed.
bool saveAndWait();

}  // namespace platform::store

namespace platform::store {

// One of the places findFirstAmong looks: the entity's objects that match `where`.
struct Candidates {
    const EntityInfo* entity = nullptr;
    Predicate where;
};

// The first object the places find, taken in the order given (within one, the first by key, as
// findFirst takes it), found with one statement for all of them rather than a fetch each; nullptr
// when none matches. `ok`, when given, is false when the store could not be read.
ObjectPtr findFirstAmong(const QList<Candidates>& places, bool* ok = nullptr);

}  // namespace platform::store
