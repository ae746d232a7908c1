/*
 * Fills the contact pages' seams with functions that open the creation and licence screens, so
 * those pages need not know the screen classes. A new screen is made at each call.
 */
#include "OrganizationCreateHooks.h"

#include "AppCore/BaseViewController.h"
#include "LicenseOrganization_VC.h"
#include "MainViews/Contacts/ContactCell_ORG.h"
#include "MainViews/Contacts/ContactGroupPages.h"
#include "OrganizationCreate_TVC.h"

namespace OrganizationCreateHooks {

void install() {
    ContactORG_View::Seams& page = ContactORG_View::seams();
    page.openOrganizationCreate = [] { BaseViewController::pushViewController(new OrganizationCreate_TVC, true); };
    page.openLicenseOrganization = [] { BaseViewController::pushViewController(new LicenseOrganization_VC, true); };
    ContactCell_ORG::seams().openLicenseOrganization = [](const std::shared_ptr<CD_User_Protocol>& member) {
        // The member has to be set before the push; the page's own entry above opens the same
        // screen with no member chosen.
        auto* screen = new LicenseOrganization_VC;
        screen->setOptUser(member);
        BaseViewController::pushViewController(screen, true);
    };
}

}  // namespace OrganizationCreateHooks
