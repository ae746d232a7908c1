/*
 * Lets the session client read the object store as plain data, and lets the stores learn the
 * signed-in uid. install() fills five look-ups; each runs its query through onStore, and the
 * objects found are turned into maps on the store's thread before the result goes back to the
 * caller. A look-up by a record's own id gives one map, empty when nothing was found; a look-up by
 * uid gives a list with one map per record. The uid provider works in the other direction and asks
 * the session first.
 */
#include "client/GetData/StorageHooks.h"

#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUserManager.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

namespace StorageHooks {
namespace {

// The session asks for records as server dictionaries: the stored attributes by name.
QVariantMap attributes(const platform::store::ManagedObject* object) {
    QVariantMap out;
    if (!object) return out;
    for (const QString& name : object->propertyNames()) {
        // Unset and null values are left out, so a reader of the map meets a missing key and not a
        // null entry.
        const QVariant v = object->valueForKey(name);
        if (v.isValid() && !v.isNull()) out.insert(name, v);
    }
    return out;
}

template <class List>
QVariantList attributesOfAll(const List& list) {
    QVariantList out;
    for (const auto& item : list) out.append(attributes(item.get()));
    return out;
}

// The store lives on the main thread; a look-up from a pool thread runs there and waits.
template <class F>
auto onStore(F&& f) -> decltype(f()) {
    // Made before the look-up runs, so its type needs a default constructor. The block may capture
    // by reference because performAndWait returns after it has run.
    decltype(f()) result;
    platform::store::ObjectStore::performAndWait([&] { result = f(); });
    return result;
}

}  // namespace

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.getOrganizationByOrgId = [](const QString& orgId) {
            return onStore([&] { return attributes(CD_OrganizationManager::getOrganizationByOrgId(orgId).get()); });
        };
        h.getOrganizationUsersByUid = [](const QString& uid) {
            return onStore([&] { return attributesOfAll(CD_OrganizationUserManager::getOrganizationUsersByUid(uid)); });
        };
        h.getQunByQid = [](const QString& qid) {
            return onStore([&] { return attributes(CD_QunManager::getQunByQid(qid).get()); });
        };
        h.getQunUsersByUid = [](const QString& uid) {
            return onStore([&] { return attributesOfAll(CD_QunUserManager::getQunUsersByUid(uid)); });
        };
        h.getActivityByActivityId = [](const QString& activityId) {
            return onStore([&] { return attributes(CD_ActivityManager::getActivityByActivityId(activityId).get()); });
        };
    });
    // The session's uid when it has one; before a login the stored session key.
    StorageSession::setMyUidProvider([] {
        const QString uid = GetData::data().myUid();
        // An empty session uid counts as none; with no stored key either, the stores get a null
        // string.
        if (!uid.isEmpty()) return uid;
        return platform::UserDefaults::standard().stringForKey(QStringLiteral("k_my_uid")).value_or(QString());
    });
}

}  // namespace StorageHooks
