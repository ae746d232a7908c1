#pragma once
// A one-to-one chat with a person pushed on the root navigation, for tests of what its input
// bar's buttons open.
#include <memory>

#include "basescreens/BaseViewController.h"
#include "features/Chat/UserChat_VC.h"
#include "stores/CD_User.h"

namespace testsupport {

inline UserChat_VC* pushPersonChat(const QString& uid, const QString& nickname) {
    auto partner = std::make_shared<CD_User>();
    partner->setUid(uid);
    partner->setNickname(nickname);
    auto* chat = new UserChat_VC;
    chat->setUser(partner);
    BaseViewController::pushViewController(chat, false);
    return chat;
}

}  // namespace testsupport
