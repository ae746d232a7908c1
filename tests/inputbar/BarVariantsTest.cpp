// The colour, face-only and review bars, the colour palette and the message colour table.
#include "uikit/PNFrameTransform.h"
#include "basescreens/ShareMethods.h"
#include "InputBarTestSupport.h"
#include "features/InputBar/InputBarParts.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "foundation/PNIconCodes.h"
#include "ui/Button.h"

#include <QtGui/QTextCursor>

using namespace inputbartest;

namespace inputbartest {

// Writes the bar's callbacks down as text in the order they arrive, so a test can compare both
// kinds in one list.
struct RecordingBarDelegate : UIChatToolbarDelegate {
    QStringList calls;
    void chatToolbarDidClickedType(UIChatToolbarBase*, int type) override { calls << QStringLiteral("click %1").arg(type); }
    void chatToolbarDidHeight(UIChatToolbarBase*, double h) override { calls << QStringLiteral("height %1").arg(h); }
    // Hands over the calls and empties the list, so the next check sees just what happened since
    // this one.
    QStringList take() { return std::exchange(calls, {}); }
};

// Lists the buttons that are not hidden as code@left edge: 16@5 is the button with code 16
// starting at x 5. One string thus checks selection, order and position.
QStringList visibleCodes(const UIChatToolbar* bar) {
    QStringList out;
    for (platform::Button* b : bar->bottomBtns())
        if (!b->isHidden()) out << QStringLiteral("%1@%2").arg(b->property("pnButtonCode").toInt()).arg(PNView::leftSide(b));
    return out;
}

}  // namespace inputbartest

class BarVariantsTest : public InputBarTest {
protected:
    // The bar is placed under the host and told its bottom edge, 667, the height of the window.
    // The pass of the event loop lets pending layout finish before a test measures. Callbacks made
    // during this set-up are recorded too.
    template <typename T>
    T* make() {
        auto* bar = new T;
        bar->setParent(host());
        bar->setDelegate(&d);
        bar->setBottomY(667);
        bar->show();
        nextPass();
        return bar;
    }
    RecordingBarDelegate d;
};

TEST(MessageColours, TableCodesAndColours) {
    struct Case {
        const char* code;
        const char* hex;  // "" for the theme's text colour
    };
    // A stored colour may be a negative number or a six-digit hex code, and both forms lead to the
    // same colour. An empty or unknown code such as -123 falls back to the theme's text colour.
    const Case cases[] = {{"", ""}, {"-7274493", "e60012"}, {"-15856114", "111111"}, {"-123", ""},
                          {"007cbc", "007cbc"}, {"e60012", "e60012"}};
    // Reloaded before the expected colour is read, so that both sides of the comparison use the
    // same theme.
    PNColor::reloadShared();
    const QColor text = InputBarParts::themeColor(PNColor::c()->pn_text_black());
    for (const Case& c : cases) {
        const QColor expected = QString(c.hex).isEmpty() ? text : QColor("#" + QString(c.hex));
        EXPECT_EQ(ShareMethods::descriptionColorByColorString(c.code), expected) << c.code;
    }
    EXPECT_EQ(ShareMethods::descriptionColorStringByIndex(1), "e60012");
    EXPECT_EQ(ShareMethods::descriptionColorStringByIndex(10), "111111");
    // The indexes with a colour of their own end at 10, so 11 gives the theme's text colour code.
    // In the other direction the numeric form is found at 10, while the hex form gives 0.
    EXPECT_EQ(ShareMethods::descriptionColorStringByIndex(11), PNColor::c()->pn_text_black());
    EXPECT_EQ(ShareMethods::getColorTypeByBinaryString("-15856114"), 10);
    EXPECT_EQ(ShareMethods::getColorTypeByBinaryString("e60012"), 0);
}

TEST_F(BarVariantsTest, PaletteSpacesTenColoursEvenly) {
    UIColorKeyboardView palette(host());
    EXPECT_EQ(PNView::size(&palette), QSizeF(375, 95));
    // Five columns of 42 take 210 of the 375, and the remaining 165 is split into six gaps of
    // 27.5. The first centre is at 27.5 + 21 = 48.5 and the next one 69.5 further on.
    const double g = (375 - 210) / 6.0;
    for (int tag = 1; tag <= 10; ++tag) {
        platform::Button* b = palette.buttonWithTag(tag);
        // Tags count from 1 along the rows: tag 7 gives row 1 and column 1, so its top is at 5 +
        // 45 = 50 and its centre at 118.
        const int r = (tag - 1) / 5, c = (tag - 1) % 5;
        EXPECT_NEAR(PNView::center(b).x(), g + 21 + (g + 42) * c, 0.01) << tag;
        EXPECT_EQ(PNView::topSide(b), 5 + 45 * r);
        EXPECT_EQ(PNView::size(b), QSizeF(47, 40));
        EXPECT_EQ(b->backgroundColor(), ShareMethods::descriptionColorByColorString(ShareMethods::descriptionColorStringByIndex(tag)));
    }
    struct Chosen : UIColorKeyboardViewDelegate {
        QString code;
        void colorKeyboardViewDidSelectedColor(UIColorKeyboardView*, const QString& c) override { code = c; }
    } chosen;
    palette.setDelegate(&chosen);
    tap(palette.buttonWithTag(7));
    EXPECT_EQ(chosen.code, "007cbc");
    EXPECT_EQ(palette.color(), QColor("#007cbc"));
}

TEST_F(BarVariantsTest, ColourBarSendsEmptyCaptionsAndColoursTheText) {
    auto* bar = make<UIColorChatToolBar>();
    EXPECT_EQ(PNView::height(bar), 48);
    EXPECT_TRUE(visibleCodes(bar).isEmpty());
    EXPECT_EQ(PNView::leftSide(bar->ttBtn()), 5);
    EXPECT_EQ(PNView::rightSide(bar->ttBtn()), 49);
    EXPECT_EQ(PNView::leftSide(bar->textView()), 54);
    EXPECT_EQ(PNView::bottomSide(bar), 667);
    bar->handleSend();
    EXPECT_EQ(d.take(), QStringList{"click 128"}) << "an empty caption can be sent";

    // The palette opens under the bar in place of the keyboard and lifts the bar by its height.
    tap(bar->ttBtn());
    ASSERT_NE(bar->colorView(), nullptr);
    EXPECT_TRUE(bar->colorView()->isVisible());
    // The reported height includes the palette, 48 + 95 = 143, while the bar's own bottom moves up
    // by 95 to 572.
    EXPECT_EQ(d.take().last(), "height 143");
    EXPECT_EQ(PNView::bottomSide(bar), 667 - 95);
    // The cover lies exactly over the text view, so a tap meant for the text reaches the cover
    // first and can close the palette.
    EXPECT_TRUE(bar->textCoverView()->isVisible());
    EXPECT_EQ(PNView::frame(bar->textCoverView()), PNView::frame(bar->textView()));
    // No colour yet: the glyph is drawn in the theme's text colour.
    EXPECT_EQ(bar->ttBtn()->image(platform::ControlStateFlag::Normal).toImage(),
              InputBarParts::glyph(PNIconCodes::E809, InputBarParts::themeColor(PNColor::c()->pn_text_black())).toImage());

    bar->setText("红字");
    tap(bar->colorView()->buttonWithTag(1));
    EXPECT_EQ(bar->textColor(), "e60012");
    QTextCursor c(bar->textView()->internalTextView()->document());
    // A cursor's character format is that of the character before it, so position 1 reads the
    // first character, which was typed before the colour was chosen.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor("#e60012")) << "the whole text takes the colour";
    EXPECT_EQ(bar->ttBtn()->image(platform::ControlStateFlag::Normal).toImage(),
              InputBarParts::glyph(PNIconCodes::E809, QColor("#e60012")).toImage());

    // The cover brings the keyboard back, the colour stays.
    tap(bar->textCoverView());
    EXPECT_FALSE(bar->colorView()->isVisible());
    EXPECT_FALSE(bar->ttBtn()->isSelected());
    EXPECT_EQ(bar->textColor(), "e60012");
    EXPECT_EQ(PNView::bottomSide(bar), 667);
    // The palette is opened again first, so that close has something to undo. Taking the focus
    // afterwards must not bring it back, and the chosen colour outlives both steps.
    tap(bar->ttBtn());
    bar->close();
    EXPECT_FALSE(bar->paletteShown());
    bar->becomeFirstResponder();
    EXPECT_FALSE(bar->colorView()->isVisible()) << "after close the plain keyboard comes back";
    EXPECT_EQ(bar->textColor(), "e60012");

    tap(bar->ttBtn());
    const QString path = testsupport::renderToPng(window_.get(), "inputbar_colour_bar");
    const QImage img(path);
    // The picture may have more pixels than the 375 logical units, so the swatch is scaled before
    // its pixels are read. Its geometry is relative to the palette, hence the added palette
    // position.
    const double dpr = double(img.width()) / 375;
    const QRectF swatch = bar->colorView()->buttonWithTag(4)->geometry().translated(bar->colorView()->pos());
    EXPECT_GT(shareNear(img, QRect(int(swatch.x() * dpr), int(swatch.y() * dpr), int(swatch.width() * dpr),
                                   int(swatch.height() * dpr)),
                        QColor("#0a9400"), 30),
              0.8);
}

TEST_F(BarVariantsTest, FaceOnlyBarAndReviewBar) {
    auto* text = make<UITextChatToolBar>();
    EXPECT_EQ(PNView::height(text), 48);
    EXPECT_EQ(visibleCodes(text).join(" "), "16@5");
    EXPECT_EQ(PNView::center(text->faceBtn()).y(), 24);
    EXPECT_EQ(PNView::leftSide(text->textView()), 54);
    tap(text->faceBtn());
    // The face panel adds 140 to the bar's 48.
    EXPECT_EQ(d.take().last(), "height 188");

    auto* review = make<UIReviewToolbar>();
    EXPECT_EQ(PNView::height(review), 81);
    // Four buttons stand 44 apart from x 5, and the anonymity button keeps the same margin of 5 at
    // the right, 375 - 5 = 370.
    EXPECT_EQ(visibleCodes(review).join(" "), "4@5 8@49 16@93 64@137");
    EXPECT_FALSE(review->anonymity());
    EXPECT_EQ(PNView::rightSide(review->anonymityBtn()), 370);
    tap(review->anonymityBtn());
    EXPECT_TRUE(review->anonymity());
    const QImage shot(testsupport::renderToPng(review, "inputbar_review_bar"));
    const QRect toggle = review->anonymityBtn()->geometry();
    // The threshold is low because the coloured box fills just a small part of the button's area.
    EXPECT_GT(shareNear(shot, toggle, InputBarParts::themeColor(PNColor::c()->pn_common()), 40), 0.01)
        << "the chosen box shows in the accent colour";
    // Hiding the button changes its visibility alone, so a caller that must not send anonymously
    // cannot rely on hiding it.
    review->setHiddenAnonymity(true);
    EXPECT_TRUE(review->anonymityBtn()->isHidden());
    EXPECT_TRUE(review->anonymity()) << "hidden, it still reads its state";
}
