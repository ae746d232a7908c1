#pragma once
// Puts the video screens behind the places that open them: the video box of the announcement
// list and detail, the video button of every chat input bar, the discover tab's live list and
// its rows; and the related topics strip into the announcement detail.
namespace VideoScreens {

void install();

}  // namespace VideoScreens
