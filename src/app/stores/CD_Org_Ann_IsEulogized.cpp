/*
 * Implements the mark entity, passing annId, its manager's look-up attribute.
 */
#include "CD_Org_Ann_IsEulogized.h"

PN_ENTITY_IMPL(CD_Org_Ann_IsEulogized, CD_Org_Ann_IsEulogized_FIELDS, "annId")
