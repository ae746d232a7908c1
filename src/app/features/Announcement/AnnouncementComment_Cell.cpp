/*
 * Lays out one comment by explicit coordinates and handles the taps on it. setAnnComment stores
 * the comment with its message and has _resetCellView build a new widget tree from top to bottom:
 * avatar, name and time, counts, organisation, content by kind, then the optional "more" button
 * and dividing line. A running y carries the bottom edge from step to step and ends as the cell's
 * height. The display flags and annModel are read during that build, so they must be set before
 * setAnnComment. Praise is shown first and confirmed by the server's reply afterwards.
 */
#include "AnnouncementComment_Cell.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "AnnouncementCommentDetail_VC.h"
#include "basescreens/BaseViewController.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/CD_Message.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_User.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/Voice/AudioButton.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "foundation/Dispatch.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/LabelElision.h"
#include "ui/Window.h"
#include "features/Chat/ChatBubbleImages.h"

namespace {

// The avatar's entry context: a member seen from an organisation.
constexpr int kOrganizationEntry = 3;
const QString kSmsMark = QStringLiteral("sms-massage.png");

QColor themeColor(const QString& hex) { return PNString::color(hex); }

// The text is given before the caller reads the label's size, since the layout below places each
// label by its width and height.
QLabel* themedLabel(const QString& text, const QFont& font, const QString& colourHex, QWidget* parent) {
    QLabel* l = PNLabel::label1LineWithText(text, font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, themeColor(colourHex));
    l->setPalette(pal);
    l->setParent(parent);
    return l;
}

QPixmap glyph(char16_t code, const QString& colourHex, double size) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(code)), colourHex, size));
}

// One opener shared by all cells, created on first use. While it is empty, _handleMoreEvent pushes
// the detail screen itself.
std::function<void(const AnnouncementModel&, AnnouncementComment_Cell::CommentPtr)>& moreOpener() {
    static std::function<void(const AnnouncementModel&, AnnouncementComment_Cell::CommentPtr)> opener;
    return opener;
}

// The SMS mark after the name of a comment that came as a text message.
void registerSmsMark() {
    // Each cell's constructor comes through here, but the picture is registered only once per
    // process.
    static bool done = false;
    if (done) return;
    done = true;
    platform::Images::registerPainted(kSmsMark, QSizeF(16, 12), [](QPainter& p) {
        const QSizeF s(16, 12);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x4a, 0x90, 0xe2), 1.2));
        // The outline is inset by 0.6, half the pen's width of 1.2, so that the stroke isn't cut
        // off at the picture's edge. The two lines below meet at (8, 7) and form the flap of an
        // envelope.
        p.drawRoundedRect(QRectF(0.6, 0.6, s.width() - 1.2, s.height() - 1.2), 2, 2);
        p.drawLine(QPointF(1, 1.5), QPointF(s.width() / 2, s.height() / 2 + 1));
        p.drawLine(QPointF(s.width() - 1, 1.5), QPointF(s.width() / 2, s.height() / 2 + 1));
    });
}

}  // namespace

// The inner view is created here already, because _resetCellView hides and deletes the existing
// one without checking for null.
AnnouncementComment_Cell::AnnouncementComment_Cell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    registerSmsMark();
    cview_ = new QWidget(UITableViewCellEx::contentView());
    cview_->resize(int(platform::ScreenMetrics::applicationFrame().width()), 0);
}

AnnouncementComment_Cell::~AnnouncementComment_Cell() = default;

// Applies to every cell, those already made included, as the opener is looked up at the tap. An
// empty function brings back the default screen.
void AnnouncementComment_Cell::setMoreOpener(std::function<void(const AnnouncementModel&, CommentPtr)> opener) {
    moreOpener() = std::move(opener);
}

// Shrinks to fit both limits and keeps the proportions, but doesn't enlarge, because the scale
// stops at 1. If both limits were 200, a picture of 400 by 100 would get the scale 0.5 and become
// 200 by 50. A picture without a size gets the full box.
QSizeF AnnouncementComment_Cell::fittedPictureSize(const QSizeF& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return QSizeF(kPictureMaxWidth, kPictureMaxHeight);
    const double scale = std::min({1.0, kPictureMaxWidth / picture.width(), kPictureMaxHeight / picture.height()});
    return QSizeF(std::round(picture.width() * scale), std::round(picture.height() * scale));
}

// Always rebuilds, even for the same comment, so it also serves to apply changed flags. A null
// comment leaves an empty cell of height 0.
void AnnouncementComment_Cell::setAnnComment(CommentPtr comment) {
    annComment_ = std::move(comment);
    message_ = annComment_ ? annComment_->message() : nullptr;
    _resetCellView();
}

// Puts the message's description under a picture, voice or video and returns the new bottom edge;
// without a description it returns `top` unchanged, so no gap is left.
double AnnouncementComment_Cell::addCaption(double top) {
    const QString caption = message_ ? message_->description_content() : QString();
    if (caption.isEmpty()) return top;
    auto* view = PNEmotionView::emotionLinkViewWithText(caption, PNFont::font().pn_middle(), cWidth_, 0, cview_);
    view->setTextColor(message_->description_color_color(themeColor(PNColor::c()->pn_text_black())));
    if (omitMode) {
        // The full height is taken before the line limit, then compared with the limited one. A
        // difference of up to 5 counts as rounding: 90 against 54 asks for the "more" button, 56
        // against 54 does not.
        const double whole = view->height();
        view->setNumberOfLines(kOmitCaptionLines);
        view->sizeToFit();
        if (whole > view->height() + 5) showMore_ = true;
    }
    view->move(int(cLeft_), int(top + 10));
    view->show();
    captionView_ = view;
    return view->geometry().bottom() + 1;
}

void AnnouncementComment_Cell::_resetCellView() {
    // Everything of an earlier layout goes: a reused cell starts from nothing.
    cview_->hide();
    // The old tree is hidden at once and deleted later, so it can't show through the new one, and
    // a handler of one of its buttons may still be running. The pointers below refer to its
    // children and are reset, since the handlers test them for null.
    cview_->deleteLater();
    cview_ = new QWidget(UITableViewCellEx::contentView());
    avatarView_ = nullptr;
    nameLbl_ = timeLbl_ = orgLbl_ = goodLbl_ = replyLbl_ = nullptr;
    goodBtn_ = moreBtn_ = nullptr;
    contentView_ = captionView_ = nullptr;
    mediaView_ = nullptr;
    showMore_ = false;
    const double width = platform::ScreenMetrics::applicationFrame().width();
    cview_->resize(int(width), 0);
    // No comment means no height; the handlers return early because their pointers stay null.
    if (!annComment_) {
        resize(int(width), 0);
        return;
    }
    const CD_Org_Ann_Comment& c = *annComment_;

    // Avatar: the member row, else the person; hidden for the reply under a comment, whose
    // content keeps the same column.
    avatarView_ = new PNAvatarViewEx(QRectF(15, 10, kAvatarSide, kAvatarSide), cview_);
    avatarView_->setCircle(true);
    avatarView_->setForceOnline(true);
    avatarView_->setEnterInfo(std::make_shared<PNEnterInfo>(kOrganizationEntry, annModel.to_org_id));
    // The member row is preferred to the general user record; with neither, the avatar keeps its
    // own default.
    if (const auto member = c.myOrgUser()) avatarView_->setUser(member);
    else if (const auto user = c.myUser()) avatarView_->setUser(user);
    avatarView_->setVisible(!isRelayComment);
    const QRect avatar = avatarView_->geometry();
    // With an avatar side of 40 the avatar spans 15 to 55 and the column starts at 60; in a cell
    // 320 wide that leaves a text width of 320 - 60 - 10 = 250.
    cLeft_ = avatar.right() + 1 + 5;
    cWidth_ = width - cLeft_ - 10;

    // Time, then the name up to it.
    const QFont smallest = PNFont::font().pn_smallest();
    const double created = message_ ? message_->create_time() : 0;
    timeLbl_ = themedLabel(QDateTime::fromMSecsSinceEpoch(qint64(created)).toString(QStringLiteral("MM-dd HH:mm")),
                           smallest, PNColor::c()->pn_text_gray0(), cview_);
    nameLbl_ = themedLabel(c.display_name(), PNFont::font().pn_small(), PNColor::c()->pn_text_gray1(), cview_);
    // The time label is made first because its width limits the name. In a cell 320 wide with the
    // column at 60 and a time 60 wide, the name gets 320 - 10 - 60 - 60 - 5 = 185.
    const double nameRoom = std::max(0.0, width - 10 - timeLbl_->width() - cLeft_ - 5);
    nameLbl_->move(int(cLeft_), avatar.top());
    if (nameLbl_->width() > nameRoom) nameLbl_->resize(int(nameRoom), nameLbl_->height());
    timeLbl_->move(int(width - 10 - timeLbl_->width()), nameLbl_->y() + (nameLbl_->height() - timeLbl_->height()) / 2);
    if (c.is_sms_reply()) {
        auto* mark = new QLabel(cview_);
        const QPixmap pm = platform::Images::named(kSmsMark);
        mark->setPixmap(pm);
        mark->resize(pm.size() / pm.devicePixelRatio());
        // A name that fills its room gives way to the mark: 185 - 16 - 10 = 159, so the mark
        // stands at 223 to 239 and stays clear of the time at 250.
        if (nameLbl_->width() >= nameRoom) nameLbl_->resize(int(std::max(0.0, nameRoom - mark->width() - 10)), nameLbl_->height());
        mark->move(nameLbl_->geometry().right() + 1 + 4, nameLbl_->y() + (nameLbl_->height() - mark->height()) / 2);
    }
    // Comes after the last change of the name's width, since the shortening has to match the final
    // room.
    platform::elideWhenLong(nameLbl_);

    // The counts on the right, bottom-aligned with the avatar, from right to left.
    double right = width - 10;
    const int bottom = avatar.bottom() + 1;
    // When the reply count is shown, `right` moves to 6 before its icon and the praise count lines
    // up there; otherwise the praise count takes the right edge.
    if (bIsShowRelayLabel) {
        replyLbl_ = themedLabel(QString::number(c.all_reply_number()), smallest, PNColor::c()->pn_text_gray1(), cview_);
        replyLbl_->move(int(right - replyLbl_->width()), bottom - replyLbl_->height());
        auto* icon = new QLabel(cview_);
        icon->setPixmap(glyph(0xE826, PNColor::c()->pn_text_gray1(), replyLbl_->height()));
        icon->adjustSize();
        icon->move(replyLbl_->x() - 2 - icon->width(), replyLbl_->y());
        right = icon->x() - 6;
    }
    goodLbl_ = themedLabel(QString::number(c.praise_count()), smallest, PNColor::c()->pn_text_gray1(), cview_);
    goodLbl_->move(int(right - goodLbl_->width()), bottom - goodLbl_->height());
    goodBtn_ = new platform::Button(cview_);
    goodBtn_->resize(30, 30);
    // The button is 30 square for an easier tap, larger than its glyph, and its centre lies 9 left
    // of the count. A count at x 280 puts the button at 256 to 286.
    goodBtn_->move(goodLbl_->x() - 9 - 15, goodLbl_->y() + goodLbl_->height() / 2 - 2 - 15);
    // Needs both the button and the count label, as the glyph takes its height from the label.
    setPraisedLook(c.is_praise());
    // An overdue announcement still shows its praise count but takes no new praise.
    goodBtn_->setEnabled(!annModel.is_overdue);
    goodBtn_->onTouchUpInside([this] { handleGoodButtonClickEvent(); });

    // Organisation under the name.
    orgLbl_ = themedLabel(c.my_org_name(), smallest, PNColor::c()->pn_text_gray0(), cview_);
    // The organisation's name may run up to the left edge of the praise button, which is 15 from
    // its centre.
    const double orgRoom = std::max(0.0, goodBtn_->geometry().center().x() - 15 - cLeft_);
    if (orgLbl_->width() > orgRoom) orgLbl_->resize(int(orgRoom), orgLbl_->height());
    orgLbl_->move(int(cLeft_), bottom - orgLbl_->height());
    platform::elideWhenLong(orgLbl_);

    // The content by kind.
    double y = bottom + 10;
    // 1 is text, 2 a picture, 3 voice and 4 a video link. A missing message counts as 0 and so
    // ends in the last branch.
    const int kind = message_ ? message_->msg_content_type() : 0;
    // Middle between the start of the column and the cell's right edge: (320 + 60) / 2 = 190, so a
    // box 80 wide starts at 150.
    const QPointF columnCentre((width + cLeft_) / 2, 0);
    // Places a box 10 under the running y and moves y to the box's bottom, so the caption that
    // follows continues from there.
    auto placeBox = [&](PNAvatarView* box, const QSizeF& size) {
        box->setFrame(QRectF(std::round(columnCentre.x() - size.width() / 2), std::round(y + 10), size.width(),
                             size.height()));
        box->show();
        y = box->geometry().bottom() + 1;
    };
    if (kind == 2 && message_) {
        const QString key = message_->file_name();
        // Takes the picture from the disk cache by its file name, else a default one. The box is
        // sized from whichever is at hand, so the cell's height is settled in this pass without
        // waiting for the thumbnail's address.
        QImage local = key.isEmpty() ? QImage() : PNImageCache::shared().imageFromDisk(key);
        if (local.isNull()) local = ChatBubbleImages::image(QStringLiteral("default_pic.png"));
        mediaView_ = new PNAvatarView(cview_);
        mediaView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
        mediaView_->setAvatarImage(local);
        mediaView_->setAvatarPath(message_->breviary_img_url());
        mediaView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                              [this](platform::Control*) { _handleImageViewClick(); });
        placeBox(mediaView_, fittedPictureSize(local.deviceIndependentSize()));
        y = addCaption(y);
    } else if (kind == 3 && message_) {
        auto* audio = AudioButton::initWithFileUrl(message_->voice_url(), cview_);
        audio->setDuration(message_->audio_length());
        audio->move(int(columnCentre.x() - audio->width() / 2), int(y + 10));
        audio->show();
        contentView_ = audio;
        y = audio->geometry().bottom() + 1;
        y = addCaption(y);
    } else if (kind == 4 && message_) {
        // The same stock picture stands for every video; the tap, not the cell, leads to the
        // video's address.
        const QImage video = ChatBubbleImages::image(QStringLiteral("video_link.png"));
        mediaView_ = new PNAvatarView(cview_);
        mediaView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
        mediaView_->setAvatarImage(video);
        mediaView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                              [this](platform::Control*) { _handleVideoViewClick(); });
        placeBox(mediaView_, fittedPictureSize(video.deviceIndependentSize()));
        y = addCaption(y);
    } else {
        // Text is taken only from a message of kind 1; any other kind that gets here, or no
        // message at all, shows the fixed "unsupported" text.
        const QString text = kind == 1 && message_ ? message_->text_content() : kUnsupportedText;
        auto* view = PNEmotionView::emotionLinkViewWithText(text, PNFont::font().pn_middle(), cWidth_, 0, cview_);
        view->setTextColor(themeColor(PNColor::c()->pn_text_black()));
        if (omitMode) {
            // The same measurement as for captions, with the line limit for plain text. Outside
            // omitMode the text keeps its full length and showMore_ stays false.
            const double whole = view->height();
            view->setNumberOfLines(kOmitTextLines);
            view->sizeToFit();
            if (whole > view->height() + 5) showMore_ = true;
        }
        view->move(int(cLeft_), int(y));
        view->show();
        contentView_ = view;
        y = view->geometry().bottom() + 1;
    }

    // Set only where text or a caption was really cut, so a short comment gets no button even in
    // omitMode.
    if (showMore_) {
        moreBtn_ = new platform::Button(cview_);
        moreBtn_->setTitle(kMoreTitle);
        moreBtn_->setTitleColor(themeColor(PNColor::c()->pn_common()));
        moreBtn_->setTitleFont(PNFont::font().pn_small());
        moreBtn_->resize(85, 30);
        moreBtn_->move(int(width - 10 - 85), int(y + 5));
        moreBtn_->onTouchUpInside([this] { _handleMoreEvent(); });
        y = moreBtn_->geometry().bottom() + 1;
    }
    y += 5;
    cview_->resize(int(width), int(y));
    if (!hiddenLine) {
        // Indented lines start at the text column, others at 15, and both run to the right edge.
        // The line is added once y is final, as it takes the last row of the cell.
        const double from = isLineIndent ? cLeft_ : 15;
        PNView::attachTableViewLine(cview_, QPointF(from, y - 1), width - from);
    }
    // A child added to a widget that is already visible stays hidden until shown, so the new tree
    // needs this on a reused cell.
    cview_->show();
    resize(int(width), int(y));
}

// Changes the picture only, not the comment. The highlighted state gets the same picture, so that
// a press doesn't bring up another one.
void AnnouncementComment_Cell::setPraisedLook(bool praised) {
    if (!goodBtn_ || !goodLbl_) return;
    const QPixmap picture = praised ? glyph(0xE824, PNColor::c()->pn_red(), goodLbl_->height())
                                    : glyph(0xE80A, PNColor::c()->pn_text_gray1(), goodLbl_->height());
    goodBtn_->setImage(picture, platform::ControlStateFlag::Normal);
    goodBtn_->setImage(picture, platform::ControlStateFlag::Highlighted);
}

// The button turns red before the server answers, and the earlier state is kept in wasPraised for
// going back. Success updates the count, "already praised" leaves the red look, and any other
// error restores the old one.
void AnnouncementComment_Cell::handleGoodButtonClickEvent() {
    if (!annComment_ || !goodBtn_) return;
    setPraisedLook(true);
    const CommentPtr asked = annComment_;
    const bool wasPraised = annComment_->is_praise();
    AnnouncementCommentLogic::praiseAnnouncementCommentByAnnounceId(
        annModel.org_notice_board_id, annComment_->msg_id(), platform::guard(this, [this, asked, wasPraised](const RtData& result) {
            // The cell may have been given another comment while the request ran; the reply then
            // belongs to a comment no longer shown here and is dropped.
            if (annComment_ != asked) return;
            if (result.status()) {
                // Gives a null pointer if the reply holds something of another type; the old count
                // then stays.
                const auto updated = result.data().value<CommentPtr>();
                if (updated && goodLbl_) {
                    PNLabel::setText(goodLbl_, QString::number(updated->praise_count()));
                    PNLabel::resize1Line(goodLbl_);
                }
                if (goodBtn_) {
                    // "+1" rises from the button and goes.
                    QWidget* host = goodBtn_->parentWidget();
                    QLabel* plus = themedLabel(QStringLiteral("+1"), PNFont::font().pn_small(),
                                               PNColor::c()->pn_common(), host);
                    plus->move(goodBtn_->geometry().center() - QPoint(plus->width() / 2, plus->height() / 2));
                    // Needed because its parent is already on screen; unlike the labels of the
                    // layout, it isn't shown along with its parent.
                    plus->show();
                    const QPoint end = plus->pos() - QPoint(0, 20);
                    // The label belongs to the inner view, which a rebuild deletes, so it may be
                    // gone before the delay or the animation ends. Each later step therefore
                    // checks the pointer.
                    QPointer<QLabel> label(plus);
                    platform::runOnMainAfter(100, [label, end] {
                        if (!label) return;
                        const QPoint start = label->pos();
                        platform::Animation::start(
                            label, 1200, [label, start, end](double t) { label->move(start + (end - start) * t); },
                            [label] {
                                if (label) label->deleteLater();
                            });
                    });
                }
                // Comes last, since the listener may set the comment again and so replace the
                // widgets used above.
                if (didGoodEvent) didGoodEvent(this);
                return;
            }
            // The praise already exists on the server, so the red look is right and only a short
            // notice follows.
            if (result.code() == kAlreadyPraisedCode) {
                UINotify::notifyBottomWithText(kAlreadyPraisedText);
                return;
            }
            // Any other failure: the praise did not happen, so the button shows what is so.
            setPraisedLook(wasPraised);
            AlertView_Alert::alertWithRtdata(result);
        }));
}

// An installed opener replaces the default screen entirely. Otherwise the screen gets its
// announcement and comment before the push, as its viewDidLoad hands both to a cell.
void AnnouncementComment_Cell::_handleMoreEvent() {
    if (!annComment_) return;
    if (moreOpener()) {
        moreOpener()(annModel, annComment_);
        return;
    }
    auto* screen = new AnnouncementCommentDetail_VC;
    screen->annModel = annModel;
    screen->annComment = annComment_;
    BaseViewController::pushViewController(screen, true);
}

// Passes on the picture now in the cell together with the address of the original, so the preview
// has something to show from the start.
void AnnouncementComment_Cell::_handleImageViewClick() {
    if (!mediaView_ || !message_) return;
    PicturePreviewView::showPicture(mediaView_->avatarImage(), mediaView_, message_->original_img_url(), nullptr);
}

// The description goes along with the address, so the player receives the caption too.
void AnnouncementComment_Cell::_handleVideoViewClick() {
    if (!message_) return;
    VideoLinkPlayer_VC::videoLinkTapped(message_->video_url(), message_->description_content());
}
