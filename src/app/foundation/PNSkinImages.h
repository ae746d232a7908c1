#pragma once
// The pictures that the skins name, drawn in code in each skin's colours the first time they
// are asked for and registered under their file names with the screen layer's images:
//   "ad_bg_<style>.png"         header background of the profile and user detail screens
//   "skin_bg_<style>.png"       preview of a skin in the skin chooser
//   "bubbleMine_<style>.png"    the user's own chat bubble (stretch it by kBubbleCapInsets)
//   "bubbleMineAudio_<style>.png" the user's own voice-message bubble
//   "audioPlayMine0<f>.png", "audioPlayMine1<f>.png"  voice-playing frames: series 0 for the
//                               light bubbles of styles 0 and 1, series 1 for styles 2 to 4
//   "trv_pic.png"               the organisation avatar under style 0
//   "qun_pic.png"               the group picture of the verification alert
//   kChoiceOn, kChoiceOff       the round marks of a choice among options, chosen or not
// A file of the same name under resources/images is used instead of the drawing.
#include <QtCore/QMargins>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>

class PNSkinImages {
public:
    static constexpr int kStyleCount = 5;
    // Frame 0 is the picture at rest (all waves), frames 1 to 3 show one to three waves.
    static constexpr int kAudioFrameCount = 4;
    static constexpr QSizeF kHeaderSize{375, 180};
    static constexpr QSizeF kPreviewSize{90, 160};
    static constexpr QSizeF kBubbleSize{50, 40};
    static constexpr QSizeF kAudioFrameSize{20, 20};
    static constexpr QSizeF kOrganizationAvatarSize{120, 120};
    static constexpr QSizeF kGroupPictureSize{88, 88};
    static constexpr QSizeF kChoiceSize{19, 19};
    static constexpr const char* kChoiceOn = "activity_sendsms_on.png";
    static constexpr const char* kChoiceOff = "activity_sendsms_off.png";
    // The parts of a bubble that keep their size when it is stretched: the rounded corners and,
    // on the right, the tail.
    static constexpr QMargins kBubbleCapInsets{12, 26, 18, 12};

    // Registers every drawing once; later calls do nothing.
    static void registerImages();
    // Every name registered (for each style, each frame).
    static QStringList imageNames();
};
