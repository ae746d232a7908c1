/*
 * Provides the one shared table of chat actions and fills it with defaults that only write a
 * warning. Other parts overwrite single entries through shared(), as CallHooks::install() does
 * with callUser, and callers then reach the replacement.
 */
#include "MainViews/Chat/ChatScreenServices.h"

#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatServices, "pellion.chat.services")

namespace {

ChatScreenServices defaultChatScreenServices() {
    ChatScreenServices s;
    // Until the server client's chat traffic is connected, a request says so in the log
    // rather than vanishing silently.
    s.sendMessage = [](const QString& id, quint64 contentType, const QString&, int communicateType) {
        // The log names the kind, content type and target; the unnamed third argument stays out of
        // it.
        qCWarning(lcChatServices) << "no message sender installed; kind" << communicateType << "content"
                                  << contentType << "to" << id;
    };
    s.resendMessage = [](const MessagePtr&) { qCWarning(lcChatServices) << "no resend installed"; };
    s.requestPage = [](const QString& id, int page, int communicateType) {
        qCWarning(lcChatServices) << "no page request installed; kind" << communicateType << "page" << page;
    };
    s.deleteOneMessage = [](const QString& route, const QVariantMap&) {
        qCWarning(lcChatServices) << "no delete installed for" << route;
    };
    s.deleteAllMessage = [](const QString& route, const QVariantMap&, const QString&) {
        qCWarning(lcChatServices) << "no delete installed for" << route;
    };
    s.shareMessage = [](const MessagePtr&) { qCWarning(lcChatServices) << "no sharing installed"; };
    s.relayMessage = [](const MessagePtr&) { qCWarning(lcChatServices) << "no forward chooser installed"; };
    s.callUser = [](const QString&, const QVariantMap&) { qCWarning(lcChatServices) << "no in-app calls installed"; };
    return s;
}

}  // namespace

// Built on first use and returned by reference, so an assigned entry takes effect for everyone at
// once.
ChatScreenServices& ChatScreenServices::shared() {
    static ChatScreenServices services = defaultChatScreenServices();
    return services;
}

// Assigns over the same object, so references to shared() stay valid, but entries installed
// earlier are lost and must be installed again.
void ChatScreenServices::reset() { shared() = defaultChatScreenServices(); }
