/*
 * Turns a page request from the inherited search screen into a superior-organisation query, adding
 * the user, the organisation and this class's page size, and handing both callbacks on by move.
 */
#include "Organization_SearchSuperiorViewController.h"

#include "Logic/OrganizationNetManage.h"

void Organization_SearchSuperiorViewController::sendRequest(const QString& keyword, int page,
                                                            std::function<void(const Orgs&)> done,
                                                            std::function<void()> failed) {
    OrganizationNetManage::searchSuperiorOrganization(uid(), orgId(), keyword, page, kPageSize, std::move(done),
                                                      std::move(failed));
}
