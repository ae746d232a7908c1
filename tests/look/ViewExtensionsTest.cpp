/*
 * Exercises the helpers for labels, images, buttons, web addresses and tables by measuring the
 * widgets they build and sampling single pixels. Widgets come back without a parent, so each test
 * owns them through a unique_ptr. The tests can run in any order, but two touch shared state: the
 * address test installs a URL opener and clears it again, and the table test reloads the shared
 * theme first.
 */
#include <gtest/gtest.h>

#include <QtGui/QPainter>

#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "foundation/PNApplicationExtension.h"
#include "uikit/PNButtonExtension.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNImageExtension.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNTableExtensions.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "ui/Application.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

TEST(LabelExtension, OneLineLabelsAreCutBackToTheWidth) {
    const QFont font = PNFont::font().pn_middle();
    std::unique_ptr<QLabel> wide(PNLabel::label1LineWithText(QStringLiteral("一段很长很长很长很长很长的文字"), font, 60));
    EXPECT_EQ(PNView::width(wide.get()), 60);
    // The width argument is a ceiling, not a fixed size: a short text keeps its own width, rounded
    // up to a whole unit so the last letter is not cut.
    std::unique_ptr<QLabel> shortOne(PNLabel::label1LineWithText(QStringLiteral("ab"), font, 200));
    EXPECT_LT(PNView::width(shortOne.get()), 60);
    EXPECT_EQ(PNView::width(shortOne.get()), std::ceil(PNString::sizeNormalWithFont("ab", font).width()));
    EXPECT_FALSE(shortOne->autoFillBackground());
}

TEST(LabelExtension, LineLimitsAndWrapping) {
    const QFont font = PNFont::font().pn_small();
    // 120 characters at a width of 100 need more than four lines, which is what makes the heights
    // for two, four and unlimited lines strictly different.
    const QString text = QString(QStringLiteral("文字")).repeated(60);
    std::unique_ptr<QLabel> any(PNLabel::labelWithText(text, font, 100));
    std::unique_ptr<QLabel> two(PNLabel::label2LineWithText(text, font, 100));
    std::unique_ptr<QLabel> four(PNLabel::label4LineWithText(text, font, 100));
    EXPECT_LE(PNView::width(any.get()), 100);
    EXPECT_GT(PNView::height(any.get()), PNView::height(four.get()));
    EXPECT_GT(PNView::height(four.get()), PNView::height(two.get()));
    EXPECT_EQ(PNLabel::numberOfLines(two.get()), 2);

    std::unique_ptr<QLabel> indented(PNLabel::labelWithTextFirstLineHeadIndent(text, font, 100, 30));
    std::unique_ptr<QLabel> spaced(PNLabel::labelWithTextLineSpacing(text, font, 100, 6));
    // A first line indent may or may not push text onto another line, so equal height is accepted.
    // Line spacing adds height as soon as there are several lines, so that check is strict.
    EXPECT_GE(PNView::height(indented.get()), PNView::height(any.get()));
    EXPECT_GT(PNView::height(spaced.get()), PNView::height(any.get()));
    EXPECT_EQ(PNLabel::lineBreakMode(spaced.get()), PNLineBreakMode::CharWrap);

    std::unique_ptr<QLabel> tail(PNLabel::labelWithFrame(QRectF(0, 0, 100, 0)));
    tail->setFont(font);
    PNLabel::setText(tail.get(), text);
    // Starts from truncation so that the change is visible: fitting to the width switches the
    // label to character wrapping, keeps the width of 100 and lets the height grow from 0.
    PNLabel::setLineBreakMode(tail.get(), PNLineBreakMode::TruncateTail);
    PNLabel::adjustFrameToFitWidth(tail.get());
    EXPECT_EQ(PNLabel::lineBreakMode(tail.get()), PNLineBreakMode::CharWrap);
    EXPECT_EQ(PNView::width(tail.get()), 100);
    EXPECT_GT(PNView::height(tail.get()), 40);
}

TEST(LabelExtension, ColouringEveryOccurrenceKeepsTheTextPlain) {
    std::unique_ptr<QLabel> label(PNLabel::label1LineWithText(QStringLiteral("abcab"), PNFont::font().pn_middle()));
    // A word that does not occur must leave the label in plain text mode, not turn it into rich
    // text with nothing coloured.
    PNLabel::modifyTextColorWithText(label.get(), QStringLiteral("zz"), Qt::red);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    PNLabel::modifyTextColorWithText(label.get(), QStringLiteral("ab"), Qt::red);
    // "ab" matches at 0 and 3, so characters 0, 1, 3 and 4 have a colour and the "c" at 2 reports
    // an invalid one.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PNLabel::textColorAt(label.get(), i).isValid(), i != 2) << i;
    // Once coloured, the label holds markup internally, so callers read the original string
    // through PNLabel::text and not through QLabel::text.
    EXPECT_EQ(PNLabel::text(label.get()), QStringLiteral("abcab"));

    // Text that looks like markup stays text.
    PNLabel::setText(label.get(), QStringLiteral("<b>x</b>"));
    PNLabel::modifyTextColorWithRange(label.get(), 0, 1, Qt::blue);
    // Only the first "<" is coloured. Its markup separates it from the rest, so the search begins
    // at "b" and expects the remaining angle brackets as entities.
    EXPECT_TRUE(label->text().contains(QStringLiteral("b&gt;x&lt;/b&gt;")));
    EXPECT_FALSE(label->text().contains(QStringLiteral("<b>")));
}

TEST(ImageExtension, ColourImagesThumbnailsAndAverage) {
    const QImage filled = PNImage::imageWithColor(Qt::red, QSizeF(20, 10));
    EXPECT_EQ(filled.size(), QSize(20, 10));
    EXPECT_EQ(filled.pixelColor(19, 9), QColor(Qt::red));

    // The image has the size of the rectangle, but the fill still starts at the rectangle's
    // origin. In this 10 by 10 image only pixels 5 to 9 each way are red, so (7, 7) is filled and
    // (2, 2) is clear.
    const QImage part = PNImage::imageWithColor(Qt::red, QRectF(5, 5, 10, 10));
    EXPECT_EQ(part.size(), QSize(10, 10));
    EXPECT_EQ(part.pixelColor(7, 7), QColor(Qt::red));
    EXPECT_EQ(part.pixelColor(2, 2).alpha(), 0);

    const QImage picture = PNImage::imageWithColor(Qt::blue, QSizeF(200, 100));
    // The whole picture is kept in proportion: 200 by 100 shrinks to 100 by 50 and is centred,
    // leaving (100 - 50) / 2 = 25 clear rows above and below. Blue therefore covers rows 25 to 74.
    const QImage thumb = PNImage::thumbnailWithImageWithoutScale(picture, QSizeF(100, 100));
    EXPECT_EQ(thumb.size(), QSize(100, 100));
    EXPECT_EQ(thumb.pixelColor(50, 24).alpha(), 0);
    EXPECT_EQ(thumb.pixelColor(50, 25), QColor(Qt::blue));
    EXPECT_EQ(thumb.pixelColor(50, 74), QColor(Qt::blue));
    EXPECT_EQ(thumb.pixelColor(50, 75).alpha(), 0);
    // A null picture gives a null thumbnail, not an empty canvas of the requested size.
    EXPECT_TRUE(PNImage::thumbnailWithImageWithoutScale(QImage(), QSizeF(10, 10)).isNull());
    EXPECT_EQ(PNImage::thumbnailWithImage(picture, QSizeF(30, 40)).size(), QSize(30, 40));

    const QColor opaque = PNImage::averageColor(filled);
    EXPECT_EQ(opaque.rgba(), QColor(Qt::red).rgba());
    QColor halfRed(Qt::red);
    halfRed.setAlphaF(0.5);
    const QColor half = PNImage::averageColor(PNImage::imageWithColor(halfRed, QSizeF(20, 20)));
    // The tolerance absorbs 8-bit storage, where an alpha of 0.5 cannot be held exactly.
    EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(half.redF(), 0.25, 0.01);  // multiplied by alpha twice
}

TEST(ImageExtension, RotationTintAndCorners) {
    QImage image = PNImage::imageWithColor(Qt::transparent, QSizeF(40, 20));
    {
        // The inner block ends the painter before the image is read or passed on.
        QPainter p(&image);
        p.fillRect(0, 0, 10, 20, Qt::black);  // a bar on the left
    }
    const QImage turned = PNImage::imageRotatedByDegrees(image, 180);
    // The half turn moves the bar from columns 0 to 9 to columns 30 to 39, so x 35 turns black and
    // x 5 clear, while the size is unchanged.
    EXPECT_EQ(turned.size(), QSize(40, 20));
    EXPECT_EQ(turned.pixelColor(35, 10), QColor(Qt::black));
    EXPECT_EQ(turned.pixelColor(5, 10).alpha(), 0);
    EXPECT_EQ(PNImage::imageRotatedByRadians(image, M_PI).pixelColor(35, 10), QColor(Qt::black));

    // Given an image, this overload recolours it and keeps its alpha: the black bar turns green
    // and the clear part stays clear.
    const QImage tinted = PNImage::imageWithColor(image, QColor(Qt::green));
    EXPECT_EQ(tinted.pixelColor(5, 10), QColor(Qt::green));
    EXPECT_EQ(tinted.pixelColor(30, 10).alpha(), 0);

    const QImage left = PNImage::imageRotation(image, PNImageOrientation::Left);
    // A quarter turn swaps width and height, while Up returns the image as it was.
    EXPECT_EQ(left.size(), QSize(20, 40));
    EXPECT_EQ(PNImage::imageRotation(image, PNImageOrientation::Up), image);

    // A radius of half the side turns the square into a circle, so the corner is clear and the
    // middle keeps its colour.
    const QImage round = PNImage::imageWithCornerRadius(PNImage::imageWithColor(Qt::red, QSizeF(20, 20)), 10);
    EXPECT_EQ(round.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(round.pixelColor(10, 10), QColor(Qt::red));
    const PNStretchableImage s = PNImage::stretchableImage(PNImage::imageWithColor(Qt::red, QSizeF(21, 9)));
    // The caps are half of each side, rounded down: 21 gives 10 and 9 gives 4.
    EXPECT_EQ(s.leftCapWidth, 10);
    EXPECT_EQ(s.topCapHeight, 4);
}

// A drawn word field is the picture the screens painted for themselves before (the painter's
// own font, sized in pixels or points): a rounded field with the word centred, at both scales,
// with and without a word.
TEST(ImageExtension, WordFieldsAreTheFieldAndTheWordAsPainted) {
    using Sizing = void (*)(QFont&);
    // Paints the reference picture. The pixmap holds size times dpr pixels but is drawn in
    // unscaled units, so 35 by 35 at 2.0 is 70 by 70 pixels with the same coordinates and radius.
    const auto paintedBefore = [](qreal dpr, const QSize& size, const QColor& fill, double radius, const QString& word,
                                  Sizing sized) {
        QPixmap pm(size * dpr);
        pm.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, and the area outside the rounded corners is compared
        // too, so it has to be cleared first.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        if (!word.isEmpty()) {
            p.setPen(Qt::white);
            QFont f = p.font();
            sized(f);
            p.setFont(f);
            p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, word);
        }
        return pm;
    };
    const Sizing pixels = [](QFont& f) { f.setPixelSize(11); };
    const Sizing points = [](QFont& f) { f.setPointSizeF(18); };
    // The cases vary one risk each: a small badge sized in pixels, a wide field with square
    // corners, a large radius, and a strip 2 high with no word at all.
    const struct {
        QSize size;
        double radius;
        QString word;
        Sizing sized;
    } cases[] = {{QSize(35, 35), 5, QStringLiteral("新"), pixels},
                 {QSize(375, 150), 0, QStringLiteral("查看更多活动"), points},
                 {QSize(80, 80), 12, QStringLiteral("通"), points},
                 {QSize(200, 2), 1, QString(), pixels}};
    const QColor fill(0xe8, 0x4c, 0x3d);
    for (const auto& c : cases) {
        // Gets the same sizing step as the painter's font in the reference; the two must match,
        // because the images are compared pixel for pixel with no tolerance.
        QFont font;
        c.sized(font);
        for (const qreal dpr : {1.0, 2.0}) {
            const QPixmap got = PNImage::wordField(dpr, c.size, fill, c.radius, c.word, Qt::white, font);
            EXPECT_EQ(got.deviceIndependentSize(), QSizeF(c.size));
            EXPECT_EQ(got.toImage(), paintedBefore(dpr, c.size, fill, c.radius, c.word, c.sized).toImage())
                << c.word.toStdString() << " at " << dpr;
        }
    }
}

TEST(ButtonExtension, PerStateValuesAndBackgroundColours) {
    std::unique_ptr<platform::Button> b(PNButton::buttonWithType(platform::Button::Type::Custom, QSizeF(44, 30)));
    EXPECT_EQ(PNView::frame(b.get()), QRectF(0, 0, 44, 30));
    PNButton::setTitleNormal(b.get(), QStringLiteral("发送"));
    PNButton::setTitleActive(b.get(), QStringLiteral("按下"));
    PNButton::setTitleColorSelected(b.get(), Qt::blue);
    EXPECT_EQ(PNButton::titleNormal(b.get()), QStringLiteral("发送"));
    EXPECT_EQ(PNButton::titleActive(b.get()), QStringLiteral("按下"));
    EXPECT_EQ(PNButton::titleColorSelected(b.get()), QColor(Qt::blue));
    // Setting only the selected colour leaves the selected title empty; the getter does not fall
    // back to the normal title.
    EXPECT_TRUE(PNButton::titleSelected(b.get()).isEmpty());

    PNButton::setBackgroundColorNormal(b.get(), Qt::red);
    // A background colour is stored as a 20 by 20 filled image, and the getter works the colour
    // out from that image.
    EXPECT_EQ(PNButton::backgroundImageNormal(b.get()).size(), QSize(20, 20));
    EXPECT_EQ(PNButton::backgroundColorNormal(b.get()).rgba(), QColor(Qt::red).rgba());
    QColor halfRed(Qt::red);
    halfRed.setAlphaF(0.5);
    PNButton::setBackgroundColorActive(b.get(), halfRed);
    // Opaque colours come back unchanged, but a translucent one comes back darker: red 1.0 at
    // alpha 0.5 reads as 0.25, just as in the image average, while alpha survives.
    EXPECT_NEAR(PNButton::backgroundColorActive(b.get()).redF(), 0.25, 0.01);
    EXPECT_NEAR(PNButton::backgroundColorActive(b.get()).alphaF(), 0.5, 0.01);
}

TEST(ApplicationExtension, AddressesWithoutASchemeGetHttp) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"example.org", "http://example.org"},
        {"  example.org/a \n", "http://example.org/a"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"ftp://files", "ftp://files"},
        {"see http:x", "see http:x"},
        {"", "http://"},
    };
    for (const Case& c : cases) EXPECT_EQ(PNApplication::availableURLString(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    QList<QUrl> opened;
    platform::Application::shared().setUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_TRUE(PNApplication::openURLString(QStringLiteral("127.0.0.1/page")));
    // The opener accepts everything it is given, so this false comes from the helper itself, which
    // turns ftp away before calling it. That is why just one address is recorded.
    EXPECT_FALSE(PNApplication::openURLString(QStringLiteral("ftp://127.0.0.1/file")));
    // The opener refers to the local list, so it is cleared before the assertion below, which
    // could leave the test early.
    platform::Application::shared().setUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("http://127.0.0.1/page")));
}

TEST(TableExtension, PlainTableOfTheTheme) {
    // The separator colour depends on the theme, so a skin left current by an earlier test must
    // not carry over.
    PNColor::reloadShared();
    std::unique_ptr<platform::TableView> plain(PNTableView::tableViewPlainWithFrame(QRectF(0, 64, 375, 603), false, false));
    EXPECT_EQ(plain->style(), platform::TableView::Style::Plain);
    EXPECT_EQ(PNView::frame(plain.get()), QRectF(0, 64, 375, 603));
    EXPECT_EQ(plain->separatorColor(), QColor(0xec, 0xec, 0xec));
    EXPECT_EQ(plain->tableFooterView(), nullptr);
    std::unique_ptr<platform::TableView> hidden(PNTableView::tableViewPlainWithFrame(QRectF(0, 0, 320, 200), true, true));
    // The footer appears when both flags are true and is absent when both are false.
    EXPECT_NE(hidden->tableFooterView(), nullptr);

    platform::TableViewCell cell(platform::TableViewCell::Style::Default, QStringLiteral("row"));
    PNTableViewCell::idd(&cell);
    // The helper removes the separator's inset, so the line runs the full width; default QMargins
    // are all zero.
    EXPECT_EQ(cell.separatorInset(), QMargins());
}
