#pragma once
// The newspaper channel's conversation row: created when the first issue is known, moved in
// time by later ones; it never counts unread and plays no sound.
#include <QtCore/QVariant>

#include "stores/ConversationCategory.h"
#include "NoticeCategoryManageBase.h"

class NoticeCategoryManage_Paper : public NoticeCategoryManageBase {
public:
    static constexpr int kChannelRowType = 100;
    static constexpr int kChannelCategory = categoryValue(ConversationCategory::Channel);
    static inline const QString kChannelTitle = QStringLiteral("Tarvel移动频道");
    static inline const QString kChannelImage = QStringLiteral("app_1_1.png");

    void handleLastRecordMessage(const QVariantMap& content, const NoticeCategory_New& category);
};
