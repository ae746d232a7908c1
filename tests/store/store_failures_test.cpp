// The stores under failure: a change set that cannot be written, another process holding the
// write lock, a second app process on the same data folder, transactions of the main
// database met by other threads, and unusual texts in conditions.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <sys/mount.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "stores/CD_FriendGroup.h"
#include "stores/CD_HobbyTagInfoManager.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBConnection.h"
#include "stores/DBDataAccess.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SingleInstance.h"
#include "store/ObjectStore.h"
#include "store/SaveGroup.h"
#include "TestHelpers.h"
#include "category_warnings.h"
#include "small_disk.h"
#include "store_child.h"
#include "RecordSeeds.h"

namespace store = platform::store;
using store::Attr;

namespace {

// A small tmpfs over the store folder.
class StoreDisk : public SmallDisk {
public:
    explicit StoreDisk(const char* size)
        : SmallDisk(store::ObjectStore::storeDirectory(), size, [] { store::ObjectStore::cleanUp(); }) {}
};

// Counts one notification while it lives.
struct NoticeCount {
    explicit NoticeCount(const QString& name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification&) { ++count; });
    }
    ~NoticeCount() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

class StoreFailures : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001")); }
    void TearDown() override {
        store::ObjectStore::cleanUp();
        store::ObjectStore::setBusyTimeout(5000);
    }
    static QString storePath() { return store::ObjectStore::defaultContext()->filePath(); }
    static void exec(const char* sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(store::ObjectStore::defaultContext()->database(), sql, nullptr,
                               nullptr, &err),
                  SQLITE_OK)
            << (err ? err : "");
    }
    static QString rawPageCount() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(store::ObjectStore::defaultContext()->database(), "PRAGMA page_count",
                           -1, &st, nullptr);
        QString n;
        if (st && sqlite3_step(st) == SQLITE_ROW) n = QString::number(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        return n;
    }
    static CD_FriendGroup::Ptr group(const QString& gid, const QString& name) {
        auto g = store::create<CD_FriendGroup>();
        g->setGid(gid);
        g->setGroup_name(name);
        return g;
    }
    // New people of uids from..to, with nicknames long enough to need new pages; each saved on
    // its own when `eachSaved`. How many of those saves failed.
    static int addPeople(int from, int to, bool eachSaved) {
        int failed = 0;
        for (int i = from; i <= to; ++i) {
            auto user = store::create<CD_User>();
            EXPECT_TRUE(user) << i;
            if (!user) return to - from + 1;
            user->setUid(QString::number(i));
            user->setNickname(QStringLiteral("a nickname long enough to need new pages %1").arg(i));
            if (eachSaved) failed += !store::saveAndWait();
        }
        return failed;
    }
    static qint64 groupsWithGid(const QString& gid) {
        bool ok = false;
        const qint64 n = store::countOf<CD_FriendGroup>(Attr("gid") == gid, &ok);
        EXPECT_TRUE(ok);
        return n;
    }
};

// Two ways a change set fails for good; after each, the earlier records and later saves
// must work as if it had never been tried.
TEST_F(StoreFailures, ChangeSetThatFailsForGoodIsDroppedAndLaterSavesAndFetchesWork) {
    struct Case {
        const char* name;
        std::function<void()> arrange;  // leaves a file on which saving a new group "g1" fails
    };
    const Case cases[] = {
        {"a unique key another process wrote first",
         [] {
             ASSERT_TRUE(group("g1", "theirs")->save());
             exec("CREATE UNIQUE INDEX clash ON \"CD_FriendGroup\" (\"gid\")");
         }},
        {"a NOT NULL column of a newer version, without a default",
         [] {
             store::ObjectStore::cleanUp();
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(store::ObjectStore::storeDirectory() +
                                                      "/PN_CoreData_1001.sqlite")
                                        .constData(),
                                    &db),
                       SQLITE_OK);
             sqlite3_exec(db,
                          "DROP TABLE IF EXISTS \"CD_FriendGroup\";"
                          "CREATE TABLE \"CD_FriendGroup\" (\"_pk\" INTEGER PRIMARY KEY, "
                          "\"gid\" TEXT, \"added_later\" TEXT NOT NULL)",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
             ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::ObjectStore::cleanUp();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(store::ObjectStore::storeDirectory() + "/PN_CoreData_1001.sqlite" + suffix);
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "1"}, {"nickname", "before"}}));
        c.arrange();
        auto earlier = CD_UserManager::getUserByUid("1");
        ASSERT_TRUE(earlier);

        // The failing change set also carries a change to a stored person.
        earlier->setNickname("changed with the bad group");
        earlier->setStatus(1);
        const QStringList flagKeys{"status"};
        ASSERT_TRUE(store::ObjectStore::defaultContext()->flagIndex(CD_User::staticEntity(), flagKeys));
        EXPECT_EQ(store::ObjectStore::defaultContext()->flagIndex(CD_User::staticEntity(), flagKeys)->flags(earlier->objectId()), 1);
        auto bad = group("g1", "mine");
        EXPECT_FALSE(store::saveAndWait());
        EXPECT_TRUE(store::ObjectStore::defaultContext()->lastError().contains("CD_FriendGroup"))
            << store::ObjectStore::defaultContext()->lastError().toStdString();
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
        EXPECT_EQ(bad->state(), store::ManagedObject::State::Detached);
        EXPECT_EQ(earlier->nickname(), "before");  // back to the stored row
        EXPECT_EQ(store::ObjectStore::defaultContext()->flagIndex(CD_User::staticEntity(), flagKeys)->flags(earlier->objectId()), 0);

        // Later work goes through, and the stored rows stay visible.
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2"}, {"nickname", "after"}}));
        bool ok = false;
        EXPECT_EQ(store::findFirstByAttribute<CD_User>("uid", "1", &ok), earlier);
        EXPECT_TRUE(ok);
        EXPECT_EQ(CD_UserManager::getUserByUid("2")->nickname(), "after");
        EXPECT_EQ(store::countOf<CD_User>(), 2);
        store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        EXPECT_EQ(CD_UserManager::getUserByUid("1")->nickname(), "before");
        EXPECT_TRUE(CD_UserManager::getUserByUid("2"));
        EXPECT_LE(groupsWithGid("g1"), 1);
    }
}


// A full disk is not a lasting fault: what was saved meanwhile stays pending and is written,
// once, when space is back; the user hears of it once. On a small tmpfs of its own when the
// test may mount one (the write fails at COMMIT, as on a real disk), and on a file whose page
// count is capped (the write fails at the insert) in any case.
TEST_F(StoreFailures, FullDiskKeepsWhatWasSavedAndWritesItOnceSpaceIsBack) {
    struct Case {
        const char* name;
        bool needsMount;
    };
    for (const Case c : {Case{"pages capped", false}, Case{"a full tmpfs", true}}) {
        SCOPED_TRACE(c.name);
        store::ObjectStore::cleanUp();
        std::optional<StoreDisk> disk;
        if (c.needsMount) {
            disk.emplace("1m");
            if (!disk->mounted()) {
                std::printf("no tmpfs could be mounted here: only the capped file was tried\n");
                ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
                continue;
            }
        }
        const bool mounted = disk.has_value();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "0"}, {"nickname", "before"}}));
        auto fill = [&] {
            if (mounted) {
                disk->fill();
            } else {
                exec("PRAGMA wal_checkpoint(TRUNCATE)");
                const QByteArray cap = "PRAGMA max_page_count = " +
                                       rawPageCount().toUtf8();
                exec(cap.constData());
            }
        };
        auto freeSpace = [&] {
            if (mounted) disk->free();
            else exec("PRAGMA max_page_count = 1073741823");
        };

        NoticeCount notices(store::ObjectStore::kDiskFullNotification);
        CategoryWarnings warnings("pellion.store");
        fill();
        constexpr int kUsers = 100;
        const int failed = addPeople(1, kUsers, true);
        EXPECT_GT(failed, 0) << "the disk was not full";
        EXPECT_TRUE(store::ObjectStore::defaultContext()->hasChanges());
        freeSpace();
        EXPECT_TRUE(store::saveAndWait());
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());

        EXPECT_EQ(notices.count, 1);
        EXPECT_EQ(warnings.lines().size(), 1) << warnings.lines().join("\n").toStdString();
        store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        EXPECT_EQ(store::countOf<CD_User>(), kUsers + 1);
        for (int i = 0; i <= kUsers; ++i)
            EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == QString::number(i)), 1) << i;
        disk.reset();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    }
}

// A table emptied and filled again in one save (as a contact download does) that meets a full
// disk at its inserts keeps both halves: once space is back the next save leaves the new rows,
// and none of the old.
TEST_F(StoreFailures, TableEmptiedAndRefilledOnAFullDiskKeepsBothHalvesForTheNextSave) {
    for (int i = 0; i < 5; ++i) CD_UserManager::createNoProtectWithDictionary({{"uid", QStringLiteral("old-%1").arg(i)}});
    ASSERT_TRUE(store::saveAndWait());
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    exec(("PRAGMA max_page_count = " + rawPageCount().toUtf8()).constData());
    CategoryWarnings warnings("pellion.store");
    EXPECT_EQ(store::deleteAllMatching<CD_User>(), 5);
    constexpr int kNew = 300;
    addPeople(1, kNew, false);
    EXPECT_FALSE(store::saveAndWait());
    EXPECT_TRUE(store::ObjectStore::defaultContext()->lastError().startsWith("insert"))
        << store::ObjectStore::defaultContext()->lastError().toStdString();
    EXPECT_TRUE(store::ObjectStore::defaultContext()->hasChanges());
    exec("PRAGMA max_page_count = 1073741823");
    EXPECT_TRUE(store::saveAndWait());
    store::ObjectStore::cleanUp();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    EXPECT_EQ(store::countOf<CD_User>(), kNew);
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid").beginsWith("old-")), 0);
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == QString::number(kNew)), 1);
}

// The app quits (or the user signs out) while the disk is still full: the last save gets
// through with the room set aside when the store opened, and every record is there at the
// next start. On a disk too small for that room, the loss is told, once, before the store
// goes; nothing promises a later save.
TEST_F(StoreFailures, QuitOnAFullDiskSavesWhatWasKept) {
    struct Case {
        const char* name;
        const char* size;
        bool saved;
    };
    for (const Case c : {Case{"room set aside", "8m", true}, Case{"a disk too small for the room", "1m", false}}) {
        SCOPED_TRACE(c.name);
        store::ObjectStore::cleanUp();
        StoreDisk disk(c.size);
        if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "0"}, {"nickname", "before"}}));
        disk.fill();
        NoticeCount lost(store::ObjectStore::kChangesLostNotification);
        constexpr int kUsers = 100;
        const int failed = addPeople(1, kUsers, true);
        ASSERT_GT(failed, 0) << "the disk was not full";
        EXPECT_EQ(store::ObjectStore::saveAndCleanUp(), c.saved);
        EXPECT_FALSE(store::ObjectStore::isOpen());
        EXPECT_EQ(lost.count, c.saved ? 0 : 1);

        disk.free();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
        if (c.saved) {
            EXPECT_EQ(store::countOf<CD_User>(), kUsers + 1);
            for (int i = 0; i <= kUsers; ++i)
                EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == QString::number(i)), 1) << i;
        } else {
            EXPECT_LT(store::countOf<CD_User>(), kUsers + 1);
            EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "0"), 1);
        }
    }
}

// A change set larger than the page cache meets the full disk at an insert, before its
// commit. Meanwhile reads answer from the file and the kept changes, new records join them,
// and once space is back the retry writes them with no save asked for.
TEST_F(StoreFailures, WhileTheDiskIsFullReadsAnswerWithTheKeptChangesAndTheRetryWritesThem) {
    store::ObjectStore::cleanUp();
    StoreDisk disk("8m");
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "0"}, {"nickname", "before"}}));
    exec("PRAGMA cache_size = 8");  // a change set of more than a few pages spills before its commit
    testsupport::VirtualClock clock;
    NoticeCount notices(store::ObjectStore::kDiskFullNotification);
    disk.fill();

    constexpr int kBatch = 300;
    addPeople(1, kBatch, false);
    EXPECT_FALSE(store::saveAndWait());
    EXPECT_TRUE(store::ObjectStore::defaultContext()->lastError().startsWith("insert"))
        << store::ObjectStore::defaultContext()->lastError().toStdString();

    bool ok = false;
    EXPECT_EQ(store::countOf<CD_User>({}, &ok), kBatch + 1);
    EXPECT_TRUE(ok);
    ok = false;
    auto before = CD_UserManager::getUserByUid("0", &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->nickname(), "before");
    ASSERT_TRUE(CD_UserManager::getUserByUid("7"));
    constexpr int kLater = 20;
    for (int i = 0; i < kLater; ++i)
        EXPECT_TRUE(CD_UserManager::saveWithDictionary({{"uid", QStringLiteral("later-%1").arg(i)}})) << i;
    EXPECT_EQ(store::countOf<CD_User>({}, &ok), kBatch + 1 + kLater);
    EXPECT_TRUE(ok);
    EXPECT_EQ(notices.count, 1);

    disk.free();
    clock.advance(30000);
    EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
    store::ObjectStore::cleanUp();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    EXPECT_EQ(store::countOf<CD_User>(), kBatch + 1 + kLater);
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "later-19"), 1);
}

// The store belongs to the main thread. A record handed to a pool thread is one getter away
// from the connection: such a call stops the tests at once, and where the strict check is
// off it is refused without touching the connection.
TEST_F(StoreFailures, StoreCallsFromThePoolAreRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto person = store::create<CD_User>();
    person->setUid("5");
    person->setNickname("Wu");
    person->setStatus(1);
    auto member = store::create<CD_OrganizationUser>();
    member->setUid("5");
    member->setOrg_id("o1");
    member->setUser(person);
    ASSERT_TRUE(store::saveAndWait());
    store::ObjectStore::cleanUp();  // the next reads go to the file
    person.reset();
    member.reset();
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001"));
    member = store::findFirst<CD_OrganizationUser>(Attr("uid") == "5");
    ASSERT_TRUE(member);
    auto inPool = [](const std::function<void()>& work) {
        std::promise<void> done;
        platform::runInPool([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    };

    EXPECT_DEATH(inPool([&] { member->displayName(); }), "off the main thread");

    const QByteArray strict = qgetenv("PELLION_STRICT_THREADS");
    qunsetenv("PELLION_STRICT_THREADS");
    sqlite3* db = store::ObjectStore::defaultContext()->database();
    const int changesBefore = sqlite3_total_changes(db);
    auto pendingGroup = group("g1", "unsaved");  // would be written by any read of the pool
    std::shared_ptr<CD_User> person2;
    QString name;
    UserPresence presence{true, true};
    bool saved = true;
    store::Context* context = nullptr;
    qint64 counted = -1;
    inPool([&] {
        person2 = member->user();
        name = member->displayName();
        presence = member->presence();
        saved = member->save();
        context = store::ObjectStore::defaultContext();
        counted = store::countOf<CD_User>();
    });
    if (!strict.isNull()) qputenv("PELLION_STRICT_THREADS", strict);
    EXPECT_FALSE(person2);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(presence.online);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(context);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(sqlite3_total_changes(db), changesBefore);
    EXPECT_EQ(pendingGroup->state(), store::ManagedObject::State::Inserted);
    // On the main thread the same calls work.
    ASSERT_TRUE(member->user());
    EXPECT_EQ(member->displayName(), "Wu");
    EXPECT_TRUE(member->presence().online);
}

// A tool or test that ends without closing the store (no quit of the app ran), with a flag
// index open: the store goes before the entity descriptions it refers to.
TEST(StoreExit, StoreLeftOpenAtExitClosesCleanly) {
    StoreChild child("exit-with-store-open", {});
    EXPECT_EQ(child.exitCode(), 0) << child.output().toStdString();
    EXPECT_TRUE(child.output().contains("open")) << child.output().toStdString();
}

// A save dropped for good (here on a unique key another writer added) hands no record on as
// stored; one kept for a later save does (see the full-disk tests).
TEST_F(StoreFailures, SaveDroppedForGoodAnswersNoRecord) {
    struct Case {
        const char* name;
        const char* clash;
        std::function<bool(const QString& key)> save;  // a record of that key named "same"
    };
    const Case cases[] = {
        {"a person", "CREATE UNIQUE INDEX clash1 ON \"CD_User\" (\"nickname\")",
         [](const QString& key) { return CD_UserManager::saveWithDictionary({{"uid", key}, {"nickname", "same"}}) != nullptr; }},
        {"a notice", "CREATE UNIQUE INDEX clash2 ON \"CD_Notice\" (\"title\")",
         [](const QString& key) {
             return testsupport::NoticeSeed{.myUid = "1",
                                            .belongId = "b",
                                            .optId = key,
                                            .title = "same",
                                            .content = "c",
                                            .type = 1}.save() != nullptr;
         }},
        {"a keyed record", "CREATE UNIQUE INDEX clash3 ON \"CD_HobbyTagInfo\" (\"hobby_name\")",
         [](const QString& key) {
             return CD_HobbyTagInfoManager::saveWithDictionary({{"id", key}, {"hobby_name", "same"}}) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.save("k1"));
        exec(c.clash);
        EXPECT_FALSE(c.save("k2"));
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
    }
}

TEST_F(StoreFailures, SaveResultReachesTheCaller) {
    ASSERT_TRUE(group("g1", "a")->save());
    exec("CREATE UNIQUE INDEX clash ON \"CD_FriendGroup\" (\"gid\")");
    EXPECT_FALSE(group("g1", "b")->save());
    QVariant error;
    bool called = false;
    group("g1", "c")->saveWithBlock([&](const QVariant& e) {
        error = e;
        called = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return called; }));
    EXPECT_TRUE(error.toString().contains("UNIQUE")) << error.toString().toStdString();
    EXPECT_EQ(groupsWithGid("g1"), 1);
}

// The saves of one group reach the file together, in one transaction, or not at all: another
// connection sees none of the group's records before its end; a record that fails for good
// drops the group's earlier records with it; a full disk keeps the whole group for a later
// save.
TEST_F(StoreFailures, SaveGroupWritesItsRecordsTogetherOrNotAtAll) {
    const auto storedElsewhere = [](const char* sql) {
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &other, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        qint64 n = -1;
        if (sqlite3_prepare_v2(other, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close_v2(other);
        return n;
    };
    {
        SCOPED_TRACE("every save of the group written");
        store::SaveGroup saves;
        EXPECT_EQ(addPeople(1, 50, true), 0);
        EXPECT_EQ(store::countOf<CD_User>(), 50);  // fetches inside the group see its records
        EXPECT_EQ(storedElsewhere("SELECT count(*) FROM \"CD_User\""), 0);
        EXPECT_TRUE(saves.end());
        EXPECT_EQ(storedElsewhere("SELECT count(*) FROM \"CD_User\""), 50);
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
    }
    {
        SCOPED_TRACE("a record that fails for good");
        ASSERT_TRUE(group("g1", "theirs")->save());
        exec("CREATE UNIQUE INDEX clash ON \"CD_FriendGroup\" (\"gid\")");
        store::SaveGroup saves;
        ASSERT_TRUE(group("g2", "before the clash")->save());
        EXPECT_FALSE(group("g1", "mine")->save());
        EXPECT_FALSE(group("g3", "after the clash")->save());
        EXPECT_FALSE(saves.end());
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
        EXPECT_EQ(groupsWithGid("g2"), 0);
        EXPECT_EQ(groupsWithGid("g3"), 0);
        EXPECT_EQ(groupsWithGid("g1"), 1);
        EXPECT_EQ(storedElsewhere("SELECT count(*) FROM \"CD_FriendGroup\""), 1);
        // Later saves go through as before.
        ASSERT_TRUE(group("g4", "later")->save());
        EXPECT_EQ(storedElsewhere("SELECT count(*) FROM \"CD_FriendGroup\" WHERE gid = 'g4'"), 1);
    }
    {
        SCOPED_TRACE("a full disk");
        exec("PRAGMA wal_checkpoint(TRUNCATE)");
        exec(("PRAGMA max_page_count = " + rawPageCount().toUtf8()).constData());
        {
            store::SaveGroup saves;
            addPeople(101, 200, true);
            EXPECT_FALSE(saves.end());
        }
        EXPECT_TRUE(store::ObjectStore::defaultContext()->hasChanges());
        exec("PRAGMA max_page_count = 1073741823");
        EXPECT_TRUE(store::saveAndWait());
        EXPECT_EQ(storedElsewhere("SELECT count(*) FROM \"CD_User\""), 150);
    }
}

// The managers' writes tell a write the file refuses, and a batch keeps nothing of itself: the
// notices of one request deleted together, the read mark of all notices, people saved or
// deleted as a list.
TEST_F(StoreFailures, ManagerWritesTellARefusedWriteAndKeepNothingOfTheBatch) {
    const auto seedNotice = [](const char* belongId, const char* msgId) {
        const auto seed = testsupport::NoticeSeed{.myUid = "7",
                                                  .belongId = belongId,
                                                  .optId = "1001",
                                                  .title = "t",
                                                  .content = "c",
                                                  .type = 3,
                                                  .msgId = msgId};
        ASSERT_TRUE(seed.saveWithMsgIdToIndentify());
    };
    struct Case {
        const char* name;
        const char* refuse;  // a trigger that makes the file refuse the write
        std::function<bool()> write;
        std::function<void()> unchanged;
    };
    const Case cases[] = {
        {"the notices of one request, the second refused",
         "CREATE TRIGGER refuse BEFORE DELETE ON \"CD_Notice\" WHEN OLD.\"msg_id\" = 'm2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [] { return CD_NoticeManager::deleteModelByMyUid("7", "1001", 3); },
         [] {
             EXPECT_TRUE(CD_NoticeManager::getNoticeByMsgId("m1"));
             EXPECT_TRUE(CD_NoticeManager::getNoticeByMsgId("m2"));
         }},
        {"every notice",
         "CREATE TRIGGER refuse BEFORE DELETE ON \"CD_Notice\" BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [] { return CD_NoticeManager::deleteAllNotice(); },
         [] { EXPECT_EQ(store::countOf<CD_Notice>(), 2); }},
        {"the read mark",
         "CREATE TRIGGER refuse BEFORE UPDATE ON \"CD_Notice\" BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [] { return CD_NoticeManager::setAllNoticeRead(); },
         [] { EXPECT_EQ(store::countOf<CD_Notice>(Attr("is_read") == 1), 0); }},
        {"people saved as a list",
         "CREATE TRIGGER refuse BEFORE INSERT ON \"CD_User\" WHEN NEW.\"uid\" = 'p2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [] {
             return CD_UserManager::saveWithDictionaries(
                 {QVariantMap{{"uid", "p1"}, {"nickname", "甲"}}, QVariantMap{{"uid", "p2"}, {"nickname", "乙"}}});
         },
         [] { EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "p1"), 0); }},
        {"every person",
         "CREATE TRIGGER refuse BEFORE DELETE ON \"CD_User\" BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [] { return CD_UserManager::deleteAllModel(); },
         [] { EXPECT_EQ(store::countOf<CD_User>(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CD_NoticeManager::deleteAllNotice());
        ASSERT_TRUE(CD_UserManager::deleteAllModel());
        seedNotice("b1", "m1");
        seedNotice("b2", "m2");
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "p0"}, {"nickname", "丙"}}));
        exec(c.refuse);
        EXPECT_FALSE(c.write());
        EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
        c.unchanged();
        exec("DROP TRIGGER refuse");
        // Once the file takes writes again, so does the manager.
        EXPECT_TRUE(c.write());
    }
}

// Another process holds the store's write lock: a look-up that needs the lock says it could
// not read, the manager adds no second person, and the pending work is saved once the lock
// is gone.
TEST_F(StoreFailures, LookUpUnderAnotherProcessesWriteLockIsAnErrorNotAnAbsence) {
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "a"}}));
    store::ObjectStore::setBusyTimeout(200);
    StoreChild holder("hold-write-lock", {storePath()});
    ASSERT_TRUE(holder.waitForLine("held"));

    auto pending = CD_UserManager::createNoProtectWithDictionary({{"uid", "8"}});
    ASSERT_TRUE(pending);  // an unsaved insert: the next look-up must write it first
    bool ok = true;
    EXPECT_FALSE(store::findFirstByAttribute<CD_User>("uid", "7", &ok));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(CD_UserManager::getUserByUid("7", &ok));
    EXPECT_FALSE(ok) << "could not read, which is not \"not stored\"";
    EXPECT_FALSE(CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "b"}}));
    EXPECT_FALSE(store::create<CD_User>());  // nothing new while look-ups cannot read

    ASSERT_TRUE(holder.finish());
    EXPECT_TRUE(store::saveAndWait());
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "b"}}));
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "7"), 1);
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "8"), 1);
    EXPECT_EQ(CD_UserManager::getUserByUid("7", &ok)->nickname(), "b");
    EXPECT_TRUE(ok);
    ok = false;
    EXPECT_FALSE(CD_UserManager::getUserByUid("9", &ok));
    EXPECT_TRUE(ok) << "read, and not stored";
}

// Another program keeps the store's write lock: the main thread waits for it whole once; its
// later look-ups and saves fail after a short wait instead of freezing the window for the
// whole wait each. What was pending is kept and written once the lock is gone.
TEST_F(StoreFailures, ALockThatStaysCostsTheMainThreadOneWholeWaitNotOnePerCall) {
    constexpr int kWholeWaitMs = 3000;
    ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "a"}}));
    store::ObjectStore::setBusyTimeout(kWholeWaitMs);
    StoreChild holder("hold-write-lock", {storePath()});
    ASSERT_TRUE(holder.waitForLine("held"));
    ASSERT_TRUE(CD_UserManager::createNoProtectWithDictionary({{"uid", "8"}}));
    QElapsedTimer first;
    first.start();
    bool ok = true;
    EXPECT_FALSE(CD_UserManager::getUserByUid("7", &ok));
    EXPECT_FALSE(ok);
    EXPECT_GE(first.elapsed(), kWholeWaitMs - 50) << "a lock let go within the whole wait is still waited for";

    QElapsedTimer rest;
    rest.start();
    for (int call = 0; call < 5; ++call) {
        ok = true;
        EXPECT_FALSE(CD_UserManager::getUserByUid("7", &ok));
        EXPECT_FALSE(ok);
        EXPECT_FALSE(store::saveAndWait());
    }
    EXPECT_LT(rest.elapsed(), kWholeWaitMs) << "ten calls wait less than one whole wait together";

    ASSERT_TRUE(holder.finish());
    EXPECT_TRUE(store::saveAndWait());
    EXPECT_EQ(store::countOf<CD_User>(Attr("uid") == "8"), 1);
}

TEST_F(StoreFailures, ConditionsOnTextsWithNulAndWideCharacters) {
    const QString withNul = QString("a") + QChar(0) + "b c";
    group("g1", withNul);
    group("g2", "é中x");
    group("g3", "ab");
    struct Case {
        store::Predicate where;
        QStringList gids;
    };
    const Case cases[] = {
        {Attr("group_name").beginsWith(QString("a") + QChar(0) + "b"), {"g1"}},
        {Attr("group_name").beginsWith(QString("a") + QChar(0) + "c"), {}},
        {Attr("group_name").beginsWith("a"), {"g1", "g3"}},
        {Attr("group_name").beginsWith("é中"), {"g2"}},
        {Attr("group_name").endsWith(QString(QChar(0)) + "b c"), {"g1"}},
        {Attr("group_name").endsWith("中x"), {"g2"}},
        {Attr("group_name").endsWith("x中"), {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const auto& g : store::findAll<CD_FriendGroup>(c.where)) found << g->gid();
        EXPECT_EQ(found, c.gids);
    }
}

TEST(SingleApp, SecondProcessOnTheSameDataFolderIsRefused) {
    // A longer id left by an earlier holder is replaced whole.
    {
        QFile stale(platform::SingleInstance::lockFilePath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("123456789012345\n");
    }
    QString message;
    ASSERT_TRUE(platform::SingleInstance::acquire(&message));
    const QByteArray ownId = QByteArray::number(QCoreApplication::applicationPid());
    {
        QFile lock(platform::SingleInstance::lockFilePath());
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_EQ(lock.readAll(), ownId + '\n');
    }
    {
        StoreChild second("acquire-data-folder", {});
        EXPECT_EQ(second.exitCode(), StoreChild::kRefused);
        EXPECT_TRUE(second.output().contains("already running")) << second.output().toStdString();
        EXPECT_TRUE(second.output().contains("(process " + QString::fromLatin1(ownId) + ")"))
            << second.output().toStdString();
    }
    platform::SingleInstance::release();
    StoreChild afterRelease("acquire-data-folder", {});
    EXPECT_EQ(afterRelease.exitCode(), 0);
}

// A pool thread's statement met while the main thread's transaction is open waits for its
// end, and so survives the main thread rolling back its own work.
TEST(MainDatabaseThreads, OtherThreadsStatementSurvivesTheOwnersRollback) {
    auto access = DBDataAccess::shareInstance();
    ASSERT_TRUE(access->ExecuteUpdate("delete from Paper"));
    ASSERT_TRUE(access->UseTransaction());
    ASSERT_TRUE(access->ExecuteUpdateWithArray(
        "insert into Paper (id, title, myUid) values (?, ?, ?)", {"main", "mine", "1"}));
    std::promise<void> started;
    std::future<bool> pool = std::async(std::launch::async, [&] {
        started.set_value();
        return DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
            "insert into Paper (id, title, myUid) values (?, ?, ?)", {"pool", "theirs", "1"});
    });
    started.get_future().wait();
    QThread::msleep(50);  // lets the pool thread reach the connection while the transaction is open
    ASSERT_TRUE(access->Rollback());
    EXPECT_TRUE(pool.get());
    bool ok = false;
    const QVariantList rows = access->ExecuteQuery("select id from Paper order by id", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toMap().value("id"), "pool");
    DBDataAccess::releaseInstance();
}

// A sign-out closes the main database and opens it again (checked for damage first) while
// pool threads still read through the shared access object: none of them may meet a handle
// freed under it. Each read answers its rows or says it failed; once the closes stop, reads
// answer again.
TEST(MainDatabaseThreads, SignOutsWhilePoolThreadsReadNeitherCrashNorLieAboutFailures) {
    {
        auto access = DBDataAccess::shareInstance();
        ASSERT_TRUE(access->ExecuteUpdate("delete from Paper"));
        ASSERT_TRUE(access->ExecuteUpdateWithArray("insert into Paper (id, title, myUid) values (?, ?, ?)",
                                                   {"p", "t", "1"}));
    }
    constexpr int kReaders = 4;
    constexpr int kSignOuts = 150;
    std::atomic<bool> stop = false;
    std::atomic<int> wrongAnswers = 0;
    std::atomic<int> reads = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.emplace_back([&, i] {
            while (!stop) {
                bool ok = false;
                qint64 count = -1;
                if (i % 2) {
                    count = DBDataAccess::shareInstance()->ExecuteScaler("select count(*) from Paper", &ok);
                } else {
                    const auto access = DBDataAccess::shareInstance();
                    count = access->ExecuteQuery("select id from Paper", &ok).size();
                }
                // A read that says it worked found the row (a sign-out keeps no table empty of
                // it here); a failed one answers nothing.
                if (ok ? count != 1 : count != 0) ++wrongAnswers;
                ++reads;
            }
        });
    }
    for (int i = 0; i < kSignOuts; ++i) {
        // The sign-out's own steps: the access object let go, then the file opened again to
        // be emptied; every few, the file closed outright as the settling step does.
        DBDataAccess::releaseInstance();
        EXPECT_TRUE(DB::getInstance()->isOpen());
        if (i % 3 == 0) DB::close();
    }
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrongAnswers.load(), 0);
    bool ok = false;
    EXPECT_EQ(DBDataAccess::shareInstance()->ExecuteScaler("select count(*) from Paper", &ok), 1);
    EXPECT_TRUE(ok);
    DBDataAccess::releaseInstance();
}

TEST(StoreChildProcess, Run) {
    if (!StoreChild::isChild()) GTEST_SKIP() << "runs only as a helper process of other tests";
    const int code = StoreChild::runRole();
    std::fflush(stdout);
    if (code != StoreChild::kEndNormally) std::_Exit(code);
}

}  // namespace
