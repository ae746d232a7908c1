#pragma once
// One comment on an announcement, or one reply to a comment: the sender's avatar, name and
// organisation, the time, the praise count and button, optionally the reply count, and the
// content by kind (text with faces and links, picture, voice, video link) with the caption
// that came with a picture, voice or video. The cell lays itself out from nothing each time it
// is given a comment (every flag and mark of an earlier layout goes), and its height is then
// the row height.
#include <functional>
#include <memory>

#include "stores/AnnouncementModel.h"
#include "uikit/UITableViewCellEx.h"

class CD_Message;
class CD_Org_Ann_Comment;
class PNAvatarView;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class Button;
}

class AnnouncementComment_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kAvatarSide = 38;
    static constexpr double kPictureMaxWidth = 150;
    static constexpr double kPictureMaxHeight = 110;
    static constexpr int kOmitTextLines = 4;
    static constexpr int kOmitCaptionLines = 2;
    static inline const QString kMoreTitle = QStringLiteral("查看全文");
    static inline const QString kUnsupportedText = QStringLiteral("当前版本不支持该消息类型");
    static inline const QString kAlreadyPraisedText = QStringLiteral("您已赞过该评论");
    static constexpr int kAlreadyPraisedCode = 80904;

    explicit AnnouncementComment_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    ~AnnouncementComment_Cell() override;

    using CommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;

    AnnouncementModel annModel;
    bool omitMode = false;
    bool bIsShowRelayLabel = false;
    bool isRelayComment = false;
    bool isLineIndent = false;
    bool hiddenLine = false;
    std::function<void(AnnouncementComment_Cell*)> didGoodEvent;

    CommentPtr annComment() const { return annComment_; }
    // Lays the cell out again for this comment with the flags now in force.
    void setAnnComment(CommentPtr comment);
    std::shared_ptr<CD_Message> message() const { return message_; }

    bool showMore() const { return showMore_; }
    double cLeft() const { return cLeft_; }
    double cWidth() const { return cWidth_; }
    QWidget* cview() const { return cview_; }
    PNAvatarViewEx* avatarView() const { return avatarView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* timeLbl() const { return timeLbl_; }
    QLabel* orgLbl() const { return orgLbl_; }
    QLabel* goodLbl() const { return goodLbl_; }
    QLabel* replyLbl() const { return replyLbl_; }
    platform::Button* goodBtn() const { return goodBtn_; }
    platform::Button* moreBtn() const { return moreBtn_; }
    // The text or caption views, the picture or video box, in the order laid out. The cell's
    // own content view (which everything is laid out in) is UITableViewCellEx::contentView().
    QWidget* contentView() const { return contentView_; }
    QWidget* captionView() const { return captionView_; }
    PNAvatarView* mediaView() const { return mediaView_; }

    // What the taps do (and what the tests press).
    void handleGoodButtonClickEvent();
    void _handleMoreEvent();
    void _handleImageViewClick();
    void _handleVideoViewClick();

    // Who opens the single comment screen: by default it is pushed; tests may replace it.
    static void setMoreOpener(std::function<void(const AnnouncementModel&, CommentPtr)> opener);

    // The box a picture of this size takes: scaled down into 150 x 110, never enlarged.
    static QSizeF fittedPictureSize(const QSizeF& picture);

private:
    void _resetCellView();
    void setPraisedLook(bool praised);
    double addCaption(double top);

    CommentPtr annComment_;
    std::shared_ptr<CD_Message> message_;
    bool showMore_ = false;
    double cLeft_ = 0;
    double cWidth_ = 0;
    QWidget* cview_ = nullptr;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    QLabel* orgLbl_ = nullptr;
    QLabel* goodLbl_ = nullptr;
    QLabel* replyLbl_ = nullptr;
    platform::Button* goodBtn_ = nullptr;
    platform::Button* moreBtn_ = nullptr;
    QWidget* contentView_ = nullptr;
    QWidget* captionView_ = nullptr;
    PNAvatarView* mediaView_ = nullptr;
};
