// Message markup: the face table, and faces, links, mentions and bare addresses read in one
// order with every range true to the text as shown.
#include <gtest/gtest.h>

#include "foundation/PNEmotionHelper.h"

namespace {

const QString kObj = QString(QChar(PNMarkup::kObjectChar));

QString gong() { return QStringLiteral("/恭维"); }

// The shown text with each face written as {word}, so that expectations read plainly.
QString spelled(const PNMarkup::Result& r) {
    QString out;
    int face = 0;
    for (qsizetype i = 0; i < r.shown.size(); ++i) {
        if (face < r.faces.size() && r.faces[face].position == i) out += "{" + r.faces[face++].word + "}";
        else out += r.shown[i];
    }
    return out;
}

QString linksOf(const PNMarkup::Result& r) {
    QStringList out;
    for (const PNMarkup::Link& l : r.links)
        out << QStringLiteral("%1|%2|%3,%4%5")
                   .arg(l.linkName, l.linkUrl)
                   .arg(l.range.location)
                   .arg(l.range.length)
                   .arg(l.isOtherLink ? "|bare" : "");
    return out.join(" ; ");
}

}  // namespace

TEST(FaceTable, WordsPicturesAndTheExtraWord) {
    const PNEmotionHelper& t = PNEmotionHelper::shared();
    const QStringList stored = PNEmotionHelper::faceWords();
    ASSERT_EQ(stored.size(), 64);
    EXPECT_TRUE(stored.contains(gong()));
    EXPECT_FALSE(stored.contains("/抱拳")) << "the keyboard has no key for the extra word";
    for (const QString& w : stored) EXPECT_TRUE(w.startsWith('/') && w.size() >= 2) << w.toStdString();
    EXPECT_EQ(t.emotionNames().last(), "/抱拳");
    EXPECT_EQ(t.emotionNames().size(), 65);

    // Word i uses picture i + 1; the extra word borrows "/恭维"'s.
    EXPECT_EQ(PNEmotionHelper::imageNameForIndex(0), "emoji_01_1.png");
    const int gi = int(stored.indexOf(gong()));
    EXPECT_EQ(t.pictureIndexForKey("/抱拳"), gi);
    EXPECT_EQ(t.pictureIndexForKey("/nope"), -1);
    EXPECT_TRUE(t.emotionImageForKey("/nope").isNull());
    PNEmotionHelper::registerPictures();
    const QImage a = t.emotionImageForKey(gong()), b = t.emotionImageForKey("/抱拳");
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_NE(PNEmotionHelper::drawFace(0, 60), PNEmotionHelper::drawFace(1, 60)) << "faces look different";
    // A drawn face has colour in its middle and nothing in its corners.
    const QImage f = PNEmotionHelper::drawFace(5, 60);
    EXPECT_EQ(qAlpha(f.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(f.pixel(30, 20)), 200);

    const auto pair = t.emotionForText("ab" + stored[3] + "c" + stored[1]);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->emotion, stored[1]) << "table order, not text order";
    EXPECT_EQ(pair->range, (PNRange{3 + stored[3].size(), stored[1].size()}));
    EXPECT_FALSE(t.emotionForText("plain"));
}

TEST(Markup, InterpretationTable) {
    struct Case {
        const char* text;
        bool mentions, bare;
        const char* shown;
        const char* links;
        const char* mentionsOut;
    };
    const Case cases[] = {
        {"just text", true, true, "just text", "", ""},
        {"a/恭维b/恭维", false, false, "a{/恭维}b{/恭维}", "", ""},
        {"/抱拳 and /恭维", false, false, "{/抱拳} and {/恭维}", "", ""},
        {"[#Site::10.0.0.1#]", false, false, "Site", "Site|10.0.0.1|0,4", ""},
        {"[#::x#]", false, false, "", "|x|0,0", ""},
        {"x[#a::b", false, false, "x[#a::b", "", ""},
        {"[#a::b [#c::d#]", false, false, "a", "a|b [#c::d|0,1", ""},
        {"[#a::b#] then [#c::d", false, false, "a then [#c::d", "a|b|0,1", ""},
        {"[#a[#b::c#]", false, false, "a[#b", "a[#b|c|0,4", ""},
        {"[#a[#b::c#] [#d::e#]", false, false, "a[#b d", "a[#b|c|0,4 ; d|e|5,1", ""},
        {"[@Tom@] hi", true, false, "@Tom hi", "", "@Tom|0,4"},
        {"[@Tom@] hi", false, false, "[@Tom@] hi", "", ""},
        {"[@a@][@b", true, false, "@a[@b", "", "@a|0,2"},
        // A mention before a link moves the link's range with it.
        {"[@Tom@] [#x::http://a.com#]", true, false, "@Tom x", "x|http://a.com|5,1", "@Tom|0,4"},
        // A mention inside a link's name shrinks the link's range to the shown name.
        {"[#[@Tom@]!::http://a.com#]", true, false, "@Tom!", "[@Tom@]!|http://a.com|0,5", "@Tom|0,4"},
        {"see 10.0.0.1/a and [#x::y#]", false, true, "see 10.0.0.1/a and x",
         "x|y|19,1 ; 10.0.0.1/a|10.0.0.1/a|4,10|bare", ""},
        {"[#www.a.com::www.b.com#] www.c.com", false, true, "www.a.com www.c.com",
         "www.a.com|www.b.com|0,9 ; www.c.com|www.c.com|10,9|bare", ""},
        {"www.c.com", false, false, "www.c.com", "", ""},
        // A face inside an address is read first: the address holds its picture character.
        {"[#n::http://a/恭维#]", false, false, "n", "n|http://a\xEF\xBF\xBC|0,1", ""},
        {"[#/恭维::u#]", false, false, "{/恭维}", "\xEF\xBF\xBC|u|0,1", ""},
    };
    for (const Case& c : cases) {
        PNMarkup::Options o;
        o.mentions = c.mentions;
        o.bareLinks = c.bare;
        const PNMarkup::Result r = PNMarkup::parse(QString::fromUtf8(c.text), o);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spelled(r), QString::fromUtf8(c.shown));
        EXPECT_EQ(linksOf(r), QString::fromUtf8(c.links));
        QStringList ms;
        for (const auto& m : r.mentions) ms << QStringLiteral("%1|%2,%3").arg(m.text).arg(m.range.location).arg(m.range.length);
        EXPECT_EQ(ms.join(" ; "), QString::fromUtf8(c.mentionsOut));
        // Every recorded range lies inside the shown text and covers what it names.
        for (const auto& l : r.links) {
            ASSERT_LE(l.range.end(), r.shown.size());
            if (l.isOtherLink) {
                EXPECT_EQ(r.shown.mid(l.range.location, l.range.length), l.linkName);
            }
        }
        for (const auto& m : r.mentions) EXPECT_EQ(r.shown.mid(m.range.location, m.range.length), m.text);
    }
}

TEST(Markup, RangesCountUtf16UnitsAndStrayObjectCharactersStayPlain) {
    // An emoji outside the basic plane is two units; a U+FFFC of the peer's is no face.
    const QString text = QString::fromUtf8("😀") + kObj + "[#n::http://a.com#]/恭维";
    const PNMarkup::Result r = PNMarkup::parse(text, {});
    ASSERT_EQ(r.links.size(), 1);
    EXPECT_EQ(r.links[0].range, (PNRange{3, 1}));
    ASSERT_EQ(r.faces.size(), 1);
    EXPECT_EQ(r.faces[0].position, 4);
    EXPECT_EQ(r.faceIndex[2], -1) << "the peer's own U+FFFC draws no picture";
}

TEST(Markup, BadInputIsReadWithoutHarm) {
    const QString words = PNEmotionHelper::faceWords().join("");
    QString faces;
    while (faces.size() < 5000 * 3) faces += words;
    QString lone;
    for (int i = 0; i < 2000; ++i) lone += QChar(char16_t(0xD800 + i % 64)) + QStringLiteral("[#");
    const QString inputs[] = {
        QString(100 * 1024, QLatin1Char('a')),
        QStringLiteral("a.").repeated(50 * 1024),
        QStringLiteral("[#x::").repeated(20000),
        QStringLiteral("[#a[#b::c#]").repeated(5000),
        QStringLiteral("[@").repeated(30000) + QStringLiteral("@]"),
        faces,
        lone,
        QString::fromUtf8("مرحبا [#رابط::http://a.com#] عالم"),
    };
    for (const QString& in : inputs) {
        PNMarkup::Options o;
        o.mentions = o.bareLinks = true;
        const PNMarkup::Result r = PNMarkup::parse(in, o);
        EXPECT_LE(r.shown.size(), in.size());
        for (const auto& l : r.links) EXPECT_LE(l.range.end(), r.shown.size());
    }
    PNMarkup::Options none;
    EXPECT_GE(PNMarkup::parse(faces, none).faces.size(), 5000);
}
