/*
 * Implements the comment entity from its field list, with the four linked record types complete
 * here.
 */
#include "CD_Org_Ann_Comment.h"

#include "CD_Message.h"
#include "CD_Organization.h"
#include "CD_OrganizationUser.h"
#include "CD_User.h"

PN_ENTITY_IMPL(CD_Org_Ann_Comment, CD_Org_Ann_Comment_FIELDS, "msg_id")
