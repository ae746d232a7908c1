/*
 * Reads loosely typed fields of a QVariantMap and makes changed copies of such maps. The typed
 * reads pass through scalar(), which turns a missing or unsuitable field into an invalid QVariant
 * that then reads as zero; the narrower integer reads build on integerForKey and floatForKey on
 * doubleForKey. Renaming and stripping call themselves for nested dictionaries and return a new
 * map. Only setValueForAllKeys changes the map it is given.
 */
#include "foundation/PNDictionaryExtension.h"

#include <limits>

#include "foundation/PNObjectExtension.h"
#include "foundation/TextValue.h"

namespace PNDictionary {
namespace TV = platform::TextValue;

namespace {
// The field when it is a number or a text; an invalid QVariant otherwise.
QVariant scalar(const QVariantMap& d, const QString& key) {
    const QVariant v = d.value(key);
    return TV::isNumber(v) || TV::isText(v) ? v : QVariant();
}
}  // namespace

bool boolForKey(const QVariantMap& d, const QString& key) {
    const QVariant v = scalar(d, key);
    if (TV::isText(v)) return TV::boolValue(v.toString());
    // Floating values are compared as doubles, since a fraction such as 0.4 would become 0 as an
    // integer and read as false.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble() != 0;
    return v.isValid() && v.toLongLong() != 0;
}

qint64 integerForKey(const QVariantMap& d, const QString& key) {
    const QVariant v = scalar(d, key);
    if (TV::isText(v)) return TV::integerValue(v.toString());
    // Floating values are converted by hand: the cast drops the fraction, so 2.7 gives 2 and -2.7
    // gives -2, and it is undefined for NaN or for values outside the qint64 range, which are
    // therefore caught first.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double x = v.toDouble();
        // Only NaN differs from itself.
        if (!(x == x)) return 0;
        // The limit lies a little below the qint64 maximum of about 9.223e18, so doubles from
        // 9.2e18 up already give the maximum.
        if (x >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (x <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(x);
    }
    return v.toLongLong();
}

int intForKey(const QVariantMap& d, const QString& key) {
    const qint64 n = integerForKey(d, key);
    // Saturates instead of wrapping: 3000000000 gives 2147483647.
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 longLongForKey(const QVariantMap& d, const QString& key) { return integerForKey(d, key); }

quint64 unsignedLongLongForKey(const QVariantMap& d, const QString& key) {
    const QVariant v = scalar(d, key);
    // A stored quint64 is returned directly, because values above the qint64 maximum would not
    // survive the path through integerForKey. Other kinds take that path, and a negative result
    // becomes 0.
    if (v.typeId() == QMetaType::ULongLong) return v.toULongLong();
    const qint64 n = integerForKey(d, key);
    return n < 0 ? 0 : quint64(n);
}

double doubleForKey(const QVariantMap& d, const QString& key) {
    const QVariant v = scalar(d, key);
    return TV::isText(v) ? TV::doubleValue(v.toString()) : v.toDouble();
}

float floatForKey(const QVariantMap& d, const QString& key) { return float(doubleForKey(d, key)); }

QString stringForKey(const QVariantMap& d, const QString& key) {
    // Looking up by iterator tells a missing key from one present with a null value; the latter
    // still goes to PNObject::description.
    const auto it = d.constFind(key);
    if (it == d.constEnd()) return QString();
    return PNObject::description(*it);
}

QVariantMap replaceKeyFrom(const QVariantMap& d, const QString& from, const QString& to) {
    // The record is shared and only what changes is written: every stored server record comes
    // through here, most with one key to rename and no nested dictionary, and a copy built key by
    // key cost more than storing the record.
    QVariantMap out = d;
    // The walk is over `d` while the inserts go to `out`, which detaches from the shared data at
    // its first change, so the iterators stay valid.
    for (auto it = d.constBegin(); it != d.constEnd(); ++it)
        if (it->typeId() == QMetaType::QVariantMap) out.insert(it.key(), replaceKeyFrom(it->toMap(), from, to));
    const auto renamed = d.constFind(from);
    // Equal names must leave here: further down the key would be removed and, being present in `d`
    // and not less than itself, not put back.
    if (renamed == d.constEnd() || renamed->typeId() == QMetaType::QVariantMap || from == to) return out;
    const QVariant value = *renamed;
    // With both keys present, renaming "id" to "uid" keeps the old "uid" value, as "uid" sorts
    // later; renaming "uid" to "id" overwrites the old "id" value.
    out.remove(from);
    // Of the renamed key and one already named `to`, the later in key order wins, as a copy made
    // in key order left it.
    if (!d.contains(to) || to < from) out.insert(to, value);
    return out;
}

namespace {
bool isOf(const QVariant& v, QMetaType type) {
    // A null can be held as a nullptr_t value or as an invalid QVariant, so both count when nulls
    // are stripped.
    if (type == QMetaType::fromType<std::nullptr_t>() && !v.isValid()) return true;
    return v.metaType() == type;
}
}  // namespace

// Containers are recognised before the type test, so they are kept even when nothing is left in
// them. Stripping nulls from {"a": null, "b": [null, 1, [2, {"c": null}]]} gives {"b": [1, [{}]]}.
QVariantMap removeObjectByClass(const QVariantMap& d, QMetaType type) {
    QVariantMap out;
    for (auto it = d.constBegin(); it != d.constEnd(); ++it) {
        const QVariant& v = *it;
        if (v.typeId() == QMetaType::QVariantMap) {
            out.insert(it.key(), removeObjectByClass(v.toMap(), type));
        } else if (v.typeId() == QMetaType::QVariantList) {
            QVariantList kept;
            for (const QVariant& e : v.toList()) {
                if (e.typeId() == QMetaType::QVariantMap) {
                    kept.append(removeObjectByClass(e.toMap(), type));
                } else if (e.typeId() == QMetaType::QVariantList) {
                    // Inside a nested list only its dictionaries survive.
                    QVariantList inner;
                    for (const QVariant& x : e.toList())
                        if (x.typeId() == QMetaType::QVariantMap)
                            inner.append(removeObjectByClass(x.toMap(), type));
                    // The QVariant wrapper keeps the inner list as one element; appending a bare
                    // QVariantList would add its items to `kept` one by one.
                    kept.append(QVariant(inner));
                } else if (!isOf(e, type)) {
                    kept.append(e);
                }
            }
            out.insert(it.key(), kept);
        } else if (!isOf(v, type)) {
            out.insert(it.key(), v);
        }
    }
    return out;
}

QString keyForValue(const QVariantMap& d, const QVariant& value) {
    for (auto it = d.constBegin(); it != d.constEnd(); ++it)
        if (*it == value) return it.key();
    return QStringLiteral("");
}

void setValueForAllKeys(QVariantMap& d, const QVariant& value) {
    // Only values are overwritten, so the iterators stay valid, and begin() detaches first,
    // leaving other copies of the map unchanged.
    for (auto it = d.begin(); it != d.end(); ++it) *it = value;
}

qint64 countForValue(const QVariantMap& d, const QVariant& value) {
    qint64 n = 0;
    for (const QVariant& v : d)
        if (v == value) ++n;
    return n;
}

// Each kept entry holds the value passed in, not the stored one. QVariant compares numbers across
// numeric types, so a stored qint64 1 matched by an int 1 comes out as an int.
QVariantMap filterForValue(const QVariantMap& d, const QVariant& value) {
    QVariantMap out;
    for (auto it = d.constBegin(); it != d.constEnd(); ++it)
        if (*it == value) out.insert(it.key(), value);
    return out;
}

}  // namespace PNDictionary
