#pragma once
// Typed reads of the user defaults with a default for a missing key, and a store that never
// removes a value for a missing object. Each operation reads the shared store unless given
// another one.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace platform {
class UserDefaults;
}

namespace PNUserDefaults {

// The app's shared store (the platform's standard user defaults).
platform::UserDefaults& shared();

QVariant objectForKey(const QString& key, const QVariant& def);
QVariant objectForKey(platform::UserDefaults& store, const QString& key, const QVariant& def);
// A stored text, or the text of a stored number; the default otherwise.
QString stringForKey(const QString& key, const QString& def);
QString stringForKey(platform::UserDefaults& store, const QString& key, const QString& def);
QVariantList arrayForKey(const QString& key, const QVariantList& def);
QVariantList arrayForKey(platform::UserDefaults& store, const QString& key,
                         const QVariantList& def);
QVariantMap dictionaryForKey(const QString& key, const QVariantMap& def);
QVariantMap dictionaryForKey(platform::UserDefaults& store, const QString& key,
                             const QVariantMap& def);

// The stored value read as text and converted by the platform's text rules (leading number,
// 0 when none; a stored empty text is 0 / NO, not the default). The default only when the
// key holds no text or number.
qint64 integerForKey(const QString& key, qint64 def);
qint64 integerForKey(platform::UserDefaults& store, const QString& key, qint64 def);
float floatForKey(const QString& key, float def);
float floatForKey(platform::UserDefaults& store, const QString& key, float def);
double doubleForKey(const QString& key, double def);
double doubleForKey(platform::UserDefaults& store, const QString& key, double def);
bool boolForKey(const QString& key, bool def);
bool boolForKey(platform::UserDefaults& store, const QString& key, bool def);

// Stores the value when it is valid; an invalid (nil) value leaves the stored one in place.
void setObjectNotNil(const QVariant& value, const QString& key);
void setObjectNotNil(platform::UserDefaults& store, const QVariant& value, const QString& key);

}  // namespace PNUserDefaults
