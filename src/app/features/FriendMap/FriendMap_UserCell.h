#pragma once
// The row of one person on the friend map's lists: avatar with the person's sign at its corner,
// name, profession, and buttons to call and to chat with him (reached from the friend map).
#include <memory>

#include "uikit/UITableViewCellEx.h"

class CD_User;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class Button;
class ImageView;
}

class FriendMap_UserCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;

    explicit FriendMap_UserCell(const QString& reuseIdentifier = QStringLiteral("cell"), QWidget* parent = nullptr);

    std::shared_ptr<CD_User> user() const { return user_; }
    // Builds the row's content anew for the person; `sign` names the image at the avatar's
    // corner (empty: an empty image view).
    void setUser(const std::shared_ptr<CD_User>& user, const QString& sign, double width);

    void _handleChat();
    void _handleCall();

    platform::Button* chatButton() const { return chatBtn_; }
    platform::Button* callButton() const { return callBtn_; }
    QLabel* nameLabel() const { return nameLbl_; }
    QString signName() const { return sign_; }

private:
    std::shared_ptr<CD_User> user_;
    QString sign_;
    platform::Button* chatBtn_ = nullptr;
    platform::Button* callBtn_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QWidget* holder_ = nullptr;
};
