#pragma once
// Logging: Qt message categories per subsystem, and the console log "console.log" in the
// documents folder that the app uploads after a login. Every message goes to the file and to
// stderr with the values of credential-like keys (password, token, username, mobile, phone)
// replaced by "***"; callers still log the fact of an event, never its credentials.
#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

Q_DECLARE_LOGGING_CATEGORY(lcFoundation)

namespace platform::Log {

// Installs the handler that copies every message to the log file as well as to stderr.
// Installing again does nothing.
void install();
QString filePath();
// Past kMaxFileBytes the file keeps its newest kKeptBytes, from the first whole line in them:
// lines not yet uploaded are the ones that matter.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr qint64 kKeptBytes = 2 * 1024 * 1024;
// Removes the log file (after an upload the server accepted); the next message starts a new
// one. Answers whether there was a file to remove.
bool clear();
// The message with the values of credential-like keys replaced by "***": key=value,
// key: value, "key":"value" and Qt's debug form ("key", QVariant(QString, "value")).
QString redact(const QString& message);

}  // namespace platform::Log
