/*
 * Draws the discover pictures in code and registers them under file names, so that Images::named
 * can find them like ordinary resources. registerDrawnImages() hands over one lambda per name,
 * which draws for the scale it is given. The application icons come from the table in appIcons()
 * and pass through glyphField(), the worded pictures through discoverDrawn(), and both end in
 * PNImage::wordField. activityCard() stands apart: it draws at each call and registers nothing.
 */
#include "DiscoverImages.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <mutex>

#include "uikit/PNIcon.h"
#include "uikit/PNImageExtension.h"
#include "foundation/Dispatch.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNSkinImages.h"
#include "stores/CD_ApplicationsManager.h"
#include "ui/Images.h"
#include "ui/Window.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"

namespace {

// The word is a third of the picture's height, but at least 8 pixels: 118 gives 39, 35 gives 11,
// and a height of 2 would give 0 and is raised to 8.
QPixmap discoverDrawn(qreal dpr, const QSize& size, const QColor& fill, const QColor& ink, const QString& word,
                      double radius) {
    QFont font;
    font.setPixelSize(std::max(8, size.height() / 3));
    return PNImage::wordField(dpr, size, fill, radius, word, ink, font);
}

// An application's icon: a white glyph of the icon font on a rounded field of its colour.
QPixmap discoverAppIcon(qreal dpr, const QColor& fill, const QString& code) {
    // The corner radius follows the side: 80 / 5 gives 16.
    const int side = int(DiscoverImages::kAppIconSide);
    return DiscoverImages::glyphField(dpr, QSize(side, side), fill, side / 5.0, code, Qt::white,
                                      int(DiscoverImages::kAppIconGlyph));
}

}  // namespace

// The list is built at the first call and kept for the life of the program, so the returned
// reference stays valid.
const QList<DiscoverImages::AppIcon>& DiscoverImages::appIcons() {
    // The pictures the application store names by application type, drawn as glyphs.
    static const QList<AppIcon> icons = [] {
        struct Look {
            qint64 type;
            QString code;
            QColor fill;
        };
        // Type 8 has no look here: the screens show an industry's own logo for it.
        const Look looks[] = {
            {1, PNIconCodes::E840, QColor(0xe8, 0x4c, 0x3d)},  {2, PNIconCodes::E82C, QColor(0x2e, 0xcc, 0x71)},
            {3, PNIconCodes::E846, QColor(0x34, 0x98, 0xdb)},  {4, PNIconCodes::E802, QColor(0xf3, 0x9c, 0x12)},
            {5, PNIconCodes::E856, QColor(0x9b, 0x59, 0xb6)},  {6, PNIconCodes::E80C, QColor(0xe6, 0x7e, 0x22)},
            {7, PNIconCodes::E83D, QColor(0x1a, 0xbc, 0x9c)},  {9, PNIconCodes::E84B, QColor(0x16, 0xa0, 0x85)},
            {10, PNIconCodes::E857, QColor(0x29, 0x80, 0xb9)}, {11, PNIconCodes::E81E, QColor(0xc0, 0x39, 0x2b)},
        };
        QList<AppIcon> out;
        for (const Look& look : looks) {
            // The name is the key a picture is registered and found by, so a type without a
            // built-in name is left out and the list can be shorter than the table.
            const QString name = CD_ApplicationsManager::builtInIcons().value(look.type);
            if (!name.isEmpty()) out.append({name, look.code, look.fill});
        }
        return out;
    }();
    return icons;
}

QPixmap DiscoverImages::glyphField(qreal dpr, const QSize& size, const QColor& fill, double radius, const QString& code,
                                  const QColor& ink, int glyphPixels) {
    QFont font = PNIcon::iconFontWithSize(glyphPixels);
    // Setting the pixel size again makes glyphPixels a height in pixels, whatever unit the icon
    // font was created with.
    font.setPixelSize(glyphPixels);
    return PNImage::wordField(dpr, size, fill, radius, PNIcon::glyphForCode(code), ink, font);
}

// May be called repeatedly, as the cells do each time they are filled: the once flag lets the
// registrations below run a single time.
void DiscoverImages::registerDrawnImages() {
    static std::once_flag once;
    // The skin's pictures hold the industries' default logo.
    PNSkinImages::registerImages();
    platform::dispatchOnce(once, [] {
        using platform::Images;
        for (const AppIcon& icon : appIcons()) {
            // The lambda keeps its own copies of colour and code, because it runs later, when the
            // picture is asked for.
            Images::registerDrawn(icon.name, [fill = icon.fill, code = icon.code](qreal dpr) {
                return discoverAppIcon(dpr, fill, code);
            });
        }
        Images::registerDrawn(QStringLiteral("PaperTitleImage.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(375, 118), QColor(0xc8, 0x1e, 0x1e), Qt::white, QStringLiteral("Tarvel移动频道"), 0);
        });
        // A newspaper issue's mark says whether it was opened, whatever its age: an old issue
        // never opened is unread, not new.
        Images::registerDrawn(QStringLiteral("read_read.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(35, 35), QColor(0xe8, 0x4c, 0x3d), Qt::white, QStringLiteral("未读"), 5);
        });
        Images::registerDrawn(QStringLiteral("read_unread.png"), [](qreal dpr) {
            return discoverDrawn(dpr, QSize(35, 35), QColor(0xbb, 0xbb, 0xbb), Qt::white, QStringLiteral("已读"), 5);
        });
        Images::registerDrawn(QStringLiteral("scan_code_bg.png"), [](qreal dpr) {
            // The pixmap gets 200 * dpr real pixels, 400 at a scale of 2. Setting the ratio before
            // the painter starts lets the drawing below use coordinates from 0 to 200 at any
            // scale.
            QPixmap pm(QSize(200, 200) * dpr);
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setPen(QPen(QColor(0x2e, 0xcc, 0x71), 4));
            const int l = 24;
            // Each corner gets two arms pointing inwards: from (198, 2) they run to (174, 2) and
            // (198, 26). The 2 pixel inset is half the pen's width, so the stroke is not cut at
            // the picture's edge.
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

// The title's font is a seventh of the card's height, but at least 12 pixels: a height of 140
// gives 20, while 70 would give 10 and is raised to 12.
QPixmap DiscoverImages::activityCard(const QString& title, const QSize& size) {
    QFont font;
    font.setPixelSize(std::max(12, size.height() / 7));
    font.setBold(true);
    return PNImage::wordField(platform::ScreenMetrics::scale(), size, PNString::color(PNColor::c()->pn_common()), 0, title,
                              Qt::white, font);
}
