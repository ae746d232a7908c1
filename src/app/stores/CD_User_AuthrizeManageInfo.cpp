/*
 * Expands the header's field list again, here with CD_User fully defined.
 */
#include "CD_User_AuthrizeManageInfo.h"

#include "CD_User.h"

PN_ENTITY_IMPL(CD_User_AuthrizeManageInfo, CD_User_AuthrizeManageInfo_FIELDS)
