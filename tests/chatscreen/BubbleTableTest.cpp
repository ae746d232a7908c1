// The bubble table: sorting, time sections, heights, the pull-down header and the kept place.
#include "Widgets/PNFrameTransform.h"
#include "ChatScreenFixture.h"

#include "MainViews/Chat/ChatBubbleList.h"
#include "MainViews/Chat/MsgBubbleTableView.h"
#include "MainViews/Chat/MsgBubbleTableViewCell.h"
#include "Widgets/PullRefreshTableView.h"

struct CountingPager : LoadMoreDelegate {
    int loads = 0;
    void loadMoreData() override { ++loads; }
};

struct BubbleTableTest : ChatScreenFixture {
    ChatBubbleList list;
    CountingPager pager;
    MsgBubbleTableView* table = nullptr;

    void SetUp() override {
        ChatScreenFixture::SetUp();
        table = new MsgBubbleTableView(QRectF(0, 0, 375, 500), &window);
        table->setBubbleDataSource(&list);
        table->setLoadMoreDelegate(&pager);
        table->show();
    }
    void TearDown() override {
        delete table;
        ChatScreenFixture::TearDown();
    }
    QStringList sectionTimes() const {
        QStringList out;
        for (const auto& section : table->bubbleSection()) {
            QStringList times;
            for (const auto& b : section) times << b->date().toLocalTime().toString("HH:mm");
            out << times.join(',');
        }
        return out;
    }
};


TEST_F(BubbleTableTest, BubblesSortOldestFirstIntoHalfHourSectionsFromEachFirstBubble) {
    for (const char* t : {"11:10", "10:20", "10:40", "10:00"}) list.addMessage(textMessage(t, t, t));
    table->reloadData();
    EXPECT_EQ(sectionTimes(), QStringList({"10:00,10:20", "10:40,11:10"}));
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRows(0), 3) << "a time row above the bubbles";
    EXPECT_EQ(table->firstBubbleData()->date().toLocalTime().time(), QTime(10, 0));
    EXPECT_EQ(table->lastBubbleData()->date().toLocalTime().time(), QTime(11, 10));

    const MsgBubbleDataPtr firstOfSecond = table->bubbleSection()[1][0];
    EXPECT_EQ(table->indexPathForBubbleData(firstOfSecond), (platform::IndexPath{1, 1}));
    EXPECT_FALSE(table->indexPathForBubbleData(MsgBubbleData::initWithMessage(textMessage("x", "x"))));

    // The time row shows the section's first date inside its grey box.
    auto* header = qobject_cast<MsgBubbleHeaderTableViewCell*>(table->TableView::cellForRow({1, 0}));
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->timeLbl()->text().endsWith("10:40")) << header->timeLbl()->text().toStdString();
    EXPECT_LE(header->timeLbl()->sizeHint().width(), header->timeView()->width());

    // Equal dates keep the order they were handed in; no data source gives an empty table.
    EXPECT_EQ(MsgBubbleTableView::sectionsForBubbles({}, 1800).size(), 0u);
    table->setBubbleDataSource(nullptr);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_FALSE(table->lastBubbleData());
}

TEST_F(BubbleTableTest, RowHeightsFollowContentInsetsNamesAndTags) {
    MessagePtr shared = textMessage("s", "转发的消息");
    shared->is_share_msg = true;
    shared->from_msg_description = "来自 某组织";
    list.addMessage(textMessage("a", "你好"));
    list.addMessage(shared);
    const double unshownH = table->heightForBubble(*list.messageData()[0]);
    table->reloadData();
    const MsgBubbleData& plain = *list.messageData()[0];
    const MsgBubbleData& tagged = *list.messageData()[1];
    const double plainH = table->heightForBubble(plain);
    EXPECT_DOUBLE_EQ(plainH, 28 + 13 + 8 + PNView::height(plain.view()));
    EXPECT_DOUBLE_EQ(table->heightForBubble(tagged),
                     28 + 13 + 8 + PNView::height(tagged.view()) + PNView::height(tagged.fromView()) + 5);
    // Shown in its cell at half a point, a content view covers one pixel more: the row keeps
    // the height it was measured with, or everything below it would shift on the next reload.
    EXPECT_DOUBLE_EQ(plainH, unshownH);
    table->setShowUsersName(true);
    EXPECT_DOUBLE_EQ(table->heightForBubble(plain), plainH + 20);
    EXPECT_DOUBLE_EQ(table->heightForRow(table, {0, 0}), 28);

    table->setTypingBubble(1);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_DOUBLE_EQ(table->heightForRow(table, {1, 0}), 60);
}

TEST_F(BubbleTableTest, PullingBeyondFiftyPointsLoadsOnceUntilAllIsLoaded) {
    for (int i = 0; i < 3; ++i) list.addMessage(textMessage(QString::number(i), "m", QString("10:0%1").arg(i)));
    table->reloadData(false, false);
    EXPECT_EQ(table->headerViewState(), StateView::kPull);

    const auto pullAndRelease = [&](double y) {
        table->TableView::setContentOffset(QPointF(0, y));
        table->scrollViewDidScroll(table);
        table->scrollViewDidEndDragging(table, false);
    };
    pullAndRelease(-50);
    EXPECT_EQ(pager.loads, 0) << "exactly 50 points only springs back";
    EXPECT_EQ(table->headerViewState(), StateView::kPull);

    table->TableView::setContentOffset(QPointF(0, -51));
    table->scrollViewDidScroll(table);
    EXPECT_EQ(table->headerView()->stateLabel()->text(), "释放加载数据");
    table->scrollViewDidEndDragging(table, false);
    EXPECT_EQ(pager.loads, 1);
    EXPECT_EQ(table->headerView()->stateLabel()->text(), "正在加载...");
    EXPECT_DOUBLE_EQ(table->contentInset().top(), 40);
    pullAndRelease(-80);
    EXPECT_EQ(pager.loads, 1) << "loading: no second request";

    table->reloadData(true, true);
    EXPECT_EQ(table->headerView()->stateLabel()->text(), "已加载全部数据");
    EXPECT_DOUBLE_EQ(table->contentInset().top(), 0);
    pullAndRelease(-80);
    EXPECT_EQ(pager.loads, 1) << "all loaded stays";
    EXPECT_EQ(table->headerViewState(), StateView::kAllLoaded);
}

TEST_F(BubbleTableTest, OlderPageKeepsTheFormerOldestBubbleAtTheTop) {
    for (int i = 0; i < 12; ++i) list.addMessage(textMessage(QString("n%1").arg(i), "新消息", QString("11:%1").arg(10 + i)));
    table->reloadData(false, false);
    const MsgBubbleDataPtr formerOldest = table->firstBubbleData();
    for (int i = 0; i < 12; ++i) list.addMessage(textMessage(QString("o%1").arg(i), "旧消息", QString("09:%1").arg(10 + i)));

    table->reloadData(false, true);
    const auto ip = table->indexPathForBubbleData(formerOldest);
    ASSERT_TRUE(ip);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForRow(*ip).y());
    EXPECT_FALSE(table->validContentOffset());
    // A scroll to the bottom asked in the same turn is ignored; the next turn allows it again.
    table->setContentOffset(QPointF(0, table->contentSize().height() - table->height()));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), table->rectForRow(*ip).y());
    testsupport::nextPass();
    EXPECT_TRUE(table->validContentOffset());
}
