/*
 * Lays out the row once in the constructor from the frame's height, with the avatar at the left
 * and the name above the person line. setInfo then fills it and can be called again for other
 * data; it also places the date, whose width depends on its text.
 */
#include "OrganizationDetailCell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "stores/CD_Organization.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"

namespace {

QLabel* detailCellLabel(QWidget* parent, const QFont& font, const QString& color) {
    auto* l = new QLabel(parent);
    // Names are shown literally, so markup inside one is not rendered.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return l;
}

}  // namespace

OrganizationDetailCell::OrganizationDetailCell(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    // Without this attribute a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background-color: white;"));
    const double h = frame.height();
    avatarView_ = new PNAvatarView(QRectF(15, 5, h - 10, h - 10), this);
    // QRect::right() is one less than the true edge, hence the + 1. With h = 60 a 50 wide avatar
    // at 15 has right() 64, so the labels start at 70.
    const int x = int(avatarView_->geometry().right() + 1 + 5);
    lbName_ = detailCellLabel(this, PNFont::font().pn_small(), PNColor::c()->pn_text_black());
    lbName_->setGeometry(x, 5, 130, 20);
    lbDate_ = detailCellLabel(this, PNFont::font().pn_smallest(), PNColor::c()->pn_text_gray1());
    lbUserName_ = detailCellLabel(this, PNFont::font().pn_smallest(), PNColor::c()->pn_text_gray1());
    lbUserName_->setGeometry(x, int(h - 25), 200, 20);
}

void OrganizationDetailCell::setInfo(const QString& orgName, const QString& userText, double time, const QString& orgUrl) {
    avatarView_->setAvatarImage(CD_Organization::org_avatar_image_with_name(orgName));
    avatarView_->setAvatarPath(orgUrl);
    lbName_->setText(orgName);
    lbUserName_->setText(userText);
    lbDate_->setText(time < 1 ? QString()
                              : QDateTime::fromMSecsSinceEpoch(qint64(time)).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    lbDate_->adjustSize();
    // Right-aligned with a margin of 5, so it must come after adjustSize() has fitted the label to
    // the new text.
    lbDate_->move(width() - 5 - lbDate_->width(), 5);
}
