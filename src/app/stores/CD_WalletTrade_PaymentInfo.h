#pragma once
// The payment data of a trade; holds the payment service's part.
#include "store/Entity.h"

class CD_WalletTrade;
class CD_WalletTrade_PaymentInfo_Ali;

#define CD_WalletTrade_PaymentInfo_FIELDS(F) \
    F(ToOne, aliPaymentInfo, AliPaymentInfo, CD_WalletTrade_PaymentInfo_Ali, paymentInfo)  \
    F(ToOne, trade, Trade, CD_WalletTrade, paymentInfo)

class CD_WalletTrade_PaymentInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletTrade_PaymentInfo, CD_WalletTrade_PaymentInfo_FIELDS)
};
