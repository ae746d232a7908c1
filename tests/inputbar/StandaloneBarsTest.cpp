// The two self-placing bars and the text-layout emoticon view.
#include <QtCore/QThreadPool>
#include <QtGui/QTextCursor>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "InputBarTestSupport.h"
#include "features/InputBar/CBEmotionView.h"
#include "features/InputBar/MessageColorToolBar.h"
#include "features/InputBar/MessageToolBar.h"
#include "foundation/PNEmotionHelper.h"
#include "ui/Button.h"

using namespace inputbartest;

namespace inputbartest {

// The bar tests tap buttons or call handlers and compare what the bars report, as strings in order
// of arrival, through this one recorder that serves both delegate interfaces. take() hands over
// the calls and empties the list, so a check sees only what came since the last take, and a bare
// take() throws away the noise of the set-up. The CBEmotionView tests use no delegate: the view
// parses its text on a worker thread, so they go through waitPrepared before reading names, ranges
// or pixels.
struct RecordingMessageBar : MessageToolBarDelegate, MessageColorToolBarDelegate {
    QStringList calls;
    void messageToolBarInsertText(MessageToolBar*, const QString& t, PNRange r) override {
        calls << QStringLiteral("insert %1 %2,%3").arg(t).arg(r.location).arg(r.length);
    }
    void messageToolBarForHeight(MessageToolBar*, float h) override { calls << QStringLiteral("height %1").arg(h); }
    void messageToolBarButtonForType(MessageToolBar*, int type, const QString& text) override {
        calls << QStringLiteral("button %1 [%2]").arg(type).arg(text);
    }
    void messageColorToolBarForHeight(MessageColorToolBar*, float v) override { calls << QStringLiteral("height %1").arg(v); }
    void messageColorToolBarDidSendText(MessageColorToolBar*, const QString& t, const QString& c) override {
        // A null and an empty colour both print as [], so the last field tells them apart: "none"
        // means that no colour was passed at all.
        calls << QStringLiteral("send [%1] [%2] %3").arg(t, c).arg(c.isNull() ? "none" : "set");
    }
    QStringList take() { return std::exchange(calls, {}); }
};

// Hands on the result of waitUntil, so callers assert it before they read anything the parse fills
// in.
bool waitPrepared(CBEmotionView* v) {
    return testsupport::waitUntil([v] { return v->isPrepared(); });
}

}  // namespace inputbartest

class StandaloneBarsTest : public InputBarTest {
protected:
    // As a fixture member it outlives the bars made with new on host(): the window deletes those
    // in TearDown, before the members go.
    RecordingMessageBar d;
};

TEST_F(StandaloneBarsTest, MessageBarButtonsRowsAndSmsMode) {
    // The second argument decides on the call button: with 1 it is not made and the next button
    // moves up to the left edge, with 0 it stands first.
    MessageToolBar noCall(QPointF(0, 0), 1, host());
    EXPECT_EQ(noCall.buttonWithTag(MessageToolBar::kCallTag), nullptr);
    EXPECT_EQ(PNView::leftSide(noCall.buttonWithTag(1002)), 0) << "audio starts the row";

    auto* bar = new MessageToolBar(QPointF(0, 0), 0, host());
    bar->setDelegate(&d);
    bar->show();
    EXPECT_EQ(PNView::leftSide(bar->buttonWithTag(MessageToolBar::kCallTag)), 0);
    // Six buttons of 43 come before this one, the call button among them, so it starts at 258.
    EXPECT_EQ(PNView::leftSide(bar->buttonWithTag(1008)), 6 * 43);
    bar->setSmsMode(true);
    EXPECT_EQ(bar->defaultHeight(), 10);
    EXPECT_TRUE(bar->buttonRow()->isHidden());
    bar->setSmsMode(false);
    EXPECT_EQ(bar->defaultHeight(), 90);
    EXPECT_FALSE(bar->buttonRow()->isHidden());
    // Resting: the tool area ends 64 above the screen's bottom.
    EXPECT_EQ(PNView::topSide(bar) + 90, platform::ScreenMetrics::bounds().height() - 64);

    bar->hideFileButton();
    // The tool area carries tag 1008 too, so the lookup has to return the button and the hiding
    // must not reach the area.
    EXPECT_TRUE(bar->buttonWithTag(1008)->isHidden());
    EXPECT_FALSE(bar->toolView()->isHidden()) << "the tool area shares the tag and stays";
    bar->hideCallButton();
    // The row slides left as a whole by one button's width: the first slot leaves the view and the
    // button at 43 comes to the edge.
    EXPECT_EQ(PNView::leftSide(bar->buttonRow()), -43);
}

TEST_F(StandaloneBarsTest, MessageBarSendKeepsTheKeyboardOtherButtonsCloseFirst) {
    auto* bar = new MessageToolBar(QPointF(0, 0), 0, host());
    bar->setDelegate(&d);
    bar->show();
    bar->textView()->becomeFirstResponder();
    d.take();
    tap(bar->buttonWithTag(MessageToolBar::kSendTag));
    EXPECT_EQ(d.take(), QStringList{"button 7 []"}) << "send is not refused for empty text";
    EXPECT_TRUE(bar->textView()->isFirstResponder());
    tap(bar->buttonWithTag(1003));
    // The order is part of the check: the bar reports that its lift is gone before it reports the
    // button, so the delegate has already laid out for a closed keyboard when it handles the
    // press.
    EXPECT_EQ(d.take(), (QStringList{"height 0", "button 3 []"}));
    EXPECT_FALSE(bar->keyboardOrFaceUp());

    tap(bar->buttonWithTag(MessageToolBar::kFaceTag));
    // The face key sends no button call of its own; it only reports the height of the face
    // keyboard, which counts as up just like the system one.
    EXPECT_EQ(d.take(), QStringList{"height 140"});
    EXPECT_TRUE(bar->keyboardOrFaceUp());
    bar->setContent("abcd");
    QTextCursor c = bar->textView()->internalTextView()->textCursor();
    c.setPosition(1);
    bar->textView()->internalTextView()->setTextCursor(c);
    d.take();
    tap(bar->facesKeyboard()->faceButtons()[0]);
    EXPECT_EQ(bar->content(), "abcd" + PNEmotionHelper::faceWords()[0]) << "appended wherever the cursor is";
    // The reported range is where the word lands in content(): location 4, the length of "abcd",
    // although the cursor stood at 1, and as many characters as the word has.
    EXPECT_EQ(d.take(), QStringList{QStringLiteral("insert %1 4,%2").arg(PNEmotionHelper::faceWords()[0]).arg(PNEmotionHelper::faceWords()[0].size())});
}

TEST_F(StandaloneBarsTest, ColourBarReportsPaletteLiftAndSendsWithoutAColour) {
    auto* bar = new MessageColorToolBar(QRectF(0, 400, 375, 155), host());
    bar->setDelegate(&d);
    bar->show();
    bar->handleSend();
    EXPECT_EQ(d.take(), QStringList{"send [] [] none"});
    tap(bar->colorBtn());
    // 77.5 is half of the bar's height of 155. The second tap below reports a negative value, so a
    // receiver cannot take the height to be zero or more.
    EXPECT_EQ(d.take(), QStringList{"height 77.5"});
    // The clock is virtual, so this steps past the end of the move without waiting for it.
    advance(MessageColorToolBar::kMoveMs + 50);
    // The centre lies at 525.5, which puts the bar's lower edge at 603, 64 above the bottom of the
    // 667-high window.
    EXPECT_EQ(PNView::center(bar).y(), 667 - 64 - 77.5);
    tap(bar->colorBtn());
    EXPECT_EQ(d.take(), QStringList{"height -26.5"});
    bar->handlePaletteButton(3);
    bar->contentText()->setText("x");
    bar->handleSend();
    EXPECT_EQ(d.take(), QStringList{"send [x] [ffd900] set"});
    bar->setEnableSend(false);
    bar->handleSend();
    EXPECT_TRUE(d.take().isEmpty());
    // Five 42-wide cells leave 165 of 375 for six gaps of 27.5, so the first centre is at 48.5.
    // The buttons are 47 wide, centred on the narrower cells.
    const double g = (375 - 210) / 6.0;
    const auto buttons = bar->paletteView()->contentView()->findChildren<platform::Button*>();
    ASSERT_EQ(buttons.size(), 10);
    EXPECT_NEAR(PNView::center(buttons[0]).x(), g + 21, 0.01);
    EXPECT_EQ(PNView::size(buttons[0]), QSizeF(47, 41));
}

TEST_F(StandaloneBarsTest, TextLayoutViewSizesFromFacesAndText) {
    const QFont f = fixedFont(14);
    const QString gong = "/恭维";
    auto* empty = new CBEmotionView(QRectF(0, 0, 200, 40), host());
    ASSERT_TRUE(waitPrepared(empty));
    EXPECT_TRUE(empty->emotionNames().isEmpty());
    EXPECT_TRUE(empty->attrEmotionString().isEmpty());

    auto* v = new CBEmotionView(QRectF(0, 0, 200, 100), gong + "hi" + gong, f, Qt::black, host());
    const double w = PNString::widthWithFont("hi", f, 15);
    // The view shrinks from the 200 by 100 it was given to its content: the text, two faces of 18
    // and 2 more. The size is ready as soon as the constructor returns, before the parse has
    // finished.
    EXPECT_NEAR(PNView::width(v), w + 38, 0.5);
    EXPECT_EQ(PNView::height(v), 18);
    ASSERT_TRUE(waitPrepared(v));
    EXPECT_EQ(v->emotionNames(), (QStringList{gong, gong}));
    // Each face takes up one placeholder character in the laid-out string, so "hi" sits at 1 and 2
    // and the second face at 3, whatever the length of the word.
    EXPECT_EQ(v->emotionRanges(), (QList<PNRange>{{0, 1}, {3, 1}}));
    EXPECT_EQ(v->attrEmotionString(), " hi ");

    auto* lines = new CBEmotionView(QRectF(0, 0, 200, 100), "a\nb", f, Qt::black, host());
    EXPECT_EQ(lines->emotionString(), "ab");
    auto* ann = CBEmotionView::forAnnouncement(QRectF(0, 0, 200, 100), "a\nb", f, Qt::black, host());
    EXPECT_EQ(ann->emotionString(), "a\nb") << "an announcement without faces keeps its breaks";
    auto* annFace = CBEmotionView::forAnnouncement(QRectF(0, 0, 200, 100), "a\n" + gong, f, Qt::black, host());
    // Once the text holds a face, an announcement loses its line breaks like any other text.
    EXPECT_EQ(annFace->emotionString(), "a" + gong);

    auto* extra = new CBEmotionView(QRectF(0, 0, 200, 100), "/抱拳", f, Qt::black, host());
    ASSERT_TRUE(waitPrepared(extra));
    EXPECT_TRUE(extra->emotionNames().isEmpty()) << "the extra word is not in the keyboard's list";
}

TEST_F(StandaloneBarsTest, TextLayoutViewDrawsFacesInTheirGapsAndOutlivesNothing) {
    const QString text = "长文本/恭维" + QString("换行测试").repeated(6);
    auto* card = new QWidget(host());
    // The card is painted opaque white so that the shares of face colour and black ink are
    // measured against a known ground.
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, Qt::white);
    card->setPalette(pal);
    card->resize(140, 120);
    auto* v = new CBEmotionView(QRectF(0, 0, 140, 200), text, fixedFont(14), Qt::black, card);
    ASSERT_TRUE(waitPrepared(v));
    card->show();
    const QImage img(testsupport::renderToPng(card, "inputbar_text_layout_view"));
    const double dpr = double(img.width()) / 140;
    // The face follows "长文本" on the first line: its box lies 3 below the 15-point baseline.
    const double faceX = QFontMetricsF(fixedFont(14)).horizontalAdvance("长文本");
    const int gi = PNEmotionHelper::shared().pictureIndexForKey("/恭维");
    // The colour is sampled from the same drawing the word maps to, so the check follows the
    // picture if the face table changes.
    const QColor fill = PNEmotionHelper::drawFace(gi, 60).pixelColor(30, 14);
    EXPECT_GT(shareNear(img, QRect(int(faceX * dpr), 0, int(18 * dpr), int(18 * dpr)), fill, 30), 0.15);
    // Lines break inside words, 17 points apart: ink on the third line.
    EXPECT_GT(shareNear(img, QRect(0, int(34 * dpr), int(140 * dpr), int(17 * dpr)), Qt::black, 200), 0.02);

    // A view gone before its parse ends is left alone.
    auto* gone = new CBEmotionView(QRectF(0, 0, 140, 200), text.repeated(50), fixedFont(14), Qt::black, host());
    // The text is repeated 50 times so that the parse is likely still running when the view goes.
    // Waiting for the pool and then running one pass lets a late result arrive; the test passes if
    // nothing touches the deleted view.
    delete gone;
    QThreadPool::globalInstance()->waitForDone();
    nextPass();
}
