// The main database: schema creation, the maintenance flag and the shared access object.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <sqlite3.h>

#include <functional>
#include <future>
#include <thread>

#include "stores/DB.h"
#include "category_warnings.h"
#include "foundation/Clock.h"
#include "stores/DBMigration.h"
#include "foundation/ConfigureManager.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "foundation/NotificationCenter.h"
#include "small_disk.h"
#include "store/ObjectStore.h"

namespace {

// A configuration file as the app shell leaves it, with the given maintenance value.
void writeConfigure(int flag) {
    QFile file(ConfigureManager::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>Version</key><string>1.0</string>
<key>ManageDataBase</key><integer>%1</integer>
</dict></plist>)")
                   .arg(flag)
                   .toUtf8());
}

QString configureVersion() {
    QFile file(ConfigureManager::filePath());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).contains(QLatin1String("<string>1.0</string>"))
               ? QStringLiteral("1.0")
               : QString();
}

int rowCount(DBConnection& db, const QString& table) {
    return db.executeScalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
}

// One row in every table, with the values the columns need.
void fillEveryTable(DBConnection& db) {
    for (const QString& table : DB::tableNames()) {
        ASSERT_TRUE(db.executeUpdate(
            QStringLiteral("insert into %1 default values").arg(table)))
            << table.toStdString();
    }
}

class MainDatabase : public testing::Test {
protected:
    void TearDown() override {
        DBDataAccess::releaseInstance();
        DB::close();
    }
};

TEST_F(MainDatabase, FreshInstallCreatesTwentyTablesInWalMode) {
    auto db = DB::getInstance();
    ASSERT_TRUE(db && db->isOpen());
    EXPECT_TRUE(QFile::exists(DB::filePath()));
    ASSERT_EQ(DB::tableNames().size(), 20);
    for (const QString& table : DB::tableNames()) EXPECT_TRUE(db->tableExists(table)) << table.toStdString();
    EXPECT_EQ(db->executeScalar(QStringLiteral("PRAGMA journal_mode")).toString(), "wal");
    // A second call answers the same open handle.
    EXPECT_EQ(DB::getInstance().get(), db.get());
}

TEST_F(MainDatabase, FlagTwoEmptiesFifteenTablesAndKeepsFive) {
    {
        auto db = DB::getInstance();
        fillEveryTable(*db);
    }
    DB::close();
    writeConfigure(2);

    auto db = DB::getInstance();
    const QStringList emptied = DB::tablesEmptiedByMaintenance();
    ASSERT_EQ(emptied.size(), 15);
    for (const QString& table : DB::tableNames()) {
        EXPECT_EQ(rowCount(*db, table), emptied.contains(table) ? 0 : 1) << table.toStdString();
    }
    EXPECT_EQ(ConfigureManager::getDBManagerValue(), -1);
    EXPECT_EQ(configureVersion(), "1.0");  // the rest of the file is kept
}

TEST_F(MainDatabase, FlagOneReplacesTheFileWithAnEmptyOne) {
    {
        auto db = DB::getInstance();
        fillEveryTable(*db);
    }
    DB::close();
    writeConfigure(1);

    auto db = DB::getInstance();
    for (const QString& table : DB::tableNames()) {
        EXPECT_TRUE(db->tableExists(table));
        EXPECT_EQ(rowCount(*db, table), 0) << table.toStdString();
    }
    EXPECT_EQ(ConfigureManager::getDBManagerValue(), -1);
}

TEST_F(MainDatabase, OtherFlagValuesChangeNothing) {
    for (int flag : {-1, 0, 3}) {
        {
            auto db = DB::getInstance();
            ASSERT_TRUE(db->executeUpdate(QStringLiteral("insert into Paper (id, myUid) values (?, ?)"),
                              {QString::number(flag), "u"}));
        }
        DB::close();
        writeConfigure(flag);
        auto db = DB::getInstance();
        EXPECT_GE(rowCount(*db, "Paper"), 1) << flag;
        EXPECT_EQ(ConfigureManager::getDBManagerValue(), flag);
        DB::close();
    }
}

TEST_F(MainDatabase, SettingTheFlagWithoutAFileWritesNothing) {
    ConfigureManager::setDBManagerValue(1);
    EXPECT_FALSE(QFile::exists(ConfigureManager::filePath()));
    EXPECT_EQ(ConfigureManager::getDBManagerValue(), 0);
}

TEST_F(MainDatabase, ObsoleteCityInfoIsDroppedAndOtherRowsKept) {
    {
        DBConnection raw(DB::filePath());
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(raw.executeUpdate(QStringLiteral("create table CityInfo (id)")));
        ASSERT_TRUE(raw.executeUpdate(QStringLiteral(
            "CREATE TABLE Announcement ('notice_board_id' VARCHAR, 'myUid' VARCHAR)")));
        ASSERT_TRUE(raw.executeUpdate(
            QStringLiteral("insert into Announcement values (?, ?)"), {"n1", "u1"}));
    }
    auto db = DB::getInstance();
    EXPECT_FALSE(db->tableExists("CityInfo"));
    EXPECT_EQ(rowCount(*db, "Announcement"), 1);
}

// The main database first opened on a full disk gets none of its tables: the user hears of
// it as of the object store's full disk, once, and the next use once space is back upgrades
// the file (no "no such table" for the rest of the session).
TEST_F(MainDatabase, FirstOpenOnAFullDiskUpgradesAtTheNextUseOnceSpaceIsBack) {
    SmallDisk disk(QFileInfo(DB::filePath()).absolutePath(), "1m", [] {
        DBDataAccess::releaseInstance();
        DB::close();
    });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    int notices = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &notices, platform::store::ObjectStore::kDiskFullNotification,
        [&](const platform::Notification&) { ++notices; });
    disk.fill();
    const QString insert = QStringLiteral("insert into Paper (id, title, myUid) values (?, ?, ?)");
    auto db = DB::getInstance();
    ASSERT_TRUE(db && db->isOpen());
    EXPECT_FALSE(DB::getInstance()->executeUpdate(insert, {"p1", "t", "u1"}));
    EXPECT_FALSE(DB::getInstance()->executeUpdate(insert, {"p1", "t", "u1"}));
    EXPECT_EQ(notices, 1);

    disk.free();
    db = DB::getInstance();
    EXPECT_TRUE(db->executeUpdate(insert, {"p1", "t", "u1"}));
    EXPECT_EQ(db->executeScalar("PRAGMA user_version").toInt(), DB::schemaVersion());
    for (const QString& table : DB::tableNames()) EXPECT_TRUE(db->tableExists(table)) << table.toStdString();
    EXPECT_EQ(notices, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&notices);
}

// The same through the access object the table classes use: the handle it took while the
// disk was full is open but has no tables; its next use once space is back upgrades the file,
// for the rest of the session.
TEST_F(MainDatabase, TheAccessObjectFirstOpenedOnAFullDiskRecoversOnceSpaceIsBack) {
    SmallDisk disk(QFileInfo(DB::filePath()).absolutePath(), "1m", [] {
        DBDataAccess::releaseInstance();
        DB::close();
    });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    disk.fill();
    const QString insert = QStringLiteral("insert into Paper (id, title, myUid) values (?, ?, ?)");
    EXPECT_FALSE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(insert, {"p1", "t", "u1"}));
    EXPECT_FALSE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(insert, {"p1", "t", "u1"}));

    disk.free();
    EXPECT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(insert, {"p2", "t", "u1"}));
    const auto access = DBDataAccess::shareInstance();
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("PRAGMA user_version")), DB::schemaVersion());
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select count(*) from Paper")), 1);
    for (const QString& table : DB::tableNames())
        EXPECT_TRUE(access->database()->tableExists(table)) << table.toStdString();
}

// A file with an upgrade still to make (here the call log's indexes) opened on a full disk:
// the step builds an index over the whole call log and fails. It is not made again at every
// use (a quarter of a second each for a long call log, mostly on the main thread), but once
// room is back, or a while after the failed try; meanwhile the rows are read as before.
TEST_F(MainDatabase, APendingUpgradeOnAFullDiskIsTriedAgainOnlyOnceRoomIsBackOrAfterAWhile) {
    SmallDisk disk(QFileInfo(DB::filePath()).absolutePath(), "4m", [] {
        DBDataAccess::releaseInstance();
        DB::close();
    });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    constexpr int kCalls = 2000;
    {
        auto db = DB::getInstance();
        ASSERT_TRUE(db->transaction([](DBConnection& c) {
            for (int i = 0; i < kCalls; ++i) {
                if (!c.executeUpdate(QStringLiteral("insert into CallLog (uid, callTimestamp, isRead, myUid) "
                                                    "values (?, ?, 0, '1')"),
                                     {QString::number(i % 50), 1.7e12 + i}))
                    return false;
            }
            return true;
        }));
        // Back to the version before the call log's indexes.
        for (const char* undo : {"DROP INDEX CallLog_page", "DROP INDEX CallLog_unread", "PRAGMA user_version = 6"})
            ASSERT_TRUE(db->executeUpdate(QString::fromLatin1(undo)));
    }
    DB::close();
    // A connection that stays keeps the file's journal, as a run that was killed leaves it.
    DBConnection keeper(DB::filePath());
    ASSERT_TRUE(keeper.open());
    disk.fill();

    platform::VirtualClock clock;
    CategoryWarnings warnings("pellion.database");
    const auto tries = [&] { return warnings.lines().filter("schema step to version 7").size(); };
    const QString count = QStringLiteral("select count(*) from CallLog");
    for (int use = 0; use < 10; ++use) {
        bool ok = false;
        EXPECT_EQ(DBDataAccess::shareInstance()->ExecuteScaler(count, &ok), kCalls);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(tries(), 1);

    clock.advance(DBMigration::SchemaRetry::kRetryMs);
    DBDataAccess::shareInstance();
    DBDataAccess::shareInstance();
    EXPECT_EQ(tries(), 2) << "tried again after a while, once";

    disk.free();
    const auto access = DBDataAccess::shareInstance();
    EXPECT_EQ(tries(), 2);
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("PRAGMA user_version")), DB::schemaVersion());
    EXPECT_EQ(access->ExecuteScaler(count), kCalls);
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select count(*) from sqlite_master where name = 'CallLog_page'")),
              1);
}

TEST_F(MainDatabase, DeleteDBFileRemovesTheFileAndItsJournal) {
    DB::getInstance();
    EXPECT_TRUE(DB::deleteDBFile());
    EXPECT_FALSE(QFile::exists(DB::filePath()));
    EXPECT_FALSE(QFile::exists(DB::filePath() + "-wal"));
    EXPECT_TRUE(DB::deleteDBFile());  // nothing left: still YES
}

TEST_F(MainDatabase, AccessObjectQueriesAndReopensAfterRelease) {
    auto access = DBDataAccess::shareInstance();
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select count(*) from UserChat where myUid='x'")), 0);
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select messageSeq from UserChat")), 0);
    EXPECT_TRUE(access->ExecuteQuery(QStringLiteral("select * from UserChat")).isEmpty());

    const QString quoted = QStringLiteral("it's \"quoted\"; drop table UserChat; --");
    EXPECT_TRUE(access->ExecuteUpdateWithArray(
        QStringLiteral("insert into UserChat (messageId, myUid, textContent, messageSeq, "
                       "msgTimestamp, isRead) values (?,?,?,?,?,?)"),
        {"m1", "u1", quoted, 7, 1.5, true}));
    EXPECT_TRUE(access->ExecuteUpdateWithDictionary(
        QStringLiteral("update UserChat set audioText = :text where messageId = :id"),
        {{"text", quoted}, {"id", "m1"}}));
    const QVariantList rows = access->ExecuteQueryWithParam(
        QStringLiteral("select * from UserChat where messageId = ?"), {"m1"});
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.first().toMap();
    EXPECT_EQ(row.value("textContent").toString(), quoted);
    EXPECT_EQ(row.value("audioText").toString(), quoted);
    EXPECT_EQ(row.value("messageSeq").toLongLong(), 7);
    EXPECT_DOUBLE_EQ(row.value("msgTimestamp").toDouble(), 1.5);
    EXPECT_EQ(row.value("isRead").toLongLong(), 1);
    EXPECT_TRUE(row.value("file_url").isNull());
    EXPECT_EQ(access->ExecuteQueryWithDictionary(
                      QStringLiteral("select * from UserChat where myUid = :uid"), {{"uid", "u1"}})
                  .size(),
              1);
    // A value count that differs from the places runs nothing.
    EXPECT_FALSE(access->ExecuteUpdateWithArray(
        QStringLiteral("delete from UserChat where messageId = ?"), {"m1", "extra"}));
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select count(*) from UserChat")), 1);

    // A rolled back transaction leaves nothing.
    EXPECT_TRUE(access->UseTransaction());
    EXPECT_TRUE(access->ExecuteUpdate(QStringLiteral("delete from UserChat")));
    EXPECT_TRUE(access->Rollback());
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select count(*) from UserChat")), 1);

    DBDataAccess::releaseInstance();
    auto again = DBDataAccess::shareInstance();
    EXPECT_EQ(again->ExecuteScaler(QStringLiteral("select count(*) from UserChat")), 1);
}

// A text column gives back what was written, byte for byte, by every way of reading it.
TEST_F(MainDatabase, TextsComeBackByteForByteWithALeadingMark) {
    auto access = DBDataAccess::shareInstance();
    const QChar mark(0xFEFF);
    const QStringList texts{mark + QStringLiteral("开头"), QStringLiteral("中") + mark + QStringLiteral("间"),
                            QString(mark) + mark, QStringLiteral("plain")};
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(access->ExecuteUpdateWithArray(
            QStringLiteral("insert into UserChat (messageId, myUid, textContent) values (?,?,?)"),
            {QStringLiteral("m%1").arg(i), "u1", texts[i]}));
    }
    QStringList asValues;
    for (const QVariant& row : access->ExecuteQuery(
             QStringLiteral("select textContent from UserChat order by messageId")))
        asValues << row.toMap().value("textContent").toString();
    QStringList asRows;
    DBConnection raw(DB::filePath());
    ASSERT_TRUE(raw.open());
    ASSERT_TRUE(raw.executeQueryEach(QStringLiteral("select textContent from UserChat order by messageId"),
                                     {}, [&](const DBRow& row) { asRows << row.text(0); }));
    for (const QStringList& read : {asValues, asRows}) {
        ASSERT_EQ(read.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ(read[i].toUtf8().toHex().toStdString(), texts[i].toUtf8().toHex().toStdString());
    }
}

TEST_F(MainDatabase, OperationsAnswerNothingWithoutAFile) {
    auto access = DBDataAccess::shareInstance();
    access->database()->close();  // as after a forced logout's close, before reopening
    EXPECT_TRUE(access->ExecuteQuery(QStringLiteral("select 1")).isEmpty());
    EXPECT_EQ(access->ExecuteScaler(QStringLiteral("select 1")), 0);
    EXPECT_FALSE(access->ExecuteUpdate(QStringLiteral("delete from Paper")));
    EXPECT_FALSE(access->UseTransaction());
}

// A store's write of several statements: all or nothing, joining a transaction the caller holds,
// and leaving no transaction open behind a failure (the next write must not land in it).
TEST_F(MainDatabase, TransactionKeepsAllOrNothingAndJoinsTheCallersOne) {
    ASSERT_TRUE(DBDataAccess::shareInstance()->database());  // creates the file and its tables
    DBConnection db(DB::filePath());
    ASSERT_TRUE(db.open());
    const auto insert = [](DBConnection& c, const char* id) {
        return c.executeUpdate(QStringLiteral("insert into Paper (id, title, myUid) values (?, 't', '1')"), {id});
    };
    const auto ids = [&] {
        QStringList out;
        for (const QVariant& row : db.executeQuery(QStringLiteral("select id from Paper order by id")))
            out << row.toMap().value("id").toString();
        return out;
    };
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("delete from Paper")));

    EXPECT_TRUE(db.transaction([&](DBConnection& c) { return insert(c, "a") && insert(c, "b"); }));
    // A failing second statement takes the first with it.
    EXPECT_FALSE(db.transaction([&](DBConnection& c) {
        return insert(c, "c") && c.executeUpdate(QStringLiteral("insert into NoSuchTable values (1)"));
    }));
    EXPECT_FALSE(db.ownsTransaction());
    EXPECT_FALSE(db.transaction([&](DBConnection& c) { return insert(c, "d") && false; }));
    EXPECT_EQ(ids(), QStringList({"a", "b"}));

    // Inside the caller's transaction the work joins it: the caller's rollback undoes it too.
    ASSERT_TRUE(db.beginTransaction());
    EXPECT_TRUE(db.transaction([&](DBConnection& c) { return insert(c, "e"); }));
    EXPECT_TRUE(db.ownsTransaction());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(ids(), QStringList({"a", "b"}));

    // A joined work that fails is undone alone: what the caller wrote before and after it stays
    // for the caller's commit.
    ASSERT_TRUE(db.beginTransaction());
    EXPECT_TRUE(insert(db, "f"));
    EXPECT_FALSE(db.transaction([&](DBConnection& c) { return insert(c, "g") && false; }));
    EXPECT_FALSE(db.transaction([&](DBConnection& c) {
        return insert(c, "h") && c.executeUpdate(QStringLiteral("insert into NoSuchTable values (1)"));
    }));
    EXPECT_TRUE(db.transaction([&](DBConnection& c) { return insert(c, "i"); }));
    EXPECT_TRUE(db.ownsTransaction());
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(ids(), QStringList({"a", "b", "f", "i"}));
}

// Another connection keeps the file's write lock, or another thread keeps a transaction open
// on the shared connection: the main thread waits the whole time-out once, its later calls
// fail after a short wait instead of freezing the window for the whole time-out each, and a
// write that gets through makes the next wait whole again.
TEST_F(MainDatabase, ALockThatStaysCostsTheMainThreadOneWholeWaitNotOnePerCall) {
    constexpr int kWholeWaitMs = 1500;
    ASSERT_TRUE(DBDataAccess::shareInstance()->database());
    DBConnection::setBusyTimeout(kWholeWaitMs);
    struct Restore {
        ~Restore() { DBConnection::setBusyTimeout(5000); }
    } restore;
    DBConnection db(DB::filePath());
    ASSERT_TRUE(db.open());
    const auto write = [&] {
        return db.executeUpdate(QStringLiteral("insert into Paper (id, title, myUid) values (?, 't', '1')"),
                                {QUuid::createUuid().toString()});
    };
    // A lock that stays, then goes: the first write waits whole, the next five together take
    // less than one whole wait, and once the lock is gone a write gets through.
    const auto lockStays = [&](const std::function<void()>& hold, const std::function<void()>& letGo) {
        hold();
        QElapsedTimer first;
        first.start();
        EXPECT_FALSE(write());
        EXPECT_EQ(db.lastFailure(), SQLITE_BUSY);
        EXPECT_GE(first.elapsed(), kWholeWaitMs - 50) << "a lock let go within the whole wait is still waited for";
        QElapsedTimer rest;
        rest.start();
        for (int call = 0; call < 5; ++call) EXPECT_FALSE(write());
        EXPECT_LT(rest.elapsed(), kWholeWaitMs) << "five calls wait less than one whole wait together";
        letGo();
        EXPECT_TRUE(write());
    };

    DBConnection other(DB::filePath());
    ASSERT_TRUE(other.open());
    lockStays([&] { ASSERT_TRUE(other.executeUpdate(QStringLiteral("BEGIN IMMEDIATE"))); },
              [&] { ASSERT_TRUE(other.executeUpdate(QStringLiteral("ROLLBACK"))); });

    // The same for a pool thread's transaction on this connection; the written row made the
    // first wait whole again.
    std::promise<void> begun;
    std::promise<void> end;
    std::thread pool;
    lockStays(
        [&] {
            pool = std::thread([&] {
                EXPECT_TRUE(db.beginTransaction());
                begun.set_value();
                end.get_future().wait();
                EXPECT_TRUE(db.rollback());
            });
            begun.get_future().wait();
        },
        [&] {
            end.set_value();
            pool.join();
        });
}

}  // namespace
