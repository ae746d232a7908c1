/*
 * Expands the position row's field list, with CD_Organization as a complete type.
 */
#include "CD_Org_MapInfo.h"

#include "CD_Organization.h"

PN_ENTITY_IMPL(CD_Org_MapInfo, CD_Org_MapInfo_FIELDS)
