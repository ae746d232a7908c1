/*
 * Declares a stored entity holding coordinates and the labels beside them, from one field list
 * shared with its source file.
 */
#pragma once
// A person's position for the friend and tag maps (a part of CD_User).
#include "store/Entity.h"

class CD_User;

// is_hide is a field of its own: the list does not tie its value to lat or lng.
#define CD_User_MapInfo_FIELDS(F) \
    F(Text, uid, Uid)                       \
    F(Double, lat, Lat)                     \
    F(Double, lng, Lng)                     \
    F(Text, cid, Cid)                       \
    F(Text, cname, Cname)                   \
    F(Bool, is_hide, Is_hide)               \
    F(Int, create_time, Create_time)        \
    F(Int, modify_time, Modify_time)        \
    F(Text, modelName, ModelName)           \
    F(ToOne, user, User, CD_User, mapInfo)

class CD_User_MapInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_MapInfo, CD_User_MapInfo_FIELDS)
};
