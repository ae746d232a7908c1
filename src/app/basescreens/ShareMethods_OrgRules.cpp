// Small rules about organisations and users: the Q&A service's expert level, its system
// organisations, whether the contacts tab lists organisations, organisation do-not-disturb
// and how an administrative-area name is shown. Missing rows never restrict anything.
#include "basescreens/ShareMethods.h"

#include "foundation/PNUserDefaults.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_Protocol.h"
#include "stores/CD_User_UserCreateInfo.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"

namespace {

const QString kOrgRulesAlertTitle = QStringLiteral("温馨提示");
const QString kPartnerNoDisturbText =
    QStringLiteral("由于对方在[%1]组织中设置了组织内免打扰，同组织的您无法与TA一对一聊天或打电话");
const QString kSelfNoDisturbText =
    QStringLiteral("由于您在[%1]组织中设置了组织内免打扰，同组织的您无法与TA一对一聊天或打电话");

QString orgNameOfMember(const CD_OrganizationUser& member) {
    const auto org = member.organization();
    return org ? org->org_name() : QString();
}

// An item of a list read as a whole number: numbers as they are, texts only when they are
// entirely a number ("12" yes, "112" is 112, "12a" is no number).
bool orgRulesItemIsNumber(const QVariant& item, qint64 wanted) {
    bool ok = false;
    const qint64 value = item.toString().trimmed().toLongLong(&ok);
    return ok && value == wanted;
}

}  // namespace

qint64 ShareMethods::checkZeltaUserLevel(const QString& uid) {
    bool read = false;
    const auto user = CD_UserManager::getUserByUid(uid, &read);
    if (!user) {
        // Stores the profile for later calls (not when the store could not be read, which
        // says nothing of what it holds); this call goes on without it.
        if (read) ShareMethodsSeams::current().getUserFromServerByUid(uid);
        return 0;
    }
    const auto info = user->userCreateInfo();
    if (!info) return 0;
    // Compared as numbers: a text search would take 112 or 120 for the expert level.
    for (const QVariant& item : info->create_types())
        if (orgRulesItemIsNumber(item, kZeltaExpertLevel)) return kZeltaExpertLevel;
    return 0;
}

bool ShareMethods::checkOrgIsZeltaByOrgId(const QString& orgId) {
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId);
    if (!org) return false;
    const QString sysOrgId = PNUserDefaults::stringForKey(QStringLiteral("zelta_voice_sys_org_id"), QString());
    for (const QVariant& id : org->org_sys_org_ids())
        if (id.toString() == sysOrgId) return true;
    return false;
}

bool ShareMethods::checkDisplayOrgItem() {
    const auto me = CD_UserManager::getUserByUid(GetData::data().myUid());
    if (me) {
        if (const auto rights = me->manageAuthority()) {
            if (rights->create_org() || rights->create_industry_org()) return true;
        }
    }
    if (!CD_OrganizationManager::getAllOrganizations().isEmpty()) return true;
    return me && me->is_org();
}

bool ShareMethods::canContactForOrgNoDisturbByUid(const QString& uid, const PNEnterInfo& enterInfo) {
    QString orgId;
    switch (enterInfo.enterType()) {
    case PNEnterInfo::Activity: {
        const auto activity = CD_ActivityManager::getActivityByActivityId(enterInfo.enterId());
        if (activity) orgId = activity->create_org_id();
        break;
    }
    case PNEnterInfo::Organization:
    case PNEnterInfo::ZeltaOrganization:
        orgId = enterInfo.enterId();
        break;
    default:
        return true;
    }
    if (orgId.isEmpty()) return true;
    if (const auto partner = CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId);
        partner && partner->org_no_disturb()) {
        AlertView_Alert::alertWithTitle(kOrgRulesAlertTitle, kPartnerNoDisturbText.arg(orgNameOfMember(*partner)));
        return false;
    }
    if (const auto mine = CD_OrganizationUserManager::getOrganizationUserByUid(GetData::data().myUid(), orgId);
        mine && mine->org_no_disturb()) {
        AlertView_Alert::alertWithTitle(kOrgRulesAlertTitle, kSelfNoDisturbText.arg(orgNameOfMember(*mine)));
        return false;
    }
    return true;
}

bool ShareMethods::canContactForOrgNoDisturbByUser(const CD_User_Protocol* user) {
    if (!user || user->userType() != CD_User_Protocol::kUserTypeOrganization) return true;
    const auto* member = dynamic_cast<const CD_OrganizationUser*>(user);
    if (!member || !member->org_no_disturb()) return true;
    AlertView_Alert::alertWithTitle(kOrgRulesAlertTitle, kPartnerNoDisturbText.arg(orgNameOfMember(*member)));
    return false;
}

QString ShareMethods::getDisplayAdministrationName(const QString& name) {
    return name == QStringLiteral("无") ? QStringLiteral("") : name;
}
