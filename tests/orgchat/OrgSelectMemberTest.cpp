// The member chooser for mentions: sections by level with empty ones taking no room, one
// member per tap, and the server's list when nothing is stored.
#include <gtest/gtest.h>

#include "features/Organization/Organization_SelectMember_VC.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "OrgChatFixture.h"
#include "store/ObjectStore.h"

namespace {

class OrgSelectMemberTest : public OrgChatFixture {
protected:
    Organization_SelectMember_VC* open(const QString& orgId) {
        auto* chooser = new Organization_SelectMember_VC;
        chooser->org_id = orgId;
        chooser->uid = "1001";
        BaseViewController::pushViewController(chooser, Organization_SelectMember_VC::kTitle);
        testsupport::nextPass();
        return chooser;
    }
};

TEST_F(OrgSelectMemberTest, SectionsByLevelAndOneMemberPerTap) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "1001"}, {"nickname", "头"}, {"org_user_level", 400}}, "o1");
    for (int i = 0; i < 2; ++i)
        CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", QString::number(2000 + i)}, {"nickname", QString("协%1").arg(i)}, {"org_user_level", 300}}, "o1");
    for (int i = 0; i < 10; ++i)
        CD_OrganizationUserManager::saveWithDictionary(
            {{"uid", QString::number(3000 + i)}, {"nickname", QString("员%1").arg(i)}, {"org_user_level", 100}}, "o1");
    // A level outside the four shows nowhere.
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "4000"}, {"nickname", "怪"}, {"org_user_level", 250}}, "o1");
    Organization_SelectMember_VC* chooser = open("o1");
    EXPECT_EQ(chooser->title(), "选择人员");
    auto* tv = chooser->tableView();
    const QList<int> rows{1, 2, 0, 10};
    const QList<qreal> heights{30, 30, 0, 30};
    ASSERT_EQ(chooser->numberOfSections(tv), 4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(chooser->numberOfRows(tv, s), rows[s]) << s;
        EXPECT_EQ(chooser->heightForHeader(tv, s), heights[s]) << s;
    }
    EXPECT_FALSE(chooser->viewForHeader(tv, 2));

    QList<QStringList> calls;
    chooser->selectedCallback = [&calls](Organization_SelectMember_VC* c) {
        QStringList uids;
        for (const auto& m : c->selectedUsers()) uids << m->uid();
        calls << uids;
    };
    chooser->didSelectRow(tv, {1, 0});
    chooser->didSelectRow(tv, {0, 0});
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].size(), 1);
    EXPECT_TRUE(calls[0].first().startsWith("200"));
    EXPECT_EQ(calls[1], QStringList({"1001"}));
}

TEST_F(OrgSelectMemberTest, AnOrganisationWithoutStoredMembersAsksTheServerOnce) {
    QList<std::pair<QString, QString>> asked;
    std::function<void(const QList<Organization_SelectMember_VC::Member>&)> answer;
    Organization_SelectMember_VC::setFetchMembers(
        [&](const QString& uid, const QString& orgId, auto done) {
            asked.append({uid, orgId});
            answer = std::move(done);
        });
    Organization_SelectMember_VC* chooser = open("o7");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), std::make_pair(QString("1001"), QString("o7")));
    EXPECT_EQ(chooser->numberOfSections(chooser->tableView()), 0);
    auto member = CD_OrganizationUserManager::saveWithDictionary(
        {{"uid", "5001"}, {"nickname", "远"}, {"org_user_level", 200}}, "o7");
    answer({member});
    EXPECT_EQ(chooser->numberOfRows(chooser->tableView(), 2), 1);
}

}  // namespace
