#pragma once
// One review in a tag entry's review list: the author's avatar and name ("匿名" and the
// placeholder avatar, which takes no taps, for an anonymous review), the time, and the content
// by kind (text with faces and links; a picture, voice or video link, each followed by its
// description in its colour). Texts are shown as plain text. The row's height is the cell's
// height after it was given the review.
#include <QtCore/QString>

#include <memory>

#include "MainViews/Tag/Logic/TagReviewModelBase.h"
#include "Widgets/UITableViewCellEx.h"

class PNAvatarView;
class PNEmotionView;
class QLabel;
namespace platform {
class Button;
}

class TagReview_OptReviewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    using ReviewPtr = std::shared_ptr<TagReviewModelBase>;
    static constexpr double kPictureWidth = 160;
    static constexpr double kPictureHeight = 140;
    static inline const QString kAnonymousName = QStringLiteral("匿名");
    static inline const QString kBadLinkText = QStringLiteral("该链接格式不正确，无法打开");

    explicit TagReview_OptReviewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    ReviewPtr reviewModel() const { return reviewModel_; }
    // A missing review, or the one shown, is ignored; another is laid out.
    void setReviewModel(const ReviewPtr& review);
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }

    PNAvatarView* thumImage() const { return thumImage_; }
    PNAvatarView* pictureView() const { return pictureView_; }
    PNEmotionView* reviewLbl() const { return reviewLbl_; }
    QLabel* nameLabel() const { return nameLbl_; }
    QLabel* timeLabel() const { return timeLbl_; }
    QWidget* mediaView() const { return mediaView_; }
    QWidget* contentBox() const { return view_; }

    // A picture's box: scaled down, proportions kept, into 160 x 140; never enlarged.
    static QSizeF fittedPictureSize(const QSizeF& picture);

    void _handleTouchThumEvent();
    void _handleTouchPictureEvent();
    void _onVideoButtonClickEvent();

private:
    void _reload();
    double _loadTextWithPointy(double y);

    ReviewPtr reviewModel_;
    bool isVolunteerMode_ = false;
    QWidget* view_ = nullptr;
    PNAvatarView* thumImage_ = nullptr;
    PNAvatarView* pictureView_ = nullptr;
    PNEmotionView* reviewLbl_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    QWidget* mediaView_ = nullptr;
    double contentX_ = 0;
    double contentWidth_ = 0;
};
