#pragma once
// Person rows of the people lists: an avatar that opens the person's details, the name, a
// strip of small badges right after the name and an optional view at the right edge.
// ContactCell_User is the base of every person row (choosers, member lists and announcement
// lists build on it); the three subclasses show a friend, a group member and an activity
// member.
#include <memory>

#include "uikit/UITableViewCellEx.h"

class CD_Activity;
class CD_ActivityUser;
class CD_FriendGroupUser;
class CD_QunUser;
class CD_User_Protocol;
class PNAvatarViewEx;
class QLabel;

class ContactCell_User : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kAvatarSize = 38;
    static constexpr double kDefaultMargin = 15;
    static inline const QString kOwnerBadge = QStringLiteral("super_administrator_pic.png");
    static inline const QString kNoDisturbGlyph = QString(QChar(0xE859));

    explicit ContactCell_User(Style style = Style::Default, const QString& reuseIdentifier = {},
                              QWidget* parent = nullptr);

    PNAvatarViewEx* avatarView() const { return avatarView_; }
    // Replaces the avatar; null removes it and the name moves to the left margin.
    void setAvatarView(PNAvatarViewEx* avatar);
    QLabel* nameLbl() const { return nameLbl_; }
    // The whole name; the label shows it cut to the room the row has.
    QString fullName() const { return fullName_; }
    // The badge strip, made on first use.
    QWidget* nameBackView();
    bool hasNameBackView() const { return nameBackView_ != nullptr; }
    QWidget* rightView();
    void setRightView(QWidget* view);
    double marginLeft() const { return marginLeft_; }
    void setMarginLeft(double margin);
    // Shows the person: the avatar and the name (plain text).
    void showPerson(const std::shared_ptr<CD_User_Protocol>& person, const QString& name);
    // Replaces the badges with these images, 1 point apart.
    void setBadgeImages(const QList<QImage>& images);

    // The owner badge picture.
    static QImage ownerBadgeImage();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void layoutRow();

private:
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QWidget* nameBackView_ = nullptr;
    QWidget* rightView_ = nullptr;
    QString fullName_;
    double marginLeft_ = kDefaultMargin;
};

class ContactCell_Friend : public ContactCell_User {
    Q_OBJECT
public:
    using ContactCell_User::ContactCell_User;
    std::shared_ptr<CD_FriendGroupUser> userFriend() const { return userFriend_; }
    void setUserFriend(const std::shared_ptr<CD_FriendGroupUser>& row);

private:
    std::shared_ptr<CD_FriendGroupUser> userFriend_;
};

class ContactCell_Qun : public ContactCell_User {
    Q_OBJECT
public:
    using ContactCell_User::ContactCell_User;
    std::shared_ptr<CD_QunUser> userQun() const { return userQun_; }
    void setUserQun(const std::shared_ptr<CD_QunUser>& row);

private:
    std::shared_ptr<CD_QunUser> userQun_;
};

class ContactCell_Activity : public ContactCell_User {
    Q_OBJECT
public:
    using ContactCell_User::ContactCell_User;
    std::shared_ptr<CD_Activity> activity() const { return activity_; }
    // Set the activity before the member.
    void setActivity(const std::shared_ptr<CD_Activity>& activity) { activity_ = activity; }
    std::shared_ptr<CD_ActivityUser> activityUser() const { return activityUser_; }
    void setActivityUser(const std::shared_ptr<CD_ActivityUser>& row);

private:
    std::shared_ptr<CD_Activity> activity_;
    std::shared_ptr<CD_ActivityUser> activityUser_;
};
