#include "PushPassPeople.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QThread>

#include <optional>
#include <type_traits>

#include "GetData.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_QunUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "stores/CD_User_Protocol.h"
#include "store/ObjectStore.h"

namespace pushpass {
namespace {

// A pass ended keeps its people for the next one while the store has not changed since
// (ObjectStore::changeCount), up to this many: the next socket read of a burst names the same
// senders, and finding each again was a good part of a push's cost.
constexpr qsizetype kKeptAfterPass = 1000;

struct Kept {
    bool open = false;
    // The store's change count when the last pass ended with its people kept.
    std::optional<quint64> restedAt;
    QHash<QString, std::shared_ptr<CD_User_Protocol>> people;
    QHash<QString, std::shared_ptr<CD_User>> storedUsers;
    QHash<QString, std::shared_ptr<CD_Qun>> quns;
    QHash<QString, std::shared_ptr<CD_Organization>> organizations;
    // By group id and uid.
    QHash<std::pair<QString, QString>, std::shared_ptr<CD_QunUser>> qunMembers;
    QHash<std::pair<QString, QString>, std::shared_ptr<CD_OrganizationUser>> organizationMembers;
    // The person records of the people and members kept, held so that their names are read
    // from memory.
    QList<std::shared_ptr<CD_User>> persons;
};

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

Kept& pass() {
    static Kept kept;
    return kept;
}

// The pass's people, or nullptr when no pass is open on this thread.
Kept* openPass() {
    Kept& kept = pass();
    return kept.open && onMainThread() ? &kept : nullptr;
}

// The record kept under `key`, or the one `find` finds, kept when found; a record deleted
// since it was kept is found again.
template <class Key, class Record, class Find>
std::shared_ptr<Record> keptOrFound(QHash<Key, std::shared_ptr<Record>> Kept::*records, const Key& key, Find find) {
    Kept* kept = openPass();
    if (!kept) return find();
    auto& map = kept->*records;
    if (const auto it = map.constFind(key); it != map.constEnd() && !(*it)->isDeleted()) return *it;
    std::shared_ptr<Record> record = find();
    if (record) {
        map.insert(key, record);
        if constexpr (std::is_base_of_v<CD_User_Protocol, Record>) {
            if (auto person = record->user()) kept->persons.append(std::move(person));
        }
    } else {
        map.remove(key);
    }
    return record;
}

}  // namespace

std::shared_ptr<CD_User_Protocol> personOf(const QString& uid) {
    Kept* kept = openPass();
    if (!kept) return GetData::getUserInfoFromDBBy(uid);
    if (const auto it = kept->people.constFind(uid); it != kept->people.constEnd()) return *it;
    auto person = GetData::getUserInfoFromDBBy(uid);
    if (person) {
        kept->people.insert(uid, person);
        if (auto user = person->user()) kept->persons.append(std::move(user));
    }
    return person;
}

std::shared_ptr<CD_Qun> qunOf(const QString& qid) {
    return keptOrFound(&Kept::quns, qid, [&] { return CD_QunManager::getQunByQid(qid); });
}

std::shared_ptr<CD_Organization> organizationOf(const QString& orgId) {
    return keptOrFound(&Kept::organizations, orgId, [&] { return CD_OrganizationManager::getOrganizationByOrgId(orgId); });
}

std::shared_ptr<CD_QunUser> qunMemberOf(const QString& uid, const QString& qid) {
    return keptOrFound(&Kept::qunMembers, std::pair{qid, uid}, [&] { return CD_QunUserManager::getQunUserByUid(uid, qid); });
}

std::shared_ptr<CD_OrganizationUser> organizationMemberOf(const QString& uid, const QString& orgId) {
    return keptOrFound(&Kept::organizationMembers, std::pair{orgId, uid},
                       [&] { return CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId); });
}

std::shared_ptr<CD_User> storedUserOf(const QString& uid, bool* read) {
    Kept* kept = openPass();
    if (kept) {
        if (const auto it = kept->storedUsers.constFind(uid); it != kept->storedUsers.constEnd()) {
            if (read) *read = true;
            return *it;
        }
        // A person the pass found as himself (no friend or member row names him) is the stored
        // person this look-up finds.
        if (auto user = std::dynamic_pointer_cast<CD_User>(kept->people.value(uid))) {
            kept->storedUsers.insert(uid, user);
            if (read) *read = true;
            return user;
        }
    }
    auto user = CD_UserManager::getUserByUid(uid, read);
    if (kept && user) kept->storedUsers.insert(uid, user);
    return user;
}

void open() {
    if (!onMainThread()) return;
    Kept& kept = pass();
    if (kept.open) return;
    // What the last pass kept stands only when nothing in the store changed since it ended.
    if (kept.restedAt && *kept.restedAt != platform::store::ObjectStore::changeCount()) close();
    kept.restedAt.reset();
    kept.open = true;
}

void end() {
    if (!onMainThread()) return;
    Kept& kept = pass();
    if (!kept.open) return;
    if (kept.people.size() + kept.storedUsers.size() + kept.qunMembers.size() + kept.organizationMembers.size() >
        kKeptAfterPass) {
        close();
        return;
    }
    kept.open = false;
    kept.restedAt = platform::store::ObjectStore::changeCount();
}

void close() {
    if (!onMainThread()) return;
    Kept& kept = pass();
    kept.open = false;
    kept.restedAt.reset();
    kept.people.clear();
    kept.storedUsers.clear();
    kept.quns.clear();
    kept.organizations.clear();
    kept.qunMembers.clear();
    kept.organizationMembers.clear();
    kept.persons.clear();
}

}  // namespace pushpass
