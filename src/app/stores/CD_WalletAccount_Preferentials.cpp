/*
 * Expands the price's field list; the string names its identifying fields.
 */
#include "CD_WalletAccount_Preferentials.h"

#include "CD_WalletAccount.h"

PN_ENTITY_IMPL(CD_WalletAccount_Preferentials, CD_WalletAccount_Preferentials_FIELDS, "account_id,app_type,unit_price")
