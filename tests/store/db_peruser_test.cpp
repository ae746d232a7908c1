// The per-user database: the template, the copy per uid, the two connections, the ordered
// callbacks and the deletion of every per-user file.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <future>
#include <mutex>

#include "stores/DBConnection.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "category_warnings.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "small_disk.h"
#include "store/ObjectStore.h"
#include "stores/DB.h"

namespace {

// Fixture for tests that run as one signed-in user, "10001" unless a test assigns uid_. The tests
// go through the one shared DBDataAccess_New, so what a test leaves open or changes there has to
// be put right before the next one.
class PerUserDatabase : public testing::Test {
protected:
    void SetUp() override {
        uid_ = QStringLiteral("10001");
        // The lambda reads uid_ at each call, so assigning uid_ switches the user without a new
        // provider. It holds this, which is why TearDown replaces it before the fixture goes.
        StorageSession::setMyUidProvider([this] { return uid_; });
    }
    void TearDown() override {
        // The shared instance outlives the test. Left open, it would hand this test's connections
        // to the next one.
        DBDataAccess_New::shareInstance()->close();
        StorageSession::setMyUidProvider({});
    }
    QString userFile(const QString& uid) const {
        return platform::Paths::documents() + "/" + uid + ".sqlite";
    }
    QString uid_;
};

TEST_F(PerUserDatabase, TemplateHoldsEveryTableEmpty) {
    DBConnection tmpl(DBDataAccess_New::templatePath());
    ASSERT_TRUE(tmpl.open());
    const QStringList tables = {
        "Message", "HobbyTagInformation", "NeedTagInformation", "AdeptTagInformation",
        "TutorDemandInformation", "TutorSupplyInformation", "ZeltaProblemTagInformation",
        "ZeltaAnswerTagInformation", "IndustryTagInformation", "UserTagInfo",
        "attentionUserList", "attentionUserInfo", "attentionLocationInfo",
        "attentionLocationInfoUnupload", "DiscussionModel", "DiscussionGroupChat",
        "IndustryModel"};
    for (const QString& table : tables) {
        // An invalid QVariant also converts to 0, so the count in the next check cannot tell an
        // empty table from an absent one; this check does.
        EXPECT_TRUE(tmpl.tableExists(table)) << table.toStdString();
        EXPECT_EQ(tmpl.executeScalar("select count(*) from " + table).toInt(), 0);
    }
}

TEST_F(PerUserDatabase, FirstUseCopiesTheTemplateAndLaterUseKeepsRows) {
    auto access = DBDataAccess_New::shareInstance();
    EXPECT_EQ(access->destDataBaseFilePath(), userFile("10001"));
    // No statement has run yet, so the file must come from shareInstance() itself.
    ASSERT_TRUE(QFile::exists(userFile("10001")));

    // The notice-list row is the first row of an empty conversation table: mid 1.
    ASSERT_TRUE(access->ExecuteUpdateWithArray(
        "insert into Message (opt_id, image_url, title, content, time, type, categoryId, "
        "isread, reserved, unreadCount, deleted) values (?,?,?,?,?,?,?,?,?,?,?)",
        {"000", "notice_pic.png", "通知", "欢迎使用Pellion", 1.0e12, 1, 1, 1, "", 0, 0}));
    // SQLite keeps the last insert id per connection, so it has to be asked of the connection that
    // ran the insert.
    EXPECT_EQ(access->database()->lastInsertRowId(), 1);

    // Closing first makes the read below come from the file. If opening copied the template over
    // an existing file, the row with mid 1 would be gone.
    access->close();
    access = DBDataAccess_New::shareInstance();  // reopens the same user's file
    const QVariantList rows = access->ExecuteQuery("select * from Message where mid=1");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toMap().value("title").toString(), "通知");
}

TEST_F(PerUserDatabase, QuotedTextAndNumbersCompareAlike) {
    auto access = DBDataAccess_New::shareInstance();
    // The text holds both kinds of quote and a whole DELETE statement. Bound to a placeholder it
    // stays one value; pasted into the SQL, the quote after the O would end the literal.
    const QString name = "O'Brien \"x\"; DELETE FROM attentionUserList; --";
    ASSERT_TRUE(access->ExecuteUpdateWithArray(
        "INSERT INTO attentionUserList (create_time, disband_time, attention_status, "
        "called_uid, calling_uid, my_uid) values (?,?,?,?,?,?)",
        {1.5, 0.0, 1, name, "2", "3"}));
    // Status given quoted or bare matches the same integer column.
    EXPECT_EQ(access->getCountBySql(
                  "select count(*) from attentionUserList where attention_status='1'"),
              1);
    // The status is bound as a number here, where the count above wrote it as '1'. SQLite converts
    // a text operand when it compares it with an integer column, so both forms find the same row.
    EXPECT_EQ(access->ExecuteQueryWithParam(
                        "select * from attentionUserList where called_uid = ? and "
                        "attention_status = ?",
                        {name, 1})
                  .size(),
              1);
    // A new tag row gets IsSearched 0 from the table.
    ASSERT_TRUE(access->ExecuteUpdateWithArray(
        "INSERT INTO HobbyTagInformation (TagId, MyEvaluate, CreateTime, ModifyTime, TagName, "
        "BeGood, BeBad, ReviewCount, OwnerTagId, uid, IsReviewAble) values "
        "(?,?,?,?,?,?,?,?,?,?,?)",
        {"t", "e", 1.0, 2.0, "n", 0, 0, 0, "o", "u", true}));
    // The insert names no IsSearched column, so the value comes from the table definition.
    // getCountBySql returns the number a select yields, which need not be a count(*).
    EXPECT_EQ(access->getCountBySql("select IsSearched from HobbyTagInformation"), 0);
    EXPECT_EQ(access->getCountBySql("select count(*) from Message where mid = 99"), 0);
}

TEST_F(PerUserDatabase, QueuedCallbacksArriveInSubmissionOrderOffTheCallerThread) {
    auto access = DBDataAccess_New::shareInstance();
    std::mutex mutex;
    QStringList order;
    // Starts true and is only ever lowered, so one callback on the main thread is enough to fail
    // the test, whatever the later ones do.
    std::atomic<bool> offMain{true};
    auto record = [&](const QString& what) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) offMain = false;
        // Callbacks append on another thread while the wait below reads the size, so both sides
        // take the mutex.
        std::lock_guard lock(mutex);
        order << what;
    };
    const QString insert = "insert into Message (opt_id, categoryId, unreadCount) values (?,?,?)";
    for (int i = 0; i < 20; ++i) {
        access->ExecuteUpdateWithArray(insert, {QString::number(i), 2, i},
                                       [&, i](bool ok) { record(QStringLiteral("u%1:%2").arg(i).arg(ok)); });
        access->getCountBySql("select count(*) from Message",
                              [&, i](qint64 n) { record(QStringLiteral("c%1:%2").arg(i).arg(n)); });
    }
    // The ids inserted are "0" to "19", so nothing matches and the callback gets an empty list,
    // recorded as q:0.
    access->ExecuteQuery("select * from Message where opt_id = 'none'",
                         [&](const QVariantList& rows) { record(QStringLiteral("q:%1").arg(rows.size())); });
    // The dictionary keys go without the colon that marks the names in the SQL. Row "3" was
    // inserted with unreadCount 3 and drops to 0 here.
    access->ExecuteUpdateWithDictionary("update Message set unreadCount = :n where opt_id = :id",
                                        {{"n", 0}, {"id", "3"}},
                                        [&](bool ok) { record(QStringLiteral("d:%1").arg(ok)); });
    // A statement that fails still answers, with false, and keeps its place in the order.
    access->ExecuteUpdate("update nosuchtable set x = 1", [&](bool ok) { record(QStringLiteral("f:%1").arg(ok)); });

    // 20 rounds of an update and a count make 40 callbacks, and the query, the dictionary update
    // and the failing update make 43.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard lock(mutex);
        return order.size() == 43;
    }));
    QStringList expected;
    // Count i is queued right after insert i, so it sees i + 1 rows: round 0 gives u0:1 and c0:1,
    // round 19 gives u19:1 and c19:20. A count that overtook its insert would come out one too
    // low.
    for (int i = 0; i < 20; ++i) expected << QStringLiteral("u%1:1").arg(i) << QStringLiteral("c%1:%2").arg(i).arg(i + 1);
    expected << "q:0" << "d:1" << "f:0";
    // The 43 callbacks have come and no more are queued, so order can be read without the mutex.
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(offMain.load());
    // What the queue wrote is visible to the plain connection at once.
    EXPECT_EQ(access->getCountBySql("select unreadCount from Message where opt_id = '3'"), 0);
}

// A queued transaction is all or nothing, and its callback hears which.
TEST_F(PerUserDatabase, TransactionIsAllOrNothingAndTellsItsCallback) {
    auto access = DBDataAccess_New::shareInstance();
    const DBStatement first{"INSERT INTO attentionLocationInfo (ownerUid, gpsTime, longitude, latitude, "
                            "locationType, pointRange) values (?,?,?,?,?,?)",
                            {"u", 1.0, 116.3, 39.9, 1, 30}};
    const DBStatement second{"INSERT INTO attentionLocationInfo (ownerUid, gpsTime) values (?,?)", {"u", 2.0}};
    struct Case {
        const char* name;
        QList<DBStatement> statements;
        bool committed;
        qint64 rowsAfter;
    };
    // The bad statement stands in the middle so that first has already inserted its row when the
    // failure comes: 0 rows afterwards proves a rollback. This case goes first, as the second one
    // counts on an empty table to end with 2.
    const Case cases[] = {
        {"a statement in the middle fails", {first, {"INSERT INTO nosuchtable values (1)", {}}, second}, false, 0},
        {"every statement runs", {first, second}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 stands for no answer yet; the callback turns it into 0 for false or 1 for true.
        std::atomic<int> result{-1};
        access->ExecuteUpdateUseTransaction(c.statements, [&](bool ok) { result = ok; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return result.load() >= 0; }));
        EXPECT_EQ(result.load(), int(c.committed));
        EXPECT_EQ(access->getCountBySql("select count(*) from attentionLocationInfo"), c.rowsAfter);
    }

    // The text form and no callback.
    access->ExecuteUpdateUseTransaction(QStringList{"DELETE FROM attentionLocationInfo"});
    // Without a callback there is nothing to poll, and the count below runs on the plain
    // connection, so it could otherwise get in before the queued delete.
    access->waitForQueuedWork();
    EXPECT_EQ(access->getCountBySql("select count(*) from attentionLocationInfo"), 0);
}

// Another writer holds the file when a queued transaction begins: after the busy wait the
// transaction is tried again whole, and once the lock is gone every row of it is there.
TEST_F(PerUserDatabase, TransactionThatMeetsALockIsTriedAgainWhole) {
    // A short busy wait makes the first try give up soon. It is set before the connections open,
    // and as a static setting it outlasts this test unless it is put back.
    DBConnection::setBusyTimeout(200);
    auto access = DBDataAccess_New::shareInstance();
    DBConnection other(userFile(uid_));
    ASSERT_TRUE(other.open());
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
    // queued transaction is certain to meet it.
    ASSERT_TRUE(other.executeUpdate("BEGIN IMMEDIATE"));
    // Has to exist before the transaction is queued, since the wait below looks for a warning
    // logged while it runs.
    CategoryWarnings warnings("pellion.database");
    std::atomic<int> result{-1};
    QList<DBStatement> rows;
    for (int i = 0; i < 20; ++i)
        rows.append({"INSERT INTO attentionLocationInfo (ownerUid, gpsTime) values (?,?)", {"u", double(i)}});
    access->ExecuteUpdateUseTransaction(rows, [&](bool ok) { result = ok; });
    // The warning shows that one try has already met the lock. Rolling back any sooner could let
    // the first try succeed, and the retry would go untested.
    EXPECT_TRUE(testsupport::waitUntil([&] { return warnings.contains("tried again whole"); }));
    ASSERT_TRUE(other.executeUpdate("ROLLBACK"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.load() >= 0; }));
    DBConnection::setBusyTimeout(5000);
    EXPECT_EQ(result.load(), 1);
    // Exactly 20: fewer would mean the retry left out rows, more that rows of the first try were
    // kept as well.
    EXPECT_EQ(access->getCountBySql("select count(*) from attentionLocationInfo"), 20);
}

// The calls with a callback queue their work and return: here the caller itself holds the
// file's write lock, which a call that waited for its statement would never see released.
TEST_F(PerUserDatabase, CallsWithACallbackReturnBeforeTheirWorkRuns) {
    auto access = DBDataAccess_New::shareInstance();
    auto plain = access->database();
    // The write lock is now held by the connection of the calling thread, while the queued inserts
    // use the queue's own connection and have to wait for it.
    ASSERT_TRUE(plain->executeUpdate("BEGIN IMMEDIATE"));
    ASSERT_TRUE(plain->executeUpdate("insert into Message (opt_id) values ('mine')"));
    std::mutex mutex;
    QStringList results;
    for (int i = 0; i < 3; ++i) {
        access->ExecuteUpdateWithArray("insert into Message (opt_id) values (?)", {QString::number(i)},
                                       [&, i](bool ok) {
                                           std::lock_guard lock(mutex);
                                           results << QStringLiteral("%1:%2").arg(i).arg(ok);
                                       });
    }
    {
        std::lock_guard lock(mutex);
        // No insert can get past the lock yet, so an entry here would mean a statement had given
        // up or had run outside the queue.
        EXPECT_TRUE(results.isEmpty());
    }
    // Committing releases the lock, and the waiting inserts go through in the order they were
    // queued.
    ASSERT_TRUE(plain->commit());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard lock(mutex);
        return results.size() == 3;
    }));
    // The list stands in its own parentheses because the preprocessor would take the commas inside
    // the braces as separating macro arguments.
    EXPECT_EQ(results, (QStringList{"0:1", "1:1", "2:1"}));
    // The caller's own row "mine" and the three queued ones.
    EXPECT_EQ(access->getCountBySql("select count(*) from Message"), 4);
}

// After close() the instance can still be called: direct calls answer at once with an empty list
// or false, and calls with a callback still deliver one, so a caller waiting for an answer is not
// left hanging.
TEST_F(PerUserDatabase, ClosedFileAnswersNothingAndCallbacksStillCome) {
    auto access = DBDataAccess_New::shareInstance();
    access->close();
    EXPECT_TRUE(access->ExecuteQuery("select * from Message").isEmpty());
    EXPECT_FALSE(access->ExecuteUpdate("delete from Message"));
    // The callbacks count only empty answers, so 2 means that both came and that neither found a
    // row.
    std::atomic<int> answered{0};
    access->ExecuteQuery("select * from Message", [&](const QVariantList& rows) {
        if (rows.isEmpty()) ++answered;
    });
    access->getCountBySql("select count(*) from Message", [&](qint64 n) {
        if (n == 0) ++answered;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered.load() == 2; }));
}

// The queue's connection opens as the queue's first work. A sign-out that closes and deletes
// the files before that work comes must not have it make the file again, and the work queued
// meanwhile answers as closed.
TEST_F(PerUserDatabase, ACloseBeforeTheQueuesOpenLeavesTheFileShut) {
    auto access = DBDataAccess_New::shareInstance();
    std::promise<void> release;
    // A shared_future can be copied into the lambda, while a plain std::future can only be moved.
    std::shared_future<void> released = release.get_future().share();
    access->ExecuteRead([released](DBConnection*) { released.wait(); }, {});  // holds the queue
    access->initWithDB();  // its connection's open waits behind the hold
    // Starts at -1 so that the 0 of a closed database can be told from no answer yet.
    std::atomic<int> answers{-1};
    access->getCountBySql("select count(*) from Message", [&](qint64 n) { answers = int(n); });
    // The queue is still held and is let go only further down, so a close() that waited for queued
    // work would hang here.
    access->close();
    DBDataAccess_New::deleteAllDBFiles();
    ASSERT_FALSE(QFile::exists(userFile("10001")));
    // The queue now moves on to the pending open and the count. Opening by path would create the
    // deleted file again, which the last check rules out.
    release.set_value();
    access->waitForQueuedWork();
    EXPECT_TRUE(testsupport::waitUntil([&] { return answers.load() == 0; }));
    EXPECT_FALSE(QFile::exists(userFile("10001")));
}

TEST_F(PerUserDatabase, EachUserGetsHisOwnFileAfterAClose) {
    auto access = DBDataAccess_New::shareInstance();
    ASSERT_TRUE(access->ExecuteUpdateWithArray("insert into Message (opt_id) values (?)", {"a"}));
    // The close comes before the switch of uid_, so the next shareInstance() opens the file of
    // whoever the provider names by then.
    access->close();
    uid_ = "10002";
    access = DBDataAccess_New::shareInstance();
    EXPECT_EQ(access->destDataBaseFilePath(), userFile("10002"));
    EXPECT_EQ(access->getCountBySql("select count(*) from Message"), 0);
}

TEST_F(PerUserDatabase, UnusableUidOpensNoFile) {
    // No uid, a path that climbs out of the folder, a path into a subfolder, and a number with a
    // newline behind it, which a pattern ending in $ can let through.
    for (const QString& uid : {QString(), QStringLiteral("../x"), QStringLiteral("a/b"),
                               QStringLiteral("7\n")}) {
        uid_ = uid;
        // Drops what the round before left, so that the next call looks at the new uid afresh.
        DBDataAccess_New::shareInstance()->close();
        auto access = DBDataAccess_New::shareInstance();
        // This is the check that covers "../x": its file would land outside the documents folder,
        // where the listing at the end does not look.
        EXPECT_TRUE(access->destDataBaseFilePath().isEmpty());
        EXPECT_FALSE(access->ExecuteUpdate("delete from Message"));
    }
    EXPECT_EQ(QDir(platform::Paths::documents()).entryList(QDir::Files).size(), 0);
}

// Every sign-out deletes the per-user files, so a sign-in on a full disk makes the user's file
// anew and it gets no tables. The user is told once, as of any full disk, and a use once room
// is back gives the file its tables: the user's stores work for the rest of the session.
TEST_F(PerUserDatabase, AFileMadeOnAFullDiskGetsItsTablesOnceRoomIsBackAndTheUserIsTold) {
    DBDataAccess_New::templatePath();  // built earlier, on the other folder
    SmallDisk disk(platform::Paths::documents(), "1m", [] { DBDataAccess_New::deleteAllDBFiles(); });
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    DB::diskTroubleOver();
    int notices = 0;
    // The address of notices serves as the observer's key. The lambda writes to that local, so the
    // observer has to be removed by the same address before the test ends.
    platform::NotificationCenter::defaultCenter().addObserver(
        &notices, platform::store::ObjectStore::kDiskFullNotification,
        [&](const platform::Notification&) { ++notices; });
    DBDataAccess_New::deleteAllDBFiles();  // as the sign-out leaves them
    disk.fill();
    const QString insert = QStringLiteral("insert into attentionLocationInfo (ownerUid, gpsTime) values (?, ?)");
    // Three uses in a row fail on the full disk, yet one notice is expected: the telling goes with
    // the trouble, not with each failed write.
    for (int use = 0; use < 3; ++use) {
        EXPECT_FALSE(DBDataAccess_New::shareInstance()->ExecuteUpdateWithArray(insert, {"1", 1.0 + use}));
    }
    EXPECT_EQ(notices, 1);

    disk.free();
    // No close() and no new sign-in come before this call; the session that began on the full disk
    // has to recover by itself.
    auto access = DBDataAccess_New::shareInstance();
    EXPECT_TRUE(access->ExecuteUpdateWithArray(insert, {"1", 10.0}));
    std::promise<bool> queued;
    access->ExecuteUpdateWithArray(insert, {"1", 11.0}, [&](bool ok) { queued.set_value(ok); });
    EXPECT_TRUE(queued.get_future().get()) << "the queue's connection writes too";
    bool ok = false;
    // Two rows, from the two writes made after room came back; the three refused ones left nothing
    // behind. The ok flag tells a real count from a failed query.
    EXPECT_EQ(access->getCountBySql("select count(*) from attentionLocationInfo", &ok), 2);
    EXPECT_TRUE(ok);
    for (const char* table : {"Message", "DiscussionModel", "UserTagInfo"})
        EXPECT_TRUE(access->database()->tableExists(QString::fromLatin1(table))) << table;
    EXPECT_EQ(notices, 1);
    platform::NotificationCenter::defaultCenter().removeObserver(&notices);
}

TEST_F(PerUserDatabase, DeleteAllDBFilesRemovesOnlyPlainSqliteFiles) {
    ASSERT_TRUE(DBDataAccess_New::shareInstance()->ExecuteUpdate("delete from Message"));
    const QString docs = platform::Paths::documents();
    // The first two names match the suffix and must go. The other two differ by case alone or by
    // one more character and must stay.
    for (const char* name : {"20002.sqlite", "other.sqlite", "keep.SQLITE", "keep.sqlite3"}) {
        QFile file(docs + "/" + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QDir(docs).mkdir("folder.sqlite");

    // The user's own file is in use here, as nothing has closed it, so the deletion has to cope
    // with an open database and the next use has to begin anew.
    DBDataAccess_New::deleteAllDBFiles();
    QStringList left = QDir(docs).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // This sort is case sensitive and puts 'S' before 's', so keep.SQLITE comes ahead of
    // keep.sqlite3.
    left.sort();
    EXPECT_EQ(left, QStringList({"folder.sqlite", "keep.SQLITE", "keep.sqlite3"}));
    // The next use starts again from the template.
    EXPECT_EQ(DBDataAccess_New::shareInstance()->getCountBySql("select count(*) from Message"), 0);
    EXPECT_TRUE(QFile::exists(userFile("10001")));
}

}  // namespace
