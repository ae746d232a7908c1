#pragma once
// One row of the conversation list: the avatar with its online look (and, for partners who
// answer for the question-and-answer service, a small service tag), the unread badge on the
// avatar's corner, the title, the last text with faces, mentions and links, and the relative
// time. A one-to-one row also carries the entry info the chat is opened with.
#include <QtCore/QPointer>

#include "stores/MessageModel_New.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/UITableViewCellEx.h"

class QLabel;
class HomeNumberBadgeView;
class PNAvatarView;

class ConversationCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("cell");
    static constexpr int kServiceTagTag = 1000;
    static inline const QString kServiceTagTitle = QStringLiteral("ZeltaVoice");

    explicit ConversationCell(Style style = Style::Default, const QString& reuseIdentifier = kReuseIdentifier,
                              QWidget* parent = nullptr);

    // Fills the cell from the row; everything that depends on the row is rebuilt.
    void setMessageModel(const MessageModel_New& row);
    const MessageModel_New& messageModel() const { return messageModel_; }
    const PNEnterInfo& enterInfo() const { return enterInfo_; }

    void reloadAvatar();
    void reloadStatus();
    void resizeBadgeViewFrame();

    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* timeLbl() const { return timeLbl_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    HomeNumberBadgeView* badgeView() const { return badgeView_; }
    QLabel* emotionLbl() const { return emotionLbl_; }
    // The service tag on the avatar, or nullptr.
    QWidget* serviceTag() const;

    // The badge's font size for a count: 10 points up to 9, 9 up to 99, 7 from 100.
    static double badgeFontSize(qint64 count);
    // The entry info of a one-to-one row's reserved text; type 0 for text that is not JSON.
    static PNEnterInfo enterInfoFromReserved(const QString& reserved);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutCell();
    bool qualifiesForServiceTag() const;
    void showTime();

    MessageModel_New messageModel_;
    PNEnterInfo enterInfo_;
    QLabel* nameLabel_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    PNAvatarView* avatarView_ = nullptr;
    HomeNumberBadgeView* badgeView_ = nullptr;
    QLabel* emotionLbl_ = nullptr;
};
