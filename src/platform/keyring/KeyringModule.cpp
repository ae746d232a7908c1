/*
 * Resolves the keyring library's function table on the first call and hands that same pointer,
 * null after a failed load, to later callers without trying the load again.
 */
#include "keyring/KeyringModule.h"

#include <QtCore/QLoggingCategory>

#include "foundation/ModuleLibrary.h"

Q_LOGGING_CATEGORY(lcKeyringModule, "pellion.keyring.module")

namespace platform {

const KeyringModule* keyringModule() {
    // Thread-safe once: a static's first initialisation.
    static const KeyringModule* const loaded = loadModuleTable<KeyringModule, KeyringModuleEntry>(
        kKeyringModuleLibraryName, kKeyringModuleEntryName, lcKeyringModule,
        "the keyring library cannot be loaded: secrets stay in the private file");
    return loaded;
}

}  // namespace platform
