/*
 * Passes the field list to PN_ENTITY_IMPL, with x_id as third argument.
 */
#include "CD_ZeltaVoiceAnswer_Relation.h"

PN_ENTITY_IMPL(CD_ZeltaVoiceAnswer_Relation, CD_ZeltaVoiceAnswer_Relation_FIELDS, "x_id")
