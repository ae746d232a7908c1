#pragma once
// "报名详情": who signed up, on four tabs by reconfirmation state ("全部报名", "已确认",
// "未确认", "确认为否"), grouped by organisation or in time order; the publisher selects
// members, moves one to another state (long press), sends the selected a reconfirmation,
// in-app or charged SMS notice, and exports the list.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "features/SignUp/Logic/SignUpUserModel.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"

class ActivitySelectUser_Header;
class CD_SignUp;
class PNPageTabBar;
class QLabel;
class UIStaticTableView;
namespace platform {
class Button;
}

// One tab's page, built on its first show; a list set earlier is kept until then.
class AnnmentSignupDetail_View : public PNPageTabBarContent {
    Q_OBJECT
public:
    AnnmentSignupDetail_View(int tab, const AnnouncementModel& annModel, std::shared_ptr<CD_SignUp> signup,
                             QWidget* parent = nullptr);

    int tab() const { return tab_; }
    void setUsers(const QList<SignUpUserModel>& users);
    const QList<SignUpUserModel>& users() const { return users_; }
    void setSortType(unsigned sortType);
    unsigned sortType() const { return sortType_; }
    bool isReversed() const { return reversed_; }
    QStringList selected_user_ids() const;
    // "到“%@”分组共%ld人" with this tab's title and the number selected.
    QString sub_title_with_uids(const QStringList& uids) const;

    // The parts a person meets (null before the first show).
    ActivitySelectUser_Header* selectAllHeader() const { return header_; }
    QLabel* noneLabel() const { return noneLbl_; }
    UIStaticTableView* list() const { return list_; }
    const QList<platform::Button*>& bottomButtons() const { return bottomBtns_; }

    // Taps, as the list takes them.
    void toggleMember(int index);
    void toggleGroup(int group);   // the group's radio
    void openGroup(int group);     // the group header: open or close
    void handleAllSelectedAction();
    void handleMoveGroup(int index);
    void handleSignupNotifyAction();
    void handlePellionNotifyAction();
    void handleSmsNotifyAction();
    void handleSendSmsWithText(const QString& text, bool isNotifyAll);

    // Asks the screen to load every list again.
    std::function<void(AnnmentSignupDetail_View*)> needUpdateData;

protected:
    void viewLoaded() override;

private:
    void rebuildGroups();
    void reloadData();
    void sendNotice(bool reconfirm);

    int tab_ = 0;
    AnnouncementModel annModel_;
    std::shared_ptr<CD_SignUp> signup_;
    QList<SignUpUserModel> users_;
    QList<QList<int>> groups_;
    QStringList groupNames_;
    QList<bool> opened_;
    unsigned sortType_ = 0;
    bool reversed_ = false;
    ActivitySelectUser_Header* header_ = nullptr;
    QLabel* noneLbl_ = nullptr;
    UIStaticTableView* list_ = nullptr;
    QList<platform::Button*> bottomBtns_;
};

class AnnmentSignupDetail_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit AnnmentSignupDetail_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    void setSortType(unsigned sortType);
    unsigned sortType() const { return sortType_; }
    AnnmentSignupDetail_View* detailViewWithIndex(int index) const { return pages_.value(index); }
    PNPageTabBar* pageBar() const { return pageBar_; }
    void updateNetData();
    void separateUsers(const QList<SignUpUserModel>& users);
    void handleMenuAction();
    void handleDaochuAction();

protected:
    void viewDidLoad() override;

private:
    PNPageTabBar* pageBar_ = nullptr;
    QList<AnnmentSignupDetail_View*> pages_;
    unsigned sortType_ = 0;
};
