#pragma once
// The conversation between the user and one other person: pages from the store and then the
// server, newest first; live messages; deletions; sending; the three kinds of call; and the
// chat menu's operations (profile, hiding or showing the conversation, deleting it). Opened
// as UserChatEx_VC, which adds the panels above the messages and builds the menu.
//
//   auto* chat = new UserChatEx_VC;
//   chat->setUser(personRow);            // or setUid() when no row is at hand
//   chat->setEnterInfo(entry);
//   BaseViewController::pushViewController(chat, true);
#include <memory>

#include "client/NoticeManager/NoticeScreenFacts.h"
#include "features/Chat/BaseChat_ViewController.h"
#include "stores/ConversationCategory.h"
#include "uikit/AlertAction.h"

class CD_User_Protocol;
class PNEnterInfo;

class UserChat_VC : public BaseChat_ViewController, public NoticeConversationScreen {
    Q_OBJECT
public:
    static constexpr int kCommunicateType = 1;
    static constexpr int kCategoryId = categoryValue(ConversationCategory::User);
    // Hidden bar buttons: the vote button, and the call button too in the chat with oneself.
    static constexpr quint64 kHideMask = 512;
    static constexpr quint64 kHideMaskSelf = 514;
    static inline const QString kEmptyText = QStringLiteral("内容不能为空");
    static inline const QString kCallTitle = QStringLiteral("请选择呼叫方式");
    static inline const QString kConferenceCall = QStringLiteral("会议电话");
    static inline const QString kPhoneCall = QStringLiteral("手机电话");
    static inline const QString kAppCall = QStringLiteral("Pellion电话");
    static inline const QString kDeleteAllRoute = QStringLiteral("api.msgHandler.delete_normal_msg_all");
    // Keys of the page notice's user info that name its conversation, when the poster gives them.
    static inline const QString kPageKindKey = QStringLiteral("communicateType");
    static inline const QString kPageIdKey = QStringLiteral("u_org_qun_Id");

    explicit UserChat_VC(QObject* parent = nullptr);
    ~UserChat_VC() override;

    QString uid() const { return uid_; }
    void setUid(const QString& uid) { uid_ = uid; }
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(std::shared_ptr<CD_User_Protocol> user) { user_ = std::move(user); }
    std::shared_ptr<PNEnterInfo> enterInfo() const { return enterInfo_; }
    void setEnterInfo(std::shared_ptr<PNEnterInfo> info) { enterInfo_ = std::move(info); }
    bool existChat() const { return existChat_; }
    void setExistChat(bool on) { existChat_ = on; }
    int pageIndex() const { return pageIndex_; }
    // The conversation shown: the partner's uid (the user's own when talking to himself).
    QString conversationId() const;

    // NoticeConversationScreen
    QString noticeConversationId() const override;

    // The call options offered, in order (the in-app call always last), each placing its call;
    // and their texts.
    AlertActions callActions() const;
    QStringList callOptions() const;

    // Handlers of the notifications (public for the screens' tests and the benchmark).
    void takePage(const QVariant& object, const QVariantMap& userInfo);
    // refreshType 0 stored by a send, 1 confirmed, 2 received.
    void takeLiveMessage(const MessagePtr& message, int refreshType);
    void deleteOneMessage(const QString& messageId);
    void deleteAllMessages();
    // Page 0 again (after a return to the foreground).
    void fromBackground();

    // Menu operations.
    virtual void onRightMenuEvent() {}
    void lookUserDetail();
    void conversationForHide();
    void conversationForShow();
    void deleteChatRecords();

    // BaseChat_ViewController
    void loadMoreData() override;
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;
    void sendFileWithFileName(const QString& filePath, const QString& description) override;
    void sendCallPhone() override;
    ChatToolbarComposers::Target chatTarget() const override { return {conversationId(), kCommunicateType}; }

protected:
    void viewDidLoad() override;
    // The partner is known (fromNet: just fetched from the server); before the first page.
    virtual void onLoadChatDataWithUser(const std::shared_ptr<CD_User_Protocol>& user, bool fromNet) {}
    void resetUnread() const;

private:
    void observe();
    // Hides the bar's buttons that would do nothing in this chat (vote; calls where none is
    // possible; the call button in the chat with oneself).
    void hideButtonsLeadingNowhere();
    void partnerKnown(const std::shared_ptr<CD_User_Protocol>& user, bool fromNet);
    // The title: the partner as he is known here (a friend's remark first).
    void showPartnerName();
    void requestPage();
    void send(quint64 contentType, const QString& textOrName);
    bool belongsHere(const Message& message) const;

    QString uid_;
    std::shared_ptr<CD_User_Protocol> user_;
    std::shared_ptr<PNEnterInfo> enterInfo_;
    bool existChat_ = false;
    int pageIndex_ = 0;
    bool allLoaded_ = false;
};
