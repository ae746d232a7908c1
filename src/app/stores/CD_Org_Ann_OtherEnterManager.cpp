/*
 * Runs the card look-ups and saves on the store's thread and hands the results back to the caller.
 * Saving is keyed on the record's `id`, and the list look-up is built from the single one.
 */
#include "CD_Org_Ann_OtherEnterManager.h"

#include "CD_Org_Ann_OtherEnter.h"
#include "RecordManagerSupport.h"

namespace store = platform::store;

CD_Org_Ann_OtherEnterManager::CardPtr CD_Org_Ann_OtherEnterManager::saveWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_OtherEnterManager::CardPtr {
        return RecordManagerSupport::saveKeyed<CD_Org_Ann_OtherEnter>(dic, QStringLiteral("id"));
    });
}

CD_Org_Ann_OtherEnterManager::CardPtr CD_Org_Ann_OtherEnterManager::getModelById(const QString& cardId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_Org_Ann_OtherEnterManager::CardPtr {
        return store::findFirstByAttribute<CD_Org_Ann_OtherEnter>(QStringLiteral("id"), cardId);
    });
}

QList<CD_Org_Ann_OtherEnterManager::CardPtr> CD_Org_Ann_OtherEnterManager::getModelsByIds(
    const QStringList& ids) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_Org_Ann_OtherEnterManager::CardPtr> {
        QList<CardPtr> out;
        // One look-up per id, repeats included: for the ids a, b, a with only a stored, the result
        // is a, a.
        for (const QString& cardId : ids)
            if (auto card = getModelById(cardId)) out.append(card);
        return out;
    });
}
