/*
 * Turns one server record into a stored problem tag, on the store's thread.
 */
#include "CD_ZeltaVoiceProblem_TagInfoManager.h"

#include "CD_ZeltaVoiceProblem_TagInfo.h"
#include "RecordManagerSupport.h"

std::shared_ptr<CD_ZeltaVoiceProblem_TagInfo> CD_ZeltaVoiceProblem_TagInfoManager::saveWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_ZeltaVoiceProblem_TagInfo> {
        // The id is renamed first, because saveKeyed is told to use x_id as the key.
        return RecordManagerSupport::saveKeyed<CD_ZeltaVoiceProblem_TagInfo>(renameServerId(dic),
                                                                            QStringLiteral("x_id"));
    });
}
