#pragma once
// The app's two standard full-width buttons: the accent button (white title on the skin's
// accent colour) and the white button (black title on white with a thin light border). The
// skin's colours are read when a style is applied; a button keeps them after a skin change.
#include <QtCore/QString>

namespace platform {
class Button;
}

class UICommonButton {
public:
    static constexpr double kHorizontalInset = 40;
    static constexpr double kHeight = 46;
    static constexpr double kCornerRadius = 8;

    // At (0, 0), the application frame's width less 40 by 46 points.
    static platform::Button* buildCommonButtonWithTitle(const QString& title);
    static platform::Button* buildWhiteButtonWithTitle(const QString& title);
    static void setCommonButtonStyle(platform::Button* button);
    static void setWhiteButtonStyle(platform::Button* button);
};
