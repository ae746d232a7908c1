// The bubble cell: send states, reuse, sender name and time, the long-press menu, deleting and
// resending.
#include "ChatScreenFixture.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>

#include "features/Chat/ChatBubbleImages.h"
#include "features/Chat/ChatBubbleList.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Controls.h"

// Drives a bubble cell inside a live table and checks what it shows and what it asks for. The
// table reads its bubbles from `list`; show() puts one message there, reloads and hands back its
// cell. The tests then post a refresh or press the cell's buttons, look for menus and
// confirmations in the shared alert manager, and read the resulting requests from `asked` and
// `deleteBodies`. The base SetUp has to run first, because the table is made inside the phone's
// window.
struct BubbleCellTest : ChatScreenFixture {
    ChatBubbleList list;
    MsgBubbleTableView* table = nullptr;

    void SetUp() override {
        ChatScreenFixture::SetUp();
        GetData::data().setMyUid("me");
        table = new MsgBubbleTableView(QRectF(0, 0, 375, 600), &phone->window());
        table->setBubbleDataSource(&list);
        table->show();
    }
    void TearDown() override {
        // Deleted while the window it belongs to and the list it reads still exist. A deleted
        // child widget leaves its parent, so the window will not delete it a second time.
        delete table;
        // The uid lives in a shared object and would otherwise carry over into the next test.
        GetData::data().setMyUid(QString());
        ChatScreenFixture::TearDown();
    }
    // Clearing first leaves exactly one bubble and also lets an id be used again: addMessage gives
    // null for a message that the list already shows.
    MsgBubbleTableViewCell* show(const MessagePtr& m) {
        list.clear();
        const MsgBubbleDataPtr b = list.addMessage(m);
        table->reloadData();
        return table->cellForBubbleData(b);
    }
    // Looks at the newest alert alone. The result is null when there is no alert and also when the
    // newest is of another type, so an older alert of type T lying beneath it is not found.
    template <typename T>
    T* lastAlert() const {
        const auto alerts = AlertView_Manager::shared().alertViews();
        return alerts.isEmpty() ? nullptr : qobject_cast<T*>(alerts.last());
    }
    // Asks whether the widget itself is hidden within its parent, whatever the state of the
    // window. Null counts as not shown, so a button that was never made and one that was hidden
    // give the same answer.
    static bool shown(QWidget* w) { return w && w->isVisibleTo(w->parentWidget()); }
};


TEST_F(BubbleCellTest, OwnMessageShowsSpinnerThenNothingOrTheFailedButton) {
    MessagePtr m = textMessage("local-9", "发出去", "10:00", {.mine = true, .sent = false});
    MsgBubbleTableViewCell* cell = show(m);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->sendIndicatorView());
    EXPECT_TRUE(shown(cell->sendIndicatorView()));
    const QRect bubble = cell->bubbleImage()->geometry();
    // The spinner is 22 wide and starts 25 left of the bubble, which leaves a gap of 3: with the
    // bubble at x 200 it covers 175 to 196.
    EXPECT_EQ(cell->sendIndicatorView()->geometry(), QRect(bubble.left() - 25, bubble.top(), 22, 22));
    EXPECT_FALSE(cell->failedButton());
    // The content sits inside the outline, shifted away from the avatar.
    EXPECT_TRUE(bubble.contains(cell->customView()->geometry().translated(bubble.topLeft())));
    EXPECT_LT(bubble.right(), cell->avatarView()->geometry().left());

    // A second record with the same id, since a refresh finds its bubble by id and not by pointer.
    // The checks follow without an event loop pass, so the cell must have changed before post()
    // returns.
    MessagePtr confirmed = textMessage("local-9", "发出去", "10:00", {.mine = true, .sent = true});
    platform::NotificationCenter::defaultCenter().post("postMyRefreshMessageToCell", QVariant::fromValue(confirmed));
    EXPECT_FALSE(shown(cell->sendIndicatorView()));
    EXPECT_FALSE(cell->failedButton());

    MessagePtr failing = textMessage("local-10", "失败", "10:01", {.mine = true, .sent = false});
    cell = show(failing);
    MessagePtr failed = textMessage("local-10", "失败", "10:01", {.mine = true, .sent = false, .failed = true});
    platform::NotificationCenter::defaultCenter().post("postMyRefreshMessageToCell", QVariant::fromValue(failed));
    // The button was null while sending and after the confirmation; it comes into being with the
    // first failure.
    ASSERT_TRUE(cell->failedButton());
    EXPECT_TRUE(shown(cell->failedButton()));
    // Cache keys are equal only for images that share the same pixel data, so this proves which
    // picture is used without comparing pixels.
    EXPECT_EQ(cell->failedButton()->image(platform::ControlStateFlag::Normal).cacheKey(),
              ChatBubbleImages::pixmap("send_failed.png").cacheKey());
    EXPECT_FALSE(shown(cell->sendIndicatorView()));
}

TEST_F(BubbleCellTest, ReusedCellForSomeoneElseShowsNoSendStateAndNamesTheSender) {
    MsgBubbleTableViewCell* cell = show(textMessage("l1", "我的", "10:00", {.mine = true, .sent = false}));
    ASSERT_TRUE(cell && shown(cell->sendIndicatorView()));
    table->setShowUsersName(true);
    MsgBubbleTableViewCell* again = show(textMessage("o1", "别人的", "10:05", {.mine = false, .sent = true}));
    // Without reuse the checks below would prove little, as a fresh cell has no spinner or button
    // to get rid of.
    ASSERT_EQ(again, cell) << "the cell was reused";
    EXPECT_FALSE(shown(cell->sendIndicatorView()));
    EXPECT_FALSE(cell->failedButton());
    EXPECT_TRUE(cell->isElse());
    EXPECT_EQ(cell->avatarView()->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(cell->timeLineLabel()->text(), "10:05");
    // Nobody stored: no name yet; the time starts right of the avatar, 13 points on.
    EXPECT_EQ(cell->nameLabel()->x(), 8 + 38 + 13);
    EXPECT_EQ(cell->timeLineLabel()->x(), cell->nameLabel()->x());
}

TEST_F(BubbleCellTest, MenuOffersWhatTheMessageAllows) {
    using C = MsgBubbleTableViewCell;
    // The order of the items counts too, as string lists compare element by element. An empty list
    // is a proper answer: the last case offers nothing at all.
    const struct {
        int kind;
        quint64 content;
        bool failed;
        QStringList items;
    } cases[] = {
        {Message::kCommunicateUser, 1, false, {C::kDeleteItem, C::kCopyItem, C::kShareItem, C::kForwardItem}},
        {Message::kCommunicateUser, 3, false, {C::kDeleteItem, C::kForwardItem}},
        {Message::kCommunicateDiscussionGroup, 2, false, {C::kShareItem}},
        {Message::kCommunicateAnnouncement, 2, false, {C::kShareItem, C::kForwardItem}},
        {Message::kCommunicateQun, 4, true, {C::kDeleteItem, C::kForwardItem}},
        {Message::kCommunicateDiscussionGroup, 4, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C::menuItemsForMessage(*messageOfKind(c.kind, c.content, c.failed)), c.items)
            << c.kind << "/" << c.content;
    }
    // Kinds 1 and 4 share one category, so the kind cannot be told back from the category.
    const struct {
        int kind;
        const char* category;
    } bodies[] = {{1, "o2o"}, {2, "org"}, {3, "qun"}, {9, "activity"}, {4, "o2o"}};
    for (const auto& b : bodies) {
        const QVariantMap body = C::deleteBodyForMessage(*messageOfKind(b.kind, 1), "me");
        EXPECT_EQ(body.value("catagory").toString(), b.category);
        EXPECT_EQ(body.value("my_uid").toString(), "me");
        EXPECT_EQ(body.value("msg_id").toString(), QString("k%1_1").arg(b.kind));
    }
}

TEST_F(BubbleCellTest, LongPressMenuCopiesDeletesAndForwards) {
    MsgBubbleTableViewCell* cell = show(textMessage("m5", "复制我", "10:00"));
    ASSERT_TRUE(cell);
    cell->_handleLongTouchBubbleImage();
    auto* menu = lastAlert<AlertView_Choose>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "温馨提示") << "sender not stored";
    // The button is pressed by sending its event directly, so the action runs before the next line
    // reads the clipboard.
    menu->itemButtonWithItem("复制")->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "复制我");

    cell->_handleLongTouchBubbleImage();
    lastAlert<AlertView_Choose>()->itemButtonWithItem("转发")->sendActions(platform::ControlEventFlag::TouchUpInside);
    // Comparing the whole list also shows that copying, done before, made no request.
    EXPECT_EQ(asked, QStringList({"relay:m5"}));

    cell->_handleLongTouchBubbleImage();
    lastAlert<AlertView_Choose>()->itemButtonWithItem("删除消息")->sendActions(platform::ControlEventFlag::TouchUpInside);
    // Choosing delete only brings up a confirmation, which is now the newest alert; the request
    // goes out when that is accepted. The relay entry is still in `asked`, hence last() below.
    auto* confirm = lastAlert<AlertView_Alert>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->message(), "您确定删除该信息吗？");
    confirm->buttonWithTitle("确定")->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(asked.last(), "delete:api.msgHandler.delete_normal_msg_one");
    EXPECT_EQ(deleteBodies.last().value("msg_id").toString(), "m5");
}

TEST_F(BubbleCellTest, ResendAsksFirstAndNeverWhileUnreachable) {
    MsgBubbleTableViewCell* cell = show(textMessage("f1", "重发", "10:00", {.mine = true, .sent = false, .failed = true}));
    ASSERT_TRUE(cell && cell->failedButton());
    // Reachability is shared, so the test sets it before each press instead of relying on what it
    // was.
    platform::Reachability::shared().setStatusForTesting(platform::Reachability::NotReachable);
    cell->failedButton()->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_FALSE(lastAlert<AlertView_Alert>());

    platform::Reachability::shared().setStatusForTesting(platform::Reachability::ReachableViaWiFi);
    cell->failedButton()->sendActions(platform::ControlEventFlag::TouchUpInside);
    auto* confirm = lastAlert<AlertView_Alert>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->message(), "确认重发该消息?");
    confirm->buttonWithTitle("确定")->sendActions(platform::ControlEventFlag::TouchUpInside);
    // Exactly one entry: the press while unreachable sent nothing, and neither did opening the
    // confirmation.
    EXPECT_EQ(asked, QStringList({"resend:f1"}));
    EXPECT_TRUE(shown(cell->sendIndicatorView()));
    EXPECT_FALSE(shown(cell->failedButton()));
}
