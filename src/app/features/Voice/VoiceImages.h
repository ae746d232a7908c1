#pragma once
// The pictures of the voice screens and bubbles, drawn in code and registered by file name
// with the screen layer's images the first time they are asked for (a file of the same name
// under resources/images wins):
//   "audioPlaySomeone0<f>.png"  f = 1..3: the playing frames of someone else's voice bubble
//   "record_speak_btn.png", "record_stop_btn.png", "record_play_btn.png",
//   "record_play_btn_on.png"     the recording screen's round buttons
//   "record_scope_<n>.png"       n = 0..5: the level picture, n bars lit
//   "retake_btn.png", "retake_btn_on.png"  discard, as a circular arrow
//   "start.png", "stop_on.png"   the play button's background, stopped and playing
#include <QtCore/QSizeF>
#include <QtCore/QStringList>

class VoiceImages {
public:
    static constexpr QSizeF kBubbleFrameSize{20, 20};
    static constexpr QSizeF kRecordButtonSize{80, 80};
    static constexpr QSizeF kScopeSize{64, 40};
    static constexpr QSizeF kRetakeSize{25, 25};
    static constexpr QSizeF kAudioButtonSize{180, 57};
    static constexpr int kScopeLevels = 6;

    // Registers every drawing once; later calls do nothing.
    static void registerImages();
    static QStringList imageNames();
};
