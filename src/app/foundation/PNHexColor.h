#pragma once
// Colours from the hex texts in which the app keeps them ("#45c01a", eight digits being
// alpha first) and from numbers.
#include <QtGui/QColor>

class QString;

namespace PNHexColor {

// Six digits are RRGGBB, seven or more AARRGGBB; "#" or "0x" may lead, blanks around are
// ignored, either case. A text without a hex digit gives opaque black.
QColor colorWithHexString(const QString& text);
QColor colorWithHex(quint32 rgb);          // 0xRRGGBB, alpha 1
QColor colorWithAlphaHex(quint32 argb);    // 0xAARRGGBB
// Components 0 to 255; alpha 0 to 1.
QColor colorWithRed255(double red, double green, double blue, double alpha);
// Each component a random whole number 0 to 254 over 255; alpha 1.
QColor randomColor();

}  // namespace PNHexColor
