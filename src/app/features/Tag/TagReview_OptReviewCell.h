#pragma once
// One review in a tag entry's review list: the author's avatar and name ("匿名" and the
// placeholder avatar, which takes no taps, for an anonymous review), the time, and the content
// by kind (text with faces and links; a picture, voice or video link, each followed by its
// description in its colour). Texts are shown as plain text. The row's height is the cell's
// height after it was given the review.
//
// The row is one widget that draws its avatar, texts and line itself from a layout of the
// review (one text document for the review's text); only a picture, voice or video review adds
// its control. A layout is made once per review and shared by the cells that show it: the list
// measures a row and shows it without laying the review out again.
#include <QtCore/QString>

#include <memory>

#include "features/Tag/Logic/TagReviewModelBase.h"
#include "uikit/UITableViewCellEx.h"

class PNAvatarView;
class TagReviewOptContent;

class TagReview_OptReviewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    using ReviewPtr = std::shared_ptr<TagReviewModelBase>;
    // What a review's row shows and where, in the content box.
    class Layout;
    using LayoutPtr = std::shared_ptr<const Layout>;
    static constexpr double kPictureWidth = 160;
    static constexpr double kPictureHeight = 140;
    static inline const QString kAnonymousName = QStringLiteral("匿名");

    explicit TagReview_OptReviewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~TagReview_OptReviewCell() override;

    // The review laid out in a row as wide as the application frame.
    static LayoutPtr layoutReview(const TagReviewModelBase& review);
    static double heightOf(const Layout& layout);

    ReviewPtr reviewModel() const { return reviewModel_; }
    // A missing review, or the one shown, is ignored; another is shown, by `layout` when it
    // was made for it, else laid out here.
    void setReviewModel(const ReviewPtr& review, LayoutPtr layout = nullptr);
    bool isVolunteerMode() const { return isVolunteerMode_; }
    void setIsVolunteerMode(bool on) { isVolunteerMode_ = on; }

    // What the row shows, as a reader finds it.
    QString nameText() const;
    QString timeText() const;
    // The review's text as given to the row (its markup unparsed), and where it is drawn in
    // the content box (empty without a text).
    QString reviewText() const;
    QRect reviewTextRect() const;
    // The avatar's place in the content box, and whether a tap on it opens the author.
    QRect avatarRect() const;
    bool avatarTakesTaps() const;
    PNAvatarView* pictureView() const { return pictureView_; }
    QWidget* mediaView() const { return mediaView_; }
    QWidget* contentBox() const;

    // A picture's box: scaled down, proportions kept, into 160 x 140; never enlarged.
    static QSizeF fittedPictureSize(const QSizeF& picture);

    void _handleTouchThumEvent();
    void _handleTouchPictureEvent();
    void _onVideoButtonClickEvent();

private:
    void _reload(LayoutPtr layout);

    ReviewPtr reviewModel_;
    bool isVolunteerMode_ = false;
    TagReviewOptContent* view_ = nullptr;
    PNAvatarView* pictureView_ = nullptr;
    QWidget* mediaView_ = nullptr;
};
