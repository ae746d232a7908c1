#pragma once
// Managers of organisation activities, their members and the promotional activity list.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Activity;
class CD_ActivityUser;
class CD_OrganizationUser;
class CD_PellionActivity;

class CD_ActivityManager : public CoreDataModelManagerBase {
public:
    using ActivityPtr = std::shared_ptr<CD_Activity>;

    static ActivityPtr createNoProtectWithDictionary(const QVariantMap& dic);
    // The stored activity of the dictionary's "activity_id", or a new one; filled; saved.
    static ActivityPtr saveWithDictionary(const QVariantMap& dic);
    static ActivityPtr getActivityByActivityId(const QString& activityId);
    // The activities the signed-in user has a member row in.
    static QList<ActivityPtr> getAllActivities();
    static QList<ActivityPtr> getActivityByOrgId(const QString& orgId);
    [[nodiscard]] static bool deleteActivityByOrgId(const QString& orgId);
    // Deletes the activity of that id with its member rows and saves; nothing when none.
    [[nodiscard]] static bool deleteActivityByActivityId(const QString& activityId);
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};

class CD_ActivityUserManager : public CoreDataModelManagerBase {
public:
    using MemberPtr = std::shared_ptr<CD_ActivityUser>;

    // The row of that uid in the activity (`reserve`), created when missing, linked to the
    // member's row in the activity's creating organisation; saved. `orgId` is that
    // organisation's id as the callers know it; the stored activity's is used.
    static MemberPtr saveWithUid(const QString& uid, const QString& orgId, const QString& reserve);
    static MemberPtr saveWithOrgUser(const std::shared_ptr<CD_OrganizationUser>& orgUser,
                                     const QString& reserve);
    static MemberPtr getActivityUserByUid(const QString& uid, const QString& activityId);
    [[nodiscard]] static bool deleteAllModel();
    static void deleteAllModelNoSave();
};

class CD_PellionActivityManager : public CoreDataModelManagerBase {
public:
    using EntryPtr = std::shared_ptr<CD_PellionActivity>;

    // nullptr for an empty dictionary or without an open store; else the entry of the
    // dictionary's "id" (kept as `x_id`), created when missing, filled and saved. May be
    // called from any thread.
    static EntryPtr saveWithDictionary(const QVariantMap& dic);
    static QList<EntryPtr> getAllActivities();
    [[nodiscard]] static bool deleteAllModel();
};
