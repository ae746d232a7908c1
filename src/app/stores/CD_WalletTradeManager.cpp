#include "CD_WalletTradeManager.h"

#include "CD_WalletAccount.h"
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

// Fills the trade and its parts from a record whose "_id" is already "x_id". A part is made
// when a record first carries it: most trades come without an account state or payment data,
// and every reader takes a missing part as an empty one (no balance, no order string), while
// three empty rows a trade cost more than the trade's own.
void wtmFill(CD_WalletTrade& trade, const QVariantMap& d) {
    trade.setCoreDataValueWithDictionary(d);
    const QVariantMap after = d.value(QStringLiteral("order_current_account_info")).toMap();
    auto state = trade.curAccountInfo();
    if (!state && !after.isEmpty()) {
        state = store::create<CD_WalletTrade_CurAccountInfo>();
        trade.setCurAccountInfo(state);
    }
    if (state) state->setCoreDataValueWithDictionary(after);
    const QVariantMap aliInfo =
        d.value(QStringLiteral("payment_info")).toMap().value(QStringLiteral("ali_payment_info")).toMap();
    auto payment = trade.paymentInfo();
    if (!payment && !aliInfo.isEmpty()) {
        payment = store::create<CD_WalletTrade_PaymentInfo>();
        trade.setPaymentInfo(payment);
    }
    if (payment) {
        auto ali = payment->aliPaymentInfo();
        if (!ali && !aliInfo.isEmpty()) {
            ali = store::create<CD_WalletTrade_PaymentInfo_Ali>();
            payment->setAliPaymentInfo(ali);
        }
        if (ali) ali->setCoreDataValueWithDictionary(aliInfo);
    }
    if (auto price = CD_WalletAccount_PreferentialsManager::saveWithDictionary(
            d.value(QStringLiteral("current_preferential")).toMap()))
        trade.setCurPreferential(price);
    const QVariant detail = d.value(QStringLiteral("order_detail"));
    if (detail.typeId() == QMetaType::QVariantMap && trade.order_type() == kOrderTypeTransfer) {
        const QVariant type = detail.toMap().value(QStringLiteral("transfer_type"));
        trade.setTransfer_type(platform::TextValue::isText(type) ? platform::TextValue::integerValue(type.toString())
                                                                 : type.toLongLong());
    }
}

}  // namespace

std::shared_ptr<CD_WalletTrade> CD_WalletTradeManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_WalletTrade> {
        if (!store::ObjectStore::defaultContext()) return nullptr;
        const QVariantMap d = renameServerId(dic);
        auto trade = getWalletTradeById(textOf(d.value(QStringLiteral("x_id"))));
        if (!trade) trade = store::create<CD_WalletTrade>();
        if (!trade) return nullptr;
        wtmFill(*trade, d);
        trade->save();
        return trade;
    });
}

QList<std::shared_ptr<CD_WalletTrade>> CD_WalletTradeManager::saveWithDictionaries(
    const QVariantList& dics, const std::shared_ptr<CD_WalletAccount>& account) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_WalletTrade>> {
        if (!store::ObjectStore::defaultContext()) return {};
        QList<QVariantMap> records;
        records.reserve(dics.size());
        QStringList ids;
        ids.reserve(dics.size());
        for (const QVariant& v : dics) {
            records << renameServerId(v.toMap());
            ids << textOf(records.last().value(QStringLiteral("x_id")));
        }
        // The stored trades of the reply's ids in one read (in slices, within SQLite's
        // parameters), rather than a read, and the write it waits for, per record; the first
        // stored of an id wins, as the single look-up's does.
        QHash<QString, std::shared_ptr<CD_WalletTrade>> byId;
        constexpr qsizetype kSlice = 500;
        for (qsizetype from = 0; from < ids.size(); from += kSlice) {
            for (const auto& trade : store::findAll<CD_WalletTrade>(Attr(QStringLiteral("x_id")).in(ids.mid(from, kSlice))))
                if (const auto it = byId.constFind(trade->x_id()); it == byId.cend() || trade->objectId() < (*it)->objectId())
                    byId.insert(trade->x_id(), trade);
        }
        QList<std::shared_ptr<CD_WalletTrade>> out;
        out.reserve(records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QVariantMap& d = records[i];
            auto trade = byId.value(ids[i]);
            if (!trade) trade = store::create<CD_WalletTrade>();
            if (!trade) continue;
            wtmFill(*trade, d);
            // A later record of the same id updates this trade, as it would once it is stored;
            // a record without an id never matches another.
            if (const QVariant id = d.value(QStringLiteral("x_id")); id.isValid() && !id.isNull())
                byId.insert(trade->x_id(), trade);
            // Linked before its first write: one insert, no update after it.
            if (account) account->addWalletTradeObject(trade);
            out << trade;
        }
        store::saveAndWait();
        return out;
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
        if (count <= 0) return {};
        return store::findAll<CD_WalletTrade>(Attr(QStringLiteral("relation_account_id")) == accountId,
                                              {{QStringLiteral("modify_time"), false}},
                                              int(std::min<qint64>(count, std::numeric_limits<int>::max())));
    });
}

QList<std::shared_ptr<CD_WalletTrade>> CD_WalletTradeManager::getWalletTradesByBeginTime(
    double begin, double end, const QString& accountId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_WalletTrade>> {
        return store::findAll<CD_WalletTrade>(Attr(QStringLiteral("modify_time")) >= begin &&
                                                  Attr(QStringLiteral("modify_time")) <= end &&
                                                  Attr(QStringLiteral("relation_account_id")) == accountId,
                                              {{QStringLiteral("modify_time"), false}});
    });
}
