#pragma once
// The desktop keyring's client (the secret service on the session bus, over qt6keychain) lives
// in a library of its own (libpellion_keyring, next to the program), loaded the first time the
// keychain finds a keyring to use, so that the program starts without it. Without the library
// the keychain keeps its secrets in its private file, as it does without a keyring.
#include <QtCore/QString>

namespace platform {

enum class KeyringRead { Found, NotFound, Failed };

struct KeyringModule {
    // Reads the entry, waiting for the keyring at most `timeoutMs`; `text` is set when Found.
    KeyringRead (*read)(const QString& service, const QString& key, int timeoutMs, QString* text);
    // Starts writing the entry; not waited for.
    void (*write)(const QString& service, const QString& key, const QString& text);
};

// The library's one entry point, found by the name below.
using KeyringModuleEntry = const KeyringModule* (*)();
inline constexpr char kKeyringModuleEntryName[] = "pellion_keyring_module";
inline constexpr char kKeyringModuleLibraryName[] = "pellion_keyring";

// The loaded library, loaded on the first call from the program's folder (or the library path);
// nullptr when it cannot be loaded. Thread-safe; the library stays loaded.
const KeyringModule* keyringModule();

}  // namespace platform
