/*
 * Opens the per-user object store and turns loosely typed server dictionaries into values the
 * entity managers can use. Set-up derives the file name from the uid, closes a store that is not
 * this user's, opens the right one and then takes back the notices kept at logout. The dictionary
 * helpers build on textOf, so numeric and text identifiers compare alike, and on resolveUid, which
 * settles whom a record names.
 */
#include "CoreDataModelManagerBase.h"

#include "CD_NoticeManager.h"

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNStringExtension.h"
#include "StorageSession.h"
#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "store/ObjectStore.h"

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

QString CoreDataModelManagerBase::storeNameForUid(const QString& uid) {
    if (!StorageSession::isUsableUid(uid)) return {};
    return QStringLiteral("PN_CoreData_%1.sqlite").arg(uid);
}

// Compares whole paths, so the same file name in another folder does not count as open. An
// unusable uid gives an empty name and is never open.
bool CoreDataModelManagerBase::isStoreOpenForUid(const QString& uid) {
    const QString name = storeNameForUid(uid);
    const platform::store::Context* open = platform::store::ObjectStore::defaultContext();
    // The path the store set-up opens for that name.
    return !name.isEmpty() && open &&
           open->filePath() == platform::store::ObjectStore::storeDirectory() + u'/' + name;
}

bool CoreDataModelManagerBase::setupStoreForUid(const QString& uid) {
    const QString name = storeNameForUid(uid);
    // Checked before anything is closed, so a bad uid leaves the open store untouched.
    if (name.isEmpty()) return false;
    if (isStoreOpenForUid(uid)) return true;
    // A store still open here is not this user's: a link check reopened the last user's after
    // his logout, or the data folder changed. Its changes go to its own file before it closes.
    if (platform::store::ObjectStore::isOpen()) {
        qCInfo(lcDatabase) << "closing a store that is not the signing-in user's";
        platform::store::ObjectStore::saveAndCleanUp();
    }
    // Must precede takeBack, which puts the notices into this store; a failure there is only
    // logged, as the store itself is open.
    if (!platform::store::ObjectStore::setupAutoMigratingStack(name)) return false;
    // What a logout put aside of this user comes back into his store.
    if (!CD_NoticeManager::takeBack(uid)) qCWarning(lcDatabase) << "the notices kept at logout were not taken back yet";
    return true;
}

QString CoreDataModelManagerBase::textOf(const QVariant& v) {
    if (!v.isValid() || platform::Json::isNull(v)) return {};
    if (platform::TextValue::isNumber(v)) return platform::TextValue::numberText(v);
    return v.toString();
}

// With opt_uid 12 and my_uid 7 and no uid, the answer is "12" when withOptUid is set, else "7",
// and is written back as text. A uid already present leaves the dictionary as it was.
QString CoreDataModelManagerBase::resolveUid(QVariantMap& dic, bool withOptUid) {
    QString uid = textOf(dic.value(QStringLiteral("uid")));
    if (!uid.isEmpty()) return uid;
    if (withOptUid) uid = textOf(dic.value(QStringLiteral("opt_uid")));
    if (uid.isEmpty()) uid = textOf(dic.value(QStringLiteral("my_uid")));
    if (!uid.isEmpty()) dic.insert(QStringLiteral("uid"), uid);
    return uid;
}

CoreDataModelManagerBase::EntriesWithUids CoreDataModelManagerBase::entriesWithUids(const QVariantList& dics,
                                                                                   bool withOptUid) {
    EntriesWithUids out;
    out.entries.reserve(dics.size());
    out.uids.reserve(dics.size());
    for (const QVariant& entry : dics) {
        // An entry that is no dictionary becomes an empty map, finds no uid and is dropped.
        QVariantMap d = entry.toMap();
        QString uid = resolveUid(d, withOptUid);
        if (uid.isEmpty()) continue;
        // Both lists grow together, so index i names the same entry in each; repeated uids stay.
        out.uids << std::move(uid);
        out.entries << std::move(d);
    }
    return out;
}

bool CoreDataModelManagerBase::isValidSubDictionary(const QVariantMap& dic, const QString& key) {
    const QVariant v = dic.value(key);
    return v.typeId() == QMetaType::QVariantMap && !v.toMap().isEmpty();
}

QVariantMap CoreDataModelManagerBase::subDictionaryOr(const QVariantMap& dic, const QString& key) {
    // A missing, null or empty value under the key falls back to the record itself.
    return isValidSubDictionary(dic, key) ? dic.value(key).toMap() : dic;
}

QVariantMap CoreDataModelManagerBase::renameServerId(const QVariantMap& dic) {
    return PNDictionary::replaceKeyFrom(dic, QStringLiteral("_id"), QStringLiteral("x_id"));
}

QString CoreDataModelManagerBase::pinyinOf(const QString& text) { return PNString::pinYin(text); }
