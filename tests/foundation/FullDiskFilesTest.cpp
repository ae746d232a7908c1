// Settings and secrets on a disk that really fills: a write the disk refuses never replaces
// the file (a small write fails only at its flush, which the rename must not pass over), the
// changes stay pending and are written once space is back, and the user hears of the full
// disk once.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include "TestHelpers.h"
#include "foundation/Keychain.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "foundation/WholeFile.h"
#include "store/small_disk.h"

using namespace platform;

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr int kSettings = 60;

void writeSettings(UserDefaults& d, const QString& round) {
    for (int i = 0; i < kSettings; ++i) d.setObject(QStringLiteral("value%1").arg(i), QStringLiteral("%1-%2").arg(round).arg(i));
}

}  // namespace

TEST(FilesOnAFullDisk, SettingsAndSecretsKeepTheirFileAndAreWrittenOnceSpaceIsBack) {
    testsupport::VirtualClock clock;
    // The library folder (settings, secrets) on a small disk of its own, opened there anew.
    SmallDisk disk(Paths::library(), "1m", [] {
        UserDefaults::reloadStandard();
        Keychain::reloadShared();
    });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    UserDefaults::reloadStandard();
    Keychain::reloadShared();
    int notices = 0;
    NotificationCenter::defaultCenter().addObserver(&notices, kDiskFullNotification,
                                                    [&](const Notification&) { ++notices; });

    UserDefaults& defaults = UserDefaults::standard();
    Keychain& keychain = Keychain::shared();
    writeSettings(defaults, "old");
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(keychain.setValue("k_api_http_token", "token-old"));
    const QByteArray settingsFile = bytesOf(defaults.filePath());
    const QByteArray secretsFile = bytesOf(keychain.filePath());
    ASSERT_FALSE(settingsFile.isEmpty());
    ASSERT_FALSE(secretsFile.isEmpty());

    disk.fill();
    writeSettings(defaults, "new");
    EXPECT_FALSE(defaults.synchronize()) << "a write the disk refused was reported saved";
    EXPECT_FALSE(keychain.setValue("k_api_http_token", "token-new"));
    EXPECT_FALSE(keychain.setValue("k_api_http_token", "token-new")) << "the same value again is no save";
    // Both files are what they were, not empty ones.
    EXPECT_EQ(bytesOf(defaults.filePath()), settingsFile);
    EXPECT_EQ(bytesOf(keychain.filePath()), secretsFile);
    // What a reader meets meanwhile is the new values.
    EXPECT_EQ(defaults.stringForKey("new-7"), "value7");
    EXPECT_EQ(keychain.valueOr("k_api_http_token"), "token-new");
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);

    // Space comes back: nothing else changes, the retry writes both.
    disk.free();
    clock.advance(UserDefaults::kRetryMs);
    QCoreApplication::processEvents();
    EXPECT_NE(bytesOf(defaults.filePath()), settingsFile);
    UserDefaults::reloadStandard();
    Keychain::reloadShared();
    for (int i = 0; i < kSettings; ++i) {
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("old-%1").arg(i)), QStringLiteral("value%1").arg(i));
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("new-%1").arg(i)), QStringLiteral("value%1").arg(i));
    }
    EXPECT_EQ(Keychain::shared().valueOr("k_api_http_token"), "token-new");
    EXPECT_EQ(notices, 1);
    NotificationCenter::defaultCenter().removeObserver(&notices);
}

// Every writer of a whole file meets the same rule: on a full disk the old file stays, the
// failure is answered; a caller that keeps nothing for later (a cache, a picture the user is
// told of) does not raise the stores' notice.
TEST(FilesOnAFullDisk, AWholeFileIsWrittenWholeOrNotAtAll) {
    const QString dir = Paths::temporary() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(dir));
    SmallDisk disk(dir, "1m", nullptr);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    int notices = 0;
    NotificationCenter::defaultCenter().addObserver(&notices, kDiskFullNotification,
                                                    [&](const Notification&) { ++notices; });
    const QString path = dir + QStringLiteral("/file");
    ASSERT_TRUE(WholeFile::write(path, "old"));
    disk.fill();
    struct Case {
        const char* what;
        QByteArray data;
        bool kept;
    } cases[] = {
        {"a write within the buffer", QByteArray(100, 'a'), false},
        {"a write past the buffer", QByteArray(64 * 1024, 'b'), false},
        {"a kept write", QByteArray(100, 'c'), true},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(WholeFile::write(path, c.data, {.kept = c.kept}, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(bytesOf(path), "old") << c.what;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"file", "filler"})) << "no temporary file is left";
    disk.free();
    EXPECT_TRUE(WholeFile::write(path, "new"));
    EXPECT_EQ(bytesOf(path), "new");
    NotificationCenter::defaultCenter().removeObserver(&notices);
}
