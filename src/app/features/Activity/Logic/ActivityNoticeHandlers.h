#pragma once
// The notice-list and conversation-row side of the activity notices: an activity chat message
// updates the activity's row; a new activity adds a notice-list line and the activity's row; a
// disbanded activity removes its row, its local records and an open chat of it. The messages
// themselves are stored by ActivityMessageManager. Registered with the notice dispatch at
// start-up (installNoticeHandlers).
#include "stores/ConversationCategory.h"
#include "client/NoticeManager/NoticeCategoryManage_Notice.h"

class NoticeCategoryManage_Activity : public NoticeCategoryManage_Notice {
public:
    static constexpr int kCategory = categoryValue(ConversationCategory::Activity);
    static inline const QString kRowImage = QStringLiteral("activity_conversation.png");

    void handleActivityMessage(const QVariantMap& content, const NoticeCategory_New& category);
    void handleCreateActivity(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDimissActivity(const QVariantMap& content, const NoticeCategory_New& category);

    // The row text of an activity message before the sender's name: "[图片]" and the like
    // with the caption, an SMS's text or "[短信]", else the text as it came.
    static QString rowText(const QVariantMap& content);
    // The member's display name in the organisation; the person's nickname when he is no
    // member there; null when neither is stored.
    static QString memberName(const QString& uid, const QString& orgId);

    static void installNoticeHandlers();
};
