/*
 * Turns dictionaries into friend group records and reads them back in order of creation. One
 * helper fills fields and pinyin for both ways of creating: one makes a new record each time, the
 * other reuses the record with the same gid. Only the saving variant calls save() on the result.
 */
#include "CD_FriendGroupManager.h"

#include "CD_FriendGroup.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {
std::shared_ptr<CD_FriendGroup> fill(std::shared_ptr<CD_FriendGroup> group, const QVariantMap& dic) {
    if (!group) return nullptr;
    group->setCoreDataValueWithDictionary(dic);
    // Runs after the dictionary is applied, because it reads the group_name just set.
    group->setPinyin(CoreDataModelManagerBase::pinyinOf(group->group_name()));
    return group;
}
}  // namespace

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::createNoProtectWithDictionary(const QVariantMap& dic) {
    return fill(store::create<CD_FriendGroup>(), dic);
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::createWithDictionary(const QVariantMap& dic) {
    // The gid is turned into text before comparing, so the look-up does not depend on the type it
    // has in the dictionary.
    auto group = store::findFirst<CD_FriendGroup>(Attr(QStringLiteral("gid")) ==
                                                  textOf(dic.value(QStringLiteral("gid"))));
    return fill(group ? group : store::create<CD_FriendGroup>(), dic);
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::saveWithDictionary(const QVariantMap& dic) {
    auto group = createWithDictionary(dic);
    if (group) group->save();
    return group;
}

std::shared_ptr<CD_FriendGroup> CD_FriendGroupManager::getFriendGroupByGid(const QString& gid) {
    return store::findFirst<CD_FriendGroup>(Attr(QStringLiteral("gid")) == gid);
}

QList<std::shared_ptr<CD_FriendGroup>> CD_FriendGroupManager::getAllFriendGroups() {
    return store::findAllSortedBy<CD_FriendGroup>(QStringLiteral("create_time"), true);
}

void CD_FriendGroupManager::deleteAllModel() {
    deleteAllModelNoSave();
    store::saveAndWait();
}

// Does not call saveAndWait; that step is left to the caller, as deleteAllModel shows.
void CD_FriendGroupManager::deleteAllModelNoSave() { store::deleteAllMatching<CD_FriendGroup>(); }
