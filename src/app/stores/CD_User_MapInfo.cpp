/*
 * Expands the header's field list again, here with CD_User fully defined.
 */
#include "CD_User_MapInfo.h"

#include "CD_User.h"

PN_ENTITY_IMPL(CD_User_MapInfo, CD_User_MapInfo_FIELDS)
