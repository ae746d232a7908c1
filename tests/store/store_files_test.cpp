// The store files themselves: damaged files set aside and made anew, older files upgraded
// with their rows kept, a process killed in the middle of a large save, and a quit while a
// pool thread waits for the store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <algorithm>
#include <functional>

#include "stores/CD_FriendGroup.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "foundation/Paths.h"
#include "store/ObjectStore.h"
#include "store_child.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kUid = QStringLiteral("1001");

QString objectStorePath() {
    return store::ObjectStore::storeDirectory() + "/" + CoreDataModelManagerBase::storeNameForUid(kUid);
}
QString userFilePath() { return platform::Paths::documents() + "/" + kUid + ".sqlite"; }

// Runs SQL on a file directly, as another program (or an older app) would.
void rawExec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
}

QVariant rawScalar(const QString& path, const char* sql) {
    DBConnection db(path);
    if (!db.open()) return {};
    return db.executeScalar(QString::fromUtf8(sql));
}

QStringList setAside(const QString& path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + ".damaged-*"}, QDir::Files);
}

// The three stores, each able to write rows, count them and close.
struct StoreKind {
    const char* name;
    QString (*path)();
    std::function<bool(int)> writeRows;  // opens when needed
    std::function<qint64()> countRows;   // -1 when it cannot read
    std::function<void()> close;
};

std::vector<StoreKind> storeKinds() {
    return {
        {"object store", objectStorePath,
         [](int n) {
             if (!CoreDataModelManagerBase::setupStoreForUid(kUid)) return false;
             for (int i = 0; i < n; ++i) {
                 auto g = store::create<CD_FriendGroup>();
                 if (!g) return false;
                 g->setGid(QString::number(i));
                 g->setGroup_name(QStringLiteral("group name %1 with some length").arg(i));
             }
             return store::saveAndWait();
         },
         [] {
             if (!CoreDataModelManagerBase::setupStoreForUid(kUid)) return qint64(-1);
             bool ok = false;
             const qint64 n = store::countOf<CD_FriendGroup>({}, &ok);
             return ok ? n : -1;
         },
         [] { store::ObjectStore::cleanUp(); }},
        {"main database", DB::filePath,
         [](int n) {
             auto db = DBDataAccess::shareInstance();
             bool ok = db->UseTransaction();
             for (int i = 0; ok && i < n; ++i)
                 ok = db->ExecuteUpdateWithArray("insert into Paper (id, title, myUid) values (?, ?, ?)",
                                                 {QString::number(i), QStringLiteral("paper title %1").arg(i), "1"});
             return db->Commit() && ok;
         },
         [] {
             bool ok = false;
             const qint64 n = DBDataAccess::shareInstance()->ExecuteScaler("select count(*) from Paper", &ok);
             return ok ? n : -1;
         },
         [] { DBDataAccess::releaseInstance(); }},
        {"per-user database", userFilePath,
         [](int n) {
             QList<DBStatement> inserts;
             for (int i = 0; i < n; ++i)
                 inserts.append({"insert into Message (opt_id, title) values (?, ?)",
                                 {QString::number(i), QStringLiteral("conversation title %1").arg(i)}});
             auto access = DBDataAccess_New::shareInstance();
             access->ExecuteUpdateUseTransaction(inserts);
             access->waitForQueuedWork();
             return !access->destDataBaseFilePath().isEmpty();
         },
         [] {
             bool ok = false;
             const qint64 n = DBDataAccess_New::shareInstance()->getCountBySql("select count(*) from Message", &ok);
             return ok ? n : -1;
         },
         [] { DBDataAccess_New::shareInstance()->close(); }},
    };
}

class StoreFiles : public testing::Test {
protected:
    void SetUp() override { StorageSession::setMyUidProvider([] { return kUid; }); }
    void TearDown() override {
        store::ObjectStore::cleanUp();
        DBDataAccess::releaseInstance();
        DB::close();
        DBDataAccess_New::shareInstance()->close();
        StorageSession::setMyUidProvider({});
    }
};

TEST_F(StoreFiles, DamagedFileIsSetAsideAndANewOneServes) {
    struct Damage {
        const char* name;
        std::function<void(const QString&)> apply;
    };
    const Damage damages[] = {
        {"not a database",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         }},
        {"cut in half",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.resize(QFileInfo(path).size() / 2));
         }},
        // Found only by reading every page, which an open does after a use that ended while
        // the file was open (its log left beside it).
        {"a page in the middle, after a use that ended while open",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(f.size() / 2 / 4096 * 4096));
             f.write(QByteArray(4096, '\xff'));
             QFile log(path + "-wal");
             ASSERT_TRUE(log.open(QIODevice::WriteOnly));
             log.write("left by a process that went");
         }},
    };
    for (const StoreKind& kind : storeKinds()) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(kind.name) + ", " + damage.name);
            const QString path = kind.path();
            ASSERT_TRUE(kind.writeRows(3000));
            kind.close();
            ASSERT_FALSE(QFile::exists(path + "-wal"));  // all of it is in the file
            damage.apply(path);

            EXPECT_EQ(kind.countRows(), 0);  // a new, empty and working file
            EXPECT_TRUE(kind.writeRows(2));
            EXPECT_EQ(kind.countRows(), 2);
            EXPECT_EQ(setAside(path).size(), 1);
            kind.close();
            for (const QString& name : setAside(path)) QFile::remove(QFileInfo(path).dir().filePath(name));
            QFile::remove(path);
        }
    }
}

TEST_F(StoreFiles, SoundFileIsNeitherSetAsideNorChanged) {
    for (const StoreKind& kind : storeKinds()) {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.writeRows(5));
        kind.close();
        EXPECT_EQ(kind.countRows(), 5);
        EXPECT_TRUE(setAside(kind.path()).isEmpty());
        kind.close();
    }
}

// A main database of the days before schema versions: a chat table without the columns
// added since, and most tables missing.
TEST_F(StoreFiles, OlderMainDatabaseIsUpgradedAndKeepsItsRows) {
    rawExec(DB::filePath(),
            "CREATE TABLE 'UserChat' ('messageId' VARCHAR, 'messageSeq' INTEGER, 'friendUid' "
            "VARCHAR, 'textContent' TEXT, 'myUid' VARCHAR, PRIMARY KEY ('messageId','myUid'));"
            "INSERT INTO UserChat VALUES ('m1', 1, 'f1', 'hello', 'u1');"
            "CREATE TABLE CityInfo (id);");
    auto db = DB::getInstance();
    EXPECT_EQ(db->executeScalar("PRAGMA user_version").toInt(), DB::schemaVersion());
    for (const QString& table : DB::tableNames()) EXPECT_TRUE(db->tableExists(table)) << table.toStdString();
    // Pages of a chat are read through an index, not by scanning every chat's messages.
    EXPECT_EQ(db->executeScalar("select count(*) from sqlite_master where type = 'index' and name in "
                                "('UserChat_page', 'OrgMemberChat_page', 'QunMemberChat_page')")
                  .toInt(),
              3);
    EXPECT_FALSE(db->tableExists("CityInfo"));
    EXPECT_EQ(db->executeScalar("select textContent from UserChat where messageId = 'm1'"), "hello");
    EXPECT_TRUE(db->executeUpdate(
        "insert into UserChat (messageId, myUid, is_share_msg, from_msg_description) values (?,?,?,?)",
        {"m2", "u1", 1, "from"}));
    DB::close();
    // Opening again runs no step twice.
    EXPECT_EQ(DB::getInstance()->executeScalar("select count(*) from UserChat").toInt(), 2);
}

// The copies of an announcement in a main database of the days before schema versions: the
// repeated ones are merged to the last one written, while copies missing a part of the key
// are never taken for repeats of each other.
TEST_F(StoreFiles, OlderMainDatabaseMergesRepeatedAnnouncementCopiesOnly) {
    rawExec(DB::filePath(),
            "CREATE TABLE AnnouncementChat ('org_notice_board_id' varchar, 'to_org_id' varchar, "
            "'myuid' varchar, 'org_notice_board_title' varchar);"
            "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', 'u1', 'old');"
            "INSERT INTO AnnouncementChat VALUES ('n1', 'o1', 'u1', 'new');"
            "INSERT INTO AnnouncementChat VALUES ('n2', NULL, 'u1', 'to nobody a');"
            "INSERT INTO AnnouncementChat VALUES ('n2', NULL, 'u1', 'to nobody b');"
            "INSERT INTO AnnouncementChat VALUES ('n3', 'o1', NULL, 'nobody''s a');"
            "INSERT INTO AnnouncementChat VALUES ('n3', 'o1', NULL, 'nobody''s b');");
    auto db = DB::getInstance();
    EXPECT_EQ(db->executeScalar("PRAGMA user_version").toInt(), DB::schemaVersion());
    bool ok = false;
    const QVariantList rows = db->executeQuery(
        "select org_notice_board_title from AnnouncementChat order by rowid", {}, &ok);
    ASSERT_TRUE(ok);
    QStringList titles;
    for (const QVariant& row : rows) titles << row.toMap().value("org_notice_board_title").toString();
    EXPECT_EQ(titles, (QStringList{"new", "to nobody a", "to nobody b", "nobody's a", "nobody's b"}));
}

// A per-user file copied from an older template: no industry table, and a conversation
// table without a column added since.
TEST_F(StoreFiles, OlderPerUserFileIsUpgradedAndKeepsItsRows) {
    rawExec(userFilePath(),
            "CREATE TABLE Message (mid INTEGER PRIMARY KEY, opt_id TEXT, title TEXT, content TEXT,"
            " time REAL, type INTEGER, categoryId INTEGER, isread INTEGER DEFAULT 0,"
            " deleted INTEGER DEFAULT 0, unreadCount INTEGER DEFAULT 0);"
            "INSERT INTO Message (opt_id, title, categoryId) VALUES ('o1', 'kept', 2);");
    auto access = DBDataAccess_New::shareInstance();
    const int latest = rawScalar(DBDataAccess_New::templatePath(), "PRAGMA user_version").toInt();
    ASSERT_GE(latest, 1);
    EXPECT_EQ(access->getCountBySql("PRAGMA user_version"), latest);
    bool ok = false;
    const QVariantList rows = access->ExecuteQuery("select title, reserved from Message", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("title"), "kept");
    EXPECT_EQ(rows[0].toMap().value("reserved"), "");  // the new column's default
    EXPECT_EQ(access->getCountBySql("select count(*) from IndustryModel", &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(access->getCountBySql("select count(*) from sqlite_master where name = 'IndustryModel_key'"), 1);
}

// kill -9 while a 200,000-row change set is being written: the file passes SQLite's own
// check and holds all of the save or none of it.
TEST_F(StoreFiles, KillInTheMiddleOfALargeSaveLeavesAllOrNothing) {
    constexpr int kRows = 200000;
    {
        StoreChild writer("save-many", {QString::number(kRows)});
        ASSERT_TRUE(writer.waitForLine("saving", 60000)) << writer.output().toStdString();
        // Waits until the save is well under way: its pages reach the journal.
        QElapsedTimer t;
        t.start();
        while (QFileInfo(objectStorePath() + "-wal").size() < 2 * 1024 * 1024 && t.elapsed() < 30000 &&
               !writer.output().contains("saved"))
            writer.process().waitForReadyRead(5);
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.process().waitForFinished();
    }
    const QString path = objectStorePath();
    EXPECT_EQ(rawScalar(path, "PRAGMA integrity_check"), "ok");
    const qint64 n = rawScalar(path, "select count(*) from \"CD_FriendGroup\"").toLongLong();
    EXPECT_TRUE(n == 10 || n == 10 + kRows) << n;
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kUid));
    EXPECT_EQ(store::countOf<CD_FriendGroup>(), n);
    EXPECT_TRUE(setAside(path).isEmpty());
}

// kill -9 while received messages are being stored, a few to a commit: every message whose
// commit had returned (and so could have been acknowledged to the server) is in the file.
TEST_F(StoreFiles, KillWhileStoringMessagesKeepsEveryCommittedOne) {
    int stored = 0;
    {
        StoreChild writer("store-messages-until-killed", {});
        ASSERT_TRUE(writer.waitForLine("stored 300", 60000)) << writer.output().toStdString();
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.process().waitForFinished();
        // The last whole line the child wrote before it died.
        const QStringList lines = writer.output().split(u'\n');
        for (const QString& line : lines)
            if (line.startsWith("stored ")) stored = std::max(stored, line.mid(7).toInt());
    }
    ASSERT_GE(stored, 300);
    const QString path = DB::filePath();
    EXPECT_EQ(rawScalar(path, "PRAGMA integrity_check"), "ok");
    const qint64 rows = rawScalar(path, "select count(*) from UserChat").toLongLong();
    EXPECT_GE(rows, stored);
    // The newest acknowledged message is there in full, not only counted.
    const MessagePtr last = UserChat::getMessageByMessageId(QStringLiteral("m%1").arg(stored - 1));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textContent, QStringLiteral("message %1").arg(stored - 1));
}

// The app quits while a pool thread waits for the store's thread: the waiting call is
// cancelled and the process ends at once instead of waiting for ever, with one line in the log.
// A pool thread whose first call comes only after the application is gone is refused the same
// way, never run on the pool against the store still open.
TEST_F(StoreFiles, QuittingWithAPoolThreadMidSaveEndsWithinASecond) {
    for (const char* role : {"quit-mid-save", "call-after-the-app"}) {
        SCOPED_TRACE(role);
        StoreChild app(role, {});
        ASSERT_TRUE(app.waitForLine("quitting"));
        QElapsedTimer t;
        t.start();
        const int code = app.exitCode(10000);
        EXPECT_EQ(code, 0) << app.output().toStdString();
        EXPECT_LT(t.elapsed(), 1000);
        // The pool thread's refused calls are told once, not once a call.
        EXPECT_LE(app.output().count(QStringLiteral("the app is quitting")), 1) << app.output().size();
    }
}

}  // namespace
