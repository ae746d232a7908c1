#pragma once
// Puts the video screens behind the places that open them: the video box of the announcement
// list and detail, the video button of every chat input bar and the discover tab's live list.
namespace VideoScreens {

void install();

}  // namespace VideoScreens
