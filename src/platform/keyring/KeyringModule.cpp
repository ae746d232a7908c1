#include "keyring/KeyringModule.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcKeyringModule, "pellion.keyring.module")

namespace platform {

namespace {

const KeyringModule* loadKeyringModule() {
    const KeyringModule* module = nullptr;
    loadModuleEntry(kKeyringModuleLibraryName, kKeyringModuleEntryName, [&](QFunctionPointer entry) {
        module = reinterpret_cast<KeyringModuleEntry>(entry)();
        return module != nullptr;
    });
    if (!module) qCWarning(lcKeyringModule) << "the keyring library cannot be loaded: secrets stay in the private file";
    return module;
}

}  // namespace

const KeyringModule* keyringModule() {
    static std::once_flag once;
    static const KeyringModule* loaded = nullptr;
    std::call_once(once, [] { loaded = loadKeyringModule(); });
    return loaded;
}

}  // namespace platform
