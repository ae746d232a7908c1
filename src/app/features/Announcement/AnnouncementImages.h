#pragma once
// The pictures the announcement lists, the bar and the cards name, drawn in code and
// registered under their file names with the screen layer's images:
//   "sms-massage.png", "selfOrganization.png", "OtherOrganization.png", "directly.png"
//                                   the marks after a publisher's name (SMS, own organisation,
//                                   another organisation, passed down)
//   "ann_read.png", "ann_overdue.png"  the corner marks of a read and an expired card
//   "video_Zelta.png", "video_link_pic.png"  the video box without a cover, and its play mark
//   "notice_board_up.png", "arrow_enter_pic.png"  the bar's handle and its "enter" arrow
// A file of the same name under resources/images is used instead of the drawing.
#include <QtCore/QSizeF>

class AnnouncementImages {
public:
    static constexpr QSizeF kMarkSize{16, 16};
    static constexpr QSizeF kCornerMarkSize{60, 43};
    static constexpr QSizeF kVideoCoverSize{320, 180};
    static constexpr QSizeF kPlayMarkSize{50, 50};
    static constexpr QSizeF kHandleSize{60, 12};
    static constexpr QSizeF kEnterArrowSize{8, 13};

    // Registers every drawing once (and the pictures of the kit the cards share); later calls
    // do nothing.
    static void registerImages();
};
