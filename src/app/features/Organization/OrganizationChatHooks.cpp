/*
 * Wires the organisation screens to the navigation, member search and setting requests they use. A
 * setting change runs from a sender to its request, whose RtData outcome is reduced to the single
 * bool that Done takes.
 */
#include "OrganizationChatHooks.h"

#include "basescreens/BaseViewController.h"
#include "foundation/RtData.h"
#include "Logic/OrganizationNetManage.h"
#include "features/Setting/Gengduo_VC.h"
#include "OrgSettingSenders.h"
#include "OrganizationChat_VC.h"
#include "OrganizationSetting_ViewController.h"
#include "Organization_SelectMember_VC.h"
#include "client/GetData/GetData.h"

namespace OrganizationChatHooks {

void install() {
    OrganizationChat_VC::installEntryPoints();
    Gengduo_VC::setOrganizationSettingsAction(
        [] { BaseViewController::pushViewController(new OrganizationSetting_ViewController, true); });
    // The same uid is passed as both uid and optUid; done hears only of a search that succeeded.
    Organization_SelectMember_VC::setFetchMembers(
        [](const QString& uid, const QString& orgId, auto done) {
            OrganizationNetManage::searchOrganizationMemebers(uid, uid, orgId, std::move(done));
        });
    // Each answers whether the server took the change; the requests store it themselves.
    const auto answer = [](OrgSettingSenders::Done done) {
        // The reply can come after the sender has returned, so the callback must own done rather
        // than refer to it.
        return [done = std::move(done)](const RtData& outcome) {
            if (done) done(outcome.status());
        };
    };
    OrgSettingSenders senders;
    // answer is captured by value because the stored senders outlive this function's locals.
    senders.setInvisible = [answer](const QString& orgId, bool invisible, OrgSettingSenders::Done done) {
        GetData::data().setOrgUserInvisibleByOrgId(orgId, invisible, answer(std::move(done)));
    };
    senders.setBlackMsg = [answer](const QString& orgId, bool black, OrgSettingSenders::Done done) {
        GetData::data().setOrgBlackMessageByOrgId(orgId, black ? 1 : 0, answer(std::move(done)));
    };
    // The ring and vibration requests call back on failure too, after their alert, which is what
    // lets done run with false.
    senders.setRing = [answer](const QStringList& orgIds, bool ring, OrgSettingSenders::Done done) {
        OrganizationNetManage::setOrgWillBeRing(orgIds, ring, answer(std::move(done)));
    };
    senders.setVibration = [answer](const QStringList& orgIds, bool vibration, OrgSettingSenders::Done done) {
        OrganizationNetManage::setOrgWillBeVibration(orgIds, vibration, answer(std::move(done)));
    };
    senders.setRemark = [answer](const QString& orgId, const QString& uid, const QString& remark,
                                 OrgSettingSenders::Done done) {
        GetData::data().setOrgUserRemarkByOrgId(orgId, uid, remark, answer(std::move(done)));
    };
    // Comes last because the store takes a copy: a member set on senders after this would not
    // reach it.
    OrgSettingSenders::install(senders);
}

}  // namespace OrganizationChatHooks
