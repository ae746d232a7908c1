/*
 * Stores wallet trades with their nested account, payment and preferential records, and reads them
 * back newest first by account. A save renames the server id, finds or creates the trade by x_id,
 * spreads the parts of the dictionary over the nested records and saves the trade once at the end.
 * Queries filter on relation_account_id and are limited either by a count or by a time range.
 */
#include "CD_WalletTradeManager.h"

#include "CD_WalletAccount_Preferentials.h"
#include "CD_WalletAccount_PreferentialsManager.h"
#include "CD_WalletTrade.h"
#include "CD_WalletTrade_CurAccountInfo.h"
#include "CD_WalletTrade_PaymentInfo.h"
#include "CD_WalletTrade_PaymentInfo_Ali.h"
#include "foundation/TextValue.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
constexpr qint64 kOrderTypeTransfer = 7;
}

std::shared_ptr<CD_WalletTrade> CD_WalletTradeManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletTrade> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        // The renaming must come first, because the look-up below reads x_id from the renamed
        // dictionary.
        const QVariantMap d = renameServerId(dic);
        auto trade = getWalletTradeById(textOf(d.value(QStringLiteral("x_id"))));
        if (!trade) {
            trade = store::create<CD_WalletTrade>();
            if (!trade) return nullptr;
            // The nested records are made once, with the trade. A trade that was found keeps its
            // own, and they are refreshed below, so repeated saves do not pile up new ones.
            trade->setCurAccountInfo(store::create<CD_WalletTrade_CurAccountInfo>());
            auto payment = store::create<CD_WalletTrade_PaymentInfo>();
            payment->setAliPaymentInfo(store::create<CD_WalletTrade_PaymentInfo_Ali>());
            trade->setPaymentInfo(payment);
        }
        // Must run before order_type() is read further down, or a new trade would be tested
        // without its type.
        trade->setCoreDataValueWithDictionary(d);
        if (auto state = trade->curAccountInfo())
            state->setCoreDataValueWithDictionary(d.value(QStringLiteral("order_current_account_info")).toMap());
        if (auto payment = trade->paymentInfo()) {
            if (auto ali = payment->aliPaymentInfo()) {
                const QVariantMap info = d.value(QStringLiteral("payment_info")).toMap();
                ali->setCoreDataValueWithDictionary(info.value(QStringLiteral("ali_payment_info")).toMap());
            }
        }
        // When no preferential comes back, the trade keeps the one it was linked to before.
        if (auto price = CD_WalletAccount_PreferentialsManager::saveWithDictionary(
                d.value(QStringLiteral("current_preferential")).toMap()))
            trade->setCurPreferential(price);
        const QVariant detail = d.value(QStringLiteral("order_detail"));
        // The detail is read only when it really is a map and the order is a transfer; otherwise
        // transfer_type is left as it was.
        if (detail.typeId() == QMetaType::QVariantMap && trade->order_type() == kOrderTypeTransfer) {
            const QVariant type = detail.toMap().value(QStringLiteral("transfer_type"));
            // The value may arrive as text or as a number. Text goes through TextValue; anything
            // else is converted by QVariant, which gives 0 when the key is absent.
            trade->setTransfer_type(platform::TextValue::isText(type)
                                        ? platform::TextValue::integerValue(type.toString())
                                        : type.toLongLong());
        }
        trade->save();
        return trade;
    });
}

std::shared_ptr<CD_WalletTrade> CD_WalletTradeManager::getWalletTradeById(const QString& tradeId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletTrade> {
        return store::findFirst<CD_WalletTrade>(Attr(QStringLiteral("x_id")) == tradeId);
    });
}

QList<std::shared_ptr<CD_WalletTrade>> CD_WalletTradeManager::getWalletTradesByCount(
    qint64 count, const QString& accountId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_WalletTrade>> {
        // A count of zero or less gives an empty list without a query.
        if (count <= 0) return {};
        // The count is capped before it is narrowed to int: 3000000000 becomes 2147483647, where a
        // plain cast would turn it into -1294967296.
        return store::findAll<CD_WalletTrade>(Attr(QStringLiteral("relation_account_id")) == accountId,
                                              {{QStringLiteral("modify_time"), false}},
                                              int(std::min<qint64>(count, std::numeric_limits<int>::max())));
    });
}

QList<std::shared_ptr<CD_WalletTrade>> CD_WalletTradeManager::getWalletTradesByBeginTime(
    double begin, double end, const QString& accountId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_WalletTrade>> {
        // Both ends are included, so a trade at exactly begin or end is returned; a begin later
        // than end matches nothing.
        return store::findAll<CD_WalletTrade>(Attr(QStringLiteral("modify_time")) >= begin &&
                                                  Attr(QStringLiteral("modify_time")) <= end &&
                                                  Attr(QStringLiteral("relation_account_id")) == accountId,
                                              {{QStringLiteral("modify_time"), false}});
    });
}
