/*
 * Turns server dictionaries into member rows keyed by uid and qid, links each to its person and
 * its qun, and answers membership questions from those rows. Every create path follows the same
 * order: resolve the uid, find or make the row, fill it, link the person, then derive the sort key
 * from the resulting name. The batch path does this with shared queries and falls back to the
 * single path when they fail. Work on the rows runs on the store thread, in jobs that nest.
 * Separately, a scope object records which member list was just written, so that it can be
 * recognised.
 */
#include "CD_QunUserManager.h"

#include "CD_Qun.h"
#include "CD_QunManager.h"
#include "CD_QunUser.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

#include <QtCore/QHash>

namespace store = platform::store;
using store::Attr;

namespace {

const QString kUid = QStringLiteral("uid");
const QString kQid = QStringLiteral("qid");

// Makes a null id an empty one, so that rows are stored and searched with the same value.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Asks the store only for a count, as the row itself is not needed.
bool meInQun(const QString& qid) {
    return store::countOf<CD_QunUser>(Attr(kQid) == text(qid) &&
                                      Attr(kUid) == StorageSession::myUid()) > 0;
}

}  // namespace

CD_QunUserManager::MemberPtr CD_QunUserManager::createNoProtectWithDictionary(
    const QVariantMap& dic, const QString& reserve, const std::shared_ptr<CD_User>& userModel) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_QunUserManager::MemberPtr {
        // resolveUid works on a copy because the caller's dictionary is const; the same resolved
        // copy then fills both the member and its person.
        QVariantMap data = dic;
        if (resolveUid(data, true).isEmpty()) return nullptr;
        auto member = store::create<CD_QunUser>();
        if (!member) return nullptr;
        // Set before the fill, so that a qid in the dictionary can still replace it.
        member->setQid(text(reserve));
        member->setCoreDataValueWithDictionary(data);
        member->setUser(userModel ? userModel : CD_UserManager::createNoProtectWithDictionary(data));
        // Has to follow setUser: with an empty remark the shown name is the person's nickname,
        // which cannot be read before the link exists.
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
        // The search uses the given qun, not a qid that the dictionary may carry.
        auto member = getQunUserByUid(uid, reserve);
        if (!member) {
            member = store::create<CD_QunUser>();
            if (!member) return nullptr;
            member->setQid(text(reserve));
        }
        member->setCoreDataValueWithDictionary(data);
        member->setUser(CD_UserManager::createWithDictionary(data));
        // A row saved on its own joins its stored qun's member list, so that the qun look-ups by
        // member see it.
        if (!member->qun()) {
            // If the qun is not stored yet, the member stays unlinked but keeps its qid, and a
            // later call for the same member tries again.
            if (auto qun = CD_QunManager::getQunByQid(member->qid())) qun->addUsersObject(member);
        }
        member->setPinyin(pinyinOf(member->displayName()));
        return member;
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::createWithDictionaries(const QList<QVariantMap>& dics,
                                                                             const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<MemberPtr> {
        QList<MemberPtr> out;
        QList<QVariantMap> data;
        QStringList uids;
        data.reserve(dics.size());
        for (const QVariantMap& dic : dics) {
            QVariantMap d = dic;
            const QString uid = resolveUid(d, true);
            if (uid.isEmpty()) continue;
            // uids and data grow together and skip the same entries, so index i means the same
            // member in both.
            uids << uid;
            data << std::move(d);
        }
        const QString qid = text(reserve);
        // The stored members of the list, the first of each uid as a look-up of it answers.
        QHash<QString, MemberPtr> members;
        // Cleared by a failed query, which ends the loop and leads to the fallback below.
        bool read = true;
        constexpr qsizetype kUidsPerQuery = 500;
        // Splits the uids to bound the size of each query: 1200 uids are read as 500, 500 and 200.
        for (qsizetype at = 0; read && at < uids.size(); at += kUidsPerQuery) {
            const auto chunk = store::findAll<CD_QunUser>(Attr(kQid) == qid && Attr(kUid).in(uids.mid(at, kUidsPerQuery)),
                                                          {}, -1, &read);
            for (const auto& member : chunk)
                if (!members.contains(member->uid())) members.insert(member->uid(), member);
        }
        CD_UserManager::StoredPeople people;
        // The people the list leaves as stored are linked by key, never built.
        if (read) people = CD_UserManager::readPeople(uids, &data, true);
        // No member row has been created or filled up to here, so the fallback can start from the
        // first entry without making duplicates.
        if (!read || !people.read) {
            // The store could not be read at once: each member looks itself up, as alone.
            for (const QVariantMap& d : std::as_const(data))
                if (auto member = createWithDictionary(d, reserve)) out << member;
            return out;
        }
        // Read once for the whole batch, as nearly every member belongs to this qun; it may be
        // null.
        const auto qun = CD_QunManager::getQunByQid(qid);
        out.reserve(data.size());
        for (qsizetype i = 0; i < data.size(); ++i) {
            const QVariantMap& d = data[i];
            // A reference into the map, so a row created below is found again when its uid recurs.
            // For the uids a, b, a with none stored, two rows are made, the third entry refills
            // the first row, and the result lists that row twice.
            MemberPtr& member = members[uids[i]];
            if (!member) {
                member = store::create<CD_QunUser>();
                if (!member) continue;
                member->setQid(qid);
            }
            member->setCoreDataValueWithDictionary(d);
            const auto unbuilt = people.unchanged.constFind(uids[i]);
            // An unchanged person is linked by its store key alone; otherwise the person is
            // created or refreshed from the dictionary and the people already read.
            if (unbuilt != people.unchanged.constEnd()) member->setLinkKey(CD_QunUser::f_user, unbuilt->key);
            else member->setUser(CD_UserManager::createWithDictionary(d, people));
            if (!member->qun()) {
                // A member whose reply names another qun joins that one, as alone.
                const auto target = member->qid() == qid ? qun : CD_QunManager::getQunByQid(member->qid());
                if (target) target->addUsersObject(member);
            }
            // For an unchanged person the nickname comes from the values already read, since
            // displayName() would fetch the person and undo the saving.
            member->setPinyin(pinyinOf(unbuilt != people.unchanged.constEnd() ? member->displayNameWith(unbuilt->nickname)
                                                                              : member->displayName()));
            out << member;
        }
        return out;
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
        // Takes every stored member row, with no condition on the signed-in user.
        return store::findAll<CD_QunUser>();
    });
}

QList<CD_QunUserManager::MemberPtr> CD_QunUserManager::getQunUsersByUidWithMe(
    const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_QunUserManager::MemberPtr> {
        const auto rows = getQunUsersByUid(uid);
        // The signed-in user shares all his own quns with himself, so the check for each row is
        // skipped.
        if (uid == StorageSession::myUid()) return rows;
        QList<MemberPtr> shared;
        for (const auto& row : rows) {
            // Costs one count query per row. If the person is in quns A, B and C and the signed-in
            // user in A and C, the rows of A and C are returned.
            if (meInQun(row->qid())) shared.append(row);
        }
        return shared;
    });
}

bool CD_QunUserManager::checkUserInQunByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        // For the signed-in uid this means being in at least one qun; for another uid, sharing at
        // least one with him.
        return !getQunUsersByUidWithMe(uid).isEmpty();
    });
}

bool CD_QunUserManager::checkUserInQunByQid(const QString& qid, const QString& optUid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        // Both people must have a row in the qun; the second look-up is skipped when the first
        // finds nothing.
        return getQunUserByUid(optUid, qid) && getQunUserByUid(StorageSession::myUid(), qid);
    });
}

bool CD_QunUserManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        // Deletion and save run in one job, and the result is that of the save.
        deleteAllModelNoSave();
        return store::saveAndWait();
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

// Holds a single entry for the whole process, empty until a scope sets it.
QunWrittenList& qunWrittenList() {
    static QunWrittenList written;
    return written;
}

}  // namespace

// The previous entry is copied before the body replaces it, which lets scopes nest: an inner scope
// for qun B hides the outer one for A, and A is back once the inner scope ends.
CD_QunUserManager::WrittenListScope::WrittenListScope(const QString& qid, const QVariantList& list)
    : previousQid_(qunWrittenList().qid), previousList_(qunWrittenList().list) {
    qunWrittenList() = {qid, list};
}

// Restores what this scope found, so scopes must end in the reverse order of their creation.
CD_QunUserManager::WrittenListScope::~WrittenListScope() {
    qunWrittenList() = {previousQid_, previousList_};
}

bool CD_QunUserManager::isListJustWritten(const QString& qid, const QVariantList& list) {
    const QunWrittenList& written = qunWrittenList();
    // The same list is most often the same shared data, which compares at once.
    return !qid.isEmpty() && written.qid == qid && written.list == list;
}
