/*
 * Finds, fills and creates vote options on the store thread; linking an option to its vote is left
 * to the caller.
 */
#include "CD_Vote_ItemManager.h"

#include "CD_Vote_Item.h"
#include "RecordManagerSupport.h"

std::shared_ptr<CD_Vote_Item> CD_Vote_ItemManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Vote_Item> {
        // Keyed by "id", so saving the same option again updates it instead of adding a second.
        return RecordManagerSupport::saveKeyed<CD_Vote_Item>(dic, QStringLiteral("id"));
    });
}

std::shared_ptr<CD_Vote_Item> CD_Vote_ItemManager::createVoteItemModel() {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Vote_Item> {
        return platform::store::create<CD_Vote_Item>();
    });
}
