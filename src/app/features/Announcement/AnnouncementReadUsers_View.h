#pragma once
// One page of the read lists: the members who have read (type 0) or have not (type 1), or
// the page's empty-list text.
#include <memory>

#include "stores/AnnouncementModel.h"
#include "uikit/PNPageTabBar.h"

class CD_OrganizationUser;
class QLabel;
class UIDynamicTableView;

class AnnouncementReadUsers_View : public PNPageTabBarContent {
    Q_OBJECT
public:
    static inline const QString kNoReaders = QStringLiteral("暂无已读人员");
    static inline const QString kNoUnreaders = QStringLiteral("暂无未读人员");

    using PNPageTabBarContent::PNPageTabBarContent;

    std::optional<AnnouncementModel> annModel;
    unsigned readUsersType = 0;
    const QList<std::shared_ptr<CD_OrganizationUser>>& users() const { return users_; }
    void setUsers(const QList<std::shared_ptr<CD_OrganizationUser>>& users);
    UIDynamicTableView* tableView() const { return tableView_; }
    QLabel* noneLbl() const { return noneLbl_; }

    void viewLoaded() override;

private:
    void reload();

    QList<std::shared_ptr<CD_OrganizationUser>> users_;
    UIDynamicTableView* tableView_ = nullptr;
    QLabel* noneLbl_ = nullptr;
};
