// The group, activity, discussion and mass-message screens in a shown window: set-up by kind,
// the unread reset, live messages of the open chat, sending and empty text, the menus, the
// activity header and an expired activity, an activity page asked again after the link came
// back, mentions, the discussion tag strip and group filter,
// and choosing members for a mass message.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "chatscreen/ChatScreenFixture.h"
#include "uikit/PNFrameTransform.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/Group/DiscussionChat_ViewController.h"
#include "features/Chat/Group/GroupChatModel.h"
#include "basescreens/GroupChatSeams.h"
#include "features/Organization/Organization_SelectMember_VC.h"
#include "features/Chat/Group/SendMutiUserMessage_VC.h"
#include "client/GetData/GetData.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"
#include "stores/StorageSession.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "ui/Button.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "store/ObjectStore.h"
#include "foundation/TagKind.h"
#include "stores/ConversationCategory.h"
#include "RecordSeeds.h"

namespace {

// The signed-in uid. It is both what the uid provider answers and the id the store is opened for,
// so a qun saved with this uid is the user's own and a chat row needs it as my_uid to be found.
const QString kMe = QStringLiteral("1001");

// The kind is set after the seed is made and defaults to 3, a qun. Kind and conversation id must
// both fit the open chat for the message to count as one of its own.
MessagePtr qunMessage(const QString& id, const QString& qid, double time, int kind = 3) {
    auto m = testsupport::MessageSeed{.messageId = id,
                                      .conversationId = qid,
                                      .textContent = "m " + id,
                                      .msgTimestamp = time}.make();
    m->communicateType = kind;
    return m;
}

// Runs the screens against real per-user stores, while requests to the server are caught by the
// seams or noted as strings in the inherited list asked. The inherited nav holds the screens that
// are pushed.
class GroupChatScreenTest : public ChatScreenFixture {
protected:
    // The provider and the store must be given the same uid, or the screens would look for rows of
    // another user. A store that cannot be set up is a fatal failure here, which keeps the test
    // body from running.
    void SetUp() override {
        ChatScreenFixture::SetUp();
        UIChatToolbar::installFactory();
        StorageSession::setMyUidProvider([] { return kMe; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(kMe));
    }
    // The order matters: the screens are popped and their pending deletes flushed while the seams
    // and stores they use still exist. Only then are the seams reset, the stores closed and the
    // provider cleared, so that no state reaches the next test. The base fixture goes last, as it
    // came first.
    void TearDown() override {
        nav->popToRootViewController(false);
        uitest::flushDeletes();
        GroupChatSeams::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
        ChatScreenFixture::TearDown();
    }
    // The newest alert's message, or "" when none shows.
    static QString lastAlertText() {
        const auto alerts = AlertView_Manager::shared().alertViews();
        // The list holds the newest view last, hence the walk from the end. Views of another type,
        // such as an open menu, fail the cast and are passed over.
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if (auto* a = qobject_cast<AlertView_Alert*>(*it)) return a->message();
        }
        return {};
    }
    // The same backward walk for menus. It gives null when no menu is open, so tests assert on it
    // before they look for items.
    static AlertView_Choose* lastMenu() {
        const auto alerts = AlertView_Manager::shared().alertViews();
        for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
            if (auto* c = qobject_cast<AlertView_Choose*>(*it)) return c;
        }
        return nullptr;
    }
    // Passes on the null that openQunChat() gives for a qun that is not stored. The pass after
    // opening lets work the screen has put off run before the test looks at it.
    ChatViewController* openQun(const QString& qid) {
        auto* chat = ChatViewController::openQunChat(qid);
        testsupport::nextPass();
        return chat;
    }
};

// Follows one qun chat from opening to leaving: set-up from the stored record, pages and live
// messages that arrive as notices, the three outcomes of pressing send, and the unread count on
// the way out.
TEST_F(GroupChatScreenTest, QunChatSetUpUnreadLiveMessagesAndSending) {
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "项目群"}, {"uid", kMe}});
    // A conversation row is found by its id and category together. It starts with 5 unread, so the
    // 0 read after opening can only come from a reset.
    MessageModel_New row;
    row.opt_id = "q1";
    row.categoryId = categoryValue(ConversationCategory::Qun);
    row.unreadCount = 5;
    EXPECT_TRUE(MessageManage_New::insertModel(row));

    EXPECT_EQ(ChatViewController::openQunChat("missing"), nullptr);
    ChatViewController* chat = openQun("q1");
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), "项目群");
    EXPECT_EQ(chat->property("communicateType").toInt(), 3);
    EXPECT_EQ(chat->property("nowObjectOptId").toString(), "q1");
    ASSERT_TRUE(chat->chatToolbar());
    // 514 is the mask that chatKind() gives for type 3.
    EXPECT_EQ(chat->chatToolbar()->hideButtonType(), 514u);
    EXPECT_EQ(chat->enterInfo()->enterType(), quint64(PNEnterInfo::Qun));
    EXPECT_EQ(MessageManage_New::getModelByOptId("q1", categoryValue(ConversationCategory::Qun))->unreadCount, 0);
    // The recorded request reads kind 3, conversation q1, page 0.
    EXPECT_TRUE(asked.contains("page:3:q1:0"));

    auto& center = platform::NotificationCenter::defaultCenter();
    // The page arrives as the screen gets it in use, by notice. The info map has to name this
    // chat's kind and id; a page that names another qun or kind is ignored.
    center.post(GroupChatModel::kPageNotice,
                QVariantMap{{"1", QVariant::fromValue(QList<MessagePtr>{qunMessage("a", "q1", 1000),
                                                                        qunMessage("b", "q1", 2000)})}},
                {{"communicateType", 3}, {"u_org_qun_Id", "q1"}});
    EXPECT_EQ(chat->rowsForBubbleTable(chat->chatTable()), 2);
    // The notice reaches the screen whichever chat the message belongs to, so the filter is the
    // screen's task: the message for q2 leaves 2 rows, the one for q1 makes 3.
    center.post(GroupChatModel::kReceivedNotice, QVariant::fromValue(qunMessage("x", "q2", 3000)));
    EXPECT_EQ(chat->rowsForBubbleTable(chat->chatTable()), 2);
    center.post(GroupChatModel::kReceivedNotice, QVariant::fromValue(qunMessage("c", "q1", 3000)));
    EXPECT_EQ(chat->rowsForBubbleTable(chat->chatTable()), 3);

    chat->chatToolbar()->setText("hello @A ");
    chat->chatToolbarDidClickedType(chat->chatToolbar(), UIChatToolbarButtonSend);
    // The text goes out as typed, with its trailing blank. A sent text clears the bar, so the
    // second press below finds it empty and brings the alert instead of a request.
    EXPECT_TRUE(asked.contains("send:3:q1:1:hello @A "));
    EXPECT_TRUE(chat->chatToolbar()->text().isEmpty());
    chat->chatToolbarDidClickedType(chat->chatToolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(lastAlertText(), ChatViewController::kEmptyText);
    // A text over the chat bound is refused and stays in the bar.
    const QString overlong(GetData::kMaxChatTextLength + 1, QChar(u'字'));
    // The number of requests so far. If it is unchanged after the press, the refused text was not
    // sent; at one character over the bound it is the shortest text that must be refused.
    const int sends = int(asked.size());
    chat->chatToolbar()->setText(overlong);
    chat->chatToolbarDidClickedType(chat->chatToolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(lastAlertText(), GetData::kChatTextTooLongText);
    EXPECT_EQ(chat->chatToolbar()->text(), overlong);
    EXPECT_EQ(int(asked.size()), sends);
    chat->chatToolbar()->setText(QString());

    // Leaving resets the unread count again.
    EXPECT_TRUE(MessageManage_New::updateUnreadCount(4, "q1", categoryValue(ConversationCategory::Qun)));
    chat->back();
    EXPECT_EQ(MessageManage_New::getModelByOptId("q1", categoryValue(ConversationCategory::Qun))->unreadCount, 0);
}

// Sending from a bar grown to three lines: as the bar shrinks back, the own new bubble is
// scrolled fully into view, as in the one-to-one chat.
TEST_F(GroupChatScreenTest, AnOwnMessageSentFromAGrownBarIsScrolledFullyIntoView) {
    // Created before the screen opens, so that the bar's movement can be run to its end by
    // advancing the clock instead of waiting.
    platform::VirtualClock clock;
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "项目群"}, {"uid", kMe}});
    ChatViewController* chat = openQun("q1");
    ASSERT_TRUE(chat);
    QList<MessagePtr> page;
    // Stamped 1000 to 12000, all older than the own message at 60000, which therefore becomes the
    // thirteenth and last row.
    for (int i = 0; i < 12; ++i) page << qunMessage(QString("p%1").arg(i), "q1", 1000.0 * (i + 1));
    platform::NotificationCenter::defaultCenter().post(GroupChatModel::kPageNotice, QVariantMap{{"1", QVariant::fromValue(page)}},
                                                       {{"communicateType", 3}, {"u_org_qun_Id", "q1"}});
    // Stands in for the server by posting the sent notice from inside the send call. The new
    // bubble is thus added before the click handler returns, in the midst of the bar's change back
    // to one line.
    ChatScreenServices::shared().sendMessage = [](const QString& id, quint64, const QString& text, int kind) {
        MessagePtr m = qunMessage("mine", id, 60000, kind);
        m->textContent = text;
        m->isMyMessage = true;
        platform::NotificationCenter::defaultCenter().post(GroupChatModel::kSendedNotice, QVariant::fromValue(m));
    };
    UIChatToolbarBase* bar = chat->chatToolbar();
    UITableViewEx* table = chat->chatTable();
    // The top of the one-line bar, to compare with later. The assertion after the three lines are
    // set makes sure that the bar has really grown upwards, as otherwise the test would prove
    // nothing.
    const double oneLineBarTop = PNView::topSide(bar);
    bar->setText("第一行\n第二行\n第三行");
    testsupport::nextPass();
    ASSERT_LT(PNView::topSide(bar), oneLineBarTop);
    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonSend);
    clock.advance(1000);
    testsupport::nextPass();
    ASSERT_EQ(chat->rowsForBubbleTable(chat->chatTable()), 13);
    EXPECT_DOUBLE_EQ(PNView::topSide(bar), oneLineBarTop);
    // Content height less table height is the offset at the very bottom. Both are read once the
    // bar is back on one line, so a scroll worked out for another table height would not match.
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->contentSize().height() - table->height())
        << "scrolled to the newest bubble";
}

// The two quns differ in their owner: q1 has the user's uid and a wallet, q2 someone else's uid
// and no wallet. The menus must follow from these stored records alone.
TEST_F(GroupChatScreenTest, QunMenuByRoleAndEmptyChat) {
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "项目群"}, {"uid", kMe}, {"has_wallet", 1}});
    CD_QunManager::saveWithDictionary({{"qid", "q2"}, {"qun_name", "别人的群"}, {"uid", "2002"}});
    ChatViewController* own = openQun("q1");
    own->_onMenuClickEvent();
    ASSERT_TRUE(lastMenu());
    EXPECT_TRUE(lastMenu()->itemButtonWithItem("管理群"));
    EXPECT_TRUE(lastMenu()->itemButtonWithItem("群钱包"));
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("退出群"));
    // Rename and quit wait for the qun requests.
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("重命名"));
    // No message was loaded, so deleting the history has nothing to work on and answers with an
    // alert.
    testsupport::tap(lastMenu()->itemButtonWithItem("删除当前聊天记录"));
    EXPECT_EQ(lastAlertText(), "当前无聊天记录");
    // Clears the first menu as well as the alert, so that lastMenu() further down can only find
    // the menu of the second screen.
    AlertView_Manager::shared().removeAllAlertViews();

    // The request only has to be set for the quit item to be offered; an empty function is enough,
    // as the test does not tap the item.
    GroupChatSeams::update([](GroupChatSeams& s) { s.quitOrRenamOrDeleteQun = [](const QVariantMap&, int) {}; });
    own->back();
    ChatViewController* other = openQun("q2");
    other->_onMenuClickEvent();
    ASSERT_TRUE(lastMenu());
    EXPECT_TRUE(lastMenu()->itemButtonWithItem("退出群"));
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("管理群"));
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("群钱包"));
}

// The header is put together from four records: the activity names its creator and organisation,
// and the organisation, the member row and the activity's user row supply the names. The chat rows
// come from a different store, the ActivityChat table.
TEST_F(GroupChatScreenTest, ActivityHeaderPagesAndExpiry) {
    const qint64 now = platform::nowMs();
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "华东分部"}});
    // Created a minute ago with a lifetime of two days, so the activity is valid and no alert may
    // show.
    CD_ActivityManager::saveWithDictionary({{"activity_id", "a1"}, {"title", "年会"}, {"create_uid", "2002"},
                                            {"create_org_id", "o1"}, {"create_time", now - 60000},
                                            {"lifecycle", 2}});
    CD_OrganizationUserManager::saveWithDictionary({{"uid", "2002"}, {"nickname", "张三"}}, "o1");
    CD_ActivityUserManager::saveWithUid("2002", "o1", "a1");
    // Three rows a second apart, fewer than a page of ten, all for this user and activity.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(DBDataAccess::shareInstance()->ExecuteUpdateWithArray(
            "INSERT INTO ActivityChat(msg_id, msg_type, my_uid, send_uid, activity_id, msg_content, time) "
            "VALUES(?,55,?,'2002','a1','x',?)",
            {QStringLiteral("m%1").arg(i), kMe, QString::number(now - 1000 * i)}));
    }
    QList<QVariantMap> serverPages;
    QStringList sent;
    GroupChatSeams::update([&](GroupChatSeams& s) {
        // Records the request and never calls back, so the rows shown can only be the stored ones.
        s.getActivityListByPage = [&](const QVariantMap& p, std::function<void(const QList<MessagePtr>&)>) {
            serverPages.append(p);
        };
        s.sendActivityMessage = [&](const QString& id, quint64 type, const QString&, const QString&,
                                    const QString& text, int kind) {
            sent << QStringLiteral("%1:%2:%3:%4").arg(id).arg(type).arg(text).arg(kind);
        };
    });

    // An activity that is not stored gives no screen, as with a qun.
    EXPECT_EQ(ChatViewController::openActivityChat("gone"), nullptr);
    auto* chat = ChatViewController::openActivityChat("a1");
    ASSERT_TRUE(chat);
    testsupport::nextPass();
    EXPECT_EQ(chat->chatToolbar()->hideButtonType(), 770u);
    EXPECT_EQ(chat->rowsForBubbleTable(chat->chatTable()), 3);
    // The server is asked although the rows are stored, because no page record was saved that
    // could match them.
    ASSERT_EQ(serverPages.size(), 1);
    EXPECT_EQ(serverPages.first().value("page_size").toInt(), 10);
    ASSERT_TRUE(chat->activityHeaderLabel());
    const QString header = chat->activityHeaderLabel()->text();
    EXPECT_TRUE(header.startsWith("华东分部(张三)创建于:")) << header.toStdString();
    // The table begins 40 down, below the header.
    EXPECT_EQ(chat->chatTable()->y(), 40);
    EXPECT_TRUE(lastAlertText().isEmpty());

    chat->chatToolbar()->setText("大家好");
    chat->chatToolbarDidClickedType(chat->chatToolbar(), UIChatToolbarButtonSend);
    // An activity message goes through its own seam, not through the shared send: id a1, type 1,
    // the text, kind 9.
    EXPECT_EQ(sent, QStringList{"a1:1:大家好:9"});

    // The link came back with the chat on top: its page is asked for again.
    nav->finishTransition();
    ChatHandler::reloadOpenChat();
    ASSERT_EQ(serverPages.size(), 2);
    EXPECT_EQ(serverPages.last().value("activity_id"), "a1");

    // The creator is someone else: no disband item.
    chat->_onMenuClickEvent();
    ASSERT_TRUE(lastMenu());
    EXPECT_FALSE(lastMenu()->itemButtonWithItem("解散活动"));
    EXPECT_TRUE(lastMenu()->itemButtonWithItem("删除当前聊天记录"));
}

// Neither organisation o9 nor the creator's member row is stored, so the header must first do with
// placeholders and be written again when the name arrives.
TEST_F(GroupChatScreenTest, AnUnstoredCreatingOrganisationIsNamedByTheServer) {
    const qint64 now = platform::nowMs();
    CD_ActivityManager::saveWithDictionary({{"activity_id", "a2"}, {"title", "年会"}, {"create_uid", "2002"},
                                            {"create_org_id", "o9"}, {"create_time", now - 60000},
                                            {"lifecycle", 2}});
    // Hides the fixture's list of the same name; here it holds the organisation ids that were
    // asked for.
    QStringList asked;
    std::function<void(const QString&)> answer;
    GroupChatSeams::update([&](GroupChatSeams& s) {
        s.getActivityListByPage = [](const QVariantMap&, std::function<void(const QList<MessagePtr>&)>) {};
        s.getOrgNameByOrgID = [&](const QString& orgId, std::function<void(const QString&)> done) {
            asked << orgId;
            // Keeps the callback instead of calling it, so that the test can look at the header
            // before the answer as well as after it.
            answer = std::move(done);
        };
    });
    auto* chat = ChatViewController::openActivityChat("a2");
    ASSERT_TRUE(chat);
    testsupport::nextPass();
    EXPECT_EQ(asked, QStringList{"o9"});
    ASSERT_TRUE(chat->activityHeaderLabel());
    EXPECT_TRUE(chat->activityHeaderLabel()->text().startsWith("***(")) << chat->activityHeaderLabel()->text().toStdString();
    // Calling an empty std::function throws, so the test stops here if the name was never asked
    // for.
    ASSERT_TRUE(answer);
    answer("西南分部");
    testsupport::nextPass();
    EXPECT_TRUE(chat->activityHeaderLabel()->text().startsWith("西南分部(")) << chat->activityHeaderLabel()->text().toStdString();
}

TEST_F(GroupChatScreenTest, ExpiredActivityAlertsAndRemovesItsRows) {
    const qint64 now = platform::nowMs();
    // This one ended two days ago: created three days back with a lifetime of one. The other
    // activity has the same age but a lifecycle of 0, which also counts as invalid.
    CD_ActivityManager::saveWithDictionary({{"activity_id", "old"}, {"title", "旧活动"}, {"create_uid", kMe},
                                            {"create_time", now - 3 * 86400000LL}, {"lifecycle", 1}});
    CD_ActivityManager::saveWithDictionary({{"activity_id", "zero"}, {"title", "无期限"},
                                            {"create_time", now - 3 * 86400000LL}, {"lifecycle", 0}});
    QStringList removed;
    GroupChatSeams::update([&](GroupChatSeams& s) {
        // Both seams write to one list, so that the order of the two deletions is recorded too:
        // the activity first, then its rows.
        s.deleteActivityChatRows = [&](const QString& id) { removed << "rows:" + id; };
        s.deleteActivity = [&](const QString& id) { removed << "activity:" + id; };
    });
    auto* chat = ChatViewController::openActivityChat("old");
    testsupport::nextPass();
    EXPECT_EQ(chat->activityHeaderLabel()->text(), "本活动已经失效");
    EXPECT_EQ(lastAlertText(), "本活动已经失效!");
    // The newest alert is confirmed through its callback with the label of its button, as a tap
    // would do.
    qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews().last())->executeCallBackWithValue("确定");
    EXPECT_EQ(removed, (QStringList{"activity:old", "rows:old"}));
    // Both activities raise the same text, so the first alert must be gone before the second
    // screen is checked.
    AlertView_Manager::shared().removeAllAlertViews();

    // A record without a lifetime is not taken for an expired activity: nothing is deleted.
    removed.clear();
    ChatViewController::openActivityChat("zero");
    testsupport::nextPass();
    EXPECT_EQ(lastAlertText(), "本活动已经失效!");
    qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews().last())->executeCallBackWithValue("确定");
    EXPECT_TRUE(removed.isEmpty());
}

// The bar's state comes from two records, the organisation's chat mode and the user's own member
// row. The test changes each in turn and posts the notice that belongs to it.
TEST_F(GroupChatScreenTest, MeetingModeSilencesAnOrdinaryMembersBar) {
    auto org = CD_OrganizationManager::saveWithDictionary(
        {{"org_id", "o1"}, {"org_name", "总部"}, {"chat_mode", 2}});
    auto me = CD_OrganizationUserManager::saveWithDictionary(
        {{"uid", kMe}, {"nickname", "我"}, {"org_user_level", 100}}, "o1");
    // The screen is put together by hand here, with its object and kind set before the push,
    // because set-up depends on both.
    auto* chat = new ChatViewController;
    chat->setNowObject(org);
    chat->setCommunicateType(2);
    BaseViewController::pushViewController(chat, false);
    testsupport::nextPass();
    auto* bar = qobject_cast<UIChatToolbar*>(chat->chatToolbar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(chat->enterInfo()->enterType(), quint64(PNEnterInfo::Organization));
    EXPECT_TRUE(bar->disableSend());
    // While sending is disabled, the bar shows the reason in place of a draft.
    EXPECT_EQ(bar->text(), "本组织处于会议模式,暂不能发言");
    // The one icon comes from the meeting mode, as none of the member's flags is set.
    EXPECT_EQ(chat->titleIconCount(), 1);

    // A VIP may speak in meeting mode; the screen follows the change of the member row.
    me->setOrg_user_level(200);
    me->save();
    platform::NotificationCenter::defaultCenter().post("postOrganizationUserStatusChanged",
                                                       QVariant::fromValue(me));
    EXPECT_FALSE(bar->disableSend());

    // The level goes back to 100, which meeting mode would silence, but no notice is posted for
    // it. With chat mode 1 saved and its own notice posted, level 100 may speak and the meeting
    // icon goes.
    me->setOrg_user_level(100);
    me->save();
    org->setChat_mode(1);
    org->save();
    platform::NotificationCenter::defaultCenter().post("postOrganizationManageChanged",
                                                       QString("notify_org_chat_mode_changed"));
    EXPECT_FALSE(bar->disableSend());
    EXPECT_EQ(chat->titleIconCount(), 0);
}

// Typing "@" in an organisation chat opens the member chooser, and the chosen name is written into
// the bar after that "@". The second half adds a name without the chooser and then backspaces it
// away.
TEST_F(GroupChatScreenTest, AtInAnOrganisationChatMentionsChosenMembers) {
    auto org = CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    for (const auto& [uid, name] : QList<std::pair<QString, QString>>{{"2001", "A"}, {"2002", "B"}, {kMe, "我"}}) {
        CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"nickname", name}, {"org_user_level", 100}}, "o1");
    }
    auto* chat = new ChatViewController;
    chat->setNowObject(org);
    chat->setCommunicateType(2);
    BaseViewController::pushViewController(chat, false);
    testsupport::nextPass();
    UIChatToolbarBase* bar = chat->chatToolbar();
    bar->setText("hello @");
    // The handler is called directly, so the text is set first to what it holds after the key. The
    // "@" is at index 6 of "hello @", with length 1.
    chat->chatToolbarInsertText(bar, "@", {6, 1});
    testsupport::nextPass();
    auto* chooser = qobject_cast<Organization_SelectMember_VC*>(nav->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), "选择人员");
    ASSERT_EQ(chooser->sections().value(3).size(), 3);  // the ordinary members, the user too
    // One member per choice: the chooser closes after the first and mentions it.
    chooser->didSelectRow(chooser->tableView(), {3, 0});
    // A second tap on a chooser that is already done must be ignored, which is why the bar holds A
    // and not B.
    chooser->didSelectRow(chooser->tableView(), {3, 1});
    EXPECT_EQ(bar->text(), "hello @A ");
    EXPECT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == chat; }));
    // The name goes in at the end of the text, index 9 of "hello @A ". The "@" before it and the
    // blank after it are added by the method.
    chat->addUserNamesToMessageToolbar({"B"}, int(bar->text().size()), 0);
    EXPECT_EQ(bar->text(), "hello @A @B ");
    EXPECT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == chat; }));
    // Backspacing the blank, then into the name, removes the whole mention.
    bar->setText("hello @A @B");
    // The blank stood at index 11, right after "hello @A @B". Next, B at index 10 is removed, and
    // the "@" left behind has to go with it.
    chat->chatToolbarDeleteText(bar, " ", {11, 1});
    bar->setText("hello @A @");
    chat->chatToolbarDeleteText(bar, "B", {10, 1});
    EXPECT_EQ(bar->text(), "hello @A ");
}

// The same mention rules in a qun chat, where a name comes from an avatar and not from a chooser.
TEST_F(GroupChatScreenTest, MentionsFromAvatarAndBackspace) {
    CD_QunManager::saveWithDictionary({{"qid", "q1"}, {"qun_name", "群"}, {"uid", kMe}});
    ChatViewController* chat = openQun("q1");
    UIChatToolbarBase* bar = chat->chatToolbar();
    bar->setText("hi ");
    // Position 3 is the end of "hi ", so the mention follows the text that is already there.
    chat->addUserNamesToMessageToolbar({"张三"}, 3, 0);
    EXPECT_EQ(bar->text(), "hi @张三 ");
    // The bar removed the blank: it stands; then a character of the name: the whole mention goes.
    bar->setText("hi @张三");
    chat->chatToolbarDeleteText(bar, " ", {7, 1});
    EXPECT_EQ(bar->text(), "hi @张三");
    bar->setText("hi @张");
    // A name with a character missing is no longer a mention, so the rest of it goes back to and
    // including the "@", and "hi " is left.
    chat->chatToolbarDeleteText(bar, "三", {6, 1});
    EXPECT_EQ(bar->text(), "hi ");
    // "@" typed in a qun chat is just a character.
    bool chooserOpened = false;
    GroupChatSeams::update([&](GroupChatSeams& s) {
        s.chooseOrganizationMembers = [&](const QString&, const QString&, std::function<void(const QStringList&)>) {
            chooserOpened = true;
        };
    });
    chat->chatToolbarInsertText(bar, "@", {3, 1});
    EXPECT_FALSE(chooserOpened);
}

// Opens a discussion with a city and six tags, then sends it one message of another group, one of
// its own and one typed by the user, and at last asks for an older page.
TEST_F(GroupChatScreenTest, DiscussionTitleStripAndGroupFilter) {
    auto group = std::make_shared<DiscussionModel>();
    group->strDGId = "g1";
    group->tagType = tagTypeValue(TagType::Hobby);
    group->strCityName = "上海";
    group->arrTagNames = {"篮球", "羽毛球", "摄影与旅行", "读书会", "长跑", "登山"};
    QList<std::pair<QString, int>> pages;  // the oldest message shown, limit
    GroupChatSeams::update([&](GroupChatSeams& s) {
        // Logs what each request goes on from and its limit, and reports an empty page at once. An
        // empty id in the log means that no message was shown yet.
        s.getDiscussionMessages = [&](const DiscussionModel&, const MessagePtr& before, int limit,
                                      std::function<void(const QList<NewMessagePtr>&)> report) {
            pages.append({before ? before->messageId : QString(), limit});
            report({});
        };
        s.sendDiscussionMessage = [](const DiscussionModel& g, GroupChatSeams::DiscussionSend,
                                     const QString& text, const QString&,
                                     std::function<void(const NewMessagePtr&)> shown) {
            // Hands the screen a local copy of the text for its own group id, stamped 5000. It is
            // thus newer than the pushed message at 2000, which stays the oldest one shown.
            shown(testsupport::NewMessageSeed{.message = {.messageId = "local",
                                                          .conversationId = g.strDGId,
                                                          .isMyMessage = true,
                                                          .textContent = text,
                                                          .msgTimestamp = 5000,
                                                          .isSend = false},
                                              .uid = kMe,
                                              .nickname = "我",
                                              .status = 1}.make());
        };
    });
    auto* chat = new DiscussionChat_ViewController;
    chat->setDiscussionModel(group);
    BaseViewController::pushViewController(chat, false);
    testsupport::nextPass();
    EXPECT_EQ(chat->title(), "兴趣爱好-同城热聊");
    ASSERT_TRUE(chat->tagBar());
    const auto chips = chat->tagChips();
    ASSERT_EQ(chips.size(), 6);
    // Each chip must end at least 5 before the edge of the view, the same margin that
    // layoutChips() keeps: 195 in a view 200 wide.
    for (QLabel* chip : chips) EXPECT_LE(chip->geometry().right(), chat->view()->width() - 5);
    // The chips wrap under the first chip, not under the city label.
    EXPECT_GT(chips.last()->y(), chips.first()->y());
    EXPECT_EQ(chips.last()->x(), chips.first()->x());
    EXPECT_EQ(chat->messageView()->y(), chat->tagBar()->height());
    // Opening makes exactly one request, for the newest 20.
    EXPECT_EQ(pages, (QList<std::pair<QString, int>>{{QString(), 20}}));

    auto& center = platform::NotificationCenter::defaultCenter();
    const auto other = testsupport::NewMessageSeed{.message = {.messageId = "o",
                                                               .conversationId = "g2",
                                                               .textContent = "别的群",
                                                               .msgTimestamp = 1000},
                                                   .uid = "2",
                                                   .nickname = "b",
                                                   .status = 1}.make();
    // Pushed messages of all groups come with this notice, so the screen must compare the group
    // id: g2 is dropped, g1 is added.
    center.post(DiscussionChat_ViewController::kPushedNotice, QVariant::fromValue(other));
    EXPECT_EQ(chat->messageData().size(), 0u);
    const auto mine = testsupport::NewMessageSeed{.message = {.messageId = "p",
                                                              .conversationId = "g1",
                                                              .textContent = "本群",
                                                              .msgTimestamp = 2000},
                                                  .uid = "2",
                                                  .nickname = "b",
                                                  .status = 1}.make();
    center.post(DiscussionChat_ViewController::kPushedNotice, QVariant::fromValue(mine));
    EXPECT_EQ(chat->messageData().size(), 1u);

    chat->messageToolbar()->setText("你好");
    chat->chatToolbarDidClickedType(chat->messageToolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(chat->messageData().size(), 2u);
    EXPECT_TRUE(chat->messageToolbar()->text().isEmpty());
    // The first page never marks everything loaded; an older page that comes back short does.
    EXPECT_NE(chat->messageView()->headerViewState(), 3);
    chat->loadMoreData();
    // The older page goes on from the oldest message shown, the pushed one, not the newer send.
    EXPECT_EQ(pages.last(), std::make_pair(QString("p"), 20));
    // The seam brought back none of the 20 messages asked for, so the page is short and the header
    // goes to its all-loaded state, 3.
    EXPECT_EQ(chat->messageView()->headerViewState(), 3);
}

// Without a model there is no tag kind to choose a prefix and there are no chips to lay out, yet
// the screen must still open with a title and a toolbar.
TEST_F(GroupChatScreenTest, DiscussionWithoutGroupShowsOnlyItsTitle) {
    auto* chat = new DiscussionChat_ViewController;
    BaseViewController::pushViewController(chat, false);
    testsupport::nextPass();
    EXPECT_EQ(chat->title(), "同城热聊");
    EXPECT_FALSE(chat->tagBar());
    EXPECT_EQ(chat->messageToolbar()->hideButtonType(), 770u);
}

// One text goes to several members as separate one-to-one messages. The order of choosing decides
// the order of sending and the name in the alert.
TEST_F(GroupChatScreenTest, MassMessageChoosesAndSendsToEach) {
    CD_OrganizationManager::saveWithDictionary({{"org_id", "o1"}, {"org_name", "总部"}});
    for (const auto& [uid, name] : QList<std::pair<QString, QString>>{{"2001", "a"}, {"2002", "b"}, {"2003", "c"}}) {
        CD_OrganizationUserManager::saveWithDictionary({{"uid", uid}, {"nickname", name}}, "o1");
    }
    auto* vc = new SendMutiUserMessage_VC;
    vc->setOrg_id("o1");
    vc->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, "o1"));
    BaseViewController::pushViewController(vc, false);
    testsupport::nextPass();
    EXPECT_EQ(vc->title(), "群发Pellion消息");
    EXPECT_EQ(vc->messageToolbar()->hideButtonType(), 770u);
    // The three members saved above are all offered; the user is not among them, having no member
    // row here.
    EXPECT_EQ(vc->choice().offered().size(), 3);
    EXPECT_FALSE(vc->hListView()->isVisible());
    // Taken while nobody is chosen and the strip of chosen members is hidden; both later heights
    // are compared with it.
    const int fullHeight = vc->tableView()->height();

    // Row 2 is chosen before row 0 on purpose, so that the order of choosing differs from the
    // order of the list.
    vc->toggleRow(2);
    vc->toggleRow(0);
    EXPECT_TRUE(vc->hListView()->isVisible());
    EXPECT_EQ(vc->tableView()->height(), fullHeight - int(SendMutiUserMessage_VC::kStripHeight));
    EXPECT_EQ(vc->numberOfColumnsInListView(vc->hListView()), 2);

    vc->messageToolbar()->setText("开会");
    vc->chatToolbarDidClickedType(vc->messageToolbar(), UIChatToolbarButtonSend);
    // The whole list is compared: kind 1 for each member, c (2003) before a (2001), and no other
    // request. The alert names the first one chosen and gives the total, here c and 2.
    EXPECT_EQ(asked, (QStringList{"send:1:2003:1:开会", "send:1:2001:1:开会"}));
    EXPECT_EQ(lastAlertText(), "消息已发送给c等2位");
    EXPECT_TRUE(vc->messageToolbar()->text().isEmpty());

    // The choice outlives the send, so both members still have to be taken out. c goes by way of
    // the strip and a by a second toggle of row 0; with nobody left, the strip hides and the table
    // gets its full height back.
    vc->removeChosen(vc->choice().chosen().first());
    vc->toggleRow(0);
    EXPECT_FALSE(vc->hListView()->isVisible());
    EXPECT_EQ(vc->tableView()->height(), fullHeight);
}

}  // namespace
