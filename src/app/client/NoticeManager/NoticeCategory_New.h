#pragma once
// One row of the notice table: which handler deals with a notice kind, which conversation
// category it belongs to and the texts shown for it. Rows are values: the dispatch hands each
// handler its own copy with `noticeType` set, so work a handler defers keeps the mark of its
// own dispatch.
#include <QtCore/QMetaType>
#include <QtCore/QString>

struct NoticeCategory_New {
    // The number the server's offline lists use; 0 in rows without a number of their own.
    int type = 0;
    // Conversation category: 0 none, 1 notice list, 2 one-to-one, 4 organisation, 8 qun,
    // 16 newspaper channel, 32 activity, 128 announcement, 1024 discussion group.
    int categoryId = 0;
    QString className;   // null in rows that only describe a type
    QString methodName;  // the handler method's first keyword
    QString callbackName;
    QString displayText;  // in some rows a format with one "%@" for the other party's name
    QString desc;
    QString routing;  // null in rows reached only by type
    // How the notice at hand arrived: 1 online, 2 offline, 3 replayed locally; 0 in the table.
    int noticeType = 0;

    enum NoticeArrival { Online = 1, Offline = 2, Replayed = 3 };

    static NoticeCategory_New initWithType(int type, int categoryId, const QString& className,
                                           const QString& methodName,
                                           const QString& callbackName,
                                           const QString& displayText, const QString& desc,
                                           const QString& routing);
    static NoticeCategory_New initWithChat(int type, int categoryId, const QString& methodName,
                                           const QString& callbackName,
                                           const QString& displayText, const QString& desc,
                                           const QString& routing);
    static NoticeCategory_New initWithNotice(int type, int categoryId,
                                             const QString& methodName,
                                             const QString& callbackName,
                                             const QString& displayText, const QString& desc,
                                             const QString& routing);
};

Q_DECLARE_METATYPE(NoticeCategory_New)
