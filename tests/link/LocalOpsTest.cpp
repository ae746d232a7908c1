// The session's local operations: a chat message stored once per id and told to an open chat
// screen only when it asks for it; member rows filed under their containers; the call log
// with the background notification of an incoming call; the yes-or-no questions.
#include <QtCore/QJsonDocument>

#include "LinkTestSupport.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/ChatTables.h"
#include "stores/MessageManage_New.h"
#include "client/GetData/PNEnterInfo.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "stores/ConversationCategory.h"

using linktest::PostRecorder;

namespace {

// The chat recorder watches all three names, not just the expected one, so a post under the wrong
// name fails a case as surely as a missing one.
const QStringList kChatPosts{GetData::kPostChatMessageForNone, GetData::kPostChatMessageForSended,
                             GetData::kPostChatMessageForReceived};

// Runs without a server: the base fixture gives fresh stores for user 1001, a home screen and
// recording hooks, but no push link.
class LocalOpsTest : public linktest::SignedInTest {
protected:
    // Sorted by callLogId because SQL promises no order without it, and the call log test relies
    // on first() and last() being fixed rows.
    QVariantList callLogRows() {
        return DBDataAccess::shareInstance()->ExecuteQueryWithParam(
            QStringLiteral("SELECT * FROM CallLog ORDER BY callLogId"), {});
    }
};

// Each kind is written twice under one id. The second write differs in text and in the download
// flag, so both must come from it when the row is read back.
TEST_F(LocalOpsTest, StoringTwiceUpdatesTheOneRowOfItsTable) {
    struct Case {
        int communicateType;
        QString conversation;
    };
    for (const Case& c : {Case{1, "2002"}, Case{2, "o1"}, Case{3, "q1"}}) {
        SCOPED_TRACE(c.communicateType);
        // Gives m-1, m-2 and m-3, so a row found for one kind cannot be left over from another.
        const QString id = QStringLiteral("m-%1").arg(c.communicateType);
        MessagePtr first = message(id, c.communicateType, c.conversation, "first");
        first->memberUid = QStringLiteral("2002");
        ASSERT_TRUE(session.refreshMessageDBOrNotToUI(first));
        MessagePtr again = message(id, c.communicateType, c.conversation, "second");
        again->memberUid = QStringLiteral("2002");
        again->fileIsDownloaded = true;
        ASSERT_TRUE(session.refreshMessageDBOrNotToUI(again));

        const MessagePtr stored = session.getMessageFromDB(c.communicateType, id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->textContent, "second");
        EXPECT_TRUE(stored->fileIsDownloaded);
        // Counts in the table itself, since a lookup by id hands back one message and would hide a
        // duplicate. The table name goes in through arg() because a bound ? can stand for a value
        // but not for a table.
        const auto rows = DBDataAccess::shareInstance()->ExecuteQueryWithParam(
            QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE messageId = ?")
                .arg(c.communicateType == 1   ? "UserChat"
                     : c.communicateType == 2 ? "OrgMemberChat"
                                              : "QunMemberChat"),
            {id});
        EXPECT_EQ(rows.first().toMap().value("n").toInt(), 1);
    }
    // Other kinds have no chat table here.
    EXPECT_FALSE(session.refreshMessageDBOrNotToUI(message("m-9", 9, "a1")));
}

TEST_F(LocalOpsTest, ChatScreensHearOnlyMessagesThatAskAndOnlyWhenOneIsOpen) {
    struct Case {
        const char* name;
        int refreshType;
        bool needRefresh;
        int communicateType;
        bool chatOpen;
        QString expected;  // "" for no post
    };
    // The first three rows pair refresh types 0, 1 and 2 with their posts, one for each chat kind.
    // Each later row breaks a single condition: the type, the message's own flag, the kind, or the
    // open screen.
    const QList<Case> cases{
        {"none", 0, true, 1, true, GetData::kPostChatMessageForNone},
        {"sent", 1, true, 2, true, GetData::kPostChatMessageForSended},
        {"received", 2, true, 3, true, GetData::kPostChatMessageForReceived},
        {"unknown refresh type", 3, true, 1, true, ""},
        {"does not ask", 2, false, 1, true, ""},
        {"kind 5 is never shown", 2, true, 5, true, ""},
        {"no chat screen", 2, true, 1, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller drops the chat screen an earlier case pushed. The hook from SetUp reads
        // nav when it is called, so the session sees the replacement.
        nav = std::make_unique<platform::NavigationController>(new linktest::Home_VC);
        if (c.chatOpen) openChatScreen();
        // Built anew in each case and unregistered by its destructor, so posts of one case are not
        // counted in the next.
        PostRecorder posts(kChatPosts);
        // The ids run from n-1 to n-7, so the lookup below cannot be satisfied by a row an earlier
        // case stored.
        MessagePtr m = message(QStringLiteral("n-%1").arg(++n), c.communicateType, "2002");
        m->memberUid = QStringLiteral("2002");
        m->needRefreshToUI = c.needRefresh;
        session.refreshMessageWithNotifyUI(m, c.refreshType);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(posts.posts.isEmpty());
        } else {
            ASSERT_EQ(posts.names(), QStringList{c.expected});
            EXPECT_EQ(posts.posts.first().object.value<MessagePtr>(), m);
        }
        // Stored whatever the screens hear, for the kinds with a chat table.
        if (c.communicateType <= 3) {
            EXPECT_TRUE(session.getMessageFromDB(c.communicateType, m->messageId));
        }
    }
}

TEST_F(LocalOpsTest, FindingAMessageAsksTheStoreOfItsKind) {
    ASSERT_TRUE(session.refreshMessageDBOrNotToUI(message("u1", 1, "2002")));
    QStringList asked;
    // The hook keeps a reference to the local list, so it may be called only while this body runs;
    // TearDown resets the hooks afterwards.
    GetDataHooks::update([&](GetDataHooks& h) {
        h.getActivityMsgByMsgId = [&](const QString& id) {
            asked << id;
            return message(id, 9, "a1");
        };
    });
    EXPECT_TRUE(session.getMessageFromDB(1, "u1"));
    EXPECT_FALSE(session.getMessageFromDB(2, "u1"));  // another kind's table
    const MessagePtr activity = session.getMessageFromDB(9, "act-1");
    ASSERT_TRUE(activity);
    // Exactly one entry: neither the hit for kind 1 nor the miss for kind 2 went on to ask the
    // activity hook.
    EXPECT_EQ(asked, QStringList{"act-1"});
    EXPECT_FALSE(session.getMessageFromDB(4, "u1"));
}

// The last argument picks the container: 2 an organisation, 1 a friend group, and 7 is refused.
// The uid of the row comes from the map, as "x" in the first argument shows by leaving no trace.
TEST_F(LocalOpsTest, MemberRowsAreFiledUnderTheirContainers) {
    const QVariantMap member{{"uid", "2002"}, {"nickname", "老王"}, {"org_user_level", 100}};
    // An organisation that is not stored still gets its member row.
    const auto loose = session.getUserObjectFromUid("x", "o-missing", member, false, 2);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->user()->uid(), "2002");
    EXPECT_EQ(CD_OrganizationUserManager::getOrganizationUsersByUid("2002").size(), 1);

    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "协会"}});
    ASSERT_TRUE(session.getUserObjectFromUid("x", "o1", member, false, 2));
    const auto org = CD_OrganizationManager::getOrganizationByOrgId("o1");
    ASSERT_TRUE(org);
    // One, not two: the row filed earlier for o-missing does not turn up under o1.
    ASSERT_EQ(org->users().size(), 1);
    EXPECT_EQ(org->users().first()->user()->uid(), "2002");

    // A friend row needs the save flag; the user's own row tells the conversation list his
    // nickname.
    CD_FriendGroupManager::saveWithDictionary({{"gid", "g1"}, {"group_name", "好友"}});
    EXPECT_FALSE(session.getUserObjectFromUid("x", "g1", member, false, 1));
    // Starts listening after the refused call, so the single post counted below comes from storing
    // the user's own row.
    PostRecorder posts({"notification_conversation_update_nickname"});
    const QVariantMap me{{"uid", kMe}, {"nickname", "我自己"}};
    ASSERT_TRUE(session.getUserObjectFromUid("x", "g1", me, true, 1));
    ASSERT_EQ(posts.posts.size(), 1);
    EXPECT_EQ(posts.posts.first().object.toString(), "我自己");
    // The one row is the user's own; the call without the save flag left nothing in the group.
    EXPECT_EQ(CD_FriendGroupManager::getFriendGroupByGid("g1")->users().size(), 1);
    // The save flag is set here as in the call that worked, so the kind alone makes it fail.
    EXPECT_FALSE(session.getUserObjectFromUid("x", "g1", me, true, 7));
}

// Three writes leave two rows: the second comes 1,000 ms after the first and takes its place,
// while the third, 99,000 ms after that and with another log type, gets its own.
TEST_F(LocalOpsTest, CallLogKeepsOneRowPerCallAndTheEntryAsJson) {
    PNEnterInfo enter;
    enter.setEnterId("o1");
    enter.setEnterName("协会");
    enter.setEnterType(3);
    session.saveCallLogIntoDBByUid("2002", 1, 0, 30, 1'700'000'000'000.0, true, QString(), enter);
    // The same call written again a second later by another writer replaces the row.
    session.saveCallLogIntoDBByUid("2002", 1, 0, 30, 1'700'000'001'000.0, true, QString(), enter);
    // Another call of the same peer stays apart.
    session.saveCallLogIntoDBByUid("2002", 2, 2, 0, 1'700'000'100'000.0, false, "r-1", enter);
    const QVariantList rows = callLogRows();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows.first().toMap();
    EXPECT_EQ(first.value("myUid").toString(), kMe);
    EXPECT_EQ(first.value("callTimestamp").toDouble(), 1'700'000'001'000.0);
    EXPECT_EQ(first.value("reserve").toString(), "");
    // A null QString went in, and the column must hold empty text rather than NULL. The check
    // above cannot tell them apart, since a null variant also turns into "".
    EXPECT_FALSE(first.value("reserve").isNull());
    // Parsed back instead of compared as text, so key order and spacing in the JSON do not matter.
    const QVariantMap entry =
        QJsonDocument::fromJson(first.value("enterInfo").toString().toUtf8()).toVariant().toMap();
    EXPECT_EQ(entry.value("enter_id").toString(), "o1");
    EXPECT_EQ(entry.value("enter_type").toInt(), 3);
    EXPECT_EQ(rows.last().toMap().value("reserve").toString(), "r-1");
}

TEST_F(LocalOpsTest, IncomingCallInTheBackgroundRaisesANotification) {
    testsupport::VirtualClock clock;
    CD_UserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "老王"}});
    platform::Application& app = platform::Application::shared();
    struct Case {
        const char* name;
        bool background;
        int logType;
        int callType;
        QString expected;
    };
    // A notification needs both the background and log type 2. The call type then picks the
    // wording: 0, 1 and 2 have their own, and 9 falls to the one for unknown calls.
    const QList<Case> cases{
        {"in front", false, 2, 0, ""},
        {"outgoing", true, 1, 0, ""},
        {"in-app call", true, 2, 0, "用户(老王)向您拨打Pellion电话"},
        {"call-back", true, 2, 1, "用户(老王)将向您拨打会议电话"},
        {"phone", true, 2, 2, "用户(老王)将向您拨打手机电话"},
        {"unknown kind", true, 2, 9, "用户(老王)向您拨打未知电话"},
    };
    double at = 1'700'000'000'000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.clearDeliveredNotifications();
        GetDataHooks::update([&](GetDataHooks& h) { h.isInBackground = [&] { return c.background; }; });
        // Moves each call 100 s on from the last. They share one peer, and calls too close
        // together could be merged into one row, which would spoil the count after the loop.
        at += 100'000;
        session.saveCallLogIntoDBByUid("2002", c.logType, c.callType, 0, at, false, QString(),
                                       PNEnterInfo());
        // Virtual time, so nothing really waits. The silent cases get the same second as the
        // others, which makes their empty list mean more than that it was read too early.
        clock.advance(1000);
        const auto delivered = app.deliveredNotifications();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(delivered.isEmpty());
        } else {
            ASSERT_EQ(delivered.size(), 1);
            EXPECT_EQ(delivered.first().body, c.expected);
        }
    }
    // All six calls are logged, including the two that raise no notification.
    EXPECT_EQ(callLogRows().size(), cases.size());

    // A caller the server cannot name (here there is no link to ask on) is named by his uid:
    // the call is told all the same.
    app.clearDeliveredNotifications();
    // Replaces the hook from the loop, which refers to a case variable that is gone by now.
    GetDataHooks::update([](GetDataHooks& h) { h.isInBackground = [] { return true; }; });
    session.saveCallLogIntoDBByUid("2009", 2, 0, 0, at + 100'000, false, QString(), PNEnterInfo());
    clock.advance(1000);
    // No row is stored for 2009, so the name is not at hand as it was for 2002, and the
    // notification is waited for rather than read at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app.deliveredNotifications().isEmpty(); }));
    EXPECT_EQ(app.deliveredNotifications().first().body, "用户(2009)向您拨打Pellion电话");
    app.clearDeliveredNotifications();
}

TEST_F(LocalOpsTest, QuestionsAboutTheUserAndTheSwitches) {
    EXPECT_TRUE(session.isLicenceUseWallet());
    EXPECT_TRUE(session.isLicenceUseHobby());
    // Nothing was set before the first check, so an absent switch counts as on and a stored false
    // turns the wallet off.
    platform::UserDefaults::standard().setBool(false, "kEnabledWalletAbout");
    EXPECT_FALSE(session.isLicenceUseWallet());

    EXPECT_FALSE(session.checkIsOrgUser());  // no row
    CD_UserManager::saveWithDictionary({{"uid", kMe}, {"is_org", true}});
    EXPECT_TRUE(session.checkIsOrgUser());

    EXPECT_FALSE(session.checkIsHaveAppNews());
    MessageModel_New news;
    news.opt_id = "app";
    news.categoryId = categoryValue(ConversationCategory::Channel);
    // Stored as deleted first, which shows that the row's presence is not enough; the same row
    // then counts once the mark is cleared.
    news.deleted = 1;
    EXPECT_TRUE(MessageManage_New::insertModel(news));
    EXPECT_FALSE(session.checkIsHaveAppNews());
    news.deleted = 0;
    EXPECT_TRUE(MessageManage_New::updateModel(news));
    EXPECT_TRUE(session.checkIsHaveAppNews());
}

}  // namespace
