/*
 * Expands the header's field list again, here with CD_User fully defined.
 */
#include "CD_User_ManageAuthority.h"

#include "CD_User.h"

PN_ENTITY_IMPL(CD_User_ManageAuthority, CD_User_ManageAuthority_FIELDS)
