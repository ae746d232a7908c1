#pragma once
// Plugs the industry store into the session: the look-up of an industry by id and person and
// the storing of a person's industries from a detailed profile, and the pushed order to
// refresh the industries and applications. Called once at start-up.
#include <QtCore/QString>

namespace IndustryHooks {

inline const QString kNotificationRefreshDiscover = QStringLiteral("kNotificationRefreshDiscover");

void install();
// The answer to "notify_sync_app_list": industries, then applications, then the discover tab.
void handleSyncApplication();

}  // namespace IndustryHooks
