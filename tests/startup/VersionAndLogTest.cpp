// The version file across launches, and the console log's redaction.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "Foundation/ConfigureManager.h"
#include "StartupFixture.h"
#include "foundation/Log.h"

namespace {

struct ConfigureCase {
    const char* name;
    std::function<void()> arrange;
    bool changed;
    QString version;   // after the check
    int manageDataBase;
};

}  // namespace

TEST(VersionFile, LaunchComparesTheStoredVersionWithTheBuilds) {
    const QString build = ConfigureManager::appVersion();
    const ConfigureCase cases[] = {
        {"first installation", [] {}, false, build, -1},
        {"update from 2.0", [] { writeStoredConfigure("2.0", -1); }, true, build, -1},
        {"same version keeps its flag", [build] { writeStoredConfigure(build, 2); }, false, build, 2},
        {"no version key",
         [] {
             QFile f(ConfigureManager::filePath());
             f.open(QIODevice::WriteOnly);
             f.write(R"({"ManageDataBase": 2})");
         },
         true, build, -1},
        {"unreadable file",
         [] {
             QFile f(ConfigureManager::filePath());
             f.open(QIODevice::WriteOnly);
             f.write("\x01\x02 not a list");
         },
         true, build, -1},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ConfigureManager::filePath());
        ConfigureManager::resetForTesting();
        c.arrange();
        EXPECT_EQ(ConfigureManager::shareInstance().isVersionChanged(), c.changed);
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), c.version);
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), c.manageDataBase);
        // Later calls answer the same instance without looking at the file again.
        QFile::remove(ConfigureManager::filePath());
        EXPECT_EQ(ConfigureManager::shareInstance().isVersionChanged(), c.changed);
    }
    ConfigureManager::resetForTesting();
}

TEST(VersionFile, ShippedFileMayBeJsonAndAMissingOneLeavesNoFile) {
    QTemporaryDir resources;
    ASSERT_TRUE(QDir(resources.path()).mkpath("config"));
    qputenv("PELLION_RESOURCES_DIR", resources.path().toLocal8Bit());
    {
        ConfigureManager::resetForTesting();
        EXPECT_FALSE(ConfigureManager::shareInstance().isVersionChanged());
        EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), 0);
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), "");
        ConfigureManager::setDBManagerValue(1);  // no file: nothing written
        EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
    }
    {
        QFile shipped(resources.path() + "/config/Configure.plist");
        ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
        shipped.write(R"({"Version": "0.0.1", "ManageDataBase": -1, "Extra": "kept"})");
        shipped.close();
        ConfigureManager::resetForTesting();
        EXPECT_FALSE(ConfigureManager::shareInstance().isVersionChanged());
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), ConfigureManager::appVersion());
        ConfigureManager::setDBManagerValue(1);
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), 1);
        QVariantMap stored;
        ASSERT_TRUE(ConfigureManager::readConfigureFile(ConfigureManager::filePath(), stored));
        EXPECT_EQ(stored.value("Extra").toString(), "kept");
    }
    qunsetenv("PELLION_RESOURCES_DIR");
    ConfigureManager::resetForTesting();
}

TEST(ConsoleLog, CredentialValuesAreRedacted) {
    const struct {
        QString in, out;
    } cases[] = {
        {R"(login {"username":"alice","password":"p@ss w"})", R"(login {"username":***,"password":***})"},
        {"GET /x?user_password=abc&mobile_no=138&page=2", "GET /x?user_password=***&mobile_no=***&page=2"},
        {"x-access-token: eyJhbGciOi, next", "x-access-token: ***, next"},
        {R"(QMap(("phone", QVariant(QString, "13800000000"))("nickname", QVariant(QString, "Ann"))))",
         R"(QMap(("phone", QVariant(QString, "***"))("nickname", QVariant(QString, "Ann"))))"},
        {"k_api_http_token = 'tok'", "k_api_http_token = ***"},
        {"link opened to 127.0.0.1:9251 after 3 tries", "link opened to 127.0.0.1:9251 after 3 tries"},
        {"token expired, logging in again", "token expired, logging in again"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Log::redact(c.in), c.out) << c.in.toStdString();
}

TEST(ConsoleLog, FileHoldsRedactedLinesInTheDocumentsFolder) {
    platform::Log::install();
    qInfo() << "sending" << QVariantMap{{"password", "hunter2"}, {"uid", "7"}};
    QFile file(platform::Log::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("sending"));
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_TRUE(text.contains("\"7\""));
}
