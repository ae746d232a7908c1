#pragma once
// Saves score items from server records and makes empty ones for the composer.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Score_Item;

class CD_Score_ItemManager : public CoreDataModelManagerBase {
public:
    // The item of the record's "id" (or a new one), filled and saved; nullptr for an empty
    // record or when no store is open. Any thread.
    static std::shared_ptr<CD_Score_Item> saveWithDictionary(const QVariantMap& dic);
    // An empty, unsaved item; nullptr when no store is open.
    static std::shared_ptr<CD_Score_Item> createScoreItemModel();
};
