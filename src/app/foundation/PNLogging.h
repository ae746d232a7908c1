#pragma once
// Logging categories of the app shell's helpers.
#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPNExtension)
Q_DECLARE_LOGGING_CATEGORY(lcShareMethods)
