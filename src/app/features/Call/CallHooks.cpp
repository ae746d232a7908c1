/*
 * Fills the function slots through which the session, the chat handler and the chat screens reach
 * the call features. The lambdas capture nothing, so they may outlive install(), and a screen or
 * an alert is built only when its slot is called.
 */
#include "features/Call/CallHooks.h"

#include "basescreens/ChatScreenServices.h"
#include "basescreens/ShareMethods.h"
#include "foundation/ChatHandlerHooks.h"
#include "features/Call/AlertView_GetCall.h"
#include "features/Call/CallLogListViewController.h"
#include "features/Call/PellionCall_VC.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"

void CallHooks::install() {
    GetDataHooks::update([](GetDataHooks& h) {
        h.openCallScreen = [](bool acceptCall) {
            auto* vc = new PellionCall_VC;
            // Set before the push: the screen reads the flag once, in viewDidLoad(), to decide
            // whether to accept the waiting call.
            vc->setAcceptCall(acceptCall);
            BaseViewController::pushViewController(vc, true);
        };
        h.showIncomingCallAlert = [](const QVariantMap& caller) -> QWidget* {
            // QVariantMap::value() yields an invalid QVariant for a missing key, which toString()
            // turns into an empty string.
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
    ChatScreenServices::shared().callUser = [](const QString& uid, const QVariantMap& enterInfo) {
        GetData::data().callWithUid(uid, true, std::make_shared<PNEnterInfo>(enterInfo));
    };
}
