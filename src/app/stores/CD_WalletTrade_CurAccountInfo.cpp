/*
 * Passes the field list to PN_ENTITY_IMPL; its ToOne row needs CD_WalletTrade.
 */
#include "CD_WalletTrade_CurAccountInfo.h"

#include "CD_WalletTrade.h"

PN_ENTITY_IMPL(CD_WalletTrade_CurAccountInfo, CD_WalletTrade_CurAccountInfo_FIELDS)
