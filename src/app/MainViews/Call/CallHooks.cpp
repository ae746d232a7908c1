/*
 * Connects the call screens to code that reaches them only through function tables. install()
 * fills three entries of GetDataHooks, one of ChatHandlerHooks and the callUser entry of
 * ChatScreenServices; none of the lambdas captures anything, so they hold no screen alive.
 */
#include "MainViews/Call/CallHooks.h"

#include "AppCore/ChatScreenServices.h"
#include "AppCore/ShareMethods.h"
#include "Foundation/ChatHandlerHooks.h"
#include "MainViews/Call/AlertView_GetCall.h"
#include "MainViews/Call/CallLogListViewController.h"
#include "MainViews/Call/PellionCall_VC.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/GetDataHooks.h"
#include "Tools/GetData/PNEnterInfo.h"

void CallHooks::install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.openCallScreen = [](bool acceptCall) {
            auto* vc = new PellionCall_VC;
            // Set before the push, so the screen already has the choice when it goes on the stack.
            vc->setAcceptCall(acceptCall);
            BaseViewController::pushViewController(vc, true);
        };
        h.showIncomingCallAlert = [](const QVariantMap& caller) -> QWidget* {
            return AlertView_GetCall::alertWithUserUrl(caller.value(QStringLiteral("thumbnail_avatar_url")).toString(),
                                                       caller.value(QStringLiteral("nickname")).toString());
        };
        h.canContactForOrgNoDisturb = [](const QString& uid, const PNEnterInfo& enter) {
            return ShareMethods::canContactForOrgNoDisturbByUid(uid, enter);
        };
    });
    ChatHandlerHooks::update([](ChatHandlerHooks& h) {
        h.gotoCallRecordListVC = [] { BaseViewController::pushViewController(new CallLogListViewController, true); };
    });
    // This replaces the default that only logs. ChatScreenServices::reset() brings that default
    // back, so install() has to run again after it.
    ChatScreenServices::shared().callUser = [](const QString& uid, const QVariantMap& enterInfo) {
        GetData::data().callWithUid(uid, true, std::make_shared<PNEnterInfo>(enterInfo));
    };
}
