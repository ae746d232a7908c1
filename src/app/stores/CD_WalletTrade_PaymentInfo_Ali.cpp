/*
 * Passes the field list to PN_ENTITY_IMPL, with the owning class included.
 */
#include "CD_WalletTrade_PaymentInfo_Ali.h"

#include "CD_WalletTrade_PaymentInfo.h"

PN_ENTITY_IMPL(CD_WalletTrade_PaymentInfo_Ali, CD_WalletTrade_PaymentInfo_Ali_FIELDS)
