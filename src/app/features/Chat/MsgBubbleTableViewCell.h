#pragma once
// One message row of the bubble table: the sender's avatar, name and time, the bubble outline
// for its side, kind and skin with the bubble's content view inside, the share-source tag
// under it, and for the user's own messages the send state (a spinner while sending, a red
// button that offers a resend once failed). A long press on the bubble offers delete, copy,
// share and forward; a long press on the avatar goes to the table's owner.
//
// Cells are reused: each setData() lays the cell out afresh and takes over the bubble's two
// callbacks, which hold the cell weakly.
#include <QtCore/QPointer>
#include <functional>
#include <memory>

#include "features/Chat/MsgBubbleData.h"
#include "ui/Button.h"
#include "ui/Controls.h"
#include "uikit/AlertAction.h"
#include "uikit/UITableViewCellEx.h"

class BubbleImageView;
class CD_User_Protocol;
class PNAvatarViewEx;
class PNEnterInfo;
class QLabel;

class MsgBubbleTableViewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    using CellBlock = std::function<void(MsgBubbleTableViewCell*)>;

    static inline const QString kDeleteItem = QStringLiteral("删除消息");
    static inline const QString kCopyItem = QStringLiteral("复制");
    static inline const QString kShareItem = QStringLiteral("分享");
    static inline const QString kForwardItem = QStringLiteral("转发");
    static inline const QString kDeleteOneRoute = QStringLiteral("api.msgHandler.delete_normal_msg_one");
    static inline const QString kNoticeTitle = QStringLiteral("温馨提示");
    static inline const QString kDeleteConfirmText = QStringLiteral("您确定删除该信息吗？");
    static inline const QString kResendConfirmText = QStringLiteral("确认重发该消息?");
    static inline const QString kFailedImage = QStringLiteral("send_failed.png");
    static constexpr double kAvatarSize = 38;
    static constexpr double kAvatarMargin = 8;
    static constexpr double kStateSize = 22;
    static constexpr double kStateGap = 25;

    explicit MsgBubbleTableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    ~MsgBubbleTableViewCell() override;

    MsgBubbleDataPtr data() const { return data_; }
    // Keeps the bubble, lays the cell out, takes over its callbacks and starts its thumbnail.
    void setData(const MsgBubbleDataPtr& data);
    bool showUserName() const { return showUserName_; }
    void setShowUserName(bool on) { showUserName_ = on; }
    bool isShowDataForLeft() const { return isShowDataForLeft_; }
    void setIsShowDataForLeft(bool on) { isShowDataForLeft_ = on; }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(std::shared_ptr<PNEnterInfo> info) { enterInfo_ = std::move(info); }

    PNAvatarViewEx* avatarView() const { return avatarView_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* timeLineLabel() const { return timeLineLabel_; }
    BubbleImageView* bubbleImage() const { return bubbleImage_; }
    QWidget* customView() const { return customView_; }
    platform::Button* failedButton() const { return failedButton_; }
    platform::ActivityIndicator* sendIndicatorView() const { return sendIndicatorView_; }

    CellBlock longtouchAvatar() const { return longtouchAvatar_; }
    void setLongtouchAvatar(CellBlock b) { longtouchAvatar_ = std::move(b); }
    CellBlock needReloadView() const { return needReloadView_; }
    void setNeedReloadView(CellBlock b) { needReloadView_ = std::move(b); }

    bool isElse() const;
    // Redraws the send state when the bubble is still this cell's.
    void reloadCell(MsgBubbleData* data);
    void touchFailedButton();
    // The long-press menu (built and shown) and its items for a message, in order.
    void _handleLongTouchBubbleImage();
    void _handleLongTouchAvatarImage();
    static AlertActions menuActionsForMessage(const Message& message,
                                              const std::weak_ptr<Message>& weak,
                                              const QString& title);
    static QStringList menuItemsForMessage(const Message& message);
    // The server body that deletes one message.
    static QVariantMap deleteBodyForMessage(const Message& message, const QString& myUid);
    // The name the menu is titled with.
    static QString getDisplayName(const Message& message);
    // The sender's record as stored; none when not stored.
    static std::shared_ptr<CD_User_Protocol> _buildUserWithMessage(const Message& message);
    // The uid the sender is fetched by when not stored.
    static QString senderUid(const Message& message);
    // The bubble image name and caps for a side and content type.
    struct BubbleLook {
        QString image;
        int leftCap;
        int topCap;
    };
    static BubbleLook bubbleLook(bool isElse, quint64 contentType);

    // Gives the borrowed content view and share tag back to the bubble (before reuse or when
    // the table goes).
    void releaseContent();

protected:
    void prepareForReuse() override;

private:
    void setupInternalData();
    void _loadedUser(const std::shared_ptr<CD_User_Protocol>& user);
    void _handleFailedButtonWithElse(bool isElse);
    void _startIndicator();
    void _stopIndicator();
    void _deleteMessage(const MessagePtr& message);

    MsgBubbleDataPtr data_;
    bool showUserName_ = false;
    bool isShowDataForLeft_ = false;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* timeLineLabel_ = nullptr;
    BubbleImageView* bubbleImage_ = nullptr;
    QPointer<QWidget> customView_;
    QPointer<QWidget> fromView_;
    QPointer<platform::Button> failedButton_;
    QPointer<platform::ActivityIndicator> sendIndicatorView_;
    CellBlock longtouchAvatar_;
    CellBlock needReloadView_;
};
