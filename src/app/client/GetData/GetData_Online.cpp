// Who of the people around the user is online: one request for every friend group,
// organisation and qun (with a count and digest of the members the device holds), and one
// for a given list of users. Both end with "kPostContactUserStatus".
#include <QtCore/QLoggingCategory>

#include "foundation/PNDictionaryExtension.h"
#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataPanel.h"
#include "stores/CD_FriendGroup.h"
#include "stores/CD_FriendGroupManager.h"
#include "stores/CD_FriendGroupUser.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_Qun.h"
#include "stores/CD_QunManager.h"
#include "stores/CD_QunUser.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"

namespace {

const QString kContactUserStatus = QStringLiteral("kPostContactUserStatus");

template <class Container>
QVariantList onlineSyncEntries(const QList<std::shared_ptr<Container>>& containers,
                               const QString& idKey, QString (Container::*id)() const) {
    QVariantList entries;
    for (const auto& container : containers) {
        const auto rows = container->users();
        entries.append(QVariantMap{{idKey, ((*container).*id)()},
                                   {QStringLiteral("count"), qint64(rows.size())},
                                   {QStringLiteral("md5"), GetData::createMD5ForSyncContactList(rows)}});
    }
    return entries;
}

void setOnline(const std::shared_ptr<CD_User>& user, int online) {
    if (!user) return;
    user->setIs_online(online);
    user->setStatus(online);
}

}  // namespace

void GetData::getOnlineUserList(GetDataCallback callback) {
    platform::runOnMainOrNow([this, callback] {
        auto finish = [this, callback] {
            loadingView()->setHidden(true);
            PNNotificationCenter::postNotificationInMainName(kContactUserStatus);
            if (callback) callback(QVariant());
        };
        // Without a store there is nothing to mark; a login waiting on this still finishes.
        if (!platform::store::ObjectStore::defaultContext()) {
            finish();
            return;
        }
        const QString uid = myUid();
        const QVariantMap params{
            {QStringLiteral("my_uid"), uid},
            {QStringLiteral("opt_uid"), uid},
            {QStringLiteral("group_sync_infos"),
             onlineSyncEntries(CD_FriendGroupManager::getAllFriendGroups(), QStringLiteral("gid"),
                               &CD_FriendGroup::gid)},
            {QStringLiteral("org_sync_infos"),
             onlineSyncEntries(CD_OrganizationManager::getAllOrganizations(),
                               QStringLiteral("org_id"), &CD_Organization::org_id)},
            {QStringLiteral("qun_sync_infos"),
             onlineSyncEntries(CD_QunManager::getAllQuns(), QStringLiteral("qid"), &CD_Qun::qid)},
            {QStringLiteral("activity_sync_infos"), QVariantList()},
        };
        // Whatever the end (a refusal, no reply in time, no link), the statuses stay as stored
        // unless a list came, and the caller hears once.
        request(kOnlineRoute, params, RequestOptions{}, [this, finish](const RequestAnswer& answer) {
            const QVariantMap reply = answer.reply();
            if (answer.ok() && platform::store::ObjectStore::defaultContext()) {
                // The people online are looked up first: when the store cannot be read, every
                // status stays as stored rather than going to offline.
                QList<std::shared_ptr<CD_User>> online;
                bool read = true;
                QStringList uids;
                for (const QVariant& uid : reply.value(QStringLiteral("data")).toList())
                    uids.append(uid.toString());
                uids.append(myUid());
                for (const QString& uid : uids) {
                    bool ok = false;
                    online.append(CD_UserManager::getUserByUid(uid, &ok));
                    read = read && ok;
                }
                if (read) {
                    for (const auto& user : CD_UserManager::getAllUser()) setOnline(user, 0);
                    for (const auto& user : online) setOnline(user, 1);
                    if (auto* context = platform::store::ObjectStore::defaultContext())
                        context->saveToPersistentStoreAndWait();
                }
            }
            finish();
        });
    });
}

void GetData::getUsersStatusBy(const QStringList& uids) {
    const QVariantMap params{{QStringLiteral("my_uid"), myUid()},
                             {QStringLiteral("uids"), uids.join(QLatin1Char(','))}};
    // A refresh nobody waits on: a failure leaves the statuses as stored.
    request(kUserStatusRoute, params, RequestOptions{}, [](const QVariantMap& reply) {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        const QVariantList list = reply.value(QStringLiteral("data")).toMap()
                                      .value(QStringLiteral("user_status_list")).toList();
        for (const QVariant& item : list) {
            const QVariantMap entry = item.toMap();
            const QString uid = PNDictionary::stringForKey(entry, QStringLiteral("my_uid"));
            if (uid.isEmpty()) continue;
            const int status = int(PNDictionary::integerForKey(entry, QStringLiteral("status")));
            if (const auto user = CD_UserManager::getUserByUid(uid)) {
                setOnline(user, status);
                user->save();
            }
            defaults.setBool(status != 0, onlineFlagKey(uid));
        }
        defaults.synchronize();
        PNNotificationCenter::postNotificationInMainName(kContactUserStatus);
    }, FailurePolicy::silent());
}
