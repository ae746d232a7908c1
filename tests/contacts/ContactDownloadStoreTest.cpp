// The contact download's store work: the tables of the last download emptied and rebuilt from
// the new reply. What the file holds afterwards: the same rows for the same contacts however
// often they are downloaded, and the old rows whole when the rebuild's save fails.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>

#include "ContactsTestSupport.h"
#include "stores/CD_Organization.h"
#include "stores/CD_Qun.h"
#include "stores/CD_User_AuthrizeManageInfo.h"
#include "stores/CD_User_ConfigInfo.h"
#include "stores/CD_User_ManageAuthority.h"
#include "stores/CD_User_MapInfo.h"
#include "stores/CD_User_OrgManageInfo.h"
#include "stores/CD_User_UserCreateInfo.h"

namespace store = platform::store;

namespace contactstest {
namespace {

QVariantMap person(int n) {
    const QString uid = QString::number(2000 + n);
    return {{"uid", uid},
            {"nickname", QStringLiteral("成员%1").arg(n)},
            {"mobile_no", "1380000" + uid},
            {"map_info", QVariantMap{{"gps", QVariantList{30.5, 114.3}}, {"cid", "027"}}},
            {"user_config_info", QVariantMap{{"uid", uid}}}};
}

// Two organisations, a qun and a friend group sharing some people: 12 people in all.
QVariantMap reply() {
    QVariantList orgs;
    for (int o = 0; o < 2; ++o) {
        QVariantList users;
        for (int m = 0; m < 6; ++m) users << person(o * 6 + m);
        orgs << QVariantMap{{"org_id", QString::number(5000 + o)}, {"org_name", "org"}, {"user_list", users}};
    }
    const QVariantList quns{QVariantMap{
        {"qid", "7000"}, {"qun_name", "qun"}, {"user_list", QVariantList{person(1), person(7), person(11)}}}};
    const QVariantList groups{
        QVariantMap{{"gid", "900"}, {"group_name", "friends"}, {"user_list", QVariantList{person(2), person(8)}}}};
    return {{"group_list", groups}, {"org_list", orgs}, {"qun_list", quns}, {"activities_list", QVariantList()}};
}

// The rows of the people and their six kinds of parts.
std::map<std::string, qint64> personRows() {
    return {{"CD_User", store::countOf<CD_User>()},
            {"CD_User_AuthrizeManageInfo", store::countOf<CD_User_AuthrizeManageInfo>()},
            {"CD_User_ManageAuthority", store::countOf<CD_User_ManageAuthority>()},
            {"CD_User_MapInfo", store::countOf<CD_User_MapInfo>()},
            {"CD_User_OrgManageInfo", store::countOf<CD_User_OrgManageInfo>()},
            {"CD_User_UserCreateInfo", store::countOf<CD_User_UserCreateInfo>()},
            {"CD_User_ConfigInfo", store::countOf<CD_User_ConfigInfo>()}};
}

// Each person has his six parts, and the map part holds what the reply sent.
void expectEveryPersonWhole() {
    for (const auto& user : store::findAll<CD_User>()) {
        SCOPED_TRACE(user->uid().toStdString());
        EXPECT_TRUE(user->authrizeManagInfo());
        EXPECT_TRUE(user->manageAuthority());
        EXPECT_TRUE(user->orgManageInfo());
        EXPECT_TRUE(user->userCreateInfo());
        EXPECT_TRUE(user->userConfigInfo());
        ASSERT_TRUE(user->mapInfo());
        EXPECT_EQ(user->mapInfo()->cid(), "027");
        EXPECT_EQ(user->mapInfo()->user(), user);
    }
}

class ContactDownloadStore : public SignedInTest {
protected:
    static bool download() {
        GetData& session = GetData::data();
        session.setDownContactListFlag(0);
        session.clearContactTables();
        const bool rebuilt = session.rebuildContacts(reply());
        session.setDownContactListFlag(2);  // idle again, as the app's download leaves it
        return rebuilt;
    }
    static void reopen() {
        store::ObjectStore::cleanUp();
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
    }
};

TEST_F(ContactDownloadStore, DownloadingTheSameContactsAgainLeavesTheSameRows) {
    ASSERT_TRUE(download());
    reopen();
    const auto first = personRows();
    EXPECT_EQ(first.at("CD_User"), 12);
    for (const auto& [table, rows] : first) EXPECT_EQ(rows, 12) << table;

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(download());
        reopen();
        EXPECT_EQ(personRows(), first) << "after download " << round + 2;
    }
    expectEveryPersonWhole();
}

TEST_F(ContactDownloadStore, DownloadWhoseSaveFailsKeepsTheOldRowsWhole) {
    ASSERT_TRUE(download());
    reopen();
    const auto before = personRows();
    const qint64 orgsBefore = store::countOf<CD_Organization>();

    // The rebuild's save fails for good on its first new qun: everything it changed is dropped.
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(store::ObjectStore::defaultContext()->database(),
                           "CREATE TRIGGER no_new_quns BEFORE INSERT ON \"CD_Qun\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, &err),
              SQLITE_OK)
        << (err ? err : "");
    EXPECT_FALSE(download()) << "a rebuild whose save was dropped is not a finished download";
    EXPECT_FALSE(store::ObjectStore::defaultContext()->hasChanges());
    EXPECT_EQ(personRows(), before);
    EXPECT_EQ(store::countOf<CD_Organization>(), orgsBefore);
    expectEveryPersonWhole();

    reopen();
    EXPECT_EQ(personRows(), before);
    EXPECT_EQ(store::countOf<CD_Organization>(), orgsBefore);
    expectEveryPersonWhole();
}

}  // namespace
}  // namespace contactstest
