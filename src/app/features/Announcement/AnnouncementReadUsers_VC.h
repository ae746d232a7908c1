#pragma once
// The members of one organisation an announcement was sent to, on two pages: "已读成员" and
// "未读成员", each titled with its count once the members have come.
#include <memory>

#include "basescreens/BaseViewController.h"
#include "Logic/AnnouncementCommentLogic.h"
#include "stores/AnnouncementModel.h"

class CD_OrganizationUser;
class PNPageTabBar;
class AnnouncementReadUsers_View;

class AnnouncementReadUsers_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kReadTab = QStringLiteral("已读成员");
    static inline const QString kUnreadTab = QStringLiteral("未读成员");

    explicit AnnouncementReadUsers_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    QString ori_ann_id;
    QString orgid;
    PNPageTabBar* pageTabBar() const { return pageTabBar_; }
    QList<std::shared_ptr<CD_OrganizationUser>> readUsers;
    QList<std::shared_ptr<CD_OrganizationUser>> unraedUsers;
    AnnouncementReadUsers_View* page(int type) const;

    void _loadReadUsersWithData(const AnnouncementCommentLogic::Readers& data);

protected:
    void viewDidLoad() override;

private:
    void _buildViewWithTitle(const QString& title, unsigned readUserType);

    PNPageTabBar* pageTabBar_ = nullptr;
    QList<AnnouncementReadUsers_View*> pages_;
};
