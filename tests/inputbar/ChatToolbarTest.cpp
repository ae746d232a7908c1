// The chat input bar: button masks and packing, send rules, the reports of appended and
// removed text, the face panel, and the order in which a host hears about each.
#include <QtGui/QTextCursor>

#include "uikit/PNFrameTransform.h"
#include "InputBarTestSupport.h"
#include "features/InputBar/InputBarParts.h"
#include "features/InputBar/MessageToolBar.h"
#include "features/InputBar/UIChatToolbar.h"
#include "ui/Button.h"

using namespace inputbartest;

namespace inputbartest {

// Puts four kinds of callback into one list, in the order they arrive, so a test can check what
// came before what. Each entry is a short string: "height 81" for a height, "insert b 1,1" for the
// text b at location 1 with length 1.
struct RecordingToolbarDelegate : UIChatToolbarDelegate {
    QStringList calls;
    void chatToolbarDidClickedType(UIChatToolbarBase*, int type) override { calls << QStringLiteral("click %1").arg(type); }
    void chatToolbarDidHeight(UIChatToolbarBase*, double h) override { calls << QStringLiteral("height %1").arg(h); }
    void chatToolbarInsertText(UIChatToolbarBase*, const QString& t, PNRange r) override {
        calls << QStringLiteral("insert %1 %2,%3").arg(t).arg(r.location).arg(r.length);
    }
    void chatToolbarDeleteText(UIChatToolbarBase*, const QString& t, PNRange r) override {
        calls << QStringLiteral("delete %1 %2,%3").arg(t).arg(r.location).arg(r.length);
    }
    // Hands over the entries and leaves the list empty, so each check sees only what came after
    // the previous take. Tests also call it with the result dropped, to throw away reports caused
    // by their own preparation.
    QStringList take() { return std::exchange(calls, {}); }
};

}  // namespace inputbartest

class ChatToolbarTest : public InputBarTest {
protected:
    // The base set-up runs first because host() comes from it. The bar is shown after setParent,
    // since Qt hides a widget when its parent changes. With the bottom at 667 and a height of 81,
    // the bar starts at 586.
    void SetUp() override {
        InputBarTest::SetUp();
        bar = new UIChatToolbar;
        bar->setParent(host());
        bar->setDelegate(&d);
        bar->setBottomY(667);
        bar->show();
        nextPass();
    }
    // Lists code@left for the buttons not hidden, in the order of bottomBtns(), so one string
    // checks both the choice and the packing. It asks isHidden(), which tells of the button's own
    // hiding and not of whether its parents are on screen.
    QStringList shownCodes() const {
        QStringList out;
        for (platform::Button* b : bar->bottomBtns())
            if (!b->isHidden()) out << QStringLiteral("%1@%2").arg(b->property("pnButtonCode").toInt()).arg(PNView::leftSide(b));
        return out;
    }
    // Takes the focus first, which can itself report a height, then sends the characters one by
    // one to the inner text widget. "ace" is therefore three edits, not one. The cursor stays
    // where it was if the field already had the focus.
    void type(const QString& text) {
        bar->textView()->becomeFirstResponder();
        QTest::keyClicks(bar->textView()->internalTextView(), text);
    }
    void key(Qt::Key k) { QTest::keyClick(bar->textView()->internalTextView(), k); }

    UIChatToolbar* bar = nullptr;
    RecordingToolbarDelegate d;
};

TEST_F(ChatToolbarTest, NewBarHasEightButtonsPackedFromTheFieldsEdge) {
    EXPECT_EQ(PNView::size(bar), QSizeF(375, 81));
    EXPECT_EQ(PNView::bottomSide(bar), 667);
    // Buttons stand 44 apart starting at 5, so the eighth is at 5 + 7 * 44 = 313. The codes are
    // single bits, and 1 and 128 are not among them.
    EXPECT_EQ(shownCodes().join(" "), "2@5 4@49 8@93 16@137 32@181 64@225 256@269 512@313");
    // The send button starts at 322 and is 48 wide, ending at 370, which leaves the same margin of
    // 5 that the field has on the left. The field then ends at 317, 5 before the button.
    EXPECT_EQ(PNView::frame(bar->sendBtn()), QRectF(375 - 53, 8, 48, PNView::height(bar->textView())));
    EXPECT_EQ(PNView::frame(bar->textView()).left(), 5);
    EXPECT_EQ(PNView::rightSide(bar->textView()), PNView::leftSide(bar->sendBtn()) - 5);
    EXPECT_EQ(PNView::topSide(bar->bottomBtns()[0]), PNView::bottomSide(bar->textView()));
    // The last button passes the bar's right edge and is cut off.
    EXPECT_GT(PNView::rightSide(bar->bottomBtns().last()), 313);
}

TEST_F(ChatToolbarTest, MasksHideButtonsByTheirBitsAndPackTheRest) {
    struct Case {
        quint64 mask;
        const char* shown;
        double height;
    };
    // 894 is the sum of the eight codes, 2 + 4 + 8 + 16 + 32 + 64 + 256 + 512, so it hides the
    // whole row and the bar drops from 81 to 48. 514 is 512 + 2, and 802 is 512 + 256 + 32 + 2.
    // Bits that belong to no button, such as 1, 128 or 1024, change nothing.
    const Case cases[] = {
        {894, "", 48},
        {894 | 1 | 128 | 1024, "", 48},
        {514, "4@5 8@49 16@93 32@137 64@181 256@225", 81},
        {802, "4@5 8@49 16@93 64@137", 81},
        {1, "2@5 4@49 8@93 16@137 32@181 64@225 256@269 512@313", 81},
        {128, "2@5 4@49 8@93 16@137 32@181 64@225 256@269 512@313", 81},
        {0, "2@5 4@49 8@93 16@137 32@181 64@225 256@269 512@313", 81},
    };
    // The same bar goes through the masks in turn, so a row also proves that buttons hidden by the
    // row before come back. The final mask, 0, leaves the full row showing for the calls that
    // follow.
    for (const Case& c : cases) {
        bar->setHideButtonType(c.mask);
        EXPECT_EQ(shownCodes().join(" "), QString(c.shown)) << c.mask;
        EXPECT_EQ(PNView::height(bar), c.height) << c.mask;
        EXPECT_EQ(bar->defaultHeight(), c.height) << c.mask;
        EXPECT_EQ(PNView::bottomSide(bar), 667) << "the bottom stays at bottomY";
    }
    bar->setShowButtonType(1);
    EXPECT_TRUE(shownCodes().isEmpty()) << "1 is no button's code";
    // The show mask is kept as its complement within the eight codes: 894 ^ 20 = 874 is what
    // hideButtonType() then returns.
    bar->setShowButtonType(16 | 4);
    EXPECT_EQ(shownCodes().join(" "), "4@5 16@49");
    EXPECT_EQ(bar->hideButtonType(), 894u ^ 20u);
    // The argument is false on purpose: the call alone empties the row that showed 4 and 16 a
    // moment ago.
    bar->setSmsMode(false);
    EXPECT_TRUE(shownCodes().isEmpty()) << "SMS mode hides every button whatever its value";

    EXPECT_EQ(bar->bottomButtonByType(0), bar->bottomBtns()[0]) << "0 gives the call button even hidden";
    // The lookup wants an exact code, not shared bits: 3 overlaps button 2 but finds nothing. 256
    // is at index 6 because 128 is skipped in the row.
    EXPECT_EQ(bar->bottomButtonByType(3), nullptr);
    EXPECT_EQ(bar->bottomButtonByType(256), bar->bottomBtns()[6]);
}

TEST_F(ChatToolbarTest, SendRules) {
    struct Case {
        const char* text;
        bool emptyRule, disabled;
        bool reports;
    };
    // Three blanks count as text, so they are sent even with the empty rule on. An empty text goes
    // out only when that rule is off, and disabled refuses in either case.
    const Case cases[] = {
        {"", true, false, false}, {"", false, false, true},  {"   ", true, false, true},
        {"hi", true, true, false}, {"hi", true, false, true}, {"", false, true, false},
    };
    for (const Case& c : cases) {
        bar->setText(c.text);
        bar->setDisableSendWhenEmptyText(c.emptyRule);
        bar->setDisableSend(c.disabled);
        // Setting the text can report an insertion, which must be gone before the send is judged.
        d.take();
        bar->handleSend();
        EXPECT_EQ(d.take(), c.reports ? QStringList{"click 128"} : QStringList{}) << c.text << c.emptyRule << c.disabled;
        EXPECT_EQ(bar->text(), QString(c.text)) << "sending leaves the text to the host";
    }
    // The send button is grey exactly while a send would be refused.
    const auto theme = PNColor::c();
    bar->setDisableSend(false);
    bar->setDisableSendWhenEmptyText(true);
    bar->setText("");
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), InputBarParts::themeColor(theme->pn_text_gray0()));
    bar->setText("x");
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), InputBarParts::themeColor(theme->pn_chat_bar_send_n()));
}

TEST_F(ChatToolbarTest, ReturnSendsAndNeverBreaksTheLine) {
    type("hi");
    // Drops the reports of typing, so the list below proves that Return gives one send click, code
    // 128, and no insertion of a line break.
    d.take();
    key(Qt::Key_Return);
    EXPECT_EQ(d.take(), QStringList{"click 128"});
    EXPECT_EQ(bar->text(), "hi");
    EXPECT_TRUE(bar->keyboardUp()) << "the keyboard stays open after a send";
}

TEST_F(ChatToolbarTest, OnlyChangesAtTheEndAreReported) {
    type("a");
    // Uses contains because the first typing also brings the focus, which reports a height. From
    // the next key on the field already has the focus, and the lists can be compared whole.
    EXPECT_TRUE(d.take().contains("insert a 0,1"));
    type("b");
    EXPECT_EQ(d.take(), QStringList{"insert b 1,1"});
    key(Qt::Key_Backspace);
    EXPECT_EQ(d.take(), QStringList{"delete b 1,1"});
    key(Qt::Key_Backspace);
    EXPECT_EQ(d.take(), QStringList{}) << "emptying the field reports nothing";
    type("ace");
    d.take();
    // A cursor obtained from the widget is a copy, so moving it does nothing until it is set back.
    // At position 1 the next key lands between a and c.
    QTextCursor c = bar->textView()->internalTextView()->textCursor();
    c.setPosition(1);
    bar->textView()->internalTextView()->setTextCursor(c);
    type("b");
    EXPECT_EQ(bar->text(), "abce");
    EXPECT_EQ(d.take(), QStringList{}) << "a middle edit reports nothing";
    // The old text "abce" is a prefix of the new one, so the report covers only the tail: "fg" at
    // location 4, length 2.
    bar->setText("abcefg");
    EXPECT_EQ(d.take(), QStringList{"insert fg 4,2"}) << "set text runs the same handling";
    bar->setText("");
    EXPECT_EQ(d.take(), QStringList{});
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), InputBarParts::themeColor(PNColor::c()->pn_text_gray0()));
}

TEST_F(ChatToolbarTest, GrowingFieldReportsHeightBeforeTheText) {
    // With the animation off, the final heights can be read right after setText without advancing
    // the time.
    bar->textView()->setAnimateHeightChange(false);
    type("x");
    d.take();
    const double before = PNView::height(bar);
    // From "x" the tail is a break, y, a break and z: four characters from location 1. The height
    // entry must come first, so a host hearing about the text already knows the bar's new size.
    bar->setText("x\ny\nz");
    const QStringList calls = d.take();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith("height ")) << calls.join(",").toStdString();
    EXPECT_EQ(calls[1], "insert \ny\nz 1,4");
    EXPECT_GT(PNView::height(bar), before);
    EXPECT_EQ(PNView::bottomSide(bar), 667) << "the bar grows upwards";
    EXPECT_EQ(PNView::topSide(bar->sendBtn()), 8);
    EXPECT_EQ(PNView::height(bar) - PNView::topSide(bar->bottomBtns()[0]), 38) << "buttons keep to the bottom";
    EXPECT_EQ(calls[0], QStringLiteral("height %1").arg(PNView::height(bar)));
}

TEST_F(ChatToolbarTest, FacePanelLiftsTheBarAndClosesBeforeAButtonIsReported) {
    EXPECT_EQ(bar->facesKeyboard(), nullptr);
    tap(bar->faceBtn());
    ASSERT_NE(bar->facesKeyboard(), nullptr) << "built at once when opened before the delay";
    // 221 is the bar's 81 plus the panel's 140. It is reported as soon as the button is tapped,
    // while the positions are checked only after the move time has passed.
    EXPECT_EQ(d.take(), QStringList{"height 221"});
    EXPECT_TRUE(bar->keyboardUp());
    EXPECT_TRUE(bar->faceBtn()->isSelected());
    EXPECT_TRUE(bar->faceView()->isVisible());
    EXPECT_EQ(bar->actualHeight(), 221);
    advance(UIChatToolbar::kPanelMoveMs + 50);
    EXPECT_EQ(PNView::bottomSide(bar), 667 - 140);
    EXPECT_EQ(PNView::frame(bar->faceView()), QRectF(0, 667 - 140, 375, 140)) << "the panel lies right under the bar";

    // A face goes in at the selection, the cursor after it.
    bar->setText("abcd");
    // The selection covers "bc". The face word of three characters replaces it, so the cursor goes
    // to 1 + 3 = 4 with nothing selected.
    bar->textView()->setSelectedRange(1, 2);
    d.take();
    tap(bar->facesKeyboard()->faceButtons()[30]);
    EXPECT_EQ(bar->text(), "a/恭维d");
    EXPECT_EQ(bar->textView()->selectedRange(), (std::pair<int, int>(4, 0)));
    EXPECT_EQ(d.take(), QStringList{}) << "a middle insertion reports nothing";

    // Closing comes first, so the host hears the height back at 81 before the click and can lay
    // itself out for a closed panel.
    tap(bar->bottomButtonByType(8));
    EXPECT_EQ(d.take(), (QStringList{"height 81", "click 8"}));
    EXPECT_FALSE(bar->keyboardUp());
    advance(UIChatToolbar::kPanelMoveMs + 50);
    EXPECT_EQ(PNView::bottomSide(bar), 667);
    EXPECT_FALSE(bar->faceView()->isVisible()) << "hidden 0.2 s after the face button let go";
}

TEST_F(ChatToolbarTest, KeyboardIsTheFieldsFocus) {
    bar->becomeFirstResponder();
    EXPECT_TRUE(bar->keyboardUp());
    EXPECT_EQ(bar->keyboardHeight(), 0);
    // The keyboard height is 0 here, so taking the focus reports the bar's plain 81. A report
    // means a change of state, not necessarily a different number.
    EXPECT_EQ(d.take(), QStringList{"height 81"});
    // Face panel from the keyboard: the keyboard goes, then the panel lifts the bar.
    tap(bar->faceBtn());
    // Two reports from one tap: 81 as the field loses the focus, then 81 + 140 = 221 as the panel
    // opens. The way back below gives just one.
    EXPECT_EQ(d.take(), (QStringList{"height 81", "height 221"}));
    // Face tap again: back to the keyboard, which lets go of the face button.
    tap(bar->faceBtn());
    EXPECT_EQ(d.take(), QStringList{"height 81"});
    EXPECT_FALSE(bar->faceBtn()->isSelected());
    EXPECT_TRUE(bar->textView()->isFirstResponder());
    bar->close();
    EXPECT_FALSE(bar->keyboardUp());
    EXPECT_FALSE(bar->textView()->isFirstResponder());
    EXPECT_EQ(d.take(), QStringList{"height 81"});
}

TEST_F(ChatToolbarTest, DisablingShowsTheTextAndEnablingClearsIt) {
    type("draft");
    // Enabling clears the field only when the bar was disabled before. Without that condition, a
    // repeated check of rights would wipe a draft.
    bar->setDisabledText("", true);
    EXPECT_EQ(bar->text(), "draft") << "rights judged again on an enabled bar keep what was typed";
    bar->setDisabledText("禁言中", false);
    EXPECT_EQ(bar->text(), "禁言中");
    EXPECT_TRUE(bar->disableSend());
    EXPECT_FALSE(bar->textView()->isEditable());
    d.take();
    // Touches come through the window, as a finger's would.
    platform::Button* image = bar->bottomButtonByType(8);
    // The point is worked out once and used for both clicks, so only the bar's state can make the
    // difference between them.
    const QPoint onImage = image->mapTo(window_.get(), image->rect().center());
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, onImage);
    EXPECT_FALSE(d.take().contains("click 8")) << "a disabled bar takes no touches";
    // On the change back to enabled the given text is not shown: the field is emptied of the
    // notice, and "ignored" appears nowhere.
    bar->setDisabledText("ignored", true);
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->disableSend());
    EXPECT_TRUE(bar->textView()->isEditable());
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, onImage);
    EXPECT_TRUE(d.take().contains("click 8"));

    // The standalone message bar follows the same rule.
    auto* message = new MessageToolBar(QPointF(0, 0), 0, host());
    message->show();
    message->textView()->becomeFirstResponder();
    QTest::keyClicks(message->textView()->internalTextView(), "draft");
    message->setDisabledText("", true);
    EXPECT_EQ(message->textView()->text(), "draft");
    message->setDisabledText("禁言中", false);
    EXPECT_EQ(message->textView()->text(), "禁言中");
    EXPECT_FALSE(message->textView()->isEditable());
    message->setDisabledText("", true);
    EXPECT_EQ(message->textView()->text(), "");
    EXPECT_TRUE(message->textView()->isEditable());
}

TEST_F(ChatToolbarTest, FaceKeyboardIsBuiltAfterTheDelay) {
    // Stops 10 ms short of the delay, then goes 10 ms past it, so both a keyboard built too early
    // and one built too late fail.
    advance(UIChatToolbar::kFaceKeyboardDelayMs - 10);
    EXPECT_EQ(bar->facesKeyboard(), nullptr);
    advance(20);
    ASSERT_NE(bar->facesKeyboard(), nullptr);
    EXPECT_EQ(PNView::size(bar->facesKeyboard()), QSizeF(375, 140));
}

TEST_F(ChatToolbarTest, ToolbarScreensGetThisBarThroughTheFactory) {
    UIChatToolbar::installFactory();
    std::unique_ptr<UIChatToolbarBase> made(UIChatToolbarBase::make());
    EXPECT_NE(dynamic_cast<UIChatToolbar*>(made.get()), nullptr);
    // The factory is shared by the whole process, so it is taken out again for later tests. The
    // check above is an EXPECT, which lets this line run even when it fails.
    UIChatToolbarBase::setFactory(nullptr);
}

TEST_F(ChatToolbarTest, RendersTheBarWithItsPanel) {
    // A text is needed for the picture: an empty field can leave the send button grey, and the
    // colour check below would fail.
    bar->setText("你好/恭维");
    tap(bar->faceBtn());
    advance(UIChatToolbar::kPanelMoveMs + 50);
    const QString path = testsupport::renderToPng(window_.get(), "inputbar_chat_toolbar");
    const QImage img(path);
    const double dpr = double(img.width()) / 375;
    // Send button in its colour at the bar's top right, face keys on the grey panel below.
    const QRectF send = bar->sendBtn()->geometry().translated(bar->pos());
    const QRect sendPx(int(send.x() * dpr), int(send.y() * dpr), int(send.width() * dpr), int(send.height() * dpr));
    EXPECT_GT(shareNear(img, sendPx, InputBarParts::themeColor(PNColor::c()->pn_chat_bar_send_n())), 0.4);
    const QRect panelPx(0, int((667 - 140) * dpr), int(375 * dpr), int(140 * dpr));
    EXPECT_GT(shareNear(img, panelPx, QColor(0xe6, 0xe6, 0xe6), 20), 0.4);
    EXPECT_GT(shareNear(img, panelPx, QColor(0xFF, 0xD4, 0x3B)), 0.02);
}
