#pragma once
// Stores wallet accounts with their preferential prices and finds them by id or by owner.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_WalletAccount;

class CD_WalletAccountManager : public CoreDataModelManagerBase {
public:
    // Creates or updates the account of the record's "relation_id" and "account_type" ("_id"
    // kept as x_id), stores each of its "preferentials" under it, saves; nullptr when no
    // store is open.
    static std::shared_ptr<CD_WalletAccount> saveWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_WalletAccount> getWalletAccountById(const QString& accountId);
    // The account of an owner (uid, organisation id or qid) and type (1 personal,
    // 2 organisation, 3 qun), or nullptr.
    static std::shared_ptr<CD_WalletAccount> getWalletAccountByOptId(const QString& optId,
                                                                     qint64 accountType);
};
