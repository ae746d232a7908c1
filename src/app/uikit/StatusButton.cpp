/*
 * Shows a status as a coloured icon-font glyph, with the colours taken from the theme.
 */
#include "uikit/StatusButton.h"

#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"

namespace {

QPixmap glyph(const QString& code, const QString& hex) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(code, hex, StatusButton::kIconSize));
}

}  // namespace

StatusButton::StatusButton(QWidget* parent) : platform::Button(platform::Button::Type::Custom, parent) {
    // Matches the initial status_, which is set without going through setStatus().
    setImage(glyph(PNIconCodes::E854, PNColor::c()->pn_btngray_n()));
}

void StatusButton::setStatus(int status) {
    setEnabled(true);
    // The theme is asked on each call and an unchanged status is not skipped, so setting the same
    // status again redraws the glyph in the theme's present colours.
    const auto theme = PNColor::c();
    switch (status) {
    case kNotTicked: setImage(glyph(PNIconCodes::E854, theme->pn_btngray_n())); break;
    case kTicked: setImage(glyph(PNIconCodes::E849, theme->pn_common())); break;
    case kDisabled:
        setImage(glyph(PNIconCodes::E851, theme->pn_btngray_n()));
        setEnabled(false);
        break;
    default: break;
    }
    status_ = status;
}
