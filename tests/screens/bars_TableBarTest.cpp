// The table screen with the chat bar: the table ends at the bar and follows its height, the
// content scrolls up for an open keyboard or face panel and back when it closes, and the bar's
// buttons reach the send hooks.
#include "ScreenFixture.h"

#include "basescreens/BaseStaticTable_VC.h"
#include "basescreens/BaseTableBar_ViewController.h"
#include "uikit/PNFrameTransform.h"
#include "bars_Fakes.h"
#include "ui/Button.h"

namespace {

// The using-declarations make base members callable from the tests. The rows are plain numbers,
// since only how many there are affects the layout.
class TableBarScreen : public RecordingHooks<BaseTableBar_ViewController> {
public:
    explicit TableBarScreen(int rows) {
        for (int i = 0; i < rows; ++i) tableItems() << i;
    }
    using BaseTableBar_ViewController::messageBgBtn;
    using BaseTableBar_ViewController::messageViewFrameY;
};

struct TableBarTest : ScreenFixture {
    FakeToolbarKit kit;
    TableBarScreen* screen = nullptr;
    FakeChatToolbar* bar = nullptr;
    UITableViewEx* table = nullptr;

    void SetUp() override {
        ScreenFixture::SetUp();
        // Only the kit is set up here. Each test chooses its own row count through open(), and the
        // static table test pushes a different screen altogether.
        kit.install();
    }
    void TearDown() override {
        FakeToolbarKit::uninstall();
        ScreenFixture::TearDown();
    }
    void open(int rows) {
        screen = new TableBarScreen(rows);
        BaseViewController::pushViewController(screen, false);
        // The rows were added in the constructor, and the reload makes the table take them up
        // before a test measures anything.
        screen->reloadData();
        bar = qobject_cast<FakeChatToolbar*>(screen->messageToolbar());
        table = screen->tableView();
        ASSERT_TRUE(bar);
    }
    // T() and B() are the top edges of the table and the bar. With the content at offset o, a row
    // at content height y appears at T() + y - o, and the bar covers it from B() on.
    double T() const { return PNView::topSide(table); }
    double B() const { return PNView::topSide(bar); }
    double offsetY() const { return table->contentOffset().y(); }
    // Waits for the 0.3 s scroll to land on y.
    bool settlesAt(double y) const {
        // Polls because the scroll is animated, and allows 0.01 because offsets are doubles. The
        // tolerance is also small enough to tell 0 from a marker of 0.1.
        return testsupport::waitUntil([&] { return qAbs(offsetY() - y) < 0.01; }, 3000);
    }
};

}  // namespace

TEST_F(TableBarTest, TableEndsAtTheBarAndFollowsItsOwnHeight) {
    open(5);
    EXPECT_TRUE(bar->delegate());
    EXPECT_TRUE(screen->animatedForSendViewBack());
    EXPECT_TRUE(screen->navigationItem()->leftItem());
    EXPECT_DOUBLE_EQ(T() + PNView::height(table), B());
    EXPECT_DOUBLE_EQ(B() + 81, screen->viewHeight());
    EXPECT_FALSE(screen->messageBgBtn()->isVisible());
    EXPECT_EQ(screen->messageBgBtn()->geometry(), screen->viewFrame().toRect());

    // Hiding the bar's bottom buttons: 81 -> 48 makes the table 33 points taller at once.
    const double before = PNView::height(table);
    // The fake moves itself on the height signal, and the screen has to resize the table in the
    // same call. The next line compares without any wait: 81 - 48 = 33.
    bar->setDefaultHeight(48);
    EXPECT_DOUBLE_EQ(PNView::height(table), before + 33);
    EXPECT_DOUBLE_EQ(T() + PNView::height(table), B());

    // The 300 covers table and bar together, measured from the bottom of the view. The bar keeps
    // its 48, which leaves 300 - 48 = 252 for the table.
    screen->modifyTableViewHeight(300);
    EXPECT_FLOAT_EQ(screen->messageViewFrameY(), float(screen->viewHeight() - 300));
    EXPECT_DOUBLE_EQ(T(), std::round(screen->viewHeight() - 300));
    EXPECT_DOUBLE_EQ(PNView::height(table), 300 - 48);
}

TEST_F(TableBarTest, FewRowsOnlyShrinkTheTable) {
    open(3);
    bar->openBy(216);
    EXPECT_TRUE(screen->messageBgBtn()->isVisible());
    EXPECT_DOUBLE_EQ(T() + PNView::height(table), B());
    // Spins longer than the 0.3 s scroll, so a scroll started by mistake would have moved the
    // offset by now. Three rows of 44 end at 132, above the raised bar, so nothing needs to move.
    testsupport::spin(400);
    EXPECT_DOUBLE_EQ(offsetY(), 0);
    EXPECT_DOUBLE_EQ(screen->messageViewOffset(), 0);

    // A tap beside the bar closes it through the background button.
    uitest::Pointer(&window()).click(screen->messageBgBtn()->mapTo(&window(), QPoint(100, 50)));
    EXPECT_EQ(bar->closeCalls, 1);
    EXPECT_FALSE(screen->messageBgBtn()->isVisible());
    EXPECT_DOUBLE_EQ(B() + 81, screen->viewHeight());
    EXPECT_DOUBLE_EQ(T() + PNView::height(table), B());
}

TEST_F(TableBarTest, ScrolledTableMovesUpByTheKeyboardAndBack) {
    open(40);
    table->setContentOffset(QPointF(0, 400));
    bar->openBy(216);
    // Pins down the case under test: the start offset plus the table's top lies beyond the raised
    // bar's top. The content then moves by the full keyboard height, 400 + 216 = 616.
    ASSERT_GT(400 + T(), B());
    EXPECT_DOUBLE_EQ(screen->messageViewInitOffset(), 400);
    EXPECT_DOUBLE_EQ(screen->messageViewOffset(), 216);
    ASSERT_TRUE(settlesAt(616));

    // Keyboard to face panel: the same rule with the new height, from the remembered start.
    bar->openBy(250);
    EXPECT_DOUBLE_EQ(screen->messageViewInitOffset(), 400);
    EXPECT_DOUBLE_EQ(screen->messageViewOffset(), 250);
    ASSERT_TRUE(settlesAt(650));

    bar->close();
    ASSERT_TRUE(settlesAt(400));
    EXPECT_DOUBLE_EQ(screen->messageViewOffset(), 0);
    // Closing clears both remembered values, so the next opening starts from wherever the table
    // then stands.
    EXPECT_DOUBLE_EQ(screen->messageViewInitOffset(), 0);
}

TEST_F(TableBarTest, ClosingAfterTheContentShrankStopsAtTheLastPossibleOffset) {
    open(40);
    // The 40 rows are 1760 high, and opening moves the offset to 1000 + 216 = 1216. Closing would
    // normally return to 1000, which the shortened content can no longer reach.
    table->setContentOffset(QPointF(0, 1000));
    bar->openBy(216);
    ASSERT_TRUE(settlesAt(1216));
    screen->tableItems() = QVariantList(25, 0);  // 25 rows of 44: 1100 high
    screen->reloadData();
    testsupport::spin(50);
    bar->close();
    // Taken after close(), when the table has its full height again. For a table 500 high the last
    // offset is 1100 - 500 = 600, and the assertion below makes sure that this really is short of
    // 1000.
    const double last = table->contentSize().height() - PNView::height(table);
    ASSERT_LT(last, 1000);
    EXPECT_TRUE(settlesAt(last));
}

TEST_F(TableBarTest, PartlyCoveredLastRowScrollsByTheCoveredPartOnly) {
    // Rows down to just below where the open bar's top will be.
    open(0);
    const double barTopWhenOpen = screen->viewHeight() - 81 - 216;
    // Gives the first row count that reaches past the raised bar. For a view 603 high the bar's
    // top is at 603 - 297 = 306, and int(306 / 44) + 1 = 7 rows end at 308, so with the table at
    // the top 2 points are covered.
    const int rows = int(barTopWhenOpen / 44) + 1;
    screen->tableItems() = QVariantList(rows, 0);
    screen->reloadData();
    ASSERT_LT(table->contentSize().height(), PNView::height(table)) << "content shorter than the table";

    bar->openBy(216);
    const double covered = rows * 44 + T() - B();
    ASSERT_GT(covered, 0);
    ASSERT_LT(covered, 216);
    EXPECT_DOUBLE_EQ(screen->messageViewOffset(), covered);
    EXPECT_DOUBLE_EQ(screen->messageViewInitOffset(), 0) << "started at y = 0 with the row past the table";
    ASSERT_TRUE(settlesAt(covered));

    // Opened again while the start is remembered: the 0.1 marker, and at most h - defaultHeight.
    screen->setMessageViewInitOffset(5);
    bar->openBy(216);
    EXPECT_DOUBLE_EQ(screen->messageViewInitOffset(), ChatTableBarLayout::kFromTop);

    bar->close();
    // The marker stands for a start at the very top, so the table has to land on 0. Stopping at
    // 0.1 would miss the 0.01 tolerance.
    EXPECT_TRUE(settlesAt(0));
}

TEST_F(TableBarTest, ButtonsReachTheSendHooks) {
    open(2);
    bar->setText("评论");
    bar->tap(UIChatToolbarButtonSend);
    bar->tap(UIChatToolbarButtonVote);
    // Send left the text in the bar, so the voice composer still starts with it and only then is
    // the bar emptied. The vote tap in between leaves no entry in `sent`.
    bar->tap(UIChatToolbarButtonVoice);
    ASSERT_TRUE(kit.last);
    EXPECT_EQ(kit.last->startText, "评论");
    EXPECT_EQ(bar->text(), "");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
    kit.last->send("v.amr", "说");
    EXPECT_EQ(screen->sent, QStringList({"text:评论", "audio:v.amr|说"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->topViewController() == screen; }, 3000));
}

namespace {

class StaticBarScreen : public RecordingHooks<BaseStaticTable_VC> {
public:
    // Keeps the toolbar handed to each vote call, so the test can tell both that the hook ran once
    // and that it got this screen's own bar.
    QList<UIChatToolbarBase*> votes;
    void sendVoteWithToolbar(UIChatToolbarBase* bar) override { votes << bar; }
};

}  // namespace

TEST_F(TableBarTest, StaticTableScreenGetsTheBarOnRequestWithVoteAndFlaggedPicturePop) {
    auto* s = new StaticBarScreen;
    BaseViewController::pushViewController(s, false);
    EXPECT_FALSE(s->messageToolbar()) << "no bar until asked";
    s->attachMessageToolbar();
    auto* b = qobject_cast<FakeChatToolbar*>(s->messageToolbar());
    ASSERT_TRUE(b);
    // Attaching the bar later must also shorten the table, which until then had no bar to end at.
    EXPECT_DOUBLE_EQ(PNView::topSide(s->tableView()) + PNView::height(s->tableView()), PNView::topSide(b));
    b->setDefaultHeight(48);
    EXPECT_DOUBLE_EQ(PNView::topSide(s->tableView()) + PNView::height(s->tableView()), PNView::topSide(b));

    b->tap(UIChatToolbarButtonVote);
    EXPECT_EQ(s->votes, QList<UIChatToolbarBase*>({b}));

    // Here the picture composer leaves without animation when the flag is off.
    s->setAnimatedForSendViewBack(false);
    b->setText("图");
    b->tap(UIChatToolbarButtonPicture);
    kit.pendingPicture(QImage(2, 2, QImage::Format_RGB32));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !nav->isTransitioning(); }, 3000));
    kit.last->send("p.jpg", "图");
    // This differs from the plain bar screen, where the picture composer slides away even with the
    // flag off.
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->topViewController(), s);
    EXPECT_EQ(s->sent, QStringList({"image:p.jpg|图"}));
}
