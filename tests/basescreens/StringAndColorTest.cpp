// Pinyin, URL finding, byte lengths, pattern items, range replacement, measuring and hex colours.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QFont>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>

#include "foundation/PNHexColor.h"
#include "foundation/PNStringExtension.h"

// Checks text and colour helpers against tables of literal results and, for romanisation, also
// against an ICU transliterator built on the spot. The helpers are called as static functions and
// each test makes its own inputs, so the tests share no state and need no order. ASSERT stands
// before values that are dereferenced afterwards, while EXPECT lets the remaining rows run and
// prints the input that failed. Text sizes are compared with other measurements instead of fixed
// pixel counts, because they depend on the font in use.
TEST(PNString, PinyinOfChineseLatinAndMixedNames) {
    struct Case {
        QString name, pinyin, first;
    };
    const Case cases[] = {
        {"中国", "zhong guo", "Z"},
        {"张三", "zhang san", "Z"},
        {"bob", "bob", "B"},
        {"Tom李", "Tom li", "T"},  // Latin passes through; syllables are set apart
        {"李Tom", "li Tom", "L"},
        {"吕", "lu", "L"},         // diacritics stripped
        {"", "", ""},
        {"123", "123", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PNString::pinYin(c.name), c.pinyin) << c.name.toStdString();
        EXPECT_EQ(PNString::firstCharactor(c.name), c.first) << c.name.toStdString();
    }
}

// Names of common ideographs, ASCII letters, digits and blanks are put together from the
// syllables of their characters; the result must be what the transliterator gives for the
// whole text, readings that depend on the next character (重庆, 沈阳) included.
TEST(PNString, PinyinAgreesWithTheTransliteratorOverWholeNames) {
    const QPair<QString, QString> cases[] = {
        {"重庆", "chong qing"}, {"重要", "zhong yao"}, {"沈阳", "shen yang"}, {"藏文", "zang wen"},
        {"李 四x", "li si x"},  {"成员12之3", "cheng yuan12zhi3"}, {"王·小明", ""}, {"Zoë李", ""},
    };
    // ICU calls return at once when the status passed in already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> icu(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status));
    // Reference result: ICU converts the whole text in one pass, so it sees the neighbours of each
    // character. The lengths are counts of UTF-16 units, and the explicit one on the way back
    // matters because getBuffer() need not end in a zero.
    auto whole = [&](const QString& text) {
        icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
        icu->transliterate(u);
        return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(PNString::pinYin(name), whole(name)) << name.toStdString();
        // An empty expectation means that no literal is given: "王·小明" and "Zoë李" are compared with
        // the transliterator alone.
        if (!expected.isEmpty()) {
            EXPECT_EQ(PNString::pinYin(name), expected) << name.toStdString();
        }
    }
    // Random names over every common ideograph, with letters, digits and blanks between.
    std::mt19937 random(20261214);
    const QString others = QStringLiteral("abcxyzQRST0123456789 ");
    for (int n = 0; n < 20000; ++n) {
        QString name;
        // One to eight characters; the random length is drawn once, in the loop's initialiser.
        for (int length = 1 + int(random() % 8); length > 0; --length) {
            // About seven in ten characters are ideographs. The + 1 keeps U+9FFF itself within the
            // draw.
            if (random() % 10 < 7) name += QChar(char16_t(0x4E00 + random() % (0x9FFF - 0x4E00 + 1)));
            else name += others[qsizetype(random() % others.size())];
        }
        // ASSERT ends the test at the first mismatch, so one fault does not print thousands of
        // names.
        ASSERT_EQ(PNString::pinYin(name), whole(name)) << name.toStdString();
    }
}

TEST(PNString, UrlsAndPatterns) {
    // The whole text has to be an address, not just its start; the next line shows that blanks
    // around it are accepted.
    EXPECT_FALSE(PNString::isAvailableUrl("example.com/path and more words"));
    EXPECT_TRUE(PNString::isAvailableUrl("  example.com/a/b.html "));
    EXPECT_TRUE(PNString::isAvailableUrl("http://127.0.0.1:8080/x"));
    // Ports above 9999 are ports too (a whole address, not one cut after four digits).
    EXPECT_TRUE(PNString::isAvailableUrl("http://127.0.0.1:36191/paper/paper-01"));
    EXPECT_FALSE(PNString::isAvailableUrl("   "));
    EXPECT_EQ(PNString::findUrls("see a.example.org and http://b.cn/x"),
              QStringList({"a.example.org", "http://b.cn/x"}));
    EXPECT_TRUE(PNString::findFirstUrl("no address here").isNull());
    EXPECT_EQ(PNString::searchUsedUrl("go to www.example.com/a now"), "http://www.example.com/a");
    EXPECT_EQ(PNString::searchUsedUrl("go to https://example.com now"), "https://example.com");
    EXPECT_TRUE(PNString::searchUsedUrl("nothing").isNull());

    // No match and no usable pattern are different results: the first gives an empty text, the
    // second (a broken or null pattern) a result that tests false.
    EXPECT_EQ(PNString::itemForPattern("abc", "x(\\d)", 1), QString(""));
    EXPECT_FALSE(PNString::itemForPattern("abc", "(", 0));
    EXPECT_FALSE(PNString::itemsForPattern("abc", QString()));
    EXPECT_EQ(PNString::itemsForPattern("[/a] x [/B]", "\\[/(\\w)\\]", 1), QStringList({"a", "B"}));
    EXPECT_EQ(PNString::itemsForPattern("ab", "(x)?b", 1), QStringList());  // group took no part
    // The pattern comes first here, whereas the PNString calls above take the text first. Matching
    // ignores case: in "xAbyab", "Ab" starts at 1 and "ab" at 4, each 2 long.
    const auto ranges = CBRegularExpressionManager::itemIndexesWithPattern("ab", "xAbyab");
    ASSERT_TRUE(ranges);
    EXPECT_EQ(*ranges, (QList<PNRange>{{1, 2}, {4, 2}}));
    EXPECT_FALSE(CBRegularExpressionManager::itemIndexesWithPattern("[", "x"));
}

TEST(PNString, LengthsRemovalAndReplacement) {
    // The expected counts equal the non-zero bytes in UTF-16: "abc" has one per letter, 中国 two per
    // character, and U+4E00 just its high byte.
    EXPECT_EQ(PNString::lenghtForBytes("abc"), 3);
    EXPECT_EQ(PNString::lenghtForBytes("中国"), 4);
    EXPECT_EQ(PNString::lenghtForBytes(QString(QChar(0x4E00))), 1);  // low byte zero
    EXPECT_EQ(PNString::removeSubstring("aaa", "aa"), "a");
    EXPECT_EQ(PNString::removeSubstring("abc", "x"), "abc");
    // Ranges are {start, length} in the original text. {0, 2} covers "01" and {5, 1} covers "5";
    // were the second applied to the already shortened "#23456789", it would hit "6" instead.
    EXPECT_EQ(PNString::replaceCharactersAtIndexes("0123456789", {{0, 2}, {5, 1}}, "#"), "#234#6789");
    EXPECT_EQ(PNString::appendNewString("a", QString()), "a");
    EXPECT_EQ(PNString::appendNewString("a", "b"), "ab");
    // A null needle counts as not contained, unlike in QString::contains, which finds an empty
    // text everywhere.
    EXPECT_FALSE(PNString::contains("abc", QString()));
    EXPECT_EQ(PNString::stringForKey("text", "any"), "");
    EXPECT_EQ(PNString::trim(" \n a b \t"), "a b");
}

TEST(PNString, MeasuringGrowsWithTheText) {
    QFont font;
    font.setPixelSize(14);
    const QSizeF one = PNString::sizeNormalWithFont("hello world", font);
    EXPECT_GT(one.width(), 0);
    const double narrow = PNString::heightWithFont("hello world hello world", font, 40.0,
                                                   PNParagraphStyle{});
    // More than one and a half single-line heights means that the text wrapped at 40 pixels.
    EXPECT_GT(narrow, one.height() * 1.5);
    EXPECT_LE(PNString::sizeWithFontLimitWidth("hello world hello world", font, 40.0).width(), 40.0);
    // Without a paragraph style the height is the single-line height times the text's width
    // divided by the limit, rounded up: a width 2.3 times the limit counts as three lines.
    EXPECT_DOUBLE_EQ(PNString::heightWithFont("abcd", font, one.width() / 2),
                     PNString::sizeNormalWithFont("abcd", font).height() *
                         std::ceil(PNString::sizeNormalWithFont("abcd", font).width() / (one.width() / 2)));
}

TEST(PNHexColor, HexTexts) {
    struct Case {
        QString text;
        QColor expected;
    };
    // Up to six digits give an opaque colour; with seven or eight, the digits above the lowest six
    // are the alpha, so "80FF0000" is red at alpha 128. Empty and non-hex texts give opaque black.
    const Case cases[] = {
        {"#FFFFFF", QColor(255, 255, 255)},
        {"ffffff", QColor(255, 255, 255)},
        {"0x000000", QColor(0, 0, 0)},
        {" #45c01a\n", QColor(0x45, 0xc0, 0x1a)},
        {"45C01A", QColor(0x45, 0xc0, 0x1a)},
        {"0x45c01a", QColor(0x45, 0xc0, 0x1a)},
        {"#fff", QColor(0x00, 0x0f, 0xff)},          // three digits read as the number 0xFFF
        {"80FF0000", QColor(255, 0, 0, 128)},
        {"8045c01a", QColor(0x45, 0xc0, 0x1a, 128)},
        {"1234567", QColor(0x23, 0x45, 0x67, 0x01)},  // seven digits: 0xAARRGGBB
        {"", QColor(0, 0, 0)},
        {"zz", QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QColor got = PNHexColor::colorWithHexString(c.text);
        // rgba() reduces both colours to 8 bits a channel; QColor's own comparison would also see
        // its finer internal values.
        EXPECT_EQ(got.rgba(), c.expected.rgba()) << c.text.toStdString();
        EXPECT_EQ(PNString::color(c.text).rgba(), c.expected.rgba());
    }
    // An alpha of 0.5 is 127.5 on the 255 scale and is expected to round up to 128.
    EXPECT_EQ(PNHexColor::colorWithRed255(255, 0, 0, 0.5).rgba(), QColor(255, 0, 0, 128).rgba());
    const QColor r = PNHexColor::randomColor();
    EXPECT_LT(r.red(), 255);
    EXPECT_EQ(r.alpha(), 255);
}
