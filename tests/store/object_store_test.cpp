// The object store: round trips, identity map, change sets, predicates, migration.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QtCore/QFile>

#include "Storage/CD_User.h"
#include "Storage/CD_UserManager.h"
#include "Storage/CD_User_MapInfo.h"
#include "Storage/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

class ObjectStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("1001")); }
    void TearDown() override { store::ObjectStore::cleanUp(); }
    static void reopen(const QString& uid = "1001") {
        store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid));
    }
};

TEST_F(ObjectStoreTest, SavedPersonSurvivesClosingTheStore) {
    auto u = CD_UserManager::saveWithDictionary({{"uid", "7"}, {"nickname", "张三"}, {"sex", 1}});
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->mapInfo());
    u.reset();
    reopen();
    auto again = CD_UserManager::getUserByUid("7");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->nickname(), "张三");
    EXPECT_EQ(again->sex(), 1);
    ASSERT_TRUE(again->mapInfo());
    EXPECT_EQ(again->mapInfo()->user(), again);
}

}  // namespace
