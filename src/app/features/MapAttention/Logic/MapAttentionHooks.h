#pragma once
// Plugs map attention into the parts that use it without knowing it: the settings copy behind
// the app-wide helpers, the user detail's settings and battery notice for the server client,
// the notice list's answers to a request (and to a sign-up's second confirmation), the
// user detail page's request and footprint, and the organisation menu's batch screens. Called once at start-up.
namespace MapAttentionHooks {

void install();

}  // namespace MapAttentionHooks
