/*
 * Declares a stored entity made of boolean flags, one text and a link to its person. The fields
 * are written once, as a macro list that takes another macro F and applies it to each entry. The
 * class body hands that list to PN_ENTITY and the source file hands it to PN_ENTITY_IMPL, so an
 * entry added or removed here changes both together.
 */
#pragma once
// A person's rights: every flag a number read as a boolean (a part of CD_User).
#include "store/Entity.h"

// The name alone is enough here; the source file includes the full definition.
class CD_User;

// Every line but the last must end in its backslash, and a // comment inside would swallow the
// entries after it, because lines are joined before comments are removed.
#define CD_User_ManageAuthority_FIELDS(F) \
    F(Bool, create_org, Create_org)                                                  \
    F(Bool, create_industry_org, Create_industry_org)                                \
    F(Bool, create_industry, Create_industry)                                        \
    F(Bool, create_normal_manager, Create_normal_manager)                            \
    F(Bool, create_system_manager, Create_system_manager)                            \
    F(Bool, manage_normal_manager, Manage_normal_manager)                            \
    F(Bool, manage_system_manager, Manage_system_manager)                            \
    F(Bool, manage_org, Manage_org)                                                  \
    F(Bool, use_org, Use_org)                                                        \
    F(Bool, manane_action, Manane_action)                                            \
    F(Bool, manane_aplication, Manane_aplication)                                    \
    F(Bool, org_supper_admin, Org_supper_admin)                                      \
    F(Bool, reset_user_password_by_phone, Reset_user_password_by_phone)              \
    F(Bool, see_person_wallet, See_person_wallet)                                    \
    F(Bool, use_charge_person_wallet, Use_charge_person_wallet)                      \
    F(Bool, use_deduct_person_wallet, Use_deduct_person_wallet)                      \
    F(Bool, use_person_recall_phone, Use_person_recall_phone)                        \
    F(Bool, authorize_industry_general_manager, Authorize_industry_general_manager)  \
    F(Text, modelName, ModelName)                                                    \
    F(ToOne, user, User, CD_User, manageAuthority)

class CD_User_ManageAuthority : public platform::store::ManagedObject {
    PN_ENTITY(CD_User_ManageAuthority, CD_User_ManageAuthority_FIELDS)
};
