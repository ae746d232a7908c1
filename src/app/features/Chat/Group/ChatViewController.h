#pragma once
// The chat screen of quns (communicateType 3) and activities (9), which also carries the set-up
// of a one-to-one (1) and an organisation chat (2): the bubble table over the input bar, the
// title and its state icons, the activity header or the partner's remark rows, the menus,
// sending and mentions. The message list itself is GroupChatModel.
//
//   auto* chat = new ChatViewController;
//   chat->setNowObject(qun);            // or an activity, organisation or person row
//   chat->setCommunicateType(3);
//   BaseViewController::pushViewController(chat, true);
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <memory>
#include <optional>

#include "GroupChatRules.h"
#include "MentionEditor.h"
#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "client/NoticeManager/NoticeScreenFacts.h"
#include "features/Chat/MsgBubbleTableView.h"

class CD_Activity;
class CD_Organization;
class CD_OrganizationUser;
class CD_Qun;
class CD_User_Protocol;
class GroupChatModel;
class PNEnterInfo;
class QLabel;
class SDProgressView;
namespace platform {
class Button;
}

class ChatViewController : public BaseViewController,
                           public MsgBubbleTableViewDataSource,
                           public LoadMoreDelegate,
                           public UIChatToolbarDelegate,
                           public ChatToolbarSendHooks,
                           public NoticeConversationScreen {
    Q_OBJECT
    Q_PROPERTY(int communicateType READ communicateType)
    Q_PROPERTY(QString nowObjectOptId READ getNowObjectOptId)
public:
    static inline const QString kEmptyText = QStringLiteral("内容不能为空！");
    static inline const QString kLoadingTitle = QStringLiteral("数据加载中...");
    static inline const QString kNoActivityText = QStringLiteral("该活动不存在");
    static constexpr double kActivityHeaderHeight = 40;

    explicit ChatViewController(QObject* parent = nullptr);
    ~ChatViewController() override;

    // Opens the chat of a stored qun or activity; nothing opens for one that is not stored
    // (an activity says so in a toast). Answers the screen pushed.
    static ChatViewController* openQunChat(const QString& qid);
    static ChatViewController* openActivityChat(const QString& activityId);
    // Makes the app's qun and activity chat entries open this screen.
    static void installEntryPoints();

    void setNowObject(std::shared_ptr<CD_Qun> qun);
    void setNowObject(std::shared_ptr<CD_Activity> activity);
    void setNowObject(std::shared_ptr<CD_Organization> organization);
    void setNowObject(std::shared_ptr<CD_User_Protocol> user);
    int communicateType() const { return communicateType_; }
    void setCommunicateType(int type) { communicateType_ = type; }

    // Shows the chat as a page of another screen (the organisation chat's "消息" page), at this
    // size: no navigation buttons, title or announcement board of its own, and the host judges
    // the speaking rights (applyDisabledText) and follows the organisation's changes. Set
    // before the view loads.
    void setEmbeddedSize(const QSizeF& size) { embeddedSize_ = size; }
    bool isEmbedded() const { return embeddedSize_.has_value(); }
    // A non-empty text silences the bar with that reason; the empty text lets the member speak.
    void applyDisabledText(const QString& text);
    // Redraws the bubbles (names and states follow a change of the members).
    void redrawBubbles();
    // The title of an organisation chat: its name, then the member's state icons (22 points
    // each), 44 points high.
    static QWidget* makeOrganizationTitleView(const QString& name, const QStringList& icons);

    QString toId() const { return toId_; }
    // The id of the conversation's object by kind; empty for other kinds.
    QString getNowObjectOptId() const;
    QString noticeConversationId() const override { return getNowObjectOptId(); }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }

    // Parts tests and neighbours look at.
    MsgBubbleTableView* chatTable() const { return chatTable_; }
    UIChatToolbarBase* chatToolbar() const { return chatToolbar_; }
    GroupChatModel* model() const { return model_.get(); }
    const MentionEditor& mentions() const { return mentions_; }
    QLabel* activityHeaderLabel() const { return headerLabel_; }
    QWidget* remarksTable() const { return remarksTable_; }
    platform::Button* moreRemarkButton() const;
    double headerBottomSide() const { return headerBottomSide_; }
    // The state icons shown beside an organisation title.
    int titleIconCount() const { return titleIconCount_; }

    // The menu of the right-hand button.
    void _onMenuClickEvent();
    // The menu's action for an item text.
    void menuItemChosen(GroupChatRules::MenuItem item);
    // Kind 2: the title, its state icons and the bar's speaking rights.
    void setOrganizationOrQunTitle();
    void setConversationRecordeReaded();
    void backAnimated(bool animated) override;

    // MsgBubbleTableViewDataSource, LoadMoreDelegate
    int rowsForBubbleTable(MsgBubbleTableView* table) override;
    MsgBubbleDataPtr bubbleTableViewDataForRow(MsgBubbleTableView* table, int row) override;
    void loadMoreData() override;
    void bubbleTableViewLongtouchAvatarForCell(MsgBubbleTableView* table,
                                               MsgBubbleTableViewCell* cell) override;

    // UIChatToolbarDelegate
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text, PNRange range) override;
    void chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text, PNRange range) override;

    // ChatToolbarSendHooks
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    ChatToolbarComposers::Target chatTarget() const override { return {toId_, communicateType_}; }
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    void sendFileWithFileName(const QString& filePath, const QString& description) override;

    // Mentions the names at the range of the bar's text ("@A @B "), keyboard up.
    void addUserNamesToMessageToolbar(const QStringList& names, int loc, int len);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildActivityHeader();
    void refreshActivityHeaderText();
    void buildRemarkRows();
    void showMoreRemark();
    void removeInvalidActivity();
    void observe();
    void stopObserving();
    void send(quint64 contentType, const QString& textOrName);
    void reloadTable(bool allLoaded, bool keepPosition);
    void scrollToBottom(bool animated);
    QRectF chatFrame() const;

    int communicateType_ = 0;
    QString toId_;
    std::shared_ptr<CD_Qun> qun_;
    std::shared_ptr<CD_Activity> activity_;
    std::shared_ptr<CD_Organization> organization_;
    std::shared_ptr<CD_User_Protocol> user_;
    std::shared_ptr<CD_OrganizationUser> myself_;
    std::shared_ptr<PNEnterInfo> enterInfo_;

    std::unique_ptr<GroupChatModel> model_;
    std::vector<MsgBubbleDataPtr> bubbles_;
    QHash<const Message*, MsgBubbleDataPtr> bubbleOf_;
    MentionEditor mentions_;
    ChatTableBarLayout barLayout_;

    QPointer<MsgBubbleTableView> chatTable_;
    QPointer<UIChatToolbarBase> chatToolbar_;
    QPointer<platform::Button> bgButton_;
    QPointer<SDProgressView> loadingView_;
    QPointer<QWidget> annBoardView_;
    QPointer<QLabel> headerLabel_;
    QPointer<QWidget> headerBackground_;
    QPointer<QWidget> remarksTable_;
    QPointer<platform::Button> moreRemarkButton_;
    QList<QPair<QString, QString>> remarks_;
    bool remarksExpanded_ = false;
    double headerBottomSide_ = 0;
    int titleIconCount_ = 0;
    QString headerOrgName_;
    QString headerCreatorName_;
    bool observing_ = false;
    std::optional<QSizeF> embeddedSize_;
};
