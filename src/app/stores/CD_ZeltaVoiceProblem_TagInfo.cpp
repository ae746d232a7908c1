/*
 * Passes the field list to PN_ENTITY_IMPL, including the entry class it links.
 */
#include "CD_ZeltaVoiceProblem_TagInfo.h"

#include "CD_ZeltaVoiceProblem_Relation.h"

PN_ENTITY_IMPL(CD_ZeltaVoiceProblem_TagInfo, CD_ZeltaVoiceProblem_TagInfo_FIELDS, "x_id")
