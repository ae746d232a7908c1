/*
 * Declares a stored entity that keeps counts next to their limits, from one field list shared with
 * its source file.
 */
#pragma once
// A person's organisation-management counters (a part of CD_User).
#include "store/Entity.h"

class CD_User;

// Two counts have a max_ partner: org_count with max_org_count, and authorize_normal_manager_count
// with its own. All are separate Int entries, and the list sets no relation between them, so
// comparing count with limit is left to the code that reads them.
#define CD_User_OrgManageInfo_FIELDS(F) \
    F(Text, uid, Uid)                                                               \
    F(Int, org_count, Org_count)                                                    \
    F(Int, max_org_count, Max_org_count)                                            \
    F(Int, authorize_normal_manager_count, Authorize_normal_manager_count)          \
    F(Int, max_authorize_normal_manager_count, Max_authorize_normal_manager_count)  \
    F(Int, authorize_normal_manager_level, Authorize_normal_manager_level)          \
    F(Int, create_time, Create_time)                                                \
    F(Int, modify_time, Modify_time)                                                \
    F(Text, modelName, ModelName)                                                   \
    F(ToOne, user, User, CD_User, orgManageInfo)

class CD_User_OrgManageInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_OrgManageInfo, CD_User_OrgManageInfo_FIELDS)
};
