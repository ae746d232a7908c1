/*
 * Lays out one row for a person and keeps it right as its content or width changes. The subclass
 * setters take a stored row and hand the person and name to showPerson; those for group and
 * activity members also pass a list of pictures to setBadgeImages. Both of these end in layoutRow,
 * which places avatar, name, badge strip and right view from their current sizes. The whole name
 * is kept apart from the label, because the label's text is cut anew at each layout. Avatar, strip
 * and right view may each be null.
 */
#include "ContactCells.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Images.h"

namespace {

constexpr double kCellNameGap = 5;
constexpr double kCellBadgeGlyphSize = 16;

}  // namespace

QImage ContactCell_User::ownerBadgeImage() {
    // Our own small badge: a gold disc with a white star.
    static const bool registered = [] {
        // The static initialiser runs this once per process, at the first call; later calls only
        // look the picture up by name.
        platform::Images::registerPainted(kOwnerBadge, QSizeF(14, 14), [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xf5, 0xa6, 0x23));
            p.drawEllipse(QRectF(0, 0, 14, 14));
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                // Ten points 36 degrees apart alternate between radius 5.5 (even i) and 2.4 (odd
                // i), starting straight up because y grows downwards. i = 0 gives (7, 1.8), the
                // top tip, and i = 1 about (8.4, 5.4), the first notch.
                const double r = i % 2 ? 2.4 : 5.5;
                const double a = -M_PI / 2 + i * M_PI / 5;
                star << QPointF(7 + r * std::cos(a), 7.3 + r * std::sin(a));
            }
            p.setBrush(Qt::white);
            p.drawPolygon(star);
        });
        return true;
    }();
    Q_UNUSED(registered);
    return platform::Images::named(kOwnerBadge).toImage();
}

ContactCell_User::ContactCell_User(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    avatarView_ = new PNAvatarViewEx(std::shared_ptr<CD_User_Protocol>(), this);
    PNView::setSize(avatarView_, QSizeF(kAvatarSize, kAvatarSize));
    nameLbl_ = new QLabel(this);
    // Left to guess the format, QLabel could render a name that contains tags as rich text.
    nameLbl_->setTextFormat(Qt::PlainText);
    nameLbl_->setFont(PNFont::font().pn_middle());
    nameLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(PNString::color(PNColor::c()->pn_cell_user_name()).name()));
    // Comes last, because it runs layoutRow, which needs nameLbl_ to exist.
    setMarginLeft(kDefaultMargin);
}

void ContactCell_User::setAvatarView(PNAvatarViewEx* avatar) {
    // Handing back the current avatar must stop here, or it would be hidden and deleted below.
    if (avatar == avatarView_) return;
    if (avatarView_) {
        // Off the row at once: it is deleted only when the event loop comes round.
        avatarView_->hide();
        avatarView_->deleteLater();
    }
    avatarView_ = avatar;
    if (avatar) {
        avatar->setParent(this);
        avatar->show();
    }
    setMarginLeft(marginLeft_);
}

QWidget* ContactCell_User::nameBackView() {
    if (!nameBackView_) {
        // The strip starts at zero width, so it takes nothing from the name until setBadgeImages
        // widens it. layoutRow tests the pointer and does not call this getter, so there is no
        // recursion.
        nameBackView_ = new QWidget(this);
        PNView::setSize(nameBackView_, QSizeF(0, 0));
        nameBackView_->show();
        layoutRow();
    }
    return nameBackView_;
}

QWidget* ContactCell_User::rightView() {
    if (!rightView_) setRightView(new QWidget(this));
    return rightView_;
}

void ContactCell_User::setRightView(QWidget* view) {
    if (view == rightView_) return;
    if (rightView_) rightView_->deleteLater();
    rightView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutRow();
}

void ContactCell_User::setMarginLeft(double margin) {
    marginLeft_ = margin;
    const double mid = PNView::height(this) / 2;
    if (avatarView_) {
        PNView::setPosition_0_m(avatarView_, QPointF(margin, mid));
        PNView::setPositionx(nameLbl_, PNView::rightSide(avatarView_) + kCellNameGap);
    } else {
        PNView::setPositionx(nameLbl_, margin);
    }
    layoutRow();
}

void ContactCell_User::showPerson(const std::shared_ptr<CD_User_Protocol>& person, const QString& name) {
    if (avatarView_) avatarView_->setUser(person);
    fullName_ = name;
    layoutRow();
}

void ContactCell_User::setBadgeImages(const QList<QImage>& images) {
    QWidget* strip = nameBackView();
    for (QObject* child : strip->children()) delete child;
    double height = 0;
    // Pixels divided by the ratio give points: an image 28 pixels high at ratio 2 counts as 14.
    for (const QImage& image : images) height = std::max(height, image.height() / image.devicePixelRatio());
    PNView::setSize(strip, QSizeF(0, height));
    for (const QImage& image : images) {
        auto* view = new QLabel(strip);
        const QPixmap pixmap = QPixmap::fromImage(image);
        view->setPixmap(pixmap);
        PNView::setSize(view, pixmap.deviceIndependentSize());
        // Each label starts one point past the strip's width so far, then the strip grows to the
        // label's right side. Pictures 14 and 16 wide land at 1 and 16 and leave the strip 32
        // wide.
        PNView::setPosition_0_m(view, QPointF(PNView::width(strip) + 1, height / 2));
        view->show();
        PNView::setWidth(strip, PNView::rightSide(view));
    }
    layoutRow();
}

void ContactCell_User::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    layoutRow();
}

void ContactCell_User::layoutRow() {
    const double w = PNView::width(this), mid = PNView::height(this) / 2;
    if (avatarView_) PNView::setPosition_0_m(avatarView_, QPointF(marginLeft_, mid));
    const double left = avatarView_ ? PNView::rightSide(avatarView_) + kCellNameGap : marginLeft_;
    // What is left for the name. In a row 300 wide with the default margin and avatar and no right
    // view, left is 15 + 38 + 5 = 58 and room is 300 - 58 - 5 = 237; a strip 15 wide cuts that to
    // 222.
    double room = w - left - kCellNameGap;
    if (rightView_) {
        PNView::setPosition_1_m(rightView_, QPointF(w, mid));
        room -= PNView::width(rightView_) - kCellNameGap;
    }
    if (nameBackView_) room -= PNView::width(nameBackView_);
    const QFontMetricsF metrics(nameLbl_->font());
    const QString shown = metrics.elidedText(fullName_, Qt::ElideRight, std::max(0.0, room));
    nameLbl_->setText(shown);
    // The label is no wider than the cut text plus one, so the strip, placed at its right side,
    // follows the name directly.
    PNView::setFrame(nameLbl_, QRectF(left, 0, std::min(metrics.horizontalAdvance(shown) + 1, std::max(0.0, room)),
                                      metrics.height()));
    PNView::setPosition_0_m(nameLbl_, QPointF(left, mid));
    if (nameBackView_) PNView::setPosition_0_m(nameBackView_, QPointF(PNView::rightSide(nameLbl_), mid));
}

// --- subclasses ---

void ContactCell_Friend::setUserFriend(const std::shared_ptr<CD_FriendGroupUser>& row) {
    userFriend_ = row;
    showPerson(row, row ? row->displayName() : QString());
}

void ContactCell_Qun::setUserQun(const std::shared_ptr<CD_QunUser>& row) {
    userQun_ = row;
    showPerson(row, row ? row->displayName() : QString());
    const auto qun = row ? row->qun() : nullptr;
    QList<QImage> badges;
    // The empty test keeps a member without a uid from matching a group without one.
    if (qun && !row->uid().isEmpty() && qun->uid() == row->uid()) badges << ownerBadgeImage();
    setBadgeImages(badges);
}

void ContactCell_Activity::setActivityUser(const std::shared_ptr<CD_ActivityUser>& row) {
    activityUser_ = row;
    const auto member = row ? row->ouser() : nullptr;
    if (avatarView()) avatarView()->setUser(member);
    showPerson(member ? std::static_pointer_cast<CD_User_Protocol>(member) : nullptr,
               row ? row->displayName() : QString());
    QList<QImage> badges;
    // activity_ is read only here and setActivity refreshes nothing, so an activity set afterwards
    // brings no owner badge until the next call.
    if (row && activity_ && !row->uid().isEmpty() && activity_->create_uid() == row->uid()) {
        badges << ownerBadgeImage();
    }
    if (member && member->org_no_disturb()) {
        badges << PNIcon::imageWithCodeHexColor(kNoDisturbGlyph, PNColor::c()->pn_tongxunlu_user_mode(),
                                                kCellBadgeGlyphSize);
    }
    setBadgeImages(badges);
}
