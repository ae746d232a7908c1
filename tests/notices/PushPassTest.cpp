// What a pass of pushes keeps: the groups and member rows it found, for the rest of the pass
// and the next ones while the store does not change; what it did not find, and a record deleted
// meanwhile, are looked up again.
#include <gtest/gtest.h>

#include "client/GetData/PushPassPeople.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_FriendGroupUserManager.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_Protocol.h"
#include "notices/NoticesTestSupport.h"

namespace {

class PushPassTest : public noticetest::SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        openObjectStore();
        ASSERT_TRUE(CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}));
        ASSERT_TRUE(CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "群"}}));
        ASSERT_TRUE(CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "协会"}}));
        ASSERT_TRUE(CD_QunUserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}, "q1"));
        ASSERT_TRUE(CD_OrganizationUserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}}, "o1"));
        pushpass::open();
    }
    void TearDown() override {
        pushpass::close();
        SignedInTest::TearDown();
    }
};

TEST_F(PushPassTest, KeepsWhatItFoundForThePass) {
    const auto qun = pushpass::qunOf("q1");
    const auto org = pushpass::organizationOf("o1");
    const auto qunMember = pushpass::qunMemberOf("2002", "q1");
    const auto orgMember = pushpass::organizationMemberOf("2002", "o1");
    ASSERT_TRUE(qun && org && qunMember && orgMember);
    EXPECT_EQ(pushpass::qunOf("q1"), qun);
    EXPECT_EQ(pushpass::organizationOf("o1"), org);
    EXPECT_EQ(pushpass::qunMemberOf("2002", "q1"), qunMember);
    EXPECT_EQ(pushpass::organizationMemberOf("2002", "o1"), orgMember);
    // A member of one group is not taken for a member of another.
    EXPECT_FALSE(pushpass::qunMemberOf("2002", "o1"));
    EXPECT_EQ(qunMember->displayName(), "老王");
}

TEST_F(PushPassTest, LooksAgainForWhatItDidNotFindOrWhatWasDeleted) {
    EXPECT_FALSE(pushpass::qunOf("q2"));
    EXPECT_FALSE(pushpass::qunMemberOf("2003", "q1"));
    // Saved meanwhile (the server's answer about an unknown group or sender): found in the pass.
    ASSERT_TRUE(CD_QunManager::saveWithDictionary({{"qid", "q2"}, {"qun_name", "新群"}}));
    ASSERT_TRUE(CD_QunUserManager::saveWithDictionary({{"uid", "2003"}, {"nickname", "小李"}}, "q1"));
    EXPECT_TRUE(pushpass::qunOf("q2"));
    EXPECT_TRUE(pushpass::qunMemberOf("2003", "q1"));
    // The user left the qun while the pass was open: its messages find no qun.
    ASSERT_TRUE(pushpass::qunOf("q1"));
    ASSERT_TRUE(CD_QunManager::deleteAllModel());
    EXPECT_FALSE(pushpass::qunOf("q1"));
    EXPECT_FALSE(pushpass::qunOf("q2"));
}

TEST_F(PushPassTest, KeepsItsPeopleForTheNextPassUntilTheStoreChanges) {
    const auto member = pushpass::personOf("2002");
    const auto qun = pushpass::qunOf("q1");
    ASSERT_TRUE(member && qun);
    EXPECT_EQ(member->displayName(), "老王");
    // The next socket read of the burst: nothing changed, the same records answer.
    pushpass::end();
    pushpass::open();
    EXPECT_EQ(pushpass::personOf("2002"), member);
    EXPECT_EQ(pushpass::qunOf("q1"), qun);
    // Between two passes he became a friend with a remark: the look-up now finds the friend row.
    pushpass::end();
    ASSERT_TRUE(CD_FriendGroupUserManager::saveWithDictionary({{"uid", "2002"}, {"remark", "王哥"}}, "g1"));
    pushpass::open();
    const auto friendRow = pushpass::personOf("2002");
    ASSERT_TRUE(friendRow);
    EXPECT_NE(friendRow, member);
    EXPECT_EQ(friendRow->displayName(), "王哥");
}

}  // namespace
