/*
 * Builds one comment row, sizes it to its text and sends the like made from it. The constructor
 * creates the button and count label by tab type, so later null checks on them also tell the tabs
 * apart. setAnnComment fills the views and derives the row's height; it reads annModel, which
 * therefore has to be set first. A like runs from handleGoodAction to the server, then marks the
 * shared comment record, and showLiked redraws the button and floats a "+1" if the cell still
 * shows that record.
 */
#include "AnnmentVideoComment_Cell.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/UINotify.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Window.h"

namespace {

constexpr double kVideoCellButtonWidth = 30;
constexpr double kVideoCellButtonHeight = 40;
// Measured from the cell's right edge to the button's left edge: in a cell 320 wide the button
// spans 278 to 308.
constexpr double kVideoCellButtonRight = 42;
constexpr double kVideoCellGlyphSize = 22;
constexpr double kVideoCellCountRight = 14;
constexpr int kVideoCellRiseDelayMs = 100;
constexpr int kVideoCellRiseMs = 1200;
constexpr double kVideoCellRise = 20;

QImage videoCellGlyph(bool liked) {
    return PNIcon::imageWithCodeHexColor(liked ? PNIconCodes::E824 : PNIconCodes::E80A,
                                         liked ? PNColor::c()->pn_red() : PNColor::c()->pn_text_gray1(),
                                         kVideoCellGlyphSize);
}

// A QFont is sized either in pixels or in points, and pixelSize() is -1 when points are used, so
// the size is lowered by one in whichever unit the font carries.
QFont videoCellCountFont() {
    QFont f = PNFont::font().pn_middle();
    if (f.pixelSize() > 0) f.setPixelSize(f.pixelSize() - 1);
    else f.setPointSizeF(f.pointSizeF() - 1);
    return f;
}

}  // namespace

AnnmentVideoComment_Cell::AnnmentVideoComment_Cell(const QString& reuseIdentifier, unsigned tabType, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent), tabType_(tabType) {
    // setAnnComment wraps the text against width(), so the cell needs a real width before a table
    // has placed it; the application frame supplies one.
    const double width = platform::ScreenMetrics::applicationFrame().width();
    resize(int(width), 44);
    setSelectionStyle(SelectionStyle::None);
    commenLbl_ = new PNEmotionView(contentView());
    commenLbl_->setMatchLink(true);
    commenLbl_->setNumberOfLines(0);
    commenLbl_->setCharWrapping(true);
    commenLbl_->setFont(PNFont::font().pn_middle());
    commenLbl_->setTextColor(PNString::color(PNColor::c()->pn_text_black()));
    commenLbl_->move(15, 5);
    // kAll gets a button that reacts to touches, kHot the same glyph without a handler and a count
    // beside it, kMine neither.
    if (tabType_ != kMine) {
        goodBtn_ = new platform::Button(contentView());
        goodBtn_->setGeometry(int(width - kVideoCellButtonRight), 0, int(kVideoCellButtonWidth),
                              int(kVideoCellButtonHeight));
        goodBtn_->setImage(QPixmap::fromImage(videoCellGlyph(false)));
        if (tabType_ == kAll) goodBtn_->onTouchUpInside([this] { handleGoodAction(); });
    }
    if (tabType_ == kHot) {
        goodLbl_ = PNLabel::label1LineWithText(QString(), videoCellCountFont());
        goodLbl_->setParent(contentView());
        goodLbl_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_text_gray1()));
    }
    // A hold passes through several states; reacting to Began alone reports it once.
    // longPressEvent is looked up at that moment, so it may be assigned after construction.
    new platform::LongPressGestureRecognizer(this, platform::guard(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began && longPressEvent) longPressEvent(this);
    }));
}

void AnnmentVideoComment_Cell::setAnnComment(std::shared_ptr<VideoCommentModel> comment) {
    annComment_ = std::move(comment);
    // With a null comment the old text and height stay; only annComment_ is emptied, which makes
    // handleGoodAction return early.
    if (!annComment_) return;
    const double width = this->width();
    const bool mine = annComment_->uid == GetData::data().myUid();
    const QString prefix = prefixOf(*annComment_);
    if (goodLbl_) {
        PNLabel::setText(goodLbl_, annComment_->eu_count);
        PNLabel::resize1Line(goodLbl_);
    }
    // The text starts at x 15 and stops 5 short of this edge. At width 320 with a button the edge
    // is 278 and the label 258 wide, ending at 273; without a button it is 300 wide.
    const double right = goodBtn_ ? width - kVideoCellButtonRight : width;
    commenLbl_->resize(int(right - 20), commenLbl_->height());
    // The lead length counts the name and its full-width colon, so "Tom：" gives 4.
    commenLbl_->setLeadColor(int(prefix.size()), PNString::color(mine ? kOwnNameColour : kOtherNameColour));
    commenLbl_->setText(prefix + annComment_->text);
    commenLbl_->sizeToFit();
    // QRect::bottom() is one less than the real lower edge, hence the 1; the 5 repeats the top
    // margin. A label 30 high at y 5 gives a row of 40.
    const double height = commenLbl_->geometry().bottom() + 1 + 5;
    resize(int(width), int(height));
    if (goodBtn_) {
        goodBtn_->setEnabled(!(annModel && annModel->is_overdue));
        goodBtn_->move(goodBtn_->x(), int((height - goodBtn_->height()) / 2));
        // Both cases set the image, or a cell given a second comment would keep the glyph of the
        // first.
        if (annComment_->is_praise) goodBtn_->setImage(QPixmap::fromImage(videoCellGlyph(true)));
        else goodBtn_->setImage(QPixmap::fromImage(videoCellGlyph(false)));
    }
    // A count label exists only in the kHot tab, where the button exists too, so goodBtn_ needs no
    // check. This placing replaces the one above: at width 320 a label 20 wide lands at x 286, the
    // centre at 274 and the button at 259.
    if (goodLbl_) {
        goodLbl_->move(int(width - kVideoCellCountRight - goodLbl_->width()), int(height / 2 + 2));
        // The button sits 12 points left of the count, on its centre line.
        const QPointF centre(goodLbl_->x() - 12, goodLbl_->y() + goodLbl_->height() / 2.0);
        goodBtn_->move(int(centre.x() - goodBtn_->width() / 2.0), int(centre.y() - goodBtn_->height() / 2.0));
    }
}

void AnnmentVideoComment_Cell::handleGoodAction() {
    if (!annComment_ || !annModel) return;
    // This copy keeps the record alive until the reply and lets the reply tell whether the cell
    // still shows the same one.
    std::shared_ptr<VideoCommentModel> comment = annComment_;
    // The comment is marked liked even when this cell is gone or shows another by then.
    const auto showLiked = platform::guard(this, [this, comment] {
        if (annComment_ == comment) this->showLiked();
    });
    AnnouncementCommentLogic::praiseAnnouncementCommentByAnnounceId(
        annModel->org_notice_board_id, comment->id, [showLiked, comment](const RtData& r) {
            if (r.status()) {
                // The record is marked before the cell is touched, because showLiked does nothing
                // once the cell has moved on, and a later setAnnComment reads is_praise.
                comment->is_praise = true;
                showLiked();
                return;
            }
            if (r.code() == AnnouncementCommentLogic::kAlreadyPraisedCode)
                return UINotify::notifyBottomWithText(kAlreadyPraisedText);
            AlertView_Alert::alertWithRtdata(r);
        });
}

// Needs goodBtn_, so it must not be reached for a kMine cell.
void AnnmentVideoComment_Cell::showLiked() {
    goodBtn_->setImage(QPixmap::fromImage(videoCellGlyph(true)));
    auto* plus = PNLabel::label1LineWithText(QStringLiteral("+1"), PNFont::font().pn_small());
    plus->setParent(contentView());
    plus->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PNColor::c()->pn_common()));
    const QPoint centre = goodBtn_->geometry().center();
    plus->move(centre.x() - plus->width() / 2, centre.y() - plus->height() / 2);
    plus->show();
    // Each frame is computed from this fixed start, so rounding does not add up: at t = 0.5 the
    // label is 10 above it, at t = 1 it is 20 above.
    const int startY = plus->y();
    // The label is a child of the cell and may be deleted with it during the delay or the
    // animation, so each callback checks the weak pointer.
    QPointer<QLabel> weak(plus);
    platform::runOnMainAfter(kVideoCellRiseDelayMs, [weak, startY] {
        if (!weak) return;
        platform::Animation::start(
            weak, kVideoCellRiseMs,
            [weak, startY](double t) {
                if (weak) weak->move(weak->x(), int(startY - kVideoCellRise * t));
            },
            [weak] {
                if (weak) weak->deleteLater();
            });
    });
}

void AnnmentVideoComment_Cell::contextMenuEvent(QContextMenuEvent* e) {
    // Without a handler the event goes to the base class, unaccepted here.
    if (!longPressEvent) return UITableViewCellEx::contextMenuEvent(e);
    e->accept();
    longPressEvent(this);
}
