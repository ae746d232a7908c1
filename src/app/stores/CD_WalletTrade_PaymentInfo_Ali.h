#pragma once
// The payment service's part of a trade (the record's "payment_info" -> "ali_payment_info"):
// the server-signed order text handed to the payment SDK and the result the client reported.
#include "store/Entity.h"

class CD_WalletTrade_PaymentInfo;

#define CD_WalletTrade_PaymentInfo_Ali_FIELDS(F) \
    F(Text, alipay_sign, Alipay_sign)                                               \
    F(Text, client_charge_result, Client_charge_result)                             \
    F(ToOne, paymentInfo, PaymentInfo, CD_WalletTrade_PaymentInfo, aliPaymentInfo)

class CD_WalletTrade_PaymentInfo_Ali : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletTrade_PaymentInfo_Ali, CD_WalletTrade_PaymentInfo_Ali_FIELDS)
};
