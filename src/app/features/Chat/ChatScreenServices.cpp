/*
 * Keeps one process-wide set of replaceable functions through which chat code sends, resends,
 * pages, deletes, shares and relays messages. The default set forwards server traffic to GetData
 * and relaying to UserHelper, while sharing just logs a warning. A feature overwrites single
 * entries through the reference that shared() returns, and reset() puts the defaults back.
 */
#include "basescreens/ChatScreenServices.h"

#include <QtCore/QLoggingCategory>

#include "features/Contacts/Logic/UserHelper.h"
#include "client/GetData/GetData.h"

Q_LOGGING_CATEGORY(lcChatServices, "pellion.chat.services")

namespace {

ChatScreenServices defaultChatScreenServices() {
    ChatScreenServices s;
    // The server client's chat traffic.
    s.sendMessage = [](const QString& id, quint64 contentType, const QString& textOrName, int communicateType) {
        GetData::data().sendMessageToServerById(id, contentType, textOrName, communicateType);
    };
    s.resendMessage = [](const MessagePtr& message) { GetData::data().resendMessageBy(message); };
    s.requestPage = [](const QString& id, int page, int communicateType, const ChatPageKey& before) {
        GetData::data().getMessagesListBy_u_org_qun_Id(id, page, communicateType, before);
    };
    s.deleteOneMessage = [](const QString& route, const QVariantMap& body) {
        GetData::data().deleteOneMessage(route, body);
    };
    s.deleteAllMessage = [](const QString& route, const QVariantMap& body, const QString& conversationId) {
        GetData::data().deleteAllMessage(route, body, conversationId);
    };
    s.shareMessage = [](const MessagePtr&) { qCWarning(lcChatServices) << "no sharing installed"; };
    s.relayMessage = [](const MessagePtr& message) { UserHelper::relayMessage(message); };
    // No in-app calls until the calling feature installs them: the chats then offer none.
    s.callUser = nullptr;
    return s;
}

}  // namespace

ChatScreenServices& ChatScreenServices::shared() {
    static ChatScreenServices services = defaultChatScreenServices();
    return services;
}

// Assigns into the same static object, so a reference taken from shared() earlier stays valid and
// sees the defaults from then on.
void ChatScreenServices::reset() { shared() = defaultChatScreenServices(); }
