#pragma once
// Stores wallet trades with their account state, payment data and preferential price, and
// lists an account's trade history.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_WalletAccount;
class CD_WalletTrade;

class CD_WalletTradeManager : public CoreDataModelManagerBase {
public:
    // Creates or updates the trade of the record's "_id", fills it and the parts the record
    // carries (made when first carried; a missing part reads as an empty one), saves; nullptr
    // when no store is open.
    static std::shared_ptr<CD_WalletTrade> saveWithDictionary(const QVariantMap& dic);
    // The same for every record of a reply, in one pass: the stored trades are found in one
    // read and each is put under the account (when given) before it is written; the trades in
    // the records' order. Saved once at the end: inside a save group (as callers hold a reply),
    // into its transaction.
    static QList<std::shared_ptr<CD_WalletTrade>> saveWithDictionaries(
        const QVariantList& dics, const std::shared_ptr<CD_WalletAccount>& account);
    static std::shared_ptr<CD_WalletTrade> getWalletTradeById(const QString& tradeId);
    // The account's trades, newest modify_time first, at most `count`.
    static QList<std::shared_ptr<CD_WalletTrade>> getWalletTradesByCount(qint64 count,
                                                                         const QString& accountId);
    // The account's trades with begin <= modify_time <= end, newest first.
    static QList<std::shared_ptr<CD_WalletTrade>> getWalletTradesByBeginTime(
        double begin, double end, const QString& accountId);
};
