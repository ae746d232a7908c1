/*
 * Stores the user's notices and can carry them over in a JSON file beside the store. The three
 * save methods share findOrCreate and fill, and differ in the key that decides between updating
 * and adding: the parties and kind, or the message id. Deletions by key go through deleteEach,
 * which gathers them in one SaveGroup. keepAside writes the notices of the open store to a file
 * named after the uid's store; takeBack adds them to the store open at that time and then removes
 * the file.
 */
#include "CD_NoticeManager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

#include "CoreDataModelManagerBase.h"
#include "foundation/Json.h"
#include "foundation/WholeFile.h"
#include "store/ObjectStore.h"
#include "store/SaveGroup.h"

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

using platform::store::Attr;

namespace {

// Look-ups compare texts; a missing text is the empty text.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Notices are the same when all four values match, so a repeated request between the same parties
// updates one record. The kind is part of the key: types 1 and 2 between the same parties stay two
// notices.
platform::store::Predicate partiesAndKind(const QString& optId, const QString& belongId,
                                          const QString& myUid, int type) {
    return Attr(QStringLiteral("opt_id")) == text(optId) &&
           Attr(QStringLiteral("belong_id")) == text(belongId) &&
           Attr(QStringLiteral("my_uid")) == text(myUid) &&
           Attr(QStringLiteral("msg_type")) == type;
}

// A new notice does not carry the values of the key yet. The caller must set the fields the key
// names, or the next look-up misses the notice and makes another. nullptr means that none was
// found and none could be created.
std::shared_ptr<CD_Notice> findOrCreate(const platform::store::Predicate& key) {
    auto notice = platform::store::findFirst<CD_Notice>(key);
    if (!notice) notice = platform::store::create<CD_Notice>();
    return notice;
}

// Overwrites every field but msg_id, which is left to the callers: an existing notice updated
// through saveWithId keeps the id it had.
void fill(CD_Notice& n, const QString& myUid, const QString& belongId, const QString& optId,
          const QString& title, const QString& content, const QString& icon, bool isVerify,
          const QString& reason, int type, double time, const QString& urlTitle,
          const QString& urlContent) {
    n.setMy_uid(text(myUid));
    n.setOpt_id(text(optId));
    n.setBelong_id(text(belongId));
    n.setTitle(text(title));
    n.setContent(text(content));
    n.setIcon_url(text(icon));
    n.setIs_need_verify(isVerify);
    n.setApply_reason(text(reason));
    n.setMsg_type(type);
    n.setTime(time);
    n.setUrl_title(text(urlTitle));
    n.setUrl_content(text(urlContent));
    n.setIs_read(0);  // a notice that arrives again counts as unread
}

// Deletes them in one transaction; false when the deletion did not reach the file.
bool deleteEach(const QList<std::shared_ptr<CD_Notice>>& notices) {
    platform::store::SaveGroup group;
    // The first failed deletion ends the loop without reaching end(), so true is returned only
    // when each deletion and the group itself went through.
    for (const auto& notice : notices)
        if (!notice->deleteObject()) return false;
    // With nothing to delete the answer is true and end() is not called, so asking for a notice
    // that does not exist counts as success.
    return notices.isEmpty() || group.end();
}

}  // namespace

CD_NoticeManager::NoticePtr CD_NoticeManager::saveWithId(
    const QString& myUid, const QString& belongId, const QString& optId, const QString& title,
    const QString& content, const QString& icon, bool isVerify, const QString& reason, int type,
    double time, const QString& urlTitle, const QString& urlContent) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_NoticeManager::NoticePtr {
        auto notice = findOrCreate(partiesAndKind(optId, belongId, myUid, type));
        if (!notice) return nullptr;
        fill(*notice, myUid, belongId, optId, title, content, icon, isVerify, reason, type, time,
             urlTitle, urlContent);
        // A notice is handed out only when saveOrKeep reports success; otherwise the caller gets
        // nullptr, just as when no record could be created.
        return notice->saveOrKeep() ? notice : nullptr;
    });
}

CD_NoticeManager::NoticePtr CD_NoticeManager::saveWithIdMsgIdToRet(
    const QString& myUid, const QString& belongId, const QString& optId, const QString& title,
    const QString& content, const QString& icon, bool isVerify, const QString& reason, int type,
    double time, const QString& urlTitle, const QString& urlContent, const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_NoticeManager::NoticePtr {
        auto notice = findOrCreate(partiesAndKind(optId, belongId, myUid, type));
        if (!notice) return nullptr;
        fill(*notice, myUid, belongId, optId, title, content, icon, isVerify, reason, type, time,
             urlTitle, urlContent);
        // The id takes no part in the look-up above, so an existing notice of these parties and
        // kind takes over the new one. After "m1" and then "m2" there is one notice, and
        // getNoticeByMsgId finds it under "m2".
        notice->setMsg_id(text(msgId));
        return notice->saveOrKeep() ? notice : nullptr;
    });
}

CD_NoticeManager::NoticePtr CD_NoticeManager::saveWithIdMsgIdToIndentify(
    const QString& myUid, const QString& belongId, const QString& optId, const QString& title,
    const QString& content, const QString& icon, bool isVerify, const QString& reason, int type,
    double time, const QString& urlTitle, const QString& urlContent, const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_NoticeManager::NoticePtr {
        // Here the id alone decides: "m1" and "m2" from the same parties and of the same kind give
        // two notices, where saveWithIdMsgIdToRet would keep one. The parties and kind of a found
        // notice are overwritten by fill. A null id is looked up and stored as the empty text.
        auto notice = findOrCreate(Attr(QStringLiteral("msg_id")) == text(msgId));
        if (!notice) return nullptr;
        fill(*notice, myUid, belongId, optId, title, content, icon, isVerify, reason, type, time,
             urlTitle, urlContent);
        // Needed for a new record, because fill leaves msg_id alone; on a found one it writes the
        // same value again.
        notice->setMsg_id(text(msgId));
        return notice->saveOrKeep() ? notice : nullptr;
    });
}

QList<CD_NoticeManager::NoticePtr> CD_NoticeManager::getAllNotice() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_NoticeManager::NoticePtr> {
        // Latest time first, the reverse of the order in which keepAside writes them.
        return platform::store::findAllSortedBy<CD_Notice>(QStringLiteral("time"), false);
    });
}

CD_NoticeManager::NoticePtr CD_NoticeManager::getNoticeByMsgId(const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_NoticeManager::NoticePtr {
        return platform::store::findFirst<CD_Notice>(Attr(QStringLiteral("msg_id")) == text(msgId));
    });
}

CD_NoticeManager::NoticePtr CD_NoticeManager::getNoticeByOptId(const QString& optId,
                                                               const QString& belongId,
                                                               const QString& myUid,
                                                               int msgType) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_NoticeManager::NoticePtr {
        return platform::store::findFirst<CD_Notice>(partiesAndKind(optId, belongId, myUid, msgType));
    });
}

bool CD_NoticeManager::setAllNoticeRead() {
    return platform::store::ObjectStore::onStoreThread([&] {
        bool read = false;
        // The flag tells a failed read from an empty list, since both can come back without
        // notices. Without it a failed read would go on to the save and could be reported as
        // everything being read.
        const auto notices = platform::store::findAll<CD_Notice>({}, {}, -1, &read);
        if (!read) return false;
        for (const auto& notice : notices) notice->setIs_read(1);
        return platform::store::saveAndWait();
    });
}

bool CD_NoticeManager::deleteAllNotice() {
    return platform::store::ObjectStore::onStoreThread([&] {
        platform::store::deleteAllMatching<CD_Notice>();
        return platform::store::saveAndWait();
    });
}

bool CD_NoticeManager::deleteModelByMsgId(const QString& msgId) {
    return platform::store::ObjectStore::onStoreThread([&] {
        return deleteEach(platform::store::findAll<CD_Notice>(Attr(QStringLiteral("msg_id")) == text(msgId)));
    });
}

bool CD_NoticeManager::deleteModelByMyUid(const QString& myUid, const QString& optId, int type) {
    return platform::store::ObjectStore::onStoreThread([&] {
        // belong_id is not compared, so all notices of this kind and opt id addressed to the user
        // go, whatever belong_id they carry.
        return deleteEach(platform::store::findAll<CD_Notice>(
            Attr(QStringLiteral("opt_id")) == text(optId) &&
            Attr(QStringLiteral("my_uid")) == text(myUid) && Attr(QStringLiteral("msg_type")) == type));
    });
}

bool CD_NoticeManager::deleteModelByBelongId(const QString& belongId, const QString& optId,
                                             int type) {
    return platform::store::ObjectStore::onStoreThread([&] {
        // my_uid is not compared here: the match is on belong_id, opt_id and kind, whichever user
        // the notices are addressed to.
        return deleteEach(platform::store::findAll<CD_Notice>(
            Attr(QStringLiteral("belong_id")) == text(belongId) &&
            Attr(QStringLiteral("opt_id")) == text(optId) && Attr(QStringLiteral("msg_type")) == type));
    });
}

namespace {

// Beside the user's store, named after it; empty for a uid that names no store.
QString keptNoticesPath(const QString& uid) {
    const QString store = CoreDataModelManagerBase::storeNameForUid(uid);
    if (store.isEmpty()) return {};
    return QDir(platform::store::ObjectStore::storeDirectory()).filePath(store + QStringLiteral(".notices.json"));
}

}  // namespace

// The rows come from the store that is open, while uid only names the file, so this has to be
// called while that user's store is still the open one. False means that the uid names no store,
// that no store is open or that the write failed.
bool CD_NoticeManager::keepAside(const QString& uid) {
    const QString path = keptNoticesPath(uid);
    if (path.isEmpty() || !platform::store::ObjectStore::isOpen()) return false;
    // Only the reading runs on the store thread. The rows are plain values by the time it returns,
    // so turning them into JSON and writing the file do not hold that thread up.
    const QVariantList rows = platform::store::ObjectStore::onStoreThread([&] {
        QVariantList out;
        for (const auto& n : platform::store::findAllSortedBy<CD_Notice>(QStringLiteral("time"), true)) {
            QVariantMap row;
            // Copied by property name, so a field added to CD_Notice_FIELDS is kept as well
            // without a change here.
            for (const QString& name : n->propertyNames()) row.insert(name, n->valueForKey(name));
            out << row;
        }
        return out;
    });
    // Having no notices to keep counts as success, and no file is written for them.
    if (rows.isEmpty()) return true;
    // Nothing is put in place unless it reached the disk: a kept file is whole or the old one.
    return platform::WholeFile::write(path, platform::Json::serialize(rows), {.kept = true});
}

// The notices go into whichever store is open, so the user's store has to be opened first. True
// means there was nothing to take back, or that the notices are back and the file is gone; on
// false the file is still there for another try.
bool CD_NoticeManager::takeBack(const QString& uid) {
    const QString path = keptNoticesPath(uid);
    if (path.isEmpty() || !QFile::exists(path)) return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDatabase) << "the kept notices cannot be read; the file is kept:" << file.errorString();
        return false;
    }
    // A file that is not a list of notices (empty, cut, damaged) is never taken for "no
    // notices": it stays where it is, for a later reading or for somebody to look at.
    const std::optional<QVariantList> parsed = platform::Json::parseArray(file.readAll());
    // Closed before the removal at the end, because some platforms refuse to delete a file that is
    // still open.
    file.close();
    if (!parsed) {
        qCWarning(lcDatabase) << "the kept notices file is damaged and is kept:" << path;
        return false;
    }
    const QVariantList& rows = *parsed;
    // All come back or none: the file stays for the next time.
    const bool saved = platform::store::ObjectStore::onStoreThread([&] {
        // Opened before the loop, so that the saves below belong together instead of standing
        // alone; the early returns leave without reaching end().
        platform::store::SaveGroup group;
        for (const QVariant& row : rows) {
            const QVariantMap values = row.toMap();
            // One that came again from the server since is not made twice.
            const QString msgId = values.value(QStringLiteral("msg_id")).toString();
            // A row without an id cannot be matched and is created. With rows "a", "b" and one
            // without an id in the file, and "a" already in the store, two notices are made.
            if (!msgId.isEmpty() && platform::store::findFirst<CD_Notice>(Attr(QStringLiteral("msg_id")) == msgId)) continue;
            auto notice = platform::store::create<CD_Notice>();
            if (!notice) return false;
            // The names are those keepAside wrote. is_read comes back with the rest, so a notice
            // that was read stays read, unlike one that passes through fill.
            for (auto it = values.cbegin(); it != values.cend(); ++it) notice->setValueForKey(it.key(), it.value());
            if (!notice->saveOrKeep()) return false;
        }
        if (group.end()) return true;
        // A full disk keeps the change set for a later save: the notices are back all the same.
        const auto* context = platform::store::ObjectStore::defaultContext();
        // Without a context or pending changes nothing holds the notices for a later save, so this
        // counts as a failure and the file stays.
        return context && context->hasChanges();
    });
    // The file goes only after the notices are back, as it is the one other copy of them. A
    // removal that fails also gives false, although the notices are in the store by then.
    return saved && QFile::remove(path);
}
