/*
 * Lays out one fixed-height member row once, in the constructor, and fills it through setUser(),
 * which passes the member to the avatar and the display name to the label.
 */
#include "AnnouncementReadUser_Cell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "stores/CD_OrganizationUser.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNAvatarView.h"
#include "ui/Window.h"

AnnouncementReadUser_Cell::AnnouncementReadUser_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    const int w = int(platform::ScreenMetrics::applicationFrame().width());
    resize(w, int(kRowHeight));
    // Sized here: a widget made without a frame is 100 by 30, and the avatar drew stretched so.
    avatarView_ = new PNAvatarViewEx(QRectF(15, (kRowHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize), this);
    avatarView_->setForceOnline(true);
    nameLbl_ = new QLabel(this);
    nameLbl_->setTextFormat(Qt::PlainText);
    QFont f = nameLbl_->font();
    f.setPixelSize(14);
    nameLbl_->setFont(f);
    nameLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_cell_user_name()));
    // QRect::right() is left + width - 1, so the 1 restores the true edge: an avatar at 15, 38
    // wide, gives 52 + 1 + 5 = 58 for the name.
    const int x = avatarView_->geometry().right() + 1 + 5;
    nameLbl_->setGeometry(x, 0, w - x - 15, int(kRowHeight));
}

void AnnouncementReadUser_Cell::setUser(std::shared_ptr<CD_OrganizationUser> user) {
    user_ = user;
    avatarView_->setUser(user);
    // annModel is read only here, so assign it before calling setUser(); setting it later does not
    // reach the avatar.
    if (annModel)
        avatarView_->setEnterInfo(std::make_shared<PNEnterInfo>(3, annModel->to_org_id));
    nameLbl_->setText(user ? user->displayName() : QString());
}
