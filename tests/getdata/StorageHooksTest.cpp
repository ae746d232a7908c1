// The session client reaches the stores through its hooks once the stores install them.
#include <gtest/gtest.h>

#include <QtCore/QThreadPool>

#include "stores/CD_OrganizationManager.h"
#include "stores/CD_QunManager.h"
#include "client/GetData/StorageHooks.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/Dispatch.h"
#include "store/ObjectStore.h"

using platform::store::ObjectStore;

// The uid set on the session is what the stores see once the hooks are installed, and records
// saved through the store managers come back through the hooks as maps.
TEST(StorageHooks, SessionLooksUpStoredRecordsFromAnyThreadAndSharesItsUid) {
    GetData::data().setMyUid(QStringLiteral("100"));
    StorageHooks::install();
    EXPECT_EQ(StorageSession::myUid(), "100");
    // Fatal on failure, because the saves and look-ups below need an open store.
    ASSERT_TRUE(ObjectStore::setupAutoMigratingStack("PN_CoreData_100.sqlite"));
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "群"}});

    const GetDataHooks hooks = GetDataHooks::current();
    EXPECT_EQ(hooks.getOrganizationByOrgId("o1").value("org_name").toString(), QStringLiteral("总部"));
    // An unknown id gives an empty map.
    EXPECT_TRUE(hooks.getOrganizationByOrgId("missing").isEmpty());
    EXPECT_EQ(hooks.getQunByQid("q1").value("qid").toString(), "q1");

    // From a pool thread the look-up runs on the store's thread and waits for it.
    std::atomic<bool> done{false};
    QString name;
    platform::runInPool([&] {
        name = GetDataHooks::current().getOrganizationByOrgId("o1").value("org_name").toString();
        done = true;
    });
    // The name is written before the flag is set, so it can be read once this wait succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    EXPECT_EQ(name, QStringLiteral("总部"));

    // Hooks, uid provider and session uid are shared by the whole process, so all are put back for
    // the tests that follow.
    ObjectStore::cleanUp();
    GetDataHooks::reset();
    StorageSession::setMyUidProvider({});
    GetData::data().setMyUid(QString());
}
