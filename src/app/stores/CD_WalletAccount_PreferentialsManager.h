#pragma once
// Stores the preferential prices of wallet accounts.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_WalletAccount_Preferentials;

class CD_WalletAccount_PreferentialsManager : public CoreDataModelManagerBase {
public:
    // nullptr for an empty dictionary; else the price of the same "account_id", "app_type"
    // and "unit_price", or a new one, filled and saved.
    static std::shared_ptr<CD_WalletAccount_Preferentials> saveWithDictionary(const QVariantMap& dic);
};
