#pragma once
// The four text sizes of the app's system font, by role, and operations on fonts: trait
// queries, re-styling, and stepping a system font up or down while it keeps bold or italic.
// Sizes are in points (1 point = 1 device-independent pixel).
#include <QtGui/QFont>

class PNFont {
public:
    // The shared set, created once on first use.
    static PNFont& font();
    // The system font of that size.
    static QFont fontWithSize(double size);

    PNFont();

    const QFont& pn_smallest() const { return pn_smallest_; }
    const QFont& pn_small() const { return pn_small_; }
    const QFont& pn_middle() const { return pn_middle_; }
    const QFont& pn_big() const { return pn_big_; }
    void setPn_smallest(const QFont& f) { pn_smallest_ = f; }
    void setPn_small(const QFont& f) { pn_small_ = f; }
    void setPn_middle(const QFont& f) { pn_middle_ = f; }
    void setPn_big(const QFont& f) { pn_big_ = f; }

private:
    QFont pn_smallest_;
    QFont pn_small_;
    QFont pn_middle_;
    QFont pn_big_;
};

// Symbolic font traits as the platform numbers them.
enum PNFontTrait : quint32 {
    kPNFontTraitItalic = 1u << 0,
    kPNFontTraitBold = 1u << 1,
    kPNFontTraitMonoSpace = 1u << 10,
};

// Operations on any font.
namespace PNFontExtension {

// The font's size in points.
double pointSize(const QFont& font);
// The font with the size in points, everything else kept.
QFont withPointSize(const QFont& font, double size);

bool isBold(const QFont& font);
bool isItalic(const QFont& font);
bool isMonoSpace(const QFont& font);
// The weight on the platform's scale: 0 regular, 0.4 bold, -0.8 to 0.62 in all.
double fontWeight(const QFont& font);
// Family and size kept; the traits become exactly bold, italic, both or neither.
QFont fontWithBold(const QFont& font);
QFont fontWithItalic(const QFont& font);
QFont fontWithBoldItalic(const QFont& font);
QFont fontWithNormal(const QFont& font);

// The same as fontWithBold and fontWithItalic.
QFont bold(const QFont& font);
QFont italic(const QFont& font);
// The system font one or two points larger or smaller: bold when the font is bold, else
// italic when it is italic, else plain, whatever family the font had.
QFont sd_add1(const QFont& font);
QFont sd_add2(const QFont& font);
QFont sd_sub1(const QFont& font);
QFont sd_sub2(const QFont& font);

}  // namespace PNFontExtension
