#pragma once
// Wires the tag discussion groups into the app at start-up: the notice handlers of group
// messages, joins and exits; the group chat's pages, sends, unread count and detail screen;
// the conversation list's look-up and opening of a group; the resend's clean-up; the tag
// registry's industry for the industry logic; the tag map's hot-chat button; and the groups
// named by the user's own detail at login.
#include <QtCore/QVariant>

namespace DiscussionHooks {
void install();
// Stores the groups of the user's detail ("user_info") and their conversation rows: the
// user's own tag group at once, the industry groups after the user's industries are fetched.
void storeUserDetailGroups(const QVariantMap& userInfo);
}
