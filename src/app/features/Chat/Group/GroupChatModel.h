#pragma once
// The message list of a qun, organisation, one-to-one or activity chat screen without its
// widgets: the first page, older pages, the server's answers, live messages, deletions and
// the unread reset. The screen shows `messages()` and does what the events ask (reload,
// scroll, the loading overlay). Kinds 1 to 3 page through the server client; kind 9 reads
// the "ActivityChat" table itself and asks the activity chat store.
//
// Main thread only.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "stores/Message.h"

class GroupChatModel {
public:
    inline static const QString kPageNotice = QStringLiteral("postChatMessagesListToUI");
    inline static const QString kNoneNotice = QStringLiteral("kPostChatMessageForNone");
    inline static const QString kSendedNotice = QStringLiteral("kPostChatMessageForSended");
    inline static const QString kReceivedNotice = QStringLiteral("kPostChatMessageForReceived");
    inline static const QString kDeleteOneNotice = QStringLiteral("postDeleteOneMessage");
    inline static const QString kDeleteAllNotice = QStringLiteral("postDeleteAllMessage");
    inline static const QString kConversationReload =
        QStringLiteral("kNotificationConversationReload");
    // The user info keys of a page notification naming its conversation.
    inline static const QString kPageKindKey = QStringLiteral("communicateType");
    inline static const QString kPageIdKey = QStringLiteral("u_org_qun_Id");

    // What the screen is asked to do.
    struct Events {
        // Reload the table; `allLoaded` puts its header in the all-loaded state, `keepPosition`
        // keeps the rows in view (a pull-down load).
        std::function<void(bool allLoaded, bool keepPosition)> reload;
        // Scroll to the newest bubble.
        std::function<void(bool animated)> scrollToBottom;
        // Whether the newest bubble is in view (a received message scrolls only then).
        std::function<bool()> lastBubbleVisible;
        // Whether the table's header shows a pull-down load in progress.
        std::function<bool()> headerLoading;
        // Show or hide the "数据加载中..." overlay of activity chats.
        std::function<void(bool)> showLoading;
        // The app returned to the foreground while this chat was on top (the flag is cleared).
        std::function<bool()> takeFromBackground;
    };

    GroupChatModel(int communicateType, const QString& toId, const QString& myUid, Events events);

    int communicateType() const { return communicateType_; }
    // The category of this chat's conversation row (its key is the id and this category).
    int categoryId() const;
    const QString& toId() const { return toId_; }
    const QList<MessagePtr>& messages() const { return messages_; }
    int pageIndex() const { return index_; }
    bool allLoaded() const { return allLoaded_; }

    // The first page: kind 9 reads its stored page; the others ask the server client.
    void loadFirstPage();
    // The pull-down: the next older page.
    void loadMoreData();
    // Page 0 again after a return to the foreground (kinds 1 to 3).
    void fromBackground();
    // The activity page at the current index again, stored then from the server (kind 9): the
    // first page, older pages and a reload after the push link came back.
    void loadActivityData();

    // "postChatMessagesListToUI": {"1" or "0": messages}; a page naming another conversation
    // is not this screen's.
    void takePage(const QVariant& object, const QVariantMap& userInfo);
    // A live message; refreshType 0 stored or changed, 1 sent, 2 received.
    void takeLiveMessage(const MessagePtr& message, int refreshType);
    // "postDeleteOneMessage" with the deleted message's id.
    void deleteOne(const QString& messageId);
    // "postDeleteAllMessage": the server and the store cleared the chat.
    void deleteAll();
    // "postDeleteAllMessage" as posted: only a clearing that names this conversation (its id
    // and kind) empties the list. Answers whether it did.
    bool takeDeleteAll(const QVariant& object, const QVariantMap& userInfo);
    // Whether a notice's object and user info name this conversation (id and kind).
    bool namesThisConversation(const QString& id, const QVariantMap& userInfo) const;

    // The activity page as shown after a refresh (the store's records or the server's).
    void refreshActivityData(const QList<MessagePtr>& records);

    // Sets the conversation's unread count to 0 and reloads the conversation list.
    void resetUnread() const;

    // Whether a message is already shown: the same record or message id (the time stamp for
    // messages without an id).
    bool contains(const Message& m) const;

private:
    // Page `index_` of the activity from the server, shown when it answers.
    void askActivityServerPage();
    bool append(const MessagePtr& m);
    void emitReload(bool allLoaded, bool keepPosition);

    int communicateType_;
    QString toId_;
    QString myUid_;
    Events events_;
    QList<MessagePtr> messages_;
    int index_ = 0;
    bool isActivityFirst_ = false;
    bool allLoaded_ = false;
    // Store and server callbacks hold it weakly: an answer for a closed screen is dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
