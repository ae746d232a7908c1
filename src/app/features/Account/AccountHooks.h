#pragma once
// Plugs the account screens into the session: the profile set-up after a registration login.
// Called once at start-up.
namespace AccountHooks {

void install();

}  // namespace AccountHooks
