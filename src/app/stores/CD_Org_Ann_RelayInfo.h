/*
 * Declares the row with an announcement's relay details, which the announcement links to as
 * `relayInfo`. It resembles CD_Org_Ann_OriginalInfo, but the two are separate entities with
 * separate lists: an attribute added to one does not appear in the other.
 */
#pragma once
// The "relay_info" part of the server's announcement record: who relayed it, from where.
#include "store/Entity.h"

class CD_Organization_Announcement;

// The relay time is a Double, like the publishing time in CD_Org_Ann_OriginalInfo, whereas
// CD_Organization keeps its times as Int.
#define CD_Org_Ann_RelayInfo_FIELDS(F)                                                \
    F(Text, relay_org_id, Relay_org_id)                                               \
    F(Text, relay_uid, Relay_uid)                                                     \
    F(Text, org_name, Org_name)                                                       \
    F(Text, org_avatar_original_img_url, Org_avatar_original_img_url)                 \
    F(Text, org_avatar_breviary_img_url, Org_avatar_breviary_img_url)                 \
    F(Text, user_name, User_name)                                                     \
    F(Text, user_avatar, User_avatar)                                                 \
    F(Text, user_original_avatar, User_original_avatar)                               \
    F(Text, user_breviary_avatar, User_breviary_avatar)                               \
    F(Double, org_notice_board_relay_time, Org_notice_board_relay_time)               \
    F(ToOne, announcement, Announcement, CD_Organization_Announcement, relayInfo)

class CD_Org_Ann_RelayInfo : public platform::store::ManagedObject {
    PN_ENTITY(CD_Org_Ann_RelayInfo, CD_Org_Ann_RelayInfo_FIELDS)
};
