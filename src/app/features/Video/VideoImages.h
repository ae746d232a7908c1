#pragma once
// The video screens' own pictures, drawn in code: the play and pause button, the cover
// placeholder of the live list and the play mark over a cover.
namespace VideoImages {

// Registers "video_play.png", "video_pause.png", "video_zelta.png" and "video_link_pic.png";
// a shipped file of the same name wins. Safe to call often.
void registerImages();

}  // namespace VideoImages
