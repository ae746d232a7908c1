#pragma once
// An organisation the signed-in user knows, with his own standing in it: his level, his
// rights (CD_Org_OrgAuthority), its position (CD_Org_MapInfo) and its members.
#include <QtGui/QImage>

#include "store/Entity.h"

class CD_Org_MapInfo;
class CD_Org_OrgAuthority;
class CD_OrganizationUser;
class CD_WalletAccount;

#define CD_Organization_FIELDS(F)                                           \
    F(Text, org_id, Org_id)                                                 \
    F(Text, org_name, Org_name)                                             \
    F(Text, pinyin, Pinyin)                                                 \
    F(Int, org_type, Org_type)                                              \
    F(Text, org_introduction, Org_introduction)                             \
    F(Text, org_avatar_original_img_url, Org_avatar_original_img_url)       \
    F(Text, org_avatar_breviary_img_url, Org_avatar_breviary_img_url)       \
    F(Text, industry_id, Industry_id)                                       \
    F(Text, create_uid, Create_uid)                                         \
    F(Int, create_time, Create_time)                                        \
    F(Int, modify_time, Modify_time)                                        \
    F(Int, count, Count)                                                    \
    F(Int, org_user_count_all, Org_user_count_all)                          \
    F(Int, higher_org_count, Higher_org_count)                              \
    F(Int, lower_org_count, Lower_org_count)                                \
    F(Int, lower_org_count_all, Lower_org_count_all)                        \
    F(Text, org_relation, Org_relation)                                     \
    F(Int, org_relation_create_time, Org_relation_create_time)              \
    F(Text, org_administration_id, Org_administration_id)                   \
    F(Text, org_administration_name, Org_administration_name)               \
    F(List, org_sys_org_ids, Org_sys_org_ids)                               \
    F(Int, chat_mode, Chat_mode)                                            \
    F(Int, modify_chat_mode_time, Modify_chat_mode_time)                    \
    F(Int, org_user_level, Org_user_level)                                  \
    F(Bool, phone_visible, Phone_visible)                                   \
    F(Bool, share_wallet_to_lower_org_all, Share_wallet_to_lower_org_all)   \
    F(Bool, use_recallphone, Use_recallphone)                               \
    F(Bool, use_recallphone_out, Use_recallphone_out)                       \
    F(ToOne, orgAuthority, OrgAuthority, CD_Org_OrgAuthority, organization) \
    F(ToOne, mapInfo, MapInfo, CD_Org_MapInfo, organization)                \
    F(ToMany, users, Users, CD_OrganizationUser, organization)             
class CD_Organization : public platform::store::ManagedObject {
    PN_ENTITY(CD_Organization, CD_Organization_FIELDS)
public:
    // Levels of a member: 400 "主管", 300 "协管", 200 "VIP", 100 "普通成员".
    enum Level { kLevelAdmin = 400, kLevelCoAdmin = 300, kLevelVip = 200, kLevelNormal = 100 };
    // Chat modes: 1 ordinary, 2 meeting (only managers and VIP members may speak).
    enum ChatMode { kChatModeNormal = 1, kChatModeMeeting = 2 };

    // The placeholder image name: "industry_icon.png" for an industry organisation, else
    // "trv_pic.png".
    QString org_avatar_local_url() const;
    // The placeholder image: the industry icon, else the name's watermark avatar.
    QImage org_avatar_local_image() const;
    static QImage org_avatar_image_with_name(const QString& name);
    // The fixed image in skin 0; in the other skins a 120-point square of the theme's
    // organisation colour with the text's first character in white (plain when empty).
    static QImage watermarkImageWithText(const QString& text);

    // The organisation wallet (account type 2); held once found, looked up again until then.
    std::shared_ptr<CD_WalletAccount> wallet() const;
    // YES from level 200 ("VIP") up.
    bool user_level_is_manager() const { return org_user_level() >= kLevelVip; }

    bool tempSelected() const { return tempSelected_; }
    void setTempSelected(bool selected) { tempSelected_ = selected; }

private:
    bool tempSelected_ = false;
    mutable std::shared_ptr<CD_WalletAccount> wallet_;
};
