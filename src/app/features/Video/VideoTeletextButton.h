#pragma once
// The full-width "图文速记" button of the video screens: a title row over the page's light
// background with a line at its top; a touch opens the announcement's teletext live, read-only.
#include <QtCore/QString>

#include <functional>

#include "stores/AnnouncementModel.h"

class QWidget;
namespace platform {
class Button;
}

namespace VideoTeletextButton {

inline const QString kTitle = QStringLiteral("图文速记");
constexpr double kHeight = 38;

// `record` gives the announcement as the screen holds it at the touch.
platform::Button* make(QWidget* parent, double width, std::function<AnnouncementModel()> record);

}  // namespace VideoTeletextButton
