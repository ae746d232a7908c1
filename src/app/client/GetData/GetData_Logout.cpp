// Logout: the server is told without waiting, the device forgets the session's sync state and
// token, the push link closes for good, the login screen comes back, and a second later the
// user's own store files and the databases are deleted.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>

#include "foundation/ConfigureManager.h"
#include "foundation/PNNotificationCenter.h"
#include "GetData.h"
#include "GetDataHooks.h"
#include "GetDataPanel.h"
#include "KeptUnreadCounts.h"
#include "stores/CD_NoticeManager.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/HeldRows.h"
#include "foundation/Dispatch.h"
#include "foundation/Keychain.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "store/ObjectStore.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

const QString kRememberPasswordKey = QStringLiteral("userRememberPasswordOrNot");

// Only the signed-in user's object store and its journal files: other users' stores share the
// folder, and a uid that is empty or not a plain id names nothing.
void removeUserStoreFiles(const QString& uid) {
    const QString name = CoreDataModelManagerBase::storeNameForUid(uid);
    if (name.isEmpty()) return;
    // A link check since the logout may have opened his store again: it closes before its
    // files go, or his next login would find the deleted file still open and lose what it
    // writes there.
    if (CoreDataModelManagerBase::isStoreOpenForUid(uid)) platform::store::ObjectStore::cleanUp();
    const QDir folder(platform::store::ObjectStore::storeDirectory());
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = folder.filePath(name + suffix);
        if (QFile::exists(path) && !QFile::remove(path)) {
            qCWarning(lcGetData) << "logout could not remove a store file";
        }
    }
}

// The login screen nearest the bottom of the stack, told that a logout brings it back.
platform::ViewController* markLoginScreenLogouted(platform::NavigationController* nav) {
    if (!nav) return nullptr;
    for (platform::ViewController* vc : nav->viewControllers()) {
        if (GetDataNavigation::isKindOfClass(vc, GetDataNavigation::kLoginScreenClass)) {
            vc->setProperty("isLogouted", true);
            return vc;
        }
    }
    return nullptr;
}

}  // namespace

QString GetData::userScopedKey(const QString& uid, const QString& key) {
    if (uid.isEmpty() || !platform::Paths::isSafeId(uid)) return key;
    return uid + QLatin1Char('/') + key;
}

const QStringList& GetData::peopleCacheKeys() {
    static const QStringList keys{QStringLiteral("kLocalKeyUserPhone"),
                                  QStringLiteral("kLocalKeyUserStatus"),
                                  QStringLiteral("kLocalKeySearchUserHistory")};
    return keys;
}

void GetData::userLogoutFromServer(GetDataCallback callback) {
    const QString uid = myUid();
    const QVariantMap body{{QStringLiteral("my_uid"), uid}, {QStringLiteral("opt_uid"), uid}};
    const std::shared_ptr<Velaro> velaro = velaroInstance();
    // A notify, not a request: the link closes right after it, so no answer could be heard.
    if (velaro) velaro->notifyWithRoute(kLogoutRoute, body);
    // The SIP account is the signed-in user's: it goes with the session.
    removeCallAccount();
    // The notices are this device's alone: put aside while the store is still open (the login
    // screen closes it), taken back when the store is opened for him again.
    // Notices that could not be put aside stay in his store, which then outlives the logout.
    const bool noticesInStore =
        !CD_NoticeManager::keepAside(uid) && platform::store::ObjectStore::isOpen();
    if (noticesInStore) qCWarning(lcGetData) << "logout could not put the notices aside; the user's store is kept";
    // So are the unread counts of his conversations, which go with the conversation database.
    if (!KeptUnreadCounts::keepAside(uid)) qCWarning(lcGetData) << "logout could not keep the unread counts";

    const auto panel = std::make_shared<GetDataPanel>(kLoadingTitle);
    setLoadingLogoutView(panel);
    panel->setHidden(false);
    panel->setText(kLoggingOutText);
    panel->addToWindow();

    setDownContactListFlag(1);

    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("k_is_logout"));
    defaults.setBool(true, QStringLiteral("NeedGetOfflineMsg") + uid);
    defaults.setBool(true, QStringLiteral("NeedGetAllContact") + uid);
    defaults.setObject(QStringLiteral(""), QStringLiteral("sync_tag") + uid);
    defaults.setObject(QStringLiteral(""), QStringLiteral("user_detail_sync_tag") + uid);
    defaults.setObject(QStringLiteral(""), QStringLiteral("sys_config_sync_tag") + uid);
    defaults.setInteger(0, QStringLiteral("123456789time"));
    // What the people caches knew of this user's contacts stays with him no longer.
    if (!uid.isEmpty()) {
        for (const QString& key : peopleCacheKeys()) defaults.removeObjectForKey(userScopedKey(uid, key));
    }
    defaults.synchronize();
    // The session's token ends here; the password hash stays only while the user asked the
    // device to remember it.
    platform::Keychain& keychain = platform::Keychain::shared();
    keychain.remove(kTokenSecret);
    setStrHttpToken(QString());
    if (!defaults.boolForKey(kRememberPasswordKey)) keychain.remove(kPasswordSecret);

    PNNotificationCenter::postNotificationInMainName(QStringLiteral("postChangeUpdateLocationStatus"), 0);

    auto completion = [this, callback](const QVariant&) {
        if (const GetDataPanelPtr shown = loadingLogoutView()) shown->removeFromWindow();
        setLoadingLogoutView(nullptr);
        platform::NavigationController* nav = GetDataHooks::currentOne(&GetDataHooks::rootNavController)();
        if (platform::ViewController* login = markLoginScreenLogouted(nav)) {
            nav->popToViewController(login, true);
        }
        if (callback) callback(QVariant());
    };
    setIsUserDisconnent(true);
    setLinkDown(false);
    if (velaro) {
        velaro->disconnectWithCallback(completion);
    } else {
        completion(QVariant());
    }

    // The deletions wait until the login screen is back, as the pop asked above has run; a
    // login that starts sooner runs them first.
    pendingLogoutDeletion_ = [this, uid, noticesInStore] {
        // Rows a full disk held back get their last chance before the files go.
        HeldRows::writeAll(HeldRows::Moment::SignOut);
        if (!noticesInStore) removeUserStoreFiles(uid);
        DBDataAccess::releaseInstance();
        DBDataAccess_New::deleteAllDBFiles();
        // The call log is this device's alone: it stays for the next login, as after a restart.
        // Never is the file deleted for it: what the disk did not let go now, the next opening
        // of the file empties.
        if (!DB::emptyAllButTheCallLog()) {
            qCWarning(lcGetData) << "logout could not empty the main database; its next opening does";
            ConfigureManager::setDBManagerValue(DB::kMaintenanceEmptyAllButTheCallLog);
        }
        setDownContactListFlag(2);
    };
    const quint64 logout = ++logoutCount_;
    platform::runOnMainAfter(kLogoutDeleteDelayMs, [this, logout] {
        if (logout == logoutCount_) runPendingLogoutDeletion();
    });
}

void GetData::runPendingLogoutDeletion() {
    if (!pendingLogoutDeletion_) return;
    const std::function<void()> deletion = std::move(pendingLogoutDeletion_);
    pendingLogoutDeletion_ = nullptr;
    deletion();
}
