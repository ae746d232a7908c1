/*
 * Merges server records into stored wallets and looks wallets up. A save finds the wallet by owner
 * and type, fills it, stores and links the listed prices, then drops those no longer listed. The
 * wallet itself is saved last, once its links are settled.
 */
#include "CD_WalletAccountManager.h"

#include <algorithm>

#include "CD_WalletAccount.h"
#include "CD_WalletAccount_Preferentials.h"
#include "CD_WalletAccount_PreferentialsManager.h"
#include "foundation/TextValue.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

std::shared_ptr<CD_WalletAccount> CD_WalletAccountManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletAccount> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        const QVariantMap d = renameServerId(dic);
        const QVariant type = d.value(QStringLiteral("account_type"));
        // The type may arrive as text or as a number; both become an integer, so "2" and 2 find
        // the same wallet.
        const qint64 accountType = platform::TextValue::isText(type)
                                       ? platform::TextValue::integerValue(type.toString())
                                       : type.toLongLong();
        // Matched by owner and type, not by x_id, so a record with a different server id still
        // updates the owner's wallet.
        auto account = getWalletAccountByOptId(textOf(d.value(QStringLiteral("relation_id"))), accountType);
        if (!account) account = store::create<CD_WalletAccount>();
        if (!account) return nullptr;
        account->setCoreDataValueWithDictionary(d);
        // A record that lists the preferentials lists all of them: an offer it no longer names
        // (replaced by another tier, or expired) leaves the account.
        const bool listsOffers = d.contains(QStringLiteral("preferentials"));
        QList<std::shared_ptr<CD_WalletAccount_Preferentials>> listed;
        for (const QVariant& entry : d.value(QStringLiteral("preferentials")).toList()) {
            // An empty entry gives no price and is passed over.
            if (auto price = CD_WalletAccount_PreferentialsManager::saveWithDictionary(entry.toMap())) {
                account->addAccountPreferentialsObject(price);
                listed << price;
            }
        }
        // A record without the key leaves the stored prices alone, while one with an empty list
        // removes them all. If the wallet holds A and B and the record lists B and C, then C is
        // added and A is deleted.
        if (listsOffers) {
            for (const auto& old : account->accountPreferentials()) {
                const bool kept = std::any_of(listed.cbegin(), listed.cend(), [&old](const auto& price) {
                    // The same row may be held by two objects, so ids are compared as well as
                    // pointers. An id of 0 is excluded, because it would make unrelated objects
                    // look equal.
                    return price == old || (price->objectId() != 0 && price->objectId() == old->objectId());
                });
                if (kept) continue;
                // Unlinked before it is deleted, so that the wallet does not keep a link to a
                // deleted price.
                account->removeAccountPreferentialsObject(old);
                old->deleteObject();
            }
        }
        account->save();
        return account;
    });
}

std::shared_ptr<CD_WalletAccount> CD_WalletAccountManager::getWalletAccountById(const QString& accountId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletAccount> {
        return store::findFirst<CD_WalletAccount>(Attr(QStringLiteral("x_id")) == accountId);
    });
}

std::shared_ptr<CD_WalletAccount> CD_WalletAccountManager::getWalletAccountByOptId(const QString& optId,
                                                                                   qint64 accountType) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletAccount> {
        // The owner id alone does not select a wallet; the type must match too.
        return store::findFirst<CD_WalletAccount>(Attr(QStringLiteral("relation_id")) == optId &&
                                                  Attr(QStringLiteral("account_type")) == accountType);
    });
}
