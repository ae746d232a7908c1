/*
 * Posts organisation-change notices and filters received ones; an absent or empty id reads as an
 * empty string, which matches every organisation.
 */
#include "OrgManageNotice.h"

#include "PNNotificationCenter.h"

namespace OrgManageNotice {

void post(const QString& route, const QString& orgId) {
    PNNotificationCenter::postNotificationInMainName(kName, route, QVariantMap{{kOrgIdKey, orgId}});
}

bool concerns(const QVariantMap& userInfo, const QString& orgId) {
    const QString named = userInfo.value(kOrgIdKey).toString();
    return named.isEmpty() || named == orgId;
}

}  // namespace OrgManageNotice
