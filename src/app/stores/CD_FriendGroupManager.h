#pragma once
// Creates, updates and finds the signed-in user's friend groups.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_FriendGroup;

class CD_FriendGroupManager : public CoreDataModelManagerBase {
public:
    // A new group, filled, pinyin from group_name; nullptr when no store is open. Not saved.
    static std::shared_ptr<CD_FriendGroup> createNoProtectWithDictionary(const QVariantMap& dic);
    // The group of the dictionary's "gid", or a new one; filled. Not saved.
    static std::shared_ptr<CD_FriendGroup> createWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_FriendGroup> saveWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_FriendGroup> getFriendGroupByGid(const QString& gid);
    // Oldest first (ascending create_time).
    static QList<std::shared_ptr<CD_FriendGroup>> getAllFriendGroups();
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};
