/*
 * Defines the announcement entity from its field list, with org_notice_board_id as its key.
 */
#include "CD_Organization_Announcement.h"

#include "CD_Org_Ann_DirectlyStatus.h"
#include "CD_Org_Ann_OriginalInfo.h"
#include "CD_Org_Ann_RelayInfo.h"
#include "CD_Organization.h"

PN_ENTITY_IMPL(CD_Organization_Announcement, CD_Organization_Announcement_FIELDS, "org_notice_board_id")
