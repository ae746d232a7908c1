/*
 * Takes its answers from QSysInfo; the OS name and version fall back to the kernel's when the
 * product is unknown.
 */
#include "Device.h"

#include <QtCore/QSysInfo>

namespace platform::Device {

QString hostName() { return QSysInfo::machineHostName(); }

QString osName() {
    const QString type = QSysInfo::productType();
    // Keeps only the first word of the product name: "Debian GNU/Linux 12" gives "Debian".
    return type == QLatin1String("unknown") ? QSysInfo::kernelType() : QSysInfo::prettyProductName().section(u' ', 0, 0);
}

QString osVersion() {
    const QString v = QSysInfo::productVersion();
    return v == QLatin1String("unknown") ? QSysInfo::kernelVersion() : v;
}

QString model() {
    return QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
}

QString name() { return hostName(); }

}  // namespace platform::Device
