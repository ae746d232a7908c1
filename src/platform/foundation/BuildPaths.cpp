// The only file compiled with the clone's path (see Paths.h for why).
#include "Paths.h"

#include <QtCore/QtGlobal>

namespace platform::Paths {

QString sourceTree() {
    return QStringLiteral(PELLION_SOURCE_DIR);
}

QString resources() {
    const QString env = qEnvironmentVariable("PELLION_RESOURCES_DIR");
    return env.isEmpty() ? QStringLiteral(PELLION_SOURCE_DIR "/resources") : env;
}

}  // namespace platform::Paths
