/*
 * Both calls run on the store thread and find a mark by annId; the setter also creates a missing
 * one and saves it.
 */
#include "CD_Org_Ann_IsEulogizedManager.h"

#include "CD_Org_Ann_IsEulogized.h"
#include "RecordManagerSupport.h"

namespace store = platform::store;

namespace {
const QString kAnnId = QStringLiteral("annId");
}

std::shared_ptr<CD_Org_Ann_IsEulogized> CD_Org_Ann_IsEulogizedManager::setEulogizedByAnnId(
    const QString& annId, bool status) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Org_Ann_IsEulogized> {
        // Rejected before findOrCreate, so an empty id never gets a mark.
        if (annId.isEmpty()) return nullptr;
        return RecordManagerSupport::saveOnStoreThread<CD_Org_Ann_IsEulogized>(
            [&]() -> std::shared_ptr<CD_Org_Ann_IsEulogized> {
                auto mark = RecordManagerSupport::findOrCreate<CD_Org_Ann_IsEulogized>(kAnnId, annId);
                if (!mark) return nullptr;
                mark->setAnnId(annId);
                // A stored true with status false stays true; a stored false takes either status.
                if (!mark->is_my_eulogized()) mark->setIs_my_eulogized(status);
                mark->save();
                return mark;
            });
    });
}

bool CD_Org_Ann_IsEulogizedManager::getStatusByAnnId(const QString& annId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        if (annId.isEmpty()) return false;
        const auto mark = store::findFirstByAttribute<CD_Org_Ann_IsEulogized>(kAnnId, annId);
        // A missing mark and one stored as false give the same answer.
        return mark && mark->is_my_eulogized();
    });
}
