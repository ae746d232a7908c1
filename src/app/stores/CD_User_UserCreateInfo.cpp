/*
 * Expands the field list into the member code of CD_User_UserCreateInfo.
 */
#include "CD_User_UserCreateInfo.h"

#include "CD_User.h"

PN_ENTITY_IMPL(CD_User_UserCreateInfo, CD_User_UserCreateInfo_FIELDS)
