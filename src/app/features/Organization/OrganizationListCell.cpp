/*
 * Draws a row with an avatar and a name, and puts a second line under the name when there is
 * detail to show. Setting an organisation, switching a flag and resizing all end in
 * layoutControls, which asks detailText for the line and picks the one-line or two-line
 * arrangement. The detail label is made at the first call of either flag setter, so flags and
 * organisation may be set in either order.
 */
#include "OrganizationListCell.h"

#include <QtWidgets/QLabel>

#include "basescreens/ShareMethods.h"
#include "stores/CD_Organization.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNStyleImageHelper.h"

namespace {
constexpr double kListCellAvatar = 47;
}  // namespace

OrganizationListCell::OrganizationListCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    // Must run before anything else: setModel and layoutControls use the avatar and the name label
    // without a null test.
    initControl();
}

OrganizationListCell::~OrganizationListCell() = default;

void OrganizationListCell::initControl() {
    avatarView_ = new PNAvatarView(QRectF(15, 4, kListCellAvatar, kListCellAvatar), contentView());
    avatarView_->setAvatarImage(PNStyleImageHelper::imageNamed(QStringLiteral("trv_pic.png")));
    lblName_ = new QLabel(contentView());
    lblName_->setTextFormat(Qt::PlainText);
    QFont f = lblName_->font();
    f.setPointSizeF(15);
    lblName_->setFont(f);
    lblName_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    lblName_->setGeometry(15 + int(kListCellAvatar) + 5, 15, 200, 30);
}

void OrganizationListCell::setModel(const std::shared_ptr<CD_Organization>& org) {
    model_ = org;
    // With null the labels are not touched, but detailText is empty from now on.
    if (!org) return;
    lblName_->setText(org->org_name());
    avatarView_->setAvatarImage(org->org_avatar_local_image());
    avatarView_->setAvatarPath(org->org_avatar_breviary_img_url());
    layoutControls();
}

void OrganizationListCell::ensureDetailLabel() {
    if (detailLbl_) return;
    detailLbl_ = new QLabel(contentView());
    detailLbl_->setTextFormat(Qt::PlainText);
    QFont f = detailLbl_->font();
    f.setPointSizeF(12);
    detailLbl_->setFont(f);
    detailLbl_->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
}

void OrganizationListCell::setShowLowerCount(bool on) {
    ensureDetailLabel();
    showLowerCount_ = on;
    layoutControls();
}

void OrganizationListCell::setShowXingzhen(bool on) {
    ensureDetailLabel();
    showXingzhen_ = on;
    layoutControls();
}

QString OrganizationListCell::detailText() const {
    if (!model_ || !detailLbl_) return {};
    // With 12 members and 3 lower organisations this gives "所有组织成员12个,所有下级组织3个".
    if (showLowerCount_) {
        return QStringLiteral("所有组织成员%1个,所有下级组织%2个")
            .arg(model_->org_user_count_all())
            .arg(model_->lower_org_count_all());
    }
    if (showXingzhen_) return ShareMethods::getDisplayAdministrationName(model_->org_administration_name());
    return {};
}

void OrganizationListCell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    layoutControls();
}

void OrganizationListCell::layoutControls() {
    // A cell without a height yet is laid out as if it were 60 high.
    const int h = height() > 0 ? height() : 60;
    avatarView_->move(15, int((h - kListCellAvatar) / 2));
    const int left = 15 + int(kListCellAvatar) + 5;
    int nameWidth = std::max(0, contentView()->width() - left - 15);
    // With the arrow the width is taken from the whole cell: a cell 320 wide leaves 320 - 67 - 35
    // = 218 for the name.
    if (accessoryType() == AccessoryType::DisclosureIndicator) nameWidth = std::max(0, width() - left - 35);
    const QString text = detailText();
    if (text.isEmpty()) {
        lblName_->setGeometry(left, int((h - 30) / 2), nameWidth, 30);
        if (detailLbl_) detailLbl_->clear();
        return;
    }
    // Text that is not empty proves that detailLbl_ exists, because detailText returns nothing
    // without it. At a height of 60 the name starts at 5 and the detail at 28, so their centres
    // lie 10 above and 13 below the middle of the row.
    detailLbl_->setText(text);
    lblName_->setGeometry(left, int(h / 2.0 - 10 - 15), nameWidth, 30);
    detailLbl_->setGeometry(left, int(h / 2.0 + 13 - 15), nameWidth, 30);
}
