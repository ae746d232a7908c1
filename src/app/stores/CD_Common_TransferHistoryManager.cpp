/*
 * Keeps one row for each distinct transfer target and renews its time on every use, so repeated
 * transfers move a row up the list instead of adding more. Reading sorts by that time.
 */
#include "CD_Common_TransferHistoryManager.h"

#include "CD_Common_TransferHistory.h"
#include "foundation/Clock.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
constexpr qint64 kWalletTypeOrganization = 2;
}

std::shared_ptr<CD_Common_TransferHistory> CD_Common_TransferHistoryManager::saveWithWalletType(
    qint64 walletType, const QString& usedId, const QString& optId, qint64 optType) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_Common_TransferHistory> {
        // All four values make up the identity: the same target with another opt_type is a
        // separate row.
        auto entry = store::findFirst<CD_Common_TransferHistory>(
            Attr(QStringLiteral("wallet_type")) == walletType && Attr(QStringLiteral("used_id")) == usedId &&
            Attr(QStringLiteral("opt_id")) == optId && Attr(QStringLiteral("opt_type")) == optType);
        if (!entry) entry = store::create<CD_Common_TransferHistory>();
        if (!entry) return nullptr;
        entry->setWallet_type(walletType);
        entry->setUsed_id(usedId);
        entry->setOpt_id(optId);
        entry->setOpt_type(optType);
        // Dividing by 1000.0 keeps the milliseconds as a fraction, so 1500 ms becomes 1.5 and uses
        // within one second still sort correctly.
        entry->setModify_time(double(platform::nowMs()) / 1000.0);
        entry->save();
        return entry;
    });
}

QList<std::shared_ptr<CD_Common_TransferHistory>>
CD_Common_TransferHistoryManager::findAllHistoryWithWalletType(qint64 walletType, const QString& usedId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_Common_TransferHistory>> {
        store::Predicate where = Attr(QStringLiteral("wallet_type")) == walletType;
        // For other wallet types usedId is ignored and does not narrow the result.
        if (walletType == kWalletTypeOrganization) where = where && Attr(QStringLiteral("used_id")) == usedId;
        return store::findAll<CD_Common_TransferHistory>(where, {{QStringLiteral("modify_time"), false}});
    });
}
