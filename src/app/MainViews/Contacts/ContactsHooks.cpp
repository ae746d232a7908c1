#include "ContactsHooks.h"

#include "AppCore/BaseViewController.h"
#include "AppCore/GroupChatSeams.h"
#include "AppCore/ShareMethods.h"
#include "Logic/UserHelper.h"
#include "MainViews/Account/LoginForm_View.h"
#include "MainViews/Conversation/ConversationSeams.h"
#include "MoveToOtherGroupViewController.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "Storage/CD_User_Protocol.h"
#include "Tools/GetData/PNEnterInfo.h"
#include "UserDetail_VC.h"
#include "Widgets/PNAvatarView.h"

namespace ContactsHooks {

void install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.showMoveFriendToGroup = [](const std::shared_ptr<CD_User_Protocol>& row) {
            auto* move = new MoveToOtherGroupViewController;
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
            if (user) UserDetail_VC::open(user->uid(), user, nullptr);
        };
    });
    LoginForm_View::setAvatarUrlForPhone(
        [](const QString& phone) { return UserHelper::userAvatarUrlWithPhoneNumber(phone); });
}

}  // namespace ContactsHooks
