#pragma once
// Creates, updates and finds the friends in the user's friend groups. A friend is in one
// group at a time, so rows are found by uid alone; `reserve` is the group's gid.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_FriendGroupUser;
class CD_User;

class CD_FriendGroupUserManager : public CoreDataModelManagerBase {
public:
    // A new row in group `gid`, linked to `userModel` or else to a new person made from the
    // same dictionary; nullptr without a usable uid. Not saved.
    static std::shared_ptr<CD_FriendGroupUser> createNoProtectWithDictionary(
        const QVariantMap& dic, const QString& gid, const std::shared_ptr<CD_User>& userModel);
    // The row of that uid (its group kept unless the dictionary names one) or a new one in
    // group `gid`, linked to the person found or created from the dictionary. Not saved.
    static std::shared_ptr<CD_FriendGroupUser> createWithDictionary(const QVariantMap& dic,
                                                                    const QString& gid);
    static std::shared_ptr<CD_FriendGroupUser> saveWithDictionary(const QVariantMap& dic,
                                                                  const QString& gid);
    static std::shared_ptr<CD_FriendGroupUser> getFriendGroupUserByUid(const QString& uid);
    static QList<std::shared_ptr<CD_FriendGroupUser>> getFriendGroupUsersByGid(const QString& gid);
    static QList<std::shared_ptr<CD_FriendGroupUser>> getAllUsersInMyGroups();
    // Whether the uid is a friend.
    static bool checkUserInFriendGroupByUid(const QString& uid);
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};
