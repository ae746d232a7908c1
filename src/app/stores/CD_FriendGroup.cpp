/*
 * Defines the stored friend group entity from its header's field list.
 */
#include "CD_FriendGroup.h"

#include "CD_FriendGroupUser.h"

PN_ENTITY_IMPL(CD_FriendGroup, CD_FriendGroup_FIELDS, "gid")
