/*
 * Expands the field list into the member code of CD_User_TagInfo.
 */
#include "CD_User_TagInfo.h"


PN_ENTITY_IMPL(CD_User_TagInfo, CD_User_TagInfo_FIELDS)
