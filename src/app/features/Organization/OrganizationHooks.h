#pragma once
// Plugs the organisation features into the session and the notice list: re-reading member
// phones after a pushed member change, the management information the notices ask for, and
// the answers to an application to become a direct subordinate, and the organisation's detail
// page from the chat and contacts menus. Called once at start-up.
namespace OrganizationHooks {

void install();

}  // namespace OrganizationHooks
