/*
 * Requests the superiors once the view has loaded and shows them sorted. The relation is set
 * before the request so that it is in place when rows arrive, and the reloadOrgTable override
 * sorts each list before the base class takes it.
 */
#include "Organization_UpperListViewController.h"

#include <QtCore/QPointer>

#include "Logic/OrganizationNetManage.h"
#include "features/Contacts/Logic/UserHelper.h"
#include "foundation/Guard.h"

void Organization_UpperListViewController::viewDidLoad() {
    Organization_BaseListViewController::viewDidLoad();
    setTitle(QStringLiteral("上级组织"));
    setOrgRelation(2);
    requstOrganization();
}

void Organization_UpperListViewController::requstOrganization() {
    OrganizationNetManage::getDirectorSuperior(opt_org_id(), uid(), platform::guard(this, [this](const Orgs& orgs) {
        reloadOrgTable(orgs);
    }));
}

void Organization_UpperListViewController::reloadOrgTable(const Orgs& orgs) {
    Organization_BaseListViewController::reloadOrgTable(
        UserHelper::sortedOrganizationsWithOrganizations(orgs, Qt::CaseInsensitive));
}
