#pragma once
// The configuration file's XML property list writer, for other small files of that form.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace PlistFile {
// Writes the dictionary as an XML property list, atomically; false when it cannot.
bool write(const QString& path, const QVariantMap& values);
}
