/*
 * Does small sums on numbers held in a QVariant and formats byte counts. Texts are read through
 * TextValue and other values through QVariant's own conversion, so a counter kept as text can be
 * counted up as well.
 */
#include "foundation/PNNumberExtension.h"

#include "foundation/TextValue.h"

namespace PNNumber {
namespace {
qint64 integerOf(const QVariant& v) {
    if (platform::TextValue::isText(v)) return platform::TextValue::integerValue(v.toString());
    return v.toLongLong();
}
double doubleOf(const QVariant& v) {
    if (platform::TextValue::isText(v)) return platform::TextValue::doubleValue(v.toString());
    return v.toDouble();
}
}  // namespace

qint64 addInt(const QVariant& number, qint64 n) { return integerOf(number) + n; }
qint64 subInt(const QVariant& number, qint64 n) { return integerOf(number) - n; }
double minus(const QVariant& number) { return doubleOf(number) == 0 ? 1.0 : 0.0; }

QString toHumanReadableSize(double bytes) {
    const float v = float(bytes);
    // The limit is 1023, not 1024: 1022 prints "1022 bytes", while 1023 goes on to the next unit
    // and 1023/1024 = 0.999 rounds to "1.0 KB".
    if (v < 1023) return QString::asprintf("%1.0f bytes", v);
    if (v / 1024 < 1023) return QString::asprintf("%1.1f KB", v / 1024);
    if (v / 1048576 < 1023) return QString::asprintf("%1.1f MB", v / 1048576);
    return QString::asprintf("%1.1f GB", v / 1073741824);
}

}  // namespace PNNumber
