/*
 * Expands the trade's field list; the strings name the fields its look-ups use.
 */
#include "CD_WalletTrade.h"

#include "CD_WalletAccount.h"
#include "CD_WalletAccount_Preferentials.h"
#include "CD_WalletTrade_CurAccountInfo.h"
#include "CD_WalletTrade_PaymentInfo.h"

PN_ENTITY_IMPL(CD_WalletTrade, CD_WalletTrade_FIELDS, "x_id", "relation_account_id,modify_time")
