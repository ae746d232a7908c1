/*
 * Defines the logging categories under the names that logging filter rules match.
 */
#include "foundation/PNLogging.h"

Q_LOGGING_CATEGORY(lcPNExtension, "pellion.appcore.extension")
Q_LOGGING_CATEGORY(lcShareMethods, "pellion.appcore.sharemethods")
