/*
 * Turns hex texts and numeric components into QColor values. A hex text is stripped of blanks and
 * its prefix, scanned digit by digit into one number, and then handed to the six-digit or the
 * alpha form by its length. Both of those cut the number into bytes and scale each from 0-255 to
 * 0-1.
 */
#include "foundation/PNHexColor.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

namespace PNHexColor {

QColor colorWithHexString(const QString& text) {
    QString rest = text.trimmed().toUpper();
    if (rest.startsWith(QLatin1String("0X"))) rest.remove(0, 2);
    else if (rest.startsWith(u'#')) rest.remove(0, 1);
    // Scan the leading hex digits as an unsigned 32-bit number, held at the top on overflow.
    quint64 value = 0;
    for (const QChar c : rest) {
        const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                      : (c >= u'A' && c <= u'F')       ? c.unicode() - 'A' + 10
                                                       : -1;
        if (d < 0) break;
        // The product is formed in 64 bits, so it cannot wrap before it is capped. Once at
        // 0xFFFFFFFF the value stays there, whatever digits follow.
        value = std::min<quint64>(value * 16 + quint64(d), 0xFFFFFFFFu);
    }
    // "#45c01a" leaves six characters and becomes an opaque colour; "#8045c01a" leaves eight, so
    // its top byte 0x80 becomes an alpha of 128/255.
    return rest.size() < 7 ? colorWithHex(quint32(value)) : colorWithAlphaHex(quint32(value));
}

QColor colorWithHex(quint32 rgb) {
    return QColor::fromRgbF(float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f,
                            float(rgb & 0xFF) / 255.f, 1.f);
}

QColor colorWithAlphaHex(quint32 argb) {
    return QColor::fromRgbF(float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f,
                            float(argb & 0xFF) / 255.f, float((argb >> 24) & 0xFF) / 255.f);
}

QColor colorWithRed255(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0),
                            float(alpha));
}

QColor randomColor() {
    auto* g = QRandomGenerator::global();
    return colorWithRed255(g->bounded(255), g->bounded(255), g->bounded(255), 1.0);
}

}  // namespace PNHexColor
