#include "NoticeScreenFacts.h"

#include "client/GetData/GetDataHooks.h"
#include "ui/NavigationController.h"

NoticeScreenFacts NoticeScreenFacts::read(platform::NavigationController* nav) {
    NoticeScreenFacts facts;
    if (!nav) return facts;
    using GetDataNavigation::isKindOfClass;

    platform::ViewController* top = nav->topViewController();
    facts.topIsChat = isKindOfClass(top, kChatViewController);
    facts.topIsUserChat = isKindOfClass(top, kUserChat);
    facts.topIsNotificationList = isKindOfClass(top, kNotificationList);
    facts.topIsDiscussionChat = isKindOfClass(top, kDiscussionChat);
    facts.topIsCharge = isKindOfClass(top, kChargeScreen);
    if (facts.topIsChat || facts.topIsUserChat || isKindOfClass(top, kOrganizationChat)) {
        if (const auto* screen = dynamic_cast<const NoticeConversationScreen*>(top)) {
            facts.currentId = screen->noticeConversationId();
        }
    }
    if (facts.currentId.isNull()) facts.currentId = QStringLiteral("");

    for (platform::ViewController* vc : nav->viewControllers()) {
        if (!isKindOfClass(vc, kOrganizationChat)) continue;
        facts.orgChatInStack = true;
        const auto* screen = dynamic_cast<const NoticeConversationScreen*>(vc);
        facts.orgChatShowsChatPage = screen && screen->noticeShowsChatPage();
        break;
    }
    return facts;
}

NoticeScreenFacts NoticeScreenFacts::readRoot() {
    return read(GetDataHooks::currentOne(&GetDataHooks::rootNavController)());
}
