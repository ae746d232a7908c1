/*
 * Declares an entity whose values and links all come from one field list. PN_ENTITY expands that
 * list inside the class and PN_ENTITY_IMPL expands it again in the source file, so a field added
 * to or removed from the list changes both together.
 */
#pragma once
// The server's announcement record in the object model, with its direct-status, origin and
// relay parts. Announcements themselves are kept in the announcement table of the main
// database; nothing fills these records, and no manager writes them.
#include "store/Entity.h"

// Declarations are enough for the link targets here; the source file includes their full headers
// before it expands the list.
class CD_Organization;
class CD_Org_Ann_DirectlyStatus;
class CD_Org_Ann_OriginalInfo;
class CD_Org_Ann_RelayInfo;

// Each entry gives the kind, the getter's name and the name that follows `set`; a link adds its
// target class and the name of the link that leads back. So directlyStatus points at a
// CD_Org_Ann_DirectlyStatus whose `announcement` points back here, while organization leaves that
// last argument empty because it names no link back.
#define CD_Organization_Announcement_FIELDS(F)                                    \
    F(Text, org_notice_board_id, Org_notice_board_id)                             \
    F(Text, org_notice_board_title, Org_notice_board_title)                       \
    F(Text, org_notice_board_content, Org_notice_board_content)                   \
    F(Int, type, Type)                                                            \
    F(Text, description_content, Description_content)                             \
    F(Text, description_color, Description_color)                                 \
    F(Text, original_img_url, Original_img_url)                                   \
    F(Text, breviary_img_url, Breviary_img_url)                                   \
    F(Text, voice_url, Voice_url)                                                 \
    F(Text, video_url, Video_url)                                                 \
    F(Text, file_url, File_url)                                                   \
    F(Text, file_name, File_name)                                                 \
    F(Double, file_size, File_size)                                               \
    F(Double, file_create_time, File_create_time)                                 \
    F(Double, file_modify_time, File_modify_time)                                 \
    F(Text, msg_client_tag, Msg_client_tag)                                       \
    F(Bool, allow_get_directly_status, Allow_get_directly_status)                 \
    F(Bool, allow_get_original_info, Allow_get_original_info)                     \
    F(Bool, allow_get_relay_info, Allow_get_relay_info)                           \
    F(ToOne, organization, Organization, CD_Organization, )                       \
    F(ToOne, directlyStatus, DirectlyStatus, CD_Org_Ann_DirectlyStatus, announcement) \
    F(ToOne, originalInfo, OriginalInfo, CD_Org_Ann_OriginalInfo, announcement)   \
    F(ToOne, relayInfo, RelayInfo, CD_Org_Ann_RelayInfo, announcement)

class CD_Organization_Announcement : public platform::store::ManagedObject {
    PN_ENTITY(CD_Organization_Announcement, CD_Organization_Announcement_FIELDS)
};
