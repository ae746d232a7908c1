/*
 * Runs each qun operation as a job on the store thread and hands its result back to the caller.
 * Both ways of making a qun end in the same fill step, and they differ only in whether a stored
 * qun is looked for first. Jobs call other methods that start a job themselves, so onStoreThread
 * has to work from within itself.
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
    // The sort key is derived from the name the qun holds after the fill, so the fill has to come
    // first.
    qun.setPinyin(CoreDataModelManagerBase::pinyinOf(qun.qun_name()));
}
}  // namespace

CD_QunManager::QunPtr CD_QunManager::createNoProtectWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunManager::QunPtr {
        // No stored qun is looked for here, even if one has the same qid.
        auto qun = store::create<CD_Qun>();
        if (qun) fill(*qun, dic);
        return qun;
    });
}

CD_QunManager::QunPtr CD_QunManager::createWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunManager::QunPtr {
        auto qun = getQunByQid(textOf(dic.value(QStringLiteral("qid"))));
        if (!qun) qun = store::create<CD_Qun>();
        if (qun) fill(*qun, dic);
        return qun;
    });
}

CD_QunManager::QunPtr CD_QunManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunManager::QunPtr {
        auto qun = createWithDictionary(dic);
        if (qun) qun->save();
        return qun;
    });
}

CD_QunManager::QunPtr CD_QunManager::getQunByQid(const QString& qid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunManager::QunPtr {
        // A null qid is searched for as an empty one.
        return store::findFirst<CD_Qun>(Attr(QStringLiteral("qid")) ==
                                        (qid.isNull() ? QStringLiteral("") : qid));
    });
}

QList<CD_QunManager::QunPtr> CD_QunManager::getAllQuns() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunManager::QunPtr> {
        // Membership is tested through the `users` link, so a member row that was never added to
        // its qun does not bring that qun into the result.
        return store::findAll<CD_Qun>(
            store::any(QStringLiteral("users"), Attr(QStringLiteral("uid")) == StorageSession::myUid()));
    });
}

bool CD_QunManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_QunManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_Qun>();
    });
}
