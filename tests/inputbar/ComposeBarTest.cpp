// The announcement compose bar: which field the buttons act on, colours per field, faces at the
// end and links at the cursor, the height rule against the keyboard, and the input limits.
#include <QtGui/QTextCursor>

#include "uikit/PNFrameTransform.h"
#include "InputBarTestSupport.h"
#include "foundation/PNEmotionHelper.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AlertView_Input.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

using namespace inputbartest;

// Gives each test a compose bar made with an empty rectangle, its bottom set at 667. The tests
// read the fields, panels and keyboard height straight from the bar, with no delegate in between.
class ComposeBarTest : public InputBarTest {
protected:
    void SetUp() override {
        InputBarTest::SetUp();
        bar = new UIAnnChatToolBar(QRectF(), host());
        bar->setBottomY(667);
        bar->show();
        nextPass();
    }
    UIAnnChatToolBar* bar = nullptr;
};

TEST_F(ComposeBarTest, LaysOutTwoFieldsAboveThreeEvenButtons) {
    // The height adds up from the parts below: title 4 to 38, content 42 to 116, button row 116 to
    // 160.
    EXPECT_EQ(PNView::frame(bar), QRectF(0, 667 - 160, 375, 160));
    EXPECT_EQ(PNView::frame(bar->titleView()), QRectF(5, 4, 365, 34));
    EXPECT_EQ(PNView::frame(bar->textView()), QRectF(5, 42, 365, 74));
    EXPECT_EQ(PNView::frame(bar->bottonView()), QRectF(0, 116, 375, 44));
    // Three buttons of 44 leave 243, shared by four equal gaps of 60.75. The centres are then
    // 82.75, 187.5 and 292.25, and the tolerance of 0.5 allows for positions on whole pixels.
    const double g = (375 - 3 * 44) / 4.0;
    EXPECT_NEAR(PNView::center(bar->ttBtn()).x(), g + 22, 0.5);
    EXPECT_NEAR(PNView::center(bar->faceBtn()).x(), 2 * g + 66, 0.5);
    EXPECT_NEAR(PNView::center(bar->linkBtn()).x(), 3 * g + 110, 0.5);
    EXPECT_EQ(bar->titleView()->placeholder(), "请输入公告标题（必填）");
    const QString path = testsupport::renderToPng(bar, "inputbar_compose_bar");
    EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(ComposeBarTest, ActiveFieldFollowsHeightsAndEditing) {
    // With both fields open and neither being edited, the title is the active one. Focus decides
    // first, and a field of height 0 counts as absent, which leaves the other one.
    EXPECT_EQ(bar->activeTextView(), bar->titleView());
    bar->textView()->becomeFirstResponder();
    EXPECT_EQ(bar->activeTextView(), bar->textView());
    bar->textView()->resignFirstResponder();
    PNView::setHeight(bar->titleView(), 0);
    EXPECT_EQ(bar->activeTextView(), bar->textView());
    PNView::setHeight(bar->titleView(), 34);
    PNView::setHeight(bar->textView(), 0);
    EXPECT_EQ(bar->activeTextView(), bar->titleView());
}

TEST_F(ComposeBarTest, ColourGoesToTheEditedFieldOnly) {
    bar->titleView()->setText("标题");
    bar->textView()->setText("内容");
    bar->titleView()->becomeFirstResponder();
    tap(bar->ttBtn());
    ASSERT_NE(bar->colorView(), nullptr);
    EXPECT_TRUE(bar->colorView()->isVisible());
    // The colour panel counts as a keyboard of height 95, just as the face panel counts as one of
    // 140.
    EXPECT_EQ(bar->keyboardHeight(), 95);
    tap(bar->colorView()->buttonWithTag(2));
    // The colour is kept as hex digits without the #, and the content's colour stays empty because
    // it was not the field being edited.
    EXPECT_EQ(bar->titleColor(), "f08300");
    EXPECT_TRUE(bar->textColor().isEmpty());
    QTextCursor t(bar->titleView()->internalTextView()->document()), c(bar->textView()->internalTextView()->document());
    // charFormat() describes the character before the cursor, so position 1 reads the first
    // character of each field.
    t.setPosition(1);
    c.setPosition(1);
    EXPECT_EQ(t.charFormat().foreground().color(), QColor("#f08300"));
    EXPECT_NE(c.charFormat().foreground().color(), QColor("#f08300"));
}

TEST_F(ComposeBarTest, FacesGoToTheEndAndLinksToTheCursor) {
    bar->textView()->becomeFirstResponder();
    bar->textView()->setText("abcd");
    // The cursor is put in the middle on purpose: the face must still land after "abcd".
    bar->textView()->setSelectedRange(2, 0);
    tap(bar->faceBtn());
    ASSERT_NE(bar->facesKeyboard(), nullptr);
    EXPECT_TRUE(bar->faceView()->isVisible());
    EXPECT_EQ(bar->keyboardHeight(), 140);
    tap(bar->facesKeyboard()->faceButtons()[0]);
    EXPECT_EQ(bar->textView()->text(), "abcd" + PNEmotionHelper::faceWords()[0]);

    bar->textView()->setSelectedRange(1, 1);
    tap(bar->linkBtn());
    ASSERT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    auto* link = qobject_cast<AlertView_Link*>(AlertView_Manager::shared().alertViews()[0]);
    ASSERT_NE(link, nullptr);
    link->linkNameField()->setText("Site");
    link->linkAddressField()->setText("WWW.A.COM");
    tap(link->buttonWithTitle("确定"));
    EXPECT_EQ(bar->textView()->text(), "a[#site::www.a.com#]cd" + PNEmotionHelper::faceWords()[0]);
    // Waits until the first alert has faded out, so that the last alert in the list is the new
    // one.
    advance(AlertView_Base::kFadeOutMs + 50);

    tap(bar->linkBtn());
    auto* empty = qobject_cast<AlertView_Link*>(AlertView_Manager::shared().alertViews().last());
    ASSERT_NE(empty, nullptr);
    // Confirming with nothing entered brings the toast about a valid address.
    tap(empty->buttonWithTitle("确定"));
    EXPECT_EQ(toasts_, QStringList{"请输入有效URL地址."});
}

TEST_F(ComposeBarTest, HeightRuleKeepsBarAndKeyboardWithinTheMaximum) {
    // With a limit of 250 and a panel of 140, 110 is left for the bar. Taking off the row of 44
    // and the 42 down to the content's top leaves that field 24 high instead of 74.
    bar->setMaxTotalHeight(250);
    bar->textView()->becomeFirstResponder();
    tap(bar->faceBtn());
    EXPECT_EQ(bar->keyboardHeight(), 140);
    EXPECT_EQ(PNView::height(bar), 110) << "bar takes what the panel leaves";
    EXPECT_EQ(PNView::bottomSide(bar), 667 - 140);
    EXPECT_EQ(PNView::height(bar->textView()), 110 - 44 - 42) << "the content field shrinks to fit";
    EXPECT_EQ(PNView::bottomSide(bar->bottonView()), 110);

    bar->setMaxTotalHeight(667);
    // Giving up the focus closes the face panel too, so nothing is taken from the limit any more
    // and the bar returns to 160.
    bar->textView()->resignFirstResponder();
    EXPECT_EQ(bar->keyboardHeight(), 0);
    EXPECT_EQ(PNView::height(bar), 160) << "back to the default height";
    bar->setHiddenBottomButton(true);
    // Hiding the buttons leaves a strip of 5 rather than 0. Showing them again must also move the
    // row back to the bar's lower edge.
    EXPECT_EQ(PNView::height(bar->bottonView()), 5);
    bar->setHiddenBottomButton(false);
    EXPECT_EQ(PNView::height(bar->bottonView()), 44);
    EXPECT_EQ(PNView::bottomSide(bar->bottonView()), PNView::height(bar)) << "the row ends the bar";
}

TEST_F(ComposeBarTest, LimitsCutLongInputOnWholeCharacters) {
    bar->titleView()->becomeFirstResponder();
    // The character travels as the event's text, and Key_A is only its carrier. 45 events against
    // a limit of 40 make the last five fall away.
    for (int i = 0; i < 45; ++i)
        QTest::sendKeyEvent(QTest::Click, bar->titleView()->internalTextView(), Qt::Key_A, QStringLiteral("字"),
                            Qt::NoModifier);
    EXPECT_EQ(bar->titleView()->text().size(), 40);
    // The second argument is the length already used and the third is the limit, so 3 units are
    // left. The emoji takes two, and cutting after three would split it, so the cut falls back to
    // "ab". With 45 used the room is negative and the result is empty.
    EXPECT_EQ(UIAnnChatToolBar::cutToFit("ab😀c", 37, 40), "ab") << "no half of a surrogate pair";
    EXPECT_EQ(UIAnnChatToolBar::cutToFit("abc", 37, 40), "abc");
    EXPECT_EQ(UIAnnChatToolBar::cutToFit("abc", 45, 40), "");
    // A face appended to a full field adds nothing.
    tap(bar->faceBtn());
    tap(bar->facesKeyboard()->faceButtons()[0]);
    EXPECT_EQ(bar->titleView()->text().size(), 40);
}

// The face and colour panels live in the host's view; when the host goes first and its panels
// happen to be deleted before the bar, the bar must not delete them a second time.
TEST_F(ComposeBarTest, HostDeletingItsPanelsBeforeTheBarIsSafe) {
    // A separate host, so it can be deleted inside the test while the fixture's own host and bar
    // stay.
    QWidget* host = new QWidget;
    auto* owned = new UIAnnChatToolBar(QRectF(), host);
    tap(owned->ttBtn());  // makes the colour panel
    ASSERT_NE(owned->colorView(), nullptr);
    // These two checks are the condition of the test: only panels that are the host's own children
    // are deleted by it, ahead of the bar.
    ASSERT_EQ(owned->faceView()->parentWidget(), host);
    ASSERT_EQ(owned->colorView()->parentWidget(), host);
    // Raising the bar puts it after its panels in the host's children: they are deleted first.
    owned->raise();
    // Nothing is checked after this: the test passes when the deletion goes through without a
    // crash.
    delete host;
}
