#pragma once
// A person: the signed-in user and everybody he meets. One record per uid, shared by every
// member row that points at it; six owned parts carry what the server sends about him.
#include "store/Entity.h"
#include "CD_User_Protocol.h"

#include <QtCore/QPointF>

class CD_User_AuthrizeManageInfo;
class CD_User_ConfigInfo;
class CD_User_ManageAuthority;
class CD_User_MapInfo;
class CD_User_OrgManageInfo;
class CD_User_UserCreateInfo;
class CD_WalletAccount;

#define CD_User_FIELDS(F) \
    F(Text, uid, Uid)                                                                 \
    F(Text, nickname, Nickname)                                                       \
    F(Text, pinyin, Pinyin)                                                           \
    F(Text, avatar_url, Avatar_url)                                                   \
    F(Text, thumbnail_avatar_url, Thumbnail_avatar_url)                               \
    F(Text, phone, Phone)                                                             \
    F(Text, mobile_no, Mobile_no)                                                     \
    F(Text, email, Email)                                                             \
    F(Text, company, Company)                                                         \
    F(Text, profession, Profession)                                                   \
    F(Text, hobby, Hobby)                                                             \
    F(Int, sex, Sex)                                                                  \
    F(Text, score, Score)                                                             \
    F(Int, status, Status)                                                            \
    F(Int, is_online, Is_online)                                                      \
    F(Int, connect_time, Connect_time)                                                \
    F(Int, disconnect_time, Disconnect_time)                                          \
    F(Int, online_time, Online_time)                                                  \
    F(Int, offline_time, Offline_time)                                                \
    F(Int, modify_time, Modify_time)                                                  \
    F(Bool, is_org, Is_org)                                                           \
    F(Bool, is_volunteer, Is_volunteer)                                               \
    F(Text, modelName, ModelName)                                                     \
    F(OwnsOne, authrizeManagInfo, AuthrizeManagInfo, CD_User_AuthrizeManageInfo, user) \
    F(OwnsOne, manageAuthority, ManageAuthority, CD_User_ManageAuthority, user)       \
    F(OwnsOne, mapInfo, MapInfo, CD_User_MapInfo, user)                               \
    F(OwnsOne, orgManageInfo, OrgManageInfo, CD_User_OrgManageInfo, user)             \
    F(OwnsOne, userCreateInfo, UserCreateInfo, CD_User_UserCreateInfo, user)          \
    F(OwnsOne, userConfigInfo, UserConfigInfo, CD_User_ConfigInfo, user)

class CD_User : public platform::store::ManagedObject, public CD_User_Protocol {
    PN_ENTITY(CD_User, CD_User_FIELDS)
public:
    // CD_User_Protocol: a person is its own user and belongs to no container.
    int userType() const override { return kUserTypeUser; }
    std::shared_ptr<CD_User> user() const override;
    QString displayName() const override { return nickname(); }
    QString belongId() const override { return {}; }
    // The online flag: the boolean value of `status`.
    bool online() const override { return status() != 0; }
    UserPresence presence() const override;

    // The personal wallet (account type 1) of this uid; once found it is held by the object.
    std::shared_ptr<CD_WalletAccount> wallet() const;
    // The placeholder avatar image.
    QString avatar_local_url() const { return QStringLiteral("avatar_pic.png"); }

    // Kept in memory only.
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    QPointF mapPoint() const { return mapPoint_; }
    void setMapPoint(const QPointF& point) { mapPoint_ = point; }
    // The persons grouped under this one on a map.
    QList<std::shared_ptr<CD_User>> users() const { return users_; }
    void setUsers(const QList<std::shared_ptr<CD_User>>& users) { users_ = users; }

private:
    bool selected_ = false;
    QPointF mapPoint_;
    QList<std::shared_ptr<CD_User>> users_;
    mutable std::shared_ptr<CD_WalletAccount> wallet_;
};

// Person records travel as notification objects (the found people of a user search).
Q_DECLARE_METATYPE(std::shared_ptr<CD_User>)
