#pragma once
// The base of the notice handler classes. A handler builds or updates the conversation row a
// notice affects and hands it here: the unread rule decides whether the notice raises the
// row's count (it does not while the user looks at that conversation), the row is written,
// and the conversation list is told, on the main queue after the write.
//
// A handler object lives for one dispatch; work it schedules for later keeps it alive through
// shared_from_this().
#include <memory>

#include "NoticeCategory_New.h"
#include "NoticeScreenFacts.h"
#include "stores/MessageModel_New.h"

class NoticeCategoryManageBase : public std::enable_shared_from_this<NoticeCategoryManageBase> {
public:
    static inline const QString kNotificationConversationAdd =
        QStringLiteral("kNotificationConversationAdd");
    static inline const QString kNotificationConversationUpdate =
        QStringLiteral("kNotificationConversationUpdate");
    // The time of the last fetch of offline messages, written by the session.
    static inline const QString kLastOfflineQueryTimeKey = QStringLiteral("123456789time");

    virtual ~NoticeCategoryManageBase() = default;

    // Applies the unread rule to the row (in place), inserts (isUpdate false) or updates it,
    // and posts "kNotificationConversationAdd" or "kNotificationConversationUpdate" with the
    // row. own: the notice reports something the user did, which never counts. `rowKey`, when
    // given, names the look-up that found the row: a batch of pushes keeps the row as written
    // under it (pushbatch::writtenConversationRow).
    void notificationConversation(bool isUpdate, MessageModel_New& model,
                                  const NoticeCategory_New& category, bool own,
                                  const QString& rowKey = {});
    void notificationConversation(bool isUpdate, MessageModel_New& model,
                                  const NoticeCategory_New& category) {
        notificationConversation(isUpdate, model, category, true);
    }

    // The stored time of the last offline fetch; 0 when absent. Only notices later than this
    // reach the conversation rows and ring.
    static double getLastQueryOfflineMessageTime();

    // The unread rule alone: given the arrival, whether the notice is the user's own and the
    // screens at this moment, raises model.unreadCount or leaves it, and clears a
    // "the msg is unread" marker, which holds for this notice only.
    static void applyUnreadRule(MessageModel_New& model, int noticeType, bool own,
                                const NoticeScreenFacts& screens);
};
