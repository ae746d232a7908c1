#pragma once
// Configuration files under resources/config/, read once per file and kept for the run.
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace PNResourceConfig {

// The folder: $PELLION_RESOURCES_DIR/config when the variable is set, else the build's
// resources folder.
QString directory();
// The top-level object of <directory>/<fileName>; empty when the file is missing or is not
// a JSON object (logged once).
QVariantMap object(const QString& fileName);
QString stringValue(const QString& fileName, const QString& key);

}  // namespace PNResourceConfig
