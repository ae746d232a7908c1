// Renders each skin's navigation bar, page, a cell and the home tab bar with icon glyphs, and a
// sheet of every icon code, to PNGs under build/test-renders for a person to look at.
#include "foundation/Paths.h"
#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNViewExtensions.h"
#include "RenderChecks.h"
#include "TestHelpers.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"

namespace {

// Makes a filled rectangle placed in its parent's coordinates and owned by the parent. A plain
// child widget shows its parent through, so the palette colour appears only because auto-fill is
// switched on.
QWidget* box(QWidget* parent, const QRectF& frame, const QString& hex) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, PNString::color(hex));
    w->setPalette(pal);
    PNView::setFrame(w, frame);
    return w;
}

// Builds the icon label without a parent, then hands it to the parent, which deletes it later. The
// point is the centre of the glyph in the parent's coordinates, not its top left corner.
QLabel* glyph(QWidget* parent, const QString& code, const QString& hex, double size, const QPointF& centre) {
    QLabel* view = PNIcon::imageViewWithCodeHexColor(code, hex, size);
    view->setParent(parent);
    PNView::setPosition_m_m(view, centre);
    return view;
}

// The label takes its size from the string and font, so it is left unplaced here and the caller
// positions it once that size is known. QLabel draws plain text in the WindowText colour.
QLabel* text(QWidget* parent, const QString& t, const QFont& font, const QString& hex) {
    QLabel* label = PNLabel::label1LineWithText(t, font);
    label->setParent(parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(hex));
    label->setPalette(pal);
    return label;
}

}  // namespace

// Themes are fetched by index and passed around as a local, so the picture depends on the loop's
// style and not on which skin is current. The screen lives for one pass and takes its child
// widgets with it.
TEST(SkinRender, EachSkinsBarsPageAndGlyphs) {
    for (quint64 style = 0; style < 5; ++style) {
        const auto c = PNColor::themeWithColorStyle(style);
        QWidget screen;
        PNView::setFrame(&screen, QRectF(0, 0, 375, 300));
        // The page goes in first because later siblings stack above earlier ones; created last, it
        // would cover the bar and the cells.
        box(&screen, QRectF(0, 0, 375, 300), c->pn_page_light_bg());
        QWidget* bar = box(&screen, QRectF(0, 0, 375, 64), c->pn_navbar_bg());
        glyph(bar, PNIconCodes::E884, c->pn_navbar_icon_n(), 25, QPointF(22, 42));
        glyph(bar, PNIconCodes::E85F, c->pn_navbar_icon_n(), 25, QPointF(350, 42));
        glyph(bar, PNIconCodes::E852, c->pn_navbar_icon_p(), 25, QPointF(315, 42));
        QLabel* title = text(bar, c->styleName(), PNFontExtension::bold(PNFont::font().pn_middle()), c->pn_navbar_title());
        PNView::setPosition_m_m(title, QPointF(187.5, 42));

        // Row 0 takes the normal cell colour and row 1 the pressed one. They start at y 84 and
        // 134, which leaves a strip of bare page from 64 to 84 under the bar.
        for (int row = 0; row < 2; ++row) {
            QWidget* cell = box(&screen, QRectF(0, 64 + 20 + row * 50, 375, 50), row ? c->pn_cell_bg_p() : c->pn_cell_bg_n());
            glyph(cell, row ? PNIconCodes::E849 : PNIconCodes::E854, row ? c->pn_common() : c->pn_btngray_n(), 25, QPointF(30, 25));
            QLabel* name = text(cell, row ? QStringLiteral("选中的行") : QStringLiteral("通用设置"), PNFont::font().pn_middle(), c->pn_cell_title());
            PNView::setPosition_0_m(name, QPointF(55, 25));
            glyph(cell, PNIconCodes::E821, c->pn_text_gray0(), 14, QPointF(355, 25));
            PNView::attachBottomLine(cell);
        }
        QWidget* button = box(&screen, QRectF(15, 200, 345, 40), c->pn_common());
        QLabel* caption = text(button, QStringLiteral("确定"), PNFont::font().pn_middle(), QStringLiteral("#ffffff"));
        PNView::setPosition_m_m(caption, QPointF(172.5, 20));

        QWidget* tabs = box(&screen, QRectF(0, 251, 375, 49), c->pn_toolbar_bg());
        PNView::attachTopLine(tabs);
        const QString codes[] = {c->iconcode_mainpage_huihua_p(), c->iconcode_mainpage_tongxunlu_n(),
                                 c->iconcode_mainpage_faxian_n(), c->iconcode_mainpage_gengduo_n()};
        // Centres fall at 47, 141, 235 and 329. The first tab is shown as selected, so it pairs
        // the _p code with the _p colour while the others use the _n ones.
        for (int i = 0; i < 4; ++i)
            glyph(tabs, codes[i], i == 0 ? c->pn_toolbar_icon_p() : c->pn_toolbar_icon_n(), 26, QPointF(47 + i * 94, 24.5));

        const QString path = testsupport::renderToPng(&screen, QStringLiteral("look_skin_%1").arg(style));
        const QImage shot(path);
        ASSERT_FALSE(shot.isNull());
        // Both points are image pixels and hold at one pixel per widget unit. (5, 5) is in the
        // bar, clear of the left glyph that starts near x 9, and (5, 75) is in the page strip
        // above the first cell.
        EXPECT_EQ(shot.pixelColor(5, 5), PNString::color(c->pn_navbar_bg()));
        EXPECT_EQ(shot.pixelColor(5, 75), PNString::color(c->pn_page_light_bg()));
    }
}

// Works in two halves: first each code is drawn on one sheet and its ink measured, then the icon
// table, the sources and the themes are compared to see which codes may appear as a question mark.
TEST(SkinRender, EveryIconCodeDrawsInkInsideItsBoxAndQuestionMarksOnlyForUnassignedCodes) {
    // A 24 unit glyph in a 40 unit cell leaves 8 units free on each side, so ink that spills out
    // can be measured before it reaches a neighbour.
    constexpr int kCell = 40, kGlyph = 24, kColumns = 16;
    const QStringList codes = PNIconCodes::all();
    // Rounds up so a part-filled last row still gets space: 16 codes give 1 row, 17 give 2.
    const int rows = int((codes.size() + kColumns - 1) / kColumns);
    QWidget sheet;
    PNView::setFrame(&sheet, QRectF(0, 0, kColumns * kCell, rows * kCell));
    // The ink search below compares against white, so the sheet needs this exact background.
    box(&sheet, QRectF(0, 0, kColumns * kCell, rows * kCell), QStringLiteral("#ffffff"));
    for (int i = 0; i < codes.size(); ++i)
        glyph(&sheet, codes[i], QStringLiteral("#333333"), kGlyph,
              QPointF(kCell / 2 + (i % kColumns) * kCell, kCell / 2 + (i / kColumns) * kCell));
    const QImage shot(testsupport::renderToPng(&sheet, QStringLiteral("look_icon_codes")));
    ASSERT_FALSE(shot.isNull());
    // The PNG may have more pixels than the sheet has units, so later rectangles are scaled by the
    // measured ratio; a 1280 pixel image of the 640 unit sheet gives 2.
    const double scale = shot.width() / double(kColumns * kCell);
    for (int i = 0; i < codes.size(); ++i) {
        // Must repeat the drawing formula above. Code 17 is in column 1, row 1, so its centre is
        // (60, 60), its cell spans 40 to 80 and its glyph box 48 to 72.
        const QPointF centre(kCell / 2 + (i % kColumns) * kCell, kCell / 2 + (i / kColumns) * kCell);
        const QRect cell = QRectF((centre - QPointF(kCell / 2, kCell / 2)) * scale, QSizeF(kCell, kCell) * scale).toRect();
        const QRect glyphBox =
            QRectF((centre - QPointF(kGlyph / 2.0, kGlyph / 2.0)) * scale, QSizeF(kGlyph, kGlyph) * scale).toAlignedRect();
        const QRect ink = rendercheck::inkBounds(shot, cell, Qt::white);
        const QString name = PNIcon::glyphNameForCode(codes[i]);
        EXPECT_FALSE(ink.isEmpty()) << name.toStdString() << " draws nothing";
        // One extra pixel on each side tolerates soft edges and rounding.
        EXPECT_TRUE(glyphBox.adjusted(-1, -1, 1, 1).contains(ink)) << name.toStdString() << " leaves its box";
    }

    // "?" marks a code that no screen gives a meaning; a code the app draws never shows it.
    QFile table(platform::Paths::resources() + QStringLiteral("/icons/pn_icons.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> unassigned;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        // Column 0 holds the code in hex and column 3 its meaning. Splitting keeps empty columns,
        // so the positions stay fixed; short lines and # lines are skipped.
        if (f.size() >= 4 && !line.startsWith(u'#') && f[3].trimmed() == QStringLiteral("unassigned")) unassigned << f[0];
    }
    // With an empty set the last loop of this test would pass without proving anything.
    EXPECT_FALSE(unassigned.isEmpty());
    for (const QString& code : codes) {
        // Turns the character into the table's spelling, so 0xE85F becomes "E85F".
        const QString hex = QString::number(code.at(0).unicode(), 16).toUpper();
        // Comparing two booleans checks both directions: an unassigned code must be the question
        // mark, and an assigned one must not be.
        EXPECT_EQ(PNIcon::glyphNameForCode(code) == QStringLiteral("question"), unassigned.contains(hex)) << hex.toStdString();
    }
    QSet<QString> used;
    // The capture holds the three digits after the E, so the E is put back when a match is stored.
    const QRegularExpression useOfCode(QStringLiteral("PNIconCodes::E([0-9A-F]{3})"));
    QDirIterator sources(platform::Paths::sourceTree() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile f(sources.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = useOfCode.globalMatch(text); m.hasNext();) used << QStringLiteral("E") + m.next().captured(1);
    }
    // Codes that reach the screen through a theme are read from its getters, in both tab states,
    // so they count however the skins spell them.
    for (quint64 style = 0; style < 5; ++style) {
        const auto c = PNColor::themeWithColorStyle(style);
        for (const QString& code : {c->iconcode_mainpage_huihua_n(), c->iconcode_mainpage_huihua_p(),
                                    c->iconcode_mainpage_tongxunlu_n(), c->iconcode_mainpage_tongxunlu_p(),
                                    c->iconcode_mainpage_faxian_n(), c->iconcode_mainpage_faxian_p(),
                                    c->iconcode_mainpage_gengduo_n(), c->iconcode_mainpage_gengduo_p()})
            used << QString::number(code.at(0).unicode(), 16).toUpper();
    }
    // Guards against a scan that found next to nothing, which would leave the loop below with
    // little to check.
    EXPECT_GT(used.size(), 10);
    for (const QString& code : used) EXPECT_FALSE(unassigned.contains(code)) << code.toStdString() << " is drawn as \"?\"";
}
