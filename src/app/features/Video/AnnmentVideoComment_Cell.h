#pragma once
// One comment of a video's comment tabs: the commenter's name (green for the user's own, blue
// for others) before the text, with a like button in the all-comments tab, the like count in
// the most-liked tab, and neither in the user's own tab. Long press (press and hold, or the
// right button) is reported to the all-comments tab through longPressEvent.
#include <functional>
#include <memory>
#include <optional>

#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/AnnouncementModel.h"
#include "uikit/UITableViewCellEx.h"

class QLabel;
class PNEmotionView;

// The rows of the comment tabs share their records with the cells, so that a like marks the
// record the list keeps.
using VideoCommentPtr = std::shared_ptr<VideoCommentModel>;
Q_DECLARE_METATYPE(VideoCommentPtr)
namespace platform {
class Button;
}

class AnnmentVideoComment_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    enum TabType : unsigned { kAll = 0, kHot = 1, kMine = 2 };
    static inline const QString kReuseIdentifier = QStringLiteral("c");
    static inline const QString kOwnNameColour = QStringLiteral("22ac38");
    static inline const QString kOtherNameColour = QStringLiteral("41a4ea");
    static inline const QString kAlreadyPraisedText = QStringLiteral("您已赞过该评论");

    AnnmentVideoComment_Cell(const QString& reuseIdentifier, unsigned tabType, QWidget* parent = nullptr);

    unsigned tabType() const { return tabType_; }
    // The comment is shared with the tab's list, so a like marks the list's record too.
    std::shared_ptr<VideoCommentModel> annComment() const { return annComment_; }
    void setAnnComment(std::shared_ptr<VideoCommentModel> comment);
    // Set by the all-comments and most-liked tabs.
    std::optional<AnnouncementModel> annModel;

    // "name：" before the comment's text.
    static QString prefixOf(const VideoCommentModel& c) { return c.name + QStringLiteral("："); }

    PNEmotionView* commenLbl() const { return commenLbl_; }
    platform::Button* goodBtn() const { return goodBtn_; }
    QLabel* goodLbl() const { return goodLbl_; }

    std::function<void(AnnmentVideoComment_Cell*)> longPressEvent;

    // A touch of the like button (all-comments tab).
    void handleGoodAction();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void showLiked();

    unsigned tabType_;
    std::shared_ptr<VideoCommentModel> annComment_;
    PNEmotionView* commenLbl_ = nullptr;
    platform::Button* goodBtn_ = nullptr;
    QLabel* goodLbl_ = nullptr;
};
