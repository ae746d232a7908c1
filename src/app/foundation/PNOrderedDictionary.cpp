/*
 * Keeps values by key in dictionary_ and the order of the keys in array_. Each key must be in
 * both, and once in array_, so every change updates the two together. Setting an existing key
 * keeps its place, while the insert functions remove it first and place it anew. PNPair gives the
 * text of a key and a value.
 */
#include "foundation/PNOrderedDictionary.h"

#include <QtCore/QLocale>

#include "foundation/PNObjectExtension.h"
#include "foundation/PNSafeCollections.h"

PNOrderedDictionary::PNOrderedDictionary(qsizetype capacity) {
    dictionary_.reserve(capacity);
    array_.reserve(capacity);
}

void PNOrderedDictionary::setObject(const QVariant& object, const QString& key) {
    // An invalid object or a null key is ignored without notice; an empty but non-null key is
    // accepted.
    if (!object.isValid() || key.isNull()) return;
    // This test has to come before the insert, or a new key would be found already and never reach
    // array_.
    if (!dictionary_.contains(key)) array_.append(key);
    dictionary_.insert(key, object);
}

void PNOrderedDictionary::removeObjectForKey(const QString& key) {
    dictionary_.remove(key);
    array_.removeAll(key);
}

QStringList PNOrderedDictionary::reverseKeyEnumerator() const {
    QStringList keys(array_.crbegin(), array_.crend());
    return keys;
}

QString PNOrderedDictionary::keyAtIndex(qsizetype index) const {
    // When there is no entry at the index the result is a null QString, which setObject would
    // refuse as a key.
    return PNSafe::objectAtIndex(array_, index).value_or(QString());
}

void PNOrderedDictionary::insertObject(const QVariant& object, const QString& key,
                                       qsizetype index) {
    if (!object.isValid() || key.isNull()) return;
    // Removing first keeps the key from being listed twice, and index then counts positions
    // without it: with a, b, c, inserting a at 2 gives b, c, a.
    removeObjectForKey(key);
    array_.insert(std::clamp<qsizetype>(index, 0, array_.size()), key);
    dictionary_.insert(key, object);
}

void PNOrderedDictionary::insertObject(
    const QVariant& object, const QString& key,
    const std::function<int(const QString&, const QString&)>& compare) {
    if (!object.isValid() || key.isNull()) return;
    removeObjectForKey(key);
    // The new key goes before the first one it does not sort after, so the list should already be
    // in compare's order. With b and d, inserting c stops at position 1.
    qsizetype at = 0;
    while (at < array_.size() && compare(key, array_.at(at)) > 0) ++at;
    array_.insert(at, key);
    dictionary_.insert(key, object);
}

void PNOrderedDictionary::insertObjectSorted(const QVariant& object, const QString& key) {
    // Compares UTF-16 code values with case, so "Z" comes before "a".
    insertObject(object, key, [](const QString& a, const QString& b) {
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    });
}

// The order of array_ is lost here, because QVariantMap sorts by key.
QVariantMap PNOrderedDictionary::copy() const {
    QVariantMap out;
    for (auto it = dictionary_.constBegin(); it != dictionary_.constEnd(); ++it)
        out.insert(it.key(), *it);
    return out;
}

QString PNOrderedDictionary::descriptionWithLocale(const QLocale& locale, quint32 level) const {
    // A level is four spaces and entries stand four further in: at level 1 the braces are indented
    // by four and the entries by eight.
    const QString prefix = QString(QStringLiteral("    ")).repeated(qsizetype(level));
    QString text = prefix + QStringLiteral("{\n");
    for (const QString& key : array_) {
        const QVariant v = dictionary_.value(key);
        const QString valueText = v.metaType() == QMetaType::fromType<PNOrderedDictionary>()
                                      ? v.value<PNOrderedDictionary>().descriptionWithLocale(locale, level)
                                      : PNObject::description(v);
        text += QStringLiteral("%1    %2 = %3;\n").arg(prefix, key, valueText);
    }
    text += prefix + QStringLiteral("}\n");
    return text;
}

QString PNOrderedDictionary::description() const { return descriptionWithLocale(QLocale(), 0); }

QString PNPair::keyString() const {
    // An invalid key gives a null QString here, where description would give "(null)".
    return key_.isValid() ? PNObject::description(key_) : QString();
}

QString PNPair::valueString() const {
    return value_.isValid() ? PNObject::description(value_) : QString();
}
