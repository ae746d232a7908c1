/*
 * Finds, fills and makes items on the store thread. Linking an item to its score is left to the
 * caller, as CD_ScoreManager::saveWithDictionary does with addScoreItemsObject.
 */
#include "CD_Score_ItemManager.h"

#include "CD_Score_Item.h"
#include "RecordManagerSupport.h"

std::shared_ptr<CD_Score_Item> CD_Score_ItemManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Score_Item> {
        return RecordManagerSupport::saveKeyed<CD_Score_Item>(dic, QStringLiteral("id"));
    });
}

std::shared_ptr<CD_Score_Item> CD_Score_ItemManager::createScoreItemModel() {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Score_Item> {
        return platform::store::create<CD_Score_Item>();
    });
}
