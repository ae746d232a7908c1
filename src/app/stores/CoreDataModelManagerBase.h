#pragma once
// The base of the object-store entity managers, and the conventions they share when they
// fill entities from server dictionaries: the per-user store file, the identifier fallback,
// the choice of a sub-dictionary, the "_id" renaming and the pinyin sort key.
//
// Every manager operation may be called from any thread: its body runs on the store's
// thread (ObjectStore::onStoreThread) while the caller waits, and answers nothing when the
// app quits before it ran.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class CoreDataModelManagerBase {
public:
    // "PN_CoreData_<uid>.sqlite"; empty when the uid is not letters, digits, '_' or '-' (the
    // uid becomes part of a file name).
    static QString storeNameForUid(const QString& uid);
    // Sets the object store up for the user; nothing when his store is already open. Another
    // store left open (another user's, or one from a folder no longer the store folder) is
    // saved and closed first: one session's records never serve the next. False when the uid
    // names no store file or the file cannot be opened.
    static bool setupStoreForUid(const QString& uid);
    // Whether the open store is the user's file in the store folder.
    static bool isStoreOpenForUid(const QString& uid);

    // The text of a value as the platform describes it ("12" for 12); "" for none or null.
    static QString textOf(const QVariant& value);
    // The identifier fallback: the text of "uid", else of "opt_uid" (when asked), else of
    // "my_uid". Empty when all are empty. When a fallback was taken, `dic` gets it as "uid".
    static QString resolveUid(QVariantMap& dic, bool withOptUid);
    // The entries of a server list that name someone (by the fallback above, which each entry
    // gets as "uid"), in order, and their uids beside them.
    struct EntriesWithUids {
        QList<QVariantMap> entries;
        QStringList uids;
    };
    static EntriesWithUids entriesWithUids(const QVariantList& dics, bool withOptUid);
    // The named sub-dictionary when it is a non-empty dictionary, else the whole record.
    static QVariantMap subDictionaryOr(const QVariantMap& dic, const QString& key);
    static bool isValidSubDictionary(const QVariantMap& dic, const QString& key);
    // A copy with "_id" renamed "x_id", nested dictionaries included.
    static QVariantMap renameServerId(const QVariantMap& dic);
    // The Latin transliteration without tone marks, the sort key of names.
    static QString pinyinOf(const QString& text);
};
