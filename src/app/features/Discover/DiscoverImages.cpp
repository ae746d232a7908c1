#include "DiscoverImages.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <mutex>

#include "uikit/PNImageExtension.h"
#include "foundation/Dispatch.h"
#include "ui/Images.h"

namespace {

QPixmap discoverDrawn(qreal dpr, const QSize& size, const QColor& fill, const QColor& ink, const QString& word,
                      double radius) {
    QFont font;
    font.setPixelSize(std::max(8, size.height() / 3));
    return PNImage::wordField(dpr, size, fill, radius, word, ink, font);
}

}  // namespace

void DiscoverImages::registerDrawnImages() {
    static std::once_flag once;
    platform::dispatchOnce(once, [] {
        using platform::Images;
        Images::registerDrawn(QStringLiteral("PaperTitleImage.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(375, 118), QColor(0xc8, 0x1e, 0x1e), Qt::white, QStringLiteral("Tarvel移动频道"), 0);
        });
        Images::registerDrawn(QStringLiteral("read_read.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(35, 35), QColor(0xe8, 0x4c, 0x3d), Qt::white, QStringLiteral("新"), 5);
        });
        Images::registerDrawn(QStringLiteral("read_unread.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(35, 35), QColor(0xbb, 0xbb, 0xbb), Qt::white, QStringLiteral("阅"), 5);
        });
        Images::registerDrawn(QStringLiteral("scan_code_bg.png"), [](qreal dpr) {
            QPixmap pm(QSize(200, 200) * dpr);
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QPen(QColor(0x2e, 0xcc, 0x71), 4));
            const int l = 24;
            for (const QPoint& c : {QPoint(2, 2), QPoint(198, 2), QPoint(2, 198), QPoint(198, 198)}) {
                const int dx = c.x() < 100 ? l : -l, dy = c.y() < 100 ? l : -l;
                p.drawLine(c, c + QPoint(dx, 0));
                p.drawLine(c, c + QPoint(0, dy));
            }
            return pm;
        });
        Images::registerDrawn(QStringLiteral("scan_line.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(200, 2), QColor(0x2e, 0xcc, 0x71), Qt::white, QString(), 1);
        });
    });
}
