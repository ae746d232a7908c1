/*
 * Builds one review row by hand inside view_, a plain widget as wide as the screen's application
 * frame. setReviewModel() stores the review and calls _reload(), which throws the old child
 * widgets away, places avatar, time and name, and then stacks media and text below the name. A
 * running bottom edge, y, passes through these steps and decides the final height of view_ and the
 * cell. The touch handlers read reviewModel_ when the tap comes, so they act on the review then
 * shown.
 */
#include "TagReview_OptReviewCell.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include <cmath>

#include "Foundation/PNColor.h"
#include "Foundation/PNStringExtension.h"
#include "Foundation/ShareMethodsCore.h"
#include "Tools/GetData/FieldLimits.h"
#include "MainViews/Contacts/UserDetail_VC.h"
#include "MainViews/Tag/Logic/TagManagerHandler.h"
#include "Tools/InputBar/PNEmotionView.h"
#include "Tools/Picture/PicturePreviewView.h"
#include "Tools/Voice/AudioButton.h"
#include "Widgets/AlertView_Alert.h"
#include "Widgets/PNAvatarView.h"
#include "Widgets/PNFont.h"
#include "Widgets/PNImageCache.h"
#include "Widgets/PNLabelExtension.h"
#include "Widgets/PNFrameTransform.h"
#include "Widgets/PNViewExtensions.h"
#include "ui/Button.h"
#include "ui/Images.h"
#include "ui/LabelElision.h"
#include "ui/Window.h"

namespace {

QLabel* optReviewLabel(const QString& text, const QFont& font, const QString& hex, QWidget* parent) {
    QLabel* l = PNLabel::label1LineWithText(text, font);
    // Nicknames come from users, and a QLabel left on automatic format would render markup found
    // in them.
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, PNString::color(hex));
    l->setPalette(pal);
    l->setParent(parent);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    l->show();
    return l;
}

// The placeholder avatar, converted once rather than for every row.
const QImage& optReviewPlaceholderAvatar() {
    // The image is loaded on the first call, which has to come after the application object exists
    // because pixmaps depend on it.
    static const QImage image = platform::Images::named(QStringLiteral("avatar_pic.png")).toImage();
    return image;
}

}  // namespace

TagReview_OptReviewCell::TagReview_OptReviewCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    view_ = new QWidget(contentView());
    // _reload() takes its width from here; the height stays 0 until a review has been laid out.
    view_->resize(int(platform::ScreenMetrics::applicationFrame().width()), 0);
    view_->show();
}

QSizeF TagReview_OptReviewCell::fittedPictureSize(const QSizeF& picture) {
    // An empty or invalid size gets the full box, which also keeps a zero scale out of the
    // divisions below.
    if (picture.width() <= 0 || picture.height() <= 0) return QSizeF(kPictureWidth, kPictureHeight);
    // The side that overshoots more sets the scale for both: 320 x 140 gives max(2, 1) = 2 and so
    // 160 x 70, while 100 x 280 gives max(0.625, 2) = 2 and so 50 x 140.
    const double scale = std::max(picture.width() / kPictureWidth, picture.height() / kPictureHeight);
    if (scale <= 1) return picture;
    return QSizeF(std::round(picture.width() / scale), std::round(picture.height() / scale));
}

void TagReview_OptReviewCell::setReviewModel(const ReviewPtr& review) {
    // The comparison is by pointer, so changing fields of the review already shown and setting it
    // again does not redraw the row.
    if (!review || review == reviewModel_) return;
    reviewModel_ = review;
    _reload();
}

// Adds the review's text 5 below y and returns the new bottom edge. With no text it returns y
// unchanged and reviewLbl_ stays null, so a picture without a description leaves no gap.
double TagReview_OptReviewCell::_loadTextWithPointy(double y) {
    const TagReviewModelBase& r = *reviewModel_;
    if (r.strReviewTextContent.isEmpty()) return y;
    reviewLbl_ = PNEmotionView::emotionLinkViewWithText(
        r.strReviewTextContent.left(FieldLimits::kReviewText), PNFont::font().pn_middle(), contentWidth_, 0,
        ShareMethodsCore::descriptionColorByColorString(r.reviewTextContentColor), view_);
    reviewLbl_->move(int(contentX_), int(y + 5));
    reviewLbl_->show();
    return PNView::bottomSide(reviewLbl_);
}

void TagReview_OptReviewCell::_reload() {
    // deleteLater() destroys the old children only when control is back in the event loop, so they
    // are hidden now to keep them from showing through the new row. The member pointers are
    // cleared next because not every kind of review sets all of them again.
    for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    thumImage_ = pictureView_ = nullptr;
    reviewLbl_ = nullptr;
    nameLbl_ = timeLbl_ = nullptr;
    mediaView_ = nullptr;
    const double W = view_->width();
    const TagReviewModelBase& r = *reviewModel_;

    thumImage_ = new PNAvatarView(QRectF(10, 5, 50, 50), view_);
    // The placeholder goes in first and taps are off; an anonymous review stops there, so its
    // author's picture address is never handed to the view.
    thumImage_->setAvatarImage(optReviewPlaceholderAvatar());
    thumImage_->setUserInteractionEnabled(false);
    if (!r.bReviewIsAnonymity) {
        thumImage_->setAvatarPath(r.strReviewThumbnailAvatarUrl);
        thumImage_->setUserInteractionEnabled(true);
        thumImage_->addTarget(platform::ControlEventFlag::TouchUpInside,
                              [this](platform::Control*) { _handleTouchThumEvent(); });
    }
    thumImage_->show();
    // With the avatar's right edge at 60, the content column starts at 65 and ends 10 before the
    // right edge of the screen.
    contentX_ = PNView::rightSide(thumImage_) + 5;
    contentWidth_ = platform::ScreenMetrics::applicationFrame().width() - contentX_ - 10;

    // fReviewTime is in seconds and Qt wants milliseconds; multiplying before the cast keeps the
    // fraction, so 1.5 becomes 1500.
    const QString time =
        QDateTime::fromMSecsSinceEpoch(qint64(r.fReviewTime * 1000)).toString(QStringLiteral("MM-dd HH:mm"));
    timeLbl_ = optReviewLabel(time, PNFont::font().pn_small(), PNColor::c()->pn_text_gray0(), view_);
    // The time is placed before the name because the name gets the width left between contentX_
    // and the time label. That width is held at 0 or more for a very narrow row.
    timeLbl_->move(int(W - 10 - timeLbl_->width()), 5);
    nameLbl_ = optReviewLabel(r.bReviewIsAnonymity ? kAnonymousName : r.strReviewNickname, PNFont::font().pn_middle(),
                              PNColor::c()->pn_text_gray1(), view_);
    nameLbl_->setGeometry(QRect(int(contentX_), 5, std::max(0, int(timeLbl_->x() - contentX_)), nameLbl_->height()));
    platform::elideWhenLong(nameLbl_);

    // Each known kind moves y down to the bottom of what it added; an unknown kind leaves it here,
    // and the row shows just avatar, name and time.
    double y = PNView::bottomSide(nameLbl_);
    switch (r.reviewType) {
    case TagReviewModelBase::Picture: {
        pictureView_ = new PNAvatarView(view_);
        pictureView_->setContentMode(platform::ImageView::ContentMode::AspectFit);
        pictureView_->setAvatarAdapter(SDAvatarAdapter::newChatAvatarAdapter());
        QSizeF size(kPictureWidth, kPictureHeight);
        // The row height is settled in this pass, so a thumbnail already on disk is measured now.
        // Without one the box takes the full 160 x 140, and the picture is fitted inside it by the
        // content mode.
        const QImage cached = PNImageCache::shared().imageFromDisk(r.strBreviaryImgUrl);
        if (!cached.isNull()) {
            pictureView_->setAvatarImage(cached);
            size = fittedPictureSize(cached.deviceIndependentSize());
        }
        pictureView_->setAvatarPath(r.strBreviaryImgUrl);
        pictureView_->setFrame(QRectF(contentX_, y + 5, size.width(), size.height()));
        pictureView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                                [this](platform::Control*) { _handleTouchPictureEvent(); });
        pictureView_->show();
        mediaView_ = pictureView_;
        y = _loadTextWithPointy(PNView::bottomSide(pictureView_));
        break;
    }
    case TagReviewModelBase::Voice: {
        auto* audio = AudioButton::initWithFileUrl(r.strReviewUrl, view_);
        audio->setDuration(r.fVoiceLength);
        audio->move(int(contentX_), int(y + 5));
        audio->show();
        mediaView_ = audio;
        y = _loadTextWithPointy(PNView::bottomSide(audio));
        break;
    }
    case TagReviewModelBase::Video: {
        auto* video = new platform::Button(view_);
        const QPixmap image = platform::Images::named(QStringLiteral("video_link.png"));
        video->setImage(image);
        video->resize((image.size() / image.devicePixelRatio()));
        video->move(int(contentX_), int(y + 5));
        video->onTouchUpInside([this] { _onVideoButtonClickEvent(); });
        video->show();
        mediaView_ = video;
        y = _loadTextWithPointy(PNView::bottomSide(video));
        break;
    }
    case TagReviewModelBase::Text: y = _loadTextWithPointy(y); break;
    default: break;
    }
    // The row must clear the avatar even when the content is short: with the avatar's bottom at
    // 55, y = 40 gives 60 and y = 100 gives 105.
    const double bottom = std::max(PNView::bottomSide(thumImage_), y) + 5;
    view_->resize(int(W), int(bottom));
    PNView::attachTableViewLine(view_, QPointF(5, bottom - 1), W - 10,
                                PNString::color(PNColor::c()->pn_cell_line()));
    resize(int(W), int(bottom));
}

void TagReview_OptReviewCell::_handleTouchThumEvent() {
    // The anonymity test is repeated here because this method is public and can be called without
    // a tap on the avatar.
    if (!reviewModel_ || reviewModel_->bReviewIsAnonymity || reviewModel_->strReviewUid.isEmpty()) return;
    // The tag model's type wins when the review carries one; otherwise the review's own tagType is
    // used.
    const qint64 type = reviewModel_->tagModel ? reviewModel_->tagModel->tagType : reviewModel_->tagType;
    UserDetail_VC::open(reviewModel_->strReviewUid, nullptr,
                        TagManagerHandler::shared().enterInfoWithTagType(type, isVolunteerMode_));
}

void TagReview_OptReviewCell::_handleTouchPictureEvent() {
    if (!pictureView_ || !reviewModel_) return;
    // The preview gets the image now in the row along with strReviewUrl, a different address from
    // the thumbnail's strBreviaryImgUrl.
    PicturePreviewView::showPicture(pictureView_->avatarImage(), pictureView_, reviewModel_->strReviewUrl, nullptr);
}

void TagReview_OptReviewCell::_onVideoButtonClickEvent() {
    if (!reviewModel_) return;
    // Only a web address opens, and only after the reader has seen where it goes.
    PNEmotionLinkPair link;
    // Name and target are the same string, so a text shown for this link cannot differ from where
    // it leads.
    link.linkName = reviewModel_->strReviewUrl;
    link.linkUrl = reviewModel_->strReviewUrl;
    if (!PNEmotionView::openableUrl(link).isValid()) {
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kBadLinkText);
        return;
    }
    PNEmotionView::openLink(link, true);
}
