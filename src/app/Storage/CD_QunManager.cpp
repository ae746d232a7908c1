/*
 * Creates, refreshes, finds and deletes qun records. Creation applies the dictionary and then
 * derives the pinyin from the resulting name; createWithDictionary first looks for a record with
 * the same qid, while the NoProtect variant skips that look-up. The list of quns is limited to
 * those with the signed-in user among their members.
 */
#include "CD_QunManager.h"

#include "CD_Qun.h"
#include "CD_QunUser.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
void fill(CD_Qun& qun, const QVariantMap& dic) {
    qun.setCoreDataValueWithDictionary(dic);
    qun.setPinyin(CoreDataModelManagerBase::pinyinOf(qun.qun_name()));
}
}  // namespace

CD_QunManager::QunPtr CD_QunManager::createNoProtectWithDictionary(const QVariantMap& dic) {
    auto qun = store::create<CD_Qun>();
    if (qun) fill(*qun, dic);
    return qun;
}

CD_QunManager::QunPtr CD_QunManager::createWithDictionary(const QVariantMap& dic) {
    auto qun = getQunByQid(textOf(dic.value(QStringLiteral("qid"))));
    if (!qun) qun = store::create<CD_Qun>();
    if (qun) fill(*qun, dic);
    return qun;
}

CD_QunManager::QunPtr CD_QunManager::saveWithDictionary(const QVariantMap& dic) {
    auto qun = createWithDictionary(dic);
    if (qun) qun->save();
    return qun;
}

CD_QunManager::QunPtr CD_QunManager::getQunByQid(const QString& qid) {
    // A null qid is compared as the empty text.
    return store::findFirst<CD_Qun>(Attr(QStringLiteral("qid")) ==
                                    (qid.isNull() ? QStringLiteral("") : qid));
}

QList<CD_QunManager::QunPtr> CD_QunManager::getAllQuns() {
    // The match goes through the qun's "users" list, so a member row with the right qid that was
    // never added to that list does not make its qun appear here.
    return store::findAll<CD_Qun>(
        store::any(QStringLiteral("users"), Attr(QStringLiteral("uid")) == StorageSession::myUid()));
}

void CD_QunManager::deleteAllModel() {
    deleteAllModelNoSave();
    store::saveAndWait();
}

void CD_QunManager::deleteAllModelNoSave() { store::deleteAllMatching<CD_Qun>(); }
