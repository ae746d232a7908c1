/*
 * Declares two flags and a link to the announcement they belong to, all from one field list that
 * the source file expands again.
 */
#pragma once
// The "directly_status" part of the server's announcement record.
#include "store/Entity.h"

class CD_Organization_Announcement;

// Only the link takes further arguments: the target type, then directlyStatus.
#define CD_Org_Ann_DirectlyStatus_FIELDS(F)                                          \
    F(Bool, is_directly_status, Is_directly_status)                                  \
    F(Bool, is_contain_this_org, Is_contain_this_org)                                \
    F(ToOne, announcement, Announcement, CD_Organization_Announcement, directlyStatus)

class CD_Org_Ann_DirectlyStatus : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_DirectlyStatus, CD_Org_Ann_DirectlyStatus_FIELDS)
};
