#include "ContactsHooks.h"

#include "AppCore/BaseViewController.h"
#include "AppCore/ShareMethods.h"
#include "Logic/UserHelper.h"
#include "MainViews/Account/LoginForm_View.h"
#include "MainViews/Conversation/ConversationSeams.h"
#include "MoveToOtherGroupViewController.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"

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
    LoginForm_View::setAvatarUrlForPhone(
        [](const QString& phone) { return UserHelper::userAvatarUrlWithPhoneNumber(phone); });
}

}  // namespace ContactsHooks
