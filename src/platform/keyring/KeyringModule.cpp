#include "keyring/KeyringModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcKeyringModule, "pellion.keyring.module")

namespace platform {

namespace {

const KeyringModule* loadKeyringModule() {
    const QString besideProgram =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kKeyringModuleLibraryName));
    for (const QString& name : {besideProgram, QString::fromLatin1(kKeyringModuleLibraryName)}) {
        QLibrary library(name);
        if (!library.load()) continue;
        if (auto entry = reinterpret_cast<KeyringModuleEntry>(library.resolve(kKeyringModuleEntryName))) {
            if (const KeyringModule* module = entry()) return module;
        }
        library.unload();
    }
    qCWarning(lcKeyringModule) << "the keyring library cannot be loaded: secrets stay in the private file";
    return nullptr;
}

}  // namespace

const KeyringModule* keyringModule() {
    static std::once_flag once;
    static const KeyringModule* loaded = nullptr;
    std::call_once(once, [] { loaded = loadKeyringModule(); });
    return loaded;
}

}  // namespace platform
