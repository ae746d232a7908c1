// Renders each skin's navigation bar, page, a cell and the home tab bar with icon glyphs, and a
// sheet of every icon code, to PNGs under build/test-renders for a person to look at.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

#include "AppCore/PNFrameTransform.h"
#include "AppCore/PNLabelExtension.h"
#include "AppCore/PNStringExtension.h"
#include "AppCore/PNViewExtensions.h"
#include "TestHelpers.h"
#include "Widgets/PNColor.h"
#include "Widgets/PNFont.h"
#include "Widgets/PNIcon.h"

namespace {

QWidget* box(QWidget* parent, const QRectF& frame, const QString& hex) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, PNString::color(hex));
    w->setPalette(pal);
    PNView::setFrame(w, frame);
    return w;
}

QLabel* glyph(QWidget* parent, const QString& code, const QString& hex, double size, const QPointF& centre) {
    QLabel* view = PNIcon::imageViewWithCodeHexColor(code, hex, size);
    view->setParent(parent);
    PNView::setPosition_m_m(view, centre);
    return view;
}

QLabel* text(QWidget* parent, const QString& t, const QFont& font, const QString& hex) {
    QLabel* label = PNLabel::label1LineWithText(t, font);
    label->setParent(parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(hex));
    label->setPalette(pal);
    return label;
}

}  // namespace

TEST(SkinRender, EachSkinsBarsPageAndGlyphs) {
    for (quint64 style = 0; style < 5; ++style) {
        const auto c = PNColor::themeWithColorStyle(style);
        QWidget screen;
        PNView::setFrame(&screen, QRectF(0, 0, 375, 300));
        box(&screen, QRectF(0, 0, 375, 300), c->pn_page_light_bg());
        QWidget* bar = box(&screen, QRectF(0, 0, 375, 64), c->pn_navbar_bg());
        glyph(bar, PNIconCodes::E884, c->pn_navbar_icon_n(), 25, QPointF(22, 42));
        glyph(bar, PNIconCodes::E85F, c->pn_navbar_icon_n(), 25, QPointF(350, 42));
        glyph(bar, PNIconCodes::E852, c->pn_navbar_icon_p(), 25, QPointF(315, 42));
        QLabel* title = text(bar, c->styleName(), PNFontExtension::bold(PNFont::font().pn_middle()), c->pn_navbar_title());
        PNView::setPosition_m_m(title, QPointF(187.5, 42));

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
        for (int i = 0; i < 4; ++i)
            glyph(tabs, codes[i], i == 0 ? c->pn_toolbar_icon_p() : c->pn_toolbar_icon_n(), 26, QPointF(47 + i * 94, 24.5));

        const QString path = testsupport::renderToPng(&screen, QStringLiteral("look_skin_%1").arg(style));
        const QImage shot(path);
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.pixelColor(5, 5), PNString::color(c->pn_navbar_bg()));
        EXPECT_EQ(shot.pixelColor(5, 75), PNString::color(c->pn_page_light_bg()));
    }
}

TEST(SkinRender, EveryIconCode) {
    QWidget sheet;
    PNView::setFrame(&sheet, QRectF(0, 0, 16 * 40, 10 * 40));
    box(&sheet, QRectF(0, 0, 16 * 40, 10 * 40), QStringLiteral("#ffffff"));
    const QStringList codes = PNIconCodes::all();
    for (int i = 0; i < codes.size(); ++i)
        glyph(&sheet, codes[i], QStringLiteral("#333333"), 24, QPointF(20 + (i % 16) * 40, 20 + (i / 16) * 40));
    EXPECT_FALSE(QImage(testsupport::renderToPng(&sheet, QStringLiteral("look_icon_codes"))).isNull());
}
