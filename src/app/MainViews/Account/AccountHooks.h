#pragma once
// Plugs the account screens into the session and the "more" tab: the profile set-up after a
// registration login, and the logout row with its confirmation. Called once at start-up.
namespace AccountHooks {

inline constexpr const char* kLogoutConfirmText = "注销后您将不能接收到推送消息，再次进入需重新登录。";

void install();
// The logout row's action: the confirmation, then the logout on "确定".
void confirmLogout();

}  // namespace AccountHooks
