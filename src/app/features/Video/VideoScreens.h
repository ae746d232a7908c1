#pragma once
// Puts the video screens behind the places that open them: the video box of the announcement
// list and detail, the video button of every chat input bar, the discover tab's live list and
// its rows; and the related topics strip into the announcement detail.
class BaseViewController;
class QString;

namespace VideoScreens {

void install();
// What a video screen is from its start: titled, dark, without the navigation and status
// bars, not popped by a swipe (the player takes the drags).
void prepareScreen(BaseViewController* screen, const QString& title);
// The navigation and status bars hidden while a video screen shows, and back when it leaves.
void setBarsHidden(BaseViewController* screen, bool hidden);

}  // namespace VideoScreens
