/*
 * Passes the field list to PN_ENTITY_IMPL, with both linked classes included.
 */
#include "CD_WalletTrade_PaymentInfo.h"

#include "CD_WalletTrade.h"
#include "CD_WalletTrade_PaymentInfo_Ali.h"

PN_ENTITY_IMPL(CD_WalletTrade_PaymentInfo, CD_WalletTrade_PaymentInfo_FIELDS)
