#pragma once
// The images the tag map draws (in code): a pin per kind word ("icon_map_hobby.png",
// "icon_map_adept.png", "icon_map_need.png", "icon_map_answer.png"), the numbered group pins
// 2 to 10 of each ("icon_map_hobby_2.png"), the volunteer and asker pins, the like mark of a
// person row ("icon_good_small.png") and the hot-chat button ("icon_map_discuss").
namespace TagMapMarks {

// Registers them; once.
void installImages();

}  // namespace TagMapMarks
