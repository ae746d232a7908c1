#pragma once
// The friends page of the contacts tab: one section per friend group ("我的好友" first, the
// others by pinyin), one row per friend; rows open the chat, a row's long press offers calls,
// remark, moving and deleting, a header's long press renames or deletes the group, and the
// "功能" menu finds people, adds a friend or creates a group.
#include "ContactHeaderView.h"
#include "Contact_View.h"
#include "client/GetData/FieldLimits.h"

class CD_FriendGroup;
class CD_FriendGroupUser;

class ContactHView_Friend : public ContactHView_Base {
    Q_OBJECT
public:
    explicit ContactHView_Friend(const std::shared_ptr<CD_FriendGroup>& group, QWidget* parent = nullptr);
    std::shared_ptr<CD_FriendGroup> friendGroup() const { return friendGroup_; }
    void setFriendGroup(const std::shared_ptr<CD_FriendGroup>& group) { friendGroup_ = group; }
    void updateContactHView();
    QString headerId() const override;

private:
    std::shared_ptr<CD_FriendGroup> friendGroup_;
};

class ContactFriend_View : public Contact_View {
    Q_OBJECT
public:
    static inline const QString kDefaultGroupName = QStringLiteral("我的好友");
    static inline const QString kBlackGroupName = QStringLiteral("黑名单");
    static constexpr int kNameMaxLength = FieldLimits::kGroupName;

    using Contact_View::Contact_View;
    ~ContactFriend_View() override;

    void viewLoaded() override;
    void viewDidVisible() override;
    // Every section anew from the stored friend groups.
    void onContactRefreshFriendAll();
    // The sections of one group.
    void onContactRefreshFriend(const QString& gid);

    void _handleRightMenu();
    // A new group's name as typed: refused locally (with its message) or sent.
    static void createFriendGroup(const QString& name);
    void showFriendMenu(const std::shared_ptr<CD_FriendGroupUser>& row);

    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void contactHeaderViewLongTouched(ContactHeaderView* header, qint64 section) override;
};
