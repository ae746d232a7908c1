/*
 * Turns the current skin's style number into picture names and bubble text colours, and fetches
 * the pictures themselves from the screen layer's images. Whatever fetches or paints a picture
 * calls PNSkinImages::registerImages() first, since a drawing can be found by name only once it is
 * registered. The style is read again on each call and nothing is kept here, so a change of skin
 * shows in the next call.
 */
#include "foundation/PNStyleImageHelper.h"

#include "foundation/PNColor.h"
#include "foundation/PNSkinImages.h"
#include "ui/Images.h"

namespace {

constexpr qint64 kContentTypeSms = 5;
constexpr quint64 kWhiteBubbleStyle = 2;

quint64 currentStyle() { return PNColor::c()->style(); }

QColor bubbleGrey() { return QColor::fromRgbF(13 / 255.f, 13 / 255.f, 13 / 255.f, 1.f); }

}  // namespace

QImage PNStyleImageHelper::imageNamed(const QString& name) {
    PNSkinImages::registerImages();
    return platform::Images::named(name).toImage();
}

QImage PNStyleImageHelper::ad_bg_image() { return ad_bg_pixmap().toImage(); }

QPixmap PNStyleImageHelper::ad_bg_pixmap() {
    PNSkinImages::registerImages();
    QPixmap picture = platform::Images::named(QStringLiteral("ad_bg_%1.png").arg(currentStyle()));
    // A style without a header of its own, say 7, finds nothing under "ad_bg_7.png" and gets the
    // picture of style 0.
    if (picture.isNull()) picture = platform::Images::named(QStringLiteral("ad_bg_0.png"));
    return picture;
}

void PNStyleImageHelper::prepare_ad_bg() {
    PNSkinImages::registerImages();
    platform::Images::paintInBackground(QStringLiteral("ad_bg_%1.png").arg(currentStyle()));
}

QImage PNStyleImageHelper::skin_bg_imageWithStyle(quint64 style) {
    return imageNamed(QStringLiteral("skin_bg_%1.png").arg(style));
}

QString PNStyleImageHelper::bubbleMineImageName() {
    return QStringLiteral("bubbleMine_%1.png").arg(currentStyle());
}

QString PNStyleImageHelper::bubbleMineAudioImageName() {
    return QStringLiteral("bubbleMineAudio_%1.png").arg(currentStyle());
}

QString PNStyleImageHelper::bubbleMineAudioImageName(qint64 frame) {
    // Style 3 with frame 2 gives "audioPlayMine12.png": the series digit comes first, then the
    // frame, which is not checked against kAudioFrameCount.
    return currentStyle() <= 1 ? QStringLiteral("audioPlayMine0%1.png").arg(frame)
                               : QStringLiteral("audioPlayMine1%1.png").arg(frame);
}

QColor PNStyleImageHelper::bubbleMineTextColor() {
    return currentStyle() == kWhiteBubbleStyle ? QColor(Qt::white) : bubbleGrey();
}

QColor PNStyleImageHelper::bubbleTextColor(qint64 contentType, bool isMyMessage) {
    // An own SMS stays grey even in skin 2, where other own messages turn white.
    if (contentType != kContentTypeSms && isMyMessage) return bubbleMineTextColor();
    return bubbleGrey();
}
