/*
 * Expands the field list into the entity's implementation, with CD_Organization_Announcement as a
 * complete type.
 */
#include "CD_Org_Ann_OriginalInfo.h"

#include "CD_Organization_Announcement.h"

PN_ENTITY_IMPL(CD_Org_Ann_OriginalInfo, CD_Org_Ann_OriginalInfo_FIELDS)
