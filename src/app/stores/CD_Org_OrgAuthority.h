/*
 * Declares the rights row that an organisation links to as `orgAuthority`. CD_OrganizationManager
 * creates it along with the organisation, or adds it when a stored organisation has none, and then
 * fills it from the server's record. The record may carry the rights in a sub-dictionary,
 * `org_authority` or else `org_user_authority`, or as plain keys beside the organisation's own
 * values. When it refills a list, the manager first compares stored rows with the sets the records
 * give and leaves matching ones unread. The row carries no organisation id; the `organization`
 * link ties it to its owner.
 */
#pragma once
// The signed-in user's rights in one organisation: sixty flags, each 1 when he may do the
// named thing there.
#include "store/Entity.h"

// A forward declaration is enough here and keeps this header and CD_Organization.h from including
// each other; the .cpp includes the full class.
class CD_Organization;

// The list is used by PN_ENTITY below and by PN_ENTITY_IMPL in the .cpp, so an entry added or
// removed here reaches both. Attribute names are matched against the record's keys and must stay
// spelled as the record spells them. When the rights come as plain keys, one dictionary fills both
// the organisation and this row, so a flag that shared a name with a CD_Organization attribute
// would take the same value: `set_phone_visible` here and `phone_visible` there are distinct. A
// `//` comment inside the list would swallow the entries after it, because the backslashes join
// the lines.
#define CD_Org_OrgAuthority_FIELDS(F)                                                                               \
    F(Bool, add_user, Add_user)                                                                                     \
    F(Bool, kick_user, Kick_user)                                                                                   \
    F(Bool, send_sms_by_add_user, Send_sms_by_add_user)                                                             \
    F(Bool, attorn_org, Attorn_org)                                                                                 \
    F(Bool, disband_org, Disband_org)                                                                               \
    F(Bool, modify_org_name, Modify_org_name)                                                                       \
    F(Bool, edit_org_avatar, Edit_org_avatar)                                                                       \
    F(Bool, edit_org_introduction, Edit_org_introduction)                                                           \
    F(Bool, belong_to_this_org, Belong_to_this_org)                                                                 \
    F(Bool, see_org_info, See_org_info)                                                                             \
    F(Bool, see_org_user_list, See_org_user_list)                                                                   \
    F(Bool, see_higher_org_list, See_higher_org_list)                                                               \
    F(Bool, see_higher_org_user_list, See_higher_org_user_list)                                                     \
    F(Bool, see_lower_org_list, See_lower_org_list)                                                                 \
    F(Bool, see_lower_org_user_list, See_lower_org_user_list)                                                       \
    F(Bool, see_lower_to_lower_org_list, See_lower_to_lower_org_list)                                               \
    F(Bool, see_lower_org_notice_statistics, See_lower_org_notice_statistics)                                       \
    F(Bool, see_never_login_users, See_never_login_users)                                                           \
    F(Bool, find_org_list_relation, Find_org_list_relation)                                                         \
    F(Bool, apply_to_become_a_subordinate_organization, Apply_to_become_a_subordinate_organization)                 \
    F(Bool, dispose_apply_to_become_a_subordinate_organization, Dispose_apply_to_become_a_subordinate_organization) \
    F(Bool, remove_the_lower_organizations_relationship, Remove_the_lower_organizations_relationship)               \
    F(Bool, manage_org_affiche, Manage_org_affiche)                                                                 \
    F(Bool, publish_or_remove_org_affiche, Publish_or_remove_org_affiche)                                           \
    F(Bool, relay_org_affiche, Relay_org_affiche)                                                                   \
    F(Bool, see_org_affiche_manage_detail, See_org_affiche_manage_detail)                                           \
    F(Bool, see_org_affiche_ori_detail, See_org_affiche_ori_detail)                                                 \
    F(Bool, see_org_affiche_relay_detail, See_org_affiche_relay_detail)                                             \
    F(Bool, lead_out_org_notice_comments, Lead_out_org_notice_comments)                                             \
    F(Bool, see_vote_detail, See_vote_detail)                                                                       \
    F(Bool, see_score_detail, See_score_detail)                                                                     \
    F(Bool, see_signup_deatil, See_signup_deatil)                                                                   \
    F(Bool, promotional_activity, Promotional_activity)                                                             \
    F(Bool, manage_shorthand, Manage_shorthand)                                                                     \
    F(Bool, send_org_msg, Send_org_msg)                                                                             \
    F(Bool, set_chat_mode, Set_chat_mode)                                                                           \
    F(Bool, set_administrative_level, Set_administrative_level)                                                     \
    F(Bool, set_org_user_level, Set_org_user_level)                                                                 \
    F(Bool, set_or_remove_normal_manager, Set_or_remove_normal_manager)                                             \
    F(Bool, set_or_remove_distinguished_guest, Set_or_remove_distinguished_guest)                                   \
    F(Bool, set_all_org_user_remark, Set_all_org_user_remark)                                                       \
    F(Bool, set_my_org_remark, Set_my_org_remark)                                                                   \
    F(Bool, set_org_user_visible, Set_org_user_visible)                                                             \
    F(Bool, set_org_black_msg, Set_org_black_msg)                                                                   \
    F(Bool, set_org_no_disturb, Set_org_no_disturb)                                                                 \
    F(Bool, set_whether_the_bell, Set_whether_the_bell)                                                             \
    F(Bool, set_whether_vibration, Set_whether_vibration)                                                           \
    F(Bool, set_phone_visible, Set_phone_visible)                                                                   \
    F(Bool, modify_user_password, Modify_user_password)                                                             \
    F(Bool, lead_out_to_mobile_address_list, Lead_out_to_mobile_address_list)                                       \
    F(Bool, see_org_wallet, See_org_wallet)                                                                         \
    F(Bool, use_charge_org_wallet, Use_charge_org_wallet)                                                           \
    F(Bool, use_deduct_org_wallet, Use_deduct_org_wallet)                                                           \
    F(Bool, wallet_transfer, Wallet_transfer)                                                                       \
    F(Bool, see_org_deduct_order, See_org_deduct_order)                                                             \
    F(Bool, apply_invoice, Apply_invoice)                                                                           \
    F(Bool, set_share_wallet_to_lower_org_all, Set_share_wallet_to_lower_org_all)                                   \
    F(Bool, set_use_recallphone, Set_use_recallphone)                                                               \
    F(Bool, set_use_recallphone_out, Set_use_recallphone_out)                                                       \
    F(Bool, use_org_recall_phone, Use_org_recall_phone)                                                             \
    F(ToOne, organization, Organization, CD_Organization, orgAuthority)                                            
// For a looked-up organisation a rights sub-dictionary replaces the whole set: if `add_user` and
// `send_org_msg` are stored as 1 and the record gives only `add_user` as 1, `send_org_msg` ends at
// 0. findRightsAsGiven makes the same replacing call on an instance in no context and searches for
// rows with equal values, so the comparison and a real refill agree. CD_Organization's
// user_level_is_manager does not consult these flags: level 200 answers true whatever is set here.
class CD_Org_OrgAuthority : public platform::store::ManagedObject {
    // deleteAllModelNoSave clears this entity with a call of its own, before the organisations,
    // and leaves the saving to its caller.
    PN_ENTITY(CD_Org_OrgAuthority, CD_Org_OrgAuthority_FIELDS)
};
