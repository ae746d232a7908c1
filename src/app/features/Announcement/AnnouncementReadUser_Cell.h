#pragma once
// One member in the read lists: avatar (never grey) and display name.
#include <memory>

#include "stores/AnnouncementModel.h"
#include "uikit/UITableViewCellEx.h"

class CD_OrganizationUser;
class PNAvatarViewEx;
class QLabel;

class AnnouncementReadUser_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    // The member's avatar, square and centred in the row, as the people lists draw one.
    static constexpr double kAvatarSize = 38;

    explicit AnnouncementReadUser_Cell(const QString& reuseIdentifier = QStringLiteral("userCell"), QWidget* parent = nullptr);

    std::optional<AnnouncementModel> annModel;
    std::shared_ptr<CD_OrganizationUser> user() const { return user_; }
    // Shows the member; with an announcement, a tap on the avatar opens him as reached from
    // the announcement's organisation.
    void setUser(std::shared_ptr<CD_OrganizationUser> user);
    PNAvatarViewEx* avatarView() const { return avatarView_; }
    QLabel* nameLbl() const { return nameLbl_; }

private:
    std::shared_ptr<CD_OrganizationUser> user_;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
};
