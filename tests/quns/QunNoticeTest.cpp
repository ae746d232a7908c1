// The qun notices: the notice-list line of each by how it arrived (text, own-action skip,
// fields of the entry), what each keeps or drops of the qun, and bad input.
#include <gtest/gtest.h>

#include "QunTestSupport.h"
#include "client/NoticeManager/NoticeCategoryManage_Notice.h"
#include "client/NoticeManager/NoticeCategory_New.h"
#include "stores/CD_Notice.h"
#include "stores/CD_NoticeManager.h"
#include "stores/ChatTables.h"
#include "stores/MessageManage_New.h"
#include "stores/ConversationCategory.h"

using namespace quntest;

namespace {

using Handler = void (NoticeCategoryManage_Notice::*)(const QVariantMap&, const NoticeCategory_New&);

// Calls the notice handlers directly, without a server, and reads the result from the stores, the
// posted notifications and the navigation stack. Each call passes the notice's content and a row
// whose noticeType tells how it arrived: online, offline or replayed. The arrival decides whether
// the user's own action is skipped and how some lines are worded. Store changes can be read as
// soon as handle() returns, but posted refreshes arrive later and need the event loop to turn.
// Quns that a test expects to exist must be seeded before the handler runs.
class QunNoticeTest : public QunTest {
protected:
    void SetUp() override {
        QunTest::SetUp();
        MessageModel_New notices;
        // The conversation row behind the notice list; the invitation test reads its unread count
        // and opt_id.
        notices.categoryId = categoryValue(ConversationCategory::NoticeList);
        notices.title = QStringLiteral("通知");
        EXPECT_TRUE(MessageManage_New::insertModel(notices));
    }
    // Makes a new handler for every call, so nothing kept in a handler object can carry over from
    // one notice to the next. What a repeated notice remembers has to come from the stores.
    static void handle(Handler method, const QVariantMap& content, int noticeType) {
        NoticeCategory_New row;
        row.categoryId = categoryValue(ConversationCategory::NoticeList);
        row.noticeType = noticeType;
        auto handler = std::make_shared<NoticeCategoryManage_Notice>();
        ((*handler).*method)(content, row);
    }
    // "type|my_uid|opt_id|belong_id|title|icon|verify|content" of every entry.
    static QStringList entries() {
        QStringList out;
        for (const auto& n : CD_NoticeManager::getAllNotice()) {
            // The five text fields go into a single arg call, which fills them in one pass, so a
            // placeholder-like text in one is not replaced by the next.
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(n->msg_type())
                       .arg(n->my_uid(), n->opt_id(), n->belong_id(), n->title(), n->icon_url())
                       .arg(n->is_need_verify() ? 1 : 0)
                       .arg(n->content());
        }
        return out;
    }
};

TEST_F(QunNoticeTest, EachNoticeWritesItsLineAndSkipsTheUsersOwnAction) {
    const QVariantMap qunInfo{{"qid", "q1"}, {"qun_name", "周末"}, {"avatar", ""}};
    const QVariantMap invite{{"my_uid", "2002"}, {"nickname", "李明"}, {"qun_info", qunInfo}, {"time", 10}, {"msg_id", "m1"}};
    // Only the sender's uid changes; the nickname stays, so the offline line for the user's own
    // invitation still names 李明.
    QVariantMap inviteByMe = invite;
    inviteByMe.insert("my_uid", kMe);
    const QVariantMap agree{{"opt_uid", "2003"},
                            {"my_uid", kMe},
                            {"qun_info", qunInfo},
                            {"qun_user_info", QVariantMap{{"uid", "2003"}, {"nickname", "张伟"}, {"status", 1}}},
                            {"time", 10}};
    // For an acceptance the acting person is opt_uid, not my_uid, so this is the field to change
    // to make it the user's own.
    QVariantMap agreeByMe = agree;
    agreeByMe.insert("opt_uid", kMe);
    // Has the refusing member's nickname but only the qid of the qun, so the line takes the qun's
    // name from the stored qun.
    const QVariantMap refuse{{"opt_uid", "2003"}, {"my_uid", kMe}, {"qid", "q1"},
                             {"userinfo", QVariantMap{{"nickname", "张伟"}}}, {"time", 10}};
    // Carries no names at all. Both 赵四 and 周末 in the expected line come from the seeded qun and
    // its members.
    const QVariantMap kickOther{{"my_uid", "2002"}, {"opt_uid", "2004"}, {"qid", "q1"}, {"time", 10}};
    const QVariantMap kickMe{{"my_uid", "2002"}, {"opt_uid", kMe}, {"qid", "q1"}, {"time", 10}};
    // Here my_uid is the one who removes and opt_uid the one removed, so this is the user's own
    // action.
    const QVariantMap kickByMe{{"my_uid", kMe}, {"opt_uid", "2004"}, {"qid", "q1"}, {"time", 10}};
    // There is no opt_uid in a quit or disband notice; the expected entries show the user's own
    // uid, 1001, in that place.
    const QVariantMap quitOther{{"my_uid", "2004"}, {"qid", "q1"}, {"time", 10}};
    const QVariantMap quitMe{{"my_uid", kMe}, {"qid", "q1"}, {"time", 10}};
    const QVariantMap disband{{"my_uid", "2002"}, {"qid", "q1"}, {"time", 10}};
    const QVariantMap disbandByMe{{"my_uid", kMe}, {"qid", "q1"}, {"time", 10}};
    using N = NoticeCategoryManage_Notice;
    constexpr int On = NoticeCategory_New::Online, Off = NoticeCategory_New::Offline,
                  Re = NoticeCategory_New::Replayed;
    struct Case {
        const char* name;
        Handler method;
        QVariantMap content;
        // Online, the user's own invitation, acceptance, removal and disbanding write nothing; his
        // own quit does. Replayed changes the wording: the refusal by 2003 reads "用户张伟拒绝" online
        // and "您已拒绝" replayed, with the same content.
        int arrival;
        const char* entry;  // null: nothing written
    } cases[] = {
        {"invite", &N::handleInviteUserToQun, invite, On, "12|2002|1001|q1|周末|qun_pic.png|1|用户李明邀请您加入周末群"},
        {"own invite online", &N::handleInviteUserToQun, inviteByMe, On, nullptr},
        {"own invite offline", &N::handleInviteUserToQun, inviteByMe, Off, "12|1001|1001|q1|周末|qun_pic.png|1|用户李明邀请您加入周末群"},
        {"agree", &N::handleAgreeInviteUserToQun, agree, On, "13|1001|2003|q1|周末|qun_pic.png|0|用户张伟同意加入周末群"},
        {"own agree online", &N::handleAgreeInviteUserToQun, agreeByMe, On, nullptr},
        {"agree replayed", &N::handleAgreeInviteUserToQun, agreeByMe, Re, "13|1001|1001|q1|周末|qun_pic.png|0|您已同意加入周末群"},
        {"refuse", &N::handleRefuseInviteUserToQun, refuse, On, "14|1001|2003|q1|周末|qun_pic.png|0|用户张伟拒绝加入周末群"},
        {"refuse replayed", &N::handleRefuseInviteUserToQun, refuse, Re, "14|1001|2003|q1|周末|qun_pic.png|0|您已拒绝加入周末群"},
        {"kick other", &N::handleKickUserFromQun, kickOther, On, "28|2002|2004|q1|周末|qun_pic.png|0|用户赵四被移出周末群"},
        {"kick me", &N::handleKickUserFromQun, kickMe, On, "28|2002|1001|q1|周末|qun_pic.png|0|您已被移出周末群"},
        {"own kick online", &N::handleKickUserFromQun, kickByMe, On, nullptr},
        {"quit other", &N::handleUserQuitFromQun, quitOther, On, "29|2004|1001|q1|周末|qun_pic.png|0|用户赵四退出周末群"},
        {"own quit never skipped", &N::handleUserQuitFromQun, quitMe, On, "29|1001|1001|q1|周末|qun_pic.png|0|用户我退出周末群"},
        {"disband", &N::handleDisbandQun, disband, On, "30|2002|1001|q1|周末|qun_pic.png|0|周末群解散"},
        {"own disband online", &N::handleDisbandQun, disbandByMe, On, nullptr},
        {"own disband offline", &N::handleDisbandQun, disbandByMe, Off, "30|1001|1001|q1|周末|qun_pic.png|0|周末群解散"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows remove a member or the whole qun, so each starts from the same four members
        // and an empty notice list.
        resetQuns();
        qun("q1", "周末", "2002", {kMe, "2002", "2003", "2004"});
        EXPECT_TRUE(CD_NoticeManager::deleteAllNotice());
        handle(c.method, c.content, c.arrival);
        // The complete list is compared: one exact entry, or an empty list where the row has null.
        // For example, "28|2002|2004|q1" begins the line for 2002 removing 2004 from q1.
        EXPECT_EQ(entries(), c.entry ? QStringList{QString::fromUtf8(c.entry)} : QStringList{});
    }
}

// The message id identifies an invitation. The second delivery of m1 must neither add an entry nor
// raise the unread count from 1 to 2.
TEST_F(QunNoticeTest, InvitationKeepsItsMessageIdAndReadMarker) {
    const QVariantMap invite{{"my_uid", "2002"}, {"nickname", "李明"},
                             {"qun_info", QVariantMap{{"qid", "q9"}, {"qun_name", "新群"}, {"avatar", "http://x/a.png"}}},
                             {"time", 10}, {"msg_id", "m1"}};
    handle(&NoticeCategoryManage_Notice::handleInviteUserToQun, invite, NoticeCategory_New::Online);
    handle(&NoticeCategoryManage_Notice::handleInviteUserToQun, invite, NoticeCategory_New::Online);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 1) << "delivered twice, one line";
    const auto row = MessageManage_New::getNoticeListModel();
    // Checked before the row is followed to its unread count and opt_id.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unreadCount, 1) << "an unread invitation delivered again does not count again";
    // The notice-list row takes over the qid of the invitation.
    EXPECT_EQ(row->opt_id, "q9");
    // A picture address sent with the qun is kept as the entry's icon.
    EXPECT_EQ(CD_NoticeManager::getNoticeByMsgId("m1")->icon_url(), "http://x/a.png");
    EXPECT_FALSE(CD_QunManager::getQunByQid("q9")) << "an invitation stores no qun";
}

// One acceptance arrives with a single member, a second with a member list. The first creates q2
// from qun_info; the second must add to the members already stored instead of replacing them.
TEST_F(QunNoticeTest, AcceptanceStoresTheQunAndItsMembers) {
    QStringList* one = record(GetData::kPostContactRefreshQun);
    const QVariantMap qunInfo{{"qid", "q2"}, {"qun_name", "读书"}, {"uid", "2002"}};
    handle(&NoticeCategoryManage_Notice::handleAgreeInviteUserToQun,
           {{"opt_uid", "2003"}, {"my_uid", "2002"}, {"qun_info", qunInfo},
            {"qun_user_info", QVariantMap{{"uid", "2003"}, {"nickname", "张伟"}, {"status", 1}}}, {"time", 5}},
           NoticeCategory_New::Online);
    // 2002 is named in qun_info as the qun's uid, but that alone does not make him a stored
    // member.
    EXPECT_EQ(memberUids("q2"), QStringList({"2003"}));
    // Follows from status 1 in the member's data.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(GetData::onlineFlagKey("2003")));
    // The refresh is posted for later, so the loop has to run before the list can be compared.
    spinUntil([&] { return one->size() == 1; });
    EXPECT_EQ(*one, QStringList({"q2"}));

    handle(&NoticeCategoryManage_Notice::handleAgreeInviteUserToQun,
           {{"opt_uid", kMe}, {"qun_info", qunInfo},
            {"qun_user_list", QVariantList{QVariantMap{{"uid", kMe}}, QVariantMap{{"uid", "2002"}}}}},
           NoticeCategory_New::Replayed);
    // 2003 is missing from the second notice and stays; the list adds the user and 2002.
    EXPECT_EQ(memberUids("q2"), QStringList({kMe, "2002", "2003"}));
    // Gives an unwanted second refresh time to arrive before the count is checked.
    testsupport::spin(20);
    EXPECT_EQ(one->size(), 1) << "a member list posts nothing";
    // Stays 0 if the line is not found, so the check below fails in that case too.
    double replayedAt = 0;
    for (const auto& n : CD_NoticeManager::getAllNotice()) {
        if (n->content() == "您已同意加入读书群") replayedAt = n->time();
    }
    // The replayed notice has no time of its own. The bound also catches a value in seconds, which
    // would be near 1.7e9, and the 5 of the first notice.
    EXPECT_GT(replayedAt, 1e12) << "a replayed acceptance is dated now";
}

// Four ways in which the user loses q1. The qun, its members, its conversation row and its
// messages go in all of them; the open chat closes in three and stays when the user disbanded the
// qun himself.
TEST_F(QunNoticeTest, LosingTheUserDropsTheQunItsRowAndMessagesAndClosesItsChat) {
    struct Case {
        const char* name;
        Handler method;
        QVariantMap content;
        bool chatClosed;
    } cases[] = {
        {"removed", &NoticeCategoryManage_Notice::handleKickUserFromQun,
         {{"my_uid", "2002"}, {"opt_uid", kMe}, {"qid", "q1"}}, true},
        {"quit", &NoticeCategoryManage_Notice::handleUserQuitFromQun, {{"my_uid", kMe}, {"qid", "q1"}}, true},
        {"disbanded by another", &NoticeCategoryManage_Notice::handleDisbandQun, {{"my_uid", "2002"}, {"qid", "q1"}}, true},
        {"disbanded by me", &NoticeCategoryManage_Notice::handleDisbandQun, {{"my_uid", kMe}, {"qid", "q1"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetQuns();
        qun("q1", "周末", "2002", {kMe, "2002"});
        // Seeds the conversation row and a message, without which the checks for their removal
        // would prove nothing.
        qunRowAndMessage("q1");
        // The chat must be open before the notice arrives, since closing it is part of what the
        // handler does.
        const auto chat = openQunChat("q1");
        handle(c.method, c.content, NoticeCategory_New::Online);
        EXPECT_FALSE(CD_QunManager::getQunByQid("q1"));
        // Members are stored apart from the qun, so their removal is checked separately.
        EXPECT_TRUE(CD_QunUserManager::getQunUsersByQid("q1").isEmpty());
        // Gone before the list is told to read again, not some time after.
        EXPECT_FALSE(MessageManage_New::getModelByOptId("q1", categoryValue(ConversationCategory::Qun)));
        // A newest sequence number of 0 means that no message of the qun is left.
        EXPECT_EQ(QunMemberChat::getTheQunNewestMessageSeqByQid("q1"), 0);
        EXPECT_EQ(isOnStack(chat), !c.chatClosed);
    }
}

// The name 赵四 is found only in the member record that this notice deletes, so the handler must
// read it before the deletion. The qun keeps its other two members, and its open chat stays.
TEST_F(QunNoticeTest, AnotherMembersRemovalReadsHisNameFirstAndKeepsTheQun) {
    qun("q1", "周末", "2002", {kMe, "2002", "2004"});
    const auto chat = openQunChat("q1");
    QStringList* one = record(GetData::kPostContactRefreshQun);
    handle(&NoticeCategoryManage_Notice::handleKickUserFromQun,
           {{"my_uid", "2002"}, {"opt_uid", "2004"}, {"qid", "q1"}}, NoticeCategory_New::Online);
    EXPECT_EQ(CD_NoticeManager::getAllNotice().first()->content(), "用户赵四被移出周末群");
    EXPECT_EQ(memberUids("q1"), QStringList({kMe, "2002"}));
    // Other screens learn of the changed member set through one refresh for the qun.
    EXPECT_TRUE(spinUntil([&] { return one->size() == 1; }));
    EXPECT_TRUE(isOnStack(chat));
}

// Notices about quns that are not stored, or with fields left out, must neither fail nor create
// quns, members or conversation rows.
TEST_F(QunNoticeTest, BadInputWritesPlainTextAndMakesNoRowForAForeignQun) {
    // The quotes and SQL words in the qid have to be handled as a plain value that matches no
    // stored qun.
    handle(&NoticeCategoryManage_Notice::handleKickUserFromQun,
           {{"my_uid", "2002"}, {"opt_uid", "2004"}, {"qid", "nowhere\"' OR 1=1 --"}}, NoticeCategory_New::Online);
    // A status notice normally saves the member; for an unknown qun it must not leave a member
    // record without a qun.
    handle(&NoticeCategoryManage_Notice::handleQunUserStatusChanged, {{"qid", "nowhere"}, {"uid", "2004"}},
           NoticeCategory_New::Online);
    // Without a uid there is no member to look up either.
    handle(&NoticeCategoryManage_Notice::handleQunUserStatusChanged, {{"qid", "nowhere"}}, NoticeCategory_New::Online);
    handle(&NoticeCategoryManage_Notice::handleDisbandQun, {{"qid", "nowhere"}}, NoticeCategory_New::Online);
    // qun_info has a name but no qid, so there is nothing to store the qun under.
    handle(&NoticeCategoryManage_Notice::handleAgreeInviteUserToQun,
           {{"opt_uid", "2003"}, {"qun_info", QVariantMap{{"qun_name", "<b>x</b>"}}}}, NoticeCategory_New::Online);
    EXPECT_TRUE(CD_QunManager::getAllQuns().isEmpty());
    EXPECT_TRUE(CD_QunUserManager::getQunUsersByUid("2004").isEmpty());
    EXPECT_FALSE(MessageManage_New::getModelByOptId("nowhere", categoryValue(ConversationCategory::Qun)));
    // The removal, the disbanding and the acceptance write one line each; the two status notices
    // write none, which makes 3 of 5.
    EXPECT_EQ(CD_NoticeManager::getAllNotice().size(), 3) << "lines still written, filled with empty names";
}

// The counterpart of the unknown qun above: q1 is stored, so the new card name is saved for 2002.
TEST_F(QunNoticeTest, StatusNoticeSavesTheMemberOfAKeptQun) {
    qun("q1", "周末", "2002", {kMe, "2002"});
    QStringList* one = record(GetData::kPostContactRefreshQun);
    handle(&NoticeCategoryManage_Notice::handleQunUserStatusChanged,
           {{"qid", "q1"}, {"uid", "2002"}, {"qun_remark", "老李"}}, NoticeCategory_New::Online);
    // The card name sent as qun_remark becomes the name displayed for the member in this qun.
    EXPECT_EQ(CD_QunUserManager::getQunUserByUid("2002", "q1")->displayName(), "老李");
    EXPECT_TRUE(spinUntil([&] { return *one == QStringList{"q1"}; }));
    // A status change refreshes the qun but is not announced in the notice list.
    EXPECT_TRUE(CD_NoticeManager::getAllNotice().isEmpty());
}

}  // namespace
