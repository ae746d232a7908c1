#pragma once
// The member picker of a new activity: the organisation's members on four pages (all, online,
// offline, never used), each with a select-all header and a row per member with a check mark.
// The chosen state is the `selected` flag of each member's person record, in memory only, so
// that all pages show and change the same choices. Done hands the picker to
// `selectedCallback`; back hands nothing.
//
//   auto* picker = new ActivitySelectUser_VC;
//   picker->setOrg_id(orgId);
//   picker->setDefaultUsers(chosen);
//   picker->setSelectedCallback([](ActivitySelectUser_VC* p) { use(p->selectedUsers()); });
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/TableView.h"

class CD_OrganizationUser;
class CD_User;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class ImageView;
}

using ActivityMember = std::shared_ptr<CD_OrganizationUser>;

// The select-all bar over a list of people (also the sign-up lists'). A tap flips its selected
// state, redraws the check mark and sends the touch-up-inside actions.
class ActivitySelectUser_Header : public platform::Control {
    Q_OBJECT
public:
    explicit ActivitySelectUser_Header(const QRectF& frame, QWidget* parent = nullptr);
    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* checkImageView() const { return checkImageView_; }
    // The title "全选 (n人)", the count in the lightest grey.
    void setCountTitle(qsizetype count);
    // A plain title (the sign-up lists' "全选 (n)").
    void setTitle(const QString& title);
    // Puts the check mark's right edge this far inside the header's right edge (the sign-up
    // lists'); by default the mark is centred 35 points from it.
    void setCheckRightInset(double inset);
    void setSelected(bool on);
    bool isSelected() const { return selected_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* titleLbl_ = nullptr;
    QLabel* checkImageView_ = nullptr;
    bool selected_ = false;
    double checkRightInset_ = -1;  // none: centred 35 points from the right edge
};

class ActivitySelectUser_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit ActivitySelectUser_Cell(const QString& reuseIdentifier);
    const ActivityMember& user() const { return user_; }
    void setUser(const ActivityMember& user);
    bool status() const { return status_; }
    void setStatus(bool on);
    QLabel* nameLabel() const { return nameLbl_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    ActivityMember user_;
    bool status_ = false;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* checkView_ = nullptr;
};

class ActivitySelectUser_BaseView : public PNPageTabBarContent,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 47;
    static constexpr double kRowHeight = 56;

    explicit ActivitySelectUser_BaseView(QWidget* parent = nullptr);
    QString org_id() const { return org_id_; }
    void setOrg_id(const QString& id) { org_id_ = id; }
    // Appends the rows this page takes, then reloads.
    void setAllUsers(const QList<ActivityMember>& all);
    void reload();
    void setHeaderViewHidden(bool hidden);
    const QList<ActivityMember>& tableItems() const { return tableItems_; }
    platform::TableView* tableView() const { return tableView_; }
    ActivitySelectUser_Header* headerView() const { return headerView_; }
    // Taps the header or the row, as the user does.
    void headerTapped();
    void rowTapped(int row);

    int numberOfRows(platform::TableView*, int) override { return int(tableItems_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void viewWillVisible() override;

protected:
    virtual bool takes(const CD_OrganizationUser& member) const = 0;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Every row takes the header's selected state.
    void applyHeader();
    QString org_id_;
    QList<ActivityMember> tableItems_;
    platform::TableView* tableView_ = nullptr;
    ActivitySelectUser_Header* headerView_ = nullptr;
};

class ActivitySelectUser_AllView : public ActivitySelectUser_BaseView {
    Q_OBJECT
public:
    using ActivitySelectUser_BaseView::ActivitySelectUser_BaseView;
protected:
    bool takes(const CD_OrganizationUser&) const override { return true; }
};

class ActivitySelectUser_OnlineView : public ActivitySelectUser_BaseView {
    Q_OBJECT
public:
    using ActivitySelectUser_BaseView::ActivitySelectUser_BaseView;
protected:
    bool takes(const CD_OrganizationUser& member) const override;
};

class ActivitySelectUser_OfflineView : public ActivitySelectUser_BaseView {
    Q_OBJECT
public:
    using ActivitySelectUser_BaseView::ActivitySelectUser_BaseView;
protected:
    bool takes(const CD_OrganizationUser& member) const override;
};

class ActivitySelectUser_UnusedView : public ActivitySelectUser_BaseView {
    Q_OBJECT
public:
    using ActivitySelectUser_BaseView::ActivitySelectUser_BaseView;
protected:
    bool takes(const CD_OrganizationUser& member) const override;
};

class PNPageTabBar;

class ActivitySelectUser_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("组织成员列表");
    static constexpr double kTabHeight = 40;

    explicit ActivitySelectUser_VC(QObject* parent = nullptr);

    QString org_id() const { return org_id_; }
    void setOrg_id(const QString& id) { org_id_ = id; }
    // Rows chosen before; nullopt leaves the flags as they are.
    void setDefaultUsers(const QList<ActivityMember>& users) { defaultUsers_ = users; }
    void setSelectedCallback(std::function<void(ActivitySelectUser_VC*)> cb) { selectedCallback_ = std::move(cb); }
    const QList<ActivityMember>& allUsers() const { return allUsers_; }
    // The chosen rows, in the order of allUsers.
    QList<ActivityMember> selectedUsers() const;
    PNPageTabBar* tabPageBar() const { return tabPageBar_; }
    ActivitySelectUser_BaseView* page(int index) const { return pages_.value(index); }
    platform::Button* doneButton() const { return doneButton_; }
    void done();

protected:
    void viewDidLoad() override;

private:
    QString org_id_;
    std::optional<QList<ActivityMember>> defaultUsers_;
    std::function<void(ActivitySelectUser_VC*)> selectedCallback_;
    QList<ActivityMember> allUsers_;
    // The members' person records, held while the picker lives: the choices are their flags.
    QList<std::shared_ptr<CD_User>> persons_;
    QPointer<PNPageTabBar> tabPageBar_;
    QPointer<platform::Button> doneButton_;
    QList<ActivitySelectUser_BaseView*> pages_;
};
