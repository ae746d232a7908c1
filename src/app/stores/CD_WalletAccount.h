/*
 * Declares the stored wallet and its two collections. CD_WalletAccountManager fills the plain
 * fields from a server record and keeps the price collection in step with it, while
 * CD_WalletTradeManager adds trades when it is given an account.
 */
#pragma once
// A wallet: a person's (account type 1), an organisation's (2) or a qun's (3), with its
// preferential prices and the trades stored under it.
#include "store/Entity.h"

class CD_WalletAccount_Preferentials;
class CD_WalletTrade;

// In a ToMany row the fourth entry is the linked class and the fifth the field there that points
// back. Both collections name walletAccount, and the ToOne rows of the two classes name these
// collections in turn, so a rename must be made on both sides.
#define CD_WalletAccount_FIELDS(F) \
    F(Text, x_id, X_id)                                                                                   \
    F(Text, relation_id, Relation_id)                                                                     \
    F(Int, account_type, Account_type)                                                                    \
    F(Double, account_balance, Account_balance)                                                           \
    F(Double, all_charge_money, All_charge_money)                                                         \
    F(Double, apply_invoice_money, Apply_invoice_money)                                                   \
    F(List, preferential_ids, Preferential_ids)                                                           \
    F(Int, is_delete, Is_delete)                                                                          \
    F(Text, modelName, ModelName)                                                                         \
    F(Int, create_time, Create_time)                                                                      \
    F(Int, modify_time, Modify_time)                                                                      \
    F(ToMany, accountPreferentials, AccountPreferentials, CD_WalletAccount_Preferentials, walletAccount)  \
    F(ToMany, walletTrade, WalletTrade, CD_WalletTrade, walletAccount)

class CD_WalletAccount : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletAccount, CD_WalletAccount_FIELDS)
};

#include <QtCore/QMetaType>
#include <memory>
// Lets a shared pointer to an account be carried in a QVariant.
Q_DECLARE_METATYPE(std::shared_ptr<CD_WalletAccount>)
