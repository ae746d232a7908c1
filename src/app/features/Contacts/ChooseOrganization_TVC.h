#pragma once
// Sets the scope of an action of one organisation: the organisation itself ("本组织"), all
// its subordinates at every level ("所有下级组织"), or chosen direct subordinates ("直属下级
// 组织" and one row each). Marking all, or every direct one, locks the direct rows marked.
// The confirmation hands the three answers to the callback and closes the screen.
#include <QtCore/QList>
#include <functional>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_Organization;
class OrganizationChoose_Cell;

class ChooseOrganization_TVC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    using Organizations = QList<std::shared_ptr<CD_Organization>>;
    static inline const QString kThisOrg = QStringLiteral("本组织");
    static inline const QString kAllOrgs = QStringLiteral("所有下级组织");
    static inline const QString kLowerOrgs = QStringLiteral("直属下级组织");
    static constexpr double kRowHeight = 56;
    static constexpr double kLowerIndent = 25;

    // Rows are the screen's own for its life (no reuse identifier): their marks are its state.
    // The direct subordinates of an organisation, asked of the server for the signed-in user;
    // `done` is not called when the request fails. The organisation screens install it; until
    // then no subordinates are offered.
    using SubordinateRequest =
        std::function<void(const QString& orgId, const QString& uid, std::function<void(const Organizations&)> done)>;
    static SubordinateRequest& getDirectorSubordinate();

    explicit ChooseOrganization_TVC(QObject* parent = nullptr);

    QString belongID;
    bool is_contain_this_org = false;
    bool is_contain_all_org = false;
    Organizations chosenItemsORG;
    std::function<void(ChooseOrganization_TVC*)> callback;

    OrganizationChoose_Cell* thisHeaderORG() const { return thisHeaderORG_; }
    OrganizationChoose_Cell* allHeaderORG() const { return allHeaderORG_; }
    OrganizationChoose_Cell* lowerHeaderORG() const { return lowerHeaderORG_; }
    const QList<OrganizationChoose_Cell*>& lowerCellORGS() const { return lowerCellORGS_; }

    void _loadOrganizations(const Organizations& organizations);
    void selectedThisOrganization();
    void selectedAllOrganization();
    void selectedLowerOrganization();
    void selectedOrganization(OrganizationChoose_Cell* row);
    void _handleRightEvent();

protected:
    void viewDidLoad() override;

private:
    OrganizationChoose_Cell* buildHeaderWithTitle(const QString& title, std::function<void()> action);
    void setLowerStatus(unsigned status);

    OrganizationChoose_Cell* thisHeaderORG_ = nullptr;
    OrganizationChoose_Cell* allHeaderORG_ = nullptr;
    OrganizationChoose_Cell* lowerHeaderORG_ = nullptr;
    QList<OrganizationChoose_Cell*> lowerCellORGS_;
};
