/*
 * Implements the entity from its field list, with the linked announcement type complete.
 */
#include "CD_Org_Ann_DirectlyStatus.h"

#include "CD_Organization_Announcement.h"

PN_ENTITY_IMPL(CD_Org_Ann_DirectlyStatus, CD_Org_Ann_DirectlyStatus_FIELDS)
