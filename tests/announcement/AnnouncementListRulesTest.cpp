// The rules of the announcement lists and cards, without a display: the merge of pages, the
// menus by member level and kind, the filter codes, the unread reset, the picture fit, the
// result counters of votes, sign-ups and scores, and the marks of a card.
#include "AnnouncementTestSupport.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_Score.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_VoteManager.h"
#include "stores/CD_Vote.h"
#include "stores/MessageManage_New.h"
#include "stores/MessageModel_New.h"
#include "chat/ChatTestSupport.h"
#include "stores/ConversationCategory.h"

namespace R = AnnouncementListRules;

namespace {

// Sets the two values the merge works with, the id that tells copies apart and the time that
// orders them. The other fields keep the model's defaults.
AnnouncementModel rec(const QString& id, double time) {
    AnnouncementModel m;
    m.org_notice_board_id = id;
    m.org_notice_board_create_time = time;
    return m;
}

QStringList ids(const QList<AnnouncementPtr>& items) {
    QStringList out;
    for (const auto& p : items) out << p->org_notice_board_id;
    return out;
}

// For the cases that save to or read from the stores, which need a signed-in user. The cases on
// plain values use TEST without a fixture.
class ListRules : public anntest::SignedIn {};

}  // namespace

TEST(AnnouncementListRules, MergeKeepsOneCopyPerIdAndOrdersByTimeThenId) {
    QList<AnnouncementPtr> items;
    // Given newest first on purpose: the merge has to sort even when it fills an empty list.
    R::mergeAnnModels(items, {rec("b", 200), rec("a", 100)});
    // Two announcements of one millisecond are both listed; a second copy of an id is not.
    R::mergeAnnModels(items, {rec("c", 200), rec("a", 100), rec("z", 50)});
    // By time: z at 50, a at 100, then b and c both at 200, where the id decides. The second "a"
    // added nothing, so five records handed in after the first merge's order still give four rows.
    EXPECT_EQ(ids(items), (QStringList{"z", "a", "b", "c"}));
    // The listed record stays the one already shown.
    const AnnouncementPtr shown = items.at(1);
    AnnouncementModel newer = rec("a", 100);
    newer.isRead = true;
    // The incoming copy differs in isRead, so the next two checks tell "kept" from "replaced": the
    // same pointer stays in the list and its flag is untouched. Merging therefore cannot be used
    // to refresh a record that is already listed.
    R::mergeAnnModels(items, {newer});
    EXPECT_EQ(items.at(1), shown);
    EXPECT_FALSE(items.at(1)->isRead);
    // A page holds five records. Four mean that nothing older follows; a full five leaves that
    // open, so paging has to go on.
    EXPECT_TRUE(R::isLastPage(4));
    EXPECT_FALSE(R::isLastPage(5));
}

TEST(AnnouncementListRules, MenusByLevelKindAndOrigin) {
    // Publishing is added in front at level 200. Level 0, which is also what a missing member row
    // gives, has the same menu as level 100.
    EXPECT_EQ(R::menuItems(0), (QStringList{"全部标为已读", "筛选"}));
    EXPECT_EQ(R::menuItems(100), (QStringList{"全部标为已读", "筛选"}));
    EXPECT_EQ(R::menuItems(200), (QStringList{"发布公告", "全部标为已读", "筛选"}));

    // Copying needs kind 1 or 5 and a text that is not empty; kind 2 carries "x" and still gets no
    // copy entry. Deleting needs both the own organisation and level 200 or more, so 199 misses it
    // by one and the foreign announcement misses it at 200. An empty list means that no menu is to
    // be opened.
    const struct {
        int kind;
        QString text;
        int level;
        bool own;
        QStringList items;
    } cases[] = {
        {1, "正文", 100, true, {"复制", "分享", "转发"}},
        {1, "", 100, true, {"分享", "转发"}},  // nothing to copy
        {5, "短信", 200, true, {"复制", "分享", "转发", "删除公告"}},
        {2, "x", 200, false, {"分享", "转发"}},  // another organisation's: no delete
        {3, "x", 100, true, {"转发"}},
        {6, "x", 400, true, {"转发", "删除公告"}},
        {4, "x", 100, true, {}},  // video as an ordinary member: no menu at all
        {7, "x", 300, true, {"删除公告"}},
        {9, "x", 199, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(R::longPressItems(c.kind, c.text, c.level, c.own), c.items) << c.kind << " " << c.level;

    EXPECT_EQ(R::filterMenuItems(), (QStringList{"本组织公告", "上级组织公告", "已下发", "全部"}));
    // The codes do not follow the menu order: the third entry has code 3 and the fourth code 2. A
    // chosen index must go through filterChoices() to become a code.
    const int codes[] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(R::filterChoices().at(i).code, codes[i]);
}

TEST_F(ListRules, MemberLevelComesFromTheMemberRowAndTheUnreadResetWritesOnlyAboveZero) {
    // Asked before any member row is saved, so this pins the fallback of 0.
    EXPECT_EQ(R::memberLevel("o1"), 0);
    CD_OrganizationUserManager::saveWithDictionary({{"uid", anntest::kMe}, {"org_user_level", 300}}, "o1");
    EXPECT_EQ(R::memberLevel("o1"), 300);

    chattest::PostRecorder posts{{"kNotificationConversationReload"}};
    // False means that nothing was reset. Here the row is missing; further down it exists with a
    // count of zero, and both must leave the store and the listeners alone.
    EXPECT_FALSE(R::cleanupUnreadCount("o1"));  // no row
    MessageModel_New row;
    row.opt_id = "o1";
    row.categoryId = categoryValue(ConversationCategory::Announcement);
    row.time = 10;
    row.unreadCount = 0;
    EXPECT_TRUE(MessageManage_New::insertModel(row));
    // The chat's unread messages are not the announcements'.
    MessageModel_New chat = row;
    // Same opt_id, other category: the two rows live side by side, so a reset that looked at the
    // id alone would wipe these seven chat messages.
    chat.categoryId = categoryValue(ConversationCategory::Organization);
    chat.unreadCount = 7;
    EXPECT_TRUE(MessageManage_New::insertModel(chat));
    EXPECT_FALSE(R::cleanupUnreadCount("o1"));
    EXPECT_EQ(posts.count("kNotificationConversationReload"), 0);
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(3, "o1", categoryValue(ConversationCategory::Announcement)));
    EXPECT_EQ(R::unreadCount("o1"), 3);
    EXPECT_TRUE(R::cleanupUnreadCount("o1"));
    EXPECT_EQ(R::unreadCount("o1"), 0);
    EXPECT_EQ(MessageManage_New::getModelByOptId("o1", categoryValue(ConversationCategory::Organization))->unreadCount, 7);
    // One post for three calls of the reset: the two that found nothing to clear stayed silent,
    // and the one that took the count from 3 to 0 announced it.
    EXPECT_EQ(posts.count("kNotificationConversationReload"), 1);
}

// The box is L wide and L / k high, and the picture keeps its ratio. With L = 305 and k = 1.33 the
// box is about 229.3 high: 2000x100 is bound by the width and becomes 305x15.25, while 10x10 is
// bound by the height and grows to 229.3 square. With k = 0.8 the height is 381.25, so 1000x2000
// becomes 190.625 wide.
TEST(AnnouncementListRules, PicturesFitTheirBoxOnOneSideAndSmallOnesGrow) {
    const double L = 305;
    const struct {
        QSizeF image;
        double k;
        QSizeF shown;
    } cases[] = {
        {{2000, 100}, 1.33, {L, L / 20}},
        {{10, 10}, 1.33, {L / 1.33, L / 1.33}},
        {{100, 2000}, 1.33, {L / 1.33 / 20, L / 1.33}},
        {{1000, 2000}, 0.8, {190.625, 381.25}},
        {{20000, 20000}, 1.33, {L / 1.33, L / 1.33}},
        {{0, 100}, 1.33, {}},  // no picture: no size
    };
    for (const auto& c : cases) {
        const QSizeF s = R::fitPictureSize(c.image, L, c.k);
        EXPECT_NEAR(s.width(), c.shown.width(), 0.01) << c.image.width() << "x" << c.image.height();
        EXPECT_NEAR(s.height(), c.shown.height(), 0.01) << c.image.width() << "x" << c.image.height();
    }
    // Shortening starts at ten thousand: 12345 is 1.2 of that unit, and 9999 is still written out.
    EXPECT_EQ(ShareMethodsCore::convert2BigNumber(12345), QStringLiteral("1.2万"));
    EXPECT_EQ(ShareMethodsCore::convert2BigNumber(9999), QStringLiteral("9999"));
}

TEST_F(ListRules, ResultCountersShowOnlyWhereTheRecordAllowsIt) {
    // Builds the id from the arguments, so that the combinations are stored as separate records
    // and cannot overwrite one another.
    const auto vote = [](int visible, int max, int mine) {
        return CD_VoteManager::saveWithDictionary(
            {{"vote_id", QString("v%1%2%3").arg(visible).arg(max).arg(mine)},
             {"vote_result_visible_type", visible},
             {"max_vote_count", max},
             {"vote_item_list", QVariantList{QVariantMap{{"id", "i1"}, {"my_nanovotcount", mine}}}}});
    };
    // Type 2 shows the result before a vote is cast, type 1 waits until the user's own votes reach
    // the maximum (1 of 2 is not enough, 2 of 2 is), and type 0 hides it even then. A null record
    // counts as hidden.
    EXPECT_TRUE(R::voteResultVisible(vote(2, 1, 0).get()));
    EXPECT_FALSE(R::voteResultVisible(vote(1, 2, 1).get()));  // votes left to cast
    EXPECT_TRUE(R::voteResultVisible(vote(1, 2, 2).get()));
    EXPECT_FALSE(R::voteResultVisible(vote(0, 1, 1).get()));
    EXPECT_FALSE(R::voteResultVisible(nullptr));

    const auto signUp = [](int visible, int users, bool mine) {
        return CD_SignUpManager::saveWithDictionary({{"signup_id", QString("s%1%2%3").arg(visible).arg(users).arg(mine)},
                                                     {"signup_result_visible_type", visible},
                                                     {"signupusercount", users},
                                                     {"is_signup", mine}});
    };
    // Unlike votes, type 2 still needs at least one sign-up. Type 1 asks for the user's own: three
    // others do not open it.
    EXPECT_FALSE(R::signUpResultVisible(signUp(2, 0, true).get()));  // nobody signed up yet
    EXPECT_TRUE(R::signUpResultVisible(signUp(2, 3, false).get()));
    EXPECT_FALSE(R::signUpResultVisible(signUp(1, 3, false).get()));
    EXPECT_TRUE(R::signUpResultVisible(signUp(1, 3, true).get()));

    const auto score = [](int visible, int users) {
        return CD_ScoreManager::saveWithDictionary({{"score_id", QString("c%1%2").arg(visible).arg(users)},
                                                    {"score_result_visible_type", visible},
                                                    {"totalscoreusercount", users}});
    };
    // For scores, type 1 depends on the number of people who scored and not on the user, and type
    // 2 shows even at zero.
    EXPECT_TRUE(R::scoreResultVisible(score(2, 0).get()));
    EXPECT_FALSE(R::scoreResultVisible(score(1, 0).get()));
    EXPECT_TRUE(R::scoreResultVisible(score(1, 4).get()));
    EXPECT_FALSE(R::scoreResultVisible(score(0, 4).get()));
}

TEST(AnnouncementListRules, MarksOfACard) {
    AnnouncementModel m;
    m.type = 5;
    m.is_contain_this_org = 1;
    m.is_directly_status = true;
    EXPECT_EQ(R::headerMarks(m), (QStringList{"sms-massage.png", "selfOrganization.png", "directly.png"}));
    // is_contain_this_org is still 1 here, so announcementType 1 wins over it and swaps the
    // own-organisation mark for the other one. The sms mark goes with type 5.
    m.type = 1;
    m.announcementType = 1;
    EXPECT_EQ(R::headerMarks(m), (QStringList{"OtherOrganization.png", "directly.png"}));

    // The rows overlap to fix the order of precedence: failed beats overdue, and overdue beats
    // read. The first row has all three set and must give Failed.
    const struct {
        int status;
        bool overdue, read;
        R::StateMark mark;
    } cases[] = {{1, true, true, R::StateMark::Failed},
                 {2, true, true, R::StateMark::Overdue},
                 {2, false, true, R::StateMark::Read},
                 {0, false, false, R::StateMark::None}};
    for (const auto& c : cases) {
        m.status = c.status;
        m.is_overdue = c.overdue;
        m.isRead = c.read;
        EXPECT_EQ(R::stateMark(m), c.mark) << c.status;
    }

    // A kind the client cannot show becomes a plain text with a notice as its content. The title
    // has to go as well, or the card would put the old heading above the notice.
    AnnouncementModel odd;
    odd.type = 200;
    odd.org_notice_board_title = "标题";
    R::normaliseKind(odd);
    EXPECT_EQ(odd.type, 1);
    EXPECT_EQ(odd.org_notice_board_content, "当前版本不支持该消息类型");
    EXPECT_TRUE(odd.org_notice_board_title.isEmpty());
}
