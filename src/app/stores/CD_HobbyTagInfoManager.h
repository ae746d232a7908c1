#pragma once
// Saves hobby tags from server records.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_HobbyTagInfo;

class CD_HobbyTagInfoManager : public CoreDataModelManagerBase {
public:
    // The tag of the record's "_id" (kept as x_id; a new one when missing), filled and
    // saved. nullptr for an empty record or when no store is open.
    static std::shared_ptr<CD_HobbyTagInfo> saveWithDictionary(const QVariantMap& dic);
};
