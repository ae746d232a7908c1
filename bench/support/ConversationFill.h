#pragma once
// Stored conversations for the benches that need a long conversation list.
#include <QtCore/QList>

#include "stores/DBDataAccess_New.h"
#include "stores/MessageManage_New.h"

namespace benchsupport {

// Rows [from, to): every fifth an organisation (chat and announcement rows), then one-to-one,
// qun and activity rows; every row unread.
inline void fillConversations(int from, int to) {
    static constexpr int categories[] = {
        categoryValue(ConversationCategory::User), categoryValue(ConversationCategory::Qun),
        categoryValue(ConversationCategory::Organization), categoryValue(ConversationCategory::Announcement),
        categoryValue(ConversationCategory::Activity)};
    QList<DBStatement> inserts;
    inserts.reserve(to - from);
    for (int i = from; i < to; ++i) {
        const int category = categories[i % 5];
        // The two rows of an organisation share its id.
        const int idNumber = (category == categoryValue(ConversationCategory::Announcement)) ? i - 1 : i;
        MessageModel_New row;
        row.opt_id = QString::number(100000 + idNumber);
        row.image_url = QStringLiteral("http://127.0.0.1/a.png");
        row.title = QStringLiteral("会话%1").arg(i);
        row.content = QStringLiteral("最后一条消息 %1").arg(i);
        row.time = 1.7e12 + i * 1000.0;
        row.type = 2;
        row.categoryId = category;
        row.unreadCount = 1;
        row.reserved = QStringLiteral("");
        inserts.append({MessageManage_New::insertStatement(), MessageManage_New::insertValues(row)});
    }
    DBDataAccess_New::shareInstance()->ExecuteUpdateUseTransaction(inserts);
    DBDataAccess_New::shareInstance()->waitForQueuedWork();
}

}  // namespace benchsupport
