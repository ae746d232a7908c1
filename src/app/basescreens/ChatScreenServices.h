#pragma once
// What the chat screens ask of the server client and of neighbouring features, in one place:
// sending, resending, page requests and deletions (the server client's chat traffic), sharing
// a message out and choosing a forward target. Each member is called on the main thread.
//
// shared() starts with the app's own implementations where they exist; tests replace members
// with recording functions, and features that are built later install theirs with update().
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

#include "stores/Message.h"

struct ChatScreenServices {
    // A new message of a conversation (content type, text or file name, communicate type).
    std::function<void(const QString& conversationId, quint64 contentType, const QString& textOrName,
                       int communicateType)>
        sendMessage;
    // A failed own message, sent again.
    std::function<void(const MessagePtr& message)> resendMessage;
    // Page `pageIndex` (0 the newest) of a conversation's messages, the stored part read from
    // before the oldest message shown (`before`; the null key for page 0); the answer comes back
    // as "postChatMessagesListToUI".
    std::function<void(const QString& conversationId, int pageIndex, int communicateType,
                       const ChatPageKey& before)>
        requestPage;
    // One message deleted on the server (route, body with "my_uid", "catagory", "msg_id").
    std::function<void(const QString& route, const QVariantMap& body)> deleteOneMessage;
    // Every message of a conversation deleted on the server.
    std::function<void(const QString& route, const QVariantMap& body, const QString& conversationId)>
        deleteAllMessage;
    // Shares a message to an outside service.
    std::function<void(const MessagePtr& message)> shareMessage;
    // Forwards a message: the forward-target chooser, then the forward to the chosen target.
    std::function<void(const MessagePtr& message)> relayMessage;
    // The in-app network call to a person (the caller is the user), with the entry context.
    std::function<void(const QString& uid, const QVariantMap& enterInfo)> callUser;

    static ChatScreenServices& shared();
    // Restores the app's own implementations (tests call it between cases).
    static void reset();
};
