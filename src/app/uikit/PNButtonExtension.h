#pragma once
// A button of a type and size in one call, and property-style access to the title, title
// colour, image, background image and background colour of the normal, highlighted ("Active")
// and selected states.
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

#include "ui/Button.h"

namespace PNButton {

// A button of the type whose frame is (0, 0, size).
platform::Button* buttonWithType(platform::Button::Type type, const QSizeF& size);

#define PN_BUTTON_STATE_ACCESSORS(State)                                        \
    QString title##State(const platform::Button* b);                            \
    void setTitle##State(platform::Button* b, const QString& title);            \
    QColor titleColor##State(const platform::Button* b);                        \
    void setTitleColor##State(platform::Button* b, const QColor& color);        \
    QPixmap image##State(const platform::Button* b);                            \
    void setImage##State(platform::Button* b, const QPixmap& image);            \
    QPixmap backgroundImage##State(const platform::Button* b);                  \
    void setBackgroundImage##State(platform::Button* b, const QPixmap& image);  \
    /* The average colour of the state's background image. */                  \
    QColor backgroundColor##State(const platform::Button* b);                   \
    /* A 20 x 20 image of the colour becomes the state's background image. */  \
    void setBackgroundColor##State(platform::Button* b, const QColor& color);

PN_BUTTON_STATE_ACCESSORS(Normal)
PN_BUTTON_STATE_ACCESSORS(Active)
PN_BUTTON_STATE_ACCESSORS(Selected)
#undef PN_BUTTON_STATE_ACCESSORS

}  // namespace PNButton
