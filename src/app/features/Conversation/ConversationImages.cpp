#include "ConversationImages.h"

#include <mutex>

#include "client/NoticeManager/NoticeChatRows.h"
#include "features/Activity/Logic/ActivityNoticeHandlers.h"
#include "features/Discover/DiscoverImages.h"
#include "uikit/PNImageExtension.h"
#include "foundation/Dispatch.h"
#include "foundation/PNIconCodes.h"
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
    // Rows of discussion groups show an application's picture.
    DiscoverImages::registerDrawnImages();
    static std::once_flag once;
    platform::dispatchOnce(once, [] {
        platform::Images::registerDrawn(NoticeCategoryManage_Activity::kRowImage, [](qreal dpr) {
            // The meeting glyph on the activities' own field.
            return DiscoverImages::glyphField(dpr, QSize(80, 80), QColor(0xf5, 0x8b, 0x2c), 12, PNIconCodes::E84D, Qt::white, 44);
        });
        platform::Images::registerDrawn(noticechat::kCallRowImage, [](qreal dpr) {
            // The call history: a telephone on a green field.
            return DiscoverImages::glyphField(dpr, QSize(80, 80), QColor(0x45, 0xc0, 0x1a), 12, PNIconCodes::E82B, Qt::white, 44);
        });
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
