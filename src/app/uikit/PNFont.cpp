/*
 * Makes the app's fonts from the application's default font and derives others from them. Sizes
 * are written as pixel sizes, and pointSize reads them back in the same unit, so the stepping
 * functions can add to a size and build a new font from the sum. The trait functions copy the
 * given font and change only bold and italic.
 */
#include "uikit/PNFont.h"

#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>

#include <cmath>

namespace {

constexpr double kSmallest = 13;
constexpr double kSmall = 14;
constexpr double kMiddle = 17;
constexpr double kBig = 22;

QFont systemFont(double size, bool bold, bool italic) {
    QFont f = PNFont::fontWithSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont withTraits(const QFont& font, bool bold, bool italic) {
    QFont f = font;
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont stepped(const QFont& font, double delta) {
    using namespace PNFontExtension;
    // Family and any other attributes of the font are dropped here; only its size and one trait
    // carry over. A bold font of size 14 stepped by 1 gives the bold system font at 15.
    const double size = pointSize(font) + delta;
    if (isBold(font)) return systemFont(size, true, false);
    if (isItalic(font)) return systemFont(size, false, true);
    return systemFont(size, false, false);
}

}  // namespace

PNFont& PNFont::font() {
    static PNFont shared;
    return shared;
}

QFont PNFont::fontWithSize(double size) {
    // The application's default family stands for the system font.
    return PNFontExtension::withPointSize(QGuiApplication::font(), size);
}

// The default family is read when the set is created, so a later change of the application font
// does not reach these four.
PNFont::PNFont()
    : pn_smallest_(fontWithSize(kSmallest)),
      pn_small_(fontWithSize(kSmall)),
      pn_middle_(fontWithSize(kMiddle)),
      pn_big_(fontWithSize(kBig)) {}

namespace PNFontExtension {

double pointSize(const QFont& font) {
    // pixelSize() is -1 for a font sized in typographic points; such a font of 12 counts as 16.
    if (font.pixelSize() > 0) return font.pixelSize();
    // A font sized in typographic points: 72 per inch against 96 logical pixels per inch.
    return font.pointSizeF() * 96.0 / 72.0;
}

QFont withPointSize(const QFont& font, double size) {
    QFont f = font;
    // Qt takes whole, positive pixel sizes only, so 16.5 becomes 17 and anything below 1 becomes
    // 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

// Semi-bold, weight 600, already counts as bold.
bool isBold(const QFont& font) { return font.weight() >= QFont::DemiBold; }
bool isItalic(const QFont& font) { return font.italic(); }
// QFontInfo describes the font actually matched on the system, not the one requested.
bool isMonoSpace(const QFont& font) { return QFontInfo(font).fixedPitch(); }

double fontWeight(const QFont& font) {
    // Qt's 100..900 weights against the platform's weight scale.
    struct Step {
        int qt;
        double platform;
    };
    static constexpr Step kSteps[] = {{100, -0.8}, {200, -0.6}, {300, -0.4}, {400, 0.0},
                                      {500, 0.23}, {600, 0.3},  {700, 0.4},  {800, 0.56},
                                      {900, 0.62}};
    const int w = font.weight();
    if (w <= kSteps[0].qt) return kSteps[0].platform;
    for (size_t i = 1; i < std::size(kSteps); ++i) {
        if (w <= kSteps[i].qt) {
            const Step a = kSteps[i - 1], b = kSteps[i];
            // Linear between the two neighbouring steps: weight 450 lies halfway from 400 to 500
            // and gives 0.115. Weights outside the table take its end values.
            return a.platform + (b.platform - a.platform) * (w - a.qt) / double(b.qt - a.qt);
        }
    }
    return kSteps[std::size(kSteps) - 1].platform;
}

QFont fontWithBold(const QFont& font) { return withTraits(font, true, false); }
// Both traits are written, so a bold font comes back italic and no longer bold.
QFont fontWithItalic(const QFont& font) { return withTraits(font, false, true); }
QFont fontWithBoldItalic(const QFont& font) { return withTraits(font, true, true); }
QFont fontWithNormal(const QFont& font) { return withTraits(font, false, false); }

QFont bold(const QFont& font) { return fontWithBold(font); }
QFont italic(const QFont& font) { return fontWithItalic(font); }

QFont sd_add1(const QFont& font) { return stepped(font, 1); }
QFont sd_add2(const QFont& font) { return stepped(font, 2); }
QFont sd_sub1(const QFont& font) { return stepped(font, -1); }
QFont sd_sub2(const QFont& font) { return stepped(font, -2); }

}  // namespace PNFontExtension
