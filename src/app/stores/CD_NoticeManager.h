#pragma once
// Writes, look-ups, the read mark and the deletes of the notice list entries.
//
// The three writes share their first keyword; the two that take a message id are told apart
// by their last one: `saveWithIdMsgIdToRet` keeps the message id on the entry found by its
// parties and kind, `saveWithIdMsgIdToIndentify` finds the entry by the message id itself.
#include <QtCore/QList>
#include <QtCore/QString>

#include "CD_Notice.h"
#include "CoreDataModelManagerBase.h"

class CD_NoticeManager : public CoreDataModelManagerBase {
public:
    using NoticePtr = std::shared_ptr<CD_Notice>;

    // Finds the entry of the same sender, container, target and kind or creates one, sets
    // every field from the arguments and marks it unread; saves. nullptr when the save was
    // dropped (see ManagedObject::saveOrKeep).
    static NoticePtr saveWithId(const QString& myUid, const QString& belongId,
                                const QString& optId, const QString& title,
                                const QString& content, const QString& icon, bool isVerify,
                                const QString& reason, int type, double time,
                                const QString& urlTitle, const QString& urlContent);
    static NoticePtr saveWithIdMsgIdToRet(const QString& myUid, const QString& belongId,
                                          const QString& optId, const QString& title,
                                          const QString& content, const QString& icon,
                                          bool isVerify, const QString& reason, int type,
                                          double time, const QString& urlTitle,
                                          const QString& urlContent, const QString& msgId);
    static NoticePtr saveWithIdMsgIdToIndentify(const QString& myUid, const QString& belongId,
                                                const QString& optId, const QString& title,
                                                const QString& content, const QString& icon,
                                                bool isVerify, const QString& reason, int type,
                                                double time, const QString& urlTitle,
                                                const QString& urlContent,
                                                const QString& msgId);

    // Every entry, newest first.
    static QList<NoticePtr> getAllNotice();
    static NoticePtr getNoticeByMsgId(const QString& msgId);
    static NoticePtr getNoticeByOptId(const QString& optId, const QString& belongId,
                                      const QString& myUid, int msgType);

    // Each writes its change in one transaction and answers whether it reached the file (a
    // batch that fails part way leaves the file as it was).
    [[nodiscard]] static bool setAllNoticeRead();
    [[nodiscard]] static bool deleteAllNotice();
    [[nodiscard]] static bool deleteModelByMsgId(const QString& msgId);
    [[nodiscard]] static bool deleteModelByMyUid(const QString& myUid, const QString& optId, int type);
    [[nodiscard]] static bool deleteModelByBelongId(const QString& belongId, const QString& optId, int type);

    // The notices are this device's alone: a logout, which deletes the user's store, first puts
    // them aside in a file beside it (keepAside, with the store still open; false when they
    // could not be written), and the store opened again for him takes them back, once
    // (takeBack, with his store open; false when they could not all be written back, and the
    // file stays for the next time).
    static bool keepAside(const QString& uid);
    [[nodiscard]] static bool takeBack(const QString& uid);
};
