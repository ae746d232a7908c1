/*
 * Passes the field list to PN_ENTITY_IMPL, including the tag class it links.
 */
#include "CD_ZeltaVoiceProblem_Relation.h"

#include "CD_ZeltaVoiceProblem_TagInfo.h"

PN_ENTITY_IMPL(CD_ZeltaVoiceProblem_Relation, CD_ZeltaVoiceProblem_Relation_FIELDS, "x_id")
