#pragma once
// Managers of the message records, the history page records and the teletext items.
#include <QtCore/QVariantMap>

#include "CD_Message.h"
#include "CoreDataModelManagerBase.h"

class CD_MessageManager : public CoreDataModelManagerBase {
public:
    // The record of the dictionary's "_id" (kept as `msg_id`), created when missing, filled,
    // its content kind derived from `msg_type`; saved.
    static std::shared_ptr<CD_Message> saveWithDictionary(const QVariantMap& dic);
    // The same with the record of that id already looked up (`stored`; nullptr when none is).
    static std::shared_ptr<CD_Message> saveWithDictionary(const QVariantMap& dic, std::shared_ptr<CD_Message> stored);
    // The same, unsaved: for a record saved with the one that links to it (in one write).
    static std::shared_ptr<CD_Message> fillWithDictionary(const QVariantMap& dic, std::shared_ptr<CD_Message> stored);
    static std::shared_ptr<CD_Message> getMessageByMsgId(const QString& msgId);
    // Fills a record from a server dictionary whose "_id" stands for "msg_id": the same values
    // as a fill from PNDictionary::replaceKeyFrom(dic, "_id", "msg_id"), without copying the
    // dictionary when it holds no nested one (the copy cost more than the fill).
    static void fillRenamingId(platform::store::ManagedObject& record, const QVariantMap& dic);
    // The content kind of a server message type: 1 text, 2 picture, 3 voice, 4 video,
    // 6 file; 0 for a type this version does not know.
    static int contentTypeForMsgType(qint64 msgType);
};

class CD_MessagePageInfoManager : public CoreDataModelManagerBase {
public:
    // categoryId: 2 one-to-one, 4 organisation, 8 qun, 32 activity. Nothing for an empty opt
    // id or an empty dictionary. Not saved: the record reaches the file with the next save.
    static std::shared_ptr<CD_MessagePageInfo> saveWithCategory(qint64 category,
                                                                const QString& optId,
                                                                const QVariantMap& dicData);
    static std::shared_ptr<CD_MessagePageInfo> getMsgPageInfoByCategory(qint64 category,
                                                                        const QString& optId);
};

class CD_ShortHandsManager : public CoreDataModelManagerBase {
public:
    // A new, unsaved item for every call (each page received makes its own items).
    static std::shared_ptr<CD_ShortHands> saveWithDictionary(const QVariantMap& dic);
    // The local kind of a server kind (125 text 1, 126 picture 2, 127 time mark 10); any other
    // kind is a text item whose text becomes the unsupported-kind notice.
    static int contentTypeOf(int msgType, QString* text);
};
