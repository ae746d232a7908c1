/*
 * Declares a stored entity from one field list, which its source file expands again, so both see
 * the same fields.
 */
#pragma once
// Who authorised a person as a manager (a part of CD_User).
#include "store/Entity.h"

class CD_User;

// The last argument, authrizeManagInfo, is spelt differently from the class name; keep it exact.
#define CD_User_AuthrizeManageInfo_FIELDS(F) \
    F(Text, authorize_uid, Authorize_uid)             \
    F(Text, uid, Uid)                                 \
    F(Int, create_time, Create_time)                  \
    F(Int, modify_time, Modify_time)                  \
    F(Text, modelName, ModelName)                     \
    F(ToOne, user, User, CD_User, authrizeManagInfo)

class CD_User_AuthrizeManageInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_AuthrizeManageInfo, CD_User_AuthrizeManageInfo_FIELDS)
};
