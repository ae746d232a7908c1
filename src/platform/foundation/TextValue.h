#pragma once
// The platform's text-to-number conversions (integerValue, doubleValue, boolValue of a
// text): the leading number after white space, 0 when the text does not start with one.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace platform::TextValue {

qint64 integerValue(QStringView text);  // clamps to the 64-bit range on overflow
int intValue(QStringView text);         // clamps to the 32-bit range
double doubleValue(QStringView text);
float floatValue(QStringView text);
// YES when the first character after white space, an optional sign and leading zeros is
// "Y", "y", "T", "t" or a digit 1 to 9.
bool boolValue(QStringView text);

// The platform's description of a number as text ("5", "2.5", "1"/"0" for booleans).
QString numberText(const QVariant& number);

// True when the variant holds a number (booleans included), as the platform's NSNumber.
bool isNumber(const QVariant& v);
bool isText(const QVariant& v);

}  // namespace platform::TextValue
