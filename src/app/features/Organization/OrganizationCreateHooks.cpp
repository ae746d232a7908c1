#include "OrganizationCreateHooks.h"

#include "basescreens/BaseViewController.h"
#include "LicenseOrganization_VC.h"
#include "features/Contacts/ContactCell_ORG.h"
#include "features/Contacts/ContactGroupPages.h"
#include "ChooseAdministrationMapViewController.h"
#include "OrgDetailSeams.h"
#include "OrganizationCreate_TVC.h"
#include "Organization_ModifyAvatorViewController.h"
#include "ui/NavigationController.h"

namespace OrganizationCreateHooks {

void install() {
    ContactORG_View::Seams& page = ContactORG_View::seams();
    page.openOrganizationCreate = [] { BaseViewController::pushViewController(new OrganizationCreate_TVC, true); };
    page.openLicenseOrganization = [] { BaseViewController::pushViewController(new LicenseOrganization_VC, true); };
    ContactCell_ORG::seams().openLicenseOrganization = [](const std::shared_ptr<CD_User_Protocol>& member) {
        auto* screen = new LicenseOrganization_VC;
        screen->setOptUser(member);
        BaseViewController::pushViewController(screen, true);
    };
    // The detail page's level row and avatar open the creation's level picker and avatar
    // editor for the organisation shown; both report back through their notices.
    OrgDetailSeams& detail = OrgDetailSeams::shared();
    detail.openLevelPicker = [](const QString& orgId, const QString&) {
        auto* nav = BaseViewController::rootNavController();
        ChooseAdministrationMapViewController::open(nav ? nav->topViewController() : nullptr, orgId, {});
    };
    detail.editAvatar = [](const QImage& image, const QString&, const QString& orgId) {
        auto* nav = BaseViewController::rootNavController();
        Organization_ModifyAvatorViewController::openWithImage(nav ? nav->topViewController() : nullptr, orgId, image, {});
    };
}

}  // namespace OrganizationCreateHooks
