/*
 * Expands the card's field list; `id` is the attribute CD_Org_Ann_OtherEnterManager looks cards up
 * by.
 */
#include "CD_Org_Ann_OtherEnter.h"

PN_ENTITY_IMPL(CD_Org_Ann_OtherEnter, CD_Org_Ann_OtherEnter_FIELDS, "id")
