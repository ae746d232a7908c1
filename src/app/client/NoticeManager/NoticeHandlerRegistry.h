#pragma once
// Which code answers a (handler class, handler method) pair of the notice table. The pairs
// are fixed here, in code: a name that arrives in a push only ever selects a table row, never
// code. A pair that nothing answers drops its notice.
//
// A handler class registers a method by adding a line to the built-in list in
// NoticeHandlerRegistry.cpp:
//
//     {"NoticeCategoryManage_Chat", "handleUserTextMessage",
//      &invokeNoticeHandler<NoticeCategoryManage_Chat,
//                           &NoticeCategoryManage_Chat::handleUserTextMessage>},
//
// Each dispatch makes a new handler object, shared so that work the handler schedules for
// later can keep it alive (capture shared_from_this()).
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

#include "NoticeCategory_New.h"

using NoticeHandlerCall = void (*)(const QVariantMap& content, const NoticeCategory_New& row);

struct NoticeHandlerEntry {
    const char* className;
    const char* methodName;
    NoticeHandlerCall call;
};

template <class Handler,
          void (Handler::*Method)(const QVariantMap&, const NoticeCategory_New&)>
void invokeNoticeHandler(const QVariantMap& content, const NoticeCategory_New& row) {
    auto handler = std::make_shared<Handler>();
    ((*handler).*Method)(content, row);
}

namespace NoticeHandlerRegistry {

using Handler = std::function<void(const QVariantMap& content, const NoticeCategory_New& row)>;

// The code for the pair, or an empty function when nothing answers it.
Handler find(const QString& className, const QString& methodName);

// The compiled-in pairs.
QList<NoticeHandlerEntry> builtInHandlers();

// Adds or replaces an answer at run time (start-up wiring of handlers that live outside this
// library, and tests); an empty function removes it. Main thread only.
void registerHandler(const QString& className, const QString& methodName, Handler handler);
// Forgets every answer added at run time.
void resetRegisteredHandlers();

}  // namespace NoticeHandlerRegistry
