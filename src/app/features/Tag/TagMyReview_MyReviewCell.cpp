/*
 * Builds a table cell that shows one review as a white card: avatar, names and self-evaluation on
 * top, a divider, then the review's text, picture, voice or video, and a footer with the time.
 * Handing over a review stores it and rebuilds the card from nothing, stacking widgets downwards
 * with a running y. The cell's own height follows from where that stack ends, so it is only right
 * after a review has been set. Taps on the avatar and picture read the stored review at that
 * moment.
 */
#include "TagMyReview_MyReviewCell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>

#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "client/GetData/FieldLimits.h"
#include "features/Contacts/UserDetail_VC.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagReview_OptReviewCell.h"
#include "features/Video/VideoLinkPlayer_VC.h"
#include "features/InputBar/PNEmotionView.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Voice/AudioButton.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNImageCache.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewExtensions.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/Window.h"
#include "features/Chat/ChatBubbleImages.h"

namespace {

// A positive maxWidth bounds the label's width; zero asks for a single line with no bound, as the
// footer labels do.
QLabel* myReviewCellLabel(const QString& text, const QFont& font, const QColor& colour, double maxWidth,
                          QWidget* parent) {
    QLabel* l = maxWidth > 0 ? PNLabel::labelWithText(text, font, maxWidth) : PNLabel::label1LineWithText(text, font);
    // Names and tags are text from users, so anything in them that looks like markup must appear
    // literally rather than be rendered by QLabel.
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setParent(parent);
    // Qt keeps a child added to an already visible parent hidden until it is shown explicitly.
    l->show();
    return l;
}

QFont myReviewCellSystem(double size) {
    QFont f;
    f.setPointSizeF(size);
    return f;
}

}  // namespace

TagMyReview_MyReviewCell::TagMyReview_MyReviewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    const double W = platform::ScreenMetrics::applicationFrame().width();
    view_ = new QWidget(contentView());
    // The height of 30 only holds until the first _reload. The top offset of 10 stays and forms
    // the gap between cards, which _reload counts into the cell height.
    view_->setGeometry(QRect(0, 10, int(W), 30));
    // A plain child QWidget doesn't paint its palette's Window colour unless this is on.
    view_->setAutoFillBackground(true);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view_->setPalette(pal);
    auto* shadow = new QGraphicsDropShadowEffect(view_);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 64));
    view_->setGraphicsEffect(shadow);
    view_->show();
}

// Null leaves the present card in place. The comparison is by pointer, so a review changed in
// place is not redrawn; it has to come as another object.
void TagMyReview_MyReviewCell::setReviewModel(const ReviewPtr& review) {
    if (!review || review == reviewModel_) return;
    reviewModel_ = review;
    _reload();
}

// Adds the review text, if there is one, 5 below y and returns the new bottom. Empty text returns
// y unchanged, so no gap is left for it. Needs reviewModel_ to be set.
double TagMyReview_MyReviewCell::_loadTextWithPointy(double y, double width) {
    const TagReviewModelBase& r = *reviewModel_;
    if (r.strReviewTextContent.isEmpty()) return y;
    // The text is cut to the field limit before emotions and links are laid out, which bounds the
    // card's height too.
    auto* text = PNEmotionView::emotionLinkViewWithText(
        r.strReviewTextContent.left(FieldLimits::kReviewText), PNFont::font().pn_middle(), width, 0,
        ShareMethodsCore::descriptionColorByColorString(r.reviewTextContentColor), view_);
    text->move(10, int(y + 5));
    text->show();
    textView_ = text;
    return PNView::bottomSide(text);
}

void TagMyReview_MyReviewCell::_reload() {
    // deleteLater frees the old widgets only once control is back in the event loop, so they are
    // hidden first or they would show through the new content. Only direct children are taken,
    // since each one deletes its own.
    for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // These pointed at the widgets just scheduled for deletion. Kinds of review that don't create
    // a picture or text must leave them null, which _handlePictureAction relies on.
    thumView_ = pictureView_ = nullptr;
    nameLbl_ = tagLbl_ = evaluateLbl_ = anonymityLbl_ = timeLbl_ = nullptr;
    textView_ = nullptr;
    const double W = platform::ScreenMetrics::applicationFrame().width();
    const TagReviewModelBase& r = *reviewModel_;
    // A review without a tag model gets a default entry, so the header still has all its lines and
    // the layout below needs no special case.
    const HobbyAndInterestModelBase entry = r.tagModel ? *r.tagModel : HobbyAndInterestModelBase();
    const QColor grey = QColor::fromRgbF(0.4, 0.4, 0.4);

    thumView_ = new PNAvatarView(QRectF(10, 10, 50, 50), view_);
    thumView_->setAvatarImage(platform::Images::named(QStringLiteral("avatar_pic.png")).toImage());
    thumView_->setAvatarPath(r.strEvaluateThumbnailAvatarUrl);
    thumView_->addTarget(platform::ControlEventFlag::TouchUpInside, [this](platform::Control*) { _handleThumAction(); });
    thumView_->show();
    const double x = PNView::rightSide(thumView_) + 10;
    nameLbl_ = myReviewCellLabel(r.strEvaluateNickname, PNFont::font().pn_middle(), Qt::black, W - x - 30, view_);
    nameLbl_->move(int(x), thumView_->y());
    const QString word = TagManagerHandler::shared().tagStringWithTagType(entry.tagType);
    tagLbl_ = myReviewCellLabel(word + QStringLiteral(":%1").arg(entry.strTagName), myReviewCellSystem(14), grey,
                                W - x - 10, view_);
    tagLbl_->move(int(x), int(PNView::bottomSide(nameLbl_) + 5));
    evaluateLbl_ = myReviewCellLabel(
        QStringLiteral("自我评价:%1").arg(entry.strMyEvaluate.isEmpty() ? QStringLiteral("无") : entry.strMyEvaluate),
        myReviewCellSystem(14), grey, W - x - 10, view_);
    // A long self-evaluation is cut off at a height of 40 with an ellipsis, which keeps the header
    // from growing with it.
    if (evaluateLbl_->height() > 40) {
        evaluateLbl_->resize(evaluateLbl_->width(), 40);
        PNLabel::setLineBreakMode(evaluateLbl_, PNLineBreakMode::TruncateTail);
    }
    evaluateLbl_->move(int(x), int(PNView::bottomSide(tagLbl_) + 5));
    // The divider goes below whichever column is taller: with the avatar ending at 60 and the
    // evaluation at 75, it lies at 80 and the content starts from 81.
    const double lineY = std::max(PNView::bottomSide(thumView_), PNView::bottomSide(evaluateLbl_)) + 5;
    PNView::attachTableViewLine(view_, QPointF(0, lineY), W);

    double y = lineY + 1;
    const double textWidth = W - 20;
    switch (r.reviewType) {
    case TagReviewModelBase::Text: y = _loadTextWithPointy(y, textWidth); break;
    case TagReviewModelBase::Picture: {
        pictureView_ = new PNAvatarView(view_);
        pictureView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
        pictureView_->setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
        // The frame is settled here, before any download. A picture already on disk gets its
        // fitted size; otherwise the full constant size is reserved.
        QSizeF size(TagReview_OptReviewCell::kPictureWidth, TagReview_OptReviewCell::kPictureHeight);
        const QImage cached = PNImageCache::shared().imageFromDisk(r.strBreviaryImgUrl);
        if (!cached.isNull()) {
            pictureView_->setAvatarImage(cached);
            size = TagReview_OptReviewCell::fittedPictureSize(cached.deviceIndependentSize());
        }
        pictureView_->setAvatarPath(r.strBreviaryImgUrl);
        pictureView_->setFrame(QRectF(10, y + 5, size.width(), size.height()));
        pictureView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                                [this](platform::Control*) { _handlePictureAction(); });
        pictureView_->show();
        y = _loadTextWithPointy(PNView::bottomSide(pictureView_), textWidth);
        break;
    }
    case TagReviewModelBase::Voice: {
        auto* audio = AudioButton::initWithFileUrl(r.strReviewUrl, view_);
        audio->setDuration(r.fVoiceLength);
        audio->move(10, int(y + 5));
        audio->show();
        y = _loadTextWithPointy(PNView::bottomSide(audio), textWidth);
        break;
    }
    case TagReviewModelBase::Video: {
        auto* video = new platform::Button(view_);
        const QPixmap image = ChatBubbleImages::pixmap(QStringLiteral("video_link.png"));
        video->setImage(image);
        video->resize(image.size() / image.devicePixelRatio());
        video->move(10, int(y + 5));
        // Copied into the handler because r is a reference local to this call and the tap comes
        // later.
        const QString url = r.strReviewUrl;
        const QString caption = r.strReviewTextContent;
        video->onTouchUpInside([url, caption] { VideoLinkPlayer_VC::videoLinkTapped(url, caption); });
        video->show();
        y = _loadTextWithPointy(PNView::bottomSide(video), textWidth);
        break;
    }
    // Other types add nothing, so y stays just under the divider and the footer follows directly.
    default: break;
    }
    const double contentBottom = std::max(PNView::bottomSide(thumView_), y);
    // Created even for reviews that aren't anonymous: the time label takes its y and height from
    // it, and a hidden label keeps its geometry.
    anonymityLbl_ = myReviewCellLabel(kAnonymousText, myReviewCellSystem(14), grey, 0, view_);
    anonymityLbl_->setGeometry(QRect(10, int(contentBottom + 10), 200, anonymityLbl_->height()));
    anonymityLbl_->setVisible(r.bReviewIsAnonymity);
    // The review time is in seconds and Qt wants milliseconds, so 90 becomes 90000. The result is
    // shown in local time.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(qint64(r.fReviewTime * 1000)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    timeLbl_ = myReviewCellLabel(time, myReviewCellSystem(14), grey, 0, view_);
    timeLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Right-aligned to end 20 short of the card's edge: at W 375 a label 120 wide starts at 235.
    timeLbl_->setGeometry(QRect(int(W - 20 - timeLbl_->width()), anonymityLbl_->y(), timeLbl_->width(),
                                anonymityLbl_->height()));
    const double cardHeight = PNView::bottomSide(timeLbl_) + 5;
    view_->resize(int(W), int(cardHeight));
    // The cell is the card plus its top offset, so a card 200 high gives a cell of 210.
    resize(int(W), int(view_->y() + cardHeight));
}

void TagMyReview_MyReviewCell::_handleThumAction() {
    if (!reviewModel_ || !reviewModel_->tagModel) return;
    // The profile opened is that of the tag entry's strUid; without a tag model there is nobody to
    // open, hence the check above.
    const HobbyAndInterestModelBase& entry = *reviewModel_->tagModel;
    UserDetail_VC::open(entry.strUid, nullptr,
                        TagManagerHandler::shared().enterInfoWithTagType(entry.tagType, isVolunteerMode_));
}

void TagMyReview_MyReviewCell::_handlePictureAction() {
    if (!pictureView_ || !reviewModel_) return;
    // The preview starts from the image now in the cell and is given strReviewUrl, whereas the
    // cell itself loads strBreviaryImgUrl.
    PicturePreviewView::showPicture(pictureView_->avatarImage(), pictureView_, reviewModel_->strReviewUrl, nullptr);
}
