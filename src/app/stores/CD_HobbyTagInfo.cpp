/*
 * Implements the hobby tag record from its field table, naming x_id, the field its manager looks
 * tags up by.
 */
#include "CD_HobbyTagInfo.h"

PN_ENTITY_IMPL(CD_HobbyTagInfo, CD_HobbyTagInfo_FIELDS, "x_id")
