/*
 * Turns dictionaries into friend group records, and looks those records up or deletes them. Every
 * public method runs its body through ObjectStore::onStoreThread, and saveWithDictionary and
 * deleteAllModel call a sibling from inside theirs, so such calls nest. Creating and updating both
 * end in fill, which applies the dictionary and then derives the pinyin. Only saveWithDictionary
 * and deleteAllModel ask for a save; after the other changing methods that is up to the caller.
 */
#include "CD_FriendGroupManager.h"

#include "CD_FriendGroup.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
// The name is read back from the group after the dictionary is applied, so the pinyin follows a
// changed group_name. A null group passes through as nullptr, which spares the callers a check
// after create.
std::shared_ptr<CD_FriendGroup> fill(std::shared_ptr<CD_FriendGroup> group, const QVariantMap& dic) {
    if (!group) return nullptr;
    group->setCoreDataValueWithDictionary(dic);
    group->setPinyin(CoreDataModelManagerBase::pinyinOf(group->group_name()));
    return group;
}
}  // namespace

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::createNoProtectWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroup> {
        return fill(store::create<CD_FriendGroup>(), dic);
    });
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::createWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroup> {
        // Looking up the gid first keeps one record per group: a second dictionary with gid "7"
        // refills the record made from the first.
        auto group = store::findFirst<CD_FriendGroup>(Attr(QStringLiteral("gid")) ==
                                                      textOf(dic.value(QStringLiteral("gid"))));
        return fill(group ? group : store::create<CD_FriendGroup>(), dic);
    });
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroup> {
        auto group = createWithDictionary(dic);
        if (group) group->save();
        return group;
    });
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::getFriendGroupByGid(const QString& gid) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_FriendGroup> {
        return store::findFirst<CD_FriendGroup>(Attr(QStringLiteral("gid")) == gid);
    });
}

QList<std::shared_ptr<CD_FriendGroup>> CD_FriendGroupManager::getAllFriendGroups() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<std::shared_ptr<CD_FriendGroup>> {
        return store::findAllSortedBy<CD_FriendGroup>(QStringLiteral("create_time"), true);
    });
}

bool CD_FriendGroupManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        // This only marks the groups as deleted in the pending changes; the result returned is
        // that of the save that follows.
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_FriendGroupManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_FriendGroup>();
    });
}
