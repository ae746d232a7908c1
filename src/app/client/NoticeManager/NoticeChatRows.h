#pragma once
// What the chat notice handlers share: the conversation row as it is stored now, the
// replayed unread count, the page facts a notice carries, and whether a notice is the
// signed-in user's own.
#include <QtCore/QVariant>

#include <optional>
#include <utility>

#include "NoticeCategory_New.h"
#include "stores/MessageModel_New.h"

namespace noticechat {

// The one call-history row of the conversation list.
constexpr int kCallRowType = 34;
inline const QString kCallRowTitle = QStringLiteral("通话记录");
inline const QString kCallRowImage = QStringLiteral("calllog_pic.png");
// Makes `row` the call-history row of the category, naming the latest call's person and time.
void fillCallRow(MessageModel_New& row, int categoryId, const QString& optId, const QString& personName,
                 double timeMs);

// The stored row and true, or a new row numbered after the table's rows and false.
std::pair<MessageModel_New, bool> rowNow(const std::optional<MessageModel_New>& stored);
// The conversation's row of the category as stored (with `exceptCallLog`, not the call
// history's): the one a batch of pushes wrote and keeps, else read. `key` receives the name of
// the look-up, for NoticeCategoryManageBase::notificationConversation.
std::optional<MessageModel_New> conversationRow(const QString& optId, int categoryId, bool exceptCallLog,
                                                QString* key);
// A replayed notice carries the conversation's unread count; it replaces the stored one.
void applyReplayedCount(MessageModel_New& row, const QVariantMap& content,
                        const NoticeCategory_New& category);
// Stores "last_msg_page_info" as the page record of the conversation, when the notice has it.
void savePageInfo(const QVariantMap& content, int categoryId, const QString& conversationId);
// Whether the sender is the signed-in user (exact text; never for an empty sender).
bool isOwn(const QString& senderUid);

}  // namespace noticechat
