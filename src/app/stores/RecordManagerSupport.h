#pragma once
// What the managers of the announcement records (votes, scores, sign-ups, cards, statistics,
// comments, application entries, tags) share when they save server records.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <algorithm>
#include <functional>
#include <memory>

#include "CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

namespace RecordManagerSupport {

// Who sees the results of a vote, score or sign-up (its result visibility code).
inline constexpr qint64 kResultVisibleHidden = 0;
inline constexpr qint64 kResultVisibleAfterTakingPart = 1;
inline constexpr qint64 kResultVisibleEveryone = 2;
// The organisation level from which members see results hidden from ordinary members.
inline constexpr qint64 kManagerLevel = 200;

// The stored record whose key attribute equals the key, or a new one; nullptr when the
// look-up could not read the store. A record that comes without a key is always new:
// matching it against other keyless records (a composer's unsaved option, say) would
// overwrite one of them.
template <class T>
std::shared_ptr<T> findOrCreate(const QString& keyAttribute, const QString& key) {
    if (!key.isEmpty()) {
        bool readable = false;
        auto found = platform::store::findFirstByAttribute<T>(keyAttribute, key, &readable);
        if (found || !readable) return found;
    }
    return platform::store::create<T>();
}

// The entries of a server list that are dictionaries, in order; nothing when the value is
// missing, null or not a list.
QList<QVariantMap> dictionaryEntries(const QVariant& list);

// Runs a save on the store's (main) thread and answers its result; nullptr when no store is
// open. Replies of HTTP calls save from a background queue.
template <class T>
std::shared_ptr<T> saveOnStoreThread(const std::function<std::shared_ptr<T>()>& work) {
    std::shared_ptr<T> result;
    platform::store::ObjectStore::performAndWait([&] {
        if (platform::store::ObjectStore::defaultContext()) result = work();
    });
    return result;
}

// The common save of a keyed record: nothing for an empty record; else the record whose key
// attribute equals the text of the dictionary's value under the same name (or a new one),
// filled, finished by `afterFill` (children, derived values), saved. nullptr when no store
// is open or the save was dropped (one kept for a later save answers the record). Any thread.
template <class T>
std::shared_ptr<T> saveKeyed(const QVariantMap& dic, const QString& keyAttribute,
                             const std::function<void(const std::shared_ptr<T>&)>& afterFill = {}) {
    if (dic.isEmpty()) return nullptr;
    return saveOnStoreThread<T>([&]() -> std::shared_ptr<T> {
        auto record =
            findOrCreate<T>(keyAttribute, CoreDataModelManagerBase::textOf(dic.value(keyAttribute)));
        if (!record) return nullptr;
        record->setCoreDataValueWithDictionary(dic);
        if (afterFill) afterFill(record);
        return record->saveOrKeep() ? record : nullptr;
    });
}

// Deletes every record of a family: the owners, and the children linked to an owner
// through `ownerLink`; then saves the default context. False when the deletion did not reach
// the file (or no store is open).
template <class Owner, class Child>
[[nodiscard]] bool deleteFamily(const QString& ownerLink) {
    platform::store::deleteAllMatching<Child>(platform::store::Attr(ownerLink) != nullptr);
    platform::store::deleteAllMatching<Owner>();
    return platform::store::saveAndWait();
}

// The colour text of a result bar at a position of the order by share: the theme's
// pn_vote_item_0 to pn_vote_item_3 for positions 0 to 3, pn_vote_item_4 for all others.
QString itemPercentColor(qint64 position);

// Orders the items by share, largest first; equal shares keep the given (seq) order. Each
// item then gets the bar colour of its position.
template <class Ptr, class Share>
QList<Ptr> sortByShareAndColour(QList<Ptr> items, Share share) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const Ptr& a, const Ptr& b) { return share(a) > share(b); });
    for (qsizetype k = 0; k < items.size(); ++k) items[k]->setPercentColor(itemPercentColor(k));
    return items;
}

// Orders the items by their integer seq, ascending; equal positions keep the given order.
template <class Ptr>
QList<Ptr> sortBySeq(QList<Ptr> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Ptr& a, const Ptr& b) { return a->seq() < b->seq(); });
    return items;
}

// A fraction in single precision; 0 when the divisor is 0 or less.
inline float share(qint64 part, qint64 whole) {
    return whole > 0 ? float(double(part) / double(whole)) : 0.0f;
}

}  // namespace RecordManagerSupport
