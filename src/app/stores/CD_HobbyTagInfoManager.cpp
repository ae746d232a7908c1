/*
 * Saves a hobby tag on the store thread, after renameServerId has turned the record's "_id" into
 * x_id, the key given to saveKeyed.
 */
#include "CD_HobbyTagInfoManager.h"

#include "CD_HobbyTagInfo.h"
#include "RecordManagerSupport.h"

std::shared_ptr<CD_HobbyTagInfo> CD_HobbyTagInfoManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_HobbyTagInfo> {
        return RecordManagerSupport::saveKeyed<CD_HobbyTagInfo>(renameServerId(dic), QStringLiteral("x_id"));
    });
}
