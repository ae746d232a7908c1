/*
 * Passes the field list to PN_ENTITY_IMPL, with x_id as third argument.
 */
#include "CD_ZeltaVoiceAnswer_TagInfo.h"

PN_ENTITY_IMPL(CD_ZeltaVoiceAnswer_TagInfo, CD_ZeltaVoiceAnswer_TagInfo_FIELDS, "x_id")
