/*
 * Keeps one history record per pair of opt_id and historyType and stamps it with the time of its
 * latest save. Saving looks the pair up first and creates a record only when none is found, so a
 * repeated save refreshes the old one and moves it to the front of the newest-first list.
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
        auto entry = getTranspondHistoryById(optId, type);
        if (!entry) entry = store::create<CD_Common_TranspondHostory>();
        if (!entry) return nullptr;
        entry->setOpt_id(optId);
        entry->setHistoryType(type);
        // Dividing by 1000.0 keeps the fraction, so 1500 ms is stored as 1.5 and two saves within
        // one second still sort in order.
        entry->setModify_time(double(platform::nowMs()) / 1000.0);
        // In other cases the two owner fields are not touched, so a record that was found keeps
        // its earlier values.
        if (type == kHistoryTypePerson && obj) {
            entry->setBelong_id(obj->belongId());
            entry->setUser_type(obj->userType());
        }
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

QList<std::shared_ptr<CD_Common_TranspondHostory>> CD_Common_TranspondHostoryManager::getAllHistory() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_Common_TranspondHostory>> {
        return store::findAllSortedBy<CD_Common_TranspondHostory>(QStringLiteral("modify_time"), false);
    });
}
