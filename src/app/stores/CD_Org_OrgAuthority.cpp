/*
 * Expands the rights row's field list, with CD_Organization as a complete type.
 */
#include "CD_Org_OrgAuthority.h"

#include "CD_Organization.h"

PN_ENTITY_IMPL(CD_Org_OrgAuthority, CD_Org_OrgAuthority_FIELDS)
