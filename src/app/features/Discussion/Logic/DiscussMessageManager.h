#pragma once
// The messages of the tag discussion groups, in the table "DiscussionGroupChat" of the
// per-user database: one row per message id, the group id in the column optUid. Storing a
// message replaces the row of its id (delete and insert in one transaction); a page of
// messages is stored in one transaction. Every value is bound; absent texts are written as
// empty text.
#include <QtCore/QList>
#include <QtCore/QString>

#include "stores/NewMessage.h"

class DiscussMessageManager {
public:
    static DiscussMessageManager& shareInstance();

    [[nodiscard]] bool insertModel(const NewMessage& message);
    // Several messages in one transaction, all or nothing.
    [[nodiscard]] bool insertModels(const QList<NewMessagePtr>& messages);
    [[nodiscard]] bool updateModel(const NewMessage& message);
    [[nodiscard]] bool deleteModel(const NewMessage& message);
    [[nodiscard]] bool deleteModelByMsgId(const QString& msgId);
    [[nodiscard]] bool deleteAll();
    // Newest first: skip `index` messages, then at most `count`.
    QList<NewMessagePtr> getModelsByDGId(const QString& groupId, qint64 index, qint64 count);
    // Newest first: at most `count` messages older than the one of `beforeId` and `beforeTime`
    // (the oldest one shown); messages of the same time are ordered by id.
    QList<NewMessagePtr> getModelsByDGIdBefore(const QString& groupId, const QString& beforeId, double beforeTime,
                                               qint64 count);
    NewMessagePtr getLastMessage(const QString& groupId);
    NewMessagePtr getMessageByMsgId(const QString& msgId);
    NewMessagePtr getLastReadedMessage(const QString& groupId);
    [[nodiscard]] bool setAllMsgReadedByDGId(const QString& groupId);
    [[nodiscard]] bool setMessageIsReadByMsgId(const QString& msgId);
    qint64 getUnreadedModelsCount(const QString& groupId);
};
