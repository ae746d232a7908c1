/*
 * Fills a table row with one person's details and passes its two button taps on to the chat and
 * call services. setUser does all the building: it replaces the holder widget with everything in
 * it, then places the new parts by fixed sizes and the given width. The tap handlers take no
 * arguments but read user_ when they run, so they act on the person set last. Avatar, labels and
 * sign let the mouse through, which leaves every tap outside the buttons to the row.
 */
#include "FriendMap_UserCell.h"

#include <QtWidgets/QLabel>

#include "basescreens/ChatScreenServices.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "features/Chat/ChatHandler.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Images.h"

namespace {

constexpr double kAvatarSize = 42;
constexpr double kAvatarLeft = 10;
constexpr double kButtonSize = 30;
constexpr double kButtonGap = 5;
constexpr double kSignSize = 10;
const QColor kProfessionGrey(117, 117, 117);

// Colour goes through the palette's WindowText role, the one QLabel draws plain text with.
QLabel* friendMapLabel(QWidget* parent, const QFont& font, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // names come from other users
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

FriendMap_UserCell::FriendMap_UserCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {}

// May be called again on the same cell. The layout is computed once from `width`, so a new width
// needs a new call. A null user leaves an empty row.
void FriendMap_UserCell::setUser(const std::shared_ptr<CD_User>& user, const QString& sign, double width) {
    user_ = user;
    sign_ = sign;
    resize(int(width), int(kRowHeight));
    contentView()->resize(int(width), int(kRowHeight));
    // The row's own widgets live in one holder, made anew: the cell's own parts stay.
    delete holder_;
    holder_ = new QWidget(contentView());
    holder_->setGeometry(0, 0, int(width), int(kRowHeight));
    holder_->show();
    QWidget* content = holder_;
    // These widgets were children of the old holder and died with it; cleared before the early
    // return, the accessors give null for an empty row.
    chatBtn_ = callBtn_ = nullptr;
    nameLbl_ = nullptr;
    if (!user) return;
    const auto enter = std::make_shared<PNEnterInfo>(PNEnterInfo::FriendMap, QStringLiteral("0"));
    const QString accent = PNColor::c()->pn_common();

    auto* avatar = new PNAvatarViewEx(std::static_pointer_cast<CD_User_Protocol>(user), content);
    // Top is (56 - 42) / 2 = 7, so the avatar covers x 10 to 52 and y 7 to 49; QRectF::right() is
    // the true edge 52, without QRect's minus one.
    const QRectF avatarFrame(kAvatarLeft, (kRowHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
    avatar->setGeometry(avatarFrame.toRect());
    avatar->setEnterInfo(enter);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);  // a tap goes to the row
    avatar->show();

    chatBtn_ = new platform::Button(platform::Button::Type::Custom, content);
    // Buttons are placed from the right edge inwards: at width 320 chat starts at 320 - 5 - 30 =
    // 285 and call at 285 - 5 - 30 = 250, both at y 13.
    chatBtn_->setGeometry(int(width - kButtonGap - kButtonSize), int((kRowHeight - kButtonSize) / 2), int(kButtonSize),
                          int(kButtonSize));
    chatBtn_->setBackgroundImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E862, accent, kButtonSize)));
    chatBtn_->onTouchUpInside([this] { _handleChat(); });
    chatBtn_->show();
    callBtn_ = new platform::Button(platform::Button::Type::Custom, content);
    callBtn_->setGeometry(chatBtn_->x() - kButtonGap - int(kButtonSize), chatBtn_->y(), int(kButtonSize), int(kButtonSize));
    callBtn_->setBackgroundImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(PNIconCodes::E863, accent, kButtonSize)));
    callBtn_->onTouchUpInside([this] { _handleCall(); });
    callBtn_->show();

    const double textLeft = avatarFrame.right() + 5;
    const double maxWidth = callBtn_->x() - avatarFrame.right() + 7;
    nameLbl_ = friendMapLabel(content, PNFont::font().pn_middle(), PNString::color(PNColor::c()->pn_text_black()));
    nameLbl_->setText(user->displayName());
    nameLbl_->adjustSize();
    nameLbl_->setGeometry(int(textLeft), int(avatarFrame.top()), int(qMin<double>(nameLbl_->width(), maxWidth)),
                          nameLbl_->height());
    nameLbl_->show();
    auto* profession = friendMapLabel(content, PNFont::font().pn_small(), kProfessionGrey);
    profession->setText(user->profession());
    profession->adjustSize();
    // Lines the text's bottom up with the avatar's, as the name is lined up with its top: a 14
    // high label starts at 49 - 14 = 35.
    profession->setGeometry(int(textLeft), int(avatarFrame.bottom() - profession->height()),
                            int(qMin<double>(profession->width(), maxWidth)), profession->height());
    profession->show();

    auto* signView = new platform::ImageView(content);
    // Centred one pixel inside the avatar's lower right corner: x = 52 - 1 - 5 = 46, y = 49 - 1 -
    // 5 = 43. Being created after the avatar, it is stacked above it.
    signView->setGeometry(int(avatarFrame.right() - 1 - kSignSize / 2), int(avatarFrame.bottom() - 1 - kSignSize / 2),
                          int(kSignSize), int(kSignSize));
    if (!sign.isEmpty()) signView->setImage(platform::Images::named(sign));
    signView->setAttribute(Qt::WA_TransparentForMouseEvents);
    signView->show();
}

void FriendMap_UserCell::_handleChat() {
    if (user_) ChatHandler::GoUserChatWithUser(user_, PNEnterInfo::FriendMap, QStringLiteral("0"));
}

void FriendMap_UserCell::_handleCall() {
    if (!user_) return;
    // The call service is a hook that may be unset; a tap then does nothing.
    const auto& call = ChatScreenServices::shared().callUser;
    if (call) call(user_->uid(), PNEnterInfo(PNEnterInfo::FriendMap, QStringLiteral("0")).getDictionaryObject());
}
