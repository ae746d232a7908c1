#pragma once
// What the app may say about the machine it runs on.
#include <QtCore/QString>

namespace platform::Device {

QString hostName();
QString osName();     // "Linux", ...
QString osVersion();  // the kernel or distribution version
QString model();      // a model text: product name and CPU architecture
QString name();       // the machine's name as the user set it (host name here)

}  // namespace platform::Device
