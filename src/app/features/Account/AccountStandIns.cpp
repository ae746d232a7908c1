/*
 * Opens the privacy page and registers two login pictures as painters working in logical units, so
 * no image files are needed for them.
 */
#include "AccountStandIns.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "basescreens/BaseViewController.h"
#include "features/Setting/PrivacyStatement_VC.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNFont.h"
#include "ui/Images.h"

namespace AccountStandIns {

void pushPrivacyStatement() { BaseViewController::pushViewController(new PrivacyStatement_VC, true); }

void registerLoginImages() {
    platform::Images::registerPainted(QStringLiteral("login_bg.png"), QSizeF(375, 667), [](QPainter& p) {
        // The gradient runs from top to bottom over the full 667 units of the picture's height,
        // matching the filled rectangle.
        QLinearGradient g(0, 0, 0, 667);
        g.setColorAt(0, QColor(0x8e, 0xc5, 0xfc));
        g.setColorAt(1, QColor(0xe0, 0xf2, 0xe9));
        p.fillRect(QRectF(0, 0, 375, 667), g);
    });
    platform::Images::registerPainted(QStringLiteral("icon.png"), QSizeF(76, 76), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0xcc, 0x66));
        p.drawRoundedRect(QRectF(0, 0, 76, 76), 16, 16);
        p.setFont(PNFont::fontWithSize(40));
        // The pen was turned off to draw the square without an outline; text is drawn with the
        // pen, so without this line the letter would not show.
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 76, 76), Qt::AlignCenter, QStringLiteral("P"));
    });
}

}  // namespace AccountStandIns
