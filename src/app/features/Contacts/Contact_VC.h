#pragma once
// The contacts tab: a page bar of the friends ("联系人"), organisations ("组织", while the user
// may see them), groups ("群组") and activities ("活动", while he takes part in one) pages.
// It opens on the organisations when they are shown, and adds or removes the two optional
// pages when the user's rights or activities change; a removed page is kept, open sections
// and all, for when it comes back.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"

class ContactActivity_View;
class ContactFriend_View;
class ContactORG_View;
class ContactQun_View;
class SNPageBar;
class SNPageBarContent;
class SNPageBarItem;

class Contact_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kFriendsTitle = QStringLiteral("联系人");
    static inline const QString kOrgTitle = QStringLiteral("组织");
    static inline const QString kQunTitle = QStringLiteral("群组");
    static inline const QString kActivityTitle = QStringLiteral("活动");
    static constexpr double kPageBarHeight = 40;

    explicit Contact_VC(QObject* parent = nullptr);
    ~Contact_VC() override;

    SNPageBar* pageBar() const { return pageBar_; }
    ContactFriend_View* friendView() const;
    ContactORG_View* orgView() const;
    ContactQun_View* qunView() const;
    ContactActivity_View* activityView() const;
    // The titles of the page bar's items, in order.
    QStringList itemTitles() const;

    QRectF contentFrame() const;
    SNPageBarItem* findItemByName(const QString& name) const;
    bool removeItemByName(const QString& name);
    void tryAddOrganizationItem();
    void tryAddActivityItem();
    void _handleSetManagerAuthority();
    void _handleReloadActivityData();

    // The rules that decide the optional pages.
    static bool organizationRuleHolds();
    static bool activityRuleHolds();

protected:
    void viewDidLoad() override;

private:
    void _initContactVC();
    void _dataPreprocess();
    SNPageBarItem* _buildItemWithName(const QString& name, SNPageBarContent* content);

    SNPageBar* pageBar_ = nullptr;
    QPointer<ContactFriend_View> friendView_;
    QPointer<ContactORG_View> orgView_;
    QPointer<ContactQun_View> qunView_;
    QPointer<ContactActivity_View> activityView_;
};
