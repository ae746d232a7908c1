/*
 * Draws the strip of counters and toggles above the comment tabs and passes touches on to its
 * host. Figures enter through setPageInfo, which lays the three counters out from the left, each
 * starting where the one before ended, while the two toggles are fixed at the right. Touches end
 * in the handle methods, which show a notice, call a host block, or do both. The refresh and fold
 * toggles keep their state in the buttons' selected flag, and the video's like in isGood_.
 */
#include "AnnmentVideoComment_Header.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

constexpr double kVideoHeaderBarWidth = 6;
constexpr double kVideoHeaderGap = 10;
constexpr double kVideoHeaderEdge = 10;
constexpr double kVideoHeaderToggleGap = 5;

QColor videoHeaderColour(const QString& hex) { return PNString::color(hex); }

}  // namespace

AnnmentVideoComment_Header::AnnmentVideoComment_Header(const QSizeF& size, QWidget* parent) : QWidget(parent) {
    resize(size.toSize());
    // Must be set before the first squareButton call, since button and glyph sizes are taken from
    // it.
    h_ = size.height();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, videoHeaderColour(PNColor::c()->pn_header_bg()));
    setPalette(pal);

    auto* bar = new QWidget(this);
    bar->setGeometry(0, 0, int(kVideoHeaderBarWidth), int(h_));
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, videoHeaderColour(PNColor::c()->pn_common()));
    bar->setPalette(barPal);

    userBtn_ = squareButton(PNIconCodes::E88C);
    msgBtn_ = squareButton(PNIconCodes::E83D);
    goodBtn_ = squareButton(PNIconCodes::E80A);
    commentBtn_ = squareButton(PNIconCodes::E894);
    pickUpDownBtn_ = squareButton(PNIconCodes::E888);
    // The counters wait off-screen until the first figures come.
    for (platform::Button* b : {userBtn_, msgBtn_, goodBtn_}) b->move(-int(h_) * 2, 0);
    auto label = [this] {
        QLabel* l = PNLabel::label1LineWithText(QString(), PNFont::font().pn_small());
        l->setParent(this);
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_text_gray1()));
        l->move(-200, 0);
        return l;
    };
    userLbl_ = label();
    msgLbl_ = label();
    goodLbl_ = label();
    // Placed from the right edge inwards: with a width of 320 and a height of 30 the refresh
    // toggle is at x 280 and the fold toggle at 245.
    commentBtn_->move(int(width() - kVideoHeaderEdge - h_), 0);
    pickUpDownBtn_->move(int(commentBtn_->x() - kVideoHeaderToggleGap - h_), 0);

    // The handlers may hold a plain this because the buttons are children of the header and are
    // destroyed with it.
    userBtn_->onTouchUpInside([this] { handleUserTap(); });
    msgBtn_->onTouchUpInside([this] { handleMsgTap(); });
    goodBtn_->onTouchUpInside([this] { handleGoodTap(); });
    commentBtn_->onTouchUpInside([this] { handleRefreshTap(); });
    pickUpDownBtn_->onTouchUpInside([this] { handlePickTap(); });
}

platform::Button* AnnmentVideoComment_Header::squareButton(const QString& glyph) {
    auto* b = new platform::Button(this);
    b->resize(int(h_), int(h_));
    setGlyph(b, glyph);
    return b;
}

void AnnmentVideoComment_Header::setGlyph(platform::Button* b, const QString& glyph) {
    // The glyph is 10 smaller than the square button, so a strip 30 high draws it at 20.
    b->setImage(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(glyph, PNColor::c()->pn_common(), h_ - 10)));
}

void AnnmentVideoComment_Header::setPageInfo(const VideoPageInfo& info) {
    pageInfo_ = info;
    hasPageInfo_ = true;
    // x runs through the three place calls. With a height of 30 and a first label 24 wide, the
    // button is at 10, its label at 40 and the next button at 74.
    double x = kVideoHeaderEdge;
    const auto place = [this, &x](platform::Button* b, QLabel* l, qint64 count) {
        b->move(int(x), 0);
        x += h_;
        PNLabel::setText(l, ShareMethodsCore::convert2BigNumber(count));
        // The label has to be resized to its new text before its height centres it and its width
        // moves x on.
        PNLabel::resize1Line(l);
        l->move(int(x), int((h_ - l->height()) / 2));
        x += l->width() + kVideoHeaderGap;
    };
    place(userBtn_, userLbl_, info.watch_user_count);
    place(msgBtn_, msgLbl_, info.total_comment_number);
    place(goodBtn_, goodLbl_, info.eulogize_count);
    // Called last, so the host's block finds the new figures stored and the counters already
    // placed.
    if (needHandleAnnData) needHandleAnnData(this);
}

void AnnmentVideoComment_Header::addOneComment() {
    VideoPageInfo info = pageInfo_;
    // Going through setPageInfo lets a count that grows wider, as from 99 to 100, push the likes
    // counter along, and tells the host again.
    info.total_comment_number += 1;
    setPageInfo(info);
}

// Changes only the stored state and the glyph; goodAction is not called, so the host can use this
// to show a like it already knows of.
void AnnmentVideoComment_Header::setIsGood(bool on) {
    isGood_ = on;
    setGlyph(goodBtn_, on ? PNIconCodes::E824 : PNIconCodes::E80A);
}

bool AnnmentVideoComment_Header::isRefreshComment() const { return commentBtn_->isSelected(); }

// Selected flag and glyph must change together, as isRefreshComment reads the flag and the user
// sees the glyph. autoRefreshCommentEvent is left to handleRefreshTap, so a host that sets the
// toggle itself gets no callback.
void AnnmentVideoComment_Header::setIsRefreshComment(bool on) {
    commentBtn_->setSelected(on);
    setGlyph(commentBtn_, on ? PNIconCodes::E88D : PNIconCodes::E894);
}

bool AnnmentVideoComment_Header::isPickedUp() const { return pickUpDownBtn_->isSelected(); }

void AnnmentVideoComment_Header::handleUserTap() {
    // The notice repeats the label's text, so it shows the number in the same shortened form as
    // the strip.
    UINotify::notifyBottomWithText(kViewersFormat.arg(PNLabel::text(userLbl_)));
}

void AnnmentVideoComment_Header::handleMsgTap() {
    UINotify::notifyBottomWithText(kCommentsFormat.arg(PNLabel::text(msgLbl_)));
}

void AnnmentVideoComment_Header::handleGoodTap() {
    if (isGood_) return UINotify::notifyBottomWithText(kAlreadyLikedText);
    // isGood_ is not changed here: until the host calls setIsGood, another tap calls goodAction
    // again.
    if (goodAction) goodAction(this);
}

void AnnmentVideoComment_Header::handleRefreshTap() {
    // The state is flipped first because both the notice and the host's block read it back through
    // isRefreshComment.
    setIsRefreshComment(!isRefreshComment());
    UINotify::notifyBottomWithText(isRefreshComment() ? kRefreshOnText : kRefreshOffText);
    if (autoRefreshCommentEvent) autoRefreshCommentEvent(this);
}

void AnnmentVideoComment_Header::handlePickTap() {
    const bool on = !pickUpDownBtn_->isSelected();
    // Set before pickUpDown runs, so isPickedUp already agrees with the value handed to the block.
    pickUpDownBtn_->setSelected(on);
    setGlyph(pickUpDownBtn_, on ? PNIconCodes::E870 : PNIconCodes::E888);
    if (pickUpDown) pickUpDown(on);
}
