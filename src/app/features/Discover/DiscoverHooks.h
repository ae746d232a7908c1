#pragma once
// Wires the discover features into the app at start-up: the tab forgets its user at every
// login, the conversation list opens the newspaper channel and the activity list and asks for
// the banner's activities, and the contacts tab's "创建行业" opens the industry creation.
namespace DiscoverHooks {
void install();
}
