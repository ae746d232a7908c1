#pragma once
// Logging: Qt message categories per subsystem, and a log file under the caches folder that
// the app can upload later. Nothing secret (passwords, hashes, tokens, order strings) is ever
// passed to the log; callers log the fact of an event, not its credentials.
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

Q_DECLARE_LOGGING_CATEGORY(lcFoundation)

namespace platform::Log {

// Installs the handler that copies every message to the log file as well as to stderr.
void install();
QString filePath();
// Cuts the log file to nothing (after an upload the server accepted).
void clear();

}  // namespace platform::Log
