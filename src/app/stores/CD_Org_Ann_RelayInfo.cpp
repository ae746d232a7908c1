/*
 * Expands the relay row's field list where the announcement class is fully known.
 */
#include "CD_Org_Ann_RelayInfo.h"

#include "CD_Organization_Announcement.h"

PN_ENTITY_IMPL(CD_Org_Ann_RelayInfo, CD_Org_Ann_RelayInfo_FIELDS)
