/*
 * Defines the activity entity from its field list, keyed by x_id.
 */
#include "CD_PellionActivity.h"

PN_ENTITY_IMPL(CD_PellionActivity, CD_PellionActivity_FIELDS, "x_id")
