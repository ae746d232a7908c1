/*
 * Declares a stored row that points to one announcement through `announcement`. The publishing
 * organisation and user are kept as plain ids, names and image addresses, not as links to rows of
 * their own.
 */
#pragma once
// The "original_info" part of the server's announcement record: where it was first
// published, and by whom.
#include "store/Entity.h"

class CD_Organization_Announcement;

// Each entry gives the kind, the attribute name and the form used in the setter; a relation adds
// the other entity and the name of the link back, here `originalInfo`.
#define CD_Org_Ann_OriginalInfo_FIELDS(F)                                             \
    F(Text, create_org_id, Create_org_id)                                             \
    F(Text, create_uid, Create_uid)                                                   \
    F(Text, org_name, Org_name)                                                       \
    F(Text, org_avatar_original_img_url, Org_avatar_original_img_url)                 \
    F(Text, org_avatar_breviary_img_url, Org_avatar_breviary_img_url)                 \
    F(Text, user_name, User_name)                                                     \
    F(Text, user_original_avatar, User_original_avatar)                               \
    F(Text, user_breviary_avatar, User_breviary_avatar)                               \
    F(Double, org_notice_board_create_time, Org_notice_board_create_time)             \
    F(ToOne, announcement, Announcement, CD_Organization_Announcement, originalInfo)

class CD_Org_Ann_OriginalInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_OriginalInfo, CD_Org_Ann_OriginalInfo_FIELDS)
};
