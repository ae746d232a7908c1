#include "ConversationImages.h"

#include <mutex>

#include "uikit/PNImageExtension.h"
#include "foundation/Dispatch.h"
#include "ui/Images.h"

namespace {

// A filled field with a word in its middle.
QPixmap conversationDrawnImage(qreal dpr, const QSize& size, const QColor& fill, const QColor& ink,
                               const QString& word, double fontSize, double radius) {
    QFont font;
    font.setPointSizeF(fontSize);
    return PNImage::wordField(dpr, size, fill, radius, word, ink, font);
}

}  // namespace

void ConversationImages::registerDrawnImages() {
    static std::once_flag once;
    platform::dispatchOnce(once, [] {
        platform::Images::registerDrawn(kNoticePicture, [](qreal dpr) {
            return conversationDrawnImage(dpr, QSize(80, 80), QColor(0x45, 0x9d, 0xf5), Qt::white,
                                          QStringLiteral("通"), 30, 12);
        });
        platform::Images::registerDrawn(kBannerLoading, [](qreal dpr) {
            return conversationDrawnImage(dpr, QSize(375, 150), QColor(0xee, 0xee, 0xee), QColor(120, 120, 120),
                                          QStringLiteral("活动"), 18, 0);
        });
        platform::Images::registerDrawn(kBannerMore, [](qreal dpr) {
            return conversationDrawnImage(dpr, QSize(375, 150), QColor(0xf5, 0xf5, 0xf5), QColor(120, 120, 120),
                                          QStringLiteral("查看更多活动"), 18, 0);
        });
    });
}
