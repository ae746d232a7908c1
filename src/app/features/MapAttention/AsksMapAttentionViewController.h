#pragma once
// "批量申请地图关注" / "批量解除地图关注": the members of an organisation the function applies to
// (for asking those not attended yet, for ending those attended, in relation order), ticked one
// by one or all at once; one batch request after a confirmation, and the screen closes at once
// (the outcome comes from the server client and the relation notices).
#include <QtCore/QStringList>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "ui/TableView.h"

class CD_OrganizationUser;
namespace platform {
class Button;
class ImageView;
}

class AsksMapAttentionViewController : public BaseViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 47;
    static constexpr double kRowHeight = 56;
    static inline const QString kAllMembers = QStringLiteral("所有成员");
    static inline const QString kNobodyText = QStringLiteral("请选择人员");

    explicit AsksMapAttentionViewController(QObject* parent = nullptr);

    QString strCurOrgId() const { return orgId_; }
    void setStrCurOrgId(const QString& id) { orgId_ = id; }
    int iFunType() const { return funType_; }
    void setIFunType(int type) { funType_ = type; }

    // The members the function applies to.
    QList<std::shared_ptr<CD_OrganizationUser>> getAndFilterDataSource() const;
    const QList<std::shared_ptr<CD_OrganizationUser>>& m_arrData() const { return members_; }
    const QStringList& m_arrUids() const { return uids_; }
    bool m_bAllUserStatus() const { return all_; }
    platform::Button* allUserBtn() const { return allBtn_; }
    platform::Button* doneBtn() const { return doneBtn_; }
    platform::TableView* tableView() const { return table_; }

    void clickAllUserBtn();
    void tickRow(int row);
    void submitMember();
    // What "确定" sends.
    void send();

    int numberOfRows(platform::TableView*, int) override { return int(members_.size()); }
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    void showAllTick();

    QString orgId_;
    int funType_ = 0;
    QList<std::shared_ptr<CD_OrganizationUser>> members_;
    QStringList uids_;
    bool all_ = false;
    platform::TableView* table_ = nullptr;
    platform::Button* allBtn_ = nullptr;
    platform::ImageView* allTick_ = nullptr;
    platform::Button* doneBtn_ = nullptr;
};
