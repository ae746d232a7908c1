#pragma once
// A recently used transfer target of a wallet (1 personal, 2 organisation); modify_time is
// the last use in seconds since 1970.
#include "store/Entity.h"

#define CD_Common_TransferHistory_FIELDS(F) \
    F(Int, wallet_type, Wallet_type)     \
    F(Text, used_id, Used_id)            \
    F(Text, opt_id, Opt_id)              \
    F(Int, opt_type, Opt_type)           \
    F(Double, modify_time, Modify_time)

class CD_Common_TransferHistory : public platform::store::ManagedObject {
    PN_ENTITY(CD_Common_TransferHistory, CD_Common_TransferHistory_FIELDS)
};
