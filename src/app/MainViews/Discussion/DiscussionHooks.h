#pragma once
// Wires the tag discussion groups into the app at start-up: the notice handlers of group
// messages, joins and exits; the group chat's pages, sends, unread count and detail screen;
// the conversation list's look-up and opening of a group; the resend's clean-up; and the tag
// registry's industry for the industry logic.
namespace DiscussionHooks {
void install();
}
