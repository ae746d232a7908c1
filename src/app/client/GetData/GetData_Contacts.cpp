// The contact download: one reply with the user's friend groups, organisations, quns and
// activities, from which the object store is rebuilt on the main thread. A person who turns
// up in several lists is one CD_User shared by all his member rows.
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>

#include <algorithm>

#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "stores/CD_Activity.h"
#include "stores/CD_ActivityManager.h"
#include "stores/CD_ActivityUser.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_FriendGroupUserManager.h"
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
#include "stores/RecordManagerSupport.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

using RecordManagerSupport::dictionaryEntries;

namespace {

const QString kNeedContactsKey = QStringLiteral("NeedGetAllContact");
constexpr int kContactsRebuilding = 0;
constexpr int kContactsStopAsked = 1;
constexpr int kContactsIdle = 2;

using ContactUserCache = QHash<QString, std::shared_ptr<CD_User>>;

// Creates the member rows of one container, linking each uid's cached person; false when a
// stop was asked on the way. Entries without "uid" are skipped.
template <class Create, class Parent>
bool rebuildMembers(GetData& session, const QVariant& list, const QString& reserve,
                    ContactUserCache& cache, Create create, const Parent& parent) {
    for (const QVariantMap& entry : dictionaryEntries(list)) {
        if (session.downContactListFlag() == kContactsStopAsked) return false;
        const QString uid = CoreDataModelManagerBase::textOf(entry.value(QStringLiteral("uid")));
        if (uid.isEmpty()) continue;
        const std::shared_ptr<CD_User> cached = cache.value(uid);
        const auto row = create(entry, reserve, cached);
        if (!row) continue;
        if (!cached) cache.insert(uid, row->user());
        parent->addUsersObject(row);
    }
    return true;
}

}  // namespace

void GetData::getAllContactsList(GetDataCallback callback) {
    platform::runOnMainOrNow([this, callback] {
        const QString uid = myUid();
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        const QString needKey = kNeedContactsKey + uid;
        if (defaults.contains(needKey) && !defaults.boolForKey(needKey)) {
            if (callback) callback(QVariant());
            return;
        }
        if (pendingContacts_) {
            // The download under way brings the same list: wait for it with the others.
            pendingContacts_->append(callback);
            return;
        }
        qCInfo(lcGetData) << "begin net";
        setDownContactListFlag(kContactsIdle);
        pendingContacts_ = QList<GetDataCallback>{callback};
        const QVariantMap params{{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), uid}};
        // Any failure (a refusal, no reply in time, no link) ends the download for everyone
        // waiting on it: a login among them ends where the user sees it.
        request(kContactsRoute, params, RequestOptions{}, [this](const QVariantMap& reply) {
            if (!pendingContacts_) return;
            const QList<GetDataCallback> waiting = *pendingContacts_;
            pendingContacts_.reset();
            const bool anyWaits = std::any_of(waiting.begin(), waiting.end(),
                                              [](const GetDataCallback& c) { return bool(c); });
            if (anyWaits) {
                const GetDataPanelPtr panel = loadingView();
                panel->removeFromWindow();
                panel->setText(kContactsRebuildText);
                panel->addToWindow();
            }
            setDownContactListFlag(kContactsRebuilding);
            const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
            // After the work already queued on the main thread (the screens' refreshes). The
            // tables are emptied right before the rebuild, so that nothing stored in between
            // (the user's own detail, answered meanwhile) is doubled by the new rows.
            platform::runOnMain([this, data, waiting] {
                clearContactTables();
                if (!rebuildContacts(data)) {
                    // A stop is ended by whoever asked for it.
                    if (downContactListFlag() == kContactsStopAsked) return;
                    // The save was dropped: the store keeps the contacts of the download before,
                    // and the download stays due, as after a failed reply.
                    setDownContactListFlag(kContactsIdle);
                    contactListProgressView()->removeFromWindow();
                    if (std::any_of(waiting.begin(), waiting.end(), [](const GetDataCallback& c) { return bool(c); }))
                        loginFailed(kContactsFailText);
                    return;
                }
                const QString uid = myUid();
                getUserFromServerByUid(uid, {}, FailurePolicy::silent());
                platform::UserDefaults& defaults = platform::UserDefaults::standard();
                defaults.setBool(false, kNeedContactsKey + uid);
                defaults.synchronize();
                setDownContactListFlag(kContactsIdle);
                contactListProgressView()->removeFromWindow();
                for (const GetDataCallback& done : waiting)
                    if (done) done(QVariant());
            });
        }, FailurePolicy::caller([this](const RequestAnswer&) { contactsDownloadFailed(); }));
    });
}

void GetData::contactsDownloadFailed() {
    if (!pendingContacts_) return;
    const QList<GetDataCallback> waiting = *pendingContacts_;
    pendingContacts_.reset();
    // A login waits for this download: end it where the user sees it rather than leave the
    // loading panel up for good.
    if (std::any_of(waiting.begin(), waiting.end(), [](const GetDataCallback& c) { return bool(c); }))
        loginFailed(kContactsFailText);
}

void GetData::VelaroWithTimeout(Velaro* velaro, const QString& route) {
    // The request that timed out hears it from its own answer; here only the panels and the
    // connect and logout alerts.
    if (velaro != velaroInstance().get()) return;
    linkRequestTimedOut(route);
}

void GetData::clearContactTables() {
    CD_FriendGroupManager::deleteAllModelNoSave();
    CD_FriendGroupUserManager::deleteAllModelNoSave();
    CD_OrganizationManager::deleteAllModelNoSave();
    CD_OrganizationUserManager::deleteAllModelNoSave();
    CD_QunManager::deleteAllModelNoSave();
    CD_QunUserManager::deleteAllModelNoSave();
    CD_ActivityManager::deleteAllModelNoSave();
    CD_ActivityUserManager::deleteAllModelNoSave();
    CD_UserManager::deleteAllModelNoSave();
}

bool GetData::rebuildContacts(const QVariantMap& data) {
    auto stopped = [this] { return downContactListFlag() == kContactsStopAsked; };
    ContactUserCache cache;

    qCInfo(lcGetData) << "begin friend";
    for (const QVariantMap& dic : dictionaryEntries(data.value(QStringLiteral("group_list")))) {
        if (stopped()) return false;
        const auto group = CD_FriendGroupManager::createNoProtectWithDictionary(dic);
        if (!group) continue;
        if (!rebuildMembers(*this, dic.value(QStringLiteral("user_list")), group->gid(), cache,
                            &CD_FriendGroupUserManager::createNoProtectWithDictionary, group))
            return false;
    }

    qCInfo(lcGetData) << "begin org";
    for (const QVariantMap& dic : dictionaryEntries(data.value(QStringLiteral("org_list")))) {
        if (stopped()) return false;
        const auto org = CD_OrganizationManager::createNoProtectWithDictionary(dic);
        if (!org) continue;
        if (!rebuildMembers(*this, dic.value(QStringLiteral("user_list")), org->org_id(), cache,
                            &CD_OrganizationUserManager::createNoProtectWithDictionary, org))
            return false;
        for (const QVariantMap& phone :
             dictionaryEntries(dic.value(QStringLiteral("org_user_phones")))) {
            const auto user = cache.value(
                CoreDataModelManagerBase::textOf(phone.value(QStringLiteral("uid"))));
            if (user)
                user->setMobile_no(
                    CoreDataModelManagerBase::textOf(phone.value(QStringLiteral("phone"))));
        }
    }

    qCInfo(lcGetData) << "begin qun";
    for (const QVariantMap& dic : dictionaryEntries(data.value(QStringLiteral("qun_list")))) {
        if (stopped()) return false;
        const auto qun = CD_QunManager::createNoProtectWithDictionary(dic);
        if (!qun) continue;
        if (!rebuildMembers(*this, dic.value(QStringLiteral("user_list")), qun->qid(), cache,
                            &CD_QunUserManager::createNoProtectWithDictionary, qun))
            return false;
    }

    qCInfo(lcGetData) << "end core data model";
    // The deletes and the new rows are one save (the people's parts go with them). One kept for
    // a later save (a full disk, another writer's lock) is read back meanwhile; one dropped for
    // good leaves the old contacts, and the download is not done.
    auto* context = platform::store::ObjectStore::defaultContext();
    const bool saved = context && (context->saveToPersistentStoreAndWait() || context->hasChanges());
    // The contacts pages reload once each, after the save, with what the store then holds. The
    // rebuild runs on the main thread, so no page could draw in the middle of it; a page told
    // there read the store while it held unsaved rows, which the store wrote out first, and the
    // organisations page was told once per organisation.
    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshFriendAll);
    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshOrganizationAll);
    PNNotificationCenter::postNotificationInMainName(kPostContactRefreshQunAll);
    if (!saved) {
        qCWarning(lcGetData) << "the contacts could not be saved";
        return false;
    }
    qCInfo(lcGetData) << "end save";

    qCInfo(lcGetData) << "begin activity";
    for (const QVariantMap& dic :
         dictionaryEntries(data.value(QStringLiteral("activities_list")))) {
        if (stopped()) return false;
        const auto activity = CD_ActivityManager::createNoProtectWithDictionary(dic);
        if (!activity) continue;
        for (const QVariantMap& entry : dictionaryEntries(dic.value(QStringLiteral("user_list")))) {
            const QString uid =
                CoreDataModelManagerBase::textOf(entry.value(QStringLiteral("uid")));
            if (uid.isEmpty()) continue;
            if (const auto member = CD_ActivityUserManager::saveWithUid(
                    uid, activity->create_org_id(), activity->activity_id()))
                activity->addUsersObject(member);
        }
        activity->save();
    }
    PNNotificationCenter::postNotificationInMainName(
        QStringLiteral("kPostContactRefreshActivityAll"));
    return true;
}
