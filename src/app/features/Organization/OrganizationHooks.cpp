/*
 * Fills callback slots owned by the session, chat, contacts, detail page and conversation code
 * with lambdas that forward to OrganizationNetManage or open a page. Control arrives later, when
 * one of those features calls its slot with an organisation id, and nothing is requested or opened
 * while the slots are being filled. The lambdas hold no state of their own, so each call depends
 * only on its arguments and on the slots it reads.
 */
#include "features/Contacts/AddUserViewController.h"
#include "OrganizationHooks.h"

#include "basescreens/GroupChatSeams.h"
#include "Logic/OrganizationNetManage.h"
#include "features/Contacts/ContactGroupPages.h"
#include "OrgDetailSeams.h"
#include "Organization_Detail_VC.h"
#include "features/Conversation/ConversationSeams.h"
#include "client/GetData/GetDataHooks.h"

namespace OrganizationHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.syncOrganizationUserPhone = [](const QString& orgId) {
            OrganizationNetManage::syncOrganizationUserPhoneWithOrgId(orgId);
        };
        // Nothing comes back through this slot: the last argument is left empty and the lambda
        // returns no value.
        h.getOrgManageInfo = [](const QString& orgId) { OrganizationNetManage::getOrgManageInfo(orgId, {}); };
    });
    // The organisation's detail page from its chat's menu and from the contacts' header menu.
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.openOrganizationDetail = [](const QString& orgId) { Organization_Detail_VC::openOwn(orgId); };
    });
    ContactORG_View::seams().openOrganizationDetail = [](const QString& orgId) {
        Organization_Detail_VC::openOwn(orgId);
    };
    // The page's add-member row opens the add-people menu for the organisation; the meeting
    // activity row opens what the organisations page's menu opens, whenever that is installed.
    OrgDetailSeams& detail = OrgDetailSeams::shared();
    detail.openAddPeople = [](const QString& orgId) {
        AddUserViewController::open(AddUserViewController::kOrganization, orgId);
    };
    // An action already in the slot is kept. Otherwise openActivityAdd must be set before install
    // runs for this branch to be taken. The lambda looks it up again at each call, so a later
    // replacement is the one that runs.
    if (!detail.openMeetingActivity && ContactORG_View::seams().openActivityAdd) {
        detail.openMeetingActivity = [](const QString& orgId) {
            if (const auto open = ContactORG_View::seams().openActivityAdd) open(orgId);
        };
    }
    ConversationSeams::update([](ConversationSeams& s) {
        s.agreeApplySubordinate = [](const QString& me, const QString& applyUid, const QString& orgId,
                                     const QString& optOrgId, double applyTime) {
            OrganizationNetManage::agreeApplySubordinate(me, applyUid, orgId, optOrgId, applyTime, {});
        };
        // Same path as the agreement, with the reason as an extra argument before the empty
        // completion.
        s.refuseApplySubordinate = [](const QString& me, const QString& applyUid, const QString& orgId,
                                      const QString& optOrgId, double applyTime, const QString& reason) {
            OrganizationNetManage::refuseApplySubordinate(me, applyUid, orgId, optOrgId, applyTime, reason, {});
        };
    });
}

}  // namespace OrganizationHooks
