/*
 * Builds and styles the app's two standard buttons. Each builder makes a button of the shared size
 * and passes it to the matching style method, which can also restyle an existing button and
 * ignores null.
 */
#include "uikit/UICommonButton.h"

#include "uikit/PNButtonExtension.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNColor.h"
#include "ui/Button.h"
#include "ui/Window.h"

namespace {

platform::Button* build(const QString& title) {
    // No parent is given, so the caller has to place the button and see to its lifetime.
    auto* b = new platform::Button(platform::Button::Type::Custom);
    // The width is read once, at build time: an application frame of 320 gives 280.
    PNView::setFrame(b, QRectF(0, 0, platform::ScreenMetrics::applicationFrame().width() - UICommonButton::kHorizontalInset,
                               UICommonButton::kHeight));
    b->setTitle(title);
    return b;
}

}  // namespace

platform::Button* UICommonButton::buildCommonButtonWithTitle(const QString& title) {
    platform::Button* b = build(title);
    setCommonButtonStyle(b);
    return b;
}

platform::Button* UICommonButton::buildWhiteButtonWithTitle(const QString& title) {
    platform::Button* b = build(title);
    setWhiteButtonStyle(b);
    return b;
}

void UICommonButton::setCommonButtonStyle(platform::Button* button) {
    if (!button) return;
    const auto theme = PNColor::c();
    // Clears the border that the white style sets, so a button can be switched from one style to
    // the other.
    button->setBorder(0, QColor());
    button->setCornerRadius(kCornerRadius);
    button->setTitleColor(Qt::white);
    PNButton::setBackgroundColorNormal(button, PNString::color(theme->pn_common()));
    PNButton::setBackgroundColorActive(button, PNString::color(theme->pn_common_p()));
}

void UICommonButton::setWhiteButtonStyle(platform::Button* button) {
    if (!button) return;
    const auto theme = PNColor::c();
    button->setBorder(0.1, PNString::color(QStringLiteral("eeeeee")));
    button->setCornerRadius(kCornerRadius);
    button->setTitleColor(Qt::black);
    PNButton::setBackgroundColorNormal(button, Qt::white);
    PNButton::setBackgroundColorActive(button, PNString::color(theme->pn_cell_bg_p()));
}
