/*
 * Fills in callbacks that other screens and the session call when they need a contact page, a
 * group chooser or an organisation request. That way the callers need not know the classes behind
 * them. Calling install only stores the lambdas; they run later, when a caller uses its hook.
 * Those that open a screen set its data first and push it last, while those that send requests
 * turn the reply into the small result their caller expects.
 */
#include "ContactsHooks.h"

#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "basescreens/GroupChatSeams.h"
#include "basescreens/ShareMethods.h"
#include "Logic/UserHelper.h"
#include "features/Account/LoginForm_View.h"
#include "features/Chat/Group/SendMutiUserMessage_VC.h"
#include "features/Conversation/ConversationSeams.h"
#include "MoveToOtherGroupViewController.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/PNEnterInfo.h"
#include "ChooseOrganization_TVC.h"
#include "ContactGroupPages.h"
#include "foundation/RtData.h"
#include "features/Organization/Logic/OrganizationNetManage.h"
#include "features/Qun/QunChoose_VC.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "UserDetailSeams.h"
#include "UserDetail_VC.h"
#include "uikit/PNAvatarView.h"

namespace ContactsHooks {

void install() {
    // "群发Pellion消息" of the organisations page: one message to chosen members.
    ContactORG_View::seams().openMassMessage = [](const QString& orgId) {
        auto* vc = new SendMutiUserMessage_VC;
        vc->setOrg_id(orgId);
        // Names the organisation as the place the message screen was entered from, along with its
        // id.
        vc->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, orgId));
        BaseViewController::pushViewController(vc, QStringLiteral("消息群发"));
    };
    GetDataHooks::update([](GetDataHooks& h) {
        h.showMoveFriendToGroup = [](const std::shared_ptr<CD_User_Protocol>& row) {
            auto* move = new MoveToOtherGroupViewController;
            // The person to move is set before the push, so the screen has him when its view
            // loads.
            move->setMoveUser(row);
            BaseViewController::pushViewController(move, true);
        };
        h.offerFriendSmsInvitations = [](const QVariantMap& reply) {
            // The result goes straight back to whoever called the hook.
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
    // This is a copy of the hooks now in force. Changing one member and installing the copy keeps
    // the others, where a fresh Hooks object would drop them.
    avatar.openUserDetail = [](const QString& uid, std::shared_ptr<CD_User_Protocol> user,
                               std::shared_ptr<PNEnterInfo> enterInfo) {
        UserDetail_VC::open(uid, std::move(user), std::move(enterInfo));
    };
    PNAvatarViewEx::installHooks(avatar);
    GroupChatSeams::update([](GroupChatSeams& s) {
        s.openUserDetail = [](const std::shared_ptr<CD_User_Protocol>& user) {
            // The uid is read from the user, so a null user opens nothing. No entry information is
            // passed on this path.
            if (user) UserDetail_VC::open(user->uid(), user, nullptr);
        };
    });
    // The detail page's group invitation and organisation addition, and the scope chooser's
    // subordinates.
    UserDetailSeams& detail = UserDetailSeams::shared();
    // The caller gets the chosen group ids together with a second callback that closes the
    // chooser. It decides when to close, for instance after its own request has been answered.
    detail.chooseQun = [](const QString& title, const QStringList& filterQids,
                          std::function<void(const QStringList&, std::function<void()>)> chosen) {
        auto* chooser = new QunChoose_VC;
        chooser->filterQids = filterQids;
        chooser->chosenAction = [chosen](QunChoose_VC* vc) {
            // The closing callback may be kept for a while, and the user may have left the chooser
            // by then. The QPointer turns the late call into nothing.
            QPointer<QunChoose_VC> ref(vc);
            chosen(vc->chooseQids(), [ref] {
                if (ref) ref->back();
            });
        };
        BaseViewController::pushViewController(chooser, title);
    };
    detail.inviteUsersToQun = [](const QString& qid, const QStringList& uids, std::function<void(bool)> done) {
        // Only the reply's status reaches the caller; its message is dropped here.
        GetData::data().inviteUsersToQunByUids(qid, uids, [done](const RtData& r) { done(r.status()); });
    };
    detail.addOrganizationMember = [](const QString& orgId, const std::shared_ptr<CD_User_Protocol>& member,
                                      std::function<void(const QStringList&)> done) {
        // Without a member no request is sent, but the callback still runs, with an empty list, so
        // the caller is not left waiting.
        if (!member) return done({});
        const QString uid = member->uid();
        GetData::data().addOrganizationMemberWithUid(
            GetData::data().myUid(), orgId, {member}, [orgId, uid, done](const RtData& r) {
                // The session stores exactly the members the reply's "user_list" names.
                QStringList added;
                // Success alone is not enough: the uid is reported only if the store now has that
                // person in this organisation. A successful reply that did not name him gives an
                // empty list.
                if (r.status() && CD_OrganizationUserManager::getOrganizationUserByUid(uid, orgId)) added << uid;
                done(added);
            });
    };
    // The function returns a reference to the stored hook, so this assignment replaces it.
    ChooseOrganization_TVC::getDirectorSubordinate() =
        [](const QString& orgId, const QString& uid, std::function<void(const ChooseOrganization_TVC::Organizations&)> done) {
            OrganizationNetManage::getDirectorSubordinate(orgId, uid, std::move(done));
        };
    // Lets the login form turn a typed phone number into an avatar address without depending on
    // UserHelper.
    LoginForm_View::setAvatarUrlForPhone(
        [](const QString& phone) { return UserHelper::userAvatarUrlWithPhoneNumber(phone); });
}

}  // namespace ContactsHooks
