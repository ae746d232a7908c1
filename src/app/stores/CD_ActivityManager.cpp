/*
 * Stores activities, their member rows and a separate kind of activity entry in the object store,
 * finding each saved record by its key first so that a repeated save updates it. The work runs in
 * blocks handed to the store thread; they capture locals by reference and return results, so each
 * call has to finish before its caller goes on. Public methods call one another inside such
 * blocks, so onStoreThread must cope with being entered from the store thread itself. A member row
 * ties an activity to an organisation user, and the activity lists depend on that tie.
 */
#include "CD_ActivityManager.h"

#include "CD_Activity.h"
#include "CD_ActivityUser.h"
#include "CD_OrganizationUser.h"
#include "CD_OrganizationUserManager.h"
#include "foundation/PNDictionaryExtension.h"
#include "CD_PellionActivity.h"
#include "CD_User.h"
#include "StorageSession.h"
#include "store/ObjectStore.h"

namespace store = platform::store;
using store::Attr;

namespace {

const QString kActivityId = QStringLiteral("activity_id");
const QString kUid = QStringLiteral("uid");

// Keys are written and looked up through the same null-to-empty conversion, so a row created for a
// null id is found again by a null id.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// Matches an activity when at least one linked member row carries the signed-in user's uid. An
// activity without linked rows therefore stays out of the lists, even if it is stored.
store::Predicate hasMe() {
    return store::any(QStringLiteral("users"), Attr(kUid) == StorageSession::myUid());
}

// The pinyin comes last because it is derived from the title the dictionary has just set; it also
// replaces a pinyin value the dictionary may carry.
void fill(CD_Activity& activity, const QVariantMap& dic) {
    activity.setCoreDataValueWithDictionary(dic);
    activity.setPinyin(CoreDataModelManagerBase::pinyinOf(activity.title()));
}

// A new row has only its two key fields set and is not saved here; linkAndSave completes it. Both
// keys are needed, since the same user can have one row in each activity.
std::shared_ptr<CD_ActivityUser> findOrCreateRow(const QString& uid, const QString& activityId) {
    auto row = CD_ActivityUserManager::getActivityUserByUid(uid, activityId);
    if (!row) {
        row = store::create<CD_ActivityUser>();
        if (!row) return nullptr;
        row->setActivity_id(text(activityId));
        row->setUid(text(uid));
    }
    return row;
}

// Rewrites the links on every save: with a null member, an existing row loses its remark, user and
// organisation user instead of keeping old ones.
void linkAndSave(const std::shared_ptr<CD_ActivityUser>& row,
                 const std::shared_ptr<CD_OrganizationUser>& member) {
    row->setActivity_remark(member ? member->org_remark() : QString());
    row->setUser(member ? member->user() : nullptr);
    row->setOuser(member);
    // A row saved on its own joins its stored activity's member list.
    if (!row->activity()) {
        // If the activity is not stored yet, the row is saved with its activity_id alone, and the
        // next save of the row tries the link again.
        if (auto activity = CD_ActivityManager::getActivityByActivityId(row->activity_id())) {
            activity->addUsersObject(row);
        }
    }
    // Derived after the remark and links are set, so that whatever displayName() takes from them
    // is current.
    row->setPinyin(CoreDataModelManagerBase::pinyinOf(row->displayName()));
    row->save();
}

}  // namespace

// Neither looks for a stored activity with the same id nor saves the new one; saveWithDictionary
// does both.
CD_ActivityManager::ActivityPtr CD_ActivityManager::createNoProtectWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityManager::ActivityPtr {
        auto activity = store::create<CD_Activity>();
        if (activity) fill(*activity, dic);
        return activity;
    });
}

CD_ActivityManager::ActivityPtr CD_ActivityManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityManager::ActivityPtr {
        // Looking up before creating keeps one record per activity_id: saving id "7" twice fills
        // the same object again.
        auto activity = getActivityByActivityId(textOf(dic.value(kActivityId)));
        if (!activity) activity = store::create<CD_Activity>();
        if (!activity) return nullptr;
        fill(*activity, dic);
        activity->save();
        return activity;
    });
}

CD_ActivityManager::ActivityPtr CD_ActivityManager::getActivityByActivityId(
    const QString& activityId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityManager::ActivityPtr {
        return store::findFirst<CD_Activity>(Attr(kActivityId) == text(activityId));
    });
}

QList<CD_ActivityManager::ActivityPtr> CD_ActivityManager::getAllActivities() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ActivityManager::ActivityPtr> {
        return store::findAll<CD_Activity>(hasMe());
    });
}

QList<CD_ActivityManager::ActivityPtr> CD_ActivityManager::getActivityByOrgId(
    const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_ActivityManager::ActivityPtr> {
        return store::findAll<CD_Activity>(Attr(QStringLiteral("create_org_id")) == text(orgId) &&
                                           hasMe());
    });
}

bool CD_ActivityManager::deleteActivityByOrgId(const QString& orgId) {
    return platform::store::ObjectStore::onStoreThread([&] {
        // Not limited by hasMe(), unlike the list for an organisation: activities without the
        // signed-in user go too.
        store::deleteAllMatching<CD_Activity>(Attr(QStringLiteral("create_org_id")) == text(orgId));
        return store::saveAndWait();
    });
}

bool CD_ActivityManager::deleteActivityByActivityId(const QString& activityId) {
    // An empty id counts as already deleted. Without this return, the predicates below would match
    // records stored under an empty id.
    if (activityId.isEmpty()) return true;
    return platform::store::ObjectStore::onStoreThread([&] {
        // Member rows are matched by their own activity_id, so rows never linked to the activity
        // go as well. One save then covers both deletions.
        store::deleteAllMatching<CD_ActivityUser>(Attr(kActivityId) == activityId);
        store::deleteAllMatching<CD_Activity>(Attr(kActivityId) == activityId);
        return store::saveAndWait();
    });
}

bool CD_ActivityManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

// Leaves the deletion unsaved so that a caller can combine it with other changes; it has to call
// saveAndWait() itself, as deleteAllModel does.
void CD_ActivityManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_Activity>();
    });
}

CD_ActivityUserManager::MemberPtr CD_ActivityUserManager::saveWithUid(const QString& uid,
                                                                      const QString& orgId,
                                                                      const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityUserManager::MemberPtr {
        auto row = findOrCreateRow(uid, reserve);
        if (!row) return nullptr;
        // The member is sought in the organisation that created the activity, `reserve` being the
        // activity id. When the activity is not stored, or the user is not found there, the row is
        // still saved, but without remark and user links.
        std::shared_ptr<CD_OrganizationUser> member;
        if (const auto activity = CD_ActivityManager::getActivityByActivityId(reserve)) {
            member = CD_OrganizationUserManager::getOrganizationUserByUid(uid,
                                                                          activity->create_org_id());
        }
        linkAndSave(row, member);
        return row;
    });
}

CD_ActivityUserManager::MemberPtr CD_ActivityUserManager::saveWithOrgUser(
    const std::shared_ptr<CD_OrganizationUser>& orgUser, const QString& reserve) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityUserManager::MemberPtr {
        // Checked before the row lookup, so a null organisation user leaves no half-filled row
        // behind. The caller's member is linked as given, without the lookup saveWithUid makes.
        if (!orgUser) return nullptr;
        auto row = findOrCreateRow(orgUser->uid(), reserve);
        if (!row) return nullptr;
        linkAndSave(row, orgUser);
        return row;
    });
}

CD_ActivityUserManager::MemberPtr CD_ActivityUserManager::getActivityUserByUid(
    const QString& uid, const QString& activityId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_ActivityUserManager::MemberPtr {
        return store::findFirst<CD_ActivityUser>(Attr(kUid) == text(uid) &&
                                                 Attr(kActivityId) == text(activityId));
    });
}

bool CD_ActivityUserManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        deleteAllModelNoSave();
        return store::saveAndWait();
    });
}

void CD_ActivityUserManager::deleteAllModelNoSave() {
    platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_ActivityUser>();
    });
}

CD_PellionActivityManager::EntryPtr CD_PellionActivityManager::saveWithDictionary(
    const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> CD_PellionActivityManager::EntryPtr {
        if (dic.isEmpty()) return nullptr;
        EntryPtr entry;
        store::ObjectStore::performAndWait([&] {
            // Without a default context the entry stays null, and null is what the caller gets.
            if (!store::ObjectStore::defaultContext()) return;
            // Nested dictionaries get the renaming too, as every record's "_id" does.
            const QVariantMap data =
                PNDictionary::replaceKeyFrom(dic, QStringLiteral("id"), QStringLiteral("x_id"));
            // Read under the new name because the renaming comes first: {"id": "7"} has become
            // {"x_id": "7"}, and the entry's fields are filled from that same renamed dictionary.
            const QString id = textOf(data.value(QStringLiteral("x_id")));
            entry = store::findFirst<CD_PellionActivity>(Attr(QStringLiteral("x_id")) == id);
            if (!entry) entry = store::create<CD_PellionActivity>();
            if (!entry) return;
            entry->setCoreDataValueWithDictionary(data);
            entry->save();
        });
        return entry;
    });
}

QList<CD_PellionActivityManager::EntryPtr> CD_PellionActivityManager::getAllActivities() {
    return platform::store::ObjectStore::onStoreThread([&]() -> QList<CD_PellionActivityManager::EntryPtr> {
        // Returns every stored entry; no membership filter applies here, unlike the lists of
        // CD_ActivityManager.
        return store::findAll<CD_PellionActivity>();
    });
}

bool CD_PellionActivityManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        store::deleteAllMatching<CD_PellionActivity>();
        return store::saveAndWait();
    });
}
