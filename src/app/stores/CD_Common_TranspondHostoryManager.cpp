/*
 * Keeps one row for each pair of target id and history type, and renews its time and row key
 * whenever the target is used again. The list can be read back as records or as plain values; both
 * reads sort by the time of last use, newest first.
 */
#include "CD_Common_TranspondHostoryManager.h"

#include "CD_Common_TranspondHostory.h"
#include "foundation/Clock.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

std::shared_ptr<CD_Common_TranspondHostory> CD_Common_TranspondHostoryManager::saveWithId(
    const QString& optId, qint64 type, const std::shared_ptr<CD_User_Protocol>& obj) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Common_TranspondHostory> {
        // The type is part of the match, so a person and a qun with the same id keep separate
        // rows.
        auto entry = getTranspondHistoryById(optId, type);
        if (!entry) entry = store::create<CD_Common_TranspondHostory>();
        if (!entry) return nullptr;
        entry->setOpt_id(optId);
        entry->setHistoryType(type);
        entry->setModify_time(double(platform::nowMs()) / 1000.0);
        // Without an object, a person's earlier belong_id and user_type stay as they were, while
        // the row key below is still rewritten.
        if (type == kHistoryTypePerson && obj) {
            entry->setBelong_id(obj->belongId());
            entry->setUser_type(obj->userType());
        }
        // CD_User_Protocol is a plain interface, so the cast finds out whether the object is also
        // a stored row. A null obj gives null here, and the key then becomes 0, which replaces any
        // key left from an earlier use.
        const auto* stored = dynamic_cast<const platform::store::ManagedObject*>(obj.get());
        entry->setRow_key(type == kHistoryTypePerson && stored ? stored->objectId() : 0);
        entry->save();
        return entry;
    });
}

std::shared_ptr<CD_Common_TranspondHostory> CD_Common_TranspondHostoryManager::getTranspondHistoryById(
    const QString& optId, qint64 type) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Common_TranspondHostory> {
        return store::findFirst<CD_Common_TranspondHostory>(Attr(QStringLiteral("opt_id")) == optId &&
                                                            Attr(QStringLiteral("historyType")) == type);
    });
}

QList<CD_Common_TranspondHostoryManager::Entry> CD_Common_TranspondHostoryManager::getAllHistoryEntries() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<Entry> {
        // The order of these keys fixes the offsets 0 to 4 read below and has to agree with the
        // member order of Entry, which is filled by position.
        static const QStringList keys{QStringLiteral("opt_id"), QStringLiteral("historyType"),
                                      QStringLiteral("belong_id"), QStringLiteral("user_type"),
                                      QStringLiteral("row_key")};
        QList<Entry> out;
        const QVariantList v = store::findValues<CD_Common_TranspondHostory>({}, {{QStringLiteral("modify_time"), false}}, keys);
        out.reserve(v.size() / keys.size());
        // The values come as one flat list, five to a row: ten values give two entries, starting
        // at 0 and 5. The bound on i + 4 keeps an incomplete last group from being read.
        for (qsizetype i = 0; i + 4 < v.size(); i += keys.size()) {
            out.append({v[i].toString(), store::integerOf(v[i + 1]), v[i + 2].toString(), store::integerOf(v[i + 3]),
                        store::integerOf(v[i + 4])});
        }
        return out;
    });
}

QList<std::shared_ptr<CD_Common_TranspondHostory>> CD_Common_TranspondHostoryManager::getAllHistory() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_Common_TranspondHostory>> {
        return store::findAllSortedBy<CD_Common_TranspondHostory>(QStringLiteral("modify_time"), false);
    });
}
