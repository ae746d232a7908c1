// The base chat screen: its parts, messages without doubles, the bar's buttons and the
// keyboard-avoidance offsets.
#include "ChatScreenFixture.h"

#include "features/Chat/BaseChat_ViewController.h"
#include "features/InputBar/UIChatToolbar.h"
#include "uikit/AlertView_Input.h"
#include "ui/Button.h"

// Overrides the two send hooks to note the calls in `sent`, in the order they come, and sends
// nothing. Q_OBJECT in a source file is why the .moc file is included at the end.
class RecordingChat : public BaseChat_ViewController {
    Q_OBJECT
public:
    QStringList sent;
    void sendTextWithContent(const QString& text) override { sent << "text:" + text; }
    void sendCallPhone() override { sent << "call"; }
};

struct BaseChatTest : ChatScreenFixture {
    // A QPointer does not own the screen; it turns null if the screen is deleted elsewhere, so a
    // test never holds a dangling pointer.
    QPointer<RecordingChat> screen;
    void SetUp() override {
        ChatScreenFixture::SetUp();
        // The factory has to be in place before the screen is built and shown, since the screen's
        // bar is expected to be there from the start.
        UIChatToolbar::installFactory();
        screen = new RecordingChat;
        BaseViewController::pushViewController(screen, false);
    }
    void TearDown() override {
        // The factory is static and would otherwise outlive this test and reach the next one.
        UIChatToolbarBase::setFactory(nullptr);
        ChatScreenFixture::TearDown();
    }
};


TEST_F(BaseChatTest, TableEndsWhereTheBarBeginsUnderTheCover) {
    ASSERT_TRUE(screen->messageView() && screen->messageToolbar());
    EXPECT_EQ(screen->messageView()->bubbleDataSource(), &screen->bubbles());
    EXPECT_TRUE(screen->messageView()->showUsersName());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the + 1 for
    // edges that touch.
    EXPECT_EQ(screen->messageView()->geometry().bottom() + 1, screen->messageToolbar()->geometry().top());
    EXPECT_EQ(screen->messageToolbar()->geometry().bottom() + 1, int(screen->viewHeight()));
    EXPECT_FALSE(screen->messageBgBtn()->isVisible());

    // The 300 covers table and bar together, measured up from the bottom of the view. With a bar
    // of 81 the table would get 219.
    screen->modifyMessageViewHeight(300);
    EXPECT_FLOAT_EQ(screen->messageViewFrameY(), float(screen->viewHeight() - 300));
    EXPECT_EQ(screen->messageView()->height(), int(300 - screen->messageToolbar()->defaultHeight()));
}

TEST_F(BaseChatTest, AMessageShowsOnceButTwoOfOneMillisecondBothShow) {
    MessagePtr a = textMessage("id-a", "一", "10:00");
    MessagePtr b = textMessage("id-b", "二", "10:00");  // the same millisecond, another message
    // Four entries give two messages: the second `a` repeats an id and the null is skipped.
    screen->addMessages({a, b, a, nullptr}, false);
    EXPECT_EQ(screen->messageData().size(), 2u);

    // A local copy whose send succeeded answers to the server's id; the server's copy of it
    // arriving from a page is the same message.
    MessagePtr local = textMessage("local-1", "三", "10:01", {.mine = true, .sent = false});
    screen->addMessage(local);
    // Set by hand, as no send runs here: the local copy now answers to the server's id.
    local->succeedMessageId = "srv-1";
    local->messageId = "srv-1";
    MessagePtr serverCopy = textMessage("srv-1", "三", "10:01", {.mine = true, .sent = true});
    screen->addMessage(serverCopy, false);
    EXPECT_EQ(screen->messageData().size(), 3u);
    EXPECT_EQ(screen->messageView()->bubbleSection().size(), 1u);
    // One row more than there are messages: 3 + 1 = 4 in the single section.
    EXPECT_EQ(screen->messageView()->numberOfRows(0), 4);

    // A message of the same time stamp but another id is not a double.
    MessagePtr sameTime = textMessage("id-c", "四", "10:01");
    screen->addMessage(sameTime, false);
    EXPECT_EQ(screen->messageData().size(), 4u);

    EXPECT_TRUE(screen->bubbles().removeMessageById("srv-1"));
    // The second call finds nothing, which also shows that no double was stored under this id.
    EXPECT_FALSE(screen->bubbles().removeMessageById("srv-1"));
    EXPECT_EQ(screen->messageData().size(), 3u);
}

TEST_F(BaseChatTest, BarButtonsReachTheSendHooksAndTheLinkKeepsItsPath) {
    UIChatToolbarBase* bar = screen->messageToolbar();
    bar->setText("你好");
    // The screen's handler is called directly, as the bar would call it; for the send button it
    // passes the bar's text to the hook.
    screen->chatToolbarDidClickedType(bar, UIChatToolbarButtonSend);
    screen->chatToolbarDidClickedType(bar, UIChatToolbarButtonCall);
    EXPECT_EQ(screen->sent, QStringList({"text:你好", "call"}));

    // Text already in the bar must stay, with the link put after it.
    bar->setText("看 ");
    screen->chatToolbarDidClickedType(bar, UIChatToolbarButtonLink);
    auto alerts = AlertView_Manager::shared().alertViews();
    ASSERT_FALSE(alerts.isEmpty());
    auto* link = qobject_cast<AlertView_Link*>(alerts.last());
    ASSERT_TRUE(link);
    link->linkNameField()->setText("Doc");
    // Scheme and host ignore case and come out in lower case. Path and query may depend on case,
    // so they must be kept exactly as typed.
    link->linkAddressField()->setText("HTTP://Files.Example.ORG/Report?ID=Ab12");
    link->buttonWithTitle("确定")->sendActions(platform::ControlEventFlag::TouchUpInside);
    EXPECT_EQ(bar->text(), "看 [#Doc::http://files.example.org/Report?ID=Ab12#]");
}

TEST(KeyboardOffsets, TableMovesOnlyAsFarAsTheBarWouldCover) {
    // A table from y 0 to 500 above an 81-point bar; the keyboard lifts the bar by 216.
    ChatTableBarLayout::Geometry g;
    g.tableTop = 0;
    g.defaultHeight = 81;
    // A bar higher than defaultHeight is how this geometry shows an open keyboard: 297 against 81.
    // The table then ends at 500 - 216 = 284.
    g.barHeight = 81 + 216;
    g.barTop = 500 - 216;
    g.tableHeight = g.barTop;
    const struct {
        const char* what;
        double offsetY, contentHeight, lastRowBottom, initOffset, offset;
        std::optional<double> target;
        // The expected results follow from the table's end at 284. A last row at 200 stays
        // visible, so nothing moves. One at 400 needs 400 - 284 = 116. At 800 the target is 516,
        // which is 216 beyond the starting offset of 300, and that 300 is remembered as newInit.
        double newOffset, newInit;
    } cases[] = {
        {"short content, last row stays visible", 0, 200, 200, 0, 0, std::nullopt, 0, 0},
        {"short content, last row would be covered", 0, 400, 400, 0, 0, 116, 116, 0},
        {"long content scrolled to its end", 300, 800, 800, 0, 0, 516, 216, 300},
    };
    for (const auto& c : cases) {
        ChatTableBarLayout layout;
        layout.messageViewInitOffset = c.initOffset;
        layout.messageViewOffset = c.offset;
        g.offsetY = c.offsetY;
        g.contentHeight = c.contentHeight;
        g.lastRowBottom = c.lastRowBottom;
        const ChatTableBarLayout::Move m = layout.moveFor(g);
        EXPECT_EQ(m.offsetY.has_value(), c.target.has_value()) << c.what;
        // Both are tested so that a mismatch is reported by the check above and an empty optional
        // is not read.
        if (m.offsetY && c.target) {
            EXPECT_NEAR(*m.offsetY, *c.target, 1e-9) << c.what;
        }
        EXPECT_NEAR(m.messageViewOffset, c.newOffset, 1e-9) << c.what;
        EXPECT_NEAR(m.messageViewInitOffset, c.newInit, 1e-9) << c.what;
    }

    // Closing: back by the offset applied, never below 0 nor past the content's end.
    ChatTableBarLayout layout;
    // The bar is back at its default height, which makes moveFor take the closing path.
    g.barHeight = 81;
    g.barTop = 500 - 81;
    g.tableHeight = 419;
    // The content's end is contentHeight - 419. Row by row: 516 - 216 = 300; 116 - 116 = 0; 50 -
    // 216 is negative and becomes 0; 600 - 10 = 590 is cut to 700 - 419 = 281.
    const struct {
        double offsetY, contentHeight, applied, target;
    } closing[] = {{516, 800, 216, 300}, {116, 400, 116, 0}, {50, 300, 216, 0}, {600, 700, 10, 281}};
    for (const auto& c : closing) {
        layout.messageViewOffset = c.applied;
        // Any value but 0 would do: it makes the check for 0 below prove a real reset.
        layout.messageViewInitOffset = 5;
        g.offsetY = c.offsetY;
        g.contentHeight = c.contentHeight;
        const ChatTableBarLayout::Move m = layout.moveFor(g);
        ASSERT_TRUE(m.offsetY);
        EXPECT_NEAR(*m.offsetY, c.target, 1e-9) << c.offsetY;
        EXPECT_EQ(m.messageViewOffset, 0);
        EXPECT_EQ(m.messageViewInitOffset, 0);
    }
}

#include "BaseChatTest.moc"
