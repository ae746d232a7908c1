// The chat notice handlers: the conversation rows of one-to-one, qun and organisation
// messages, fetched senders and groups, and messages that wait for fetches at the same time.
#include "ChatTestSupport.h"
#include "client/NoticeManager/NoticeCategoryManage_Chat.h"
#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "client/NoticeManager/NoticeHandlerRegistry.h"
#include "stores/CD_Message.h"
#include "stores/CD_MessageManager.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_UserManager.h"
#include "stores/CallLog.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "store/small_disk.h"
#include "stores/MessageManage_New.h"
#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>

#include "AlertChecks.h"
#include "foundation/Json.h"
#include "ui/Window.h"
#include "stores/ConversationCategory.h"

using namespace chattest;
using testsupport::waitUntil;

namespace {

// Feeds chat and call notices to their registered handlers and checks the conversation rows,
// call-log records, notifications and alerts that result. A test stores the senders and groups it
// needs, calls deliver with a method name and a content map, then reads the stored row back. When
// a sender is not stored, the handler asks the test server first, so such tests script the route
// and wait before they read. The last offline query time in the user defaults is shared by the
// tests and decides whether a notice is too old to write a row. RecallNoticeTest builds on this
// fixture with a window for alerts and a reader of the call-log table.
class ChatNoticeTest : public ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        // Some tests set this time to 5000 and the base TearDown does not clear it. Left in place,
        // it would make notices with small times such as 5.0 or 2000 count as already fetched, and
        // they would write no row.
        platform::UserDefaults::standard().removeObjectForKey(
            NoticeCategoryManageBase::kLastOfflineQueryTimeKey);
    }
    // Looks the handler up by class and method name and runs it in the caller's thread. The row
    // given to it carries just a category and a notice type; the rest keeps its defaults. A failed
    // ASSERT here leaves deliver but not the test, so the checks after it still run.
    static void deliver(const QString& method, const QVariantMap& content, int categoryId,
                        int noticeType = NoticeCategory_New::Online) {
        NoticeCategory_New row;
        row.categoryId = categoryId;
        row.noticeType = noticeType;
        const auto handler = NoticeHandlerRegistry::find("NoticeCategoryManage_Chat", method);
        ASSERT_TRUE(handler) << method.toStdString();
        handler(content, row);
    }
    // With no avatar given, the address is stored empty, and the tests then expect the placeholder
    // avatar_pic.png in the conversation row.
    static void storeUser(const QString& uid, const QString& nickname, const QString& avatar = {}) {
        CD_UserManager::saveWithDictionary(
            {{"uid", uid}, {"nickname", nickname}, {"thumbnail_avatar_url", avatar}});
    }
    // Reads the store anew on each call, so it can be polled inside waitUntil. It is empty while
    // no conversation with that id exists in the category.
    static std::optional<MessageModel_New> row(const QString& optId, int category) {
        return MessageManage_New::getModelByOptId(optId, category);
    }
};

}  // namespace

TEST_F(ChatNoticeTest, OneToOneFamilyRows) {
    storeUser("42", "Ann", "http://127.0.0.1/a.png");
    storeUser("43", "Bob");
    // optId is the partner whose row is expected, whichever side sent the message; text is the
    // whole preview line, sender prefix included.
    struct Case {
        const char* method;
        QVariantMap content;
        QString optId, text, image;
        int type;
    };
    // The row belongs to the party who is not the signed-in user. In the audio case my_uid is kMe,
    // so the row is 42's, the prefix is 我 and the picture is still Ann's. The file text holds a
    // literal %1, which must come through unchanged: filling a pattern with one arg() after
    // another would replace it.
    const Case cases[] = {
        {"handleUserTextMessage", {{"my_uid", "42"}, {"opt_uid", kMe}, {"content", "hi"}},
         "42", "Ann:hi", "http://127.0.0.1/a.png", 2},
        {"handleUserPictureMessage", {{"my_uid", "43"}, {"opt_uid", kMe}, {"text", ""}},
         "43", "Bob:[图片]", "avatar_pic.png", 10},
        {"handleUserAudioMessage", {{"my_uid", kMe}, {"opt_uid", "42"}, {"text", "v"}},
         "42", "我:[语音]v", "http://127.0.0.1/a.png", 6},
        {"handleUserVideoMessage", {{"my_uid", "43"}, {"opt_uid", kMe}}, "43", "Bob:[视频]",
         "avatar_pic.png", 49},
        {"handleUserFileMessage", {{"my_uid", "43"}, {"opt_uid", kMe}, {"text", "%1 doc"},
                                   {"enter_type", 3}, {"enter_id", "o1"}},
         "43", "Bob:[文件]%1 doc", "avatar_pic.png", 8},
    };
    double time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        QVariantMap content = c.content;
        // The clock steps before it is used, so the cases run at 2000, 3000 and so on up to 6000.
        // With a time of its own for each case, the time check below proves that this delivery
        // wrote the row, not an earlier one for the same partner.
        content.insert("time", time += 1000);
        deliver(c.method, content, 2);
        const auto r = row(c.optId, 2);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->content, c.text);
        EXPECT_EQ(r->image_url, c.image);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(r->time, time);
        EXPECT_EQ(r->title, c.optId == "42" ? "Ann" : "Bob");
    }
    // The file message was the last one for 43, so its entry facts are what remains. The text is
    // compared as a string, so it depends on compact JSON with the keys in sorted order.
    EXPECT_EQ(row("43", 2)->reserved, R"({"enter_id":"o1","enter_type":3})");
    // Ann's row took two notices, her text and the user's own audio message; just the first raises
    // the count.
    EXPECT_EQ(row("42", 2)->unreadCount, 1) << "own messages never count";
    // Five notices went to two partners, so a handler that inserted instead of updating would
    // leave more than two rows here.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::User)).size(), 2) << "one row per partner";
}

TEST_F(ChatNoticeTest, GroupFamilyRowsAndTheirMarks) {
    storeUser("42", "Ann");
    CD_QunManager::saveWithDictionary({{"qid", "7"}, {"qun_name", "Q7"}});
    CD_QunUserManager::saveWithDictionary({{"uid", "42"}, {"qid", "7"}}, "7");
    // The user's own name and membership are stored too, because the posted mark spells out the
    // nickname, Me(Q7), where the stored line says 我.
    storeUser(kMe, "Me");
    CD_QunUserManager::saveWithDictionary({{"uid", kMe}, {"qid", "7"}}, "7");
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "Org"}});
    CD_OrganizationManager::saveWithDictionary(
        {{"org_id", "o2"}, {"org_name", "Org2"}, {"org_avatar_breviary_img_url", "http://127.0.0.1/o.png"}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "42"}, {"org_id", "o1"}}, "o1");
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "42"}, {"org_id", "o2"}}, "o2");
    // text and image are checked on the stored row, while reserved is checked on the model carried
    // by the posted notification.
    struct Case {
        const char* method;
        QVariantMap content;
        int category, noticeType;
        QString optId, text, reserved, image;
        int type;
    };
    // The two lines differ by the group name: the row says Ann:hi, the posted mark Ann(Q7):hi. The
    // file case has notice type 2 and expects the mark 000 instead. Qun 7 and organisation o1 have
    // no picture stored and fall back to placeholders, while o2 shows its own address.
    const Case cases[] = {
        {"handleQunTextMessage", {{"my_uid", "42"}, {"qid", "7"}, {"content", "hi"}}, 8, 1, "7",
         "Ann:hi", "Ann(Q7):hi", "qun_pic.png", 19},
        {"handleQunPictureMessage", {{"my_uid", "42"}, {"qid", "7"}, {"text", ""}}, 8, 1, "7",
         "Ann:[图片]", "Ann(Q7):[图片]", "qun_pic.png", 21},
        {"handleQunVideoMessage", {{"my_uid", kMe}, {"qid", "7"}, {"text", "x"}}, 8, 1, "7",
         "我:[视频]x", "Me(Q7):[视频]x", "qun_pic.png", 50},
        {"handleOrganizationTextMessage", {{"my_uid", "42"}, {"org_id", "o1"}, {"content", "t"}}, 4, 1,
         "o1", "Ann:t", "Ann(Org):t", "trv_pic.png", 24},
        {"handleOrganizationFileMessage", {{"my_uid", "42"}, {"org_id", "o1"}, {"text", "f"}}, 4, 2,
         "o1", "Ann:[文件]f", "000", "trv_pic.png", 27},
        {"handleOrganizationAudioMessage", {{"my_uid", "42"}, {"org_id", "o2"}}, 4, 1, "o2",
         "Ann:[语音]", "Ann(Org2):[语音]", "http://127.0.0.1/o.png", 25},
    };
    double time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        QVariantMap content = c.content;
        content.insert("time", time += 1000);
        // A new conversation and a changed one are announced under different names, so both are
        // summed. The count has to be taken before the delivery: a post made during it would
        // otherwise be part of the starting number, and the wait below would run out.
        const int before = posts.count("kNotificationConversationUpdate") +
                           posts.count("kNotificationConversationAdd");
        deliver(c.method, content, c.category, c.noticeType);
        const auto r = row(c.optId, c.category);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->content, c.text);
        EXPECT_EQ(r->image_url, c.image);
        EXPECT_EQ(r->type, c.type);
        // The row can be read at once, but the post is waited for, since it may arrive after the
        // handler has returned.
        ASSERT_TRUE(waitUntil([&] {
            return posts.count("kNotificationConversationUpdate") +
                       posts.count("kNotificationConversationAdd") > before;
        }));
        const auto all = posts.posts("kNotificationConversationUpdate") +
                         posts.posts("kNotificationConversationAdd");
        // The joined list puts the additions after the updates and still holds the posts of
        // earlier cases, so its last entry need not be the newest. The time, different for each
        // case, picks the right one.
        MessageModel_New posted;
        for (const auto& p : all)
            if (p.object.value<MessageModel_New>().time == time) posted = p.object.value<MessageModel_New>();
        if (c.reserved == "000") {
            EXPECT_EQ(posted.reserved, "000") << "an offline organisation update is not counted";
        } else {
            EXPECT_EQ(posted.reserved, c.reserved);
        }
    }
}

TEST_F(ChatNoticeTest, UnknownSenderIsFetchedAndAFailedFetchDropsTheNotice) {
    // Uid 99 is refused with a code and no data; any other uid gets a user named Fetched.
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
                       const QString uid = f.body.value("opt_uid").toString();
                       if (uid == "99") return QVariantMap{{"code", 404}};
                       return QVariantMap{{"code", 200},
                                          {"data", QVariantMap{{"uid", uid}, {"nickname", "Fetched"}}}};
                   });
    deliver("handleUserTextMessage", {{"my_uid", "98"}, {"opt_uid", kMe}, {"content", "a"}, {"time", 5.0}}, 2);
    // A refused look-up leaves nothing behind to wait for, which is why a third message from 97
    // follows later as a marker.
    deliver("handleUserTextMessage", {{"my_uid", "99"}, {"opt_uid", kMe}, {"content", "b"}, {"time", 5.0}}, 2);
    ASSERT_TRUE(waitUntil([&] { return row("98", 2).has_value(); }));
    EXPECT_EQ(row("98", 2)->content, "Fetched:a");
    // Answers come in order on the link: once a later sender's row is written, the refused
    // look-up has been answered.
    deliver("handleUserTextMessage", {{"my_uid", "97"}, {"opt_uid", kMe}, {"content", "c"}, {"time", 6.0}}, 2);
    ASSERT_TRUE(waitUntil([&] { return row("97", 2).has_value(); }));
    EXPECT_FALSE(row("99", 2)) << "no row without the sender";
}

TEST_F(ChatNoticeTest, MessagesWaitingForFetchesShareOneRow) {
    CD_QunManager::saveWithDictionary({{"qid", "8"}, {"qun_name", "Q8"}});
    // Neither sender is stored: each message waits for its own fetch; answers come together.
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    // Both messages are delivered before a row for qun 8 exists. A handler that chose between
    // insert and update at delivery, not when the answer comes, would end with two rows.
    deliver("handleQunTextMessage", {{"my_uid", "61"}, {"qid", "8"}, {"content", "x"}, {"time", 10.0}}, 8);
    deliver("handleQunTextMessage", {{"my_uid", "62"}, {"qid", "8"}, {"content", "y"}, {"time", 11.0}}, 8);
    // Both requests must have reached the server before the loop below, which answers just the
    // frames received so far.
    ASSERT_TRUE(server.waitForFrameCount(2));
    for (const auto& f : server.frames("api.userHandler.get_user_info")) {
        const QString uid = f.body.value("opt_uid").toString();
        // The reply quotes the frame's own id, which ties the answer to its request and so to the
        // message waiting for it.
        server.reply(f.id, {{"code", 200}, {"data", QVariantMap{{"uid", uid}, {"nickname", "U" + uid}}}});
    }
    // Waits for the text and not just for a row, because the first answer may already have written
    // U61:x. The message of time 11 must be the one that stays.
    ASSERT_TRUE(waitUntil([&] {
        const auto r = row("8", 8);
        return r && r->content == "U62:y";
    }));
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::Qun)).size(), 1);
}

// A message that waits for its sender while the user leaves the qun (or is removed from it)
// writes no row when the answer comes: a qun that is not stored has no conversation.
TEST_F(ChatNoticeTest, MessageWaitingForItsSenderWritesNoRowForAQunLeftMeanwhile) {
    // Both quns are stored when their messages arrive, so neither can be turned away at delivery;
    // the check has to happen once the sender is known.
    CD_QunManager::saveWithDictionary({{"qid", "8"}, {"qun_name", "Q8"}});
    CD_QunManager::saveWithDictionary({{"qid", "9"}, {"qun_name", "Q9"}});
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame&) -> std::optional<QVariantMap> { return std::nullopt; });
    deliver("handleQunTextMessage", {{"my_uid", "61"}, {"qid", "8"}, {"content", "x"}, {"time", 10.0}}, 8);
    deliver("handleQunTextMessage", {{"my_uid", "62"}, {"qid", "9"}, {"content", "y"}, {"time", 11.0}}, 8);
    ASSERT_TRUE(server.waitForFrameCount(2));
    // The qun goes after both look-ups were sent and before either is answered. Deleted earlier,
    // it would test a message for an unknown qun; deleted later, the row might already be written.
    const auto left = CD_QunManager::getQunByQid("8");
    ASSERT_TRUE(left);
    left->deleteObject();
    left->save();
    for (const auto& f : server.frames("api.userHandler.get_user_info")) {
        const QString uid = f.body.value("opt_uid").toString();
        server.reply(f.id, {{"code", 200}, {"data", QVariantMap{{"uid", uid}, {"nickname", "U" + uid}}}});
    }
    // Answers are handled in order: once the later qun's row is there, the first one's has come.
    ASSERT_TRUE(waitUntil([&] { return row("9", 8).has_value(); }));
    EXPECT_FALSE(row("8", 8)) << "no row for a qun no longer stored";
}

// Call statuses keep the one call-history row: whoever the party, the row is updated, never a
// chat row; the server's echo of the user's own call and a status no later than the offline
// fetch change nothing.
TEST_F(ChatNoticeTest, CallStatusesKeepTheOneCallHistoryRow) {
    storeUser("42", "Ann");
    storeUser("43", "Bob");
    // Gives user 42 an ordinary chat row before any call, so that a call with the same person has
    // something it could wrongly overwrite.
    deliver("handleUserTextMessage", {{"my_uid", "42"}, {"opt_uid", kMe}, {"content", "hi"}, {"time", 50.0}}, 2);
    ASSERT_TRUE(row("42", 2));
    const MessageModel_New chatBefore = *row("42", 2);
    struct Step {
        const char* what;
        QVariantMap content;
        int noticeType;
        QString optId, text;
        double time;
    };
    // The steps build on each other. The third is addressed to the user, so it must leave what the
    // second wrote: 43, Bob and time 200, not 300. The second has no my_uid, so the party has to
    // come from opt_uid alone.
    const QList<Step> steps{
        {"a first call makes the row", {{"opt_uid", "42"}, {"my_uid", kMe}, {"time", 100.0}},
         NoticeCategory_New::Online, "42", "最近联系人:Ann", 100},
        {"a call with someone else updates the same row", {{"opt_uid", "43"}, {"time", 200.0}},
         NoticeCategory_New::Online, "43", "最近联系人:Bob", 200},
        {"the echo of the user's own call changes nothing", {{"opt_uid", kMe}, {"time", 300.0}},
         NoticeCategory_New::Online, "43", "最近联系人:Bob", 200},
        {"the client's own replay after a call goes on", {{"opt_uid", "42"}, {"my_uid", kMe}, {"time", 400.0}},
         NoticeCategory_New::Replayed, "42", "最近联系人:Ann", 400},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        deliver("handleReceiveCall", s.content, 2, s.noticeType);
        const auto callRow = MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User));
        ASSERT_TRUE(callRow);
        EXPECT_EQ(callRow->opt_id, s.optId);
        EXPECT_EQ(callRow->content, s.text);
        EXPECT_EQ(callRow->title, "通话记录");
        EXPECT_EQ(callRow->type, 34);
        EXPECT_DOUBLE_EQ(callRow->time, s.time);
    }
    // The limit includes its own value: a status of exactly 5000 is already covered by the fetch,
    // so the row keeps 42 from the last step.
    platform::UserDefaults::standard().setObject(5000.0, NoticeCategoryManageBase::kLastOfflineQueryTimeKey);
    deliver("handleReceiveCall", {{"opt_uid", "43"}, {"time", 5000.0}}, 2);
    EXPECT_EQ(MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User))->opt_id, "42");
    // One call row, and the chat with 42 as it was.
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::User)).size(), 2);
    // By now the call-history row also has 42 as its opt_id, so a plain look-up by id could return
    // either row. This one leaves the call row out.
    EXPECT_EQ(MessageManage_New::getModelByOptIdExceptCallLog("42", categoryValue(ConversationCategory::User))->mid, chatBefore.mid);
    EXPECT_EQ(MessageManage_New::getModelByOptIdExceptCallLog("42", categoryValue(ConversationCategory::User))->content, chatBefore.content);
}

TEST_F(ChatNoticeTest, NoticesNoLaterThanTheOfflineFetchWriteNoRow) {
    storeUser("42", "Ann");
    // The notice below has exactly this time, which tests the edge: equal counts as too old. Its
    // page facts must still be stored, so the handler cannot simply return at the time check.
    platform::UserDefaults::standard().setObject(5000.0, NoticeCategoryManageBase::kLastOfflineQueryTimeKey);
    deliver("handleUserTextMessage",
            {{"my_uid", "42"}, {"opt_uid", kMe}, {"content", "old"}, {"time", 5000.0},
             {"last_msg_page_info", QVariantMap{{"begin_time", 1.0}, {"end_time", 2.0}, {"msg_count", 2}}}},
            2);
    EXPECT_FALSE(row("42", 2));
    const auto record = CD_MessagePageInfoManager::getMsgPageInfoByCategory(categoryValue(ConversationCategory::User), "42");
    ASSERT_TRUE(record) << "the page facts are stored all the same";
    EXPECT_EQ(record->msg_count(), 2);
}

TEST_F(ChatNoticeTest, ReplayedNoticeCarriesTheUnreadCount) {
    storeUser("42", "Ann");
    // Five comes from msg_unread_count. Counting the delivered notice itself would give 1.
    deliver("handleUserTextMessage",
            {{"my_uid", "42"}, {"opt_uid", kMe}, {"content", "a"}, {"time", 9.0}, {"msg_unread_count", 5}},
            2, NoticeCategory_New::Replayed);
    ASSERT_TRUE(row("42", 2));
    EXPECT_EQ(row("42", 2)->unreadCount, 5);
}

namespace {

// Conference call-backs: the call log, the alert to the called user and the call-history row.
class RecallNoticeTest : public ChatNoticeTest {
protected:
    // The alert manager is shared by the whole process, so alerts left by an earlier test are
    // cleared, or they would be counted here.
    void SetUp() override {
        ChatNoticeTest::SetUp();
        window_ = std::make_unique<platform::Window>();
        window_->resize(375, 667);
        window_->show();
        AlertView_Manager::shared().removeAllAlertViews();
    }
    // Undoes SetUp in reverse: alerts first, then the window, and the stores last through the
    // base.
    void TearDown() override {
        AlertView_Manager::shared().removeAllAlertViews();
        window_.reset();
        ChatNoticeTest::TearDown();
    }
    // Every call-log row of the signed-in user, oldest id first.
    static QVariantList callLogRows() {
        // Queries the table directly instead of asking CallLog, whose list also includes calls
        // still held for a full disk. The full-disk test depends on that difference.
        return DBDataAccess::shareInstance()->ExecuteQueryWithParam(
            "SELECT uid, callLogType, callType, callSecond, callTimestamp, isRead, reserve, enterInfo "
            "FROM CallLog WHERE myUid = ? ORDER BY callLogId",
            {kMe});
    }
    // The extra entries are inserted last, so one with the key my_uid or opt_uid would replace the
    // asker or the called user.
    static QVariantMap recall(const QString& asker, const QString& called, const QVariantMap& more) {
        QVariantMap c{{"my_uid", asker}, {"opt_uid", called}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) c.insert(it.key(), it.value());
        return c;
    }

private:
    std::unique_ptr<platform::Window> window_;
};

}  // namespace

TEST_F(RecallNoticeTest, IncomingCallBackAlertsOnceLogsAndUpdatesOneRecord) {
    storeUser("42", "Ann");
    const QVariantMap ringing = recall(
        "42", kMe,
        {{"_id", "r1"}, {"call_status", 1}, {"recall_phone_description", "<b>Ann</b> 邀请您"},
         {"call_start_time", 7000.0}, {"modify_time", 7000.0}, {"enter_type", 3}, {"enter_id", "o1"}});
    deliver("handleReceiveRecall", ringing, 2);
    // Delivered again unchanged: the same id must find the first record, and the same text must
    // not raise a second alert.
    deliver("handleReceiveRecall", ringing, 2);
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"<b>Ann</b> 邀请您"})
        << "one alert for one text, shown as it stands";
    const auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Pellion会议电话来电提醒");
    const auto* label = qobject_cast<const QLabel*>(alert->messageItem());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "the server's text is never markup";

    QVariantList logs = callLogRows();
    ASSERT_EQ(logs.size(), 1) << "the same call-back is one record";
    QVariantMap log = logs.first().toMap();
    EXPECT_EQ(log["uid"].toString(), "42");
    EXPECT_EQ(log["callLogType"].toInt(), 2);
    EXPECT_EQ(log["callType"].toInt(), 1);
    EXPECT_EQ(log["isRead"].toInt(), 0);
    EXPECT_EQ(log["reserve"].toString(), "r1");
    // Parsed before comparing, so the check does not depend on key order or spacing.
    EXPECT_EQ(platform::Json::parse(log["enterInfo"].toString().toUtf8()).toMap().value("enter_id"), "o1");

    // The call ends: the same record gets the talk time, a started second counting whole.
    deliver("handleReceiveRecall",
            recall("42", kMe, {{"_id", "r1"}, {"call_status", 3}, {"call_duration", 61001},
                               {"call_start_time", 8000.0}, {"modify_time", 9000.0}}),
            2);
    logs = callLogRows();
    ASSERT_EQ(logs.size(), 1);
    log = logs.first().toMap();
    // The duration is in milliseconds and rounds up: 61001 gives 62, where cutting off would give
    // 61.
    EXPECT_EQ(log["callSecond"].toInt(), 62);
    // The log takes the call's start, 8000, while the conversation row further down takes
    // modify_time, 9000.
    EXPECT_DOUBLE_EQ(log["callTimestamp"].toDouble(), 8000.0);
    EXPECT_EQ(testsupport::shownAlertMessages().size(), 1) << "only a ringing call-back alerts";

    const auto callRow = MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User));
    ASSERT_TRUE(callRow);
    EXPECT_EQ(callRow->content, "最近联系人:Ann");
    EXPECT_EQ(callRow->opt_id, kMe) << "the row names the called user";
    EXPECT_DOUBLE_EQ(callRow->time, 9000.0);
    EXPECT_EQ(callRow->unreadCount, 0) << "a call-back never counts unread";
    EXPECT_EQ(MessageManage_New::getModelsByCategoryId(categoryValue(ConversationCategory::User)).size(), 1);
}

TEST_F(RecallNoticeTest, WhoAskedDecidesDirectionReadFlagAndAlert) {
    storeUser("42", "Ann");
    struct Case {
        const char* name;
        QString asker, called;
        int noticeType;
        QString party;
        int logType, read;
        bool alert, described;
    };
    // An asker who is the user gives type 1, already read; anyone else gives type 2, unread. An
    // alert needs three things at once: the user is the called one, the notice is online and it
    // has a text. The second and fourth cases each lack one of them.
    const Case cases[] = {
        {"asked by me", kMe, "42", NoticeCategory_New::Online, "42", 1, 1, false, true},
        {"replayed while away", "42", kMe, NoticeCategory_New::Replayed, "42", 2, 0, false, true},
        {"online to me", "42", kMe, NoticeCategory_New::Online, "42", 2, 0, true, true},
        {"online to me without a text", "42", kMe, NoticeCategory_New::Online, "42", 2, 0, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertView_Manager::shared().removeAllAlertViews();
        // A new id makes each case a record of its own, so the last log row is the one just
        // written. It is also part of the alert text, which keeps a text shown in one case from
        // silencing the next.
        const QString id = QStringLiteral("c%1").arg(++n);
        deliver("handleReceiveRecall",
                recall(c.asker, c.called,
                       {{"_id", id}, {"call_status", 1},
                        {"recall_phone_description", c.described ? "来电 " + id : QString()},
                        {"call_duration", 1}}),
                2, c.noticeType);
        const QVariantMap log = callLogRows().last().toMap();
        EXPECT_EQ(log["reserve"].toString(), id);
        EXPECT_EQ(log["uid"].toString(), c.party);
        EXPECT_EQ(log["callLogType"].toInt(), c.logType);
        EXPECT_EQ(log["isRead"].toInt(), c.read);
        EXPECT_EQ(log["callSecond"].toInt(), 1);
        EXPECT_EQ(testsupport::shownAlertMessages().size(), c.alert ? 1 : 0);
    }
}

TEST_F(RecallNoticeTest, CallBackWithoutIdNeverRewritesOtherCalls) {
    storeUser("42", "Ann");
    // An ordinary phone call carries no server id.
    ASSERT_TRUE(CallLog::insertCallLogIntoDBByUid("42", 2, 2, 30, 1000.0, false, QString(), "{}"));
    // Without an id there is nothing to match on. Looking up the blank id would hit the phone call
    // stored above and turn its 30 seconds into 5.
    deliver("handleReceiveRecall",
            recall("42", kMe, {{"call_duration", 5000}, {"call_start_time", 50000.0}}), 2);
    const QVariantList logs = callLogRows();
    ASSERT_EQ(logs.size(), 2) << "a new record, the phone call untouched";
    EXPECT_EQ(logs.first().toMap()["callSecond"].toInt(), 30);
    EXPECT_DOUBLE_EQ(logs.first().toMap()["callTimestamp"].toDouble(), 1000.0);
    EXPECT_EQ(logs.last().toMap()["callSecond"].toInt(), 5);
    EXPECT_FALSE(CallLog::getCallLogByReserve(QString()));
    CallLogObject blank;
    EXPECT_FALSE(CallLog::updateModel(blank)) << "an empty id names no record";
}

// A call-back that rings and ends while the disk is full is one call: the end finds the call
// held for the disk as it finds a stored one, the call log lists it while it waits, and once
// space is back it is written once, with its talk time.
TEST_F(RecallNoticeTest, ACallBackOnAFullDiskIsHeldAsOneRecordAndListedWhileItWaits) {
    // Drops both the accessor and the database handle, so that the next query opens the file at
    // its path again. A handle left open would go on using the file from before the mount.
    const auto closeFile = [] {
        DBDataAccess::releaseInstance();
        DB::close();
    };
    closeFile();
    SmallDisk disk(QFileInfo(DB::filePath()).absolutePath(), "2m", closeFile);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_TRUE(callLogRows().isEmpty());  // the file made on the small disk has its tables
    storeUser("42", "Ann");
    // The disk is filled once the tables and Ann exist, so what fails for lack of space is the
    // call itself.
    disk.fill();
    deliver("handleReceiveRecall",
            recall("42", kMe, {{"_id", "r1"}, {"call_status", 1}, {"call_start_time", 7000.0}, {"modify_time", 7000.0}}),
            2);
    deliver("handleReceiveRecall",
            recall("42", kMe, {{"_id", "r1"}, {"call_status", 3}, {"call_duration", 61001},
                               {"call_start_time", 8000.0}, {"modify_time", 9000.0}}),
            2);
    EXPECT_TRUE(callLogRows().isEmpty()) << "the disk took the call";
    ASSERT_TRUE(CallLog::hasHeldCalls());
    QList<CallLogObject> listed = CallLog::getAllCallLogs();
    ASSERT_EQ(listed.size(), 1) << "one call, listed while it waits";
    // The 62 seconds come from the second notice, so the ending was merged into the held call and
    // not held beside it.
    EXPECT_EQ(listed.first().callSecond, 62);
    EXPECT_DOUBLE_EQ(listed.first().callTimestamp, 8000.0);
    EXPECT_EQ(listed.first().reserve, "r1");

    disk.free();
    // By the time this listing returns, the held call must be in the file: nothing is held any
    // more and the table has its single row.
    listed = CallLog::getAllCallLogs();
    EXPECT_FALSE(CallLog::hasHeldCalls());
    const QVariantList logs = callLogRows();
    ASSERT_EQ(logs.size(), 1) << "written once";
    EXPECT_EQ(logs.first().toMap()["callSecond"].toInt(), 62);
    EXPECT_EQ(logs.first().toMap()["reserve"].toString(), "r1");
    ASSERT_EQ(listed.size(), 1);
    EXPECT_GT(listed.first().callLogId, 0) << "the file's own id once written";
}

// The log record and the conversation row part ways here: the record is written whether or not the
// person can be fetched, the row needs the name.
TEST_F(RecallNoticeTest, UnknownPartyFetchedOrDroppedButTheLogIsKept) {
    server.onRoute("api.userHandler.get_user_info",
                   [](const testsupport::WsFrame& f) -> std::optional<QVariantMap> {
                       const QString uid = f.body.value("opt_uid").toString();
                       if (uid == "99") return QVariantMap{{"code", 500}};
                       return QVariantMap{{"code", 200}, {"data", QVariantMap{{"uid", uid}, {"nickname", "Eve"}}}};
                   });
    deliver("handleReceiveRecall", recall("99", kMe, {{"_id", "x1"}, {"modify_time", 5.0}}), 2);
    // Makes sure the look-up for 99 is sent first. Its refusal then comes before the answer for
    // 98, whose row ends the wait below.
    ASSERT_TRUE(server.waitForFrameCount(1));
    deliver("handleReceiveRecall", recall("98", kMe, {{"_id", "x2"}, {"modify_time", 6.0}}), 2);
    ASSERT_TRUE(waitUntil([] { return MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User)).has_value(); }));
    EXPECT_EQ(MessageManage_New::getCallLogModel(categoryValue(ConversationCategory::User))->content, "最近联系人:Eve");
    EXPECT_EQ(callLogRows().size(), 2) << "the call log does not wait for the person";
}
