#pragma once
// Dictionary helpers for server replies: typed reads of a field, renaming a key and stripping
// values of a kind at every depth, and look-ups and updates by value.
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace PNDictionary {

// Typed reads of a field by the platform's conversions: a number converts to the asked type,
// a text from its leading number ("12abc" is 12); bool is YES for a text starting, after
// white space, a sign and zeros, with Y, y, T, t or 1-9. 0 / NO for a missing key or a value
// that is neither number nor text.
bool boolForKey(const QVariantMap& d, const QString& key);
qint64 integerForKey(const QVariantMap& d, const QString& key);
int intForKey(const QVariantMap& d, const QString& key);
qint64 longLongForKey(const QVariantMap& d, const QString& key);
quint64 unsignedLongLongForKey(const QVariantMap& d, const QString& key);
double doubleForKey(const QVariantMap& d, const QString& key);
float floatForKey(const QVariantMap& d, const QString& key);
// The value's description (a text itself, a number its decimal text); a null QString for a
// missing key.
QString stringForKey(const QVariantMap& d, const QString& key);

// A copy with the key `from` renamed `to`, in nested dictionaries too (not inside lists); a
// key whose value is a dictionary keeps its name.
QVariantMap replaceKeyFrom(const QVariantMap& d, const QString& from, const QString& to);
// A copy without the values of the type at any depth of dictionaries, lists of dictionaries
// and lists of lists of dictionaries. With QMetaType::fromType<std::nullptr_t>() it strips
// the null values of a parsed reply.
QVariantMap removeObjectByClass(const QVariantMap& d, QMetaType type);
// The first key (in key order) whose value equals the value; "" when none.
QString keyForValue(const QVariantMap& d, const QVariant& value);

// Stores the value under every key already present.
void setValueForAllKeys(QVariantMap& d, const QVariant& value);
qint64 countForValue(const QVariantMap& d, const QVariant& value);
// The entries whose value equals the value.
QVariantMap filterForValue(const QVariantMap& d, const QVariant& value);

}  // namespace PNDictionary
