#pragma once
// Guarded collection access: reading past the end answers nothing, adding or inserting
// nothing is skipped, and each such misuse is written with the call stack to the extension
// log ("ExecptionError"). Storing a nil value or key into a dictionary is skipped silently.
// Use these wherever an index or value comes from data rather than from the code's own loop.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace PNSafe {

// Appends an "ExecptionError" entry with the caller's stack to ExtensionLog::shared().
void logMisuse();

template <class T>
std::optional<T> objectAtIndex(const QList<T>& list, qsizetype index) {
    if (index >= 0 && index < list.size()) return list.at(index);
    logMisuse();
    return std::nullopt;
}
// An invalid QVariant past the end.
QVariant objectAtIndex(const QVariantList& list, qsizetype index);

// Skips (and logs) an invalid QVariant.
bool addObject(QVariantList& list, const QVariant& object);
// Skips (and logs) an invalid QVariant, and an index outside 0...count, which would corrupt
// the list.
bool insertObject(QVariantList& list, const QVariant& object, qsizetype index);
template <class T>
bool insertObject(QList<T>& list, const T& object, qsizetype index) {
    if (index < 0 || index > list.size()) {
        logMisuse();
        return false;
    }
    list.insert(index, object);
    return true;
}

// Stores only when both the value and the key are present (valid, non-empty key); logs nothing.
void setObject(QVariantMap& map, const QVariant& object, const QString& key);

}  // namespace PNSafe
