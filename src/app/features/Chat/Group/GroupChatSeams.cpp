#include "basescreens/GroupChatSeams.h"

#include <QtCore/QLoggingCategory>

#include <mutex>

#include "ActivityChatPage.h"
#include "features/Organization/Organization_SelectMember_VC.h"
#include "stores/CD_OrganizationUser.h"
#include "ui/NavigationController.h"
#include "stores/StorageSession.h"
#include "client/GetData/GetData.h"

Q_LOGGING_CATEGORY(lcGroupChatSeams, "pellion.groupchat")

namespace {

// Guards gGroupChatSeamsInstalled, which is read or written here only with this lock held. The
// mutex is not recursive, so code running under it must not enter another function that takes it.
std::mutex gGroupChatSeamsMutex;
GroupChatSeams gGroupChatSeamsInstalled;

// Both parameters deduce F and must agree on it. A bare lambda would fail deduction, which is why
// the calls below first convert each one to the member's declared type with decltype. A member
// that is already set is left alone and the fallback is dropped.
template <typename F>
void groupSeamFill(F& member, F fallback) {
    if (!member) member = std::move(fallback);
}

void groupSeamMissing(const char* what) {
    qCInfo(lcGroupChatSeams) << "not available yet:" << what;
}

}  // namespace

// current gives quitOrRenamOrDeleteQun no fallback, so this also tells the truth on a copy that
// came from there.
bool GroupChatSeams::canRenameOrQuitQun() const {
    return bool(quitOrRenamOrDeleteQun);
}

// Looks at the installed set and not at current(), whose copy has a logging fallback in
// openQunWallet and would make the answer true in every case.
bool GroupChatSeams::isQunWalletInstalled() {
    std::lock_guard lock(gGroupChatSeamsMutex);
    return bool(gGroupChatSeamsInstalled.openQunWallet);
}

// Replaces the whole set: a member left empty in seams becomes empty here too, even if an earlier
// install had set it. Use update to change single members.
void GroupChatSeams::install(const GroupChatSeams& seams) {
    std::lock_guard lock(gGroupChatSeamsMutex);
    gGroupChatSeamsInstalled = seams;
}

// Edits the installed set in place, keeping the members that change does not touch. The callback
// runs with the lock held, so calling install, reset, current or isQunWalletInstalled from it
// would lock the mutex a second time on the same thread.
void GroupChatSeams::update(const std::function<void(GroupChatSeams&)>& change) {
    std::lock_guard lock(gGroupChatSeamsMutex);
    change(gGroupChatSeamsInstalled);
}

void GroupChatSeams::reset() {
    install(GroupChatSeams());
}

GroupChatSeams GroupChatSeams::current() {
    GroupChatSeams s;
    {
        // The lock covers just the copy. The callables are later run by the caller without it, so
        // they may themselves call install or update.
        std::lock_guard lock(gGroupChatSeamsMutex);
        s = gGroupChatSeamsInstalled;
    }
    using S = GroupChatSeams;
    groupSeamFill(s.getOrgNameByOrgID,
                  decltype(S::getOrgNameByOrgID)(
                      [](const QString& orgId, std::function<void(const QString&)> done) {
                          GetData::data().getOrgNameByOrgID(orgId, std::move(done), FailurePolicy::silent());
                      }));
    groupSeamFill(s.sendActivityMessage,
                  decltype(S::sendActivityMessage)(
                      [](const QString&, quint64, const QString&, const QString&, const QString&,
                         int) { groupSeamMissing("activity send"); }));
    // The callback is dropped without being called, so a caller waiting for a page gets no answer
    // from this fallback, not even an empty list.
    groupSeamFill(s.getActivityListByPage,
                  decltype(S::getActivityListByPage)(
                      [](const QVariantMap&, std::function<void(const QList<MessagePtr>&)>) {
                          groupSeamMissing("activity page");
                      }));
    groupSeamFill(s.activityMessageFromRow,
                  decltype(S::activityMessageFromRow)(&ActivityChatPage::messageFromRow));
    groupSeamFill(s.setActivityDataSync, decltype(S::setActivityDataSync)([](bool) {}));
    groupSeamFill(s.getTheActivityLastMessage,
                  decltype(S::getTheActivityLastMessage)([](const QString& id) {
                      // The uid is asked for at each call, not when the fallback is built, so a
                      // copy of the set that is kept for long does not hold on to an old one.
                      return ActivityChatPage::newestRow(id, StorageSession::myUid());
                  }));
    groupSeamFill(s.deleteActivityChatRows,
                  decltype(S::deleteActivityChatRows)([](const QString& id) {
                      ActivityChatPage::deleteRows(id, StorageSession::myUid());
                  }));
    groupSeamFill(s.disbandActivity,
                  decltype(S::disbandActivity)(
                      [](const QString&, std::function<void(bool)> done) {
                          groupSeamMissing("activity disband");
                          // Unlike the page fallbacks, this one reports failure, so the caller can
                          // end its wait.
                          if (done) done(false);
                      }));
    groupSeamFill(s.deleteActivity, decltype(S::deleteActivity)([](const QString&) {
                      groupSeamMissing("activity delete");
                  }));
    // Like the activity page, this and the send below only log and leave their callback uncalled.
    groupSeamFill(s.getDiscussionMessages,
                  decltype(S::getDiscussionMessages)(
                      [](const DiscussionModel&, const MessagePtr&, int,
                         std::function<void(const QList<NewMessagePtr>&)>) {
                          groupSeamMissing("discussion page");
                      }));
    groupSeamFill(s.sendDiscussionMessage,
                  decltype(S::sendDiscussionMessage)(
                      [](const DiscussionModel&, S::DiscussionSend, const QString&, const QString&,
                         std::function<void(const NewMessagePtr&)>) {
                          groupSeamMissing("discussion send");
                      }));
    groupSeamFill(s.setAllDiscussMsgReaded,
                  decltype(S::setAllDiscussMsgReaded)([](const DiscussionModel&) {}));
    groupSeamFill(s.discussionTagWord,
                  decltype(S::discussionTagWord)([](const DiscussionModel&) { return QString(); }));
    groupSeamFill(s.openDiscussionDetail,
                  decltype(S::openDiscussionDetail)([](const DiscussionModel&, const QString&) {
                      groupSeamMissing("discussion detail");
                  }));
    // The null pointer means there is no board; callers have to test for it before placing the
    // widget.
    groupSeamFill(s.makeAnnouncementBoard,
                  decltype(S::makeAnnouncementBoard)(
                      [](int, const QString&, QWidget*) -> QWidget* { return nullptr; }));
    groupSeamFill(s.refreshAnnouncementBoard, decltype(S::refreshAnnouncementBoard)([](QWidget*) {}));
    groupSeamFill(s.chooseOrganizationMembers,
                  decltype(S::chooseOrganizationMembers)(
                      [](const QString& orgId, const QString& myUid,
                         std::function<void(const QStringList&)> chosen) {
                          auto* chooser = new Organization_SelectMember_VC;
                          chooser->org_id = orgId;
                          chooser->uid = myUid;
                          // The first choice is handed back once and closes the chooser.
                          auto pending = std::make_shared<std::function<void(const QStringList&)>>(
                              std::move(chosen));
                          // The callback sits behind a shared pointer so that copies of this
                          // lambda share one "already used" state.
                          chooser->selectedCallback = [pending](Organization_SelectMember_VC* c) {
                              // Emptying the shared slot before running the callback makes a
                              // second selection, even one raised from inside done, return at the
                              // next line without another answer or another pop.
                              const auto done = std::exchange(*pending, {});
                              if (!done) return;
                              // The names are collected while the chooser is still on screen; the
                              // pop comes last because c is not needed after it.
                              QStringList names;
                              for (const auto& m : c->selectedUsers()) names << m->displayName();
                              done(names);
                              if (auto* nav = c->navigationController()) nav->popViewController(true);
                          };
                          BaseViewController::pushViewController(chooser, Organization_SelectMember_VC::kTitle);
                      }));
    groupSeamFill(s.openUserDetail,
                  decltype(S::openUserDetail)([](const std::shared_ptr<CD_User_Protocol>&) {
                      groupSeamMissing("user detail");
                  }));
    groupSeamFill(s.openQunMembers, decltype(S::openQunMembers)([](const QString&) {
                      groupSeamMissing("qun members");
                  }));
    groupSeamFill(s.openQunWallet, decltype(S::openQunWallet)([](const QString&) {
                      groupSeamMissing("qun wallet");
                  }));
    groupSeamFill(s.openOrganizationDetail,
                  decltype(S::openOrganizationDetail)([](const QString&) {
                      groupSeamMissing("organisation detail");
                  }));
    // Members not named above, such as quitOrRenamOrDeleteQun, may still be empty here and need a
    // test before they are called.
    return s;
}
