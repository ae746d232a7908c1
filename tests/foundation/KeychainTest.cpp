#include <gtest/gtest.h>

#include <QtCore/QFile>

#include "foundation/Keychain.h"
#include "foundation/UserDefaults.h"

using namespace platform;

TEST(Keychain, SecretsPersistInAPrivateFileAndNeverInTheDefaults) {
    Keychain::shared().setValue("k_api_http_token", "secret-token-123");
    Keychain::shared().setValue("gone", "x");
    EXPECT_TRUE(Keychain::shared().remove("gone"));
    EXPECT_FALSE(Keychain::shared().usesKeyring());

    Keychain::reloadShared();
    EXPECT_EQ(Keychain::shared().value("k_api_http_token").value(), "secret-token-123");
    EXPECT_FALSE(Keychain::shared().value("gone").has_value());
    EXPECT_EQ(Keychain::shared().valueOr("missing", "d"), "d");

    QFile f(Keychain::shared().filePath());
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                 QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    UserDefaults::standard().synchronize();
    QFile defaults(UserDefaults::standard().filePath());
    if (defaults.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(defaults.readAll().contains("secret-token-123"));
    }
}

#ifdef PELLION_HAVE_KEYCHAIN
#include "keyring/KeyringModule.h"

// The keyring's client is a library of its own beside the programs; the keychain finds it and
// both of its calls.
TEST(Keychain, KeyringLibraryLoadsBesideTheProgram) {
    const KeyringModule* keyring = keyringModule();
    ASSERT_NE(keyring, nullptr);
    EXPECT_NE(keyring->read, nullptr);
    EXPECT_NE(keyring->write, nullptr);
    EXPECT_EQ(keyringModule(), keyring);  // loaded once
}
#endif
