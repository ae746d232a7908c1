#pragma once
// The server side of the tag discussion groups ("同城热聊"): joining the group of one's tags in
// a city, its details and members, its message pages and sends, leaving it, and its unread
// count. DiscussionHandler holds the general logic (hobby tags) and the industry logic (tag
// kind 8), which differ only in the industry id they carry. Main thread only.
//
//   DiscussionHandler::discussLogic(group.tagType).getMessagesByDGId(group.strDGId, {}, 20,
//       [](const QList<NewMessagePtr>& page) { ... });   // twice: stored, then the server's
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "stores/ConversationCategory.h"
#include "stores/DiscussionModel.h"
#include "stores/NewMessage.h"

class CD_User;

class DiscussionLogic {
public:
    using GroupCallback = std::function<void(const std::optional<DiscussionModel>&)>;
    using UsersCallback = std::function<void(const std::optional<QList<std::shared_ptr<CD_User>>>&)>;
    using MessagesCallback = std::function<void(const std::optional<QList<NewMessagePtr>>&)>;
    using SentCallback = std::function<void(const NewMessagePtr&)>;

    // A message being sent that has no answer after this long is failed.
    static constexpr qint64 kSendTimeoutMs = 30000;
    static constexpr int kCommunicateType = 12;
    static constexpr int kCategory = categoryValue(ConversationCategory::Discussion);

    static inline const QString kEnterRoute = QStringLiteral("api.tagGroupHandler.enterDiscussionGroup");
    static inline const QString kDetailRoute = QStringLiteral("api.tagGroupHandler.getDiscussionGroupDetail");
    static inline const QString kUserListRoute = QStringLiteral("api.tagGroupHandler.getDiscussionGroupUserList");
    static inline const QString kMessagesRoute = QStringLiteral("api.tagGroupHandler.getDiscussionGroupMsg");
    static inline const QString kExitRoute = QStringLiteral("api.tagGroupHandler.exitDiscussionGroup");

    // Null for the general logic.
    const QString& industry_id() const { return industryId_; }
    void setIndustry_id(const QString& id) { industryId_ = id; }

    void joinDiscussionGroupByTagId(const QStringList& tagIds, const QString& cityId,
                                    const QString& cityName, GroupCallback callback);
    void getDiscussionGroupDetailByDGId(const QString& groupId, GroupCallback callback);
    void getUserListByDGId(const QString& groupId, UsersCallback callback);
    // Where a page starts: after the oldest message shown (its id and time), or the newest page
    // when it names none. A key stays right however many messages came in since.
    struct PageKey {
        QString messageId;
        double time = 0;
        bool isNewest() const { return messageId.isEmpty() && time <= 0; }
    };
    void getMessagesByDGId(const QString& groupId, const PageKey& before, int limit, MessagesCallback callback);
    void sendTextMsgByDGId(const QString& groupId, const QString& text, SentCallback callback);
    void sendPicMsgByDGId(const QString& groupId, const QString& description, const QString& fileName,
                          SentCallback callback);
    void sendVoiceMsgByDGId(const QString& groupId, const QString& description, const QString& fileName,
                            SentCallback callback);
    void sendVideoMsgByDGId(const QString& groupId, const QString& url, const QString& description,
                            SentCallback callback);
    // Calls back (with nothing) only when the server let the user go.
    void exitDiscussionGroupByDGId(const QString& groupId, std::function<void()> callback);
    std::optional<DiscussionModel> getCurDiscussionGroupModel() const;
    // Clears the unread count of the group's conversation row.
    void setAllDiscussMsgReaded(const QString& groupId);
    bool setMsgModelIsRead(const QString& msgId);
    // A send still waiting for its answer is failed (stored and redrawn); else nothing.
    void messageTimeout(const NewMessagePtr& message);

    // The route of a content type (1 text, 2 picture, 3 voice, 4 video); empty otherwise.
    static QString sendRoute(quint64 contentType);

private:
    void send(const QString& groupId, quint64 contentType, const QString& text, const QString& description,
              SentCallback callback);
    QVariantMap baseParams() const;
    void takeSendAnswer(const NewMessagePtr& message, const QVariantMap& reply);

    QString industryId_;
};

class DiscussionHandler {
public:
    static DiscussionHandler& shared();
    // The industry logic for tag kind 8, the general logic for every other kind.
    static DiscussionLogic& discussLogic(int tagType);

    DiscussionLogic& discussionLogic() { return general_; }
    DiscussionLogic& industryDiscussLogic() { return industry_; }

private:
    DiscussionLogic general_;
    DiscussionLogic industry_;
};
