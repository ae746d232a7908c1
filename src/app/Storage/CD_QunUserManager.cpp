/*
 * Maintains the membership rows that tie a uid to a qid, each linked to a user record and, where
 * stored, to its qun. Creation resolves the uid, fills the row, links the user and derives the
 * pinyin last. Queries treat null ids as empty text, and those about shared quns compare a row's
 * qid with the signed-in user's own rows. A separate process-wide record remembers which member
 * list is being written, so that the same list can be recognised.
 */
#include "CD_QunUserManager.h"

#include "CD_Qun.h"
#include "CD_QunManager.h"
#include "CD_QunUser.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kUid = QStringLiteral("uid");
const QString kQid = QStringLiteral("qid");

QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Counts rows instead of loading them, as only their existence matters.
bool meInQun(const QString& qid) {
    return store::countOf<CD_QunUser>(Attr(kQid) == text(qid) &&
                                      Attr(kUid) == StorageSession::myUid()) > 0;
}

}  // namespace

CD_QunUserManager::MemberPtr CD_QunUserManager::createNoProtectWithDictionary(
    const QVariantMap& dic, const QString& reserve, const std::shared_ptr<CD_User>& userModel) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunUserManager::MemberPtr {
        QVariantMap data = dic;
        // Checked before create, so a dictionary without a usable uid leaves no empty row behind.
        if (resolveUid(data, true).isEmpty()) return nullptr;
        auto member = store::create<CD_QunUser>();
        if (!member) return nullptr;
        member->setQid(text(reserve));
        member->setCoreDataValueWithDictionary(data);
        // A user passed in is linked as it is and not refreshed from the data; without one, a user
        // is created from the same dictionary.
        member->setUser(userModel ? userModel : CD_UserManager::createNoProtectWithDictionary(data));
        member->setPinyin(pinyinOf(member->displayName()));
        return member;
    });
}

CD_QunUserManager::MemberPtr CD_QunUserManager::createWithDictionary(const QVariantMap& dic,
                                                                     const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunUserManager::MemberPtr {
        QVariantMap data = dic;
        const QString uid = resolveUid(data, true);
        if (uid.isEmpty()) return nullptr;
        auto member = getQunUserByUid(uid, reserve);
        if (!member) {
            member = store::create<CD_QunUser>();
            if (!member) return nullptr;
            // Needed for a new row only; one that was found matched this qid already.
            member->setQid(text(reserve));
        }
        member->setCoreDataValueWithDictionary(data);
        // Set before the pinyin below, because displayName() is read at that moment and should see
        // the member's final fields and user.
        member->setUser(CD_UserManager::createWithDictionary(data));
        // A row saved on its own joins its stored qun's member list, so that the qun look-ups by
        // member see it.
        if (!member->qun()) {
            // If the qun is not stored yet the row stays unlinked; a later call for the same
            // member tries again, since the check above still finds no qun.
            if (auto qun = CD_QunManager::getQunByQid(member->qid())) qun->addUsersObject(member);
        }
        member->setPinyin(pinyinOf(member->displayName()));
        return member;
    });
}

CD_QunUserManager::MemberPtr CD_QunUserManager::saveWithDictionary(const QVariantMap& dic,
                                                                   const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunUserManager::MemberPtr {
        auto member = createWithDictionary(dic, reserve);
        if (member) member->save();
        return member;
    });
}

CD_QunUserManager::MemberPtr CD_QunUserManager::getQunUserByUid(const QString& uid,
                                                                const QString& qid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunUserManager::MemberPtr {
        return store::findFirst<CD_QunUser>(Attr(kUid) == text(uid) && Attr(kQid) == text(qid));
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::getQunUsersByQid(const QString& qid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunUserManager::MemberPtr> {
        return store::findAll<CD_QunUser>(Attr(kQid) == text(qid));
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::getQunUsersByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunUserManager::MemberPtr> {
        return store::findAll<CD_QunUser>(Attr(kUid) == text(uid));
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::getAllUsersInMyQuns() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunUserManager::MemberPtr> {
        // Returns every stored member row; neither a uid nor a qid narrows the result.
        return store::findAll<CD_QunUser>();
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::getQunUsersByUidWithMe(
    const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunUserManager::MemberPtr> {
        const auto rows = getQunUsersByUid(uid);
        // The user's own rows need no filter: each of them already proves membership in its qun.
        if (uid == StorageSession::myUid()) return rows;
        QList<MemberPtr> shared;
        for (const auto& row : rows) {
            // Costs one count query per row. If the other user has rows in quns 1 and 2 and the
            // signed-in user only in 2, just the row of qun 2 is kept.
            if (meInQun(row->qid())) shared.append(row);
        }
        return shared;
    });
}

bool CD_QunUserManager::checkUserInQunByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        return !getQunUsersByUidWithMe(uid).isEmpty();
    });
}

bool CD_QunUserManager::checkUserInQunByQid(const QString& qid, const QString& optUid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        // True only when both the given user and the signed-in user have a row in this qun.
        return getQunUserByUid(optUid, qid) && getQunUserByUid(StorageSession::myUid(), qid);
    });
}

void CD_QunUserManager::deleteAllModel() {
    platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        store::saveAndWait();
    });
}

void CD_QunUserManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_QunUser>();
    });
}

namespace {

struct QunWrittenList {
    QString qid;
    QVariantList list;
};

// A single instance, created on first use, is shared by all scopes and by isListJustWritten.
QunWrittenList& qunWrittenList() {
    static QunWrittenList written;
    return written;
}

}  // namespace

// The previous entry is copied in the initializers, before the body overwrites it. Scopes can
// therefore nest: with A open and B opened inside it, B is current until it ends and then A is
// again.
CD_QunUserManager::WrittenListScope::WrittenListScope(const QString& qid, const QVariantList& list)
    : previousQid_(qunWrittenList().qid), previousList_(qunWrittenList().list) {
    qunWrittenList() = {qid, list};
}

// Puts back what was current when this scope began, so scopes must end in reverse order of their
// creation.
CD_QunUserManager::WrittenListScope::~WrittenListScope() {
    qunWrittenList() = {previousQid_, previousList_};
}

// An empty qid never matches, which also covers the state before any scope is opened, when both
// qid and list are empty.
bool CD_QunUserManager::isListJustWritten(const QString& qid, const QVariantList& list) {
    const QunWrittenList& written = qunWrittenList();
    // The same list is most often the same shared data, which compares at once.
    return !qid.isEmpty() && written.qid == qid && written.list == list;
}
