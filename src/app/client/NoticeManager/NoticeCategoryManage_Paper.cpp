/*
 * Looks up the channel's conversation row by its type, refreshes the time of a row that exists or
 * inserts a new one, and then announces a conversation reload once the store has accepted the
 * change.
 */
#include "NoticeCategoryManage_Paper.h"

#include "foundation/PNDictionaryExtension.h"
#include "stores/MessageManage_New.h"
#include "foundation/NotificationCenter.h"

void NoticeCategoryManage_Paper::handleLastRecordMessage(const QVariantMap& content, const NoticeCategory_New&) {
    bool stored = false;
    if (auto row = MessageManage_New::getModelByType(kChannelRowType)) {
        row->time = PNDictionary::doubleForKey(content, QStringLiteral("time"));
        stored = MessageManage_New::updateModel(*row);
    } else {
        MessageModel_New fresh;
        fresh.title = kChannelTitle;
        fresh.content = kChannelTitle;
        fresh.image_url = kChannelImage;
        fresh.categoryId = kChannelCategory;
        fresh.type = kChannelRowType;
        fresh.time = PNDictionary::doubleForKey(content, QStringLiteral("subscribe_time"));
        fresh.opt_id = PNDictionary::stringForKey(content, QStringLiteral("aplication_id"));
        fresh.reserved = QStringLiteral("");
        stored = MessageManage_New::insertModel(fresh);
    }
    // When the update or insert returns false nothing is posted, so listeners are told to reload
    // only after a stored change.
    if (stored)
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("kNotificationConversationReload"));
}
