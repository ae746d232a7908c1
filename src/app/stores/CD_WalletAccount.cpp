/*
 * Expands the wallet's field list; the strings name its look-up fields.
 */
#include "CD_WalletAccount.h"

#include "CD_WalletAccount_Preferentials.h"
#include "CD_WalletTrade.h"

PN_ENTITY_IMPL(CD_WalletAccount, CD_WalletAccount_FIELDS, "relation_id,account_type", "x_id")
