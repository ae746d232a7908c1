#pragma once
// The strip over a video's comment tabs: viewers, comments and likes of the video, the like
// button of the video, the automatic-refresh toggle of the all-comments tab and the toggle
// that folds the player away. The host wires the four blocks and hands it page figures.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

#include "features/Announcement/Logic/AnnouncementCommentLogic.h"

class QLabel;
namespace platform {
class Button;
}

class AnnmentVideoComment_Header : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRefreshOnText = QStringLiteral("已开启自动刷新全部评论");
    static inline const QString kRefreshOffText = QStringLiteral("已关闭自动刷新全部评论");
    static inline const QString kAlreadyLikedText = QStringLiteral("您已赞过本视频");
    static inline const QString kViewersFormat = QStringLiteral("观看人次%1");
    static inline const QString kCommentsFormat = QStringLiteral("当前评论数%1");

    using HeaderBlock = std::function<void(AnnmentVideoComment_Header*)>;

    AnnmentVideoComment_Header(const QSizeF& size, QWidget* parent = nullptr);

    const VideoPageInfo& pageInfo() const { return pageInfo_; }
    bool hasPageInfo() const { return hasPageInfo_; }
    // Keeps the figures, lays the counters out and calls needHandleAnnData.
    void setPageInfo(const VideoPageInfo& info);
    // The comment count raised by one after an own comment, redrawn as a new page info.
    void addOneComment();

    bool isGood() const { return isGood_; }
    void setIsGood(bool on);
    bool isRefreshComment() const;
    void setIsRefreshComment(bool on);
    bool isPickedUp() const;

    HeaderBlock autoRefreshCommentEvent;
    HeaderBlock goodAction;
    std::function<void(bool)> pickUpDown;
    HeaderBlock needHandleAnnData;

    platform::Button* userBtn() const { return userBtn_; }
    platform::Button* msgBtn() const { return msgBtn_; }
    platform::Button* goodBtn() const { return goodBtn_; }
    platform::Button* commentBtn() const { return commentBtn_; }
    platform::Button* pickUpDownBtn() const { return pickUpDownBtn_; }
    QLabel* userLbl() const { return userLbl_; }
    QLabel* msgLbl() const { return msgLbl_; }
    QLabel* goodLbl() const { return goodLbl_; }

    // The touches, as the buttons make them.
    void handleUserTap();
    void handleMsgTap();
    void handleGoodTap();
    void handleRefreshTap();
    void handlePickTap();

private:
    platform::Button* squareButton(const QString& glyph);
    void setGlyph(platform::Button* b, const QString& glyph);

    VideoPageInfo pageInfo_;
    bool hasPageInfo_ = false;
    bool isGood_ = false;
    double h_ = 30;
    platform::Button* userBtn_ = nullptr;
    platform::Button* msgBtn_ = nullptr;
    platform::Button* goodBtn_ = nullptr;
    platform::Button* commentBtn_ = nullptr;
    platform::Button* pickUpDownBtn_ = nullptr;
    QLabel* userLbl_ = nullptr;
    QLabel* msgLbl_ = nullptr;
    QLabel* goodLbl_ = nullptr;
};
