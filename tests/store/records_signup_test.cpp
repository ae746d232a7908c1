// Sign-ups: filling, the detail screen's button and result rules, keyed updates, deletes and
// round trips across a close.
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "TestHelpers.h"
#include "foundation/Json.h"
#include "records_support.h"

namespace store = platform::store;

namespace {

using SignUpTest = RecordsTest;

// The checks run in a fixed order: signed up, then closed, then full, and otherwise open. A
// sign-up is full when the limit is above 0 and the count has reached it, so 29 of 30 is open and
// 30 of 30 is full. Limits of 0 and -1 never fill up.
TEST_F(SignUpTest, ButtonFollowsStateClosingAndHeadCount) {
    struct Case {
        QVariant limit, count, signedUp, closed;
        const char* title;
    };
    const QVariant missing;
    const QList<Case> cases{
        {0, 500, false, false, "我要报名"},        // no limit: never full
        {-1, 3, false, false, "我要报名"},
        {missing, 3, false, false, "我要报名"},    // a missing limit counts 0
        {30, 29, false, false, "我要报名"},
        {30, 30, false, false, "报名已满员"},
        {"30", "31", false, false, "报名已满员"},  // texts from the server
        {30, 30, true, false, "我已报名"},
        {30, 10, false, true, "报名已结束"},
        {30, 10, true, true, "我已报名"},          // signed up wins over closed
        {30, 30, false, true, "报名已结束"},       // closed wins over full
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter moves on here, before the checks print it, so a failure message shows the
        // case's position counted from 1.
        QVariantMap rec{{"signup_id", QString("s%1").arg(n++)}, {"signupusercount", c.count},
                        {"is_signup", c.signedUp}, {"is_close", c.closed}};
        // The key is left out for the missing case, so the record's own default applies instead of
        // a sent value.
        if (c.limit.isValid()) rec["signup_usercount_limit"] = c.limit;
        auto signUp = CD_SignUpManager::saveWithDictionary(rec);
        ASSERT_TRUE(signUp);
        EXPECT_EQ(signUp->signUpButtonTitle(), QString::fromUtf8(c.title)) << n;
        // The button can be pressed under exactly one title, the one inviting the member to sign
        // up. The other three titles disable it.
        EXPECT_EQ(signUp->signUpButtonEnabled(), QString::fromUtf8(c.title) == "我要报名") << n;
    }
    // A count the server hides from this member reads 0: its full flag still says so.
    auto hidden = CD_SignUpManager::saveWithDictionary(
        {{"signup_id", "hidden"}, {"signupusercount", 0}, {"signup_usercount_limit", 30}, {"is_full", true}});
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->signUpButtonTitle(), "报名已满员");
    EXPECT_FALSE(hidden->signUpButtonEnabled());
}

// Type 2 shows results to everyone and type 1 to members who have signed up, while 0 and the
// unlisted 5 show them to nobody. A count of 0 hides them in any case, as with type 2 and a
// signed-up member.
TEST_F(SignUpTest, ResultsShowOnlyWithPeopleAndThePermission) {
    struct Case {
        qint64 visible, count;
        bool signedUp, shown;
    };
    const QList<Case> cases{
        {2, 3, false, true}, {2, 0, true, false},  {1, 3, false, false},
        {1, 3, true, true},  {0, 3, true, false},  {5, 3, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto signUp = CD_SignUpManager::saveWithDictionary(
            {{"signup_id", QString("s%1").arg(n++)}, {"signup_result_visible_type", c.visible},
             {"signupusercount", c.count}, {"is_signup", c.signedUp}});
        EXPECT_EQ(signUp->resultVisible(), c.shown) << n;
    }
}

TEST_F(SignUpTest, SavingTheSameIdTwiceUpdatesOneRecordThatSurvivesAClose) {
    // The values mix numbers, texts, booleans and a null, as a reply may. The closing time is sent
    // as text and is read back below as a number.
    const auto first = platform::Json::parseObject(R"({
        "signup_id": "su1", "signup_title": "秋季运动会报名", "signup_title_color": "#FF3300",
        "signup_close_time": "1700086400", "is_close": 0, "signup_usercount_limit": 30,
        "signupusercount": 12, "is_signup": "0", "is_set_reconfirm": true,
        "signup_result_visible_type": 1, "create_time": 1700000000, "signup_content": null})");
    ASSERT_TRUE(first);
    CD_SignUpManager::saveWithDictionary(*first);
    // This record carries just the key and two changed fields. Fields it does not mention must
    // keep their values from the first save, so the title, colour and limit are checked again
    // after the reopen.
    auto signUp = CD_SignUpManager::saveWithDictionary(
        {{"signup_id", "su1"}, {"signupusercount", 13}, {"is_signup", 1}});
    EXPECT_EQ(store::countOf<CD_SignUp>(), 1);
    reopen();
    // Fetched anew because the earlier object belongs to the store that reopen() closed.
    signUp = CD_SignUpManager::getSignUpBySignUpId("su1");
    ASSERT_TRUE(signUp);
    EXPECT_EQ(signUp->signup_title(), "秋季运动会报名");
    EXPECT_EQ(signUp->signup_title_color(), "#FF3300");
    EXPECT_EQ(signUp->signup_close_time(), 1700086400);
    EXPECT_EQ(signUp->signup_usercount_limit(), 30);
    EXPECT_EQ(signUp->signupusercount(), 13);
    EXPECT_TRUE(signUp->is_signup());
    EXPECT_TRUE(signUp->is_set_reconfirm());
    EXPECT_EQ(signUp->signUpButtonTitle(), "我已报名");
    // Needs both saves: the visibility type 1 comes from the first, while the count of 13 and the
    // member's sign-up come from the second.
    EXPECT_TRUE(signUp->resultVisible());
}

TEST_F(SignUpTest, ProvisionalIdEmptyRecordsAndDeletes) {
    // The clock must be set before the draft is created, as the provisional id is taken from the
    // time. 1700000000500 milliseconds become 1700000000 seconds and a half, written with six
    // decimals.
    testsupport::VirtualClock clock(1'700'000'000'500);
    auto draft = CD_SignUpManager::createSignUpModel();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->signup_id(), "1700000000.500000");
    EXPECT_FALSE(CD_SignUpManager::saveWithDictionary({}));
    CD_SignUpManager::saveWithDictionary({{"signup_id", "a"}});
    CD_VoteManager::saveWithDictionary({{"vote_id", "v"}});
    // Deletes every sign-up but must leave other kinds of record alone, which is why a vote is
    // stored beside them. After the reopen neither "a" nor the draft is left, and the vote is
    // still found.
    EXPECT_TRUE(CD_SignUpManager::deleteAllModel());
    reopen();
    EXPECT_EQ(store::countOf<CD_SignUp>(), 0);
    EXPECT_TRUE(CD_VoteManager::getVoteByVoteId("v"));
}

}  // namespace
