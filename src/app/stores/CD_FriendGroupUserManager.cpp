/*
 * Keeps friend rows together with the person each one points at. A dictionary goes through
 * resolveUid first, then a row is found or created, and finish applies the dictionary, links the
 * CD_User and derives the pinyin. The two create methods leave the row unsaved, while
 * saveWithDictionary adds the save. Look-ups go by uid or by gid, and the methods call one another
 * from inside their own store-thread bodies.
 */
#include "CD_FriendGroupUserManager.h"

#include "CD_FriendGroupUser.h"
#include "CD_User.h"
#include "CD_UserManager.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
// The order matters: displayName prefers the remark, which the dictionary may set, and falls back
// on the nickname of the linked person. Computed before either step, the pinyin would come from an
// old or empty name. With no remark and the nickname "Li" it is the pinyin of "Li".
void finish(CD_FriendGroupUser& row, const QVariantMap& dic, const std::shared_ptr<CD_User>& person) {
    row.setCoreDataValueWithDictionary(dic);
    row.setUser(person);
    row.setPinyin(CoreDataModelManagerBase::pinyinOf(row.displayName()));
}
}  // namespace

std::shared_ptr<CD_FriendGroupUser> CD_FriendGroupUserManager::createNoProtectWithDictionary(
    const QVariantMap& dic, const QString& gid, const std::shared_ptr<CD_User>& userModel) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroupUser> {
        // resolveUid works on this copy, and the same copy then fills both the row and a person
        // made from it, so whatever it changes there reaches both while the caller's dictionary
        // stays as it was.
        QVariantMap d = dic;
        // Checked before anything is created, so a dictionary without a usable uid leaves no
        // half-filled row in the store.
        if (resolveUid(d, true).isEmpty()) return nullptr;
        auto row = store::create<CD_FriendGroupUser>();
        if (!row) return nullptr;
        // Set before finish applies the dictionary, so a gid in the dictionary replaces the
        // argument.
        row->setGid(gid);
        finish(*row, d, userModel ? userModel : CD_UserManager::createNoProtectWithDictionary(d));
        return row;
    });
}

std::shared_ptr<CD_FriendGroupUser> CD_FriendGroupUserManager::createWithDictionary(
    const QVariantMap& dic, const QString& gid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroupUser> {
        QVariantMap d = dic;
        const QString uid = resolveUid(d, true);
        if (uid.isEmpty()) return nullptr;
        auto row = getFriendGroupUserByUid(uid);
        // The gid argument counts for new rows only: a friend stored in group "3" stays there when
        // this is called with "5", unless the dictionary itself carries a gid.
        if (!row) {
            row = store::create<CD_FriendGroupUser>();
            if (!row) return nullptr;
            row->setGid(gid);
        }
        // Runs for found rows too, so the person's data is refreshed from the same dictionary and
        // the link is set again.
        finish(*row, d, CD_UserManager::createWithDictionary(d));
        return row;
    });
}

std::shared_ptr<CD_FriendGroupUser> CD_FriendGroupUserManager::saveWithDictionary(
    const QVariantMap& dic, const QString& gid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroupUser> {
        auto row = createWithDictionary(dic, gid);
        if (row) row->save();
        return row;
    });
}

std::shared_ptr<CD_FriendGroupUser> CD_FriendGroupUserManager::getFriendGroupUserByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroupUser> {
        return store::findFirst<CD_FriendGroupUser>(Attr(QStringLiteral("uid")) == uid);
    });
}

QList<std::shared_ptr<CD_FriendGroupUser>> CD_FriendGroupUserManager::getFriendGroupUsersByGid(
    const QString& gid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_FriendGroupUser>> {
        return store::findAll<CD_FriendGroupUser>(Attr(QStringLiteral("gid")) == gid);
    });
}

QList<std::shared_ptr<CD_FriendGroupUser>> CD_FriendGroupUserManager::getAllUsersInMyGroups() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_FriendGroupUser>> {
        return store::findAll<CD_FriendGroupUser>();
    });
}

bool CD_FriendGroupUserManager::checkUserInFriendGroupByUid(const QString& uid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> bool {
        return store::countOf<CD_FriendGroupUser>(Attr(QStringLiteral("uid")) == uid) > 0;
    });
}

bool CD_FriendGroupUserManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_FriendGroupUserManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_FriendGroupUser>();
    });
}
