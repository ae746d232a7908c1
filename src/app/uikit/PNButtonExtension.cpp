/*
 * Offers free functions that read and write a button's title, title colour, image and background
 * for three states, plus a way to create a button of a given size. One macro is expanded per
 * state, so the three sets behave alike, and nothing is stored outside the button. A background
 * colour has no slot of its own: it is written as a plain image and read back as an average.
 */
#include "uikit/PNButtonExtension.h"

#include "uikit/PNFrameTransform.h"
#include "uikit/PNImageExtension.h"

namespace {

constexpr double kColorImageSide = 20;

constexpr platform::ControlState kNormal = platform::ControlStateFlag::Normal;
constexpr platform::ControlState kActive = platform::ControlStateFlag::Highlighted;
constexpr platform::ControlState kSelected = platform::ControlStateFlag::Selected;

}  // namespace

namespace PNButton {

// The button has no parent, so the caller must give it one or delete it.
platform::Button* buttonWithType(platform::Button::Type type, const QSizeF& size) {
    auto* button = new platform::Button(type);
    PNView::setFrame(button, QRectF(QPointF(0, 0), size));
    return button;
}

// State is pasted into the names and flag is passed on: Normal yields titleNormal and
// setTitleNormal. Setting a background colour replaces that state's background image, and the
// reverse. Keep // comments out of the body, since joined lines would be swallowed by them.
#define PN_BUTTON_STATE_DEFINITIONS(State, flag)                                                   \
    QString title##State(const platform::Button* b) { return b->title(flag); }                     \
    void setTitle##State(platform::Button* b, const QString& title) { b->setTitle(title, flag); } \
    QColor titleColor##State(const platform::Button* b) { return b->titleColor(flag); }            \
    void setTitleColor##State(platform::Button* b, const QColor& color) {                          \
        b->setTitleColor(color, flag);                                                             \
    }                                                                                              \
    QPixmap image##State(const platform::Button* b) { return b->image(flag); }                     \
    void setImage##State(platform::Button* b, const QPixmap& image) { b->setImage(image, flag); } \
    QPixmap backgroundImage##State(const platform::Button* b) { return b->backgroundImage(flag); } \
    void setBackgroundImage##State(platform::Button* b, const QPixmap& image) {                    \
        b->setBackgroundImage(image, flag);                                                        \
    }                                                                                              \
    QColor backgroundColor##State(const platform::Button* b) {                                     \
        return PNImage::averageColor(b->backgroundImage(flag).toImage());                          \
    }                                                                                              \
    void setBackgroundColor##State(platform::Button* b, const QColor& color) {                     \
        b->setBackgroundImage(                                                                     \
            QPixmap::fromImage(PNImage::imageWithColor(color, QSizeF(kColorImageSide, kColorImageSide))), \
            flag);                                                                                 \
    }

// The second name is Active, but it stands for the button's Highlighted state.
PN_BUTTON_STATE_DEFINITIONS(Normal, kNormal)
PN_BUTTON_STATE_DEFINITIONS(Active, kActive)
PN_BUTTON_STATE_DEFINITIONS(Selected, kSelected)
#undef PN_BUTTON_STATE_DEFINITIONS

}  // namespace PNButton
