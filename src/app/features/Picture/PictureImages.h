#pragma once
// The pictures the picture, file and sharing screens name, drawn in code (never another app's
// assets) and registered under their file names with the screen layer's images:
//   "icon_file.png"       the file icon of file bubbles, file lists and the file send screen
//   "default_pic@2x.png"  the picture shown when a preview has no thumbnail
//   "icon.png"            the app's small icon (the thumbnail of shared media)
//   "icon_session.png", "icon_timeline.png", "icon_weibo.png"  the three share activities
// A file of the same name under resources/images is used instead of the drawing.
#include <QtCore/QSizeF>

class PictureImages {
public:
    static constexpr QSizeF kFileIconSize{45, 55};
    static constexpr QSizeF kDefaultPictureSize{120, 90};
    static constexpr QSizeF kAppIconSize{60, 60};
    static constexpr QSizeF kActivityIconSize{60, 60};

    // Registers every drawing once; later calls do nothing.
    static void registerImages();
};
