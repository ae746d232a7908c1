#include "NoticeHandlerRegistry.h"

#include <QtCore/QHash>

namespace {

// The handler methods built so far; see the header for the form of a line.
constexpr NoticeHandlerEntry kBuiltInNoticeHandlers[] = {
    {nullptr, nullptr, nullptr},  // end of list
};

QHash<QString, NoticeHandlerRegistry::Handler>& runtimeNoticeHandlers() {
    static QHash<QString, NoticeHandlerRegistry::Handler> handlers;
    return handlers;
}

QString noticeHandlerKey(const QString& className, const QString& methodName) {
    return className + QLatin1Char(':') + methodName;
}

}  // namespace

namespace NoticeHandlerRegistry {

Handler find(const QString& className, const QString& methodName) {
    if (className.isEmpty() || methodName.isEmpty()) return {};
    const auto added = runtimeNoticeHandlers().constFind(noticeHandlerKey(className, methodName));
    if (added != runtimeNoticeHandlers().constEnd()) return *added;
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        if (!entry.call) break;
        if (className == QLatin1String(entry.className) &&
            methodName == QLatin1String(entry.methodName)) {
            return entry.call;
        }
    }
    return {};
}

QList<NoticeHandlerEntry> builtInHandlers() {
    QList<NoticeHandlerEntry> out;
    for (const NoticeHandlerEntry& entry : kBuiltInNoticeHandlers) {
        if (!entry.call) break;
        out.append(entry);
    }
    return out;
}

void registerHandler(const QString& className, const QString& methodName, Handler handler) {
    const QString key = noticeHandlerKey(className, methodName);
    if (handler) {
        runtimeNoticeHandlers().insert(key, std::move(handler));
    } else {
        runtimeNoticeHandlers().remove(key);
    }
}

void resetRegisteredHandlers() { runtimeNoticeHandlers().clear(); }

}  // namespace NoticeHandlerRegistry
