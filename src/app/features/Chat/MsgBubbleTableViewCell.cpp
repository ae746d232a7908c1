/*
 * Draws one chat bubble row and handles what the user does with it. setData takes a bubble, lays
 * the row out and hooks into the bubble's callbacks; from then on a change of the message
 * refreshes only the sending mark. The sender's name and avatar come from the local store at once,
 * or from the server later. The content view and the tag are borrowed from the bubble, so they
 * must be handed back before the cell is reused or destroyed. Long presses and the failed button
 * lead to dialogs whose handlers hold the message weakly and act through the hooks in
 * ChatScreenServices.
 */
#include "features/Chat/MsgBubbleTableViewCell.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "features/Chat/ChatBubbleImages.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Chat/ContactsHandler.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/NewMessage.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/Reachability.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "ui/Gesture.h"
#include "ui/Window.h"
#include "ui/LabelElision.h"

Q_LOGGING_CATEGORY(lcBubbleCell, "pellion.chat.cell")

namespace {

// Measured from the avatar's top edge, not its bottom: the bubble starts 18 below the top of the
// avatar and leaves that strip to the name and time.
constexpr double kBubbleTopBelowAvatar = 18;
constexpr double kBubbleGapToAvatar = 5;
// Moves the content off the bubble's centre, away from the avatar: to the right in a left-hand
// bubble, to the left in an own one.
constexpr double kContentShift = 3.5;
constexpr double kShareTagInset = 10;
constexpr double kShareTagGapCell = 5;
constexpr double kNameGap = 13;
constexpr double kTimeGapOwn = 12;
constexpr double kNameMaxWidth = 200;

// Plain text is set because a QLabel otherwise detects rich text by itself, and a display name
// that contains markup would be rendered instead of shown as typed.
QLabel* bubbleCellLabel(QWidget* parent, const QString& colorHex) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_smallest());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(colorHex));
    label->setPalette(pal);
    platform::elideWhenLong(label);
    return label;
}

}  // namespace

MsgBubbleTableViewCell::MsgBubbleTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);

    avatarView_ = new PNAvatarViewEx(QRectF(0, 0, kAvatarSize, kAvatarSize), contentView());
    avatarView_->setForceOnline(true);
    avatarView_->setOnline(true);
    // A long press passes through several states; acting on Began alone gives one call per press,
    // while the finger is still down.
    new platform::LongPressGestureRecognizer(avatarView_, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began) _handleLongTouchAvatarImage();
    });

    nameLabel_ = bubbleCellLabel(contentView(), PNColor::c()->pn_text_black());
    timeLineLabel_ = bubbleCellLabel(contentView(), PNColor::c()->pn_text_gray1());

    bubbleImage_ = new BubbleImageView(contentView());
    new platform::LongPressGestureRecognizer(bubbleImage_, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began) _handleLongTouchBubbleImage();
    });
}

// Qt deletes child widgets with their parent, so borrowed views still attached here would be
// destroyed although the bubble data goes on using them.
MsgBubbleTableViewCell::~MsgBubbleTableViewCell() { releaseContent(); }

// The parent checks matter when the bubble has already moved on: another cell that shows it has
// reparented the views, and detaching them here would take them out of that cell. Views are hidden
// before they lose their parent, since a parentless widget is a window of its own. Calling this
// twice is harmless because both pointers end up null.
void MsgBubbleTableViewCell::releaseContent() {
    // The content view and the tag belong to the bubble data, which may show in another cell.
    if (customView_ && customView_->parent() == bubbleImage_) {
        customView_->hide();
        customView_->setParent(nullptr);
    }
    if (fromView_ && fromView_->parent() == contentView()) {
        fromView_->hide();
        fromView_->setParent(nullptr);
    }
    customView_ = nullptr;
    fromView_ = nullptr;
}

void MsgBubbleTableViewCell::prepareForReuse() {
    UITableViewCellEx::prepareForReuse();
    releaseContent();
}

// True means the row is laid out with its avatar on the left. isShowDataForLeft_ forces that for
// own messages too, and a cell without data also counts as left.
bool MsgBubbleTableViewCell::isElse() const {
    return isShowDataForLeft_ || !data_ || data_->type() == MsgBubbleData::kSomeoneElse;
}

void MsgBubbleTableViewCell::setData(const MsgBubbleDataPtr& data) {
    if (!data) return;
    // Runs before data_ is replaced, so the cell still holds the old bubble while its views are
    // detached. Setting the same bubble again skips this and just lays the row out anew.
    if (data_ && data_ != data) releaseContent();
    data_ = data;
    setupInternalData();
    // The bubble keeps this callback after the cell has moved to other data, which is why
    // reloadCell compares the bubble it is given with data_.
    data_->setMessageChanged(platform::guard(this, [this](MsgBubbleData* d) {
        reloadCell(d);
    }));
    data_->setNeedReladViewAction(platform::guard(this, [this](MsgBubbleData*) {
        if (needReloadView_) needReloadView_(this);
    }));
    // Started after both callbacks are set, so that a change reported during the load already
    // finds this cell listening.
    data_->doLoadNetImage();
}

// Picks the outline image and the two caps that go with it, passed on to BubbleImageView::setImage
// as leftCap and topCap. The caps belong to the particular image: own voice bubbles use 27 and 29,
// own plain ones 15 and 30, so a new image needs its own pair. Content types without a case here
// get the plain outline of their side.
MsgBubbleTableViewCell::BubbleLook MsgBubbleTableViewCell::bubbleLook(bool isElse, quint64 contentType) {
    if (isElse) {
        if (contentType == 5) return {QStringLiteral("bubbleSomeoneSMS.png"), 15, 30};
        if (contentType == Message::kContentVoice) return {QStringLiteral("bubbleSomeoneAudio.png"), 20, 29};
        return {QStringLiteral("bubbleSomeone.png"), 15, 30};
    }
    if (contentType == 5) return {QStringLiteral("bubbleMineSMS.png"), 25, 30};
    if (contentType == Message::kContentVoice) return {PNStyleImageHelper::bubbleMineAudioImageName(), 27, 29};
    return {PNStyleImageHelper::bubbleMineImageName(), 15, 30};
}

// Lays out from the avatar outwards, and the order counts: the name, time and bubble are placed
// from the avatar's edges, the sending mark and the tag from the bubble's frame. Moving a step
// ahead of the one it measures from would use the position left by the previous bubble.
void MsgBubbleTableViewCell::setupInternalData() {
    const bool other = isElse();
    // The width comes from the application frame rather than the cell's present size, because own
    // messages are placed from the right edge and need the final width now.
    const double cellWidth = platform::ScreenMetrics::applicationFrame().width();
    resize(int(cellWidth), height());

    if (other) PNView::setPosition(avatarView_, QPointF(kAvatarMargin, kAvatarMargin));
    else PNView::setPosition(avatarView_, QPointF(cellWidth - kAvatarMargin - kAvatarSize, kAvatarMargin));
    avatarView_->setEnterInfo(enterInfo_);

    // Sender: what the store has now; a record fetched later fills the row when it arrives.
    nameLabel_->clear();
    timeLineLabel_->clear();
    const MessagePtr message = data_->nowMessage();
    std::shared_ptr<CD_User_Protocol> user = message ? _buildUserWithMessage(*message) : nullptr;
    // Called even without a user: it also fills in and places the time, which does not depend on
    // the sender.
    _loadedUser(user);
    if (!user && message) {
        const QString uid = senderUid(*message);
        // Holding the bubble itself, not just its address, keeps the later comparison sound: the
        // address cannot be reused by a new bubble while the request is under way.
        const MsgBubbleDataPtr asked = data_;
        GetData::data().getUserFromServerByUid(uid, platform::guard(this, [this, asked](std::shared_ptr<CD_User> fetched) {
            // The cell may show another bubble by now.
            if (data_ == asked && fetched) _loadedUser(fetched);
        }), FailurePolicy::silent());
    }

    QWidget* content = data_->view();
    const QSizeF contentSize = content ? PNView::size(content) : QSizeF(0, 0);
    const QMarginsF in = data_->insets();
    // The insets widen the outline around the content. Content of 100 by 40 with insets of 15
    // left, 10 right and 8 above and below gives a bubble of 125 by 56. With the avatar's right
    // side at 50, a left-hand bubble starts at 55; with an own avatar's left side at 300, the
    // bubble starts at 300 − 5 − 125 = 170.
    const double bw = contentSize.width() + in.left() + in.right();
    const double bh = contentSize.height() + in.top() + in.bottom();
    const double top = PNView::topSide(avatarView_) + kBubbleTopBelowAvatar;
    const double left = other ? PNView::rightSide(avatarView_) + kBubbleGapToAvatar
                              : PNView::leftSide(avatarView_) - kBubbleGapToAvatar - bw;
    PNView::setFrame(bubbleImage_, QRectF(left, top, bw, bh));
    // A bubble without a message is drawn as content type 1.
    const BubbleLook look = bubbleLook(other, message ? message->contentType : 1);
    bubbleImage_->setImage(look.image, look.leftCap, look.topCap);

    // Whatever the bubble held before is given back first.
    for (QWidget* child : bubbleImage_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // This also covers the same bubble being set again with a new view: setData does not call
        // releaseContent then, so the old view is still a child here.
        if (child != content && child != data_->fromView()) {
            child->hide();
            child->setParent(nullptr);
        }
    }
    customView_ = content;
    if (content) {
        content->setParent(bubbleImage_);
        // Only the sums of the insets count for the position, since the content is centred and
        // then shifted. In a bubble 125 wide the centre lies at 62.5 + 3.5 = 66 on the left side
        // and at 59 on the own side.
        const double cx = bw / 2 + (other ? kContentShift : -kContentShift);
        PNView::setCenter(content, QPointF(cx, bh / 2));
        // Needed even if the view was visible before, because QWidget::setParent hides a widget.
        content->show();
    }
    _handleFailedButtonWithElse(other);

    // The tag becomes a child of the content view, not of the bubble image, because it lies below
    // the outline and a child widget is clipped to its parent.
    fromView_ = data_->fromView();
    if (fromView_) {
        // The tag hangs under the outline, on the bubble's side.
        fromView_->setParent(contentView());
        const double tagTop = PNView::bottomSide(bubbleImage_) + kShareTagGapCell;
        // An own tag is aligned by its right edge: with the bubble at 170, 125 wide, and a tag 40
        // wide, it starts at 170 + 125 − 10 − 40 = 245 and ends 10 short of the bubble's right
        // side.
        if (other) PNView::setPosition(fromView_, QPointF(left + kShareTagInset, tagTop));
        else PNView::setPosition(fromView_, QPointF(left + bw - kShareTagInset - fromView_->width(), tagTop));
        fromView_->show();
    }
}

// Runs once during layout with the stored user and again if the server delivers one. The time is
// placed again each time because on the left it follows the name, whose width has just changed.
void MsgBubbleTableViewCell::_loadedUser(const std::shared_ptr<CD_User_Protocol>& user) {
    if (user) avatarView_->setUser(user);
    const bool other = isElse();
    nameLabel_->setText(showUserName_ && other && user ? user->displayName() : QString());
    nameLabel_->adjustSize();
    // adjustSize sets the label to its full text width, so the limit has to be applied afterwards;
    // a longer name is then elided.
    if (nameLabel_->width() > kNameMaxWidth) nameLabel_->resize(int(kNameMaxWidth), nameLabel_->height());
    timeLineLabel_->setText(data_ ? data_->date().toLocalTime().toString(QStringLiteral("HH:mm")) : QString());
    timeLineLabel_->adjustSize();
    if (other) {
        PNView::setPosition(nameLabel_, QPointF(PNView::rightSide(avatarView_) + kNameGap, PNView::topSide(avatarView_)));
        // Without a name the time takes the name's place. With the avatar's right side at 50, the
        // name starts at 63; if it is 40 wide, the time starts at 63 + 40 + 5 = 108, otherwise at
        // 63.
        const double nameRight = nameLabel_->text().isEmpty() ? PNView::leftSide(nameLabel_) : PNView::rightSide(nameLabel_);
        PNView::setPosition(timeLineLabel_,
                            QPointF(nameRight + (nameLabel_->text().isEmpty() ? 0 : kBubbleGapToAvatar),
                                    PNView::bottomSide(nameLabel_) - timeLineLabel_->height()));
    } else {
        PNView::setPosition(timeLineLabel_, QPointF(PNView::leftSide(avatarView_) - kTimeGapOwn - timeLineLabel_->width(),
                                                    PNView::topSide(avatarView_)));
    }
}

// In a one-to-one chat u_org_qun_Id is the other person, so own messages need the signed-in uid
// instead. In organization, qun and activity chats the same field holds the group's id and the
// sender is in memberUid. A discussion group message names its sender in strUid, which exists only
// on NewMessage.
QString MsgBubbleTableViewCell::senderUid(const Message& message) {
    switch (message.communicateType) {
    case Message::kCommunicateUser:
        return message.isMyMessage ? GetData::data().myUid() : message.u_org_qun_Id;
    case Message::kCommunicateDiscussionGroup:
        if (const auto* discussion = dynamic_cast<const NewMessage*>(&message)) return discussion->strUid;
        return message.memberUid;
    default:
        return message.memberUid;
    }
}

// Looks the sender up in the store that fits the kind of chat, since a member record is found by
// uid and group id together. Null means nothing was found, and setupInternalData then asks the
// server. For a discussion group the call can also write to the store.
std::shared_ptr<CD_User_Protocol> MsgBubbleTableViewCell::_buildUserWithMessage(const Message& message) {
    const QString uid = senderUid(message);
    if (uid.isEmpty()) return nullptr;
    switch (message.communicateType) {
    case Message::kCommunicateOrganization:
        return CD_OrganizationUserManager::getOrganizationUserByUid(uid, message.u_org_qun_Id);
    case Message::kCommunicateQun:
        return CD_QunUserManager::getQunUserByUid(uid, message.u_org_qun_Id);
    case Message::kCommunicateActivity:
        return CD_ActivityUserManager::getActivityUserByUid(uid, message.u_org_qun_Id);
    case Message::kCommunicateDiscussionGroup: {
        bool read = false;
        // The read flag tells two empty answers apart: null with read true means there is no such
        // record, null with read false means the store could not be read.
        if (auto stored = CD_UserManager::getUserByUid(uid, &read)) return stored;
        if (!read) return nullptr;  // unreadable is not unknown: no record is made
        const auto* discussion = dynamic_cast<const NewMessage*>(&message);
        if (!discussion) return nullptr;
        // The group's messages carry their sender: keep a record of it so the row shows it.
        return CD_UserManager::saveWithDictionary({{QStringLiteral("uid"), discussion->strUid},
                                                   {QStringLiteral("nickname"), discussion->strName},
                                                   {QStringLiteral("avatar_url"), discussion->strAvatarUrl},
                                                   {QStringLiteral("thumbnail_avatar_url"), discussion->strThumbnailAvatarUrl},
                                                   {QStringLiteral("is_online"), discussion->iStatus != 0}});
    }
    default:
        return CD_UserManager::getUserByUid(uid);
    }
}

// Gives the title for the long-press menu and is never empty as long as kNoticeTitle is not: a
// missing record and a blank display name both fall back to it. Discussion groups use the name
// carried by the message, so no store lookup is made for them.
QString MsgBubbleTableViewCell::getDisplayName(const Message& message) {
    QString name;
    switch (message.communicateType) {
    case Message::kCommunicateUser:
    case 4: {
        const QString uid = message.isMyMessage ? GetData::data().myUid() : message.u_org_qun_Id;
        if (const auto user = CD_UserManager::getUserByUid(uid)) name = user->displayName();
        break;
    }
    case Message::kCommunicateOrganization:
    case Message::kCommunicateQun:
    case Message::kCommunicateActivity:
        if (const auto user = _buildUserWithMessage(message)) name = user->displayName();
        break;
    case Message::kCommunicateAnnouncement:
        name = message.announcementDisplayName;
        break;
    default:
        if (const auto* discussion = dynamic_cast<const NewMessage*>(&message)) name = discussion->strName;
        break;
    }
    return name.isEmpty() ? kNoticeTitle : name;
}

// Refreshes the failed button and the indicator only; content and size stay as they were laid out.
// Bubbles that need more go through needReloadView_.
void MsgBubbleTableViewCell::reloadCell(MsgBubbleData* data) {
    if (!data_ || data != data_.get()) {
        qCWarning(lcBubbleCell) << "error ....... 消息 数据 不匹配 ....";
        return;
    }
    _handleFailedButtonWithElse(isElse());
}

// Shows the state of an own message: a button if it failed, nothing if it was sent, the spinning
// indicator while neither is set. Left-hand rows show none of these. It reads the bubble's frame,
// so bubbleImage_ must be placed first.
void MsgBubbleTableViewCell::_handleFailedButtonWithElse(bool other) {
    if (failedButton_) {
        // Deletion is deferred because this can be reached from inside the button's own click
        // handler; hiding it makes it disappear at once all the same.
        failedButton_->deleteLater();
        failedButton_->hide();
        failedButton_ = nullptr;
    }
    if (other) {
        _stopIndicator();
        return;
    }
    const MessagePtr message = data_ ? data_->nowMessage() : nullptr;
    if (!message) return;
    // kStateGap runs from the bubble's left edge to the mark's left edge, so it has to include
    // kStateSize for the mark to stay clear of the bubble.
    const QRectF stateFrame(PNView::leftSide(bubbleImage_) - kStateGap, PNView::topSide(bubbleImage_), kStateSize,
                            kStateSize);
    if (message->isFailed) {
        failedButton_ = new platform::Button(platform::Button::Type::Custom, contentView());
        failedButton_->setImage(ChatBubbleImages::pixmap(kFailedImage));
        PNView::setFrame(failedButton_, stateFrame);
        failedButton_->onTouchUpInside(platform::guard(this, [this] {
            touchFailedButton();
        }));
        failedButton_->show();
    }
    if (message->isFailed || message->isSend) {
        _stopIndicator();
    } else {
        _startIndicator();
        PNView::setFrame(sendIndicatorView_, stateFrame);
    }
}

// The indicator is made on first use and then kept for later bubbles. It places itself because
// touchFailedButton calls this directly, without the layout in _handleFailedButtonWithElse.
void MsgBubbleTableViewCell::_startIndicator() {
    if (!sendIndicatorView_) {
        sendIndicatorView_ = new platform::ActivityIndicator(platform::ActivityIndicator::Style::Gray, contentView());
        sendIndicatorView_->setHidesWhenStopped(true);
    }
    PNView::setFrame(sendIndicatorView_, QRectF(PNView::leftSide(bubbleImage_) - kStateGap, PNView::topSide(bubbleImage_),
                                                kStateSize, kStateSize));
    sendIndicatorView_->startAnimating();
    sendIndicatorView_->show();
}

void MsgBubbleTableViewCell::_stopIndicator() {
    if (!sendIndicatorView_) return;
    sendIndicatorView_->stopAnimating();
    sendIndicatorView_->hide();
}

void MsgBubbleTableViewCell::touchFailedButton() {
    // No resend while the server cannot be reached: it would only fail again.
    if (!platform::Reachability::shared().isReachable()) return;
    if (!data_) return;
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(kNoticeTitle, kResendConfirmText);
    // The dialog may outlive the bubble, so it holds it weakly and a confirmation that comes too
    // late does nothing.
    std::weak_ptr<MsgBubbleData> weak = data_;
    // Checked after the resend, which may reload the rows and let this cell go.
    const auto showSending = platform::guard(this, [this](const std::shared_ptr<MsgBubbleData>& data) {
        if (data_ != data) return;
        // Hidden only; the next _handleFailedButtonWithElse deletes it.
        if (failedButton_) failedButton_->hide();
        _startIndicator();
    });
    alert->setConfirmHandler([showSending, weak] {
        // The strong pointer is kept across the resend, so the comparison in showSending still has
        // a live bubble even if the rows are reloaded meanwhile.
        auto data = weak.lock();
        if (!data || !data->nowMessage()) return;
        if (const auto& resend = ChatScreenServices::shared().resendMessage)
            resend(data->nowMessage());
        showSending(data);
    });
}

// The message reference decides which entries appear, while the weak pointer is what the entries
// act on later. In a one-to-one chat, content type 1 with empty text offers delete, share and
// forward but not copy. In a discussion group, content type 3 offers nothing, and the list comes
// back empty.
AlertActions MsgBubbleTableViewCell::menuActionsForMessage(const Message& message,
                                                           const std::weak_ptr<Message>& weak,
                                                           const QString& title) {
    // Each entry acts on the message while it is still held.
    const auto withMessage = [weak](std::function<void(const MessagePtr&)> act) {
        return [weak, act] {
            if (const MessagePtr m = weak.lock()) act(m);
        };
    };
    AlertActions items;
    const int kind = message.communicateType;
    const quint64 content = message.contentType;
    if (kind != Message::kCommunicateAnnouncement && kind != Message::kCommunicateDiscussionGroup) {
        items.append(
            {kDeleteItem, withMessage([weak, title](const MessagePtr&) {
                 // The message is looked up again on confirmation because it may have gone while
                 // the question was open; the request body is built only then, with the uid signed
                 // in at that moment.
                 AlertView_Alert::alertYesAndNoWithTitle(title, kDeleteConfirmText, [weak] {
                     if (const MessagePtr target = weak.lock()) {
                         if (const auto& del = ChatScreenServices::shared().deleteOneMessage)
                             del(kDeleteOneRoute,
                                 deleteBodyForMessage(*target, GetData::data().myUid()));
                     }
                 });
             })});
    }
    if ((content == 1 || content == 5) && !message.textContent.isEmpty()) {
        items.append({kCopyItem, withMessage([](const MessagePtr& m) {
                          QGuiApplication::clipboard()->setText(m->textContent);
                      })});
    }
    if (content == 1 || content == 2 || content == 5) {
        items.append({kShareItem, withMessage([](const MessagePtr& m) {
                          if (const auto& share = ChatScreenServices::shared().shareMessage)
                              share(m);
                      })});
    }
    // A failed message can be forwarded whatever its content type, though not from a discussion
    // group.
    if (kind != Message::kCommunicateDiscussionGroup &&
        (content == 1 || content == 2 || content == 3 || content == 5 || content == 6 ||
         message.isFailed)) {
        items.append({kForwardItem, withMessage([](const MessagePtr& m) {
                          if (const auto& relay = ChatScreenServices::shared().relayMessage)
                              relay(m);
                      })});
    }
    return items;
}

QStringList MsgBubbleTableViewCell::menuItemsForMessage(const Message& message) {
    // The empty weak pointer is enough because only the texts are read; the actions made here
    // would do nothing if run.
    return alertActionTexts(menuActionsForMessage(message, {}, QString()));
}

// Chat kinds for which ContactsHandler has no delete type are sent as "o2o".
QVariantMap MsgBubbleTableViewCell::deleteBodyForMessage(const Message& message, const QString& myUid) {
    return {{QStringLiteral("my_uid"), myUid},
            {QStringLiteral("catagory"), ContactsHandler::shared().getDeleteMessageType(message.communicateType).isEmpty()
                                             ? QStringLiteral("o2o")
                                             : ContactsHandler::shared().getDeleteMessageType(message.communicateType)},
            {QStringLiteral("msg_id"), message.messageId}};
}

void MsgBubbleTableViewCell::_handleLongTouchAvatarImage() {
    if (longtouchAvatar_) longtouchAvatar_(this);
}

void MsgBubbleTableViewCell::_handleLongTouchBubbleImage() {
    const MessagePtr message = data_ ? data_->nowMessage() : nullptr;
    if (!message) return;
    // The shared pointer turns into a weak one here, so an open menu does not keep the message
    // alive.
    const AlertActions items = menuActionsForMessage(*message, message, getDisplayName(*message));
    // A message may allow no action at all, and then no empty menu is opened.
    if (items.isEmpty()) return;
    AlertView_Choose::alertWithTitle(getDisplayName(*message), items, nullptr);
}
