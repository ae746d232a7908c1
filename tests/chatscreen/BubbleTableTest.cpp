// The bubble table: sorting, time sections, heights, the pull-down header and the kept place.
#include "uikit/PNFrameTransform.h"
#include "ChatScreenFixture.h"

#include "features/Chat/ChatBubbleList.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "features/Chat/MsgBubbleTableViewCell.h"
#include "uikit/PullRefreshTableView.h"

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
        table = new MsgBubbleTableView(QRectF(0, 0, 375, 500), &phone->window());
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

namespace {

// A row's height as the table must give it, measured afresh from the bubble's views.
double freshRowHeight(const MsgBubbleTableView& table, const MsgBubbleData& b) {
    double h = (table.showUsersName() ? 48 : 28) + b.insets().top() + b.insets().bottom();
    if (b.view()) h += PNView::height(b.view());
    if (b.fromView()) h += PNView::height(b.fromView()) + 5;
    return h;
}

// The sections as the ids of their messages, one section a line.
QStringList bubbleTableSectionIds(const MsgBubbleTableView::Sections& sections) {
    QStringList out;
    for (const auto& section : sections) {
        QStringList ids;
        for (const auto& b : section) ids << b->messageId();
        out << ids.join(',');
    }
    return out;
}

QString bubbleTableMinute(int minute) {
    return QString("%1:%2").arg(8 + minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0'));
}

}  // namespace

// After each change the table shows what a table that sorted every bubble at once shows, in
// the same sections, with every row as high as its content is now: pulled pages read only
// the bubbles they add and merge them into the order kept; a moved date, a bubble gone or a
// content view that changed size after it was measured are seen too.
TEST_F(BubbleTableTest, EveryReloadShowsTheBubblesAsAFullSortAndFreshMeasureWould) {
    const auto add = [&](const QString& id, int minute) {
        list.addMessage(textMessage(id, "消息 " + id, bubbleTableMinute(minute)));
    };
    const auto expectAsFull = [&](const char* step) {
        SCOPED_TRACE(step);
        table->reloadData(false, true);
        ASSERT_EQ(bubbleTableSectionIds(table->bubbleSection()),
                  bubbleTableSectionIds(MsgBubbleTableView::sectionsForBubbles(list.messageData(), table->snapInterval())));
        for (int s = 0; s < int(table->bubbleSection().size()); ++s) {
            const auto& section = table->bubbleSection()[size_t(s)];
            for (int r = 0; r < int(section.size()); ++r) {
                EXPECT_DOUBLE_EQ(table->rectForRow({s, r + 1}).height(), freshRowHeight(*table, *section[size_t(r)]))
                    << "row " << r + 1 << " of section " << s;
                EXPECT_EQ(table->indexPathForBubbleData(section[size_t(r)]), (platform::IndexPath{s, r + 1}));
            }
        }
    };
    for (int i = 0; i < 12; ++i) add(QString("n%1").arg(i), 300 + i);
    expectAsFull("the first page");
    for (int i = 0; i < 10; ++i) add(QString("o%1").arg(i), 200 + 3 * i);
    expectAsFull("an older page before all");
    for (int i = 0; i < 10; ++i) add(QString("p%1").arg(i), 150 + 2 * i);
    expectAsFull("another older page, cutting the sections anew");
    add("late", 400);
    expectAsFull("a newer message after all");
    add("twin", 203);  // the date of o1: the bubble shown before stays first
    add("between", 250);
    expectAsFull("messages among the shown ones");
    const MsgBubbleDataPtr twin = list.bubbleForMessageId("twin");
    ASSERT_TRUE(twin);
    EXPECT_EQ(table->indexPathForBubbleData(twin)->row, table->indexPathForBubbleData(list.bubbleForMessageId("o1"))->row + 1);

    table->reloadData(false, false);
    list.bubbleForMessageId("o3")->setDateMs(list.bubbleForMessageId("late")->dateMs() + 60000);
    expectAsFull("a shown bubble moved to another date");
    EXPECT_EQ(table->lastBubbleData(), list.bubbleForMessageId("o3"));
    ASSERT_TRUE(list.removeMessageById("n5"));
    expectAsFull("a bubble gone");

    // The content of a row that is not on screen changes size, as a file's card does when its
    // download ends out of view: no event reaches it while it is hidden.
    const MsgBubbleDataPtr changed = list.bubbleForMessageId("p2");
    ASSERT_FALSE(table->cellForBubbleData(changed)) << "a row out of view";
    ASSERT_FALSE(changed->view()->isVisible());
    changed->view()->resize(changed->view()->width(), changed->view()->height() + 17);
    expectAsFull("a content view grown while hidden");
    PNView::setFrame(changed->view(), QRectF(0, 0, 120.5, 60.25));
    expectAsFull("a content view given an exact frame");
    table->setShowUsersName(true);
    expectAsFull("names shown");
    table->resize(300, 400);
    changed->view()->resize(90, 140);
    expectAsFull("a narrower table and a content view laid out again");
}

// A picture's bubble gets a new content view when the picture arrives; its row, on screen or
// not, takes the new height at once or at the next reload.
TEST_F(BubbleTableTest, APictureArrivingAfterTheRowWasMeasuredResizesTheRow) {
    MessagePtr pic = textMessage("pic", "", "10:00");
    pic->contentType = Message::kContentPicture;
    list.addMessage(pic);
    list.addMessage(textMessage("t", "文字", "10:01"));
    table->reloadData(false, false);
    const MsgBubbleDataPtr bubble = list.bubbleForMessageId("pic");
    const auto ip = table->indexPathForBubbleData(bubble);
    ASSERT_TRUE(ip && table->cellForBubbleData(bubble));
    const double before = table->rectForRow(*ip).height();

    QImage tall(60, 150, QImage::Format_RGB32);
    tall.fill(Qt::red);
    bubble->picView()->setAvatarImage(tall);
    bubble->picView()->avatarPathLoaded()(bubble->picView());
    EXPECT_EQ(bubble->view()->size(), QSize(60, 150));
    EXPECT_DOUBLE_EQ(table->rectForRow(*ip).height(), freshRowHeight(*table, *bubble)) << "the shown row, at once";
    EXPECT_DOUBLE_EQ(table->rectForRow(*ip).height(), before + 50);
    EXPECT_DOUBLE_EQ(table->rectForRow({0, 2}).y(), table->rectForRow(*ip).bottom()) << "the rows below move down";
}
