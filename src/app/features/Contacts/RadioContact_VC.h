#pragma once
// The forward-target chooser: recent targets ("最近", only when there are any), friends
// ("联系人"), organisations ("组织") and quns ("群组") on tabbed pages; exactly one target is
// marked across the pages (a choice on one page clears the others). The done button hands the
// chooser to its opener, chosen or not; the chooser never closes itself and stores nothing.
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <functional>

#include "basescreens/BaseViewController.h"
#include "RadioHistory_View.h"

class RadioUser_View;
class RadioUserFriend_View;
class RadioUserORG_View;
class RadioUserQun_View;
class SNPageBar;
class SNPageBarContent;

class RadioContact_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kDefaultTitle = QStringLiteral("转发给");
    static inline const QString kHistoryTitle = QStringLiteral("最近");
    static inline const QString kFriendsTitle = QStringLiteral("联系人");
    static inline const QString kOrgTitle = QStringLiteral("组织");
    static inline const QString kQunTitle = QStringLiteral("群组");
    static constexpr double kTabBarHeight = 40;

    explicit RadioContact_VC(QObject* parent = nullptr);

    // Set before the screen loads: the pages take them when they are built.
    bool mustOrganizationUsr = false;
    bool hiddenHeaderRadio = false;
    bool hiddenHistory = false;
    QStringList filterUids, filterOids, filterQids;

    const ForwardTarget& target() const { return target_; }
    QString targetId() const { return target_.targetId; }
    int targetType() const { return target_.targetType; }
    std::function<void(RadioContact_VC*)> chosenCallback;

    SNPageBar* tabPageBar() const { return tabPageBar_; }
    QStringList itemTitles() const;
    // Selects the tab with the title (tests and keyboard use).
    bool selectTab(const QString& title);
    RadioHistory_View* historyView() const { return historyView_; }
    RadioUserFriend_View* friendView() const;
    RadioUserORG_View* orgView() const;
    RadioUserQun_View* qunView() const;

    void resetChosenStatusWithoutView(QWidget* page);
    void _handleRightDoneClick();

protected:
    void viewDidLoad() override;

private:
    void takeUserPage(RadioUser_View* page, bool headerFirst);

    ForwardTarget target_;
    SNPageBar* tabPageBar_ = nullptr;
    QPointer<RadioHistory_View> historyView_;
    QPointer<RadioUserFriend_View> friendView_;
    QPointer<RadioUserORG_View> orgView_;
    QPointer<RadioUserQun_View> qunView_;
};
