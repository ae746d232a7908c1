#pragma once
// Puts the video screens behind the places that open them: the video box of the announcement
// list and detail, and the video button of every chat input bar.
namespace VideoScreens {

void install();

}  // namespace VideoScreens
