#pragma once
// A recently used forwarding target: historyType 1 person, 2 organisation, 3 qun. For a
// person, belong_id and user_type say which row he was picked from, and row_key is that row's
// key in the store (0 when unknown), so that it is found again without a search.
#include "store/Entity.h"

#define CD_Common_TranspondHostory_FIELDS(F) \
    F(Text, opt_id, Opt_id)              \
    F(Int, historyType, HistoryType)     \
    F(Text, belong_id, Belong_id)        \
    F(Int, user_type, User_type)         \
    F(Text, content, Content)            \
    F(Double, modify_time, Modify_time)  \
    F(Int, row_key, Row_key)

class CD_Common_TranspondHostory : public platform::store::ManagedObject {
    PN_ENTITY(CD_Common_TranspondHostory, CD_Common_TranspondHostory_FIELDS)
};
