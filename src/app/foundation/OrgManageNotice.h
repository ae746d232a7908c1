#pragma once
// "postOrganizationManageChanged": a setting of an organisation changed, by the signed-in user
// (the object is the request's route) or elsewhere (the pushed notice's route), or a change
// failed ("set organization manage failed"). The user info names the organisation, so that
// each open screen reacts to its own organisation only.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace OrgManageNotice {

inline const QString kName = QStringLiteral("postOrganizationManageChanged");
inline const QString kOrgIdKey = QStringLiteral("org_id");
inline const QString kFailed = QStringLiteral("set organization manage failed");

// Posts on the main thread: `route` as the object, the organisation in the user info.
void post(const QString& route, const QString& orgId);

// Whether a notice with this user info concerns the organisation: it names it, or (a failure
// or an older poster) names none.
bool concerns(const QVariantMap& userInfo, const QString& orgId);

}  // namespace OrgManageNotice
