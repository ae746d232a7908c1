#pragma once
// Plugs the organisation chat and the member's own settings into the app: organisation rows
// and notification taps open the organisation chat screen, the "more" tab offers the settings
// menu. Called once at start-up.
namespace OrganizationChatHooks {

void install();

}  // namespace OrganizationChatHooks
