/*
 * Lists the fields once as a macro, which PN_ENTITY here and PN_ENTITY_IMPL in the source file
 * both expand, so that a field is added or renamed in one place.
 */
#pragma once
// The state of the account after a trade (the record's "order_current_account_info").
#include "store/Entity.h"

class CD_WalletTrade;

// The last argument of the ToOne row names the field of CD_WalletTrade that points back here.
#define CD_WalletTrade_CurAccountInfo_FIELDS(F) \
    F(Text, x_id, X_id)                                     \
    F(Text, relation_id, Relation_id)                       \
    F(Int, account_type, Account_type)                      \
    F(Double, account_balance, Account_balance)             \
    F(List, preferential_ids, Preferential_ids)             \
    F(Int, is_delete, Is_delete)                            \
    F(Text, modelName, ModelName)                           \
    F(Int, create_time, Create_time)                        \
    F(Int, modify_time, Modify_time)                        \
    F(ToOne, trade, Trade, CD_WalletTrade, curAccountInfo)

class CD_WalletTrade_CurAccountInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletTrade_CurAccountInfo, CD_WalletTrade_CurAccountInfo_FIELDS)
};
