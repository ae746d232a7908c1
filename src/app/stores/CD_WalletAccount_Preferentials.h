/*
 * Declares one stored price tier. A wallet owns a list of them, and a trade may point to the one
 * it was charged under.
 */
#pragma once
// A preferential price of a wallet for one kind of charged service.
#include "store/Entity.h"

class CD_WalletAccount;

// account_id, app_type and unit_price together identify a price when it is saved. A record with a
// new unit_price therefore makes another row, while a changed duration or expiration_time updates
// the existing one.
#define CD_WalletAccount_Preferentials_FIELDS(F) \
    F(Text, account_id, Account_id)                                                 \
    F(Int, app_type, App_type)                                                      \
    F(Double, unit_price, Unit_price)                                               \
    F(Int, duration, Duration)                                                      \
    F(Int, expiration_time, Expiration_time)                                        \
    F(Text, preferential_cause, Preferential_cause)                                 \
    F(Text, preferential_description, Preferential_description)                     \
    F(Int, is_delete, Is_delete)                                                    \
    F(Text, modelName, ModelName)                                                   \
    F(Int, create_time, Create_time)                                                \
    F(Int, modify_time, Modify_time)                                                \
    F(ToOne, walletAccount, WalletAccount, CD_WalletAccount, accountPreferentials)

class CD_WalletAccount_Preferentials : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletAccount_Preferentials, CD_WalletAccount_Preferentials_FIELDS)
};
