#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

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

// A launch opens the keychain on a worker while it builds its screens: the use that comes
// meanwhile waits for that opening and reads the same secrets, and an opening overtaken by a
// reload (another data root) opens nothing, so the next use reads the root then current.
TEST(Keychain, BackgroundOpenServesTheNextUseAndAReloadDropsIt) {
    Keychain::shared().setValue("k_api_http_token", "tok-1");
    Keychain::reloadShared();
    Keychain::openSharedInBackground();
    EXPECT_EQ(Keychain::shared().valueOr("k_api_http_token"), "tok-1");
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(Keychain::shared().valueOr("k_api_http_token"), "tok-1");

    // The opening held behind busy workers until after the reload.
    QThreadPool& pool = *QThreadPool::globalInstance();
    QSemaphore started, release;
    const int workers = pool.maxThreadCount();
    for (int i = 0; i < workers; ++i) pool.start([&] {
        started.release();
        release.acquire();
    });
    started.acquire(workers);
    Keychain::reloadShared();
    Keychain::openSharedInBackground();
    Keychain::reloadShared();
    release.release(workers);
    pool.waitForDone();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    qputenv("PELLION_HOME", other.path().toLocal8Bit());
    EXPECT_TRUE(Keychain::shared().filePath().startsWith(other.path())) << qPrintable(Keychain::shared().filePath());
    EXPECT_FALSE(Keychain::shared().value("k_api_http_token").has_value());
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
