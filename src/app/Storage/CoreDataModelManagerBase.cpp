/*
 * Prepares server dictionaries for a per-user object store: it opens that store under a name built
 * from the uid, finds the uid of a record, picks out nested dictionaries and renames server id
 * keys. A separate helper turns Chinese text into plain Latin letters. Between calls only the open
 * store and one shared transliterator remain.
 */
#include "CoreDataModelManagerBase.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QtCore/QRegularExpression>

#include <memory>
#include <mutex>

#include "foundation/Json.h"
#include "foundation/TextValue.h"
#include "store/ObjectStore.h"

QString CoreDataModelManagerBase::storeNameForUid(const QString& uid) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // The uid becomes part of a file name, so "a/b" gives a null name while "42" gives
    // PN_CoreData_42.sqlite.
    if (!safe.match(uid).hasMatch()) return {};
    return QStringLiteral("PN_CoreData_%1.sqlite").arg(uid);
}

bool CoreDataModelManagerBase::setupStoreForUid(const QString& uid) {
    // Tested before the uid: while a store is open, passing another uid does not switch it.
    if (platform::store::ObjectStore::isOpen()) return true;
    const QString name = storeNameForUid(uid);
    return !name.isEmpty() && platform::store::ObjectStore::setupAutoMigratingStack(name);
}

QString CoreDataModelManagerBase::textOf(const QVariant& v) {
    if (!v.isValid() || platform::Json::isNull(v)) return {};
    if (platform::TextValue::isNumber(v)) return platform::TextValue::numberText(v);
    return v.toString();
}

QString CoreDataModelManagerBase::resolveUid(QVariantMap& dic, bool withOptUid) {
    QString uid = textOf(dic.value(QStringLiteral("uid")));
    if (!uid.isEmpty()) return uid;
    if (withOptUid) uid = textOf(dic.value(QStringLiteral("opt_uid")));
    if (uid.isEmpty()) uid = textOf(dic.value(QStringLiteral("my_uid")));
    // A uid found under a fallback key is written back, so later readers of dic need only "uid":
    // {my_uid: 7} gains uid "7". A dic that already had one is left untouched.
    if (!uid.isEmpty()) dic.insert(QStringLiteral("uid"), uid);
    return uid;
}

bool CoreDataModelManagerBase::isValidSubDictionary(const QVariantMap& dic, const QString& key) {
    const QVariant v = dic.value(key);
    return v.typeId() == QMetaType::QVariantMap && !v.toMap().isEmpty();
}

QVariantMap CoreDataModelManagerBase::subDictionaryOr(const QVariantMap& dic, const QString& key) {
    return isValidSubDictionary(dic, key) ? dic.value(key).toMap() : dic;
}

QVariantMap CoreDataModelManagerBase::renameServerId(const QVariantMap& dic) {
    // Dictionaries inside arrays keep their keys; a key "_id" holding a dictionary keeps its
    // name, as the server's records expect.
    QVariantMap out;
    for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
        // {_id: 5, user: {_id: 7}} becomes {x_id: 5, user: {x_id: 7}}. If x_id exists too, it
        // wins, because the map is ordered and "_id" is inserted first.
        if (it->typeId() == QMetaType::QVariantMap) out.insert(it.key(), renameServerId(it->toMap()));
        else out.insert(it.key() == u"_id" ? QStringLiteral("x_id") : it.key(), it.value());
    }
    return out;
}

QString CoreDataModelManagerBase::pinyinOf(const QString& text) {
    // One transliterator for the process: building it loads ICU's rules, which is slow.
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> translit;
    static bool failed = false;
    // The lock also covers transliterate below, as threads share the one object.
    std::lock_guard<std::mutex> lock(mutex);
    if (!translit && !failed) {
        UErrorCode status = U_ZERO_ERROR;
        translit.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD,
                                                           status));
        // A failed build is remembered, so later calls return the text unchanged without trying to
        // load the rules again.
        failed = U_FAILURE(status) || !translit;
    }
    if (!translit) return text;
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    translit->transliterate(s);
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}
