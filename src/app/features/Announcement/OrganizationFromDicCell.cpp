/*
 * A table row with a picture and an organisation name, filled from a dictionary. The constructor
 * shows a placeholder and sizes the picture label by it; setInfo sets the name at once and swaps
 * the picture when its download arrives.
 */
#include "OrganizationFromDicCell.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Images.h"
#include "ui/Window.h"

OrganizationFromDicCell::OrganizationFromDicCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    const int w = platform::ScreenMetrics::applicationFrame().width();
    resize(w, int(kRowHeight));
    avatorImageView_ = new QLabel(this);
    const QPixmap placeholder = platform::Images::named(kDefaultPicture);
    avatorImageView_->setPixmap(placeholder);
    // If the placeholder can't be loaded, 40 by 40 keeps the label from collapsing to nothing.
    const QSize side = placeholder.isNull() ? QSize(40, 40) : placeholder.size();
    // Downloaded pictures of another size are stretched to the label, which keeps the
    // placeholder's size.
    avatorImageView_->setScaledContents(true);
    // Centres the picture on (34.5, 30): a 40 by 40 one lands at x 14 (14.5 cut down) and y 10.
    avatorImageView_->setGeometry(int(34.5 - side.width() / 2.0), 30 - side.height() / 2, side.width(), side.height());
    lbName_ = new QLabel(this);
    lbName_->setGeometry(66, 0, w - 60, int(kRowHeight));
    QFont f = lbName_->font();
    f.setPointSizeF(16);
    lbName_->setFont(f);
    lbName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PNView::attachTableViewLine(this, QPointF(0, kRowHeight - 0.5), w, PNString::color(PNColor::c()->pn_cell_line()));
}

void OrganizationFromDicCell::setInfo(const QVariantMap& info) {
    lbName_->setText(info.value(QStringLiteral("org_name")).toString());
    const QString address = info.value(QStringLiteral("org_avatar_breviary_img_url")).toString();
    if (address.isEmpty()) return;
    // The label may be destroyed before the download ends; the QPointer then turns null and the
    // handler does nothing. A null image also leaves the present picture in place.
    QPointer<QLabel> view(avatorImageView_);
    PNImageDownloader::shared().downloadImageForView(avatorImageView_, QUrl(address),
                                                     [view](const QImage& image, const QString&) {
                                                         if (view && !image.isNull()) view->setPixmap(QPixmap::fromImage(image));
                                                     });
}
