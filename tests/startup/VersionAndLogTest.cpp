// The version file across launches, and the console log's redaction.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "foundation/ConfigureManager.h"
#include "StartupFixture.h"
#include "foundation/Log.h"

namespace {

// One start state of the configuration file: arrange writes it, and the other fields are what the
// check must answer and leave behind.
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
             // Without a Version the stored flag is dropped too: the 2 written here must come back
             // as -1, while the case above keeps its 2 because its version matches.
             f.write(R"({"ManageDataBase": 2})");
         },
         false, build, -1},
        // A damaged file is no update: rewritten, and the stores are kept.
        {"unreadable file",
         [] {
             QFile f(ConfigureManager::filePath());
             f.open(QIODevice::WriteOnly);
             f.write("\x01\x02 not a list");
         },
         false, build, -1},
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the file and the instance have to go before arrange runs. An instance left from the
        // previous case would answer with that case's result and never see the new file.
        QFile::remove(ConfigureManager::filePath());
        ConfigureManager::resetForTesting();
        c.arrange();
        // The first shareInstance() makes the comparison and brings the file up to date, so it
        // comes before the two getters: the update case goes in with 2.0 and must read back the
        // build's version.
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
    // QFile::open creates no folders, so config has to exist before the second block writes into
    // it.
    ASSERT_TRUE(QDir(resources.path()).mkpath("config"));
    qputenv("PELLION_RESOURCES_DIR", resources.path().toLocal8Bit());
    {
        ConfigureManager::resetForTesting();
        EXPECT_FALSE(ConfigureManager::shareInstance().isVersionChanged());
        EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
        // 0 is the answer when there is no file, distinct from the -1 that a file with no
        // maintenance pending holds.
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), 0);
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), "");
        ConfigureManager::setDBManagerValue(1);  // no file: nothing written
        EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
    }
    {
        QFile shipped(resources.path() + "/config/Configure.plist");
        ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
        shipped.write(R"({"Version": "0.0.1", "ManageDataBase": -1, "Extra": "kept"})");
        // Closing flushes the buffered bytes, which the check below would otherwise not be sure to
        // find on disk.
        shipped.close();
        // The instance made in the first block has already given its answer; only a new one looks
        // for the shipped file.
        ConfigureManager::resetForTesting();
        EXPECT_FALSE(ConfigureManager::shareInstance().isVersionChanged());
        // The shipped 0.0.1 is replaced by the build's version, yet that counts as a first
        // installation and not as an update.
        EXPECT_EQ(ConfigureManager::getConfigureVersionValue(), ConfigureManager::appVersion());
        ConfigureManager::setDBManagerValue(1);
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), 1);
        QVariantMap stored;
        // Reading the whole map back shows that neither the version rewrite nor the flag change
        // dropped a key they don't know.
        ASSERT_TRUE(ConfigureManager::readConfigureFile(ConfigureManager::filePath(), stored));
        EXPECT_EQ(stored.value("Extra").toString(), "kept");
    }
    // The variable holds for the whole process, and its folder is deleted when this test returns.
    qunsetenv("PELLION_RESOURCES_DIR");
    ConfigureManager::resetForTesting();
}

TEST(ConsoleLog, CredentialValuesAreRedacted) {
    // A key counts even with a prefix, as in user_password, and its value ends where the notation
    // ends it: at the closing quote, so the space in "p@ss w" is covered, at an ampersand or at a
    // comma. The last two rows are plain prose and must pass unchanged, though one contains the
    // word token.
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
    // QDebug prints strings in quotes, so the uid shows up as "7"; it proves that the map was
    // logged and only the password masked.
    EXPECT_TRUE(text.contains("\"7\""));
}

TEST(ConsoleLog, AnOverlongFileKeepsItsNewestWholeLines) {
    platform::Log::install();
    {
        QFile file(platform::Log::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Lines of 100 bytes, numbered, past the limit.
        const int lines = int(platform::Log::kMaxFileBytes / 100) + 10;
        for (int i = 0; i < lines; ++i) {
            QByteArray line = QByteArray::number(i).rightJustified(8, '0') + ' ';
            // The number and its space take 9 bytes, so 100 - 9 - 1 = 90 letters and the newline
            // make up 100.
            line += QByteArray(100 - line.size() - 1, 'x') + '\n';
            file.write(line);
        }
    }
    // Nothing else is logged between the fill and the read, so this message has to bring about the
    // cut.
    qInfo() << "after the cut";
    QFile file(platform::Log::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const int lastOld = int(platform::Log::kMaxFileBytes / 100) + 9;
    // The margin of 200 leaves room for the part of an old line dropped at the cut and for the new
    // message.
    EXPECT_LE(text.size(), platform::Log::kKeptBytes + 200);
    EXPECT_GT(text.size(), platform::Log::kKeptBytes - 200);
    // The newest old line is kept whole, the file starts at a line start, the new line follows.
    EXPECT_TRUE(text.contains(QByteArray::number(lastOld).rightJustified(8, '0') + ' ' + QByteArray(90, 'x') + '\n'));
    EXPECT_TRUE(text.left(9).endsWith(' '));
    EXPECT_TRUE(text.left(8).toInt() > 0);
    EXPECT_TRUE(text.trimmed().endsWith("after the cut"));
    file.close();
    platform::Log::clear();
}
