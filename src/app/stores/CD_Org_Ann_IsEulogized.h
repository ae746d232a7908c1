#pragma once
// Whether the current user has praised an announcement (keyed by its org_notice_board_id).
// A one-way mark: once praised, it stays praised.
#include "store/Entity.h"

#define CD_Org_Ann_IsEulogized_FIELDS(F)         \
    F(Text, annId, AnnId)                        \
    F(Bool, is_my_eulogized, Is_my_eulogized)

class CD_Org_Ann_IsEulogized : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_IsEulogized, CD_Org_Ann_IsEulogized_FIELDS)
};
