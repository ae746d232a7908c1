// The emoticon label: what it shows of a marked-up text, where a tap lands, what it opens.
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include "uikit/PNFrameTransform.h"
#include "InputBarTestSupport.h"
#include "foundation/PNEmotionHelper.h"
#include "uikit/PNEmotionText.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "ui/Button.h"
#include "ui/Images.h"

using namespace inputbartest;

namespace {

// The blue that links are expected to have. It is not passed to the label, unlike the mention
// colour, which the tests set themselves.
const QColor kBlue(0, 122, 255);
const QColor kMention(220, 20, 60);

// The character format the document gives a position of the shown text.
QTextCharFormat formatAt(const PNEmotionView* v, int pos) {
    // QTextCursor takes only a non-const document. The cast is for reading, and nothing is changed
    // through this cursor.
    QTextCursor c(const_cast<QTextDocument*>(v->document()));
    // A cursor's format is that of the character before it, so character pos is read from position
    // pos + 1.
    c.setPosition(pos + 1);
    return c.charFormat();
}

// Counts faces in the laid-out document, paragraph by paragraph. Neighbouring faces with one
// format share a fragment, so its length is added: two equal faces side by side count 2, not 1.
int faceObjects(const PNEmotionView* v) {
    int n = 0;
    for (QTextBlock b = v->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().objectType() == PNEmotionTextAttachment::kFaceObjectType)
                n += int(it.fragment().length());
    return n;
}

}  // namespace

class EmotionViewTest : public InputBarTest {
protected:
    // Makes a label whose links can be tapped, owned by host(). Zero lines means no limit on their
    // number.
    PNEmotionView* linkLabel(const QString& text, double width = 300, int lines = 0) {
        auto* v = PNEmotionView::emotionLinkViewWithText(text, fixedFont(), width, lines, host());
        v->show();
        return v;
    }
};

TEST_F(EmotionViewTest, ShowsFacesLinksAndMentionsAndKeepsTheirStylesThroughColourChanges) {
    auto* v = new PNEmotionView(host());
    // The options are set before the text because they take effect when a text is read.
    v->setMatchLink(true);
    v->setAtTextColor(kMention);
    v->setFont(fixedFont());
    v->setText("hi/恭维 [@Tom@] [#site::http://a.com/x#] www.b.com <b>x</b>");
    // The face word shrinks to one object character, U+FFFC, and the markup of the mention and the
    // link is gone. Ranges in emtlinks() and atTexts() count in this shown text, not in the text
    // that was set.
    EXPECT_EQ(v->shownText(), QString("hi") + QChar(0xFFFC) + " @Tom site www.b.com <b>x</b>");
    EXPECT_EQ(faceObjects(v), 1);
    ASSERT_EQ(v->emtlinks().size(), 2);
    // Both links are listed in the order of the text: the named one first, then the bare address,
    // which isOtherLink marks.
    EXPECT_FALSE(v->emtlinks()[0].isOtherLink);
    EXPECT_TRUE(v->emtlinks()[1].isOtherLink);
    ASSERT_EQ(v->atTexts().size(), 1);
    EXPECT_EQ(v->document()->toPlainText().right(8), "<b>x</b>") << "peer text is never read as markup";

    // Recolouring comes after the text is laid out, so it must leave the link's blue and underline
    // and the mention's red alone, while textColor() still gives the new colour.
    v->setTextColor(Qt::darkGreen);
    const int link = int(v->emtlinks()[0].range.location), at = int(v->atTexts()[0].range.location);
    EXPECT_EQ(formatAt(v, link).foreground().color(), kBlue);
    EXPECT_TRUE(formatAt(v, link).fontUnderline());
    EXPECT_EQ(formatAt(v, at).foreground().color(), kMention);
    EXPECT_EQ(v->textColor(), QColor(Qt::darkGreen));

    // A later text drops the first one's links and mentions.
    v->setText("plain");
    EXPECT_TRUE(v->emtlinks().isEmpty());
    EXPECT_TRUE(v->atTexts().isEmpty());
    v->setText(QString());
    EXPECT_EQ(v->text(), "");
    EXPECT_TRUE(v->emtlinks().isEmpty());
}

// A bubble cell reuses its label text after text: what one text left in the document (formats,
// paragraphs, faces, the link colours, another font) never shows in the next.
TEST_F(EmotionViewTest, AReusedLabelLaysEachTextOutAsAFreshOne) {
    struct Case {
        QString text;
        int pixels;
        QColor color;
    };
    // The order matters: each text follows one that leaves something different behind. A link and
    // a face come before an empty text, three paragraphs before a single character, and large
    // green text before small red text. The long one is 88 characters without a space, so it can
    // only break between characters.
    const QList<Case> cases = {
        {"[#site::http://a.com/x#]/微笑", 16, Qt::black},
        {"", 16, Qt::black},
        {"第一段/大笑\n\n[@张伟@] 第三段 www.b.com/c", 16, Qt::black},
        {"短", 20, Qt::darkGreen},
        {"\n", 20, Qt::darkGreen},
        {QString("很长的一段文字没有空格").repeated(8) + "/偷笑", 14, Qt::red},
        {"[#site::http://a.com/x#]", 14, Qt::red},
    };
    auto* reused = new PNEmotionView(host());
    // Sets the full state on both labels, with the text after the options it depends on. The width
    // goes back to 150 each time because sizeToFit() may have changed it on the reused label.
    const auto setUp = [](PNEmotionView* v, const Case& c) {
        v->setMatchLink(true);
        v->setAtTextColor(kMention);
        v->setCharWrapping(true);
        v->setNumberOfLines(0);
        v->setFont(fixedFont(c.pixels));
        v->setTextColor(c.color);
        PNView::setWidth(v, 150);
        v->setText(c.text);
        v->sizeToFit();
    };
    // Twice through, so that every text follows another one.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            setUp(reused, c);
            // A new label per case gives the expected result, so no sizes or line counts have to
            // be written down.
            PNEmotionView fresh;
            setUp(&fresh, c);
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_EQ(reused->size(), fresh.size());
            EXPECT_EQ(reused->document()->toPlainText(), fresh.document()->toPlainText());
            EXPECT_EQ(reused->document()->blockCount(), fresh.document()->blockCount());
            EXPECT_EQ(faceObjects(reused), faceObjects(&fresh));
            for (QTextBlock a = reused->document()->begin(), b = fresh.document()->begin(); a.isValid() && b.isValid();
                 a = a.next(), b = b.next()) {
                EXPECT_EQ(a.charFormat(), b.charFormat());
                EXPECT_EQ(a.blockFormat(), b.blockFormat());
                EXPECT_EQ(a.layout()->lineCount(), b.layout()->lineCount());
            }
            // Compares the formats character by character, which also finds a colour or underline
            // left over inside a paragraph.
            for (int p = 0; p < fresh.shownText().size(); ++p) EXPECT_EQ(formatAt(reused, p), formatAt(&fresh, p)) << p;
        }
    }
    // Many colours one after another: the document keeps a bounded number of formats.
    for (int k = 0; k < 400; ++k) {
        // The largest value, 399 * 997 = 397803, stays below the alpha byte, so these are 400
        // different opaque colours. Keeping a format for each would pass the bound of 300.
        reused->setTextColor(QColor::fromRgb(QRgb(0xFF000000u | quint32(k * 997))));
        reused->setText("[@张伟@] www.b.com/c /微笑");
    }
    EXPECT_LE(reused->document()->allFormats().size(), 300);
    // Lays out the first case once more, since keeping the formats bounded must not change how a
    // later text looks.
    PNEmotionView fresh;
    setUp(&fresh, cases[0]);
    setUp(reused, cases[0]);
    EXPECT_EQ(reused->size(), fresh.size());
}

TEST_F(EmotionViewTest, OptionsSetAfterTheTextWaitForTheNextText) {
    auto* v = new PNEmotionView(host());
    v->setText("[@Tom@] www.a.com");
    // With no mention colour and no link matching set, neither list is filled.
    EXPECT_TRUE(v->atTexts().isEmpty());
    EXPECT_TRUE(v->emtlinks().isEmpty());
    v->setAtTextColor(kMention);
    v->setMatchLink(true);
    EXPECT_TRUE(v->atTexts().isEmpty());
    // Setting the same text again must read it anew. Skipping an equal text would leave both lists
    // empty.
    v->setText(v->text());
    EXPECT_EQ(v->atTexts().size(), 1);
    EXPECT_EQ(v->emtlinks().size(), 1);
}

TEST_F(EmotionViewTest, PlainFactoryStylesLinksButFindsNoAddressesAndTakesNoTaps) {
    auto* v = PNEmotionView::emotionViewWithText("[#n::http://a.com#] www.b.com", fixedFont(), 300, 0, host());
    ASSERT_EQ(v->emtlinks().size(), 1);
    EXPECT_TRUE(formatAt(v, 0).fontUnderline());
    // With this attribute Qt passes mouse events to whatever lies beneath, so the parent gets the
    // tap.
    EXPECT_TRUE(v->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(EmotionViewTest, OneLineLabelKeepsTheGivenWidthAndManyLinesWrap) {
    // 120 characters, far more than fit in a width of 120. The height bounds allow some spare room
    // but not another line: 1.6 line heights rule out two lines, 2.6 rule out three.
    const QString longText = QString("长文本").repeated(40);
    auto* one = linkLabel(longText, 120, 1);
    EXPECT_EQ(PNView::width(one), 120);
    const double lineH = QFontMetricsF(fixedFont()).height();
    EXPECT_LT(PNView::height(one), lineH * 1.6);
    auto* many = linkLabel(longText, 120, 0);
    EXPECT_LE(PNView::width(many), 120);
    EXPECT_GT(PNView::height(many), lineH * 5);
    auto* two = linkLabel(longText, 120, 2);
    EXPECT_LT(PNView::height(two), lineH * 2.6);
}

TEST_F(EmotionViewTest, HitTestsFindTheLinkUnderItsGlyphsOnly) {
    const QFont f = fixedFont();
    const QFontMetricsF fm(f);
    auto* v = linkLabel("ab [#link::http://a.com#] cd", 300);
    const double y = PNView::height(v) / 2;
    // The shown text is "ab link cd". The point is the width of "ab " plus half the width of
    // "link", the middle of the link's glyphs.
    const double linkX = fm.horizontalAdvance("ab ") + fm.horizontalAdvance("link") / 2;
    ASSERT_TRUE(v->emotionLinkAtPoint(QPointF(linkX, y)));
    EXPECT_EQ(v->emotionLinkAtPoint(QPointF(linkX, y))->linkUrl, "http://a.com");
    EXPECT_FALSE(v->emotionLinkAtPoint(QPointF(fm.horizontalAdvance("a"), y))) << "on plain text";
    EXPECT_FALSE(v->emotionLinkAtPoint(QPointF(fm.horizontalAdvance("ab link cd") + 20, y))) << "beside the line";

    // Centred in a taller frame: the empty band above the text hits nothing, the text still hits.
    PNView::setHeight(v, 200);
    // The text is centred, so its top is half of what the line leaves of 200. The old y now falls
    // in the empty band, and a hit test that forgot this offset would still find the link there.
    const double top = (200 - fm.height()) / 2;
    EXPECT_FALSE(v->emotionLinkAtPoint(QPointF(linkX, y)));
    EXPECT_TRUE(v->emotionLinkAtPoint(QPointF(linkX, top + fm.height() / 2)));
    EXPECT_TRUE(v->boundingRectForCharacterRange(3, 4).contains(QPointF(linkX, top + fm.height() / 2)));
}

TEST_F(EmotionViewTest, ClickBesideTheLastLineAtLinkHeightSelectsNothing) {
    // Two lines: the link ends the first line, the second is short.
    auto* v = linkLabel("[#一二三四五六七八九十::http://a.com#]x", 165);
    const QFontMetricsF fm(fixedFont());
    const double secondLineY = PNView::height(v) - fm.height() / 2;
    // At x 120 the first line has link text above, while the second line holds only the x at its
    // start. The nearest character must not stand in for a hit.
    EXPECT_FALSE(v->emotionLinkAtPoint(QPointF(120, secondLineY)));
    EXPECT_TRUE(v->emotionLinkAtPoint(QPointF(20, fm.height() / 2)));
}

TEST_F(EmotionViewTest, TapsOpenOnlyWebAddressesAndNamedLinksAskFirst) {
    const QFontMetricsF fm(fixedFont());
    auto* v = linkLabel("[#点这里::HTTP://Example.com/a?b=1#]", 300);
    tap(v, QPoint(int(fm.horizontalAdvance("点")), int(PNView::height(v) / 2)));
    EXPECT_TRUE(opened_.isEmpty()) << "a named link asks first";
    ASSERT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    auto* ask = qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews()[0]);
    ASSERT_NE(ask, nullptr);
    // Scheme and host come out in lower case, and the path and query are kept.
    EXPECT_EQ(ask->message(), "http://example.com/a?b=1") << "the confirmation shows the whole address";
    tap(ask->buttonWithTitle("确定"));
    // The alert has to be gone by the time the loop below expects none.
    advance(AlertView_Base::kFadeOutMs + 50);
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QUrl("http://example.com/a?b=1"));

    // A bare address is its own name: it opens at once.
    auto* bare = linkLabel("go www.b.com now", 300);
    tap(bare, QPoint(int(fm.horizontalAdvance("go www")), int(PNView::height(bare) / 2)));
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(opened_[1], QUrl("http://www.b.com"));

    // Anything but http or https stays plain text: not styled, not tappable, nothing asked.
    for (const char* bad : {"[#x::javascript:alert(1)#]", "[#x::file:///x?http:#]", "[#x::ftp://a.com/f#]",
                            "[#x::#]", "[#x::http://#]"}) {
        SCOPED_TRACE(bad);
        auto* b = linkLabel(bad, 300);
        EXPECT_FALSE(formatAt(b, 0).fontUnderline());
        EXPECT_FALSE(b->emotionLinkAtPoint(QPointF(3, PNView::height(b) / 2)));
        tap(b, QPoint(3, int(PNView::height(b) / 2)));
        // The count stays at the two addresses opened above.
        EXPECT_EQ(opened_.size(), 2);
        EXPECT_EQ(AlertView_Manager::shared().alertViews().size(), 0);
    }
}

// No program takes the address (no browser on the desktop): the user is told so, not that the
// link is bad, and can copy the address.
TEST_F(EmotionViewTest, ALinkNoProgramOpensOffersItsAddressToCopy) {
    // The opener reports failure for whatever it is given, which leads the label to its alert
    // instead of a toast.
    platform::Application::shared().setUrlOpener([](const QUrl&) { return false; });
    const QFontMetricsF fm(fixedFont());
    auto* bare = linkLabel("go www.b.com now", 300);
    tap(bare, QPoint(int(fm.horizontalAdvance("go www")), int(PNView::height(bare) / 2)));
    EXPECT_TRUE(toasts_.isEmpty()) << toasts_.join(' ').toStdString();
    ASSERT_EQ(AlertView_Manager::shared().alertViews().size(), 1);
    auto* none = qobject_cast<AlertView_Alert*>(AlertView_Manager::shared().alertViews()[0]);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->title(), "无法打开链接");
    EXPECT_TRUE(none->message().contains("没有可以打开该链接的程序"));
    EXPECT_TRUE(none->message().endsWith("http://www.b.com"));
    // Emptied first, so that the address found later can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    tap(none->buttonWithTitle("复制链接"));
    advance(AlertView_Base::kFadeOutMs + 50);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://www.b.com");
}

TEST_F(EmotionViewTest, RendersMixedMarkupInsideTheLabel) {
    // On a white card, as in a bubble.
    auto* card = new QWidget(host());
    card->setAutoFillBackground(true);
    QPalette pal = card->palette();
    pal.setColor(QPalette::Window, Qt::white);
    card->setPalette(pal);
    auto* v = new PNEmotionView(card);
    v->setMatchLink(true);
    v->setAtTextColor(kMention);
    v->setFont(fixedFont(18));
    v->setNumberOfLines(0);
    // The height of 10 is only a start, and sizeToFit() sets the real one. The position of 10, 10
    // is the margin that px() adds and that makes the card 20 larger than the label each way.
    PNView::setFrame(v, QRectF(10, 10, 300, 10));
    v->setText("你好/恭维/微笑 [@小明@] 看 [#这个链接::http://a.com#] 和 www.b.com/c 好吗/大笑");
    v->sizeToFit();
    card->resize(v->width() + 20, v->height() + 20);
    card->show();
    const QString path = testsupport::renderToPng(card, "inputbar_emotion_label");
    const QImage img(path);
    ASSERT_FALSE(img.isNull());
    const double dpr = double(img.width()) / card->width();
    // Turns a rectangle in the label's coordinates into image pixels: first onto the card, then
    // scaled by dpr.
    auto px = [&](const QRectF& r) {
        const QRectF c = r.translated(10, 10);
        return QRect(int(c.left() * dpr), int(c.top() * dpr), int(c.width() * dpr), int(c.height() * dpr));
    };
    // Faces are drawn where their object characters lie: the face's own fill colour (its most
    // common opaque colour) covers a good part of the character's box.
    const QRectF face = v->boundingRectForCharacterRange(2, 1);
    ASSERT_FALSE(face.isEmpty());
    ASSERT_EQ(formatAt(v, 2).objectType(), PNEmotionTextAttachment::kFaceObjectType);
    const int faceIndex = formatAt(v, 2).intProperty(PNEmotionTextAttachment::kPictureProperty);
    const QImage drawn = platform::Images::named(PNEmotionHelper::imageNameForIndex(faceIndex)).toImage();
    ASSERT_FALSE(drawn.isNull());
    QHash<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) == 255) ++counts[drawn.pixel(x, y)];
    ASSERT_FALSE(counts.isEmpty());
    // Starts from some colour in the table, which the check above has shown not to be empty, and
    // moves on only to a strictly more common one.
    QRgb fill = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > counts.value(fill)) fill = it.key();
    EXPECT_GT(shareNear(img, px(face), QColor(fill)), 0.25);
    // The plain text beside it is no face.
    EXPECT_LT(shareNear(img, px(v->boundingRectForCharacterRange(0, 1)), QColor(fill)), 0.05);
    // The link's name is blue, the mention red, and nothing falls outside the label.
    const PNEmotionLinkPair link = v->emtlinks()[0];
    EXPECT_GT(shareNear(img, px(v->boundingRectForCharacterRange(int(link.range.location), int(link.range.length))), kBlue),
              0.05);
    const PNEmotionAtPair at = v->atTexts()[0];
    EXPECT_GT(shareNear(img, px(v->boundingRectForCharacterRange(int(at.range.location), int(at.range.length))), kMention),
              0.05);
    // The half pixel allows for a label width that is a whole number while the document's is not.
    EXPECT_LE(v->document()->idealWidth(), v->width() + 0.5);
    EXPECT_GE(v->height(), int(v->document()->size().height()));
}

TEST_F(EmotionViewTest, BadTextsLayOutAndDrawWithoutHarm) {
    QString faces;
    while (faces.size() < 5000 * 3) faces += "/恭维";
    QString lone;
    // Low surrogates from DC00 to DC3F, each followed by an a. With no high surrogate in front,
    // none of them forms a whole character.
    for (int i = 0; i < 500; ++i) lone += QChar(char16_t(0xDC00 + i % 64)) + QStringLiteral("a");
    const QString texts[] = {
        QString("字").repeated(100 * 1024),
        faces,
        lone,
        QString::fromUtf8("مرحبا [#رابط::http://a.com#] عالم /恭维"),
        QString("[#a[#b::c#]").repeated(2000),
        QStringLiteral("[#x::javascript:alert(1)#]"),
    };
    for (const QString& t : texts) {
        auto* v = PNEmotionView::emotionLinkViewWithText(t, fixedFont(), 300, 0, host());
        EXPECT_GT(PNView::height(v), 0);
        EXPECT_LE(PNView::width(v), 300);
        QImage img(300, 200, QImage::Format_ARGB32);
        // The picture is not examined: drawing must simply come to an end without a crash. Labels
        // taller than 200 are cut off by the image.
        v->render(&img);
        // Deleted at once, so the host does not collect these large labels until the test ends.
        delete v;
    }
}
