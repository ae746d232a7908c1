// The one-to-one chat: pages merged once, live messages of this conversation only and after
// everything shown, deletions, sending, the chat menu; the entry points; the embeddable view.
#include "ChatScreenFixture.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "foundation/ChatHandlerHooks.h"
#include "basescreens/ShareMethods.h"
#include "AlertChecks.h"
#include "uikit/AlertView_Choose.h"
#include "client/GetData/ShareMethodsSeams.h"
#include "uikit/PullRefreshTableView.h"
#include "features/Chat/ChatHandler.h"
#include "features/Chat/Group/ChatViewController.h"
#include "features/Chat/UIChat_View.h"
#include "features/Chat/UserChatEx_VC.h"
#include "stores/CD_User.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "stores/CD_UserManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "store/ObjectStore.h"

struct UserChatTest : ChatScreenFixture {
    QPointer<UserChatEx_VC> chat;
    void SetUp() override {
        ChatScreenFixture::SetUp();
        GetData::data().setMyUid("me");
        UIChatToolbar::installFactory();
        chat = new UserChatEx_VC;
        chat->setUid("u2");
        chat->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, "o1"));
        BaseViewController::pushViewController(chat, false);
    }
    void TearDown() override {
        UIChatToolbarBase::setFactory(nullptr);
        GetData::data().setMyUid(QString());
        ChatScreenFixture::TearDown();
    }
    static void postPage(const QList<MessagePtr>& messages, bool allLoaded, const QVariantMap& info = {}) {
        QList<MsgBubbleDataPtr> bubbles;
        for (const auto& m : messages) bubbles << MsgBubbleData::initWithMessage(m);
        platform::NotificationCenter::defaultCenter().post(
            "postChatMessagesListToUI", QVariantMap{{allLoaded ? "1" : "0", QVariant::fromValue(bubbles)}}, info);
    }
    QStringList shownTexts() const {
        QStringList out;
        for (const auto& section : chat->messageView()->bubbleSection())
            for (const auto& b : section) out << b->nowMessage()->textContent;
        return out;
    }
};

TEST_F(UserChatTest, PagesMergeOnceAndOtherConversationsPagesAreDropped) {
    ASSERT_TRUE(chat && chat->messageView());
    // The partner is not stored: the screen asks the server for him, and for the first page at
    // once, so that the stored history does not wait for the server.
    EXPECT_EQ(asked, QStringList({"page:1:u2:0"}));
    asked.clear();
    const QList<MessagePtr> page{textMessage("a", "一", "10:00"), textMessage("b", "二", "10:01")};
    postPage(page, false);
    postPage({textMessage("a", "一", "10:00"), textMessage("b", "二", "10:01")}, true);  // the server's copy
    EXPECT_EQ(shownTexts(), QStringList({"一", "二"}));
    EXPECT_EQ(chat->messageView()->headerViewState(), StateView::kAllLoaded);

    postPage({textMessage("x", "别人的", "10:02")}, false, {{"u_org_qun_Id", "u9"}, {"communicateType", 1}});
    postPage({textMessage("y", "群的", "10:03")}, false, {{"u_org_qun_Id", "u2"}, {"communicateType", 3}});
    EXPECT_EQ(shownTexts(), QStringList({"一", "二"}));

    EXPECT_TRUE(pageKeys.last().isNull()) << "the first page is the newest";
    chat->loadMoreData();
    EXPECT_EQ(asked, QStringList({"page:1:u2:1"}));
    EXPECT_EQ(pageKeys.last().messageId, "a") << "an older page is read from before the oldest shown";
}

TEST_F(UserChatTest, APulledPageKeepsThePlaceAndItsServerCopyMovesNothing) {
    const auto textsAt = [](const QString& prefix, int hour) {
        QList<MessagePtr> page;
        for (int i = 0; i < 10; ++i)
            page << textMessage(QString("%1%2").arg(prefix).arg(i), prefix, QString("%1:%2").arg(hour, 2, 10, QChar('0')).arg(10 + i));
        return page;
    };
    MsgBubbleTableView* table = chat->messageView();
    postPage(textsAt("new", 11), false);
    postPage(textsAt("new", 11), false);  // the server's copy of page 0
    const double bottom = table->contentSize().height() - table->height();
    ASSERT_GT(bottom, 0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), bottom) << "the chat opens on its newest message";

    const MsgBubbleDataPtr formerOldest = table->firstBubbleData();
    table->TableView::setContentOffset(QPointF(0, -60));
    table->scrollViewDidScroll(table);
    table->scrollViewDidEndDragging(table, false);
    ASSERT_EQ(asked.last(), "page:1:u2:1");
    postPage(textsAt("old", 9), false);  // stored
    testsupport::nextPass();
    const auto keptAt = [&] { return table->rectForRow(*table->indexPathForBubbleData(formerOldest)).y(); };
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), keptAt());
    postPage(textsAt("old", 9), false);  // the server's, after the stored copy ended the pull
    testsupport::nextPass();
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), keptAt()) << "the second copy must not jump to the bottom";
    EXPECT_EQ(chat->messageData().size(), 20u);

    // A server page that brings older bubbles the store did not have keeps the place as well.
    postPage({textMessage("older", "更早", "08:00")}, true);
    testsupport::nextPass();
    EXPECT_EQ(table->firstBubbleData()->nowMessage()->messageId, "older");
    EXPECT_LT(table->contentOffset().y(), table->contentSize().height() - table->height());
}

TEST_F(UserChatTest, TheLinksReturnReloadsTheNewestPageOfTheChatOnTop) {
    ChatHandler::installHooks();
    asked.clear();
    GetDataHooks::current().reloadOpenChat();
    EXPECT_EQ(asked, QStringList({"page:1:u2:0"}));

    nav->pushViewController(new BaseViewController, false);
    ASSERT_NE(nav->topViewController(), chat.data());
    GetDataHooks::current().reloadOpenChat();
    EXPECT_EQ(asked.size(), 1) << "no chat on top: nothing to reload " << asked.join(' ').toStdString();
    GetDataHooks::reset();
    ChatHandlerHooks::reset();
}

TEST_F(UserChatTest, LiveMessagesOfThisChatFollowEverythingShown) {
    postPage({textMessage("a", "一", "10:00"), textMessage("b", "二", "10:05")}, true);
    auto& center = platform::NotificationCenter::defaultCenter();

    MessagePtr late = textMessage("c", "迟到的", "09:00");
    const double posted = late->msgTimestamp;
    center.post("kPostChatMessageForReceived", QVariant::fromValue(late));
    EXPECT_EQ(shownTexts().last(), "迟到的");
    EXPECT_EQ(late->msgTimestamp, posted) << "the message keeps its own time";
    EXPECT_EQ(chat->messageView()->lastBubbleData()->dateMs(),
              QDateTime(QDate(2026, 3, 1), QTime(10, 5)).toMSecsSinceEpoch() + 1);
    EXPECT_TRUE(chat->existChat());

    // Another conversation's message, and an own message from another device to someone else.
    MessagePtr other = textMessage("d", "别处", "10:06");
    other->u_org_qun_Id = "u9";
    MessagePtr ownElsewhere = textMessage("e", "发给别人", "10:07", {.mine = true});
    ownElsewhere->u_org_qun_Id = "u9";
    chat->setExistChat(false);
    center.post("kPostChatMessageForReceived", QVariant::fromValue(other));
    center.post("kPostChatMessageForReceived", QVariant::fromValue(ownElsewhere));
    EXPECT_EQ(shownTexts().size(), 3);
    EXPECT_FALSE(chat->existChat());

    // The same millisecond, another id: both show; the same message twice: once.
    MessagePtr twin = textMessage("f", "同一毫秒", "10:05");
    center.post("kPostChatMessageForReceived", QVariant::fromValue(twin));
    center.post("kPostChatMessageForSended", QVariant::fromValue(twin));
    EXPECT_EQ(shownTexts().size(), 4);
}

// A late notice of a message older than the shown page, while older pages are still to come,
// waits for the pull that brings it in its place instead of sticking at the bottom.
TEST_F(UserChatTest, ALateNoticeOfAnOlderPagesMessageWaitsForThatPage) {
    postPage({textMessage("a", "一", "10:00"), textMessage("b", "二", "10:05")}, false);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post("kPostChatMessageForReceived", QVariant::fromValue(textMessage("o", "更早", "09:00")));
    EXPECT_EQ(shownTexts(), QStringList({"一", "二"}));
    center.post("kPostChatMessageForReceived", QVariant::fromValue(textMessage("c", "其间", "10:03")));
    EXPECT_EQ(shownTexts().last(), "其间") << "a late message within the shown page still follows it";
}

// An own message shows under its local id while it is sent. The answer writes the server's id
// and time on the record, and the refresh that follows makes the bubble answer to that id; a
// page that brings the stored copy, before the refresh or after it, in the newest page or an
// older one, adds no second bubble. Deleted, the message is forgotten: a later page shows it.
TEST_F(UserChatTest, ASentMessageWhoseIdChangesShowsOnceWhenAPageBringsIt) {
    postPage({textMessage("a", "一", "10:00"), textMessage("b", "二", "10:01")}, false);
    auto& center = platform::NotificationCenter::defaultCenter();
    MessagePtr sending = textMessage("local-1", "发出去", "10:05", {.mine = true, .sent = false});
    center.post("kPostChatMessageForNone", QVariant::fromValue(sending));
    ASSERT_EQ(shownTexts(), QStringList({"一", "二", "发出去"}));
    const auto storedCopy = [] { return textMessage("srv-1", "发出去", "10:06", {.mine = true}); };

    sending->msgTimestamp = double(QDateTime(QDate(2026, 3, 1), QTime(10, 6)).toMSecsSinceEpoch());
    sending->isSend = true;
    sending->succeedMessageId = "srv-1";
    postPage({textMessage("b", "二", "10:01"), storedCopy()}, false);
    EXPECT_EQ(shownTexts(), QStringList({"一", "二", "发出去"})) << "the stored copy before the refresh";
    center.post("postMyRefreshMessageToCell", QVariant::fromValue(sending));
    EXPECT_EQ(chat->messageView()->lastBubbleData()->messageId(), "srv-1");

    chat->loadMoreData();
    EXPECT_EQ(pageKeys.last().messageId, "a");
    postPage({storedCopy(), textMessage("z", "更早", "09:00")}, false);
    EXPECT_EQ(shownTexts(), QStringList({"更早", "一", "二", "发出去"})) << "the stored copy in an older page";

    center.post("postDeleteOneMessage", QString("srv-1"));
    EXPECT_EQ(shownTexts(), QStringList({"更早", "一", "二"}));
    postPage({storedCopy()}, false);
    EXPECT_EQ(shownTexts(), QStringList({"更早", "一", "二", "发出去"}));

    // An unsent message that is the oldest shown is where the next page starts, at the time
    // its answer gives it.
    MessagePtr early = textMessage("local-2", "早", "08:00", {.mine = true, .sent = false});
    center.post("kPostChatMessageForNone", QVariant::fromValue(early));
    chat->loadMoreData();
    EXPECT_EQ(pageKeys.last().messageId, "z") << "a late own message waits for its page";
    postPage({early}, false);
    chat->loadMoreData();
    EXPECT_EQ(pageKeys.last().messageId, "local-2");
    early->msgTimestamp = double(QDateTime(QDate(2026, 3, 1), QTime(11, 0)).toMSecsSinceEpoch());
    chat->loadMoreData();
    EXPECT_EQ(pageKeys.last().messageId, "z");
}

TEST_F(UserChatTest, DeletingOneRowUpdatesTheTableAndSendingRefusesEmptyText) {
    postPage({textMessage("a", "一", "10:00"), textMessage("b", "二", "10:01")}, true);
    platform::NotificationCenter::defaultCenter().post("postDeleteOneMessage", QString("b"));
    EXPECT_EQ(shownTexts(), QStringList({"一"}));
    EXPECT_EQ(chat->messageView()->numberOfRows(0), 2);

    asked.clear();
    chat->sendTextWithContent("");
    EXPECT_TRUE(asked.isEmpty());
    chat->messageToolbar()->setText("你好");
    chat->chatToolbarDidClickedType(chat->messageToolbar(), UIChatToolbarButtonSend);
    EXPECT_EQ(asked, QStringList({"send:1:u2:1:你好"}));
    EXPECT_TRUE(chat->messageToolbar()->text().isEmpty());

    // Another conversation's clearing (the same id as a qun, or another partner) keeps the rows.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post("postDeleteAllMessage", QString("u2"), {{"communicateType", 3}, {"u_org_qun_Id", "u2"}});
    center.post("postDeleteAllMessage", QString("u9"), {{"communicateType", 1}, {"u_org_qun_Id", "u9"}});
    EXPECT_EQ(shownTexts(), QStringList({"一"}));
    center.post("postDeleteAllMessage", QString("u2"), {{"communicateType", 1}, {"u_org_qun_Id", "u2"}});
    EXPECT_TRUE(chat->messageData().empty());
    chat->deleteChatRecords();
    auto alerts = AlertView_Manager::shared().alertViews();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(qobject_cast<AlertView_Alert*>(alerts.last())->message(), "当前无聊天记录");
}

// Sending from a bar that grew to several lines: the bar shrinks back as the text leaves it,
// and the sender's own new bubble must still end up fully in view at the bottom.
TEST_F(UserChatTest, AnOwnMessageSentFromAGrownBarIsScrolledFullyIntoView) {
    platform::VirtualClock clock;
    QList<MessagePtr> page;
    for (int i = 0; i < 12; ++i) page << textMessage(QString("p%1").arg(i), QString("早先的消息 %1").arg(i), QString("10:%1").arg(10 + i, 2, 10, QChar('0')));
    postPage(page, true);
    // The server client stores the sent message and tells the open chat at once, as it does.
    ChatScreenServices::shared().sendMessage = [](const QString& id, quint64 content, const QString& text, int) {
        MessagePtr m = textMessage("mine", text, "10:30", {.mine = true});
        m->u_org_qun_Id = id;
        m->contentType = content;
        platform::NotificationCenter::defaultCenter().post("kPostChatMessageForSended", QVariant::fromValue(m));
    };
    UIChatToolbarBase* bar = chat->messageToolbar();
    MsgBubbleTableView* table = chat->messageView();
    const double oneLineBarTop = PNView::topSide(bar);
    bar->setText("第一行\n第二行\n第三行");
    testsupport::nextPass();
    ASSERT_LT(PNView::topSide(bar), oneLineBarTop) << "the bar grows with its lines";
    chat->chatToolbarDidClickedType(bar, UIChatToolbarButtonSend);
    clock.advance(1000);
    testsupport::nextPass();
    EXPECT_DOUBLE_EQ(PNView::topSide(bar), oneLineBarTop);
    EXPECT_DOUBLE_EQ(PNView::topSide(table) + table->height(), oneLineBarTop) << "the table ends where the bar begins";
    ASSERT_EQ(shownTexts().last(), "第一行\n第二行\n第三行");
    const QRectF newest = table->rectForRow(*table->indexPathForBubbleData(table->lastBubbleData()));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->contentSize().height() - table->height()) << "scrolled to the bottom";
    EXPECT_LE(newest.bottom(), table->contentOffset().y() + table->height()) << "the newest bubble is fully visible";
    EXPECT_GE(newest.top(), table->contentOffset().y());
    EXPECT_TRUE(chat->pane().isNewestRowVisible());
}

// Received messages while the newest is in view glide in, each coming into view with the paint
// after it was added, also when they come faster than the glide: the one gliding in before is
// then shown whole at once rather than each new one waiting below the edge for it.
TEST_F(UserChatTest, ReceivedMessagesComeIntoViewAsTheyAreAdded) {
    platform::VirtualClock clock;
    QList<MessagePtr> page;
    for (int i = 0; i < 12; ++i) page << textMessage(QString("p%1").arg(i), QString("早先的消息 %1").arg(i), QString("10:%1").arg(10 + i, 2, 10, QChar('0')));
    postPage(page, true);
    clock.advance(1000);
    testsupport::nextPass();
    MsgBubbleTableView* table = chat->messageView();
    ASSERT_GT(table->contentSize().height(), table->height()) << "the page fills the table";
    ASSERT_TRUE(chat->pane().isNewestRowVisible());
    const auto inView = [table](const MsgBubbleDataPtr& b) {
        const QRectF row = table->rectForRow(*table->indexPathForBubbleData(b));
        const double top = table->contentOffset().y();
        return table->cellForBubbleData(b) && row.top() < top + table->height() && row.bottom() > top;
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post("kPostChatMessageForReceived", QVariant::fromValue(textMessage("r1", "第一条", "10:40")));
    const MsgBubbleDataPtr first = table->lastBubbleData();
    EXPECT_TRUE(inView(first)) << "coming in as it is added";
    clock.advance(40);
    center.post("kPostChatMessageForReceived", QVariant::fromValue(textMessage("r2", "第二条", "10:41")));
    const MsgBubbleDataPtr second = table->lastBubbleData();
    EXPECT_TRUE(inView(second)) << "not waiting for the glide of the one before";
    const QRectF firstRow = table->rectForRow(*table->indexPathForBubbleData(first));
    EXPECT_LE(firstRow.bottom(), table->contentOffset().y() + table->height()) << "the one before shown whole";
    clock.advance(1000);
    testsupport::nextPass();
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->contentSize().height() - table->height()) << "the glide ends at the bottom";
}

// While the user types (the input has the focus; the desktop opens no keyboard over the
// screen), the messages take the wheel and the first tap on a newly arrived bubble.
TEST_F(UserChatTest, WhileTypingTheMessagesTakeTheWheelAndTheFirstTapOfANewBubble) {
    QList<MessagePtr> page;
    for (int i = 0; i < 20; ++i) page << textMessage(QString("p%1").arg(i), QString("早先的消息 %1").arg(i), QString("10:%1").arg(10 + i, 2, 10, QChar('0')));
    postPage(page, true);
    auto* bar = qobject_cast<UIChatToolbar*>(chat->messageToolbar());
    ASSERT_TRUE(bar);
    phone->window().activateWindow();
    bar->becomeFirstResponder();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->keyboardUp(); }));
    MsgBubbleTableView* table = chat->messageView();
    // What the pointer meets at a point of the messages: the widget on top there.
    const auto under = [&](const QPoint& inTable) {
        const QPoint inWindow = table->mapTo(&phone->window(), inTable);
        QWidget* w = phone->window().childAt(inWindow);
        return std::make_pair(w, w ? w->mapFrom(&phone->window(), inWindow) : QPoint());
    };

    const double before = table->contentOffset().y();
    ASSERT_GT(before, 0) << "the chat opens at its newest messages";
    const auto [wheelTarget, wheelAt] = under(QPoint(table->width() / 2, table->height() / 2));
    ASSERT_TRUE(wheelTarget);
    // Delivered as the window system's wheel is: to the widget under the pointer, then up
    // its parents until one takes it.
    for (QWidget* w = wheelTarget; w; w = w->parentWidget()) {
        const QPointF at = QPointF(wheelTarget->mapTo(w, wheelAt));
        QWheelEvent wheel(at, QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w->isWindow()) break;
    }
    EXPECT_LT(table->contentOffset().y(), before) << "the wheel scrolls the messages back";

    // A file arrives; its "点击下载" takes the first tap.
    MessagePtr file = messageOfKind(Message::kCommunicateUser, Message::kContentFile);
    file->messageId = "f1";
    file->textContent = "report.pdf";
    file->file_url = "http://127.0.0.1:1/files/report.pdf";
    file->msgTimestamp = QDateTime(QDate(2026, 3, 1), QTime(10, 40)).toMSecsSinceEpoch();
    platform::NotificationCenter::defaultCenter().post("kPostChatMessageForReceived", QVariant::fromValue(file));
    testsupport::spin(20);
    const auto ip = table->indexPathForBubbleData(table->lastBubbleData());
    ASSERT_TRUE(ip);
    table->scrollToRow(*ip, platform::TableView::ScrollPosition::Bottom, false);
    testsupport::spin(5);
    const QRectF row = table->rectForRow(*ip);
    QWidget* fileView = table->lastBubbleData()->view();
    ASSERT_TRUE(fileView && fileView->isVisible());
    const QPoint onFile = fileView->mapTo(table, fileView->rect().center());
    ASSERT_TRUE(row.translated(0, -table->contentOffset().y()).contains(onFile));
    const auto [tapTarget, tapAt] = under(onFile);
    ASSERT_TRUE(tapTarget);
    QTest::mouseClick(tapTarget, Qt::LeftButton, {}, tapAt);
    testsupport::spin(5);
    EXPECT_EQ(testsupport::shownAlertMessages(), QStringList{"是否下载该文件"});
}

TEST_F(UserChatTest, MenuAndEntryLineFollowTheConversation) {
    // No profile screen installed: the entry that would open it is not offered.
    EXPECT_EQ(chat->menuItems(), QStringList({"会话页面隐藏", "删除当前聊天记录"}));
    const PNAvatarViewEx::Hooks before = PNAvatarViewEx::currentHooks();
    PNAvatarViewEx::Hooks withProfile = before;
    withProfile.openUserDetail = [](const QString&, std::shared_ptr<CD_User_Protocol>, std::shared_ptr<PNEnterInfo>) {};
    PNAvatarViewEx::installHooks(withProfile);
    EXPECT_EQ(chat->menuItems(), QStringList({"查看资料", "会话页面隐藏", "删除当前聊天记录"}));
    PNAvatarViewEx::installHooks(before);
    ShareMethods::saveStateForHideConversation(true, "u2");
    EXPECT_EQ(chat->menuItems()[0], "会话页面显示");
    const struct {
        quint64 type;
        const char* name;
        const char* line;
    } cases[] = {{2, "篮球群", "来自群组: 篮球群"}, {3, "总部", "来自组织: 总部"}, {7, "地图", "来自地图: 地图"},
                 {12, "x", "来自通话记录"},     {0, "x", ""},                {3, "", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(UserChatEx_VC::enterLineFor(c.type, c.name, {}, false), QString::fromUtf8(c.line)) << c.type;
    EXPECT_TRUE(UserChatEx_VC::isZeltaUserFor(12, "u2", "me", false, true));
    EXPECT_FALSE(UserChatEx_VC::isZeltaUserFor(12, "me", "me", false, true));
    EXPECT_FALSE(UserChatEx_VC::isZeltaUserFor(0, "u2", "me", false, true));
    EXPECT_FALSE(UserChatEx_VC::isZeltaUserFor(12, "u2", "me", true, true));
    EXPECT_FALSE(UserChatEx_VC::isZeltaUserFor(12, "u2", "me", false, false));
    EXPECT_EQ(chat->tagsViewHeight(), 0) << "no tags: no tags panel";

    // No call possible (no in-app calls installed, no phone or call-back for this person): no
    // call button; with in-app calls installed, a chat offers it.
    auto* bar = qobject_cast<UIChatToolbar*>(chat->messageToolbar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->showButtonType() & UIChatToolbarButtonCall, 0u);
    EXPECT_TRUE(chat->callOptions().isEmpty());
    ChatScreenServices::shared().callUser = [](const QString&, const QVariantMap&) {};
    auto* other = new UserChatEx_VC;
    other->setUid("u3");
    other->setEnterInfo(std::make_shared<PNEnterInfo>());
    nav->pushViewController(other, false);
    other->view();
    EXPECT_EQ(other->callOptions(), QStringList({"Pellion电话"}));
    EXPECT_NE(qobject_cast<UIChatToolbar*>(other->messageToolbar())->showButtonType() & UIChatToolbarButtonCall, 0u);
}

// Each panel opens as the user left it with this partner; leaving the chat stores both states
// (a panel that never got its arrow counts as collapsed).
TEST_F(UserChatTest, PanelsOpenAsTheUserLastLeftThem) {
    const QString remarkKey = ShareMethods::signedInUserKey(UserChatEx_VC::kRemarkKeyPrefix + "u3");
    const QString tagKey = ShareMethods::signedInUserKey(UserChatEx_VC::kTagKeyPrefix + "u3");
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(false, remarkKey);
    auto open = [this] {
        auto* other = new UserChatEx_VC;
        auto partner = std::make_shared<CD_User>();
        partner->setUid("u3");
        partner->setNickname("小王");
        other->setUid("u3");
        other->setUser(partner);
        auto entry = std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, "o1");
        entry->setEnterName(QString("华东分部第一支队第二小组的全体成员与志愿者们").repeated(3));
        other->setEnterInfo(entry);
        QPointer<UserChatEx_VC> opened(other);
        BaseViewController::pushViewController(other, false);
        testsupport::nextPass();
        return opened;
    };
    // A chat does not open over another of its kind.
    nav->popViewController(false);
    testsupport::nextPass();
    QPointer<UserChatEx_VC> other = open();
    ASSERT_TRUE(other && other->topRemarkBtn());
    ASSERT_GT(other->remarViewHeight(), UserChatEx_VC::kCollapsedHeight) << "a panel that can fold";
    EXPECT_FALSE(other->topRemarkBtn()->isSelected());
    EXPECT_EQ(other->remarkView()->height(), int(UserChatEx_VC::kCollapsedHeight));

    other->topRemarkBtn()->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_TRUE(other->topRemarkBtn()->isSelected());
    EXPECT_EQ(other->remarkView()->height(), int(other->remarViewHeight()));
    other->backAnimated(false);
    EXPECT_TRUE(defaults.boolForKey(remarkKey));
    ASSERT_TRUE(defaults.contains(tagKey));
    EXPECT_FALSE(defaults.boolForKey(tagKey));

    other = open();
    ASSERT_TRUE(other && other->topRemarkBtn());
    EXPECT_TRUE(other->topRemarkBtn()->isSelected());
    EXPECT_EQ(other->remarkView()->height(), int(other->remarViewHeight()));
}

// The call button offers the kinds of call the user may make with this partner: the in-app
// call alone starts at once; otherwise the user chooses, and each choice places its own kind.
TEST_F(UserChatTest, TheCallButtonOffersTheAllowedKindsOfCall) {
    struct Reset {
        ~Reset() {
            GetDataHooks::reset();
            ShareMethodsSeams::reset();
            AlertView_Manager::shared().removeAllAlertViews();
        }
    } reset;
    QStringList placed;
    ChatScreenServices::shared().callUser = [&](const QString& uid, const QVariantMap&) { placed << "app:" + uid; };
    ShareMethodsSeams::update([&](ShareMethodsSeams& s) {
        s.showCallRetConfirm = [&](const QString& uid, const QString&, quint64,
                                   std::function<void(const RecallWallet&)>) { placed << "conference:" + uid; };
    });
    // A qun of the user's with a wallet may pay a call-back conference call.
    bool walletQun = false;
    GetDataHooks::update([&](GetDataHooks& h) {
        h.getQunUsersByUid = [&](const QString& uid) {
            return walletQun ? QVariantList{QVariantMap{{"qid", "q1"}, {"uid", uid}}} : QVariantList{};
        };
        h.getQunByQid = [](const QString& qid) {
            return QVariantMap{{"qid", qid}, {"has_wallet", true}, {"uid", "me"}};
        };
    });
    struct Case {
        bool walletQun;
        QStringList options;
        QString choice;  // "" when nothing is asked
        QString placed;
    };
    const QList<Case> cases{
        {false, {"Pellion电话"}, "", "app:u2"},
        {true, {"会议电话", "Pellion电话"}, "Pellion电话", "app:u2"},
        {true, {"会议电话", "Pellion电话"}, "会议电话", "conference:u2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed.toStdString() + " " + c.choice.toStdString());
        placed.clear();
        walletQun = c.walletQun;
        EXPECT_EQ(chat->callOptions(), c.options);
        AlertView_Manager::shared().removeAllAlertViews();
        chat->sendCallPhone();
        if (!c.choice.isEmpty()) {
            auto* choose = testsupport::lastAlertOf<AlertView_Choose>();
            ASSERT_TRUE(choose);
            EXPECT_TRUE(placed.isEmpty()) << "nothing is placed before the user chooses";
            ASSERT_TRUE(choose->itemButtonWithItem(c.choice));
            choose->itemButtonWithItem(c.choice)->sendActions(platform::ControlEventFlag::TouchUpInside);
        } else {
            EXPECT_TRUE(AlertView_Manager::shared().alertViews().isEmpty());
        }
        EXPECT_EQ(placed, QStringList{c.placed});
    }
}

TEST_F(ChatScreenFixture, EntryPointsOpenNothingOverAMissingRecord) {
    int opened = 0;
    // The qun chat's own opener, as every entry reaches it.
    ChatViewController::installEntryPoints();
    ChatHandlerHooks::update([&](ChatHandlerHooks& h) { h.gotoOrgChatVC = [&](const QString&) { ++opened; }; });
    ChatHandler::gotoQunChatVC("no-such-qun");
    ChatHandler::gotoOrgChatVC("no-such-org");
    ChatHandler::GoUserChatWithUser(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(nav->viewControllers().size(), 1);
    ChatHandlerHooks::reset();
}

struct RecordingHost : QObject, UIChat_ViewDelegate {
    QStringList heard;
    void sendTextWithContent(const QString& text) override { heard << "text:" + text; }
    void loadMoreData() override { heard << "more"; }
};

TEST_F(ChatScreenFixture, EmbeddedViewHandsEverythingToItsHost) {
    UIChatToolbar::installFactory();
    auto* host = new RecordingHost;
    UIChat_View view(QRectF(0, 0, 375, 500), &phone->window());
    view.setDelegate(host);
    ASSERT_TRUE(view.messageBar());
    EXPECT_EQ(view.messageView()->geometry().bottom() + 1, view.messageBar()->geometry().top());
    view.messageBar()->setText("嗨");
    view.messageBar()->delegate()->chatToolbarDidClickedType(view.messageBar(), UIChatToolbarButtonSend);
    view.loadMoreData();
    EXPECT_EQ(host->heard, QStringList({"text:嗨", "more"}));

    view.reloadMessages({textMessage("a", "一"), textMessage("a", "一"), textMessage("b", "二")}, true);
    EXPECT_EQ(view.messageData().size(), 2u);
    view.reloadMessages({}, true);
    EXPECT_EQ(view.messageView()->numberOfSections(), 0);

    delete host;
    view.loadMoreData();  // a host that is gone is not called
    UIChatToolbarBase::setFactory(nullptr);
}

namespace {

// The longest name a user may have (20 characters) stays inside every place it is shown: the
// title between the bar's buttons, the back button of the screen above, and the bubbles' name
// labels, each shortened with "…" where it does not fit.
TEST_F(ChatScreenFixture, TheLongestNameStaysInsideEveryTextsBounds) {
    const QString longest = QStringLiteral("佩利恩总部第一分部办公室主任王建国长名字");
    ASSERT_EQ(longest.size(), 20);
    ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid("me"));
    GetData::data().setMyUid("me");
    UIChatToolbar::installFactory();
    const auto partner = CD_UserManager::saveWithDictionary({{"uid", "u2"}, {"nickname", longest}});
    ASSERT_TRUE(partner);

    // A home-like screen titled with the name, with a button on each side, under the chat.
    auto* home = new BaseViewController;
    home->setTitle(longest);
    nav->pushViewController(home, false);
    home->attachRightMenuButtonWithTarget([] {});
    ASSERT_EQ(nav->topViewController(), home);
    nav->finishTransition();
    testsupport::nextPass();
    EXPECT_EQ(uitest::textsOutsideTheirBounds(&phone->window()), QStringList());
    testsupport::renderToPng(&phone->window(), "longest-name-home");

    auto* chat = new UserChatEx_VC;
    chat->setUser(partner);
    chat->setEnterInfo(std::make_shared<PNEnterInfo>());
    BaseViewController::pushViewController(chat, false);
    nav->finishTransition();
    platform::NotificationCenter::defaultCenter().post(
        "postChatMessagesListToUI",
        QVariantMap{{"1", QVariant::fromValue(QList<MsgBubbleDataPtr>{MsgBubbleData::initWithMessage(textMessage("a", "你好"))})}});
    testsupport::nextPass();
    EXPECT_EQ(chat->title(), longest);
    EXPECT_EQ(uitest::textsOutsideTheirBounds(&phone->window()), QStringList());
    testsupport::renderToPng(&phone->window(), "longest-name-chat");

    UIChatToolbarBase::setFactory(nullptr);
    GetData::data().setMyUid(QString());
    platform::store::ObjectStore::cleanUp();
}

}  // namespace
