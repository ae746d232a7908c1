#pragma once
// Plugs the contact screens into the session, the notice list and the login screen: the group
// chooser after a friend request is accepted, the answers to friend requests in the
// notification list, and the avatar of a known number on the login screen. Called once at
// start-up.
namespace ContactsHooks {

void install();

}  // namespace ContactsHooks
