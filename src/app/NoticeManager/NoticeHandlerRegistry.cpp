/*
 * Finds the function for a notice from a class name and a method name given as text. A fixed table
 * holds the built-in handlers, and a hash filled at run time holds added ones. find() asks the
 * hash first, so an added handler replaces a built-in one of the same name for as long as it is
 * registered. Removing or resetting touches the hash alone and brings the built-in handler back.
 */
#include "NoticeHandlerRegistry.h"

#include <QtCore/QHash>

#include "NoticeCategoryManage_Chat.h"

namespace {

// The handler methods built so far; see the header for the form of a line.
constexpr NoticeHandlerEntry kBuiltInNoticeHandlers[] = {
    {"NoticeCategoryManage_Chat", "handleUserTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserTextMessage>},
    {"NoticeCategoryManage_Chat", "handleUserPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleUserAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleUserVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleUserFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleUserFileMessage>},
    {"NoticeCategoryManage_Chat", "handleReceiveCall",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleReceiveCall>},
    {"NoticeCategoryManage_Chat", "handleReceiveRecall",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleReceiveRecall>},
    {"NoticeCategoryManage_Chat", "handleQunTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunTextMessage>},
    {"NoticeCategoryManage_Chat", "handleQunPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleQunAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleQunVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleQunFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleQunFileMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationTextMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationTextMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationPictureMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationPictureMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationAudioMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationAudioMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationVideoMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationVideoMessage>},
    {"NoticeCategoryManage_Chat", "handleOrganizationFileMessage",
     &invokeNoticeHandler<NoticeCategoryManage_Chat, &NoticeCategoryManage_Chat::handleOrganizationFileMessage>},
    {nullptr, nullptr, nullptr},  // end of list
};

// A static inside the function is created on first use, so registering works even from another
// file's static initialiser.
QHash<QString, NoticeHandlerRegistry::Handler>& runtimeNoticeHandlers() {
    static QHash<QString, NoticeHandlerRegistry::Handler> handlers;
    return handlers;
}

// Joins the names with a colon, so "AB" with "c" gives "AB:c" and stays apart from "A" with "Bc",
// which gives "A:Bc".
QString noticeHandlerKey(const QString& className, const QString& methodName) {
    return className + QLatin1Char(':') + methodName;
}

}  // namespace

namespace NoticeHandlerRegistry {

// Returns the handler by value, so a copy already obtained keeps working after its entry is
// removed. An unknown name gives an empty handler, which the caller has to test before calling.
// The comparison is exact and case-sensitive.
Handler find(const QString& className, const QString& methodName) {
    if (className.isEmpty() || methodName.isEmpty()) return {};
    const auto added = runtimeNoticeHandlers().constFind(noticeHandlerKey(className, methodName));
    if (added != runtimeNoticeHandlers().constEnd()) return *added;
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        // The entry with a null call ends the table, so a new line has to go above it; anything
        // below would not be found here or listed by builtInHandlers().
        if (!entry.call) break;
        if (className == QLatin1String(entry.className) &&
            methodName == QLatin1String(entry.methodName)) {
            return entry.call;
        }
    }
    return {};
}

// Copies the table without its end entry. Handlers added at run time are not included, even where
// they currently replace one of these.
QList<NoticeHandlerEntry> builtInHandlers() {
    QList<NoticeHandlerEntry> out;
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        if (!entry.call) break;
        out.append(entry);
    }
    return out;
}

// Adds a handler, or replaces the one added earlier under the same names. An empty handler removes
// the added one, and removing a name that was not added does nothing.
void registerHandler(const QString& className, const QString& methodName, Handler handler) {
    const QString key = noticeHandlerKey(className, methodName);
    if (handler) {
        runtimeNoticeHandlers().insert(key, std::move(handler));
    } else {
        runtimeNoticeHandlers().remove(key);
    }
}

// Afterwards find() answers from the built-in table alone.
void resetRegisteredHandlers() { runtimeNoticeHandlers().clear(); }

}  // namespace NoticeHandlerRegistry
