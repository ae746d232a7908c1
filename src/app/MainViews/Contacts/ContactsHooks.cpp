/*
 * Connects the contacts pages and requests to callback slots that other parts of the program call,
 * such as avatars, conversations, the group chat and the login form. install() only fills these
 * slots; the work happens later, when a slot is called, and consists of pushing a page or starting
 * a request through GetData or another helper. It has to run before the slots are first used.
 * Requests report back through a done callback where the slot has one.
 */
#include "ContactsHooks.h"

#include <QtCore/QPointer>

#include "AppCore/BaseViewController.h"
#include "AppCore/GroupChatSeams.h"
#include "AppCore/ShareMethods.h"
#include "Logic/UserHelper.h"
#include "MainViews/Account/LoginForm_View.h"
#include "MainViews/Chat/Group/SendMutiUserMessage_VC.h"
#include "MainViews/Conversation/ConversationSeams.h"
#include "MoveToOtherGroupViewController.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "Storage/CD_User_Protocol.h"
#include "Tools/GetData/PNEnterInfo.h"
#include "ChooseOrganization_TVC.h"
#include "ContactGroupPages.h"
#include "Foundation/RtData.h"
#include "MainViews/Organization/Logic/OrganizationNetManage.h"
#include "MainViews/Qun/QunChoose_VC.h"
#include "Storage/CD_OrganizationUser.h"
#include "Storage/CD_OrganizationUserManager.h"
#include "UserDetailSeams.h"
#include "UserDetail_VC.h"
#include "Widgets/PNAvatarView.h"

namespace ContactsHooks {

// The callbacks outlive this call, so they capture nothing local to it; inner ones copy what they
// need from their own arguments.
void install() {
    // "群发Pellion消息" of the organisations page: one message to chosen members.
    ContactORG_View::seams().openMassMessage = [](const QString& orgId) {
        auto* vc = new SendMutiUserMessage_VC;
        vc->setOrg_id(orgId);
        // The organisation's id goes in twice: once for the page itself and once in the record of
        // where it was entered from.
        vc->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, orgId));
        BaseViewController::pushViewController(vc, QStringLiteral("消息群发"));
    };
    GetDataHooks::update([](GetDataHooks& h) {
        h.showMoveFriendToGroup = [](const std::shared_ptr<CD_User_Protocol>& row) {
            auto* move = new MoveToOtherGroupViewController;
            // The person to move is set before the page is pushed.
            move->setMoveUser(row);
            BaseViewController::pushViewController(move, true);
        };
        h.offerFriendSmsInvitations = [](const QVariantMap& reply) {
            return ShareMethods::sendSMS_addFriendUserWithResult(reply);
        };
    });
    ConversationSeams::update([](ConversationSeams& s) {
        s.agreeAddFriend = [](const QString& uid, const QString& msgId) {
            GetData::data().agreeAddFriendByUid(uid, msgId);
        };
        s.refuseAddFriend = [](const QString& uid, const QString& msgId) {
            GetData::data().refuseAddFriendByUid(uid, msgId);
        };
    });
    // Avatars and the qun chat's member menu open the person's page.
    PNAvatarViewEx::Hooks avatar = PNAvatarViewEx::currentHooks();
    avatar.openUserDetail = [](const QString& uid, std::shared_ptr<CD_User_Protocol> user,
                               std::shared_ptr<PNEnterInfo> enterInfo) {
        UserDetail_VC::open(uid, std::move(user), std::move(enterInfo));
    };
    PNAvatarViewEx::installHooks(avatar);
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.openUserDetail = [](const std::shared_ptr<CD_User_Protocol>& user) {
            // A null user is ignored, as his uid is read here. The page opens without enter
            // information.
            if (user) UserDetail_VC::open(user->uid(), user, nullptr);
        };
    });
    // The detail page's group invitation and organisation addition, and the scope chooser's
    // subordinates.
    UserDetailSeams& detail = UserDetailSeams::shared();
    detail.chooseQun = [](const QString& title, const QStringList& filterQids,
                          std::function<void(const QStringList&, std::function<void()>)> chosen) {
        auto* chooser = new QunChoose_VC;
        // The filter and the action are set before the page is pushed, so they are in place when
        // it appears.
        chooser->filterQids = filterQids;
        chooser->chosenAction = [chosen](QunChoose_VC* vc) {
            // The caller gets a second function that closes the chooser, and may run it only after
            // a request has finished. The page can be gone by then, so it is held by a guarded
            // pointer and going back is skipped.
            QPointer<QunChoose_VC> ref(vc);
            chosen(vc->chooseQids(), [ref] {
                if (ref) ref->back();
            });
        };
        BaseViewController::pushViewController(chooser, title);
    };
    detail.inviteUsersToQun = [](const QString& qid, const QStringList& uids, std::function<void(bool)> done) {
        // The caller learns only whether the reply reports success.
        GetData::data().inviteUsersToQunByUids(qid, uids, [done](const RtData& r) { done(r.status()); });
    };
    detail.addOrganizationMember = [](const QString& orgId, const std::shared_ptr<CD_User_Protocol>& member,
                                      std::function<void(const QStringList&)> done) {
        // Without a member no request is made, but the caller still gets its answer, an empty
        // list.
        if (!member) return done({});
        const QString uid = member->uid();
        GetData::data().addOrganizationMemberWithUid(
            GetData::data().myUid(), orgId, {member}, [orgId, uid, done](const RtData& r) {
                // The session stores exactly the members the reply's "user_list" names.
                QStringList added;
                // A successful reply is not enough: the member must also be found in storage. For
                // uid "u1" the caller gets a list with "u1" if the row is there, otherwise an
                // empty one.
                if (r.status() && CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId)) added << uid;
                done(added);
            });
    };
    // The function returns a reference to the slot, so this assignment sets the callback itself.
    ChooseOrganization_TVC::getDirectorSubordinate() =
        [](const QString& orgId, const QString& uid, std::function<void(const ChooseOrganization_TVC::Organizations&)> done) {
            OrganizationNetManage::getDirectorSubordinate(orgId, uid, std::move(done));
        };
    LoginForm_View::setAvatarUrlForPhone(
        [](const QString& phone) { return UserHelper::userAvatarUrlWithPhoneNumber(phone); });
}

}  // namespace ContactsHooks
