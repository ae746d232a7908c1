/*
 * Checks the icon images and fonts that PNIcon and PNFont hand out. The icon tests go from a code
 * to its glyph and on to a drawn image, then measure that image through inkOf, which reduces it to
 * a bounding box and a mean colour. The font tests compare sizes, traits and families through the
 * PNFontExtension helpers. Exact colour matches work because the expected channels are 0 or 255,
 * which averaging leaves unchanged.
 */
#include <gtest/gtest.h>

#include <QtGui/QFontInfo>
#include <QtGui/QRawFont>
#include <QtWidgets/QLabel>

#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"

namespace {

// The box of the pixels that are not clear, and their average colour.
struct Ink {
    QRect box;
    QColor color;
};

// Counts pixels with alpha of at least 200, so faint antialiased edges affect neither box nor
// colour. The box is in image pixels. With no such pixel the box stays null and the colour
// invalid, which also avoids dividing by zero.
Ink inkOf(const QImage& image) {
    QRect box;
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200) continue;
            box = box.united(QRect(x, y, 1, 1));
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    return {box, n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor()};
}

}  // namespace

TEST(IconFont, TheTableDrawsEveryCodeWithAGlyphOfTheIconFont) {
    PNIcon::load();
    const QStringList codes = PNIconCodes::all();
    // Stops the test on a wrong count, since first() and last() below need a list that isn't
    // empty.
    ASSERT_EQ(codes.size(), 151);
    EXPECT_EQ(codes.first(), PNIconCodes::E800);
    EXPECT_EQ(codes.last(), PNIconCodes::E896);
    const QRawFont raw = QRawFont::fromFont(PNIcon::iconFontWithSize(20));
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QStringLiteral("FontAwesome"));
    for (const QString& code : codes) {
        const QString glyph = PNIcon::glyphForCode(code);
        // A lookup that hands the code back unchanged fails here. The code is printed as a number
        // because the character itself may not be readable.
        EXPECT_NE(glyph, code) << int(code.at(0).unicode());
        EXPECT_FALSE(PNIcon::glyphNameForCode(code).isEmpty());
        // Asks the raw font itself, so a glyph that Qt could only draw through a fallback font
        // does not pass.
        EXPECT_TRUE(raw.supportsCharacter(glyph.at(0))) << PNIcon::glyphNameForCode(code).toStdString();
    }
    // A few roles the screens rely on.
    EXPECT_EQ(PNIcon::glyphNameForCode(PNIconCodes::E884), QStringLiteral("angle-left"));
    EXPECT_EQ(PNIcon::glyphNameForCode(PNIconCodes::E852), QStringLiteral("search"));
    EXPECT_EQ(PNIcon::glyphNameForCode(PNIconCodes::E88F), QStringLiteral("check"));
    EXPECT_EQ(PNIcon::glyphNameForCode(PNIconCodes::E85F), QStringLiteral("bars"));
}

TEST(IconFont, ImageWithHexColourIsASquareWithTheGlyphCentredInThatColour) {
    // One colour is given with a leading # and the one below without, so both spellings must
    // parse.
    const QImage image = PNIcon::imageWithCodeHexColor(PNIconCodes::E884, QStringLiteral("#ffffff"), 20);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(20, 20));
    const Ink ink = inkOf(image);
    ASSERT_FALSE(ink.box.isEmpty());
    EXPECT_EQ(ink.color, QColor(Qt::white));
    // QRect::center() rounds down: ink filling all 20 pixels spans 0 to 19 and gives 9, well
    // inside 7 to 13.
    EXPECT_NEAR(ink.box.center().x(), 10, 3);
    EXPECT_NEAR(ink.box.center().y(), 10, 4);

    const Ink red = inkOf(PNIcon::imageWithCodeHexColor(PNIconCodes::E852, QStringLiteral("ff0000"), 30));
    EXPECT_EQ(red.color, QColor(Qt::red));
}

TEST(IconFont, NoColourDrawsBlackAndNoCodeDrawsNothing) {
    // An invalid QColor and an empty hex string must both end up as black.
    EXPECT_EQ(inkOf(PNIcon::imageWithCode(PNIconCodes::E802, QColor(), 24)).color, QColor(Qt::black));
    EXPECT_EQ(inkOf(PNIcon::imageWithCodeHexColor(PNIconCodes::E802, QString(), 24)).color, QColor(Qt::black));
    const QImage empty = PNIcon::imageWithCode(QString(), 24);
    // The image keeps its full size even without a code, so a layout built on it doesn't shift.
    EXPECT_EQ(empty.deviceIndependentSize(), QSizeF(24, 24));
    EXPECT_TRUE(inkOf(empty).box.isEmpty());
}

TEST(IconFont, SmallerImageKeepsTheGlyphCentredAndCutsItsEdges) {
    // The icon is made at 40 and drawn into 16, so the glyph is larger than its image; only the
    // horizontal centre is checked, from 6 to 10.
    PNIcon icon = PNIcon::iconWithCode(PNIconCodes::E802, 40);
    const QImage image = icon.imageWithSize(QSizeF(16, 16));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16));
    const Ink ink = inkOf(image);
    ASSERT_FALSE(ink.box.isEmpty());
    EXPECT_NEAR(ink.box.center().x(), 8, 2);
}

TEST(IconFont, AttributesCoverTheWholeStringAndFirstCharacterAnswers) {
    PNIcon icon = PNString::iconWithSize(PNIconCodes::E841, 18, QStringLiteral("#00CC66"));
    EXPECT_EQ(icon.fontSize(), 18);
    EXPECT_EQ(icon.rangeForAttributedText(), std::make_pair(0, 1));
    // Index 42 lies far past the one-character range, yet the attributes must still come back.
    const QVariantHash attrs = icon.attribute(42);
    EXPECT_EQ(qvariant_cast<QColor>(attrs.value(kPNAttributeForegroundColor)), QColor(0x00, 0xCC, 0x66));
    EXPECT_EQ(qvariant_cast<QFont>(attrs.value(kPNAttributeFont)).pixelSize(), 18);
    icon.removeAttribute(kPNAttributeForegroundColor);
    EXPECT_FALSE(icon.attribute().contains(kPNAttributeForegroundColor));
    EXPECT_EQ(inkOf(icon.image()).color, QColor(Qt::black));

    std::unique_ptr<QLabel> view(PNString::iconViewWithSize(PNIconCodes::E841, 25, QStringLiteral("333333")));
    EXPECT_EQ(view->size(), QSize(25, 25));
}

TEST(Fonts, TheSharedSetAndStepping) {
    using namespace PNFontExtension;
    // Compares addresses, so both calls must return the same object and not merely equal ones.
    EXPECT_EQ(&PNFont::font(), &PNFont::font());
    EXPECT_EQ(pointSize(PNFont::font().pn_smallest()), 13);
    EXPECT_EQ(pointSize(PNFont::font().pn_small()), 14);
    EXPECT_EQ(pointSize(PNFont::font().pn_middle()), 17);
    EXPECT_EQ(pointSize(PNFont::font().pn_big()), 22);
    EXPECT_EQ(PNFont::font().pn_middle(), PNFont::fontWithSize(17));

    struct Case {
        QFont from;
        QFont (*step)(const QFont&);
        double size;
        bool bold, italic;
    };
    QFont familyOther(QStringLiteral("DejaVu Serif"));
    // QFont::pointSize() is -1 for a font sized in pixels, so expecting 21 from 20 means the step
    // counts pixels.
    familyOther.setPixelSize(20);
    // Stepping keeps bold or italic alone, but bold italic at 15 becomes 16 with only bold left.
    // DejaVu Serif goes in and the PNFont family comes out.
    const Case cases[] = {
        {bold(PNFont::fontWithSize(14)), sd_add2, 16, true, false},
        {italic(PNFont::fontWithSize(13)), sd_sub1, 12, false, true},
        {fontWithBoldItalic(PNFont::fontWithSize(15)), sd_add1, 16, true, false},
        {PNFont::fontWithSize(17), sd_sub2, 15, false, false},
        {familyOther, sd_add1, 21, false, false},
    };
    for (const Case& c : cases) {
        const QFont f = c.step(c.from);
        EXPECT_EQ(pointSize(f), c.size);
        EXPECT_EQ(isBold(f), c.bold);
        EXPECT_EQ(isItalic(f), c.italic);
        EXPECT_EQ(f.family(), PNFont::fontWithSize(1).family());
    }
}

TEST(Fonts, TraitsAndRestyling) {
    using namespace PNFontExtension;
    const QFont plain = PNFont::fontWithSize(17);
    EXPECT_FALSE(isBold(plain));
    EXPECT_FALSE(isItalic(plain));
    EXPECT_FALSE(isMonoSpace(plain));
    EXPECT_EQ(fontWeight(plain), 0.0);
    // Weights use their own scale, with 0.0 for regular and 0.4 for bold, not QFont's numbers.
    EXPECT_DOUBLE_EQ(fontWeight(bold(plain)), 0.4);
    const QFont normal = fontWithNormal(fontWithBoldItalic(plain));
    EXPECT_FALSE(isBold(normal));
    EXPECT_FALSE(isItalic(normal));
    EXPECT_EQ(pointSize(normal), 17);
    EXPECT_TRUE(isItalic(fontWithItalic(bold(plain))));
    // fontWithItalic replaces the traits instead of adding to them, so bold is lost.
    EXPECT_FALSE(isBold(fontWithItalic(bold(plain))));
    // Asked for by name: what the generic monospace family resolves to depends on which other
    // fonts the machine has. scripts/install-deps.sh installs this one.
    const QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // QFont silently substitutes a missing family; QFontInfo reports the one really used, so a
    // missing font stops the test here.
    ASSERT_EQ(QFontInfo(mono).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(isMonoSpace(mono));
}
