#pragma once
// One review the signed-in user wrote, in his list of reviews: on a white card, the reviewed
// user's avatar (a tap opens his page) and name, the tag, his self-assessment (cut at 40
// points), a line, the review by kind (text, picture, voice, video link, each media kind with
// its description), "匿名评论" when it was anonymous, and its time.
#include <memory>

#include "features/Tag/Logic/TagReviewModelBase.h"
#include "uikit/UITableViewCellEx.h"

class PNAvatarView;
class QLabel;

class TagMyReview_MyReviewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    using ReviewPtr = std::shared_ptr<TagReviewModelBase>;
    static inline const QString kAnonymousText = QStringLiteral("匿名评论");

    explicit TagMyReview_MyReviewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    ReviewPtr reviewModel() const { return reviewModel_; }
    void setReviewModel(const ReviewPtr& review);
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }

    PNAvatarView* thumView() const { return thumView_; }
    PNAvatarView* pictureView() const { return pictureView_; }
    QLabel* nameLabel() const { return nameLbl_; }
    QLabel* tagLabel() const { return tagLbl_; }
    QLabel* evaluateLabel() const { return evaluateLbl_; }
    QLabel* anonymityLabel() const { return anonymityLbl_; }
    QLabel* timeLabel() const { return timeLbl_; }
    QWidget* textView() const { return textView_; }
    QWidget* card() const { return view_; }

    void _handleThumAction();
    void _handlePictureAction();

private:
    void _reload();
    double _loadTextWithPointy(double y, double width);

    ReviewPtr reviewModel_;
    bool isVolunteerMode_ = false;
    QWidget* view_ = nullptr;
    PNAvatarView* thumView_ = nullptr;
    PNAvatarView* pictureView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* tagLbl_ = nullptr;
    QLabel* evaluateLbl_ = nullptr;
    QLabel* anonymityLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    QWidget* textView_ = nullptr;
};
