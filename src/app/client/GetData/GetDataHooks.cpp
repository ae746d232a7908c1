/*
 * Keeps one process-wide set of replaceable functions and hands out copies in which an empty
 * member has been swapped for a built-in default. Writers change the shared set under a mutex;
 * readers copy from it under the same mutex, then fill gaps and call the functions after the lock
 * is released. A hook may therefore ask for other hooks while it runs, as the organisation check
 * does. The navigation helpers at the end hold no state and match screens by the class names in
 * their Qt meta-objects.
 */
#include "GetDataHooks.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <mutex>

#include "foundation/PNUserDefaults.h"
#include "GetData.h"
#include "GetDataPanel.h"
#include "PNServerHelper.h"
#include "foundation/RtData.h"
#include "ui/NavigationController.h"

Q_DECLARE_LOGGING_CATEGORY(lcGetData)

namespace {

// Guards gInstalled. It is not recursive, so no hook may be called, and no other GetDataHooks
// function entered, while it is held.
std::mutex gMutex;
// Holds only what was plugged in; empty members stay empty here and are resolved on reading, so a
// member installed later takes effect at the next lookup.
GetDataHooks gInstalled;

const QString kZeltaSysOrgIdKey = QStringLiteral("zelta_voice_sys_org_id");

// Gives every member a callable default. A hook added to the struct needs an entry here and a fill
// line in current(), or callers may invoke an empty std::function, which throws.
GetDataHooks makeDefaults() {
    GetDataHooks h;
    h.notifyBottomWithText = [](const QString& text) {
        qCInfo(lcGetData) << "toast (no UI kit):" << text;
    };
    h.showAlertBy = [](const QString& text) { qCInfo(lcGetData) << "alert (no UI kit):" << text; };
    h.alertWithRtdata = [](const RtData& r) {
        qCInfo(lcGetData) << "result alert (no UI kit):" << r.code() << r.msg();
    };
    h.panelChanged = [](GetDataPanel*) {};
    h.rootNavController = []() -> platform::NavigationController* { return nullptr; };
    h.getConfigureVersionValue = [] { return QStringLiteral(""); };
    h.gotoMainVC = [] { qCInfo(lcGetData) << "no home tabs to go to (no app shell)"; };
    h.isHomeViewController = [] { return false; };
    h.deviceToken = [] { return QStringLiteral(""); };
    h.isValidNetwork = [] { return PNServerReachability::isReachable(); };
    h.getOrganizationByOrgId = [](const QString&) { return QVariantMap(); };
    h.getOrganizationUsersByUid = [](const QString&) { return QVariantList(); };
    h.getQunByQid = [](const QString&) { return QVariantMap(); };
    h.getQunUsersByUid = [](const QString&) { return QVariantList(); };
    h.getActivityByActivityId = [](const QString&) { return QVariantMap(); };
    h.getIndustryModelById = [](const QString&, const QString&) { return QVariantMap(); };
    h.saveIndustryModel = [](const QVariantMap&, const QString&) {};
    h.saveUserTagList = [](const QString&, const QString&, const QVariantList&, const QString&) {};
    // Looks the organisation up through current() at call time, not through this default set, so
    // an installed store is used even when this check itself was never replaced. An unknown
    // organisation answers false before the setting is read.
    h.checkOrgIsZeltaByOrgId = [](const QString& orgId) {
        const QVariantMap org = GetDataHooks::current().getOrganizationByOrgId(orgId);
        if (org.isEmpty()) return false;
        const QString sysOrgId = PNUserDefaults::stringForKey(kZeltaSysOrgIdKey, QString(""));
        const QVariantList ids = org.value(QStringLiteral("org_sys_org_ids")).toList();
        for (const QVariant& id : ids) {
            if (id.toString() == sysOrgId) return true;
        }
        return false;
    };
    // Runs the continuation before returning, so a chain waiting on the screen goes on without
    // one. An empty continuation is allowed.
    h.pushRegisterProfile = [](const QString&, std::function<void()> done) {
        if (done) done();
    };
    h.clearDiscoverTag = [] {};
    h.isInBackground = [] { return false; };
    h.deleteLogFile = [](const QString& path) { QFile::remove(path); };
    h.getActivityMsgByMsgId = [](const QString&) { return std::shared_ptr<Message>(); };
    h.resolveAnnouncement = [](const QVariantMap&) {};
    h.getAnnouncementRow = [](const QString&) { return QVariantMap(); };
    h.saveAnnouncementRow = [](const QVariantMap&) { return false; };
    h.deleteAnnouncementRow = [](const QString&) { return false; };
    h.getFailedAnnouncementRows = [](const QString&, int) { return QVariantList(); };
    h.reloadOpenChat = [] {};
    h.loadChatPage = [](const QString& id, int pageIndex, int communicateType) {
        GetData::data().getMessagesListBy_u_org_qun_Id(id, pageIndex, communicateType);
    };
    h.storeFetchedAnnouncement = [](const QVariantMap&, int) {};
    h.getAnnouncementOfficeInfo = [](const QVariantList&) {};
    h.didTakePush = [](const QVariantMap&, bool) {};
    h.applyMapAttentionSettings = [](const QVariantMap&) {};
    h.displayMapAttentionPrompts = [](int) {};
    // True counts the notice as handled; false would leave the push to be sent again, although
    // nothing here could ever store it.
    h.resolveActivityMessage = [](const QString&, const QVariantMap&, bool) { return true; };
    h.refreshAnnouncementForRecieve = [](const QString&, bool) {};
    h.doSomethingAfterGetCallStatus = [](const QString& status, const QString& optUid,
                                         const PNEnterInfo& enter) {
        GetData::data().doSomethingAfterGetCallStatus(status, optUid, enter);
    };
    h.openCallScreen = [](bool) {};
    h.canContactForOrgNoDisturb = [](const QString&, const PNEnterInfo&) { return true; };
    h.syncOrganizationUserPhone = [](const QString&) {};
    h.getOrgManageInfo = [](const QString&) {};
    h.showMoveFriendToGroup = [](const std::shared_ptr<CD_User_Protocol>&) {};
    h.offerFriendSmsInvitations = [](const QVariantMap&) { return false; };
    h.offerQunSmsInvitations = [](const QVariantMap&) { return false; };
    h.showIncomingCallAlert = [](const QVariantMap&) -> QWidget* {
        qCInfo(lcGetData) << "incoming call (no call screens)";
        return nullptr;
    };
    h.deleteActivityMessageById = [](const QString&) { return false; };
    h.deleteActivityMessagesByActivityId = [](const QString&) { return false; };
    h.deleteDiscussionMessageById = [](const QString&) { return false; };
    h.storeUserDetailDiscussionGroups = [](const QVariantMap&) {};
    // As with the profile screen, done must still run, because the login continues from it.
    h.restoreActivities = [](std::function<void()> done) {
        if (done) done();
    };
    return h;
}

// Built once: they hold no state, and current() runs several times for every push.
const GetDataHooks& defaults() {
    // Initialisation of a local static is thread-safe, so the first callers may arrive on
    // different threads. The set is const afterwards and can be read without the mutex.
    static const GetDataHooks built = makeDefaults();
    return built;
}

// Relies on std::function testing false when empty; an installed function is left untouched.
template <typename F>
void fill(F& member, const F& fallback) {
    if (!member) member = fallback;
}

}  // namespace

// Replaces the whole set: a member left empty in the argument goes back to its default, even if
// another neighbour had plugged it in before. Use update() to add to what is there.
void GetDataHooks::install(const GetDataHooks& hooks) {
    std::lock_guard lock(gMutex);
    gInstalled = hooks;
}

// The callback runs with the mutex held, so it should only assign members. Calling current(),
// currentOne(), install() or reset() from it would lock the same mutex twice.
void GetDataHooks::update(const std::function<void(GetDataHooks&)>& change) {
    std::lock_guard lock(gMutex);
    change(gInstalled);
}

// Copies a single std::function instead of the whole set. The lock ends before the default is
// chosen and before the caller invokes the result.
template <class F>
F GetDataHooks::currentOne(F GetDataHooks::*member) {
    F f;
    {
        std::lock_guard lock(gMutex);
        f = gInstalled.*member;
    }
    return f ? f : defaults().*member;
}

// The members read for every push.
template std::function<void(const QVariantMap&, bool)> GetDataHooks::currentOne(
    std::function<void(const QVariantMap&, bool)> GetDataHooks::*);
// The template's body is visible only in this file, so other files can link only against the
// signatures instantiated here. A hook of another type needs its own line before it can be read
// this way.
template std::function<platform::NavigationController*()> GetDataHooks::currentOne(
    std::function<platform::NavigationController*()> GetDataHooks::*);

// The result is a snapshot: a later install() or reset() does not alter functions a caller already
// holds.
GetDataHooks GetDataHooks::current() {
    GetDataHooks h;
    {
        std::lock_guard lock(gMutex);
        h = gInstalled;
    }
    const GetDataHooks& d = defaults();
    fill(h.notifyBottomWithText, d.notifyBottomWithText);
    fill(h.showAlertBy, d.showAlertBy);
    fill(h.showMoveFriendToGroup, d.showMoveFriendToGroup);
    fill(h.offerFriendSmsInvitations, d.offerFriendSmsInvitations);
    fill(h.offerQunSmsInvitations, d.offerQunSmsInvitations);
    fill(h.alertWithRtdata, d.alertWithRtdata);
    fill(h.panelChanged, d.panelChanged);
    fill(h.rootNavController, d.rootNavController);
    fill(h.getConfigureVersionValue, d.getConfigureVersionValue);
    fill(h.gotoMainVC, d.gotoMainVC);
    fill(h.isHomeViewController, d.isHomeViewController);
    fill(h.deviceToken, d.deviceToken);
    fill(h.isValidNetwork, d.isValidNetwork);
    fill(h.getOrganizationByOrgId, d.getOrganizationByOrgId);
    fill(h.getOrganizationUsersByUid, d.getOrganizationUsersByUid);
    fill(h.getQunByQid, d.getQunByQid);
    fill(h.getQunUsersByUid, d.getQunUsersByUid);
    fill(h.getActivityByActivityId, d.getActivityByActivityId);
    fill(h.getIndustryModelById, d.getIndustryModelById);
    fill(h.saveIndustryModel, d.saveIndustryModel);
    fill(h.saveUserTagList, d.saveUserTagList);
    fill(h.checkOrgIsZeltaByOrgId, d.checkOrgIsZeltaByOrgId);
    fill(h.pushRegisterProfile, d.pushRegisterProfile);
    fill(h.clearDiscoverTag, d.clearDiscoverTag);
    fill(h.isInBackground, d.isInBackground);
    fill(h.deleteLogFile, d.deleteLogFile);
    fill(h.getActivityMsgByMsgId, d.getActivityMsgByMsgId);
    fill(h.resolveAnnouncement, d.resolveAnnouncement);
    fill(h.reloadOpenChat, d.reloadOpenChat);
    fill(h.loadChatPage, d.loadChatPage);
    fill(h.storeFetchedAnnouncement, d.storeFetchedAnnouncement);
    fill(h.getAnnouncementOfficeInfo, d.getAnnouncementOfficeInfo);
    fill(h.didTakePush, d.didTakePush);
    fill(h.applyMapAttentionSettings, d.applyMapAttentionSettings);
    fill(h.displayMapAttentionPrompts, d.displayMapAttentionPrompts);
    fill(h.resolveActivityMessage, d.resolveActivityMessage);
    fill(h.refreshAnnouncementForRecieve, d.refreshAnnouncementForRecieve);
    fill(h.doSomethingAfterGetCallStatus, d.doSomethingAfterGetCallStatus);
    fill(h.syncOrganizationUserPhone, d.syncOrganizationUserPhone);
    fill(h.getOrgManageInfo, d.getOrgManageInfo);
    fill(h.showIncomingCallAlert, d.showIncomingCallAlert);
    fill(h.openCallScreen, d.openCallScreen);
    fill(h.canContactForOrgNoDisturb, d.canContactForOrgNoDisturb);
    fill(h.deleteActivityMessageById, d.deleteActivityMessageById);
    fill(h.deleteActivityMessagesByActivityId, d.deleteActivityMessagesByActivityId);
    fill(h.deleteDiscussionMessageById, d.deleteDiscussionMessageById);
    fill(h.storeUserDetailDiscussionGroups, d.storeUserDetailDiscussionGroups);
    fill(h.restoreActivities, d.restoreActivities);
    fill(h.getAnnouncementRow, d.getAnnouncementRow);
    fill(h.saveAnnouncementRow, d.saveAnnouncementRow);
    fill(h.deleteAnnouncementRow, d.deleteAnnouncementRow);
    fill(h.getFailedAnnouncementRows, d.getFailedAnnouncementRows);
    return h;
}

// Copies handed out earlier keep working with the old functions.
void GetDataHooks::reset() {
    std::lock_guard lock(gMutex);
    gInstalled = GetDataHooks();
}

namespace GetDataNavigation {

// Walks from the screen's own class up through its base classes, so a subclass matches too. A null
// screen matches nothing.
bool isKindOfClass(const platform::ViewController* vc, const QString& className) {
    if (!vc) return false;
    for (const QMetaObject* mo = vc->metaObject(); mo; mo = mo->superClass()) {
        const QString name = QString::fromLatin1(mo->className());
        // Drops the namespace: in "platform::ViewController" the separator is at 8, so the text
        // from 10 on, "ViewController", is compared. A name without a separator is compared whole.
        const qsizetype sep = name.lastIndexOf(QStringLiteral("::"));
        if ((sep < 0 ? name : name.mid(sep + 2)) == className) return true;
    }
    return false;
}

// Strips the name in the same way but looks at the screen's own class only.
bool isExactlyClass(const platform::ViewController* vc, const QString& className) {
    if (!vc) return false;
    const QString name = QString::fromLatin1(vc->metaObject()->className());
    const qsizetype sep = name.lastIndexOf(QStringLiteral("::"));
    return (sep < 0 ? name : name.mid(sep + 2)) == className;
}

// Walks the stack from its first entry, so with several matching screens the lowest one wins and
// everything above it goes.
bool popToViewControllerAscendingByClass(platform::NavigationController* nav,
                                         const QString& className, bool animated) {
    if (!nav) return false;
    for (platform::ViewController* vc : nav->viewControllers()) {
        if (isKindOfClass(vc, className)) {
            // Returning straight after the pop matters, since the pop changes the stack being
            // walked.
            nav->popToViewController(vc, animated);
            return true;
        }
    }
    return false;
}

}  // namespace GetDataNavigation
