#pragma once
// Plugs the qun screens into the session, the qun chat and the notice list: the SMS offer of an
// add-by-phone reply, the qun chat's rename and quit and its member management, and the answers
// to a qun invitation. Called once at start-up.
namespace QunHooks {

void install();

}  // namespace QunHooks
