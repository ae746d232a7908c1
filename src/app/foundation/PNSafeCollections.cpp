/*
 * Checks indexes and values before touching a list or map, so a bad one leaves the container
 * unchanged.
 */
#include "foundation/PNSafeCollections.h"

#include "foundation/ExtensionLog.h"

namespace PNSafe {

void logMisuse() { ExtensionLog::shared().appendExceptionError(); }

QVariant objectAtIndex(const QVariantList& list, qsizetype index) {
    if (index >= 0 && index < list.size()) return list.at(index);
    logMisuse();
    return QVariant();
}

bool addObject(QVariantList& list, const QVariant& object) {
    if (!object.isValid()) {
        logMisuse();
        return false;
    }
    list.append(object);
    return true;
}

bool insertObject(QVariantList& list, const QVariant& object, qsizetype index) {
    // An index equal to the size is allowed and appends: with 3 elements, 3 works and 4 is
    // refused.
    if (!object.isValid() || index < 0 || index > list.size()) {
        logMisuse();
        return false;
    }
    list.insert(index, object);
    return true;
}

void setObject(QVariantMap& map, const QVariant& object, const QString& key) {
    // Only a null key is refused here; an empty but non-null string is stored.
    if (!object.isValid() || key.isNull()) return;
    map.insert(key, object);
}

}  // namespace PNSafe
