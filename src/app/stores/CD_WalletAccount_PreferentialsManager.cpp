/*
 * Finds or creates a price by its three identifying values, then fills and saves it. Both the
 * wallet and the trade managers call it, so the same price reaching them in either kind of record
 * ends up as one row.
 */
#include "CD_WalletAccount_PreferentialsManager.h"

#include "CD_WalletAccount_Preferentials.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

std::shared_ptr<CD_WalletAccount_Preferentials>
CD_WalletAccount_PreferentialsManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletAccount_Preferentials> {
        // The trade manager passes an empty map when a record has no current price; stopping here
        // avoids a blank row.
        if (dic.isEmpty()) return nullptr;
        auto price = store::findFirst<CD_WalletAccount_Preferentials>(
            Attr(QStringLiteral("account_id")) == dic.value(QStringLiteral("account_id")) &&
            Attr(QStringLiteral("app_type")) == dic.value(QStringLiteral("app_type")) &&
            Attr(QStringLiteral("unit_price")) == dic.value(QStringLiteral("unit_price")));
        if (!price) price = store::create<CD_WalletAccount_Preferentials>();
        if (!price) return nullptr;
        price->setCoreDataValueWithDictionary(dic);
        price->save();
        return price;
    });
}
