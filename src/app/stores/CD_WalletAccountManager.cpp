#include "CD_WalletAccountManager.h"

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
        const qint64 accountType = platform::TextValue::isText(type)
                                       ? platform::TextValue::integerValue(type.toString())
                                       : type.toLongLong();
        auto account = getWalletAccountByOptId(textOf(d.value(QStringLiteral("relation_id"))), accountType);
        if (!account) account = store::create<CD_WalletAccount>();
        if (!account) return nullptr;
        account->setCoreDataValueWithDictionary(d);
        for (const QVariant& entry : d.value(QStringLiteral("preferentials")).toList()) {
            if (auto price = CD_WalletAccount_PreferentialsManager::saveWithDictionary(entry.toMap()))
                account->addAccountPreferentialsObject(price);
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
        return store::findFirst<CD_WalletAccount>(Attr(QStringLiteral("relation_id")) == optId &&
                                                  Attr(QStringLiteral("account_type")) == accountType);
    });
}
