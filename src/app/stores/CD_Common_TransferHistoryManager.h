#pragma once
// Remembers the targets of wallet transfers, most recent first.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Common_TransferHistory;

class CD_Common_TransferHistoryManager : public CoreDataModelManagerBase {
public:
    // Finds or creates the entry of these four values, marks it used now and saves.
    static std::shared_ptr<CD_Common_TransferHistory> saveWithWalletType(qint64 walletType,
                                                                         const QString& usedId,
                                                                         const QString& optId,
                                                                         qint64 optType);
    // Wallet type 2 (an organisation's): the entries of that organisation; any other type:
    // every entry of the type. Newest first.
    static QList<std::shared_ptr<CD_Common_TransferHistory>> findAllHistoryWithWalletType(
        qint64 walletType, const QString& usedId);
};
