#pragma once
// Number helpers: counting up and down, flipping a 0/1 flag, and a size in readable units.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace PNNumber {

// The number's integer value (a text by its leading number) plus or minus n.
qint64 addInt(const QVariant& number, qint64 n);
inline qint64 addAuto(const QVariant& number) { return addInt(number, 1); }
qint64 subInt(const QVariant& number, qint64 n);
inline qint64 subAuto(const QVariant& number) { return subInt(number, 1); }
// 1 when the value is 0, otherwise 0: flips a stored chosen-or-not flag.
double minus(const QVariant& number);

// "1022 bytes", "1.0 KB", "1.5 MB", "2.0 GB": each unit up to 1023 of it.
QString toHumanReadableSize(double bytes);

}  // namespace PNNumber
