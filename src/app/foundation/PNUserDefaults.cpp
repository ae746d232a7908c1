/*
 * Reads typed values from a user defaults store, giving the caller's default when the store has
 * none. Each form without a store passes shared() to the form that takes one, so the rule for a
 * missing key stands in one place. Numbers and booleans are fetched as text and then converted by
 * TextValue.
 */
#include "foundation/PNUserDefaults.h"

#include "foundation/TextValue.h"
#include "foundation/UserDefaults.h"

namespace PNUserDefaults {
namespace TV = platform::TextValue;

platform::UserDefaults& shared() { return platform::UserDefaults::standard(); }

QVariant objectForKey(platform::UserDefaults& store, const QString& key, const QVariant& def) {
    const QVariant v = store.objectForKey(key);
    // Validity alone decides: a stored 0 or empty text is a valid QVariant and is returned, not
    // the default.
    return v.isValid() ? v : def;
}

QString stringForKey(platform::UserDefaults& store, const QString& key, const QString& def) {
    return store.stringForKey(key).value_or(def);
}

QVariantList arrayForKey(platform::UserDefaults& store, const QString& key,
                         const QVariantList& def) {
    // A stored empty list is still a value, so it wins over the default.
    return store.arrayForKey(key).value_or(def);
}

QVariantMap dictionaryForKey(platform::UserDefaults& store, const QString& key,
                             const QVariantMap& def) {
    return store.dictionaryForKey(key).value_or(def);
}

qint64 integerForKey(platform::UserDefaults& store, const QString& key, qint64 def) {
    const auto text = store.stringForKey(key);
    // The test is whether a text exists, not what it converts to: a stored "0" with a default of 5
    // gives 0.
    return text ? TV::integerValue(*text) : def;
}

float floatForKey(platform::UserDefaults& store, const QString& key, float def) {
    const auto text = store.stringForKey(key);
    return text ? TV::floatValue(*text) : def;
}

double doubleForKey(platform::UserDefaults& store, const QString& key, double def) {
    const auto text = store.stringForKey(key);
    return text ? TV::doubleValue(*text) : def;
}

bool boolForKey(platform::UserDefaults& store, const QString& key, bool def) {
    const auto text = store.stringForKey(key);
    // With a default of true, a stored empty text still gives false.
    return text ? TV::boolValue(*text) : def;
}

void setObjectNotNil(platform::UserDefaults& store, const QVariant& value, const QString& key) {
    // A QVariant holding 0 or an empty text is valid and is stored, so such values can overwrite
    // an old one, but no call here can clear a key.
    if (value.isValid()) store.setObject(value, key);
}

QVariant objectForKey(const QString& key, const QVariant& def) {
    // The store as first argument selects the other overload, so this does not call itself; the
    // wrappers below rely on the same.
    return objectForKey(shared(), key, def);
}
QString stringForKey(const QString& key, const QString& def) {
    return stringForKey(shared(), key, def);
}
QVariantList arrayForKey(const QString& key, const QVariantList& def) {
    return arrayForKey(shared(), key, def);
}
QVariantMap dictionaryForKey(const QString& key, const QVariantMap& def) {
    return dictionaryForKey(shared(), key, def);
}
qint64 integerForKey(const QString& key, qint64 def) { return integerForKey(shared(), key, def); }
float floatForKey(const QString& key, float def) { return floatForKey(shared(), key, def); }
double doubleForKey(const QString& key, double def) { return doubleForKey(shared(), key, def); }
bool boolForKey(const QString& key, bool def) { return boolForKey(shared(), key, def); }
void setObjectNotNil(const QVariant& value, const QString& key) {
    setObjectNotNil(shared(), value, key);
}

}  // namespace PNUserDefaults
