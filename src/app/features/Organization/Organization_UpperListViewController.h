#pragma once
// "上级组织": the organisations directly above the shown one, by pinyin without regard to
// case; a row opens that superior's detail page (relation 2).
#include "Organization_BaseListViewController.h"

class Organization_UpperListViewController : public Organization_BaseListViewController {
    Q_OBJECT
public:
    using Organization_BaseListViewController::Organization_BaseListViewController;

    void requstOrganization();
    void reloadOrgTable(const Orgs& orgs) override;

protected:
    void viewDidLoad() override;
};
