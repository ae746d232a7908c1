#pragma once
// The app's folders under its data root: QStandardPaths::AppDataLocation, or PELLION_HOME
// when that is set. Each folder is created on first use.
#include <QtCore/QString>

namespace platform::Paths {

QString root();
QString documents();           // <root>/Documents
QString library();             // <root>/Library
QString caches();              // <root>/Library/Caches
QString applicationSupport();  // <root>/Library/Application Support
QString preferences();         // <root>/Library/Preferences
QString temporary();           // <root>/tmp

// Reduces a name that came from outside (server, peer) to a safe base name: no
// separators, no "..", no leading dot, no control characters. Empty when nothing is left.
QString safeFileName(const QString& name);

}  // namespace platform::Paths
