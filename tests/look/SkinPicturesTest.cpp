// The pictures the skins name: each exists for each skin, is not blank and is drawn in its
// skin's colours; and the places that show them (a profile header, an own chat bubble with
// its voice frames, the skin chooser's previews, the organisation and group avatars) rendered in
// skins 0 and 1, for a person to look at.
#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtWidgets/qdrawutil.h>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/PNStringExtension.h"
#include "RenderChecks.h"
#include "TestHelpers.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNSkinImages.h"
#include "foundation/PNStyleImageHelper.h"

namespace {

// The inverse of rendercheck::isInk: two colours are near when the second, taken as background,
// would not make the first count as ink.
bool near(const QColor& a, const QColor& b, int tolerance = 6) { return !rendercheck::isInk(a, b, tolerance); }

// Takes fractions from 0 to 1 and scales by size minus one, so 1.0 lands on the last pixel and not
// past it. In a picture 100 wide, 0.4 reads column int(39.6) = 39.
QColor at(const QImage& image, double xFraction, double yFraction) {
    return image.pixelColor(int(xFraction * (image.width() - 1)), int(yFraction * (image.height() - 1)));
}

// Draws a picture into a widget, stretched by its cap insets when it has some.
class PictureView : public QWidget {
public:
    PictureView(const QImage& image, const QMargins& caps, QWidget* parent) : QWidget(parent), image_(image), caps_(caps) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPixmap pm = QPixmap::fromImage(image_);
        // Null caps stretch the whole picture over the widget. Otherwise qDrawBorderPixmap keeps
        // the corners at their own size and stretches only the parts between them, so a bubble's
        // corners aren't distorted.
        if (caps_.isNull()) p.drawPixmap(rect(), pm);
        else qDrawBorderPixmap(&p, rect(), caps_, pm);
    }

private:
    QImage image_;
    QMargins caps_;
};

// The parent takes ownership of the label. QLabel draws plain text in the palette's WindowText
// role, so the colour is set there, on a copy of the palette that is then put back.
QLabel* textIn(QWidget* parent, const QString& text, const QFont& font, const QColor& colour) {
    QLabel* l = PNLabel::label1LineWithText(text, font);
    l->setParent(parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

}  // namespace

TEST(SkinPictures, EveryNamedPictureExistsForEverySkinIsNotBlankAndTakesItsSkinsColours) {
    const auto image = [](const QString& name) { return PNStyleImageHelper::imageNamed(name); };
    QStringList perSkin;
    for (int style = 0; style < PNSkinImages::kStyleCount; ++style) {
        // Themes are fetched by number here, so this loop doesn't touch the current skin.
        const auto theme = PNColor::themeWithColorStyle(quint64(style));
        for (const char* pattern : {"ad_bg_%1.png", "skin_bg_%1.png", "bubbleMine_%1.png", "bubbleMineAudio_%1.png"}) {
            const QString name = QString::fromLatin1(pattern).arg(style);
            const QImage pic = image(name);
            // Stops on a missing picture, because the pixel reads below need a real image.
            ASSERT_FALSE(pic.isNull()) << name.toStdString();
            // A flat fill has one colour, so asking for three rules out a plain rectangle.
            EXPECT_GE(rendercheck::distinctColours(pic), 3) << name.toStdString() << " is blank";
            perSkin << name;
        }
        // The header starts in the bar colour; the preview's bar is the bar colour; the own
        // bubble takes the skin's tint (its strong accent where bubble text is white).
        const QImage header = image(QStringLiteral("ad_bg_%1.png").arg(style));
        EXPECT_TRUE(near(header.pixelColor(0, 0), PNString::color(theme->pn_navbar_bg()), 12)) << style;
        const QImage preview = image(QStringLiteral("skin_bg_%1.png").arg(style));
        EXPECT_TRUE(near(at(preview, 0.1, 0.05), PNString::color(theme->pn_navbar_bg()))) << style;
        const QImage bubble = image(QStringLiteral("bubbleMine_%1.png").arg(style));
        const QColor fill = PNString::color(style == 2 ? theme->pn_common() : theme->pn_vote_selected());
        EXPECT_TRUE(near(at(bubble, 0.4, 0.5), fill)) << style;
        EXPECT_EQ(bubble.pixelColor(bubble.width() - 1, 0).alpha(), 0) << "the tail leaves the corner clear";
    }
    for (int series = 0; series < 2; ++series) {
        // Starting from zero means frame 1 must already show some ink; each later frame must then
        // have strictly more than the one before.
        int previousInk = 0;
        for (int frame = 1; frame < PNSkinImages::kAudioFrameCount; ++frame) {
            // Series 1 and frame 2 give audioPlayMine12.png.
            const QImage pic = image(QStringLiteral("audioPlayMine%1%2.png").arg(series).arg(frame));
            ASSERT_FALSE(pic.isNull());
            // Against a transparent background with tolerance 0, any pixel that differs from clear
            // counts.
            const int ink = rendercheck::inkCount(pic, pic.rect(), Qt::transparent, 0);
            EXPECT_GT(ink, previousInk) << "each frame shows one wave more";
            previousInk = ink;
        }
        // Frame 0 stands outside the growth check and only has to exist. The name is joined from
        // two parts because arg() would read "%10" as place marker ten: series 1 would give
        // audioPlayMine1.png instead of audioPlayMine10.png.
        EXPECT_FALSE(image(QStringLiteral("audioPlayMine%1").arg(series) + QStringLiteral("0.png")).isNull());
    }
    for (const char* name : {"trv_pic.png", "qun_pic.png"}) {
        const QImage pic = image(QString::fromLatin1(name));
        ASSERT_FALSE(pic.isNull()) << name;
        EXPECT_GE(rendercheck::distinctColours(pic), 2) << name;
    }
    EXPECT_TRUE(PNSkinImages::imageNames().contains(perSkin.first()));

    // The helper answers the current skin's pictures.
    PNColor::reloadShared();
    for (quint64 style : {0ull, 1ull}) {
        // The current skin is shared state, so it must be switched before c() and the helper's
        // pictures are read.
        PNColor::changeStyle(style);
        const auto theme = PNColor::c();
        EXPECT_TRUE(near(PNStyleImageHelper::ad_bg_image().pixelColor(0, 0), PNString::color(theme->pn_navbar_bg()), 12));
        EXPECT_FALSE(PNStyleImageHelper::imageNamed(PNStyleImageHelper::bubbleMineImageName()).isNull());
        EXPECT_FALSE(PNStyleImageHelper::imageNamed(PNStyleImageHelper::bubbleMineAudioImageName(2)).isNull());
        EXPECT_FALSE(PNStyleImageHelper::skin_bg_imageWithStyle(style).isNull());
    }
    // Puts skin 0 back so that later tests in the same process don't inherit skin 1.
    PNColor::changeStyle(0);
}

TEST(SkinPictures, ScreensThatShowThemInSkinsZeroAndOne) {
    PNColor::reloadShared();
    for (quint64 style : {0ull, 1ull}) {
        PNColor::changeStyle(style);
        const auto theme = PNColor::c();
        // Lives for one pass of the loop and deletes the widgets parented to it, so the plain new
        // calls below need no delete.
        QWidget screen;
        PNView::setFrame(&screen, QRectF(0, 0, 375, 420));
        screen.setAutoFillBackground(true);
        QPalette pal = screen.palette();
        pal.setColor(QPalette::Window, PNString::color(theme->pn_chat_bg()));
        screen.setPalette(pal);

        // Profile header: the skin's background, the organisation avatar, a name on it.
        auto* header = new PictureView(PNStyleImageHelper::ad_bg_image(), {}, &screen);
        // The header sits at the screen's origin, so positions inside it are also screen
        // positions; the avatar check further down relies on this.
        PNView::setFrame(header, QRectF(QPointF(0, 0), PNSkinImages::kHeaderSize));
        auto* org = new PNAvatarView(QRectF(20, 90, 60, 60), header);
        org->setAvatarPath(QStringLiteral("trv_pic.png"));
        auto* group = new PNAvatarView(QRectF(90, 90, 60, 60), header);
        group->setAvatarPath(QStringLiteral("qun_pic.png"));
        QLabel* name = textIn(header, QStringLiteral("城东志愿者协会"), PNFont::font().pn_big(), Qt::white);
        PNView::setPosition_0_m(name, QPointF(160, 120));

        // An own text message and an own voice message, bubbles stretched by their caps.
        auto* text = new PictureView(PNStyleImageHelper::imageNamed(PNStyleImageHelper::bubbleMineImageName()),
                                     PNSkinImages::kBubbleCapInsets, &screen);
        // Covers x 150 to 365 and y 195 to 239; the two bubble samples below are chosen from these
        // numbers and must move with them.
        PNView::setFrame(text, QRectF(150, 195, 215, 44));
        QLabel* words = textIn(text, QStringLiteral("今晚七点在活动室集合"), PNFont::font().pn_middle(),
                               PNStyleImageHelper::bubbleMineTextColor());
        PNView::setPosition_0_m(words, QPointF(12, 22));
        auto* voice = new PictureView(PNStyleImageHelper::imageNamed(PNStyleImageHelper::bubbleMineAudioImageName()),
                                      PNSkinImages::kBubbleCapInsets, &screen);
        PNView::setFrame(voice, QRectF(255, 250, 110, 44));
        // A child of the voice bubble, so its offset of 70, 12 puts it at 325, 262 on the screen.
        auto* wave = new PictureView(PNStyleImageHelper::imageNamed(PNStyleImageHelper::bubbleMineAudioImageName(3)), {}, voice);
        PNView::setFrame(wave, QRectF(70, 12, 20, 20));

        // The skin chooser's previews, the current skin first.
        for (int i = 0; i < PNSkinImages::kStyleCount; ++i) {
            auto* preview = new PictureView(PNStyleImageHelper::skin_bg_imageWithStyle(quint64(i)), {}, &screen);
            // Each preview is 65 wide with a gap of 8. A fifth would end at 8 + 4 * 73 + 65 = 365,
            // inside the width of 375, while a sixth would end at 438 and be cut off.
            PNView::setFrame(preview, QRectF(8 + i * 73, 310, 65, 100));
        }
        screen.show();
        // The style number in the name keeps the two skins' pictures apart for viewing.
        const QImage shot(testsupport::renderToPng(&screen, QStringLiteral("look_skin_pictures_%1").arg(style)));
        ASSERT_FALSE(shot.isNull());
        // The shot may have more pixels than the layout has units. At a width of 750 the scale is
        // 2, and the layout point 300, 200 is read at pixel 600, 400.
        const double scale = shot.width() / 375.0;
        const QColor bubbleColour = PNString::color(style == 2 ? theme->pn_common() : theme->pn_vote_selected());
        EXPECT_TRUE(near(shot.pixelColor(int(2 * scale), int(2 * scale)), PNString::color(theme->pn_navbar_bg()), 12));
        EXPECT_TRUE(near(shot.pixelColor(int(300 * scale), int(200 * scale)), bubbleColour)) << "bubble stretched whole";
        // This point is 2 from the bubble's left edge and 4 from its bottom, close to the rounded
        // corner. Stretching the corner along with the middle could push the fill away from here.
        EXPECT_TRUE(near(shot.pixelColor(int(152 * scale), int(235 * scale)), bubbleColour)) << "bubble corner kept";
        // The organisation avatar's frame, turned from layout units into shot pixels.
        const QRect avatarArea = QRectF(QPointF(20, 90) * scale, QSizeF(60, 60) * scale).toRect();
        const int notWhite = rendercheck::inkCount(shot, avatarArea, Qt::white, 30);
        // inkCount gives the pixels that differ from white, so area minus that count is the nearly
        // white ones. At scale 1 the area is 3600 pixels, and more than 200 of them must be white.
        EXPECT_GT(avatarArea.width() * avatarArea.height() - notWhite, 200) << "the building shows in white";
        EXPECT_GT(rendercheck::inkCount(shot, avatarArea, PNString::color(PNColor::themeWithColorStyle(0)->pn_common()), 30), 200);
        // The clipped texts are joined into the failure message, so a failing run names the labels
        // that didn't fit.
        EXPECT_TRUE(rendercheck::clippedTexts(&screen).isEmpty()) << rendercheck::clippedTexts(&screen).join('\n').toStdString();
    }
    PNColor::changeStyle(0);
}
