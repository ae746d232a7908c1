// The face keyboard's pages and keys, face and mention pictures in a text view, and the text
// that goes out for them.
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>

#include "uikit/PNFrameTransform.h"
#include "InputBarTestSupport.h"
#include "features/InputBar/FacesView.h"
#include "foundation/PNEmotionHelper.h"
#include "uikit/PNEmotionText.h"
#include "ui/Button.h"
#include "ui/Controls.h"

using namespace inputbartest;

namespace {

// Each test builds a FacesView or a plain QTextEdit on the fixture's window, acts on it and reads
// back geometry, words or pixels. A tapped key reaches the delegate as a button pointer, which
// FacesView::faceWordOfButton turns into its word; this recorder does not own those pointers, so
// they last only as long as the keyboard. The later tests leave the keyboard out: PNChatText puts
// pictures into the document and textForChat turns them back into text.
struct RecordingFaceDelegate : ChooseFaceDelegate {
    QList<platform::Button*> chosen;
    void hadChooseTheFaceButton(platform::Button* b) override { chosen << b; }
};

}  // namespace

class FaceKeyboardTest : public InputBarTest {};

TEST_F(FaceKeyboardTest, SixtyFourWordsMakeFourPagesOfThreeRowsOfSeven) {
    FacesView keyboard(QRectF(0, 0, 320, 140), host());
    ASSERT_EQ(keyboard.faceButtons().size(), 64);
    EXPECT_EQ(keyboard.pageCount(), 4);
    EXPECT_EQ(keyboard.facesPageControl()->numberOfPages(), 4);
    EXPECT_EQ(keyboard.facesScorll()->contentSize(), QSizeF(4 * 320, 120));

    // Seven 30-wide cells leave 110 of the page's 320 for eight equal gaps, so Q is 13.75 and
    // centres lie 43.75 apart. The keys are 35 wide but keep the centres of those cells.
    const double Q = (320 - 210) / 8.0;
    struct Key {
        int i;
        double centreX, top;
    };
    // These are the places where the count wraps: both ends of row one, the start of row two, the
    // last key of page one, the first of page two, and key 63, alone on page four because 3 * 21
    // is 63.
    for (const Key& k : {Key{0, Q + 15, 0}, Key{6, Q + 15 + 6 * (Q + 30), 0}, Key{7, Q + 15, 40},
                         Key{20, Q + 15 + 6 * (Q + 30), 80}, Key{21, Q + 15 + 320, 0}, Key{63, Q + 15 + 3 * 320, 0}}) {
        platform::Button* b = keyboard.faceButtons()[k.i];
        EXPECT_NEAR(PNView::center(b).x(), k.centreX, 0.5) << k.i;
        EXPECT_NEAR(PNView::topSide(b), k.top, 0.5) << k.i;
        EXPECT_EQ(PNView::size(b), QSizeF(35, 30));
        EXPECT_EQ(FacesView::faceWordOfButton(b), PNEmotionHelper::faceWords()[k.i]);
        EXPECT_FALSE(b->currentImage().isNull());
    }
}

TEST_F(FaceKeyboardTest, PageSwitchesWhenHalfTheNextPageShows) {
    FacesView keyboard(QRectF(0, 0, 320, 140), host());
    // The page is offset / 320 rounded to the nearest, halves going up: 159 stays on page 0, 160
    // is already page 1, and 480 (1.5 pages) gives 2.
    for (auto [offset, page] : {std::pair{0.0, 0}, {159.0, 0}, {160.0, 1}, {480.0, 2}, {960.0, 3}}) {
        keyboard.facesScorll()->setContentOffset(QPointF(offset, 0));
        keyboard.scrollViewDidScroll(keyboard.facesScorll());
        EXPECT_EQ(keyboard.facesPageControl()->currentPage(), page) << offset;
    }
}

TEST_F(FaceKeyboardTest, ATappedKeyGoesToTheDelegateWithItsWord) {
    auto* keyboard = new FacesView(QRectF(0, 0, 375, 140), host());
    keyboard->show();
    tap(keyboard->faceButtons()[0]);  // no delegate: nothing happens
    RecordingFaceDelegate d;
    keyboard->setFaceDelegate(&d);
    tap(keyboard->faceButtons()[2]);
    ASSERT_EQ(d.chosen.size(), 1);
    EXPECT_EQ(FacesView::faceWordOfButton(d.chosen[0]), PNEmotionHelper::faceWords()[2]);
    const QString path = testsupport::renderToPng(keyboard, "inputbar_face_keyboard");
    const QImage img(path);
    // The first key's picture is drawn inside its key.
    const double dpr = double(img.width()) / keyboard->width();
    // geometry() is relative to the key's parent, so the 10 is added to reach the keyboard's own
    // coordinates before dpr scales them to image pixels.
    const QRectF k = keyboard->faceButtons()[0]->geometry().translated(0, 10);
    EXPECT_GT(shareNear(img, QRect(int(k.x() * dpr), int(k.y() * dpr), int(k.width() * dpr), int(k.height() * dpr)),
                        QColor(0xFF, 0xD4, 0x3B)),
              0.1);
}

TEST_F(FaceKeyboardTest, TextForChatWritesAttachmentsBackInPlace) {
    QTextEdit view(host());
    view.setFont(fixedFont());
    struct Step {
        char kind;  // t text, f face, m mention
        const char* value;
    };
    struct Case {
        std::vector<Step> steps;
        const char* expected;
    };
    const Case cases[] = {
        {{{'t', "a"}, {'f', "/恭维"}, {'m', "@Tom"}, {'f', "/恭维"}}, "a/恭维[@Tom@]/恭维"},
        {{{'m', "@甲"}, {'m', "@乙"}, {'t', "x"}}, "[@甲@][@乙@]x"},
        {{{'f', "/抱拳"}, {'t', "line\nnext"}, {'f', "/微笑"}}, "/抱拳line\nnext/微笑"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        view.clear();
        for (const Step& s : c.steps) {
            // Inserts happen at the cursor, so it is put at the end before every step; the result
            // then follows the order of the steps wherever the last insert left it.
            QTextCursor cur = view.textCursor();
            cur.movePosition(QTextCursor::End);
            view.setTextCursor(cur);
            if (s.kind == 't') view.insertPlainText(QString::fromUtf8(s.value));
            else if (s.kind == 'f') PNChatText::inputEmotionText(&view, QString::fromUtf8(s.value));
            else PNChatText::inputAtText(&view, QString::fromUtf8(s.value));
        }
        EXPECT_EQ(PNChatText::textForChat(view.document()), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(FaceKeyboardTest, InsertingAPictureRestylesTheTextAndMovesTheSelectionOn) {
    QTextEdit view(host());
    view.setFont(fixedFont(15));
    view.setTextColor(Qt::black);
    view.setHtml("<span style='color:red;font-size:30px'>ab</span><b>cd</b>");
    QTextCursor sel = view.textCursor();
    sel.setPosition(1);
    sel.setPosition(3, QTextCursor::KeepAnchor);
    view.setTextCursor(sel);
    // The face goes in at the start of the selection and does not replace it: "abcd" with "bc"
    // selected (1 to 3) becomes five characters, and 2 to 4 still covers "bc".
    PNChatText::inputEmotionText(&view, "/恭维");
    EXPECT_EQ(view.textCursor().selectionStart(), 2);
    EXPECT_EQ(view.textCursor().selectionEnd(), 4);
    for (int p = 1; p <= 5; ++p) {
        // A cursor's charFormat() describes the character before it, so positions 1 to 5 check all
        // five characters, the face included.
        QTextCursor c(view.document());
        c.setPosition(p);
        EXPECT_EQ(c.charFormat().foreground().color(), view.palette().color(QPalette::Text)) << p;
        EXPECT_EQ(c.charFormat().font().pixelSize(), 15) << p;
    }
    // The face is as high as its line: a square whose side is the font's height.
    PNEmotionTextAttachment handler;
    QTextCursor c(view.document());
    c.setPosition(2);
    const QSizeF size = handler.intrinsicSize(view.document(), 1, c.charFormat());
    EXPECT_EQ(size.width(), size.height());
    EXPECT_NEAR(size.height(), QFontMetricsF(fixedFont(15)).height(), 0.5);
    // An explicit size wins.
    const QTextCharFormat sized = PNEmotionTextAttachment::faceFormat("/恭维", 0, QTextCharFormat(), 20);
    // Position 0 holds plain text here, so the 20 can only come from the format passed in.
    EXPECT_EQ(handler.intrinsicSize(view.document(), 0, sized), QSizeF(20, 20));
}
