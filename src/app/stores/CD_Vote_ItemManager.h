#pragma once
// Saves vote options from server records and makes empty ones for the composer.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Vote_Item;

class CD_Vote_ItemManager : public CoreDataModelManagerBase {
public:
    // The option of the record's "id" (or a new one), filled and saved; nullptr for an empty
    // record or when no store is open. Any thread.
    static std::shared_ptr<CD_Vote_Item> saveWithDictionary(const QVariantMap& dic);
    // An empty, unsaved option; nullptr when no store is open.
    static std::shared_ptr<CD_Vote_Item> createVoteItemModel();
};
