/*
 * Converts text to numbers leniently and describes stored numbers as text. The parsers skip white
 * space, take an optional sign, read as far as the text still fits and ignore the rest, so bad
 * input gives 0 or false rather than an error. intValue() and floatValue() narrow the results of
 * the wider parsers. isNumber() and isText() sort variants by their stored type, without trying a
 * conversion, and numberText() expects a variant that isNumber() accepts.
 */
#include "TextValue.h"

#include <cmath>
#include <limits>
#include <string>

namespace platform::TextValue {
namespace {
qsizetype skipSpace(QStringView t, qsizetype i) {
    while (i < t.size() && t[i].isSpace()) ++i;
    return i;
}
}  // namespace

qint64 integerValue(QStringView t) {
    qsizetype i = skipSpace(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    quint64 value = 0;
    bool overflow = false;
    // The magnitude is gathered unsigned, and the negative side reaches one further:
    // 9223372036854775808 against 9223372036854775807.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        const quint64 digit = t[i].unicode() - u'0';
        // Tests before multiplying, so value * 10 + digit cannot pass the limit. At
        // 922337203685477580 a positive number still takes a 7, but an 8 lowers the bound to
        // 922337203685477579 and clamps. Later digits are read but leave the value at the limit.
        if (value > (limit - digit) / 10) {
            overflow = true;
            value = limit;
        } else if (!overflow) {
            value = value * 10 + digit;
        }
    }
    // The lowest value is returned by name because its magnitude does not fit in a qint64 to be
    // negated.
    if (negative) return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

int intValue(QStringView t) {
    const qint64 v = integerValue(t);
    // Clamps instead of cutting off high bits: "3000000000" gives 2147483647.
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double doubleValue(QStringView t) {
    // Collect the longest leading decimal number (sign, digits, point, exponent) and
    // convert it with the C locale, so that "3.5abc" is 3.5 and "abc" is 0.
    qsizetype i = skipSpace(t, 0);
    std::string s;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) s += char(t[i++].unicode());
    bool digits = false;
    // isDigit() also accepts digits of other scripts; the bound of 128 keeps to ASCII, which the
    // cast to char needs.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) { s += char(t[i++].unicode()); digits = true; }
    if (i < t.size() && t[i] == u'.') {
        s += '.';
        ++i;
        while (i < t.size() && t[i].unicode() < 128 && t[i].isDigit()) { s += char(t[i++].unicode()); digits = true; }
    }
    if (!digits) return 0.0;
    // The exponent is gathered apart and joined only when it has a digit, so "2e" and "2e+x" both
    // read as 2.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        std::string exp = "e";
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exp += char(t[j++].unicode());
        bool expDigits = false;
        while (j < t.size() && t[j].unicode() < 128 && t[j].isDigit()) { exp += char(t[j++].unicode()); expDigits = true; }
        if (expDigits) s += exp;
    }
    return std::strtod(s.c_str(), nullptr);
}

float floatValue(QStringView t) { return float(doubleValue(t)); }

bool boolValue(QStringView t) {
    qsizetype i = skipSpace(t, 0);
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    while (i < t.size() && t[i] == u'0') ++i;
    // Text that ends here held nothing but space, a sign or zeros, so "000" is false, while "-007"
    // goes on to its 7 and is true.
    if (i >= t.size()) return false;
    const QChar c = t[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

QString numberText(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // Whole values below 1e15 print without a point or exponent, so 5.0 gives "5". The
            // finite test comes first because infinity also equals its own floor and has no
            // integer form.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
                return QString::number(qint64(d));
            return QString::number(d, 'g', 15);
        }
        // Unsigned kinds go through the unsigned conversion, so values above the signed 64-bit
        // maximum keep their digits.
        case QMetaType::ULongLong:
        case QMetaType::ULong:
        case QMetaType::UInt:
            return QString::number(v.toULongLong());
        default:
            return QString::number(v.toLongLong());
    }
}

}  // namespace platform::TextValue
