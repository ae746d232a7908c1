/*
 * Declares the stored trade and its links to the wallet, the price and two part records.
 * CD_WalletTradeManager fills it: plain fields come straight from the server record, and the parts
 * are created when a record first brings data for them. Code that reads a trade must therefore
 * expect curAccountInfo and paymentInfo to be null.
 */
#pragma once
// One trade (order) of a wallet, with the account state after it, its payment data and the
// preferential price in force. Order type 1 is a charge, 7 a transfer.
#include "store/Entity.h"

class CD_WalletAccount;
class CD_WalletAccount_Preferentials;
class CD_WalletTrade_CurAccountInfo;
class CD_WalletTrade_PaymentInfo;

// x_id is the key by which a repeated record finds its trade. Lists are selected by
// relation_account_id and sorted by modify_time, newest first. For a transfer, transfer_type is
// taken from the record's nested order detail. The last entry of the curPreferential row is left
// empty on purpose: the price has no field pointing back to trades, yet the comma must stay so
// that the row has as many entries as the other links.
#define CD_WalletTrade_FIELDS(F) \
    F(Text, x_id, X_id)                                                             \
    F(Int, order_type, Order_type)                                                  \
    F(Text, order_name, Order_name)                                                 \
    F(Text, order_description, Order_description)                                   \
    F(Int, order_status, Order_status)                                              \
    F(Text, order_status_description, Order_status_description)                     \
    F(Double, money, Money)                                                         \
    F(Text, my_uid, My_uid)                                                         \
    F(Text, my_account_id, My_account_id)                                           \
    F(Text, opt_account_id, Opt_account_id)                                         \
    F(Text, relation_account_id, Relation_account_id)                               \
    F(Text, payment_mode, Payment_mode)                                             \
    F(Text, payment_platform_order_id, Payment_platform_order_id)                   \
    F(Int, app_type, App_type)                                                      \
    F(Text, current_preferential_des, Current_preferential_des)                     \
    F(Int, transfer_type, Transfer_type)                                            \
    F(Text, remarks, Remarks)                                                       \
    F(Int, is_delete, Is_delete)                                                    \
    F(Text, modelName, ModelName)                                                   \
    F(Int, create_time, Create_time)                                                \
    F(Int, modify_time, Modify_time)                                                \
    F(ToOne, curAccountInfo, CurAccountInfo, CD_WalletTrade_CurAccountInfo, trade)  \
    F(ToOne, paymentInfo, PaymentInfo, CD_WalletTrade_PaymentInfo, trade)           \
    F(ToOne, curPreferential, CurPreferential, CD_WalletAccount_Preferentials, )    \
    F(ToOne, walletAccount, WalletAccount, CD_WalletAccount, walletTrade)

class CD_WalletTrade : public platform::store::ManagedObject {
    PN_ENTITY(CD_WalletTrade, CD_WalletTrade_FIELDS)
};

#include <QtCore/QMetaType>
#include <memory>
// Lets a shared pointer to a trade be carried in a QVariant.
Q_DECLARE_METATYPE(std::shared_ptr<CD_WalletTrade>)
