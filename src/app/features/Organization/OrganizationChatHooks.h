#pragma once
// Plugs the organisation chat and the member's own settings into the app: organisation rows
// and notification taps open the organisation chat screen, the "more" tab offers the settings
// menu, and the member chooser and the settings screens get their server requests. Called
// once at start-up.
namespace OrganizationChatHooks {

void install();

}  // namespace OrganizationChatHooks
